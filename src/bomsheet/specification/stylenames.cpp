// The names of the built-in styles: the same style under its name in any of the library's
// languages, and as the session shows it.
#include "stylenames.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "win/resource.h"

namespace {

// 57775 is a second "Group type A": the Wiring default style is not among them.
constexpr UINT kBuiltInNames[] = {IDS_TYPE_SIMPLE, IDS_TYPE_GROUP_A, IDS_TYPE_GROUP_B, IDS_TYPE_GROUP_A_AGAIN};

}  // namespace

TrmStringW ShownStyleName(const TrmStringW& name) {
    for (UINT id : kBuiltInNames) {
        if (IsModuleTextInAnyLanguage(id, name))
            return LoadModuleString(id);
    }
    return name;
}

// A default style keeps its name in the language it was stored in (the seed's "Simple" is
// English): its name is taken in whatever language the session speaks, and no person's style
// is saved under it.
bool IsBuiltInStyleName(const TrmStringW& name) {
    const std::u16string wanted = LookAlikeFolded(name);
    for (UINT id : kBuiltInNames) {
        for (const TrmStringW& known : TextsInAllLanguages(id))
            if (LookAlikeFolded(known) == wanted)
                return true;
    }
    return false;
}

// A name as it reads: surrounding blanks gone and the Cyrillic letters that look like Latin
// ones ("А", "В", "С"...) taken as those, so "Simple " or a Cyrillic "Групповая тип А" cannot
// pass for a built-in name in the chooser.
std::u16string LookAlikeFolded(const TrmStringW& name) {
    static constexpr std::u16string_view kCyrillic = u"АВЕКМНОРСТХаеорсух";
    static constexpr std::u16string_view kLatin = u"ABEKMHOPCTXaeopcyx";
    std::u16string text(TrimmedStyleName(name).GetString());
    for (char16_t& c : text) {
        if (const size_t at = kCyrillic.find(c); at != std::u16string_view::npos)
            c = kLatin[at];
    }
    return text;
}

TrmStringW TrimmedStyleName(const TrmStringW& name) {
    TrmStringW text = name;
    text.Trim(u" \t\u00A0");
    return text;
}

// The built-in styles are stored under their English names, as the seed stores "Simple". A style
// stored under such a name in another language ("Простая") is a person's, saved before those
// names were refused: it is listed as named and can be deleted.
bool IsBuiltInStyle(const TrmStringW& storedName) {
    for (UINT id : kBuiltInNames)
        if (LoadModuleStringIn(id, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)) == storedName)
            return true;
    return false;
}
