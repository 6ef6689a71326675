// The spur gear part dialog: the values a spur gear part's script asks for (module, width,
// teeth, angles, the adjacent gear), typed or taken from a spur design or check analysis, the
// gearing with another gear part, and the parameter table of the gear placed in the drawing.
#pragma once

#include "gearpartdlg.h"

class CdlgSpurGear : public CGearPartDlg {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgspurgear", 1)

    CdlgSpurGear(int count, TmParamItem* items, const trmWorkID& partId, CWnd* parent);

protected:
    void LoadFields() override;
    bool CheckFields() override;
    void WriteFields() override;
    void UnlockFields() override;
    void TakeSide(ITmCalculator& analysis, bool pinion) override;
    void CreateToolBars() override;
    bool OnKindCommand(UINT command) override;

    void OnTable();

    DECLARE_MESSAGE_MAP()

private:
    // The ids of the gear parts picked in the drawing; false when none was picked.
    bool PickGearParts(trmWorkIDArray& ids);
};

// The part dialog on the script's items: IDOK, IDCANCEL, or -1 when it cannot be shown.
int RunSpurGearDialog(int* count, TmParamItem** items, const trmWorkID* partId);
