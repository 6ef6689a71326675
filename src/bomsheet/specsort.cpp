/*
 * Orders two records by their mark texts and, when those are equal, by their name texts, giving
 * -1, 0 or 1. Fields are read straight from the records and compared as texts, whatever type they
 * hold.
 */
#include "specsort.h"

namespace {

INT CompareTexts(const TrmStringW& a, const TrmStringW& b) {
    for (const WCHAR *x = a.GetString(), *y = b.GetString();; ++x, ++y) {
        // Compares by code unit, not by numeric value: "A10" comes before "A2" because '1' is
        // below '2'.
        if (*x != *y)
            return *x < *y ? -1 : 1;
        if (!*x)
            return 0;
    }
}

// A text field as text; text values are compared in place.
INT CompareFields(IRecord* a, IRecord* b, INT field) {
    // Both records must really be CRecord objects, since the cast does not check it.
    const TRMVariant* first = static_cast<CRecord*>(a)->FieldValue(field);
    const TRMVariant* second = static_cast<CRecord*>(b)->FieldValue(field);
    if ((!first || first->GetType() == TRMVT_TEXT) && (!second || second->GetType() == TRMVT_TEXT)) {
        static const TrmStringW empty;
        return CompareTexts(first ? first->Text() : empty, second ? second->Text() : empty);
    }
    return CompareTexts(first ? first->ToText() : TrmStringW(), second ? second->ToText() : TrmStringW());
}

}  // namespace

INT CompareByMarkAndName(IRecord* a, IRecord* b) {
    const INT mark = CompareFields(a, b, kSpcFieldMark);
    return mark != 0 ? mark : CompareFields(a, b, kSpcFieldName);
}
