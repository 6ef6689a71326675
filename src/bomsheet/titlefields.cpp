/*
 * Translates between the fixed keys of title-block fields and the captions held in the module's
 * string table, where both directions rely on one array's order.
 */
#include "titlefields.h"

#include "bomsheetmodule.h"

namespace {

// A caption's string id is this base plus the key's index in kKeys, so both must keep the same
// order: u"Author" at index 2 is 27902.
constexpr UINT kFirstCaption = 27900;
constexpr const WCHAR* kKeys[] = {u"Designation",       u"DrawingName",       u"Author",      u"Control",
                                  u"TechControl",       u"NormControl",       u"Add.subject", u"Approve",
                                  u"Add.text",          u"Enterprise",        u"First use",   u"Version",
                                  u"Author(date)",      u"Control(date)",     u"TechControl(date)",
                                  u"NormControl(date)", u"Add.subject(date)", u"Approve(date)"};

}  // namespace

TrmStringW TitleFieldKeyOfCaption(const TrmStringW& caption) {
    for (UINT i = 0; i < std::size(kKeys); ++i) {
        const TrmStringW text = LoadModuleString(kFirstCaption + i);
        // A string that loads empty never matches, so an empty caption gives an empty key.
        if (!text.IsEmpty() && text == caption)
            return kKeys[i];
    }
    return TrmStringW();
}

TrmStringW TitleFieldCaptionOfKey(const TrmStringW& key) {
    for (UINT i = 0; i < std::size(kKeys); ++i) {
        if (key == kKeys[i])
            return LoadModuleString(kFirstCaption + i);
    }
    return key;
}
