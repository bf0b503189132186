// What a message of PROJ's (or of GDAL's about PROJ) means when PROJ's
// data files are missing, in words that say how to mend it.
#ifndef CHARTKIT_COMMON_PROJ_DATA_H_
#define CHARTKIT_COMMON_PROJ_DATA_H_

#include <string>

namespace chartkit {

// MESSAGE, followed by how to point PROJ at its data when MESSAGE says
// that PROJ's database proj.db cannot be found (or that PROJ has no
// database context, which follows from it); MESSAGE alone otherwise.
std::string WithProjDataHint(const std::string& message);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_PROJ_DATA_H_
