// "Local time now" for dates written into files. When SOURCE_DATE_EPOCH is set the
// clock gives that instant in UTC instead, so written files can be reproduced byte
// for byte.
#pragma once

#include <cstdint>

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

}  // namespace ostra
