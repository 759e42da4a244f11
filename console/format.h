// printf-style formatting into a string, for the services that print formatted text: the
// console output stream and the window kit. The text may be of any length.
#pragma once

#include <cstdarg>
#include <string>

namespace zolt {

// The text format and args make, as vsnprintf would write it; empty when the format is
// invalid. Consumes args: the caller still ends it with va_end.
std::string vformat(const char* format, std::va_list args);

}  // namespace zolt
