// GDAL set up once for a whole program run, at the program's edge: its
// drivers registered, its process-wide settings made, and its messages
// kept from the terminal.  GDAL (and PROJ under it) never prints on its own
// while a session lives; a failure's message is taken with
// GdalErrorMessage and becomes part of the program's one error line.
#ifndef CHARTKIT_COMMON_GDAL_SESSION_H_
#define CHARTKIT_COMMON_GDAL_SESSION_H_

#include <cstddef>
#include <string>

namespace chartkit {

// Made once in main(), before any thread is started, and kept until every
// thread that uses GDAL has finished.  Not thread-safe itself.
class GdalSession {
 public:
  // GDAL's block cache is CACHE_SHARES times kGdalBlockCache unless
  // GDAL_CACHEMAX is set: one share for each job that reads a source of
  // its own at once.
  explicit GdalSession(size_t cache_shares = 1);
  GdalSession(const GdalSession&) = delete;
  GdalSession& operator=(const GdalSession&) = delete;
  ~GdalSession();

  // The threads GDAL's warper and the program's own parallel work may use:
  // GDAL_NUM_THREADS as the user set it (a number, or ALL_CPUS), otherwise
  // every processor the process may run on (see UsableCpuCount).
  size_t threads() const { return threads_; }

 private:
  size_t threads_ = 1;
};

// The number of threads that TEXT, a value of GDAL_NUM_THREADS, asks for:
// a positive whole number as such, ALL_CPUS (any case) or nothing (null)
// USABLE_CPUS; anything else, 1 (as GDAL itself reads it).
size_t ThreadsFromSetting(const char* text, size_t usable_cpus);

// GDAL's last error or warning message on the calling thread, or FALLBACK
// when there is none; with a note on how to point PROJ at its data when
// the message says that its database proj.db is missing.
std::string GdalErrorMessage(const std::string& fallback);

// GDAL's block cache for one job, in bytes: its own default, a twentieth
// of the machine's memory, would let a large image's blocks pile up
// although each is read about once.
inline constexpr long long kGdalBlockCache = 48LL << 20;

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_GDAL_SESSION_H_
