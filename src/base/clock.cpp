/*
 * Turns the current instant, or the instant SOURCE_DATE_EPOCH names, into calendar parts.
 * epoch_seconds parses and range-checks the variable for both public functions.
 * source_date_epoch_problem keeps only its problem text, while current_date_time uses its seconds
 * in UTC and falls back to local time when the value is unusable.
 */
#include "base/clock.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace ostra {

// std::tm counts years from 1900 and months from 0, so tm_year 70 and tm_mon 0 become 1970 and 1.
static DateTime from_tm(const std::tm& t) {
  return DateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

namespace {

// The seconds of SOURCE_DATE_EPOCH, or a problem text.
std::optional<long long> epoch_seconds(const char* text, std::string& problem) {
  errno = 0;
  char* end = nullptr;
  long long seconds = std::strtoll(text, &end, 10);
  // strtoll skips a leading space, accepts a plus sign and stops at the first non-digit, so these
  // checks refuse such text; "12s" leaves end on 's' and is rejected.
  bool digits = text[0] != '\0' && text[0] != ' ' && text[0] != '+' && end && *end == '\0';
  if (!digits || errno == ERANGE) {
    problem = std::string("SOURCE_DATE_EPOCH=\"") + text + "\" is not a whole number of seconds";
    return std::nullopt;
  }
  if (seconds < 0) {
    problem = std::string("SOURCE_DATE_EPOCH=") + text + " is before 1970";
    return std::nullopt;
  }
  if (seconds > kLatestSourceDateEpoch) {
    problem = std::string("SOURCE_DATE_EPOCH=") + text + " is after the year 9999";
    return std::nullopt;
  }
  return seconds;
}

}  // namespace

std::string source_date_epoch_problem() {
  std::string problem;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch)
    epoch_seconds(epoch, problem);
  return problem;
}

DateTime current_date_time() {
  std::tm parts{};
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    std::string problem;
    if (std::optional<long long> seconds = epoch_seconds(epoch, problem)) {
      std::time_t t = static_cast<std::time_t>(*seconds);
      if (gmtime_r(&t, &parts)) return from_tm(parts);
    }
  }
  std::time_t now = std::time(nullptr);
  localtime_r(&now, &parts);
  return from_tm(parts);
}

}  // namespace ostra
