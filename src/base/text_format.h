// printf-style formatting into a std::string, for the program's fixed message texts.
#pragma once

#include <string>

namespace ostra {

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ostra
