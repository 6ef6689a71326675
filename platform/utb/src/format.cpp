// printf formatting of the runtime's wide strings: the platform's one formatter.
#include "utb/trmstring.h"
#include "win/format.h"
#include "win/text.h"

void TrmStringW::Format(LPCWSTR pattern, ...) {
    va_list args;
    va_start(args, pattern);
    FormatV(pattern, args);
    va_end(args);
}

void TrmStringW::FormatV(LPCWSTR pattern, va_list args) {
    // The pattern may be this very string: build the text first, then assign it.
    const std::u16string text = trm::FormatV(trm::View(pattern), args);
    Assign(text.data(), static_cast<int>(text.size()));
}
