#include "specsort.h"

namespace {

INT CompareTexts(const TrmStringW& a, const TrmStringW& b) {
    for (const WCHAR *x = a.GetString(), *y = b.GetString();; ++x, ++y) {
        if (*x != *y)
            return *x < *y ? -1 : 1;
        if (!*x)
            return 0;
    }
}

TrmStringW TextField(IRecord* record, INT field) {
    TRMVariant value;
    record->GetField(field, value);
    return value.ToText();
}

}  // namespace

INT CompareByMarkAndName(IRecord* a, IRecord* b) {
    const INT mark = CompareTexts(TextField(a, kSpcFieldMark), TextField(b, kSpcFieldMark));
    return mark != 0 ? mark : CompareTexts(TextField(a, kSpcFieldName), TextField(b, kSpcFieldName));
}

INT CompareStandardParts(IRecord* a, IRecord* b) {
    return CompareByMarkAndName(a, b);
}
