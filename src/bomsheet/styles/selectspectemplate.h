// `CSelectSpecTemplate`: "Select specification template", the choice of a stored style by name,
// with the stored styles edited or deleted on the way.
#pragma once

#include <vector>

#include "uxctl/vxtoolbar.h"
#include "trmspecification/specstyle.h"
#include "utb/trmstring.h"
#include "win/afxwin.h"

// Runs the style editor on `style`; true when it ended with OK and the style holds the edit.
// Null puts the style editor itself back.
using StyleEditorRunner = bool (*)(ISpecificationStyle* style);
void SetStyleEditorRunner(StyleEditorRunner runner);
// Runs the installed style editor; false without one or when it was cancelled.
bool RunStyleEditor(ISpecificationStyle* style);

class CSelectSpecTemplate : public CDialog {
public:
    explicit CSelectSpecTemplate(CWnd* parent);

    void SetStyleName(LPCWSTR name) { m_name = name; }
    TrmStringW GetStyleName() const { return m_name; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void FillList();
    void UpdateButtons();
    TrmStringW SelectedName() const;
    // The index of the item that is exactly `name`, or -1.
    int ItemNamed(const TrmStringW& name) const;
    void OnDelete();
    void OnEdit();
    void OnHelp();

    TrmStringW m_name;
    // The stored names of the list's items, in their order.
    std::vector<TrmStringW> m_listed;
    VxToolBar m_toolBar;
};
