#include "specsort.h"

#include "win/strings.h"

namespace {

// As a reader of the user's language orders them ("alpha" before "Zeta"), case still counting.
INT CompareTexts(const TrmStringW& a, const TrmStringW& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, 0, a.GetString(), -1, b.GetString(), -1) - CSTR_EQUAL;
}

// A text field as text; text values are compared in place.
INT CompareFields(IRecord* a, IRecord* b, INT field) {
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
