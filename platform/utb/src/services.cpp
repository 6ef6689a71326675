/*
 * Answers small runtime queries: integer switches, module versions and the decimal point. Switches
 * come from a reader installed through SetIntSwitchReader; until then, TrmGetIntSwitch returns the
 * caller's default. The other two queries use a fixed table and the C locale.
 */
#include "utb/services.h"

#include <clocale>
#include <cstring>
#include <cwchar>

#include "win/strings.h"
#include "win/text.h"

namespace {

trm::IntSwitchReader gIntSwitchReader = nullptr;

struct KnownVersion {
    const WCHAR* module;
    double version;
};

// The common controls at 5.82 give list views their label tips.
constexpr KnownVersion kKnownVersions[] = {
    {u"comctl32.dll", 5.82},
};

}  // namespace

INT TrmGetIntSwitch(LPCWSTR section, LPCWSTR key, INT defaultValue) {
    INT value = defaultValue;
    // The reader writes into value, but that counts only when it returns true; after false the
    // default is returned even if value was changed.
    if (gIntSwitchReader && section && key && gIntSwitchReader(trm::View(section), trm::View(key), value))
        return value;
    return defaultValue;
}

double TrmGetFileVersion(LPCWSTR moduleName) {
    if (!moduleName)
        return 0.0;
    for (const KnownVersion& known : kKnownVersions)
        if (lstrcmpiW(moduleName, known.module) == 0)
            return known.version;
    return 0.0;
}

WCHAR DecimalPointChar() {
    const std::lconv* conventions = std::localeconv();
    if (!conventions || !conventions->decimal_point || !conventions->decimal_point[0])
        return u'.';
    // A multi-byte point (as some locales have) is decoded, not cut to its first byte.
    wchar_t point = 0;
    std::mbstate_t state{};
    const char* text = conventions->decimal_point;
    const std::size_t length = std::mbrtowc(&point, text, std::strlen(text), &state);
    // Failed or incomplete decoding gives a huge size_t, caught by the length test. The fallback
    // goes through unsigned char so that 0xA0 becomes 0x00A0, not 0xFFA0.
    if (length == 0 || length > std::strlen(text) || point > 0xFFFF)
        return static_cast<WCHAR>(static_cast<unsigned char>(text[0]));
    return static_cast<WCHAR>(point);
}

namespace trm {

void SetIntSwitchReader(IntSwitchReader reader) {
    gIntSwitchReader = reader;
}

}  // namespace trm
