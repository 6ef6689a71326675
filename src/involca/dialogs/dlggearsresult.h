// The results dialog of the four gear calculators: the results of one calculator in a list of
// two values (pinion or common, gear), chosen by named parameter sets; a recalculation from a
// changed parameter, the report, the analysis name, and "Back" to the input dialog.
#pragma once

#include <vector>

#include "paramsets.h"
#include "trmtypes.h"
#include "uxctl/vxtreelistctrl.h"
#include "win/afxwin.h"

class CToolBar;
class ITmGearCalculator;

// The dialog's end by "Back".
inline constexpr int kResultBack = 3;

class CdlgGearsResult : public CDialog {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlggearsresult", 1)

    CdlgGearsResult(ITmGearCalculator* calculator, CWnd* parent);
    ~CdlgGearsResult() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnHelp();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnReport();
    void OnNewSet();
    void OnEditSet();
    void OnDeleteSet();
    void OnRecalculate();
    void OnBack();
    void OnSetSelChange();
    void OnNameKillFocus();
    void OnDestroy();
    void OnListDblClk(NMHDR* header, LRESULT* result);
    void OnListSelChanged(NMHDR* header, LRESULT* result);
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    void InsertColumns();
    void CreateToolBars();
    void BuildSymbolImages();
    void FillSetCombo(const TrmStringW& active);
    // The set of the combo's selection; -1 for none.
    int SelectedSet() const;
    void SelectSetEntry(int set);
    void FillParamList(const std::vector<INT>& ids);
    // The row's id and its partner's value texts in columns 2 and 3, the lower id first.
    void ShowValues(HTREEITEM item, INT id);
    TrmStringW DisplayText(INT id);
    void RefreshValues();
    void SaveSets();
    // Says that another session's change of the set `name` was replaced or kept (`textId`).
    void TellSetConflict(UINT textId, const TrmStringW& name);
    void SaveLayout();

    ITmGearCalculator* m_pCalc;
    VxTreeListCtrl m_list;
    // Index 0 is the base set of every result; the stored sets follow.
    std::vector<ParamSet> m_sets;
    // The stored sets as the dialog read them: a save writes only what changed since.
    std::vector<ParamSet> m_setsRead;
    CImageList m_imgSymbols;
    CToolBar* m_pSetBar = nullptr;
    CToolBar* m_pHelpBar = nullptr;
};

// Runs the results dialog: 0 after OK, kGearDialogBack after "Back", 1 otherwise; E_POINTER
// without a calculator.
INT RunGearsResultDialog(ITmGearCalculator* calculator, HWND parent);
