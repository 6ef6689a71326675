// The carry of user-field values from one style to another (see fieldcarry.h).
#include "fieldcarry.h"

#include <utility>

#include "bomsheetmodule.h"
#include "resource.h"
#include "specstyle.h"
#include "trmspecification/specification.h"
#include "win/msgbox.h"

namespace {

// A type that cannot be read on either side counts as a mismatch, so such a field is not carried.
bool SameType(ISpecificationStyle* from, INT fromId, ISpecificationStyle* to, INT toId) {
    INT fromType = 0;
    INT toType = 0;
    return from->GetColumnType(fromId, fromType) && to->GetColumnType(toId, toType) && fromType == toType;
}

// Keeps the carry one-to-one: two old fields sent to the same new one would overwrite each other's
// values in a record.
bool Claimed(const std::map<INT, INT>& carry, INT target) {
    for (const auto& [field, to] : carry) {
        if (to == target)
            return true;
    }
    return false;
}

// Between styles numbered apart the same id may name two different fields.
bool NumberedAlike(ISpecificationStyle* from, ISpecificationStyle* to) {
    // A style of another class, or null, fails the cast and counts as numbered apart, which leaves
    // only the match by name.
    auto* a = dynamic_cast<CSpecificationStyle*>(from);
    auto* b = dynamic_cast<CSpecificationStyle*>(to);
    return a && b && a->NumbersFieldsAs(*b);
}

}  // namespace

bool LeavesItsPartition(IRecord* record, ISpecificationStyle* to) {
    TRMVariant partition;
    record->GetField(kSpcFieldPartition, partition);
    // Ids below 100 are never reported, even if `to` lacks them; neither is a partition that is
    // empty or not an integer.
    return partition.GetType() == TRMVT_INT && partition.ToInt() >= kSpcFirstUserPartition &&
           to->FindPartition(partition.ToInt()) < 0;
}

// Works in two passes over a map that starts each user field at its own id or -1. With styles
// numbered apart, 1000 "Mass" and 1001 "Code" against 1000 "Code" and 1001 "Mass" of equal types
// give 1000 to 1001 and 1001 to 1000.
std::map<INT, INT> CarryUserFields(ISpecificationStyle* from, ISpecificationStyle* to) {
    std::map<INT, INT> carry;
    if (!from || !to)
        return carry;
    // The id first, so a field renamed in place keeps its values before any name is matched.
    const bool byId = NumberedAlike(from, to);
    for (INT i = 0; i < from->GetColumnCount(); ++i) {
        const INT id = from->GetColumnId(i);
        if (id >= kSpcFirstUserField)
            carry[id] = byId && to->FindColumn(id) >= 0 && SameType(from, id, to, id) ? id : -1;
    }
    // Runs only after every id match is settled, so a name cannot take a field that keeps its own
    // id. The map goes in ascending id order, so of two fields wanting the same target the lower
    // id gets it.
    for (auto& [id, target] : carry) {
        if (target >= 0)
            continue;
        const INT candidate = to->FindColumnByName(from->GetColumnName(id).GetString());
        // A name that leads to a built-in column is refused, since user values must not land in
        // fields below the user range.
        if (candidate >= kSpcFirstUserField && SameType(from, id, to, candidate) && !Claimed(carry, candidate))
            target = candidate;
    }
    return carry;
}

void ReserveRecordFieldIds(CSpecification& specification) {
    ISpecificationStyle* held = specification.GetStyle();
    auto* style = dynamic_cast<CSpecificationStyle*>(held);
    // Without a style of this class the loop does not run, but the reference from GetStyle is
    // still released below through `held`.
    for (TrmPosition position = specification.GetFirstRecordPosition(); style && position;) {
        IRecord* record = nullptr;
        specification.GetNextRecord(position, record);
        INT field = -1;
        TRMVariant value;
        // Starting from -1 walks the record's own fields, not the style's columns, which is how
        // values without a column are found.
        while (record && record->GetNextField(field, value)) {
            if (field >= kSpcFirstUserField && !value.IsEmpty())
                style->ReserveFieldId(field);
        }
    }
    if (held)
        held->Release();
}

// Copies all user values out, clears the old fields, then writes the targets. The order matters
// when fields swap: with 1000 to 1001 and 1001 to 1000, moving values one by one would overwrite
// the second before it was read.
void CarryRecordFields(IRecord* record, ISpecificationStyle* to, const std::map<INT, INT>& carry) {
    std::vector<std::pair<INT, TRMVariant>> held;
    INT field = -1;
    TRMVariant value;
    while (record->GetNextField(field, value)) {
        if (field >= kSpcFirstUserField)
            held.emplace_back(field, value);
    }
    for (const auto& entry : held) {
        // A value in a field neither style has a column for stays where it is.
        if (carry.find(entry.first) == carry.end() && to->FindColumn(entry.first) < 0)
            continue;
        record->SetField(entry.first, TRMVariant());
    }
    // A field mapped to -1 was cleared above and is not written again, so its value is dropped
    // here.
    for (const auto& [heldField, heldValue] : held) {
        const auto found = carry.find(heldField);
        if (found != carry.end() && found->second >= 0)
            record->SetField(found->second, heldValue);
    }
}

std::vector<SpcLostValues> ValuesLostWithStyle(CSpecification& specification, ISpecificationStyle* to) {
    std::vector<SpcLostValues> lost;
    ISpecificationStyle* from = specification.GetStyle();
    if (!from || !to) {
        if (from)
            from->Release();
        return lost;
    }
    const std::map<INT, INT> carry = CarryUserFields(from, to);
    for (INT i = 0; i < from->GetColumnCount(); ++i) {
        const INT id = from->GetColumnId(i);
        const auto found = carry.find(id);
        // Skips built-in columns, which have no entry in the carry, and fields that have a target.
        if (found == carry.end() || found->second >= 0)
            continue;
        INT records = 0;
        for (TrmPosition position = specification.GetFirstRecordPosition(); position;) {
            IRecord* record = nullptr;
            specification.GetNextRecord(position, record);
            TRMVariant value;
            // Only non-empty values count, so a column nobody filled in raises no question.
            if (record && record->GetField(id, value) && !value.IsEmpty())
                ++records;
        }
        if (records > 0)
            lost.push_back({from->GetColumnName(id), records});
    }
    from->Release();
    return lost;
}

bool AgreeToValuesLost(CSpecification& specification, ISpecificationStyle* to) {
    const std::vector<SpcLostValues> lost = ValuesLostWithStyle(specification, to);
    if (lost.empty())
        return true;
    TrmStringW lines;
    for (const SpcLostValues& field : lost) {
        TrmStringW line;
        // The resource text must take the field name first and the record count second.
        line.Format(LoadModuleString(IDS_STYLE_VALUES_LOST_LINE).GetString(), field.field.GetString(), field.records);
        lines += line;
    }
    TrmStringW question;
    question.Format(LoadModuleString(IDS_STYLE_VALUES_LOST).GetString(), lines.GetString());
    return ShowSpcMessage(question, MB_YESNO | MB_ICONWARNING) == IDYES;
}
