// The title-block fields dialog: 23 preset fields, each with a check box that says whether it is
// written out and an edit box for its value.
#include "specnamedlg.h"

#include "resource.h"
#include "specification/titlefields.h"
#include "utb/dlgcenter.h"
#include "win/window.h"

namespace {

// Holds the title-block fields and a second list of the names checked for output, and moves both
// between the callers and the controls. The constructor presets the two lists, SetField changes
// them, OnInitDialog copies them into the controls and OnOK reads them back; GetNextField then
// walks the result. The rows tie each preset name to its two controls, and a field with any other
// name stays in the list without being shown.
struct TitleFieldRow {
    const char16_t* name;
    UINT checkBox;
    UINT editBox;
};

// In the order the fields are preset in.
constexpr TitleFieldRow kTitleFieldRows[] = {
    {u"DrawingName", 27789, 30024},       {u"Designation", 27788, 30027},      {u"Author", 27790, 27813},
    {u"Control", 27791, 27814},           {u"TechControl", 27792, 27815},      {u"NormControl", 27793, 27816},
    {u"Add.subject", 27795, 27818},       {u"Approve", 27794, 27817},          {u"Add.text", 27796, 27819},
    {u"Enterprise", 27797, 27820},        {u"First use", 27802, 27824},        {u"Author(date)", 27798, 27821},
    {u"Control(date)", 27799, 27822},     {u"TechControl(date)", 27807, 27828}, {u"NormControl(date)", 27808, 27829},
    {u"Add.subject(date)", 27809, 27830}, {u"Approve(date)", 27810, 27831},    {u"Original#", 27804, 27825},
    {u"Sign&date 1", 27811, 27832},       {u"Instead#", 27805, 27826},         {u"Duplicate#", 27806, 27827},
    {u"Sign&date 2", 27812, 27833},       {u"Reference#", 27801, 27823},
};

const TitleFieldRow* RowOfCheckBox(UINT id) {
    for (const TitleFieldRow& row : kTitleFieldRows)
        if (row.checkBox == id)
            return &row;
    return nullptr;
}

}  // namespace

// On false both ids are left untouched, so callers must test the result before using them.
bool TitleFieldControls(const TrmStringW& name, UINT& checkBox, UINT& editBox) {
    for (const TitleFieldRow& row : kTitleFieldRows) {
        if (name == row.name) {
            checkBox = row.checkBox;
            editBox = row.editBox;
            return true;
        }
    }
    return false;
}

// Every preset starts checked and with an empty value, so a field that SetField never mentions is
// still written out.
CSpecNameDlg::CSpecNameDlg(CWnd* parent) : CDialog(IDD_SPECNAME, parent) {
    for (const TitleFieldRow& row : kTitleFieldRows) {
        m_fields.Add(MakeTitleField(row.name, u""));
        m_checked.Add(row.name);
    }
}

INT CSpecNameDlg::FindField(const TrmStringW& name) const {
    for (INT i = 0; i < m_fields.GetSize(); ++i)
        if (m_fields.GetAt(i).Key == name)
            return i;
    return -1;
}

bool CSpecNameDlg::IsChecked(const TrmStringW& name) const {
    for (INT i = 0; i < m_checked.GetSize(); ++i)
        if (m_checked.GetAt(i) == name)
            return true;
    return false;
}

void CSpecNameDlg::SetField(const SpcTitleField& field, INT checked) {
    const INT index = FindField(field.Key);
    if (index >= 0) {
        // Only the value changes; the field keeps its place in the list and so its position in
        // GetNextField.
        SpcTitleField updated = m_fields.GetAt(index);
        updated.Value = field.Value;
        m_fields.SetAt(index, updated);
    } else {
        m_fields.Add(field);
    }
    if (checked)
        return;
    // Runs backwards because a removal shifts the later entries down, and goes on after a match so
    // that a repeated name goes too.
    for (INT i = m_checked.GetSize() - 1; i >= 0; --i)
        if (m_checked.GetAt(i) == field.Key)
            m_checked.RemoveAt(i, 1);
}

// With 23 fields, position 23 reads index 22 and comes back as 0, which ends the walk. A position
// outside 1 to 23 also becomes 0, but then field and checked are not written.
void CSpecNameDlg::GetNextField(INT& position, SpcTitleField& field, INT& checked) const {
    if (position < 1 || position > m_fields.GetSize()) {
        position = 0;
        return;
    }
    field = m_fields.GetAt(position - 1);
    checked = IsChecked(field.Key) ? 1 : 0;
    position = position < m_fields.GetSize() ? position + 1 : 0;
}

BOOL CSpecNameDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* designation = GetDlgItem(30027))
        designation->SetFocus();
    for (INT i = 0; i < m_fields.GetSize(); ++i) {
        const SpcTitleField& field = m_fields.GetAt(i);
        UINT checkBox = 0;
        UINT editBox = 0;
        if (!TitleFieldControls(field.Key, checkBox, editBox))
            continue;
        const bool checked = IsChecked(field.Key);
        if (CWnd* edit = GetDlgItem(static_cast<int>(editBox))) {
            // Selecting everything first makes EM_REPLACESEL replace the whole text instead of
            // inserting at the caret.
            edit->SendMessage(EM_SETSEL, 0, -1);
            edit->SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(field.Value.GetString()));
            edit->SendMessage(EM_SCROLLCARET);
            edit->EnableWindow(checked);
        }
        CheckDlgButton(static_cast<int>(checkBox), checked ? BST_CHECKED : BST_UNCHECKED);
    }
    if (gpSmartDlgCenter)
        gpSmartDlgCenter->activateDialog(m_hWnd, IDD_SPECNAME);
    // The focus was set here.
    return FALSE;
}

BOOL CSpecNameDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // BN_CLICKED is 0 and other buttons send it too, so the id decides: OK and Cancel find no row
    // and go on to the base class.
    const TitleFieldRow* row = HIWORD(wParam) == BN_CLICKED ? RowOfCheckBox(LOWORD(wParam)) : nullptr;
    if (!row)
        return CDialog::OnCommand(wParam, lParam);
    if (CWnd* edit = GetDlgItem(static_cast<int>(row->editBox)))
        edit->EnableWindow(IsDlgButtonChecked(static_cast<int>(row->checkBox)) == BST_CHECKED);
    return TRUE;
}

void CSpecNameDlg::OnOK() {
    // The checked list is built anew in field order. The lists change only here while the dialog
    // is open, so cancelling keeps the earlier ones.
    m_checked.RemoveAll();
    for (INT i = 0; i < m_fields.GetSize(); ++i) {
        SpcTitleField field = m_fields.GetAt(i);
        UINT checkBox = 0;
        UINT editBox = 0;
        if (!TitleFieldControls(field.Key, checkBox, editBox))
            continue;
        if (GetDlgItem(static_cast<int>(editBox))) {
            CString text;
            GetDlgItemText(static_cast<int>(editBox), text);
            field.Value = text.GetString();
            // The text is stored whether or not the box is checked, so unchecking a field does not
            // lose its value.
            m_fields.SetAt(i, field);
        }
        if (IsDlgButtonChecked(static_cast<int>(checkBox)) == BST_CHECKED)
            m_checked.Add(field.Key);
    }
    EndDialog(IDOK);
}
