// `CSpcStylePage`: what every page of the style editor shares (the held style, the exchange
// with its controls, the keys left to the editor), and the runners of the name and performance
// dialogs the pages ask.
#pragma once

#include "trmspecification/specstyle.h"
#include "trmtempl.h"
#include "utb/trmstring.h"
#include "win/afxwin.h"

class CSpcStylePage : public CDialog {
public:
    explicit CSpcStylePage(UINT templateId) : m_templateId(templateId) {}
    ~CSpcStylePage() override;

    UINT TemplateId() const { return m_templateId; }
    // Releases the style held and holds `style` (null: none).
    void SetStyle(ISpecificationStyle* style);
    // 1: controls to style, 0: style to controls.
    virtual void Exchange(int direction) = 0;
    // False, after saying why and putting the kept value back, when a typed value is refused.
    virtual bool TakeTypedValues() { return true; }

protected:
    BOOL PreTranslateMessage(MSG* msg) override;
    // Enter and Escape belong to the editor, not to the page.
    void OnOK() override {}
    void OnCancel() override {}
    INT ItemInt(int id) const;
    void ShowItem(int id, bool shown);
    void EnableItem(int id, bool enabled);
    bool Checked(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }
    void Check(int id, bool checked) { CheckDlgButton(id, checked ? BST_CHECKED : BST_UNCHECKED); }

    ISpecificationStyle* m_style = nullptr;

private:
    UINT m_templateId;
};

// The text of a dialog's control, as the style editor and its dialogs keep texts.
TrmStringW DlgItemString(const CWnd& dialog, int id);

// A check box over one INT word of a page's settings copy (checked: not 0).
struct SpcCheckWord {
    int id;
    INT* word;
};

// A page over one data block of the style, kept as a settings copy: Exchange stores the copy into
// the block or loads it from there once every control the page needs is found.
class CSpcBlockPage : public CSpcStylePage {
public:
    CSpcBlockPage(UINT templateId, INT blockKey, INT blockSize)
        : CSpcStylePage(templateId), m_blockKey(blockKey), m_blockSize(blockSize) {}
    void Exchange(int direction) override;

protected:
    virtual bool ControlsExist() const = 0;
    virtual void Store() = 0;
    virtual void Load() = 0;
    // False, the bytes untouched, when the style holds no block of the page's size.
    bool ReadBlock(BYTE* bytes) const;
    void WriteBlock(const BYTE* bytes);
    // Boxes missing from the page's template are skipped.
    void StoreChecks(const SpcCheckWord* words, size_t count);
    void LoadChecks(const SpcCheckWord* words, size_t count);

private:
    INT m_blockKey;
    INT m_blockSize;
};

// What "Change name" and the partition/field rename ask: the caption, the label, the name (in and
// out) and the names that are refused.
struct SpcNameRequest {
    TrmStringW caption;
    TrmStringW label;
    TrmStringW name;
    TrmArray<TrmStringW> taken;
    // For a field's name: the style whose column of id `column` is named. A name is then taken
    // as ColumnNameTaken says, as every door that names a column asks.
    ISpecificationStyle* columns = nullptr;
    INT column = -1;
};
// What adding or changing an execution asks: the numbers in use (empty when one is changed), the
// number text (in: preset, out: two digits) and the letter text.
struct SpcPerformanceRequest {
    TrmArray<INT> used;
    TrmStringW number;
    TrmStringW letter;
};
using SpcNameDialogRunner = INT_PTR (*)(SpcNameRequest& request);
using SpcPerformanceDialogRunner = INT_PTR (*)(SpcPerformanceRequest& request);
// The runners of the name and performance dialogs: `ChangeNameDlg` and `CInsertPerformanceDlg`
// unless a test hands in its own. Null puts the dialogs back.
void SetStyleDialogRunners(SpcNameDialogRunner name, SpcPerformanceDialogRunner performance);
INT_PTR RunNameDialog(SpcNameRequest& request);
INT_PTR RunPerformanceDialog(SpcPerformanceRequest& request);
