// `CSpecNameDlg`: the "Document header" dialog in which the title-block fields of a
// specification are filled in and chosen for the export.
#pragma once

#include "trmspecification/specification.h"
#include "trmtempl.h"
#include "win/afxwin.h"

class CSpecNameDlg : public CDialog {
public:
    explicit CSpecNameDlg(CWnd* parent);

    // Takes the value of a listed field of that name, or appends the field; unchecked fields
    // leave the list of fields to write out.
    void SetField(const SpcTitleField& field, INT checked);
    // 1 when the dialog holds fields (the position of the first), else 0.
    INT GetFirstFieldPosition() const { return m_fields.GetSize() > 0 ? 1 : 0; }
    // The field at the 1-based position and whether it is checked; the position moves on, to 0
    // after the last.
    void GetNextField(INT& position, SpcTitleField& field, INT& checked) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool IsChecked(const TrmStringW& name) const;
    INT FindField(const TrmStringW& name) const;

    TrmArray<SpcTitleField> m_fields;
    TrmArray<TrmStringW> m_checked;
};

// The check box and edit box of a title-block field; false for a name without controls.
bool TitleFieldControls(const TrmStringW& name, UINT& checkBox, UINT& editBox);
