// The "Numbering" page: start number, the partitions with numbered positions and the rule of the
// one selected. Values of 0 or less are put back when their edit loses the focus.
#include "stylepagenumbering.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "win/controls.h"

namespace {

// Edits one start number and, for the partition selected in the list box, three rule values that
// share the same edits. m_shownPartition remembers whose values the edits hold, because the list
// box has already moved on when it reports a new selection. Typed values reach the style when the
// selection changes or when Exchange(1) stores the page; the start number is stored by Exchange(1)
// alone. Until then CheckValue can put the style's value back over a bad entry.
constexpr int kStart = 30018;
constexpr int kPartitions = 30040;
constexpr int kContinuous = 30020;
constexpr int kIncrease = 30021;
constexpr int kIncreaseAfter = 30023;
constexpr int kRuleEdits[] = {kContinuous, kIncrease, kIncreaseAfter};
// Seven characters allow at most 9999999, which fits an INT.
constexpr int kEditLimit = 7;
constexpr INT kUnclassified = -1;
constexpr DWORD kSecondDraftingVariant = 0x20000000;

// Maps an edit to its field of the rule, so the loops over kRuleEdits can both read and write
// through it. Any id other than the first two gives increaseAfterPartition, so kStart must not be
// passed.
INT* RuleValue(SpcNumberingRule& rule, int id) {
    if (id == kContinuous)
        return &rule.continuousCount;
    return id == kIncrease ? &rule.increaseBy : &rule.increaseAfterPartition;
}

}  // namespace

CSpcStyleNumberingEmb::CSpcStyleNumberingEmb() : CSpcStylePage(IDD_STYLE_NUMBERING) {}

bool CSpcStyleNumberingEmb::ControlsExist() const {
    if (!m_hWnd || !m_style || !GetDlgItem(kStart) || !GetDlgItem(kPartitions))
        return false;
    for (int id : kRuleEdits)
        if (!GetDlgItem(id))
            return false;
    return true;
}

INT CSpcStyleNumberingEmb::SelectedPartition() const {
    const LRESULT line = SendDlgItemMessage(kPartitions, LB_GETCURSEL);
    // The list box answers LB_ERR, which is negative, when no line is selected; the partition then
    // stays the one already shown.
    if (line < 0)
        return m_shownPartition;
    return static_cast<INT>(SendDlgItemMessage(kPartitions, LB_GETITEMDATA, static_cast<WPARAM>(line)));
}

void CSpcStyleNumberingEmb::Exchange(int direction) {
    if (direction == 1) {
        if (!m_hWnd || !m_style)
            return;
        // Taking the focus from an edit sends EN_KILLFOCUS at once, so CheckValue replaces a value
        // of 0 or less before it is read below.
        SetFocus();
        // While the edit is disabled the style sets no start number: the empty edit must not
        // turn that into 0.
        if (GetDlgItem(kStart) && GetDlgItem(kStart)->IsWindowEnabled())
            m_style->SetStartNumber(ItemInt(kStart));
        // The selection has not changed here, so this stores the edits into the shown partition
        // and shows the same rule again.
        OnPartitionSelChange();
        return;
    }
    if (!ControlsExist())
        return;
    FillPartitions();
    for (int id : {kStart, kContinuous, kIncrease, kIncreaseAfter})
        SendDlgItemMessage(id, EM_LIMITTEXT, kEditLimit);
    ShowStartNumber();
    ShowRule();
}

void CSpcStyleNumberingEmb::FillPartitions() {
    SendDlgItemMessage(kPartitions, LB_RESETCONTENT);
    auto add = [this](const TrmStringW& name, INT data) {
        // The id goes to the line the list box returns, not to a counted index, because a sorted
        // list box may place the text elsewhere.
        const LRESULT line = SendDlgItemMessage(kPartitions, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.GetString()));
        SendDlgItemMessage(kPartitions, LB_SETITEMDATA, static_cast<WPARAM>(line), static_cast<LPARAM>(data));
    };
    if (!(PlatformFlagsWord() & kSecondDraftingVariant))
        add(LoadModuleString(IDS_STYLE_UNCLASSIFIED), kUnclassified);
    for (INT i = 0; i < m_style->GetPartitionCount(); ++i) {
        const INT id = m_style->GetPartitionId(i);
        if (m_style->IsPartitionNumbered(id))
            add(m_style->GetPartitionName(id), id);
    }
    if (SendDlgItemMessage(kPartitions, LB_GETCOUNT) > 0)
        SendDlgItemMessage(kPartitions, LB_SETCURSEL, 0);
    // Must follow the selection above and come before ShowRule, which reads the rule of
    // m_shownPartition.
    m_shownPartition = SelectedPartition();
}

void CSpcStyleNumberingEmb::ShowStartNumber() {
    const INT start = m_style->GetStartNumber();
    // A negative number means the style sets no start number: the edit is emptied and disabled,
    // and Exchange(1) skips a disabled edit.
    GetDlgItem(kStart)->EnableWindow(start >= 0);
    if (start >= 0)
        SetDlgItemInt(kStart, static_cast<UINT>(start));
    else
        SetDlgItemTextW(m_hWnd, kStart, u"");
}

void CSpcStyleNumberingEmb::ShowRule() {
    const bool selected = SendDlgItemMessage(kPartitions, LB_GETCURSEL) >= 0;
    SpcNumberingRule rule;
    m_style->GetNumberingRule(m_shownPartition, rule);
    for (int id : kRuleEdits) {
        GetDlgItem(id)->EnableWindow(selected);
        if (selected)
            SetDlgItemInt(id, static_cast<UINT>(*RuleValue(rule, id)));
        else
            SetDlgItemTextW(m_hWnd, id, u"");
    }
}

void CSpcStyleNumberingEmb::OnPartitionSelChange() {
    if (!ControlsExist())
        return;
    SpcNumberingRule rule;
    // The rule is read before the three values are replaced, so anything else it holds is kept.
    m_style->GetNumberingRule(m_shownPartition, rule);
    for (int id : kRuleEdits)
        *RuleValue(rule, id) = ItemInt(id);
    // The edits still belong to the old partition, so they are stored before m_shownPartition
    // changes. Going from partition 3 to 5 writes the edits to 3, then shows the rule of 5.
    m_style->SetNumberingRule(m_shownPartition, &rule);
    m_shownPartition = SelectedPartition();
    m_style->GetNumberingRule(m_shownPartition, rule);
    for (int id : kRuleEdits)
        SetDlgItemInt(id, static_cast<UINT>(*RuleValue(rule, id)));
}

void CSpcStyleNumberingEmb::CheckValue(int id) {
    if (!ControlsExist() || ItemInt(id) > 0)
        return;
    if (id == kStart) {
        // This is the stored number, not the last one typed: with 1 in the style, typing 5,
        // leaving the edit, then typing 0 brings back 1.
        SetDlgItemInt(id, static_cast<UINT>(m_style->GetStartNumber()));
        return;
    }
    SpcNumberingRule rule;
    m_style->GetNumberingRule(m_shownPartition, rule);
    SetDlgItemInt(id, static_cast<UINT>(*RuleValue(rule, id)));
}

BOOL CSpcStyleNumberingEmb::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == kPartitions && code == LBN_SELCHANGE) {
        OnPartitionSelChange();
        return TRUE;
    }
    if (code == EN_KILLFOCUS && (id == kStart || id == kContinuous || id == kIncrease || id == kIncreaseAfter)) {
        CheckValue(id);
        return TRUE;
    }
    return CSpcStylePage::OnCommand(wParam, lParam);
}
