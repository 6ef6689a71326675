// CompareStringW: the locale-aware comparison of wide texts, through ICU's collator. One
// collator is opened per locale and flag set the first time it is asked for and kept.
#include <unicode/ucol.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "win/debug.h"
#include "win/errors.h"
#include "win/resource.h"
#include "win/strings.h"
#include "win/text.h"

namespace {

constexpr DWORD kKnownFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_STRINGSORT;

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CollatorCloser>;

// The ICU locale of a Windows one; the defaults speak the UI language.
const char* IcuLocale(LCID locale) {
    WORD language = static_cast<WORD>(locale & 0xFFFF);
    if (language == LOCALE_USER_DEFAULT || language == LOCALE_SYSTEM_DEFAULT || language == LOCALE_NEUTRAL)
        language = trm::UiLanguage();
    switch (PRIMARYLANGID(language)) {
    case LANG_RUSSIAN:
        return "ru";
    case LANG_ENGLISH:
        return "en_US";
    default:
        return "";  // the root order
    }
}

void Configure(UCollator* collator, DWORD flags, UErrorCode& status) {
    UColAttributeValue strength = UCOL_TERTIARY;
    if (flags & NORM_IGNORENONSPACE)
        strength = UCOL_PRIMARY;
    else if (flags & NORM_IGNORECASE)
        strength = UCOL_SECONDARY;
    ucol_setStrength(collator, strength);
    // Accents ignored leave case to a level of its own, unless case is ignored too.
    if ((flags & NORM_IGNORENONSPACE) && !(flags & NORM_IGNORECASE))
        ucol_setAttribute(collator, UCOL_CASE_LEVEL, UCOL_ON, &status);
    // Shifted blanks and punctuation weigh only on a level below the strength: ignored.
    if (flags & NORM_IGNORESYMBOLS)
        ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &status);
}

UCollator* CollatorFor(LCID locale, DWORD flags) {
    static std::map<std::pair<std::string, DWORD>, Collator> collators;
    const char* name = IcuLocale(locale);
    const auto key = std::make_pair(std::string(name), flags & ~SORT_STRINGSORT);
    auto found = collators.find(key);
    if (found != collators.end())
        return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open(name, &status));
    if (collator)
        Configure(collator.get(), key.second, status);
    if (U_FAILURE(status) || !collator)
        return nullptr;
    return collators.emplace(key, std::move(collator)).first->second.get();
}

}  // namespace

int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int aLength, LPCWSTR b, int bLength) {
    if (!a || !b || aLength < -1 || bLength < -1 || (flags & ~kKnownFlags)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UCollator* collator = CollatorFor(locale, flags);
    if (!collator) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // char16_t is ICU's UChar, so the texts go over as they are.
    switch (ucol_strcoll(collator, a, aLength, b, bLength)) {
    case UCOL_LESS:
        return CSTR_LESS_THAN;
    case UCOL_EQUAL:
        return CSTR_EQUAL;
    default:
        return CSTR_GREATER_THAN;
    }
}
