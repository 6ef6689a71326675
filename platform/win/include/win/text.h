// UTF-16 text helpers shared by the whole stand-in.
#pragma once

#include <string>
#include <string_view>

#include "win/types.h"

namespace trm {

std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view text);
// Where the first byte that is not part of well-formed UTF-8 stands (an overlong form, a
// surrogate or a cut sequence counts as malformed); npos for text that is UTF-8 throughout.
std::size_t InvalidUtf8At(std::string_view text);
// A file name's bytes and its UTF-16 form, both ways without loss: a name in another encoding
// than UTF-8 names the same file after the round trip (its stray bytes ride as U+DC80..U+DCFF).
std::u16string FromFileName(std::string_view bytes);
std::string ToFileName(std::u16string_view name);

// Length of a zero-terminated wide text; a null text counts as empty.
std::size_t StrLen(const WCHAR* text);
// View of a zero-terminated wide text; a null text is an empty view.
std::u16string_view View(const WCHAR* text);

}  // namespace trm
