// Bringing records and drawing in step: the update before and after the editor, the update of
// one leader, file links and the copying of values between link entries and records.
#include "bomsheetmodule.h"
#include "linkedfiles.h"
#include "tmspecification.h"
#include "specvalues.h"
#include "tmtyp/defparams.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "trmspecification/specification.h"
#include "trmspecification/spcservices.h"
#include "trmtypes.h"

namespace {

constexpr INT kCountsFromLeadersParameter = 5066;
// Partition ids. SyncLinkEntry looks for an existing record to share when an entry is in the first
// one; LinkFile falls back on the other two for a record that has no partition.
constexpr INT kStandardParts = 4;
constexpr INT kAssemblyUnits = 2;
constexpr INT kParts = 3;
constexpr UINT kItemNotFound = 9;
constexpr UINT kItemNotFoundWithPosition = 10;
constexpr UINT kSheetWord = 57698;

// A null record gives an empty variant, so callers can read fields from the result of Find()
// without testing it first. Writes have no such guard and need a record.
TRMVariant FieldOf(IRecord* record, INT field) {
    TRMVariant value;
    if (record)
        record->GetField(field, value);
    return value;
}

INT FlagsOf(IRecord* record) {
    return FieldOf(record, kSpcFieldFlags).ToInt();
}

void SetFlags(IRecord* record, INT flags) {
    record->SetField(kSpcFieldFlags, TRMVariant(flags));
}

// `absent` is the answer when the style holds no block of that name, so each caller picks its own
// default. Otherwise a non-zero value in one of the four bytes means true.
bool BlockFlag(CSpecification& spec, LPCWSTR name, bool absent) {
    BYTE bytes[4] = {};
    return spec.GetDataBlock(name, bytes, 4) == 0 ? absent : (bytes[0] | bytes[1] | bytes[2] | bytes[3]) != 0;
}

// Only the low byte of `value` is kept: 1 reads back as true, but 256 would read back as false.
// The callers pass 0 or 1.
void SetBlockFlag(CSpecification& spec, LPCWSTR name, INT value) {
    BYTE bytes[4] = {static_cast<BYTE>(value), 0, 0, 0};
    spec.SetDataBlock(name, bytes, 4);
}

bool DocumentParameter(INT id) {
    TRMVariant value;
    DefParamGet(value, id, kTmScopeDocument, 0);
    return value.ToBool();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Links of one drawing object

void CSpecification::ResolveLinkName(INT recordId, TrmStringW& name, TrmStringW& mark, INT& execution) {
    // `name`, `mark` and `execution` come in as the drawing object offers them and go out as the
    // values to search records with. Nothing is written to the record here; ApplyLinkEntry does
    // that later with the same merge.
    CRecord* record = Find(recordId);
    if (!record) {
        name = MergeMarkedText(name, TrmStringW(), 0);
    } else {
        // A three-way comparison. The linked name is what the object offered last time, so if it
        // equals `name` the object has not changed and the record's own text wins. With linked
        // "Bolt" and record "Bolt M6", an offered "Bolt" gives "Bolt M6", while an offered "Screw"
        // is merged with "Bolt M6". An offer that already equals the record's name stays as it is.
        const TrmStringW lastLinked = FieldOf(record, kSpcFieldLinkedName).ToText();
        const TrmStringW current = FieldOf(record, kSpcFieldName).ToText();
        if (lastLinked != name && name != current)
            name = MergeMarkedText(name, current, FieldOf(record, kSpcFieldKpxId).ToInt());
        else if (lastLinked == name)
            name = current;
    }
    if (mark.IsEmpty())
        mark = FieldOf(record, kSpcFieldMark).ToText();
    // -1 means that the entry offers no execution. An empty field must stay -1 and not be
    // converted to a number, or the search would take it for a real execution.
    if (execution == -1) {
        const TRMVariant performance = FieldOf(record, kSpcFieldPerformance);
        execution = performance.IsEmpty() ? -1 : performance.ToInt();
    }
}

// Decides which record the entry belongs to, moves the entry there if needed, then adds the
// entry's values to that record. `a` is the record it had, `d` its partition id and `e` the record
// it should have, with -1 for none in each case. The entry is taken by value because its RecordId
// is changed here before it is stored.
bool CSpecification::SyncLinkEntry(SpcLinkEntry entry) {
    const INT a = entry.RecordId;
    TRMVariant offered;
    TrmStringW name = entry.GetField(kSpcFieldName, offered) ? offered.ToText() : TrmStringW();
    TrmStringW mark = entry.GetField(kSpcFieldMark, offered) ? offered.ToText() : TrmStringW();
    INT execution = entry.GetField(kSpcFieldPerformance, offered) ? offered.ToInt() : -1;
    ResolveLinkName(a, name, mark, execution);
    INT d = -1;
    // The partition may come as an id or as a name; StoreRecordInLinkEntry writes the name. Any
    // other type leaves `d` at -1, as if no partition were offered.
    if (entry.GetField(kSpcFieldPartition, offered)) {
        if (offered.GetType() == TRMVT_INT)
            d = offered.ToInt();
        else if (offered.GetType() == TRMVT_TEXT)
            d = FindPartitionByName(offered.Text());
    }
    // Standard parts with the same name, mark and execution share one record, whichever partition
    // it is in. In another known partition the entry keeps its existing record. With no known
    // partition `e` stays -1 and the reference counts below decide.
    INT e = -1;
    if (d == kStandardParts)
        e = FindRecordAnyPartition(name, mark, execution);
    else if (d != -1 && Find(a))
        e = a;
    if (a == -1) {
        if (e == -1) {
            e = AddRecord(-1);
            // For this type a new record starts with execution -1. ApplyLinkEntry runs afterwards
            // and still replaces it if the entry offers one.
            if (GetSpecificationType() == kSpcTypeGroupB)
                Find(e)->SetField(kSpcFieldPerformance, TRMVariant(-1));
        }
    } else if (a != e) {
        // The reference count of the old record tells whether it can be reused, must be split or
        // can go. It has to be read before the entry is moved, while this entry still points at
        // `a`.
        const INT n = GetRecordRefCount(a);
        if (e == -1) {
            // With no other reference the old record is simply kept, and is created again under
            // the same id if it is gone. The entry's stored id then stays valid.
            if (n <= 1) {
                e = a;
                if (!Find(a))
                    AddRecord(a);
            } else if (CountRecordRefs(a, false) > 1) {
                // Others still use the old record, so this entry gets a copy. The position is
                // reset to 0 so that two records do not carry the same position number.
                e = AddRecord(-1);
                CopyRecordFields(Find(e), a, nullptr);
                Find(e)->SetField(kSpcFieldPosition, TRMVariant(0));
            }
        } else if (n <= 1) {
            // The entry moves to a matching record that already exists and nothing else refers to
            // the old one, which would otherwise stay behind as an orphan.
            RemoveRecord(a);
        }
    }
    // `e` can still be -1 here, when the old record has several references but CountRecordRefs
    // finds no more than one. The entry then stays on its old record, and the values below are
    // applied to that one.
    INT g = e >= 0 ? e : entry.RecordId;
    const bool changed = e >= 0 && e != entry.RecordId;
    // The new id is stored before the values are applied, so that the stored link entry and the
    // record agree from here on.
    if (changed) {
        entry.RecordId = e;
        SetLinkEntry(entry);
        g = e;
    }
    ApplyLinkEntry(g, entry);
    if (changed && !IsDocumentSpecificationMode() && gpTmObjManager) {
        if (IProjectInteraction* project = CreateProjectInteraction()) {
            project->recordAdded(GetOwnerId(), g);
            project->Release();
        } else
            TrmTraceA("Error: cant create specification project interact object.", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
    }
    return true;
}

// Adds one entry's values to the record. It is not idempotent: the count is summed, so
// PrepareRecordForUpdate has to clear it before the entries are applied again. Returns 0 if the
// record does not exist.
INT CSpecification::ApplyLinkEntry(INT recordId, const SpcLinkEntry& entry) {
    CRecord* record = Find(recordId);
    if (!record)
        return 0;
    TRMVariant value;
    if (entry.GetField(kSpcFieldName, value)) {
        const TrmStringW offered = value.ToText();
        // The name is touched only when the object offers something new since the last time; a
        // name edited in the record therefore survives updates from an unchanged object. Storing
        // the offer as the linked name afterwards is what makes the next comparison work.
        if (FieldOf(record, kSpcFieldLinkedName).ToText() != offered) {
            const TrmStringW current = FieldOf(record, kSpcFieldName).ToText();
            if (offered != current)
                record->SetField(kSpcFieldName, TRMVariant(MergeMarkedText(offered, current, FieldOf(record, kSpcFieldKpxId).ToInt())));
            record->SetField(kSpcFieldLinkedName, value);
        }
    }
    if (entry.GetField(kSpcFieldMark, value))
        record->SetField(kSpcFieldMark, value);
    if (entry.GetField(kSpcFieldPartition, value)) {
        if (value.GetType() == TRMVT_TEXT)
            value = TRMVariant(FindPartitionByName(value.Text()));
        // The object's partition is always noted as the proposed one, but becomes the record's own
        // only where that is empty or -1. A partition chosen earlier is not overridden.
        record->SetField(kSpcFieldProposedPartition, value);
        const TRMVariant partition = FieldOf(record, kSpcFieldPartition);
        if ((partition.IsEmpty() || partition.ToInt() == -1) && value.GetType() == TRMVT_INT)
            record->SetField(kSpcFieldPartition, value);
    }
    if (entry.GetField(kSpcFieldPerformance, value))
        record->SetField(kSpcFieldPerformance, TRMVariant(value.ToInt()));
    TRMVariant gost, kod, param;
    const bool g = entry.GetField(kSpcFieldGost, gost), k = entry.GetField(kSpcFieldKod, kod), p = entry.GetField(kSpcFieldParam, param);
    // The three fields are written together as soon as one is offered, so values left from a
    // previous object never mix with new ones. A field that is not offered gets the conversion of
    // an empty value.
    if (g || k || p) {
        record->SetField(kSpcFieldGost, TRMVariant(gost.ToDouble()));
        record->SetField(kSpcFieldKod, TRMVariant(kod.ToInt()));
        record->SetField(kSpcFieldParam, TRMVariant(param.ToInt()));
    }
    if (entry.GetField(kSpcFieldKpxId, value))
        record->SetField(kSpcFieldKpxId, value);
    // Several entries can feed one record: after the count was cleared, entries with 2, 1 and 1
    // leave 4. If neither side has a count the field stays empty instead of becoming 0.
    TRMVariant count;
    entry.GetField(kSpcFieldCount, count);
    const TRMVariant current = FieldOf(record, kSpcFieldCount);
    if (!count.IsEmpty() || !current.IsEmpty())
        record->SetField(kSpcFieldCount, TRMVariant(current.ToDouble() + count.ToDouble()));
    // A mass entered by hand, as the flag records, takes precedence over the object's.
    if (entry.GetField(kSpcFieldMass, value) && !(FlagsOf(record) & kSpcRecordMassByHand))
        record->SetField(kSpcFieldMass, TRMVariant(value.ToDouble()));
    for (INT field : {kSpcFieldMaterial, kSpcFieldFile, kSpcFieldNote}) {
        if (entry.GetField(field, value))
            record->SetField(field, value);
    }
    SetFlags(record, FlagsOf(record) | kSpcRecordFromObject);
    // A position number belongs to one record, so whoever holds it is set to 0 first. The loop may
    // also reset this record, which is why its own position is written after it. The test for an
    // empty field keeps records without a position from being given a 0.
    if (entry.GetField(kSpcFieldPosition, value)) {
        const INT position = value.ToInt();
        SpcIdList all;
        QueryRecordIds(all, 0, 0);
        for (INT i = 0; i < all.GetSize(); ++i) {
            CRecord* other = Find(all.GetAt(i));
            if (FieldOf(other, kSpcFieldPosition).ToInt() == position && !FieldOf(other, kSpcFieldPosition).IsEmpty())
                other->SetField(kSpcFieldPosition, TRMVariant(0));
        }
        record->SetField(kSpcFieldPosition, TRMVariant(position));
    }
    return 1;
}

// The reverse of ApplyLinkEntry, used after the editor. The partition goes out as its name, not
// its id, and SyncLinkEntry turns it back into an id through FindPartitionByName. Empty fields are
// stored too, so a value cleared in the record is cleared in the entry. The caller must store the
// entry itself.
INT CSpecification::StoreRecordInLinkEntry(SpcLinkEntry& entry) {
    CRecord* record = Find(entry.RecordId);
    if (!record)
        return 0;
    for (INT field : {kSpcFieldName, kSpcFieldMark, kSpcFieldPartition, kSpcFieldPerformance, kSpcFieldGost, kSpcFieldKod,
                      kSpcFieldParam, kSpcFieldKpxId, kSpcFieldCount, kSpcFieldMass, kSpcFieldMaterial, kSpcFieldPosition,
                      kSpcFieldShowCount, kSpcFieldNote}) {
        TRMVariant value = FieldOf(record, field);
        if (field == kSpcFieldPartition && !value.IsEmpty())
            value = TRMVariant(GetPartitionName(value.ToInt()));
        entry.SetField(field, value);
    }
    return 1;
}

// The records a content names are on a leader; `named` gathers them.
void CSpecification::MarkRecordsOnLeader(const SpcRecordContent& content, SpcIdList& named) {
    for (INT i = 0; i < content.Items.GetSize(); ++i) {
        const INT recordId = GetItemRecordId(content, i);
        CRecord* record = Find(recordId);
        if (!record)
            continue;
        // The flag is only ever added here; RemoveLostRecords takes it off records that are no
        // longer used.
        SetFlags(record, FlagsOf(record) | kSpcRecordOnLeader);
        named.AddUnique(recordId);
    }
}

std::vector<SpcRecordContent> CSpecification::RecordContents() {
    std::vector<SpcRecordContent> contents;
    SpcRecordContent content;
    for (INT position = GetFirstRecordContentPosition(); position;) {
        GetNextRecordContent(position, content);
        contents.push_back(content);
    }
    return contents;
}

// Joins the zones of every item that names the record, across all the given leaders, with ", ". If
// the setting asks for it, a zone on a numbered sheet is followed by the sheet word and number.
// When sorting is off or CompactZoneList fails, the plain joined text is returned.
TrmStringW CSpecification::LeaderZoneText(INT recordId, const std::vector<SpcRecordContent>& contents) {
    const SpcStyleSettings settings = ReadStyleSettings(m_style);
    TrmStringW text;
    for (const SpcRecordContent& content : contents) {
        for (INT i = 0; i < content.Items.GetSize(); ++i) {
            TrmStringW zone;
            if (GetItemRecordId(content, i) != recordId || !content.GetZone(i, zone))
                continue;
            if (settings.ShowZoneLocationSheet && content.SheetNumber > 0) {
                TrmStringW withNumber;
                withNumber.Format(u"%s %s %i", zone.GetString(), LoadModuleString(kSheetWord).GetString(), content.SheetNumber);
                zone = withNumber;
            }
            if (!text.IsEmpty() && !zone.IsEmpty())
                text += u", ";
            text += zone.GetString();
        }
    }
    TrmStringW compact;
    if (settings.SortZones && CompactZoneList(text, compact))
        return compact;
    return text;
}

// This must match the condition under which PrepareRecordForUpdate clears zones: ApplyLeaderZones
// relies on it to know whether the record's present text is to be dropped or extended.
bool CSpecification::ZonesFollowLeaders() {
    return ReadStyleSettings(m_style).AutofillZone != 0 && (m_behaviour & 2);
}

// Gives each existing record once, even if several items name it. A leader without content gives
// an empty list.
SpcIdList CSpecification::LeaderRecordIds(const TRMVariant& leaderId) {
    SpcIdList records;
    SpcRecordContent content;
    if (GetRecordContent(leaderId, content)) {
        for (INT i = 0; i < content.Items.GetSize(); ++i) {
            if (Find(GetItemRecordId(content, i)))
                records.AddUnique(GetItemRecordId(content, i));
        }
    }
    return records;
}

// Where the update does not clear the zones first, the leaders' zones follow what the record
// holds, as they always did.
void CSpecification::ApplyLeaderZones(const SpcIdList& records) {
    if (!ReadStyleSettings(m_style).AutofillZone)
        return;
    // Gathered once for the whole list, since every record is compared with the items of all
    // leaders.
    const std::vector<SpcRecordContent> contents = RecordContents();
    const bool cleared = ZonesFollowLeaders();
    for (INT i = 0; i < records.GetSize(); ++i) {
        CRecord* record = Find(records.GetAt(i));
        if (!record)
            continue;
        TrmStringW text = cleared ? TrmStringW() : FieldOf(record, kSpcFieldZone).ToText();
        const TrmStringW zone = LeaderZoneText(records.GetAt(i), contents);
        if (!text.IsEmpty() && !zone.IsEmpty())
            text += u", ";
        text += zone.GetString();
        // After clearing, an empty result is written as well, so that a zone whose leader is gone
        // does not linger. Without clearing, a record with nothing to show is left alone.
        if (!text.IsEmpty() || cleared)
            record->SetField(kSpcFieldZone, text.IsEmpty() ? TRMVariant() : TRMVariant(text));
    }
}

// ---------------------------------------------------------------------------------------------
// The update before and after the editor

void CSpecification::PrepareRecordForUpdate(CRecord* record, bool zonesFromLeaders, bool onlyLeaderZones) {
    // Runs before any link entry is applied. The file is read first, so values from the drawing
    // objects override those from the file, and a zone or count that came from the file can still
    // be cleared below. With `onlyLeaderZones`, a record that is not on a leader keeps its zone.
    record->SetField(kSpcFieldProposedPartition, TRMVariant());
    const INT flags = FlagsOf(record);
    LinkFile(record);
    if (zonesFromLeaders && (m_behaviour & 2) && (!onlyLeaderZones || (flags & kSpcRecordOnLeader)))
        record->SetField(kSpcFieldZone, TRMVariant());
    // Every link entry adds its object's count again, so a linked record is recounted from zero
    // in both modes; otherwise each update would add the same objects once more.
    if (flags & kSpcRecordFromObject)
        record->SetField(kSpcFieldCount, TRMVariant());
}

bool CSpecification::RemoveLostRecords() {
    INT answer = 0;
    SpcIdList ids;
    // The ids are copied first because RemoveRecord changes the map that is being walked.
    for (TrmPosition position = m_records.GetStartPosition(); position;) {
        INT id;
        GetNextRecordId(position, id);
        ids.Add(id);
    }
    for (INT i = 0; i < ids.GetSize(); ++i) {
        const INT id = ids.GetAt(i);
        CRecord* record = Find(id);
        const bool used = IsRecordUsed(id), linked = IsRecordLinked(id);
        const INT flags = FlagsOf(record);
        const bool fromObject = (flags & kSpcRecordFromObject) != 0;
        // A record is lost in two cases: it was on a leader, is no longer used and never came from
        // an object; or it came from an object and no link entry names it now.
        if (!(((flags & kSpcRecordOnLeader) && !used && !fromObject) || (fromObject && !linked)))
            continue;
        // The question is asked only for a record that lost its object but is still used. Answers
        // 1 and 3 hold for the rest of the run without asking again. 0 and 1 remove the record, 4
        // stops the update, and other answers keep it.
        if (answer != 1 && answer != 3 && fromObject && !linked && used) {
            const TrmStringW name = RemoveChar(FieldOf(record, kSpcFieldName).ToText(), u'#');
            const INT position = FieldOf(record, kSpcFieldPosition).ToInt();
            TrmStringW text;
            if (position >= 1)
                text.Format(LoadModuleString(kItemNotFoundWithPosition), name.GetString(), position);
            else
                text.Format(LoadModuleString(kItemNotFound), name.GetString());
            answer = PositionServices().askRemoveItem(text, answer);
        }
        if (answer == 4)
            return false;
        if (answer == 0 || answer == 1) {
            RemoveRecord(id);
            continue;
        }
        // A kept record becomes an ordinary one. Without its object flag it is not reported as
        // lost at the next update, and its count is no longer cleared before the recount.
        SetFlags(record, flags & ~kSpcRecordFromObject & ~(used ? 0 : kSpcRecordOnLeader));
    }
    return true;
}

void CSpecification::NormalizeZones(const SpcIdList* only) {
    SpcIdList ids;
    if (only)
        ids = *only;
    else
        QueryRecordIds(ids, 0, 0);
    for (INT i = 0; i < ids.GetSize(); ++i) {
        CRecord* record = Find(ids.GetAt(i));
        const TRMVariant zone = FieldOf(record, kSpcFieldZone);
        TrmStringW result;
        // Only records on a leader are rewritten, so zones typed for others keep their form. The
        // null test can come this late because FieldOf accepts a null record.
        if (record && (FlagsOf(record) & kSpcRecordOnLeader) && zone.GetType() == TRMVT_TEXT &&
            CompactZoneList(zone.Text(), result))
            record->SetField(kSpcFieldZone, TRMVariant(result));
    }
}

// Replaces each record's count by the sum over the leader items: items with 2 and 3 on two leaders
// give 5. Records that no item names keep the count they have.
void CSpecification::CountFromLeaderItems() {
    TrmMapEx<INT, INT, INT, INT> sums(10);
    for (INT i = m_recordContents.GetSize() - 1; i >= 0; --i) {
        const SpcRecordContent& content = *m_recordContents.ElementAt(i);
        for (INT k = 0; k < content.Items.GetSize(); ++k)
            sums[content.Items.GetData()[k].RecordId] += content.Items.GetData()[k].Count;
    }
    for (TrmPosition position = sums.GetStartPosition(); position;) {
        INT* id;
        INT* sum;
        sums.GetNextAssoc(position, id, sum);
        SetRecordField(*id, kSpcFieldCount, TRMVariant(*sum));
    }
}

INT CSpecification::UpdateFromDrawing(INT mode) {
    const SpcStyleSettings settings = ReadStyleSettings(m_style);
    // Mode 0 runs after the editor and carries the records back to the drawing: leader contents
    // are refreshed and link entries rewritten. Any other mode carries the drawing into the
    // records and returns 0 only if the person stopped it in RemoveLostRecords.
    if (mode == 0) {
        for (INT i = m_recordContents.GetSize() - 1; i >= 0; --i) {
            SpcRecordContent content = *m_recordContents.ElementAt(i);
            RefreshContentItems(content);
        }
        for (INT i = m_linkEntries.GetSize() - 1; i >= 0; --i) {
            SpcLinkEntry entry = *m_linkEntries.ElementAt(i);
            StoreRecordInLinkEntry(entry);
            SetLinkEntry(entry);
        }
        if (!BlockFlag(*this, u"Specification.bUpdateMass", false))
            return 1;
        if (ILinkedFileManager* files = GetLinkedFileManager()) {
            const bool documentMode = IsDocumentSpecificationMode();
            const trmWorkID document = documentMode ? trmWorkID() : GetOwnerEntityId(this);
            if (files->OpenFile(nullptr, nullptr, document, documentMode ? 1 : 0) == 0) {
                files->SetMass(GetTotalMass());
                files->CloseFile();
            }
            files->Release();
        }
        return 1;
    }
    const bool zonesFromLeaders = settings.AutofillZone != 0;
    // All records are prepared before the first entry is synchronised. Clearing inside the loop
    // over entries would wipe counts that earlier entries had already added to a shared record.
    for (TrmPosition position = m_records.GetStartPosition(); position;) {
        IRecord* record;
        GetNextRecord(position, record);
        PrepareRecordForUpdate(static_cast<CRecord*>(record), zonesFromLeaders, false);
    }
    for (INT i = m_linkEntries.GetSize() - 1; i >= 0; --i)
        SyncLinkEntry(*m_linkEntries.ElementAt(i));
    // Leaders are marked only after the entries are synchronised, since that may move an entry to
    // another record. The marks must in turn be set before lost records are sought and zones
    // normalised, as both steps read them.
    SpcIdList named;
    for (INT i = m_recordContents.GetSize() - 1; i >= 0; --i) {
        const SpcRecordContent content = *m_recordContents.ElementAt(i);
        MarkRecordsOnLeader(content, named);
    }
    ApplyLeaderZones(named);
    if ((m_behaviour & 1) && !RemoveLostRecords())
        return 0;
    if (zonesFromLeaders && settings.SortZones)
        NormalizeZones(nullptr);
    // Last on purpose: the leader items' sums replace the counts that the link entries added
    // above.
    if (DocumentParameter(kCountsFromLeadersParameter))
        CountFromLeaderItems();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// One leader

bool CSpecification::UpdateLinks(const trmWorkID& leaderId, const trmWorkID& objectId) {
    // Updates the records of a single leader and the object given with it. A leader without
    // content is no failure, there is just nothing to do; only a null id gives false.
    if (leaderId.IsNull())
        return false;
    SpcRecordContent content;
    if (!GetRecordContent(TRMVariant(leaderId), content))
        return true;
    const bool zonesFromLeaders = ReadStyleSettings(m_style).AutofillZone != 0;
    for (INT i = 0; i < content.Items.GetSize(); ++i) {
        const SpcLeaderItem item = content.Items.GetAt(i);
        CRecord* record = Find(item.RecordId);
        if (!record)
            continue;
        PrepareRecordForUpdate(record, zonesFromLeaders, true);
        SpcLinkEntry entry;
        // Items without an object of their own have no link entry to synchronise; their records
        // are only prepared.
        if (item.ObjectId.GetType() == TRMVT_WORKID && !item.ObjectId.ToWorkID().IsNull() && GetLinkEntry(item.ObjectId, entry))
            SyncLinkEntry(entry);
    }
    SpcLinkEntry entry;
    if (GetLinkEntry(TRMVariant(objectId), entry))
        SyncLinkEntry(entry);
    // The records' zones come from every leader that names them, not from this one alone.
    SpcIdList named;
    MarkRecordsOnLeader(content, named);
    ApplyLeaderZones(named);
    return true;
}

bool CSpecification::UpdateLeaderItems(const TRMVariant& leaderId) {
    const INT own = RecordContentIndex(leaderId);
    if (own < 0)
        return false;
    // Works on a copy and hides each item whose record another leader already shows. Only this
    // leader's items change, and nothing is switched back to shown here.
    SpcRecordContent content = *m_recordContents.ElementAt(own);
    for (INT i = 0; i < content.Items.GetSize(); ++i) {
        const INT recordId = GetItemRecordId(content, i);
        // Items without a record would otherwise match each other through the common id -1.
        if (recordId == -1)
            continue;
        bool shownElsewhere = false;
        for (INT c = m_recordContents.GetSize() - 1; c >= 0 && !shownElsewhere; --c) {
            const SpcRecordContent& other = *m_recordContents.ElementAt(c);
            if (other.LeaderId == leaderId)
                continue;
            for (INT k = 0; k < other.Items.GetSize() && !shownElsewhere; ++k)
                shownElsewhere = GetItemRecordId(other, k) == recordId && other.Items.GetData()[k].Shown;
        }
        if (shownElsewhere) {
            content.Items.ElementAt(i).Shown = 0;
            SetRecordContent(content);
        }
    }
    return true;
}

INT CSpecification::AddLeaderItem(const TRMVariant& objectId, const TRMVariant& leaderId) {
    SpcRecordContent content;
    // Returns 0 if the object is already on the leader or has no link entry, and 1 both when it
    // was added and when the leader has no content to add to.
    if (!GetRecordContent(leaderId, content))
        return 1;
    for (INT i = 0; i < content.Items.GetSize(); ++i) {
        if (content.Items.GetData()[i].ObjectId == objectId)
            return 0;
    }
    SpcLinkEntry entry;
    if (!GetLinkEntry(objectId, entry))
        return 0;
    SpcLeaderItem item;
    item.ObjectId = objectId;
    content.Items.Add(item);
    // The entry gets its record before the content is stored, so the new item never refers to an
    // object that has none.
    if (!SyncLinkEntry(entry))
        return 0;
    SetRecordContent(content);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// File links

INT CSpecification::LinkFile(IRecord* record) {
    ILinkedFileManager* files = GetLinkedFileManager();
    if (!files)
        return 0;
    // Read again for each record, so an answer that turns the question off also silences it for
    // the next records of the same update.
    const bool ask = BlockFlag(*this, u"Specification.bAskBreakedLinkQuestion", true);
    const TRMVariant file = FieldOf(record, kSpcFieldFile);
    if (file.IsEmpty()) {
        files->Release();
        return -2;
    }
    ULONGLONG linkId = ReadLinkId(FieldOf(record, kSpcFieldLinkId));
    // 0 means that the file was opened and a negative result that the link is broken. The link id
    // is passed by address and stored back after success, so the record holds what the manager
    // left in it.
    const INT opened = files->OpenFile(file.ToText(), &linkId, trmWorkID(), 1);
    if (opened < 0 && ask) {
        TrmStringW path = files->GetPath();
        if (path.IsEmpty())
            path = MakeAbsolutePath(file.ToText(), GetActiveDocumentPath());
        if (!path.IsEmpty()) {
            const INT answer = PositionServices().askBrokenLink(path);
            // Answer 0 drops the file from the record. Otherwise the file stays, and answer 2
            // stops further questions.
            if (answer == 0)
                record->SetField(kSpcFieldFile, TRMVariant());
            else
                SetBlockFlag(*this, u"Specification.bAskBreakedLinkQuestion", answer == 2 ? 0 : 1);
        }
    }
    if (opened == 0) {
        record->SetField(kSpcFieldLinkId, MakeLinkIdValue(linkId));
        TrmArray<TrmStringW> names;
        files->GetPropertyNames(names);
        for (INT i = 0; i < names.GetSize(); ++i) {
            TRMVariant value;
            files->GetFileProperty(names.GetAt(i), value);
            if (!HasValue(value))
                continue;
            // A property is matched by its name first and by its caption second. Values that are
            // found overwrite the record's, except the format, which is never taken, and the
            // partition, which is taken only while the record has none.
            INT field = TitleFieldRecordField(names.GetAt(i));
            if (field == -1)
                field = FindFieldByName(files->GetPropertyCaption(names.GetAt(i)));
            if (field == -1 || field == kSpcFieldFormat)
                continue;
            const TRMVariant partition = FieldOf(record, kSpcFieldPartition);
            if (field == kSpcFieldPartition && !(partition.IsEmpty() || partition.ToInt() == -1))
                continue;
            record->SetField(field, value);
        }
        // Read again because the loop may have set it. If the file supplied no partition, one with
        // leaders counts as an assembly unit and one without as a part.
        const TRMVariant partition = FieldOf(record, kSpcFieldPartition);
        if (partition.IsEmpty() || (partition.GetType() == TRMVT_INT && partition.ToInt() == -1))
            record->SetField(kSpcFieldPartition, TRMVariant(files->CountLeaders() ? kAssemblyUnits : kParts));
    }
    files->CloseFile();
    files->Release();
    return 0;
}
