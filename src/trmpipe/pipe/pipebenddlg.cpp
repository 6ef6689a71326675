// The bending-data export dialog. The seven choices are automatic radio buttons of one group,
// so every click puts back the part of the choice it does not concern.
#include "pipebenddlg.h"

#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "win/controls.h"

namespace {

// Keeps three separate choices, the format, the coordinate system and the destination, in one
// group of radio buttons that by itself would leave a single button checked. During a click the
// members still hold the state before it: OnChoice sets the buttons the click concerns and
// restores the others from the members, and only then does ReadChoices copy the buttons back into
// the members. The creator of the dialog reads the members once it has ended.
constexpr UINT kSmallIconId = 101;

// What a click on a format or system button checks besides itself, and what it unchecks.
struct FormatClick {
    UINT id;
    UINT alsoOn;
    // The array behind this list lives as long as the static kClicks built from braces; an entry
    // filled in at run time would not keep its list alive.
    std::initializer_list<UINT> off;
};

}  // namespace

CExportBendindDataDialog::CExportBendindDataDialog(CWnd* parent) : CDialog(IDD_EXPORT_BENDING, parent) {}

LRESULT CExportBendindDataDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG)
        OnInit();
    if (message == WM_COMMAND) {
        if (HIWORD(wParam) == 0)
            OnChoice(LOWORD(wParam));
        // Runs for every command, OK included, and before the base class handles it, so the
        // members are current when the dialog closes.
        ReadChoices();
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CExportBendindDataDialog::OnInit() {
    ShowFormat();
    ShowDestination();
    TrmStringW title;
    LoadResString(title, IDS_BMD_TITLE);
    SetWindowText(title);
    if (gpTmContext)
        SetIcon(gpTmContext->getIcon(kSmallIconId), FALSE);
}

void CExportBendindDataDialog::OnChoice(UINT id) {
    static const FormatClick kClicks[] = {
        {IDC_BMD_POINTS, IDC_BMD_GLOBAL, {IDC_BMD_START, IDC_BMD_END, IDC_BMD_STRAIGHTS}},
        {IDC_BMD_GLOBAL, IDC_BMD_POINTS, {IDC_BMD_START, IDC_BMD_END, IDC_BMD_STRAIGHTS}},
        {IDC_BMD_START, IDC_BMD_POINTS, {IDC_BMD_GLOBAL, IDC_BMD_END, IDC_BMD_STRAIGHTS}},
        {IDC_BMD_END, IDC_BMD_POINTS, {IDC_BMD_GLOBAL, IDC_BMD_START, IDC_BMD_STRAIGHTS}},
        {IDC_BMD_STRAIGHTS, IDC_BMD_STRAIGHTS, {IDC_BMD_POINTS, IDC_BMD_GLOBAL, IDC_BMD_START, IDC_BMD_END}},
    };
    if (id == IDC_BMD_EXCEL || id == IDC_BMD_TEXT) {
        CheckOnly(id, {id == IDC_BMD_EXCEL ? UINT(IDC_BMD_TEXT) : UINT(IDC_BMD_EXCEL)});
        // With points, the start system and text chosen, a click on Excel makes the group drop all
        // three. The members still hold them, so this checks points and start again while text
        // stays off.
        ShowFormat();
        return;
    }
    for (const FormatClick& click : kClicks) {
        if (click.id != id)
            continue;
        CheckOnly(click.alsoOn, click.off);
        // The clicked button is set after its partner in alsoOn; for straights the two are the
        // same button, since that format goes with no coordinate system.
        CheckDlgButton(static_cast<int>(id), BST_CHECKED);
        ShowDestination();
        return;
    }
}

void CExportBendindDataDialog::CheckOnly(UINT on, std::initializer_list<UINT> off) {
    CheckDlgButton(static_cast<int>(on), BST_CHECKED);
    for (UINT id : off)
        CheckDlgButton(static_cast<int>(id), BST_UNCHECKED);
}

void CExportBendindDataDialog::ShowFormat() {
    CheckDlgButton(IDC_BMD_POINTS, m_FormatPoints ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_BMD_STRAIGHTS, m_FormatStraights ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_BMD_GLOBAL, m_SystemGlobal ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_BMD_START, m_SystemStart ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_BMD_END, m_SystemEnd ? BST_CHECKED : BST_UNCHECKED);
}

void CExportBendindDataDialog::ShowDestination() {
    CheckDlgButton(IDC_BMD_EXCEL, m_ToExcel ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_BMD_TEXT, m_ToText ? BST_CHECKED : BST_UNCHECKED);
}

void CExportBendindDataDialog::ReadChoices() {
    m_FormatPoints = IsDlgButtonChecked(IDC_BMD_POINTS) == BST_CHECKED;
    m_FormatStraights = IsDlgButtonChecked(IDC_BMD_STRAIGHTS) == BST_CHECKED;
    m_ToExcel = IsDlgButtonChecked(IDC_BMD_EXCEL) == BST_CHECKED;
    m_ToText = IsDlgButtonChecked(IDC_BMD_TEXT) == BST_CHECKED;
    m_SystemGlobal = IsDlgButtonChecked(IDC_BMD_GLOBAL) == BST_CHECKED;
    m_SystemStart = IsDlgButtonChecked(IDC_BMD_START) == BST_CHECKED;
    m_SystemEnd = IsDlgButtonChecked(IDC_BMD_END) == BST_CHECKED;
}
