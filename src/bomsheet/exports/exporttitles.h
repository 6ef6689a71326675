// The parts of a specification export that deal with names: the title-block dialog seam, the
// '$' groups of names, and the order of standard designations.
#pragma once

#include "trmspecification/specification.h"

// The title-block dialog as the export's title-field step drives it.
class ISpcTitleDialog {
public:
    virtual ~ISpcTitleDialog() = default;
    // Adds the field, or sets the value of the one of that name; checked 0 removes the name from
    // the checked list.
    virtual void SetField(const SpcTitleField& field, INT checked) = 0;
    // 1 when the dialog holds fields, else 0.
    virtual INT GetFirstFieldPosition() = 0;
    // The field at the 1-based position and whether it is checked; the position moves on, 0
    // after the last.
    virtual void GetNextField(INT& position, SpcTitleField& field, INT& checked) = 0;
    virtual INT DoModal() = 0;
};

// Makes the title-block dialog of an export (the library's "Document header" dialog; tests put
// their own in its place).
using SpcTitleDialogMaker = ISpcTitleDialog* (*)();
SpcTitleDialogMaker& TitleDialogMaker();

// A name with '$' marks: the text before the variable part, the variable part, the text after.
bool SplitGroupName(LPCWSTR text, TrmStringW& prefix, TrmStringW& variable, TrmStringW& suffix);
// Two standard designations: whether they are of one kind, and their order.
bool CompareStandards(LPCWSTR a, LPCWSTR b, INT& order);
