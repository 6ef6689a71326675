// The title fields a specification keeps: their names and their captions in the library's
// languages.
#include "titlefields.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "win/text.h"

namespace {

// One row ties a stored field name to resource ids, not texts, so a caption is loaded in the
// library's language at each request.
struct TitleCaptions {
    LPCWSTR name;
    UINT caption;
    UINT altCaption;  // 0: as the first
};

constexpr TitleCaptions kTitleCaptions[] = {
    {u"Designation", IDS_EXPORT_TITLE_MARK, 0},
    {u"DrawingName", IDS_EXPORT_TITLE_NAME, 0},
    {u"Author", IDS_EXPORT_TITLE_DEVELOPED, 0},
    {u"Control", IDS_EXPORT_TITLE_VERIFIED, 0},
    {u"TechControl", IDS_EXPORT_TITLE_TCONTROL, IDS_EXPORT_TITLE_TCONTR},
    {u"NormControl", IDS_EXPORT_TITLE_NCONTROL, IDS_EXPORT_TITLE_NCONTR},
    {u"Add.subject", IDS_EXPORT_TITLE_EX, 0},
    {u"Approve", IDS_EXPORT_TITLE_APPROVED, IDS_EXPORT_TITLE_APPROVED_ALT},
    {u"Add.text", IDS_EXPORT_TITLE_EX_INPUT, 0},
    {u"Enterprise", IDS_EXPORT_TITLE_ENTERPRISE, 0},
    {u"First use", IDS_EXPORT_TITLE_FIRST_USE, 0},
    {u"Version", IDS_EXPORT_TITLE_VERSION, 0},
    {u"Author(date)", IDS_EXPORT_TITLE_AUTHOR_DATE, 0},
    {u"Control(date)", IDS_EXPORT_TITLE_CONTROL_DATE, 0},
    {u"TechControl(date)", IDS_EXPORT_TITLE_TECHCONTROL_DATE, 0},
    {u"NormControl(date)", IDS_EXPORT_TITLE_NORMCONTROL_DATE, 0},
    {u"Add.subject(date)", IDS_EXPORT_TITLE_ADDSUBJECT_DATE, 0},
    {u"Approve(date)", IDS_EXPORT_TITLE_APPROVE_DATE, 0},
    {u"Original#", IDS_EXPORT_TITLE_ORIGINAL, 0},
    {u"Sign&date 1", IDS_EXPORT_TITLE_SIGN_DATE_1, 0},
    {u"Instead#", IDS_EXPORT_TITLE_INSTEAD, 0},
    {u"Duplicate#", IDS_EXPORT_TITLE_DUPLICATE, 0},
    {u"Sign&date 2", IDS_EXPORT_TITLE_SIGN_DATE_2, 0},
    {u"Reference#", IDS_EXPORT_TITLE_REFERENCE, 0},
};

// A null name matches no row. The result points into the constant table, so it stays valid and is
// not to be freed.
const TitleCaptions* FindCaptions(LPCWSTR name) {
    for (const TitleCaptions& entry : kTitleCaptions) {
        if (name && trm::View(name) == trm::View(entry.name))
            return &entry;
    }
    return nullptr;
}

}  // namespace

TrmStringW TitleFieldCaption(LPCWSTR name) {
    const TitleCaptions* entry = FindCaptions(name);
    // An unknown name gives an empty caption.
    return entry ? LoadModuleString(entry->caption) : TrmStringW();
}

TrmStringW TitleFieldAltCaption(LPCWSTR name) {
    const TitleCaptions* entry = FindCaptions(name);
    if (!entry)
        return TrmStringW();
    // TechControl has a second caption of its own; Author holds 0 there and gets its first caption
    // again.
    return LoadModuleString(entry->altCaption ? entry->altCaption : entry->caption);
}

TrmStringW TitleFieldNameFromCaption(LPCWSTR caption) {
    for (const TitleCaptions& entry : kTitleCaptions) {
        // Captions are compared as loaded now, so one stored in another language is not
        // recognised, nor is an alternative caption. If two rows had the same caption, the earlier
        // one would win.
        if (caption && LoadModuleString(entry.caption) == caption)
            return entry.name;
    }
    return TrmStringW();
}

// An unknown name still makes a field: it keeps the name and value, with both captions empty.
SpcTitleField MakeTitleField(LPCWSTR name, LPCWSTR value) {
    return SpcTitleField{TrmStringW(name), TitleFieldCaption(name), TitleFieldAltCaption(name), TrmStringW(value)};
}
