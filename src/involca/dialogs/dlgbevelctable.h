// The parameter table of one gear of a circular-tooth bevel pair: the values of a bevel
// geometry analysis for the pinion or the gear, the axial tooth form, the direction of the
// tooth line, the tooth check method to state and the part number of the adjacent gear; OK
// builds the table entity for the drawing.
#pragma once

#include "beveltabledlg.h"

class CdlgBevelCTable : public CBevelTableDlg {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgbevelctable", 1)

    // `holder` receives the built table with one reference.
    CdlgBevelCTable(ITmObject*& holder, ITmCalculator* calculator, bool pinion, CWnd* parent);

protected:
    void LoadKindValues() override;
};
