// UTF-16 text helpers shared by the whole stand-in.
#pragma once

#include <string>
#include <string_view>

#include "win/types.h"

namespace trm {

std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view text);

// Length of a zero-terminated wide text; a null text counts as empty.
std::size_t StrLen(const WCHAR* text);
// View of a zero-terminated wide text; a null text is an empty view.
std::u16string_view View(const WCHAR* text);

}  // namespace trm
