/*
 * Supplies the tables of functions through which leader commands, dialogs and the export are
 * called, and handles the '#' marks in names. Each table starts from constant defaults and is
 * handed out by reference, so a caller can replace single entries until ResetPositionServices puts
 * the defaults back.
 */
#include "trmspecification/spcservices.h"

#include <vector>

#include "bomsheetmodule.h"
#include "exports/exportkinds.h"
#include "leaders/posalign.h"
#include "leaders/poscmd.h"
#include "leaders/positioneditdlg.h"
#include "leaders/trmspcleader.h"
#include "styles/breakedlinkdlg.h"
#include "styles/removespcitemdlg.h"
#include "styles/selectspectemplate.h"
#include "styles/styledlg.h"
#include "win/msgbox.h"
#include "win/text.h"

namespace {

constexpr SpcPositionServices kDefaults{RemoveSpcItemQuestion, AskBreakLink, RunPositionCommand, RunPosAlignCommand,
                                        RunSpecificationExport};

// The select style dialog over `parent`, preset with `name`; the chosen name comes back on OK.
INT ChooseSpecTemplate(HWND parent, TrmStringW& name) {
    // Declared before the dialog so that it outlives it; locals are destroyed in reverse order.
    BomsheetResourceScope resources;
    CSelectSpecTemplate dialog(CWnd::FromHandle(parent));
    dialog.SetStyleName(name.GetString());
    if (dialog.DoModal() != IDOK)
        return IDCANCEL;
    name = dialog.GetStyleName();
    return IDOK;
}

constexpr SpcWindowServices kWindowDefaults{ChooseSpecTemplate, RunStyleEditor};

// The texts between pairs of '#' marks, in order.
std::vector<TrmStringW> MarkedParts(const TrmStringW& name) {
    std::vector<TrmStringW> parts;
    const WCHAR* text = name.GetString();
    // "A#1#B#2#" gives "1" and "2", and "##" gives an empty part. A mark without a partner ends
    // the search.
    for (const WCHAR* open = text; (open = std::char_traits<WCHAR>::find(open, trm::StrLen(open), u'#'));) {
        const WCHAR* close = std::char_traits<WCHAR>::find(open + 1, trm::StrLen(open + 1), u'#');
        if (!close)
            break;
        parts.emplace_back(open + 1, static_cast<int>(close - open - 1));
        open = close + 1;
    }
    return parts;
}

}  // namespace

// What the specification and its editor ask of the leaders above them.

trmWorkID PlaceNewLeader() {
    CSpcLeaderMaker maker{trmWorkID()};
    // Without a placed leader the caller gets a default id.
    return maker.PlaceLeader(1) ? maker.GetLeaderId() : trmWorkID();
}

IPositionDialog* CreateModulePositionDialog(CWnd* parent) {
    return CreatePositionEditDlg(parent);
}

// The table is set up on the first call, and every caller shares the same one.
SpcPositionServices& PositionServices() {
    static SpcPositionServices services = kDefaults;
    return services;
}

SpcWindowServices& WindowServices() {
    static SpcWindowServices services = kWindowDefaults;
    return services;
}

// Assigns in place, so references handed out earlier stay valid and see the defaults.
void ResetPositionServices() {
    PositionServices() = kDefaults;
    WindowServices() = kWindowDefaults;
}

// Takes the new name but keeps the old texts between marks, pair by pair. New "Bolt #M8#x#20#"
// with old "Bolt #M6#" gives "Bolt #M6#x#20#": the second pair has no old partner and keeps its
// new text. A nonzero keepOld returns the old name untouched.
TrmStringW MergeMarkedText(const TrmStringW& newName, const TrmStringW& oldName, INT keepOld) {
    if (keepOld)
        return oldName;
    const std::vector<TrmStringW> kept = MarkedParts(oldName);
    TrmStringW result;
    size_t pair = 0;
    const WCHAR* text = newName.GetString();
    while (*text) {
        // A mark without a partner has no closing position and is copied like any other character.
        const WCHAR* close = *text == u'#' ? std::char_traits<WCHAR>::find(text + 1, trm::StrLen(text + 1), u'#') : nullptr;
        if (!close) {
            result += *text++;
            continue;
        }
        result += u'#';
        if (pair < kept.size())
            result += kept[pair].GetString();
        else
            result += TrmStringW(text + 1, static_cast<int>(close - text - 1)).GetString();
        result += u'#';
        ++pair;
        text = close + 1;
    }
    return result;
}

// The comparison is exact; a name without a record field gives -1.
INT TitleFieldRecordField(const TrmStringW& name) {
    if (name == u"Designation")
        return 4;
    if (name == u"DrawingName")
        return 5;
    return -1;
}
