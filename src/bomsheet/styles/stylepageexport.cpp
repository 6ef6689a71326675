// The "Export" page: one control per word of the style's settings block 4, three combo boxes
// filled with their choices, and the drafting variants that hide or move some controls.
#include "stylepageexport.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "specification/spcquantities.h"
#include "win/controls.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

// Edits the export settings through m_settings, a copy of one data block of the style. Load reads
// the block into the copy and sets the controls from it; Store collects the controls into the copy
// and writes the whole block back. Two platform flags change the page: one moves and hides
// controls once when the dialog is created, the other forces three settings and hides their combo
// boxes. Clicks only refresh which controls are enabled, and the style changes when Store runs.
constexpr int kEmptyLines = 27728;
constexpr int kShowNames = 27746;
constexpr int kSkipAfterName = 27756;
constexpr int kUnclassified = 27747;
constexpr int kGroupByGost = 27707;
constexpr int kSameLevel = 27767;
constexpr int kSortZones = 27769;
constexpr int kSkipAfterGroup = 27724;
constexpr int kWrap = 27749;
constexpr int kSkipFirstLast = 27748;
constexpr int kThroughLine = 27719;
constexpr int kBreakCheck = 27721;
constexpr int kBreakCombo = 27761;
constexpr int kAutofillZone = 27768;
constexpr int kZoneSheet = 27770;
constexpr int kMassLabel = 27752;
constexpr int kMassCombo = 27754;
constexpr int kFormatLabel = 27750;
constexpr int kFormatCombo = 27751;
constexpr int kZoneLabel = 27753;
constexpr int kZoneCombo = 27755;
constexpr DWORD kOwnBomVariant = 0x400000;
constexpr DWORD kSecondDraftingVariant = 0x20000000;
constexpr int kRoundSteps = 7;

// Pairs a box with a member of the settings rather than an address, so the table can be constant;
// CheckWords turns it into addresses within one page's copy.
struct CheckWord {
    int id;
    INT SpcStyleSettings::*word;
};
// The numbering break box is left out because its word holds more than yes or no: Load and Store
// handle it together with its combo box.
constexpr CheckWord kCheckWords[] = {
    {kShowNames, &SpcStyleSettings::ShowPartitionNames},
    {kSkipAfterName, &SpcStyleSettings::SkipLineAfterPartitionName},
    {kUnclassified, &SpcStyleSettings::ExportUnclassifiedItems},
    {kGroupByGost, &SpcStyleSettings::GroupByGost},
    {kSameLevel, &SpcStyleSettings::OutputAtSameLevel},
    {kSortZones, &SpcStyleSettings::SortZones},
    {kSkipAfterGroup, &SpcStyleSettings::SkipLineAfterGroup},
    {kWrap, &SpcStyleSettings::WrapToNextLine},
    {kSkipFirstLast, &SpcStyleSettings::SkipFirstAndLastLines},
    {kThroughLine, &SpcStyleSettings::OutputThroughLine},
    {kAutofillZone, &SpcStyleSettings::AutofillZone},
    {kZoneSheet, &SpcStyleSettings::ShowZoneLocationSheet},
};
constexpr int kCommandIds[] = {kGroupByGost, kThroughLine, kBreakCheck, kSkipAfterGroup, kShowNames,
                               kUnclassified, kSkipFirstLast, kWrap, kSkipAfterName, kAutofillZone};

bool SecondDrafting() {
    return (PlatformFlagsWord() & kSecondDraftingVariant) != 0;
}

struct ComboItem {
    TrmStringW text;
    INT data;
};

// Each row carries the value to be stored as its item data, so the stored number does not depend
// on the row's position or its translated text.
TrmArray<ComboItem> ComboItems(int id) {
    TrmArray<ComboItem> items;
    if (id == kBreakCombo) {
        items.Add({LoadModuleString(IDS_STYLE_ONE_LINE), 1});
        items.Add({LoadModuleString(IDS_STYLE_BREAK_LINES), -1});
    } else if (id == kMassCombo) {
        items.Add({LoadModuleString(IDS_STYLE_NO_ROUND), -1});
        // Builds a sample of the rounding for i decimal places: 0 gives "1", 1 gives "1.1", 2
        // gives "1.01" and 3 gives "1.001". The row's data is i itself, while -1 above stands for
        // no rounding.
        for (INT i = 0; i < kRoundSteps; ++i) {
            TrmStringW text(u"1");
            if (i > 0)
                text += u".";
            for (INT zero = 1; zero < i; ++zero)
                text += u"0";
            if (i > 0)
                text += u"1";
            items.Add({text, i});
        }
    } else {
        items.Add({LoadModuleString(IDS_STYLE_TARGET_NOTE), 1});
        items.Add({LoadModuleString(id == kFormatCombo ? IDS_STYLE_TARGET_FORMAT : IDS_STYLE_TARGET_ZONE), 2});
        items.Add({LoadModuleString(IDS_STYLE_DONT_EXPORT), 0});
    }
    return items;
}

}  // namespace

CSpcStyleExportEmb::CSpcStyleExportEmb() : CSpcBlockPage(IDD_STYLE_EXPORT, kSpcBlockSettings, SpcStyleSettings::kSize) {
    // Set here as well as in Load, so the copy holds the forced values before any style is loaded.
    if (SecondDrafting()) {
        m_settings.ZoneExportTarget = 2;
        m_settings.FormatExportTarget = 2;
        m_settings.MassDigits = -1;
    }
}

BOOL CSpcStyleExportEmb::OnInitDialog() {
    CSpcStylePage::OnInitDialog();
    if (PlatformFlagsWord() & kOwnBomVariant)
        MoveForOwnBom();
    return TRUE;
}

// The host's own bill of materials has no zones: the zone and mass rows go, and the group line
// and break combo close the gap.
void CSpcStyleExportEmb::MoveForOwnBom() {
    CWnd* group = GetDlgItem(kSkipAfterGroup);
    CWnd* sort = GetDlgItem(kSortZones);
    CWnd* combo = GetDlgItem(kBreakCombo);
    if (!group || !sort || !combo)
        return;
    // GetWindowRect answers in screen coordinates, but a child window is placed in its parent's
    // client coordinates, hence the conversion before moving.
    CRect groupRect, sortRect, comboRect;
    group->GetWindowRect(&groupRect);
    sort->GetWindowRect(&sortRect);
    combo->GetWindowRect(&comboRect);
    ScreenToClient(&groupRect);
    ScreenToClient(&sortRect);
    ScreenToClient(&comboRect);
    // The distance from the group box line to the zone sorting line, applied to the combo box too
    // so both move alike. With tops at 120 and 80 the shift is -40, and a combo box at 150 goes to
    // 110.
    const int shift = sortRect.top - groupRect.top;
    group->SetWindowPos(nullptr, groupRect.left, sortRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    combo->SetWindowPos(nullptr, comboRect.left, comboRect.top + shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Hidden, not destroyed: ControlsExist still has to find these controls, or Exchange would do
    // nothing on this page.
    for (int id : {kSortZones, kAutofillZone, kZoneSheet, kMassLabel, kMassCombo})
        ShowItem(id, false);
}

bool CSpcStyleExportEmb::ControlsExist() const {
    if (!m_hWnd || !m_style || !GetDlgItem(kEmptyLines) || !GetDlgItem(kBreakCheck))
        return false;
    for (const CheckWord& check : kCheckWords)
        if (!GetDlgItem(check.id))
            return false;
    for (int id : {kBreakCombo, kMassCombo, kFormatCombo, kZoneCombo})
        if (!GetDlgItem(id))
            return false;
    return true;
}

// The addresses point into this page's m_settings, so the list must not outlive the page. It is
// built anew for each Load and Store.
std::vector<SpcCheckWord> CSpcStyleExportEmb::CheckWords() {
    std::vector<SpcCheckWord> words;
    for (const CheckWord& check : kCheckWords)
        words.push_back({check.id, &(m_settings.*check.word)});
    return words;
}

void CSpcStyleExportEmb::Store() {
    const std::vector<SpcCheckWord> words = CheckWords();
    StoreChecks(words.data(), words.size());
    // A refused text has already been reported and replaced in the control; the copy then keeps
    // its earlier count while the other settings are still stored.
    if (TakeTypedValues())
        m_settings.EmptyLinesBetweenPartitions = ItemInt(kEmptyLines);
    // One word holds both controls: 0 when the box is off, otherwise the combo box's 1 or -1.
    m_settings.SkipLineOnNumberingBreak = Checked(kBreakCheck) ? GetComboData(kBreakCombo, 0) : 0;
    // A hidden combo keeps what the copy holds, so the variant's forced values survive an OK.
    m_settings.ZoneExportTarget = GetComboData(kZoneCombo, m_settings.ZoneExportTarget);
    m_settings.FormatExportTarget = GetComboData(kFormatCombo, m_settings.FormatExportTarget);
    m_settings.MassDigits = GetComboData(kMassCombo, m_settings.MassDigits);
    // The whole block is written from the copy, so settings without a control on this page go back
    // as they were loaded.
    BYTE bytes[SpcStyleSettings::kSize];
    m_settings.ToBytes(bytes);
    WriteBlock(bytes);
}

bool CSpcStyleExportEmb::TakeTypedValues() {
    if (!GetDlgItem(kEmptyLines))
        return true;
    // A style from elsewhere may hold more than a sheet: the count kept is the most a sheet holds.
    const INT kept = BoundedEmptyLines(m_settings.EmptyLinesBetweenPartitions);
    // The kept count is passed along with the text so that the reader can judge the entry against
    // it; the same count is shown again after a refusal.
    const SpcTypedValue typed = ReadEmptyLinesText(DlgItemString(*this, kEmptyLines), kept);
    if (typed.taken)
        return true;
    ShowSpcMessage(typed.refusal, MB_ICONWARNING);
    TrmStringW text;
    text.Format(u"%i", kept);
    SetDlgItemTextW(m_hWnd, kEmptyLines, text.GetString());
    return false;
}

void CSpcStyleExportEmb::Load() {
    BYTE bytes[SpcStyleSettings::kSize];
    // Without a block of the right size the copy stays as it is, and the controls show its present
    // values.
    if (ReadBlock(bytes))
        m_settings.FromBytes(bytes);
    // Must follow FromBytes, which would overwrite the forced values with those of the style.
    if (SecondDrafting()) {
        m_settings.ZoneExportTarget = 2;
        m_settings.FormatExportTarget = 2;
        m_settings.MassDigits = -1;
    }
    SendDlgItemMessage(kEmptyLines, EM_LIMITTEXT, 5);
    TrmStringW lines;
    lines.Format(u"%i", m_settings.EmptyLinesBetweenPartitions);
    SetDlgItemTextW(m_hWnd, kEmptyLines, lines.GetString());
    const std::vector<SpcCheckWord> words = CheckWords();
    LoadChecks(words.data(), words.size());
    Check(kBreakCheck, m_settings.SkipLineOnNumberingBreak != 0);
    // Needs the boxes already set, because it decides from their checked state what to enable.
    UpdateExportControls();
    FillCombo(kZoneCombo, m_settings.ZoneExportTarget);
    FillCombo(kFormatCombo, m_settings.FormatExportTarget);
    FillCombo(kBreakCombo, m_settings.SkipLineOnNumberingBreak);
    FillCombo(kMassCombo, m_settings.MassDigits);
}

void CSpcStyleExportEmb::FillCombo(int id, INT value) {
    SendDlgItemMessage(id, CB_RESETCONTENT);
    const TrmArray<ComboItem> items = ComboItems(id);
    // A value that matches no row leaves the first one selected. A break setting of 0 does this:
    // the combo box shows the one line choice, but Store still writes 0 while the box is off.
    INT selected = 0;
    for (INT i = 0; i < items.GetSize(); ++i) {
        const LRESULT at = SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items.GetAt(i).text.GetString()));
        SendDlgItemMessage(id, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(items.GetAt(i).data));
        if (items.GetAt(i).data == value)
            selected = i;
    }
    SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(selected));
}

INT CSpcStyleExportEmb::GetComboData(int id, INT fallback) const {
    CWnd* combo = GetDlgItem(id);
    // The fallback also covers a combo box that exists but is not visible, so its selection is
    // ignored.
    if (!combo || !combo->IsWindowVisible())
        return fallback;
    // CB_GETCURSEL gives a negative result when nothing is selected, and asking that row for its
    // data would yield an error code instead of a setting.
    const LRESULT selected = combo->SendMessage(CB_GETCURSEL);
    if (selected < 0 || selected >= combo->SendMessage(CB_GETCOUNT))
        return fallback;
    return static_cast<INT>(combo->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(selected)));
}

void CSpcStyleExportEmb::UpdateExportControls() {
    // Disabling a box leaves its check mark, so Store still saves the state of a greyed one.
    EnableItem(kSkipAfterName, Checked(kShowNames));
    EnableItem(kSkipAfterGroup, Checked(kGroupByGost));
    EnableItem(kBreakCombo, Checked(kBreakCheck));
    EnableItem(kSortZones, Checked(kAutofillZone));
    EnableItem(kZoneSheet, Checked(kAutofillZone));
    if (!SecondDrafting())
        return;
    // Comes after the general rules because it overrides them: a checked grouping box has just
    // enabled the skip line box, which must end up disabled here.
    for (int id : {kUnclassified, kGroupByGost, kSkipAfterGroup})
        EnableItem(id, false);
    for (int id : {kMassLabel, kMassCombo, kZoneLabel, kZoneCombo, kFormatLabel, kFormatCombo})
        ShowItem(id, false);
}

BOOL CSpcStyleExportEmb::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // The click is not consumed: after the refresh it goes on to the base class like any other
    // command.
    for (int command : kCommandIds)
        if (command == id && HIWORD(wParam) == BN_CLICKED)
            UpdateExportControls();
    return CSpcStylePage::OnCommand(wParam, lParam);
}
