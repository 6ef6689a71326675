// `CInsertField`: "Add field", the choice of standard fields a style lacks or of a user field
// with a name and a value type.
#pragma once

#include "specification/specstyle.h"
#include "trmtempl.h"
#include "win/afxwin.h"

class CInsertField : public CDialog {
public:
    static constexpr INT kNameBuffer = 256;

    struct FieldEx {
        INT id;  // -1: a user field
        WCHAR name[kNameBuffer];
        INT type;
        INT kind;
        INT present;
        INT showInSpecification;
        INT showInPosition;
        INT widthInSpecification;
        INT widthInPosition;
    };

    explicit CInsertField(CWnd* parent);

    // Marks the column the style has (appended when it is not a standard field).
    void AddExisting(INT id, LPCWSTR name, INT type, INT kind);
    INT GetChosenCount() const { return m_chosen.GetSize(); }
    INT GetChosenId(INT index) const;
    LPCWSTR GetChosenName(INT index) const;
    INT GetChosenType(INT index) const;
    INT GetChosenKind(INT index) const;
    // `specification` true: the specification dialog's flag or width, false: the position dialog's.
    INT GetChosenShow(INT index, bool specification) const;
    INT GetChosenWidth(INT index, bool specification) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void SwitchControls();
    bool Chosen(INT index) const { return index >= 0 && index < m_chosen.GetSize(); }
    // False (after a warning) when the user field lacks a name or a type.
    bool ChooseUserField();
    void ChooseListed();
    bool NameExists(LPCWSTR name);

    TrmArray<FieldEx> m_candidates;
    // The style's columns as AddExisting gave them: a name is checked as the editor checks it.
    CSpecificationStyle m_existing;
    TrmArray<FieldEx> m_chosen;
};
