// "Local time now" for dates written into files. When SOURCE_DATE_EPOCH is set the
// clock gives that instant in UTC instead, so written files can be reproduced byte
// for byte.
#pragma once

#include <cstdint>
#include <string>

namespace ostra {

struct DateTime {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

DateTime current_date_time();

// The last second a four-digit year can hold: 9999-12-31 23:59:59 UTC.
inline constexpr long long kLatestSourceDateEpoch = 253402300799LL;

// Why SOURCE_DATE_EPOCH cannot be used (not a whole number of seconds, negative, or past
// the year 9999); empty when it is unset or valid. A command refuses to run with such a
// value rather than fall back to the local time unseen.
std::string source_date_epoch_problem();

}  // namespace ostra
