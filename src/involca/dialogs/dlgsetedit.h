// The parameter set editor: the parameters of a source set on the left, those of the edited
// set on the right, moved across and reordered; OK hands the name and the ids back.
#pragma once

#include <vector>

#include "paramsets.h"
#include "trmtypes.h"
#include "win/afxcmn.h"

class CToolBar;
class ITmGearCalculator;

class CdlgSetEdit : public CDialog {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgsetedit", 1)

    // `sets` are the results dialog's (read only); `name` and `ids` are written on OK only.
    CdlgSetEdit(const std::vector<ParamSet>& sets, ITmGearCalculator* calculator, TrmStringW& name,
                std::vector<INT>& ids, CImageList* symbols, CWnd* parent);
    ~CdlgSetEdit() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnHelp();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnAddAll();
    void OnAddSelected();
    void OnRemoveSelected();
    void OnRemoveAll();
    void OnMoveUp();
    void OnMoveDown();
    void OnSourceSetChange();
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    void OnLeftDblClk(NMHDR* header, LRESULT* result);
    void OnRightDblClk(NMHDR* header, LRESULT* result);
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    void CreateToolBars();
    void SetUpList(CListCtrl& list);
    void FillList(CListCtrl& list, const std::vector<INT>& ids);
    int SymbolOf(INT id);
    void AppendRow(INT id, const CString& text);
    void AddRows(bool selectedOnly);
    void MoveSelected(int step);
    bool InWorkingList(INT id) const;
    bool NameTaken(const TrmStringW& name) const;
    void SaveLayout();

    const std::vector<ParamSet>& m_sets;
    ITmGearCalculator* m_pCalc;
    TrmStringW& m_name;
    std::vector<INT>& m_ids;
    std::vector<INT> m_working;
    CImageList m_imgSymbols;
    CImageList m_imgButtons;
    CListCtrl m_left;
    CListCtrl m_right;
    CToolBar* m_pMoveBar = nullptr;
    CToolBar* m_pHelpBar = nullptr;
};
