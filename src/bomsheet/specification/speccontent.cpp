// The texts the specification derives from its records for the drawing: the position text a
// leader item shows, the compacted zone list of a record, and the owner entity's id that a
// linked file is opened with.
#include <map>
#include <vector>

#include "bomsheetmodule.h"
#include "resource.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/objmanager.h"
#include "trmspecification/spcentity.h"
#include "trmspecification/spcservices.h"
#include "trmspecification/specification.h"
#include "win/strings.h"

namespace {

constexpr double kNoCount = 1e-5;

// The pieces of a text around every occurrence of `separator` (not empty).
std::vector<TrmStringW> SplitAt(const TrmStringW& text, const TrmStringW& separator) {
    std::vector<TrmStringW> pieces;
    const std::u16string_view whole(text.GetString(), static_cast<size_t>(text.GetLength()));
    const std::u16string_view cut(separator.GetString(), static_cast<size_t>(separator.GetLength()));
    size_t from = 0;
    for (size_t at; (at = whole.find(cut, from)) != std::u16string_view::npos; from = at + cut.size())
        pieces.emplace_back(whole.data() + from, static_cast<int>(at - from));
    pieces.emplace_back(whole.data() + from, static_cast<int>(whole.size() - from));
    return pieces;
}

bool ZoneLess(const TrmStringW& a, const TrmStringW& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, 0, a, -1, b, -1) == CSTR_LESS_THAN;
}

// The zones of one sheet, distinct and in the reader's order.
void AddZone(std::vector<TrmStringW>& zones, const TrmStringW& zone) {
    for (const TrmStringW& known : zones) {
        if (known == zone)
            return;
    }
    auto at = zones.begin();
    while (at != zones.end() && ZoneLess(*at, zone))
        ++at;
    zones.insert(at, zone);
}

}  // namespace

TrmStringW FormatLeaderItemText(INT position, const TRMVariant& count, const TRMVariant& showCount) {
    TrmStringW text;
    if (position <= 0)
        return text;
    const double value = count.IsEmpty() ? 0.0 : count.ToDouble();
    if (showCount.ToInt() != 0 && value > kNoCount) {
        // The count in full: a balloon of 1234567 pieces does not read "1.23457e+06".
        text.Format(u"%i(", position);
        text += GeneralNumberText(value, 15).GetString();
        text += u")";
    } else
        text.Format(u"%i", position);
    return text;
}

bool CompactZoneList(const TrmStringW& text, TrmStringW& result) {
    const std::vector<TrmStringW> parts = text.Split(u",");
    if (!std::char_traits<WCHAR>::find(text, text.GetLength(), u',') || parts.size() < 2)
        return false;
    const TrmStringW separator = LoadModuleString(IDS_SHEET);
    std::map<INT, std::vector<TrmStringW>> sheets;
    for (const TrmStringW& part : parts) {
        const std::vector<TrmStringW> pieces = separator.IsEmpty() ? std::vector<TrmStringW>{part} : SplitAt(part, separator);
        const bool onSheet = pieces.size() == 2;
        TrmStringW zone = onSheet ? pieces[0] : part;
        zone.Trim(u" \t");
        if (!zone.IsEmpty())
            AddZone(sheets[onSheet ? pieces[1].ToInt() : 0], zone);
    }
    TrmStringW compact;
    for (const auto& [sheet, zones] : sheets) {
        for (const TrmStringW& zone : zones) {
            if (!compact.IsEmpty())
                compact += u", ";
            compact += zone.GetString();
            if (sheet != 0) {
                TrmStringW suffix;
                suffix.Format(u" %s %i", separator.GetString(), sheet);
                compact += suffix.GetString();
            }
        }
    }
    result = compact;
    return true;
}

trmWorkID GetOwnerEntityId(CSpecification* specification) {
    const trmWorkID ownerId = specification ? specification->GetOwnerId() : trmWorkID();
    if (ownerId.IsNull() || !gpTmObjManager || !gpTmObjManager->getObject(ownerId))
        return trmWorkID();
    ITmSpecificationObject* owner = GetSpcEntity(ownerId);
    if (!owner)
        return trmWorkID();
    const trmWorkID id = owner->GetFormatObjectId();
    owner->Release();
    return id;
}
