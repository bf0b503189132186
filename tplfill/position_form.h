// The one form a position token is accepted in: one to three digits of
// degrees, '.', the minutes (digits with at most one '.', or nothing), and a
// capital hemisphere letter of the coordinate's kind, N or S for latitudes
// and E or W for longitudes, within 90 or 180 degrees.  What follows the
// hemisphere letter is not looked at ("42.07.753N," is accepted).
#ifndef CHARTKIT_TPLFILL_POSITION_FORM_H_
#define CHARTKIT_TPLFILL_POSITION_FORM_H_

#include <string_view>

#include "tplfill/coordinate.h"

namespace chartkit::tplfill {

// Throws Error naming WHERE (the file and the token's place in it,
// "tplfill.inf: token 2"), TOKEN, COORDINATE, what is wrong and the form
// expected with an example, unless TOKEN has the form above.  Minutes of 60
// or more are left to the conversion, which reports them as such.
void CheckPositionForm(std::string_view token, const Coordinate& coordinate,
                       std::string_view where);

}  // namespace chartkit::tplfill

#endif  // CHARTKIT_TPLFILL_POSITION_FORM_H_
