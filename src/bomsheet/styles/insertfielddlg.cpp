// The "Add field" dialog.
#include "insertfielddlg.h"

#include "bomsheetmodule.h"
#include "insertpartitiondlg.h"
#include "resource.h"
#include "specification/specstyle.h"
#include "win/controls.h"
#include "win/msgbox.h"
#include "win/text.h"

namespace {

// Offers the standard fields a style lacks, or a user field with a typed name and a picked type,
// and keeps what was chosen for the caller to read. The constructor makes every standard field a
// candidate, and `AddExisting` marks those the style has. It must be called before the dialog
// opens, because `OnInitDialog` lists only the unmarked ones. `OnOK` rebuilds the chosen list from
// one of the two sources, drops names already taken and closes only if something is left. The
// getters then read that list by index.
constexpr int kStandard = 27715;
constexpr int kUser = 27716;
constexpr int kList = 30040;
constexpr int kNameLabel = 27733;
constexpr int kName = 30039;
constexpr int kTypeLabel = 27735;
constexpr int kType = 30038;
constexpr int kShowInSpecification = 27707;
constexpr int kShowInPosition = 27719;
// At most this many fields are taken from the list at once.
constexpr int kMostChosen = 100;
constexpr INT kUserFieldWidth = 100;

struct TypeName {
    INT type;
    UINT caption;
};
// The type code travels as the combo item's data, so the order of the captions has no effect on
// it. No entry uses 0, which leaves 0 free to mean that no type is picked.
constexpr TypeName kTypeNames[] = {{9, IDS_FIELD_TYPE_STRING}, {1, IDS_FIELD_TYPE_INTEGER}, {3, IDS_FIELD_TYPE_REAL},
                                   {8, IDS_FIELD_TYPE_BOOL}};

// Stands in for an index out of range, so that the show and width getters answer 0 there.
const CInsertField::FieldEx kNoField{-1, {0}, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

CInsertField::CInsertField(CWnd* parent) : CDialog(IDD_INSERTFIELD, parent) {
    for (INT i = 0; i < GetStandardFieldCount(); ++i) {
        const SpcStandardField standard = GetStandardField(i);
        FieldEx candidate{};
        candidate.id = standard.id;
        const TrmStringW caption = LoadModuleString(standard.caption);
        // A caption's leading dot is not part of the offered name: ".Name" is listed as "Name".
        CopyCut(candidate.name, kNameBuffer, caption.GetString() + (caption.GetString()[0] == u'.' ? 1 : 0));
        candidate.type = standard.type;
        candidate.kind = standard.kind;
        candidate.showInSpecification = standard.shownInSpecification;
        candidate.showInPosition = standard.shownInLeader;
        candidate.widthInSpecification = standard.width;
        candidate.widthInPosition = standard.width;
        m_candidates.Add(candidate);
    }
}

void CInsertField::AddExisting(INT id, LPCWSTR name, INT type, INT kind) {
    // Each column goes into `m_existing`, standard or not, because the name check in `OnOK` reads
    // that style and not the candidates.
    m_existing.InsertColumn(m_existing.GetColumnCount(), id, name, type, kind);
    for (INT i = 0; i < m_candidates.GetSize(); ++i) {
        FieldEx candidate = m_candidates.GetAt(i);
        if (candidate.id != id)
            continue;
        // The style's own name, type and kind replace the standard ones, and `present` keeps the
        // field out of the list box.
        CopyCut(candidate.name, kNameBuffer, name);
        candidate.type = type;
        candidate.kind = kind;
        candidate.present = 1;
        m_candidates.SetAt(i, candidate);
        return;
    }
    FieldEx added{};
    added.id = id;
    CopyCut(added.name, kNameBuffer, name);
    added.type = type;
    added.kind = kind;
    added.present = 1;
    m_candidates.Add(added);
}

INT CInsertField::GetChosenId(INT index) const {
    // A user field also has the id -1, so the answer alone does not tell it from a bad index;
    // `GetChosenCount` gives the valid range.
    return Chosen(index) ? m_chosen.GetAt(index).id : -1;
}

LPCWSTR CInsertField::GetChosenName(INT index) const {
    return Chosen(index) ? m_chosen.ElementAt(index).name : u"";
}

INT CInsertField::GetChosenType(INT index) const {
    return Chosen(index) ? m_chosen.GetAt(index).type : 0;
}

INT CInsertField::GetChosenKind(INT index) const {
    return Chosen(index) ? m_chosen.GetAt(index).kind : 0;
}

INT CInsertField::GetChosenShow(INT index, bool specification) const {
    const FieldEx& field = Chosen(index) ? m_chosen.GetAt(index) : kNoField;
    return specification ? field.showInSpecification : field.showInPosition;
}

INT CInsertField::GetChosenWidth(INT index, bool specification) const {
    const FieldEx& field = Chosen(index) ? m_chosen.GetAt(index) : kNoField;
    return specification ? field.widthInSpecification : field.widthInPosition;
}

BOOL CInsertField::OnInitDialog() {
    CDialog::OnInitDialog();
    SendDlgItemMessage(kType, CB_RESETCONTENT);
    for (const TypeName& type : kTypeNames) {
        const LRESULT item = SendDlgItemMessage(kType, CB_ADDSTRING, 0,
                                                reinterpret_cast<LPARAM>(LoadModuleString(type.caption).GetString()));
        SendDlgItemMessage(kType, CB_SETITEMDATA, static_cast<WPARAM>(item), type.type);
    }
    for (INT i = 0; i < m_candidates.GetSize(); ++i) {
        if (m_candidates.GetAt(i).present)
            continue;
        const LRESULT item = SendDlgItemMessage(kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_candidates.GetAt(i).name));
        // The row carries the candidate's index, since rows and candidates do not line up: with
        // candidates 0, 1 and 2 and 1 already present, the second row stands for candidate 2.
        SendDlgItemMessage(kList, LB_SETITEMDATA, static_cast<WPARAM>(item), i);
    }
    if (SendDlgItemMessage(kList, LB_GETCOUNT) > 0) {
        CheckDlgButton(kStandard, BST_CHECKED);
        // `LB_SETSEL` is the message for a list with multiple selection, which `LB_GETSELITEMS` in
        // `ChooseListed` needs as well.
        SendDlgItemMessage(kList, LB_SETSEL, TRUE, 0);
    } else {
        CheckDlgButton(kUser, BST_CHECKED);
        // With no standard field left the user field is the only choice, so the other button
        // cannot be picked.
        GetDlgItem(kStandard)->EnableWindow(FALSE);
    }
    CheckDlgButton(kShowInSpecification, BST_CHECKED);
    CheckDlgButton(kShowInPosition, BST_CHECKED);
    // Must follow the choice of the radio button, whose state decides which controls are enabled.
    SwitchControls();
    return TRUE;
}

void CInsertField::SwitchControls() {
    const BOOL user = IsDlgButtonChecked(kUser) == BST_CHECKED;
    for (int id : {kName, kNameLabel, kType, kTypeLabel})
        GetDlgItem(id)->EnableWindow(user);
    GetDlgItem(kList)->EnableWindow(!user);
}

BOOL CInsertField::OnCommand(WPARAM wParam, LPARAM lParam) {
    const BOOL handled = CDialog::OnCommand(wParam, lParam);
    if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == kStandard || LOWORD(wParam) == kUser))
        SwitchControls();
    return handled;
}

bool CInsertField::ChooseUserField() {
    FieldEx field{};
    field.id = -1;
    GetDlgItemText(kName, field.name, kNameBuffer);
    const LRESULT item = SendDlgItemMessage(kType, CB_GETCURSEL);
    // With nothing selected `CB_GETCURSEL` gives -1, and the type stays 0, which is refused below.
    field.type = item >= 0 ? static_cast<INT>(SendDlgItemMessage(kType, CB_GETITEMDATA, static_cast<WPARAM>(item))) : 0;
    field.widthInSpecification = kUserFieldWidth;
    field.widthInPosition = kUserFieldWidth;
    if (!field.name[0]) {
        ShowSpcMessage(LoadModuleString(IDS_INPUT_FIELD_NAME), MB_ICONWARNING);
        return false;
    }
    if (field.type == 0) {
        ShowSpcMessage(LoadModuleString(IDS_SET_FIELD_TYPE), MB_ICONWARNING);
        return false;
    }
    m_chosen.Add(field);
    return true;
}

void CInsertField::ChooseListed() {
    int items[kMostChosen] = {};
    // The answer is the number of rows written to `items`, at most `kMostChosen`; on an error it
    // is -1 and the loop does not run.
    const auto count = static_cast<int>(SendDlgItemMessage(kList, LB_GETSELITEMS, kMostChosen, reinterpret_cast<LPARAM>(items)));
    for (int i = 0; i < count; ++i) {
        const auto index = static_cast<INT>(SendDlgItemMessage(kList, LB_GETITEMDATA, static_cast<WPARAM>(items[i])));
        m_chosen.Add(m_candidates.GetAt(index));
    }
}

// The name is compared as the style will keep it: ".Name" is the "Name" already there.
bool CInsertField::NameExists(LPCWSTR name) {
    return ColumnNameTaken(&m_existing, name, -1);
}

void CInsertField::OnOK() {
    // A refused OK leaves the dialog open with its choice still stored, so each attempt starts
    // from an empty list.
    m_chosen.RemoveAll();
    if (IsDlgButtonChecked(kUser) == BST_CHECKED) {
        if (!ChooseUserField())
            return;
    } else {
        ChooseListed();
    }
    if (m_chosen.GetSize() == 0) {
        ShowSpcMessage(LoadModuleString(IDS_SELECT_FIELD), MB_ICONWARNING);
        return;
    }
    const INT showInSpecification = IsDlgButtonChecked(kShowInSpecification) == BST_CHECKED;
    const INT showInPosition = IsDlgButtonChecked(kShowInPosition) == BST_CHECKED;
    // Runs from the end so that a removal does not shift the entries still to be checked. Taken
    // names are dropped without a message while others remain: of three chosen fields with one
    // name taken, two are added. The warning below comes only when none is left.
    for (INT i = m_chosen.GetSize() - 1; i >= 0; --i) {
        FieldEx field = m_chosen.GetAt(i);
        if (NameExists(field.name)) {
            m_chosen.RemoveAt(i, 1);
            continue;
        }
        // The two check boxes apply to all the chosen fields and replace the flags the constructor
        // copied from the standard ones.
        field.showInSpecification = showInSpecification;
        field.showInPosition = showInPosition;
        m_chosen.SetAt(i, field);
    }
    if (m_chosen.GetSize() == 0) {
        ShowSpcMessage(LoadModuleString(IDS_FIELD_EXISTS), MB_ICONWARNING);
        return;
    }
    EndDialog(IDOK);
}
