#include "base/clock.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace ostra {

static DateTime from_tm(const std::tm& t) {
  return DateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

DateTime current_date_time() {
  std::tm parts{};
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    long long seconds = std::strtoll(epoch, &end, 10);
    if (end && *end == '\0' && seconds >= 0) {
      std::time_t t = static_cast<std::time_t>(seconds);
      if (gmtime_r(&t, &parts)) return from_tm(parts);
    }
  }
  std::time_t now = std::time(nullptr);
  localtime_r(&now, &parts);
  return from_tm(parts);
}

}  // namespace ostra
