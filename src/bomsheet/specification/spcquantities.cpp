// Limits and refusals of the specification's quantities (see spcquantities.h).
#include "spcquantities.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "bomsheetmodule.h"
#include "resource.h"

namespace {

// Spaces and tabs are the only blanks here; a line break is not.
bool Blank(const TrmStringW& text) {
    TrmStringW trimmed(text);
    trimmed.Trim(u" \t");
    return trimmed.IsEmpty();
}

// The words take the field's name first and the typed text second. `taken` stays false.
SpcTypedValue Refused(UINT id, const TrmStringW& first, const TrmStringW& typed) {
    SpcTypedValue result;
    result.refusal.Format(LoadModuleString(id).GetString(), first.GetString(), typed.GetString());
    return result;
}

SpcTypedValue Taken(const TRMVariant& value) {
    SpcTypedValue result;
    result.taken = true;
    result.value = value;
    return result;
}

}  // namespace

// The bounds are compared as doubles before the cast, so 2147483648 is refused and can't overflow.
// They must themselves lie within INT.
std::optional<INT> ReadWholeSpecNumber(const TrmStringW& text, double least, double most) {
    const std::optional<double> read = ReadSpecNumber(text);
    if (!read || *read != std::floor(*read) || *read < least || *read > most)
        return std::nullopt;
    return static_cast<INT>(*read);
}

SpcTypedValue ReadFieldValueText(INT type, const TrmStringW& fieldName, const TrmStringW& text) {
    // Comes before the number is read, as a blank would otherwise be refused instead of clearing
    // the field.
    if ((type == TRMVT_INT || type == TRMVT_DOUBLE) && Blank(text))
        return Taken(TRMVariant());
    if (type == TRMVT_INT) {
        const std::optional<INT> whole = ReadWholeSpecNumber(text, INT_MIN, INT_MAX);
        return whole ? Taken(TRMVariant(*whole)) : Refused(IDS_FIELD_NOT_WHOLE, fieldName, text);
    }
    if (type == TRMVT_DOUBLE) {
        // "-0" is kept as 0: adding +0 turns a negative zero into a plain one.
        const std::optional<double> number = ReadSpecNumber(text);
        if (number)
            return Taken(TRMVariant(*number + 0.0));
        // These words name the typed text alone, so Refused, which also passes the field's name,
        // doesn't fit.
        SpcTypedValue result;
        result.refusal.Format(LoadModuleString(IDS_GRID_NOT_A_NUMBER).GetString(), text.GetString());
        return result;
    }
    TRMVariant typed;
    // A text its type can't parse is kept as text, not refused.
    if (!typed.ParseText(type, text))
        typed.SetText(text);
    return Taken(typed);
}

SpcTypedValue ReadEmptyLinesText(const TrmStringW& text, INT current) {
    const std::optional<INT> lines = ReadWholeSpecNumber(text, 0, kMostEmptyLinesBetweenPartitions);
    if (lines)
        return Taken(TRMVariant(*lines));
    SpcTypedValue result;
    result.refusal.Format(LoadModuleString(IDS_EMPTY_LINES_RANGE).GetString(), kMostEmptyLinesBetweenPartitions,
                          text.GetString(), current);
    return result;
}

// -3 becomes 0 and 500 becomes 32.
INT BoundedEmptyLines(INT lines) {
    return std::clamp(lines, 0, kMostEmptyLinesBetweenPartitions);
}
