// printf formatting of wide text, shared by every string class of the stand-in.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "win/types.h"

namespace trm {

// printf patterns: %s takes a wide text (%hs and %S a narrow one in the ANSI page), %c a
// wide character; %d %i %u %x %X %o take 32-bit integers (also with l, as long is 32-bit),
// ll and I64 64-bit ones; %e %f %g %a take a double (also with l or L). %n writes nothing.
std::u16string FormatV(std::u16string_view pattern, va_list args);
std::u16string Format(const WCHAR* pattern, ...);

}  // namespace trm
