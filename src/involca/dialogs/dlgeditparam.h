// The single parameter editor: one result parameter and its pinion or gear partner shown in
// the calculator's display units, read back, checked by the calculator and written on OK.
#pragma once

#include "trmtypes.h"
#include "win/afxwin.h"

class CToolBar;
class ITmGearCalculator;
class TRMVariant;

class CdlgEditParam : public CDialog {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgeditparam", 1)

    CdlgEditParam(ITmGearCalculator* calculator, INT id, CWnd* parent);
    ~CdlgEditParam() override;

    // A value as its edit shows it, by the value's type; an empty text for other types.
    static TrmStringW FormatValue(const TRMVariant& value);
    // The text read into the value, keeping its type; false when a number type gets a text
    // that is no number (the value then stays as it was).
    static bool ParseValue(LPCWSTR text, TRMVariant& value);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnHelp();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnDestroy();
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    bool ReadEdit(int editId, INT id, TRMVariant& value);
    void SaveLayout();

    ITmGearCalculator* m_pCalc;
    INT m_id;
    INT m_partner = 0;
    CToolBar* m_pHelpBar = nullptr;
};
