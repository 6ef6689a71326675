// The "Mapping" page: section "Gate" of the settings, columns counted from 1.
#include "stylepagemapping.h"

#include "resource.h"
#include "tmtyp/context.h"
#include "tmtyp/settings.h"

namespace {

// Moves two column numbers between their edits and the platform settings; the style itself is not
// touched. The table below pairs each edit with its key, so one loop serves both directions.
constexpr int kDesignation = 27775;
constexpr int kName = 27776;

struct MappingKey {
    int id;
    const char16_t* key;
    INT shownWhenUnset;
};
constexpr MappingKey kKeys[] = {{kDesignation, u"SW_PartNumberColumnMapping", 2},
                                {kName, u"SW_DescriptionColumnMapping", 3}};

}  // namespace

CSpcStyleMappingEmb::CSpcStyleMappingEmb() : CSpcStylePage(IDD_STYLE_MAPPING) {}

void CSpcStyleMappingEmb::Exchange(int direction) {
    if (!m_hWnd || !GetDlgItem(kDesignation) || !GetDlgItem(kName) || !gpTmContext)
        return;
    ITmSettingsSection* section = gpTmContext->getSettingsSection(u"Gate");
    if (!section)
        return;
    for (const MappingKey& mapping : kKeys) {
        if (direction == 1) {
            // Columns count from 1, so a typed 0 or negative number is stored as 1.
            section->writeInt(mapping.key, std::max(ItemInt(mapping.id), 1));
            continue;
        }
        INT value = 0;
        section->readInt(mapping.key, value);
        TrmStringW text;
        // A value of 0 counts as unset and shows the default, 2 or 3; the default is written only
        // when the page is stored.
        text.Format(u"%i", value == 0 ? mapping.shownWhenUnset : value);
        SetDlgItemTextW(m_hWnd, mapping.id, text.GetString());
    }
    section->Release();
}
