#include "common/utm_projection.h"

#include <dlfcn.h>
#include <proj.h>

#include <cmath>
#include <tuple>
#include <type_traits>

#include "common/error.h"
#include "common/number_text.h"
#include "common/proj_data.h"

namespace chartkit {

namespace {

// The PROJ functions a transformation uses.
struct ProjFunctions {
  decltype(&proj_context_create) context_create;
  decltype(&proj_context_destroy) context_destroy;
  decltype(&proj_context_errno) context_errno;
  decltype(&proj_context_errno_string) context_errno_string;
  decltype(&proj_log_level) log_level;
  decltype(&proj_log_func) log_func;
  decltype(&proj_create_crs_to_crs) create_crs_to_crs;
  decltype(&proj_normalize_for_visualization) normalize_for_visualization;
  decltype(&proj_destroy) destroy;
  decltype(&proj_trans_generic) trans_generic;
};

template <typename Function>
struct Symbol {
  const char* name;
  Function ProjFunctions::*slot;
};
// Spelled out for compilers without deduction for aggregates.
template <typename Function>
Symbol(const char*, Function ProjFunctions::*) -> Symbol<Function>;

// Each function's name in the library and the member that receives it.
constexpr std::tuple kSymbols{
    Symbol{"proj_context_create", &ProjFunctions::context_create},
    Symbol{"proj_context_destroy", &ProjFunctions::context_destroy},
    Symbol{"proj_context_errno", &ProjFunctions::context_errno},
    Symbol{"proj_context_errno_string", &ProjFunctions::context_errno_string},
    Symbol{"proj_log_level", &ProjFunctions::log_level},
    Symbol{"proj_log_func", &ProjFunctions::log_func},
    Symbol{"proj_create_crs_to_crs", &ProjFunctions::create_crs_to_crs},
    Symbol{"proj_normalize_for_visualization",
           &ProjFunctions::normalize_for_visualization},
    Symbol{"proj_destroy", &ProjFunctions::destroy},
    Symbol{"proj_trans_generic", &ProjFunctions::trans_generic},
};

// Loads PROJ and looks up every function of kSymbols.  PROJ is loaded when
// the first transformation is made rather than at start-up: it pulls in
// dozens of shared libraries, and a plain planning run, which never
// projects, should not pay for them in start-up time and memory.  The
// library is never unloaded (RTLD_NODELETE, and the handle is not closed):
// PROJ keeps process-wide state, such as its database cache and handlers
// run at exit, that must not lose its code while the process lives.
ProjFunctions LoadProj() {
  void* library =
      dlopen(CHARTKIT_PROJ_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    throw Error(std::string("cannot load the PROJ library: ") + dlerror());
  }
  ProjFunctions functions{};
  std::apply(
      [&](const auto&... symbol) {
        auto resolve = [&](const auto& entry) {
          void* address = dlsym(library, entry.name);
          if (address == nullptr) {
            throw Error(std::string("the PROJ library " CHARTKIT_PROJ_LIBRARY
                                    " lacks ") +
                        entry.name);
          }
          using Function =
              std::remove_reference_t<decltype(functions.*entry.slot)>;
          functions.*entry.slot = reinterpret_cast<Function>(address);
        };
        (resolve(symbol), ...);
      },
      kSymbols);
  return functions;
}

// PROJ's messages are kept here rather than printed: the first error
// explains a failure to build the transformation (a missing proj.db says
// so only here), and points outside the zone's domain are the caller's to
// handle.
void KeepMessage(void* data, int level, const char* message) {
  auto* kept = static_cast<std::string*>(data);
  if (level == PJ_LOG_ERROR && kept->empty() && message != nullptr) {
    *kept = message;
  }
}

}  // namespace

struct UtmToLonLat::Proj {
  ProjFunctions call;
  PJ_CONTEXT* context = nullptr;
  PJ* transformation = nullptr;
  std::string first_error;  // PROJ's first error message, for Error texts

  ~Proj() {
    if (transformation != nullptr) call.destroy(transformation);
    if (context != nullptr) call.context_destroy(context);
  }
};

UtmToLonLat::UtmToLonLat(UtmZone zone)
    : zone_(zone), proj_(std::make_unique<Proj>()) {
  Proj& proj = *proj_;
  proj.call = LoadProj();
  proj.context = proj.call.context_create();
  if (proj.context == nullptr) throw Error("cannot create a PROJ context");
  proj.call.log_func(proj.context, &proj.first_error, KeepMessage);
  proj.call.log_level(proj.context, PJ_LOG_ERROR);
  std::string source = "EPSG:" + IntegerText(UtmEpsgCode(zone));
  PJ* raw = proj.call.create_crs_to_crs(proj.context, source.c_str(),
                                        "EPSG:4326", nullptr);
  // EPSG:4326 puts latitude first; the normalised form gives longitude
  // first, as GeoJSON wants.
  if (raw != nullptr) {
    proj.transformation =
        proj.call.normalize_for_visualization(proj.context, raw);
  }
  int error_number = proj.call.context_errno(proj.context);
  if (raw != nullptr) proj.call.destroy(raw);
  if (proj.transformation == nullptr) {
    std::string reason =
        proj.first_error.empty()
            ? proj.call.context_errno_string(proj.context, error_number)
            : proj.first_error;
    throw Error(WithProjDataHint("PROJ cannot transform " + source +
                                 " to EPSG:4326: " + reason));
  }
}

UtmToLonLat::~UtmToLonLat() = default;

size_t UtmToLonLat::Transform(double* x, double* y, size_t count) {
  proj_->call.trans_generic(proj_->transformation, PJ_FWD, x, sizeof(double),
                            count, y, sizeof(double), count, nullptr, 0, 0,
                            nullptr, 0, 0);
  // PROJ marks a point it cannot transform with infinite values; anything
  // outside the range of longitudes and latitudes counts as such too.
  for (size_t i = 0; i < count; ++i) {
    if (!(std::fabs(x[i]) <= 360 && std::fabs(y[i]) <= 90)) return i;
  }
  return count;
}

size_t UtmToLonLat::TransformToUtm(double* x, double* y, size_t count) {
  proj_->call.trans_generic(proj_->transformation, PJ_INV, x, sizeof(double),
                            count, y, sizeof(double), count, nullptr, 0, 0,
                            nullptr, 0, 0);
  for (size_t i = 0; i < count; ++i) {
    if (!(std::isfinite(x[i]) && std::isfinite(y[i]))) return i;
  }
  return count;
}

void AppendRectangleEdges(double min_x, double min_y, double max_x,
                          double max_y, int steps, std::vector<double>* x,
                          std::vector<double>* y) {
  for (int i = 0; i <= steps; ++i) {
    double t = static_cast<double>(i) / steps;
    double along_x = min_x + t * (max_x - min_x);
    double along_y = min_y + t * (max_y - min_y);
    x->insert(x->end(), {along_x, along_x, min_x, max_x});
    y->insert(y->end(), {min_y, max_y, along_y, along_y});
  }
}

}  // namespace chartkit
