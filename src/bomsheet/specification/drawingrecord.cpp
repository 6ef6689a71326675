/*
 * Keeps a specification in step with its drawing, its leaders and the host's bill of materials.
 * UpdateSpcLinks chooses the route: in document specification mode it exchanges data with the host
 * bill, otherwise it goes through the leaders the specification owns. Host rows become link
 * entries found by key, and the same keys lead the changes back into the rows. UpdateDrawingRecord
 * opens the active document through the linked file manager and carries its properties into the
 * drawing's records and the title fields.
 */
#include "drawingrecord.h"

#include <map>
#include <vector>

#include "bomsheetmodule.h"
#include "linkedfiles.h"
#include "spcutils.h"
#include "specvalues.h"
#include "titlefields.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/threed.h"
#include "trmspecification/spcentity.h"
#include "trmspecification/spcleader.h"
#include "win/text.h"

namespace {

constexpr UINT kMassCaption = 57740;
constexpr UINT kZoneCaption = 57737;
constexpr UINT kAssemblyDrawing = 19;
// Each name serves both as a property key in the file and as a title field name, so the two must
// stay identical.
constexpr const WCHAR* kCopiedTitleFields[] = {
    u"Author",        u"Control",           u"TechControl",       u"NormControl",       u"Approve",
    u"Add.text",      u"Add.subject",       u"Enterprise",        u"First use",         u"Author(date)",
    u"Control(date)", u"TechControl(date)", u"NormControl(date)", u"Add.subject(date)", u"Approve(date)",
    u"Original#",     u"Sign&date 1",       u"Instead#",          u"Duplicate#",        u"Sign&date 2",
    u"Reference#"};

// The result code can be ignored because a property that cannot be read leaves the value empty.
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
    // The ids are collected before the loop, so erasing a leader does not disturb the walk.
    gpTmObjManager->getObjectsByClass(DocViewRequest(kDocViewDrawing, CLSID_SpcLeader), ids);
    for (INT i = 0; i < ids.GetSize(); ++i) {
        ITmObject* object = gpTmObjManager->getObject(ids.GetAt(i));
        ITmSpcLeader* leader = nullptr;
        if (!object || FAILED(object->QueryInterface(IID_ITmSpcLeader, reinterpret_cast<void**>(&leader))) || !leader)
            continue;
        if (leader->GetOwnerObjectId() == specification->GetOwnerId()) {
            leader->SyncWithSpecification(specification, mode);
            // A leader that points at nothing any more leaves the drawing.
            if (mode == 0 && leader->GetItemCount() == 0)
                gpTmObjManager->eraseObject(object);
            else if (mode == 0)
                leader->UpdateGraphics();
        }
        // Balances the QueryInterface above. It comes after the erase, so the leader stays
        // referenced during that call.
        leader->Release();
    }
}

// The sheet format the owning specification entity keeps; the null id without one.
trmWorkID OwnerFormatId(CSpecification* specification) {
    const trmWorkID ownerId = specification->GetOwnerId();
    if (ownerId.IsNull())
        return trmWorkID();
    ITmSpecificationObject* entity = GetSpcEntity(ownerId);
    if (!entity)
        return trmWorkID();
    // Read before the Release, after which the entity may be gone.
    const trmWorkID formatId = entity->GetFormatObjectId();
    entity->Release();
    return formatId;
}

// The owning entity keeps the format text, and so does the record that stands for its drawing
// in the parent specification.
void HandFormatToOwner(CSpecification* specification, const TrmStringW& format) {
    const trmWorkID ownerId = specification->GetOwnerId();
    ITmSpecificationObject* entity = ownerId.IsNull() ? nullptr : GetSpcEntity(ownerId);
    if (!entity)
        return;
    entity->SetFormat(format, false, false);
    // A negative record id means there is no parent specification to update. Both parent ids are
    // fetched while the entity is still referenced.
    const INT recordId = entity->GetParentRecordId();
    ITmSpecificationObject* parent = recordId >= 0 ? GetSpcEntity(entity->GetParentEntityId()) : nullptr;
    entity->Release();
    if (!parent)
        return;
    if (CSpecification* parentSpecification = parent->GetSpecification()) {
        if (IRecord* record = parentSpecification->GetRecord(recordId))
            record->SetField(kSpcFieldFormat, TRMVariant(format));
        parentSpecification->Release();
    }
    parent->Release();
}

// The fields of the title block that have a column of the same caption.
void CopyTitleBlockFields(CSpecification* specification, ILinkedFileManager* files, const TrmArray<IRecord*>& records) {
    // The captions lose a leading dot so that they compare equal to the plain property captions.
    const TrmStringW mass = StripLeadingDot(LoadModuleString(kMassCaption));
    const TrmStringW zone = StripLeadingDot(LoadModuleString(kZoneCaption));
    TrmArray<TrmStringW> keys;
    files->GetPropertyNames(keys);
    for (INT i = 0; i < keys.GetSize(); ++i) {
        const TrmStringW key = keys.GetAt(i);
        const TRMVariant value = Property(files, key);
        const TrmStringW caption = files->GetPropertyCaption(key);
        // Mass and zone are left out by caption as well as by key, so the file does not overwrite
        // those columns. Blank values are skipped too, so they cannot clear a column that is
        // filled.
        if (caption == mass || caption == zone || key == u"Mass" || key == u"Zone" || !HasValue(value))
            continue;
        const INT field = specification->FindFieldByName(caption);
        if (field != -1)
            SetFieldOnRecords(records, field, value);
    }
}

}  // namespace

// The flags are a bit mask, so a record with further bits set still counts; one without the flags
// field is passed over. The list holds plain pointers to records of the specification and must not
// be used after those are removed.
TrmArray<IRecord*> ListDrawingRecords(CSpecification* specification) {
    TrmArray<IRecord*> records;
    for (TrmPosition position = specification->GetFirstRecordPosition(); position;) {
        IRecord* record;
        specification->GetNextRecord(position, record);
        TRMVariant flags;
        if (record->GetField(kSpcFieldFlags, flags) && (flags.ToInt() & kSpcRecordIsDrawing))
            records.Add(record);
    }
    return records;
}

void SetFieldOnRecords(const TrmArray<IRecord*>& records, INT field, const TRMVariant& value) {
    for (INT i = 0; i < records.GetSize(); ++i)
        records.GetAt(i)->SetField(field, value);
}

// Reuses the records already marked as the drawing and makes one only when there is none. The
// result is false without a file manager, an opened document or a record; it stays true even if a
// new record is taken out again at the end.
bool UpdateDrawingRecord(CSpecification* specification) {
    ILinkedFileManager* files = specification->GetLinkedFileManager();
    if (!files)
        return false;
    const bool documentMode = IsDocumentSpecificationMode();
    // The null path asks for the active document. Only 0 counts as success, so the positive result
    // that OpenFile can give is refused as well.
    if (files->OpenFile(nullptr, nullptr, documentMode ? trmWorkID() : OwnerFormatId(specification), documentMode ? 1 : 0) != 0) {
        files->Release();
        return false;
    }
    TrmArray<IRecord*> records = ListDrawingRecords(specification);
    bool made = false;
    if (records.GetSize() == 0) {
        const INT id = specification->AddRecord(-1);
        if (IRecord* record = specification->GetRecord(id)) {
            record->SetField(kSpcFieldPartition, TRMVariant(0));
            record->SetField(kSpcFieldPosition, TRMVariant(-1));
            record->SetField(kSpcFieldOrder, TRMVariant(0));
            // ListDrawingRecords looks for this flag, so the next update finds this record and
            // does not add another.
            record->SetField(kSpcFieldFlags, TRMVariant(kSpcRecordIsDrawing));
            if (specification->GetSpecificationType() == kSpcTypeGroupB)
                record->SetField(kSpcFieldPerformance, TRMVariant(-1));
            records.Add(record);
            made = true;
        }
    }
    if (records.GetSize() == 0) {
        files->Release();
        return false;
    }
    // Runs first so that the partition, mark, material and format set below win over anything a
    // caption match has put into the same columns.
    CopyTitleBlockFields(specification, files, records);
    SetFieldOnRecords(records, kSpcFieldPartition, TRMVariant(0));
    // Remembers whether a name or designation turned up; a new record without either is removed at
    // the end.
    bool described = false;
    TRMVariant value = Property(files, u"DrawingName");
    if (HasValue(value)) {
        specification->SetTitleField(MakeTitleField(u"DrawingName", value.ToText()));
        described = true;
    }
    // The assembly designation takes precedence for the mark, and the plain designation then
    // serves only the title field. Without an assembly designation the plain one fills both. In
    // either case value holds the plain designation afterwards, which the next test relies on.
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
        specification->SetTitleField(MakeTitleField(u"Designation", WithoutAssemblySuffix(value.ToText())));
        described = true;
        // Only a record made in this call gets the standard caption; one that existed before keeps
        // its name here.
        if (made)
            records.GetAt(0)->SetField(kSpcFieldName, TRMVariant(LoadModuleString(kAssemblyDrawing)));
    }
    value = Property(files, u"Material");
    if (HasValue(value))
        SetFieldOnRecords(records, kSpcFieldMaterial, value);
    // Unlike the values above, the format is written without a test, so an empty text clears the
    // old one.
    const TrmStringW formats = files->GetFormatNames(documentMode);
    SetFieldOnRecords(records, kSpcFieldFormat, TRMVariant(formats));
    if (!documentMode)
        HandFormatToOwner(specification, formats);
    for (LPCWSTR name : kCopiedTitleFields) {
        // Removed first, so a value from an earlier update does not linger when the file no longer
        // has the property.
        specification->RemoveTitleField(name);
        value = Property(files, name);
        if (HasValue(value))
            specification->SetTitleField(MakeTitleField(name, value.ToText()));
    }
    // Here the list holds just the record made above, so records that existed before are not
    // touched.
    if (made && !described) {
        for (INT i = 0; i < records.GetSize(); ++i)
            specification->RemoveRecord(records.GetAt(i)->GetId());
    }
    // The document has to be given back while the manager is still referenced.
    files->CloseFile();
    files->Release();
    return true;
}

namespace {

constexpr INT kHostKindStandard = 1;
// Trimmed from the end of a word so that differing endings do not prevent a match: "Детали"
// becomes "Детал", which is also found in "Деталь".
constexpr const WCHAR* kStemEndings = u"аеёийыоэуюяь";

// Only S_OK counts, so another success code is treated as a missing cell too.
bool Cell(IHostBom* bom, INT row, INT column, TrmStringW& text) {
    return bom->getCell(row, column, text) == S_OK;
}

// The words of a caption between single blanks; two blanks in a row give an empty word.
std::vector<TrmStringW> CaptionWords(const TrmStringW& caption) {
    // Starts with one empty word, so an empty caption also gives a single empty word and not an
    // empty list.
    std::vector<TrmStringW> words(1);
    for (const WCHAR* c = caption.GetString(); *c; ++c) {
        if (*c == u' ')
            words.emplace_back();
        else
            words.back() += *c;
    }
    return words;
}

// The partition whose numbered caption has a stem of each word in the category, else the last
// one with a stem of some word in it.
bool PartitionOfCategory(CSpecification* specification, const TrmStringW& category, INT& partition) {
    const std::u16string_view text = trm::View(category.GetString());
    bool found = false;
    for (INT i = 0; i < specification->GetPartitionCount(); ++i) {
        const INT id = specification->GetPartitionId(i);
        if (!specification->IsPartitionNumbered(id))
            continue;
        bool everyWord = true;
        for (TrmStringW word : CaptionWords(specification->GetPartitionName(id))) {
            // An empty word rules out a complete match, but the other words can still give a
            // partial one.
            if (word.IsEmpty()) {
                everyWord = false;
                continue;
            }
            // "Стандартные изделия" gives "Стандартн" and "издел", both found in "Стандартное
            // изделие". A word made up only of these letters, such as "и", trims to nothing, and
            // an empty stem is found in any text.
            word.TrimRight(kStemEndings);
            if (text.find(trm::View(word.GetString())) == std::u16string_view::npos) {
                everyWord = false;
                continue;
            }
            // Set at every matching word, so a later partial match replaces an earlier one until a
            // complete match ends the search.
            partition = id;
            found = true;
        }
        if (everyWord)
            break;
    }
    return found;
}

INT PartitionOfKind(INT kind) {
    switch (kind) {
    case 0: return kSpcPartitionOtherProducts;
    case 1: return kSpcPartitionStandardProducts;
    case 2: return kSpcPartitionParts;
    case 3: return kSpcPartitionAssemblies;
    default: return -1;
    }
}

// Not an exact inverse of PartitionOfKind: partitions without a case here leave the host's kind as
// it was.
INT KindOfPartition(INT partition, INT kind) {
    switch (partition) {
    case kSpcPartitionAssemblies: return 3;
    case kSpcPartitionParts: return 2;
    case kSpcPartitionStandardProducts: return 1;
    default: return kind;
    }
}

// The host object whose bill belongs to the specification; the null id for the host's own.
trmWorkID HostObjectOf(CSpecification* specification) {
    // ReadHostBom stores the bill's reference as this id, so later calls find the same object. An
    // id the 3D server no longer knows falls back to the null id, as does any other type of
    // reference.
    const TRMVariant reference = specification->GetId();
    if (reference.GetType() != TRMVT_WORKID || !gp3dServer)
        return trmWorkID();
    const trmWorkID id = reference.ToWorkID();
    return gp3dServer->getObject(id) ? id : trmWorkID();
}

// The two arrays run in parallel: the value at an index belongs to the field id at the same index,
// so they must grow together.
void AppendField(SpcLinkEntry& entry, INT field, const TRMVariant& value) {
    entry.FieldIds.Add(field);
    entry.Values.Add(value);
}

// Standard parts keep their '#' marks; for other kinds "Plate #5#" becomes "Plate 5".
TrmStringW NameFromHost(const TrmStringW& name, INT kind) {
    return kind == kHostKindStandard ? name : RemoveChar(name, u'#');
}

void ReadHostRow(IHostBom* bom, INT row, CSpecification* specification, std::map<std::u16string, double>& totals) {
    TrmStringW key;
    Cell(bom, row, kHostBomKey, key);
    SpcLinkEntry entry;
    // Starts from the stored entry, if there is one, to keep what it holds besides its fields. The
    // fields are cleared below, so a cell the host no longer supplies leaves no old value.
    specification->GetLinkEntry(TRMVariant(key), entry);
    entry.ObjectId = TRMVariant(key);
    entry.FieldIds.RemoveAll();
    entry.Values.RemoveAll();
    INT kind = 0;
    TRMVariant partition;
    // Has to come before the name is read, because the kind decides whether its marks stay.
    PartitionFromHostKind(bom, row, specification, kind, partition);
    AppendField(entry, kSpcFieldPartition, partition);
    TrmStringW text;
    if (Cell(bom, row, kHostBomPosition, text))
        AppendField(entry, kSpcFieldPosition, TRMVariant(text));
    if (Cell(bom, row, kHostBomQuantity, text)) {
        AppendField(entry, kSpcFieldCount, TRMVariant(text));
        // Two rows of one key with "2" and "3" add up to 5. The entry holds only the row's own
        // text until ApplyHostTotals puts the sum in. An empty quantity adds nothing and creates
        // no total.
        if (!text.IsEmpty())
            totals[std::u16string(trm::View(key.GetString()))] += text.ParseDouble();
    }
    if (Cell(bom, row, kHostBomMass, text))
        AppendField(entry, kSpcFieldMass, TRMVariant(text));
    if (Cell(bom, row, kHostBomMark, text))
        AppendField(entry, kSpcFieldMark, TRMVariant(text));
    if (Cell(bom, row, kHostBomName, text))
        AppendField(entry, kSpcFieldName, TRMVariant(NameFromHost(text, kind)));
    if (Cell(bom, row, kHostBomNote, text))
        AppendField(entry, kSpcFieldNote, TRMVariant(text));
    AppendField(entry, kSpcFieldFile, TRMVariant(key));
    specification->SetLinkEntry(entry);
}

// Rows of one key add their quantities; entries left without fields go.
void ApplyHostTotals(CSpecification* specification, const std::map<std::u16string, double>& totals) {
    TrmArray<SpcLinkEntry> entries;
    // The entries are copied out first, because the second loop removes and rewrites them and
    // would upset a walk by position.
    for (INT position = specification->GetFirstLinkEntryPosition(); position;) {
        SpcLinkEntry entry;
        specification->GetNextLinkEntry(position, entry);
        entries.Add(entry);
    }
    for (INT i = 0; i < entries.GetSize(); ++i) {
        SpcLinkEntry& entry = entries.ElementAt(i);
        if (entry.FieldIds.GetSize() == 0) {
            specification->RemoveLinkEntry(entry.ObjectId);
            continue;
        }
        const auto total = totals.find(std::u16string(trm::View(entry.ObjectId.ToText().GetString())));
        // A key without any quantity keeps the count it got from its row.
        if (total == totals.end())
            continue;
        entry.SetField(kSpcFieldCount, TRMVariant(total->second));
        specification->SetLinkEntry(entry);
    }
}

void ReadHostBom(IHostBom* bom, CSpecification* specification) {
    std::map<std::u16string, double> totals;
    for (INT row = 0; row < bom->getRowCount(); ++row)
        ReadHostRow(bom, row, specification, totals);
    // The sums are complete only after the last row, so this cannot move into the loop.
    ApplyHostTotals(specification, totals);
    TRMVariant reference;
    bom->getReference(reference);
    specification->SetId(reference);
    UpdateDrawingRecord(specification);
}

void WriteHostRow(IHostBom* bom, INT row, CSpecification* specification) {
    TrmStringW key;
    Cell(bom, row, kHostBomKey, key);
    SpcLinkEntry entry;
    // A row whose key has no entry stays as the host has it.
    if (!specification->GetLinkEntry(TRMVariant(key), entry))
        return;
    TRMVariant position, value;
    // Only the position is required; count and showCount stay empty when the entry lacks them.
    if (entry.GetField(kSpcFieldPosition, position)) {
        TRMVariant count, showCount;
        entry.GetField(kSpcFieldCount, count);
        entry.GetField(kSpcFieldShowCount, showCount);
        bom->setCell(row, kHostBomPosition, MakePositionText(position.ToInt(), count, showCount.ToBool()));
    }
    if (entry.GetField(kSpcFieldMark, value))
        bom->setCell(row, kHostBomMark, value.ToText());
    if (entry.GetField(kSpcFieldName, value)) {
        INT kind = 0;
        TRMVariant partition;
        // The entry does not hold the host's kind, so it is worked out again from the row; the
        // partition found along with it is not needed here.
        PartitionFromHostKind(bom, row, specification, kind, partition);
        // The name of a standard part is not written back. Other names go out without marks, the
        // same form in which ReadHostRow takes them in.
        if (kind != kHostKindStandard)
            bom->setCell(row, kHostBomName, RemoveChar(value.ToText(), u'#'));
    }
    if (entry.GetField(kSpcFieldNote, value))
        bom->setCell(row, kHostBomNote, value.ToText());
}

void WriteHostBom(IHostBom* bom, CSpecification* specification) {
    // Every path through the loop must reach endUpdate, so an early return added here would leave
    // the host in the middle of an update. The progress display is optional, and the rows are
    // written without it too.
    bom->beginUpdate();
    const INT rows = bom->getRowCount();
    ITmProgress* progress = gpTmContext ? gpTmContext->createProgress(0, 0) : nullptr;
    if (progress)
        progress->setRange(0, rows);
    for (INT row = 0; row < rows; ++row) {
        if (progress)
            progress->setPos(row);
        WriteHostRow(bom, row, specification);
    }
    if (progress)
        progress->end();
    bom->endUpdate();
}

}  // namespace

// Without a category text the kind alone selects the partition. With one, the words decide and the
// kind is then brought into line: kind 0 with a category matching the standard products comes back
// as 1, so the name keeps its marks. If nothing matches, partition stays as passed and, when that
// was empty, so does the kind.
void PartitionFromHostKind(IHostBom* bom, INT row, CSpecification* specification, INT& kind, TRMVariant& partition) {
    TrmStringW category;
    bom->getRowKind(row, kind, category);
    if (category.IsEmpty()) {
        if (const INT id = PartitionOfKind(kind); id >= 0)
            partition = TRMVariant(id);
        return;
    }
    INT id = -1;
    if (PartitionOfCategory(specification, category, id))
        partition = TRMVariant(id);
    kind = KindOfPartition(partition.IsEmpty() ? -1 : partition.ToInt(), kind);
}

// A nonzero mode reads the host's bill into the specification, and 0 writes the specification back
// into the bill. False means that no bill could be had and nothing was exchanged.
bool SyncWithHostBom(CSpecification* specification, INT mode) {
    if (!specification || !gpTmNativeGate)
        return false;
    IHostBom* bom = nullptr;
    if (FAILED(gpTmNativeGate->getBillOfMaterials(&bom, HostObjectOf(specification))) || !bom)
        return false;
    if (mode != 0)
        ReadHostBom(bom, specification);
    else
        WriteHostBom(bom, specification);
    bom->Release();
    return true;
}

INT UpdateSpcLinks(ISpcBase* base, INT mode) {
    // Gives null for a null base as well as for another implementation, so the pointer is tested
    // on both routes.
    auto* specification = dynamic_cast<CSpecification*>(base);
    if (IsDocumentSpecificationMode()) {
        const bool read = specification && SyncWithHostBom(specification, mode);
        // Runs even when no bill was available; the result below tells only about the bill.
        if (specification)
            UpdateDrawingRecord(specification);
        return read ? 1 : 0;
    }
    if (!specification)
        return 0;
    if (mode == 1) {
        // Contents and link entries are emptied before the leaders are synchronised, so nothing
        // stays behind from leaders that have since been deleted. The drawing record follows once
        // the leaders are done.
        specification->RemoveAllRecordContents();
        specification->RemoveAllLinkEntries();
        ForEachOwnedLeader(specification, 1);
        UpdateDrawingRecord(specification);
    } else {
        // Any mode other than 1 ends up here and is passed on as 0, which lets the loop erase
        // leaders without items and redraw the rest. The drawing record is not updated on this
        // route.
        ForEachOwnedLeader(specification, 0);
    }
    return 1;
}
