/*
 * Carries data between a specification and its drawing. UpdateSpcLinks chooses the direction: it
 * has the owned leaders read into the specification or written from it, and on reading it also
 * refreshes the drawing record. UpdateDrawingRecord opens the linked file, finds or adds the
 * records flagged as the drawing, and copies file properties into their fields and into the title
 * fields. The linked file manager it obtains must be released on each way out, and closed too once
 * the file is open.
 */
#include "drawingrecord.h"

#include "bomsheetmodule.h"
#include "linkedfiles.h"
#include "titlefields.h"
#include "tmtyp/objmanager.h"
#include "trmspecification/spcleader.h"

namespace {

constexpr UINT kMassCaption = 57740;
constexpr UINT kZoneCaption = 57737;
constexpr UINT kAssemblyDrawing = 19;
constexpr const WCHAR* kCopiedTitleFields[] = {
    u"Author",        u"Control",           u"TechControl",       u"NormControl",       u"Approve",
    u"Add.text",      u"Add.subject",       u"Enterprise",        u"First use",         u"Author(date)",
    u"Control(date)", u"TechControl(date)", u"NormControl(date)", u"Add.subject(date)", u"Approve(date)",
    u"Original#",     u"Sign&date 1",       u"Instead#",          u"Duplicate#",        u"Sign&date 2",
    u"Reference#"};

TRMVariant Property(ILinkedFileManager* files, LPCWSTR key) {
    TRMVariant value;
    files->GetFileProperty(key, value);
    return value;
}

// The leaders of the drawing that belong to the specification's owner.
void ForEachOwnedLeader(CSpecification* specification, INT mode) {
    if (!gpTmObjManager)
        return;
    trmWorkIDArray ids;
    gpTmObjManager->getObjectsByClass(DocViewRequest(kDocViewDrawing, IID_ITmSpcLeader), ids);
    for (INT i = 0; i < ids.GetSize(); ++i) {
        ITmObject* object = gpTmObjManager->getObject(ids.GetAt(i));
        ITmSpcLeader* leader = nullptr;
        if (!object || FAILED(object->QueryInterface(IID_ITmSpcLeader, reinterpret_cast<void**>(&leader))) || !leader)
            continue;
        if (leader->GetOwnerObjectId() == specification->GetOwnerId()) {
            leader->SyncWithSpecification(specification, mode);
            if (mode == 0)
                leader->UpdateGraphics();
        }
        leader->Release();
    }
}

// The fields of the title block that have a column of the same caption.
void CopyTitleBlockFields(CSpecification* specification, ILinkedFileManager* files, const TrmArray<IRecord*>& records) {
    // Captions are compared without the leading dot that the library's strings may carry.
    const TrmStringW mass = StripLeadingDot(LoadModuleString(kMassCaption));
    const TrmStringW zone = StripLeadingDot(LoadModuleString(kZoneCaption));
    TrmArray<TrmStringW> keys;
    files->GetPropertyNames(keys);
    for (INT i = 0; i < keys.GetSize(); ++i) {
        const TrmStringW key = keys.GetAt(i);
        const TRMVariant value = Property(files, key);
        const TrmStringW caption = files->GetPropertyCaption(key);
        // Mass and zone are recognised by caption in the UI language or by key, so they stay out
        // even if only one of the two matches. Empty values are skipped and so do not wipe a field
        // already filled.
        if (caption == mass || caption == zone || key == u"Mass" || key == u"Zone" || !HasValue(value))
            continue;
        const INT field = specification->FindFieldByName(caption);
        if (field != -1)
            SetFieldOnRecords(records, field, value);
    }
}

}  // namespace

TrmArray<IRecord*> ListDrawingRecords(CSpecification* specification) {
    TrmArray<IRecord*> records;
    // GetNextRecord moves the position on, which is why the loop has no step of its own.
    for (TrmPosition position = specification->GetFirstRecordPosition(); position;) {
        IRecord* record;
        specification->GetNextRecord(position, record);
        TRMVariant flags;
        // The flag is tested as a bit, so a record with further flags set still counts.
        if (record->GetField(kSpcFieldFlags, flags) && (flags.ToInt() & kSpcRecordIsDrawing))
            records.Add(record);
    }
    return records;
}

void SetFieldOnRecords(const TrmArray<IRecord*>& records, INT field, const TRMVariant& value) {
    for (INT i = 0; i < records.GetSize(); ++i)
        records.GetAt(i)->SetField(field, value);
}

SpcTitleField MakeTitleField(const TrmStringW& name, const TRMVariant& value) {
    SpcTitleField field;
    field.Key = name;
    field.Name = name;
    field.Caption = TitleFieldCaptionOfKey(name);
    field.Value = value.ToText();
    return field;
}

bool UpdateDrawingRecord(CSpecification* specification) {
    ILinkedFileManager* files = specification->GetLinkedFileManager();
    if (!files)
        return false;
    const bool documentMode = IsDocumentSpecificationMode();
    // Any result but 0 means the file did not open, so the manager is released without a
    // CloseFile.
    if (files->OpenFile(nullptr, nullptr, trmWorkID(), documentMode ? 1 : 0) != 0) {
        files->Release();
        return false;
    }
    TrmArray<IRecord*> records = ListDrawingRecords(specification);
    bool made = false;
    // A record is added only when none stands for the drawing yet. Setting the flag lets
    // ListDrawingRecords find it next time instead of adding another.
    if (records.GetSize() == 0) {
        const INT id = specification->AddRecord(-1);
        if (IRecord* record = specification->GetRecord(id)) {
            record->SetField(kSpcFieldPartition, TRMVariant(0));
            record->SetField(kSpcFieldPosition, TRMVariant(-1));
            record->SetField(kSpcFieldOrder, TRMVariant(0));
            record->SetField(kSpcFieldFlags, TRMVariant(kSpcRecordIsDrawing));
            if (specification->GetSpecificationType() == kSpcTypeGroupB)
                record->SetField(kSpcFieldPerformance, TRMVariant(-1));
            records.Add(record);
            made = true;
        }
    }
    // Still empty when the added record could not be fetched; the steps below rely on at least one
    // record.
    if (records.GetSize() == 0) {
        files->Release();
        return false;
    }
    // Runs before the explicit fields below, so that mark, material and format set there win over
    // a title block field with the same caption.
    CopyTitleBlockFields(specification, files, records);
    // Set again for records that already existed, and in case a copied title block field has just
    // changed it.
    SetFieldOnRecords(records, kSpcFieldPartition, TRMVariant(0));
    bool described = false;
    TRMVariant value = Property(files, u"DrawingName");
    if (HasValue(value)) {
        specification->SetTitleField(MakeTitleField(u"DrawingName", value));
        described = true;
    }
    // The assembly designation takes precedence for the mark. Both branches leave the plain
    // designation in value, as the title field below is made from that one. With "A.01 СБ" and
    // "A.01" the mark becomes "A.01 СБ" and the title field "A.01".
    value = Property(files, u"Assembly Designation");
    if (HasValue(value)) {
        SetFieldOnRecords(records, kSpcFieldMark, value);
        described = true;
        value = Property(files, u"Designation");
    } else {
        value = Property(files, u"Designation");
        if (HasValue(value)) {
            SetFieldOnRecords(records, kSpcFieldMark, value);
            described = true;
        }
    }
    if (HasValue(value)) {
        // The designation of an assembly drawing ends in " СБ"; the title field holds the code.
        TrmStringW code = value.ToText();
        // The first trim uncovers the suffix and the last removes the blank before it: "A.01 СБ "
        // becomes "A.01".
        code.TrimRight(u" ").TrimRight(u"СБ").TrimRight(u" ");
        specification->SetTitleField(MakeTitleField(u"Designation", TRMVariant(code)));
        described = true;
        // Only a record added in this run gets the name; an existing one keeps its own.
        if (made)
            records.GetAt(0)->SetField(kSpcFieldName, TRMVariant(LoadModuleString(kAssemblyDrawing)));
    }
    value = Property(files, u"Material");
    if (HasValue(value))
        SetFieldOnRecords(records, kSpcFieldMaterial, value);
    SetFieldOnRecords(records, kSpcFieldFormat, TRMVariant(files->GetFormatNames(documentMode)));
    for (LPCWSTR name : kCopiedTitleFields) {
        // Removed first, so that a property emptied in the drawing does not leave its old value in
        // the title.
        specification->RemoveTitleField(name);
        value = Property(files, name);
        if (HasValue(value))
            specification->SetTitleField(MakeTitleField(name, value));
    }
    // A new record is dropped again when the drawing gave neither a name nor a designation.
    // Records that were there before are kept, and the call still succeeds.
    if (made && !described) {
        for (INT i = 0; i < records.GetSize(); ++i)
            specification->RemoveRecord(records.GetAt(i)->GetId());
    }
    files->CloseFile();
    files->Release();
    return true;
}

// The platform's native gate offers no bill of materials yet: there is none to read or write.
bool SyncWithHostBom(CSpecification*, INT) {
    return false;
}

INT UpdateSpcLinks(ISpcBase* base, INT mode) {
    // The cast yields null both for a null base and for an object of another class, so both are
    // handled by the same checks below.
    auto* specification = dynamic_cast<CSpecification*>(base);
    if (IsDocumentSpecificationMode()) {
        const bool read = specification && SyncWithHostBom(specification, mode);
        if (specification)
            UpdateDrawingRecord(specification);
        // The result speaks for the bill of materials alone, not for the drawing record.
        return read ? 1 : 0;
    }
    if (!specification)
        return 0;
    if (mode == 1) {
        // The clearing has to come first: the leaders then fill the specification anew, and
        // contents removed after them would be lost.
        specification->RemoveAllRecordContents();
        specification->RemoveAllLinkEntries();
        ForEachOwnedLeader(specification, 1);
        UpdateDrawingRecord(specification);
    } else {
        ForEachOwnedLeader(specification, 0);
    }
    return 1;
}
