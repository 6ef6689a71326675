// The parameter table of one gear of a straight-tooth bevel pair: the values of a bevel
// geometry analysis for the pinion or the gear, the tooth check method to state and the part
// number of the adjacent gear; OK builds the table entity for the drawing.
#pragma once

#include "beveltabledlg.h"

class CdlgBevelSTable : public CBevelTableDlg {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgbevelstable", 1)

    // `holder` receives the built table with one reference.
    CdlgBevelSTable(ITmObject*& holder, ITmCalculator* calculator, bool pinion, CWnd* parent);
};
