#include "speccheck.h"

#include <map>
#include <string>

#include "specstyle.h"
#include "tmspecification.h"
#include "tmtyp/invariants.h"
#include "win/text.h"

namespace {

std::string Utf8(const TrmStringW& text) {
    return trm::ToUtf8(text.GetString());
}

std::string FieldText(CSpecification& specification, INT id) {
    return "field " + std::to_string(id) + " \"" + Utf8(specification.GetFieldName(id)) + "\"";
}

// A user field shares its id or its name with no other field: a record's value under the id,
// and a column found by the name, would belong to both. Names are told apart as the style
// editor and a style file's loading tell them apart.
void CheckUserFields(CSpecification& specification, TmInvariantReport& report) {
    std::map<INT, INT> ids;
    for (INT i = 0; i < specification.GetFieldCount(); ++i)
        ++ids[specification.GetFieldId(i)];
    ISpecificationStyle* style = specification.GetStyle();
    auto* columns = dynamic_cast<CSpecificationStyle*>(style);
    for (INT i = 0; i < specification.GetFieldCount(); ++i) {
        const INT id = specification.GetFieldId(i);
        if (id < kSpcFirstUserField)
            continue;
        if (ids[id] > 1)
            report.Broken("user fields' ids and names are unique", "the id " + std::to_string(id) + " is given to " +
                                                                       std::to_string(ids[id]) + " fields");
        const INT twin = columns ? columns->FindOtherColumnByName(specification.GetFieldName(id).GetString(), id) : -1;
        if (twin >= 0)
            report.Broken("user fields' ids and names are unique",
                          FieldText(specification, id) + " has the name of field " + std::to_string(twin));
    }
    if (style)
        style->Release();
}

// Each record's value of a user field is empty or of the field's type.
void CheckTypedValues(CSpecification& specification, TmInvariantReport& report) {
    for (TrmPosition position = specification.GetFirstRecordPosition(); position;) {
        IRecord* record = nullptr;
        specification.GetNextRecord(position, record);
        for (INT i = 0; record && i < specification.GetFieldCount(); ++i) {
            const INT id = specification.GetFieldId(i);
            TRMVariant value;
            if (id < kSpcFirstUserField || !record->GetField(id, value) || value.IsEmpty() ||
                value.GetType() == specification.GetFieldType(id))
                continue;
            report.Broken("every record's typed field reads as its type",
                          "record " + std::to_string(record->GetId()) + ": " + FieldText(specification, id) + " of type " +
                              std::to_string(specification.GetFieldType(id)) + " holds \"" + Utf8(value.ToText()) +
                              "\" of type " + std::to_string(value.GetType()));
        }
    }
}

// A specification this version cannot read is kept as stored: there is nothing of it to judge.
void CheckStoredSpecification(ITmDocument& document, TmInvariantReport& report) {
    if (CTmSpecification* specification = ReadStoredSpecification(document)) {
        CheckSpecification(*specification, report);
        specification->Release();
    }
}

}  // namespace

CTmSpecification* ReadStoredSpecification(ITmDocument& document) {
    CTmSpecification* specification = CreateTmSpecification();
    if (!specification)
        return nullptr;
    specification->SetDocumentId(document.getWorkID());
    if (specification->StoreInDocument(0) == S_OK)
        return specification;
    specification->Release();
    return nullptr;
}

void CheckSpecification(CSpecification& specification, TmInvariantReport& report) {
    CheckUserFields(specification, report);
    CheckTypedValues(specification, report);
}

void RegisterSpecificationCheck(bool on) {
    trm::RegisterItemCheck(kSpecificationItem, on ? TmItemCheck(CheckStoredSpecification) : TmItemCheck());
}
