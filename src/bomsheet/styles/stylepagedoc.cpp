// The "Document " page: type radio buttons, the executions list of the grouped types and the
// reference text of the Wiring type.
#include "stylepagedoc.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "win/controls.h"
#include "win/strings.h"
#include "win/window.h"

namespace {

// Shows and edits the style's type, executions and reference text directly on the held style, with
// no settings copy in between. Exchange moves the type and the text both ways and fills the list;
// adding, changing and deleting an execution update the style and the list box together. Row i of
// the list therefore has to stay execution i of the style. UpdateControls follows each such
// change, because what is enabled depends on the type and on the number of rows.
constexpr int kSimple = 27715;
constexpr int kGroupA = 27716;
constexpr int kGroupB = 27717;
constexpr int kWiring = 27771;
constexpr int kExecutionsLabel = 27730;
constexpr int kExecutions = 30040;
constexpr int kAdd = 8;
constexpr int kDelete = 9;
constexpr int kTypeWarning = 27739;
constexpr int kReferenceLabel = 27772;
constexpr int kReference = 27773;
constexpr DWORD kOwnBomVariant = 0x400000;
// Compared with "greater than", so Add is still enabled at 99 rows and goes off at 100.
constexpr LRESULT kMaxExecutionLines = 99;

struct TypeRadio {
    int id;
    INT type;
};
// Used in both directions: Exchange finds the type of the checked button, UpdateControls the
// button of the type.
constexpr TypeRadio kTypeRadios[] = {
    {kSimple, kSpcTypeSimple}, {kGroupA, kSpcTypeGroupA}, {kGroupB, kSpcTypeGroupB}, {kWiring, kSpcTypeWiring}};

TrmStringW TwoDigits(INT number) {
    TrmStringW text;
    text.Format(u"%02d", number);
    return text;
}

}  // namespace

TrmStringW ExecutionLine(const SpcExecution& execution) {
    TrmStringW line = TwoDigits(execution.number);
    line += u" ";
    line += LoadModuleString(IDS_EXPORT_LITERA).GetString();
    if (execution.letter) {
        line += u"\"";
        line += execution.letter;
        line += u"\"";
    }
    return line;
}

CSpcStyleDocEmb::CSpcStyleDocEmb() : CSpcStylePage(IDD_STYLE_DOC) {}

void CSpcStyleDocEmb::Exchange(int direction) {
    if (!m_hWnd || !m_style)
        return;
    if (direction == 1) {
        // With no button checked the style keeps the type it has.
        for (const TypeRadio& radio : kTypeRadios)
            if (Checked(radio.id))
                m_style->SetType(radio.type);
        // Takes up to 1023 characters and the terminating null; longer text is cut there.
        WCHAR text[1024] = {};
        GetDlgItemTextW(m_hWnd, kReference, text, 1024);
        m_style->SetReferenceText(TrmStringW(text));
        return;
    }
    SetDlgItemTextW(m_hWnd, kReference, m_style->GetReferenceText().GetString());
    // Emptied first, so that loading again does not add the executions a second time.
    SendDlgItemMessage(kExecutions, LB_RESETCONTENT);
    for (INT i = 0; i < m_style->GetExecutionCount(); ++i) {
        SpcExecution execution;
        m_style->GetExecution(i, execution);
        SendDlgItemMessage(kExecutions, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ExecutionLine(execution).GetString()));
    }
    if (IsDocumentSpecificationMode())
        ShowItem(kTypeWarning, false);
    UpdateControls();
}

void CSpcStyleDocEmb::UpdateControls() {
    if (!m_hWnd || !m_style)
        return;
    // The type comes from the style and not from the buttons, so a newly clicked button must be
    // stored before this runs.
    const INT type = m_style->GetType();
    for (const TypeRadio& radio : kTypeRadios)
        Check(radio.id, radio.type == type);
    const bool grouped = type != kSpcTypeSimple && type != kSpcTypeWiring;
    for (int id : {kExecutions, kAdd, kDelete, kExecutionsLabel})
        EnableItem(id, grouped);
    EnableItem(kReference, type == kSpcTypeWiring);
    // These two checks only switch buttons off and must follow the loop that enables them by type:
    // a grouped style with no executions would otherwise keep Delete enabled.
    const LRESULT lines = SendDlgItemMessage(kExecutions, LB_GETCOUNT);
    if (lines == 0)
        EnableItem(kDelete, false);
    if (lines > kMaxExecutionLines)
        EnableItem(kAdd, false);
    const bool ownBom = (PlatformFlagsWord() & kOwnBomVariant) != 0;
    for (int id : {kReference, kReferenceLabel, kWiring})
        ShowItem(id, !ownBom);
}

void CSpcStyleDocEmb::OnAdd() {
    SpcPerformanceRequest request;
    for (INT i = 0; i < m_style->GetExecutionCount(); ++i) {
        SpcExecution execution;
        m_style->GetExecution(i, execution);
        request.used.Add(execution.number);
    }
    if (RunPerformanceDialog(request) != IDOK)
        return;
    SpcExecution added;
    added.number = request.number.IsEmpty() ? 0 : static_cast<INT>(_wtoi(request.number.GetString()));
    added.letter = request.letter.IsEmpty() ? 0 : request.letter[0];
    // Finds the first execution with a greater number, so equal numbers stay together and the new
    // one goes last among them. With 1, 3, 3, 5 in the style, a new 3 stops at the 5 and is
    // inserted at index 3.
    INT index = 0;
    for (; index < m_style->GetExecutionCount(); ++index) {
        SpcExecution execution;
        m_style->GetExecution(index, execution);
        if (execution.number > added.number)
            break;
    }
    m_style->InsertExecution(index, &added);
    // The style and the list box take the same index, which keeps row and execution paired.
    SendDlgItemMessage(kExecutions, LB_INSERTSTRING, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(ExecutionLine(added).GetString()));
    SendDlgItemMessage(kExecutions, LB_SETCURSEL, static_cast<WPARAM>(index));
    UpdateControls();
}

void CSpcStyleDocEmb::OnPerformanceDblClk() {
    const LRESULT caret = SendDlgItemMessage(kExecutions, LB_GETCARETINDEX);
    SpcExecution execution;
    if (caret < 0 || !m_style->GetExecution(static_cast<INT>(caret), execution))
        return;
    // The list of used numbers stays empty, which marks this request as a change and not an
    // addition.
    SpcPerformanceRequest request;
    request.number = TwoDigits(execution.number);
    if (execution.letter)
        request.letter += execution.letter;
    if (RunPerformanceDialog(request) != IDOK)
        return;
    execution.number = _wtoi(request.number.GetString());
    execution.letter = request.letter.IsEmpty() ? 0 : request.letter[0];
    // Replaced in place: the execution keeps its index even if its number changed.
    m_style->SetExecution(static_cast<INT>(caret), &execution);
    // Written as the dialog gave it, with a blank after "Lit." that a new line does not have.
    TrmStringW line = request.number;
    line += u" ";
    line += LoadModuleString(IDS_EXPORT_LITERA).GetString();
    line += u" \"";
    line += request.letter.GetString();
    line += u"\"";
    // A list box has no message to change a row's text, so the row is removed and inserted again
    // at the same index.
    SendDlgItemMessage(kExecutions, LB_DELETESTRING, static_cast<WPARAM>(caret));
    SendDlgItemMessage(kExecutions, LB_INSERTSTRING, static_cast<WPARAM>(caret), reinterpret_cast<LPARAM>(line.GetString()));
    UpdateControls();
}

void CSpcStyleDocEmb::OnDelete() {
    const LRESULT caret = SendDlgItemMessage(kExecutions, LB_GETCARETINDEX);
    // The count is checked as well as the caret, so an empty list leaves the style alone.
    if (caret < 0 || SendDlgItemMessage(kExecutions, LB_GETCOUNT) == 0)
        return;
    SendDlgItemMessage(kExecutions, LB_DELETESTRING, static_cast<WPARAM>(caret));
    m_style->RemoveExecution(static_cast<INT>(caret));
    UpdateControls();
}

BOOL CSpcStyleDocEmb::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Tested before the filter below, which hands every notification other than BN_CLICKED to the
    // base class.
    if (id == kExecutions && code == LBN_DBLCLK && m_style) {
        OnPerformanceDblClk();
        return TRUE;
    }
    if (!m_style || code != BN_CLICKED)
        return CSpcStylePage::OnCommand(wParam, lParam);
    if (id == kAdd)
        OnAdd();
    else if (id == kDelete)
        OnDelete();
    else if (id == kSimple || id == kGroupA || id == kGroupB || id == kWiring) {
        // Stores the clicked type first, since UpdateControls checks the buttons from the style
        // and would otherwise jump back to the old type. The reference text is stored along with
        // it.
        Exchange(1);
        UpdateControls();
    } else
        return CSpcStylePage::OnCommand(wParam, lParam);
    return TRUE;
}
