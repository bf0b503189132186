// Positions in degrees and decimal minutes ("41.30.25N") turned into signed
// decimal-degree text ("41.504167").  The degrees are copied as written; only
// the fraction of a degree is computed from the minutes.
#ifndef CHARTKIT_TPLFILL_POSITION_H_
#define CHARTKIT_TPLFILL_POSITION_H_

#include <string>
#include <string_view>

#include "tplfill/coordinate.h"
#include "tplfill/header_fields.h"

namespace chartkit::tplfill {

// The fraction Q of a degree for QUOTIENT in [0, 1): six significant digits
// in general notation ("0.504167", "0.5", "0"), except that quotients which
// would need an exponent are written in fixed notation with ten decimals and
// trailing zeros removed ("0.0000166667", or "0" when nothing is left).
std::string FractionText(double quotient);

// Converts TOKEN, which must have the form that CheckPositionForm
// (position_form.h) accepts, into decimal degrees: the degrees as written,
// with '-' in front when the hemisphere letter is COORDINATE.negative_letter,
// followed by the minutes divided by 60 without the fraction's leading zero.
// Throws Error naming WHERE (the file and the token's place in it,
// "tplfill.inf: token 2"), the token and the coordinate when the token has
// another form, or when its minutes are not a number from 0 up to below 60
// or amount to a whole degree.
std::string DecimalDegreesText(std::string_view token,
                               const Coordinate& coordinate,
                               std::string_view where);

// Reads the first four tokens of the position file PATH (through
// ReadCornerFile, common/corner_file.h) into fields i, j, l and k.  Throws
// Error naming PATH when it cannot be read, holds fewer than four tokens, or
// holds a token that does not convert.
void ReadPositions(const std::string& path, HeaderFields* fields);

}  // namespace chartkit::tplfill

#endif  // CHARTKIT_TPLFILL_POSITION_H_
