// The specification document model as other modules reach it: field ids and record flags, the
// record (`IRecord`/`CRecord`), title fields, link entries, leader contents, the editor request
// and `CSpecification` with the slot order of its operations.
#pragma once

#include <vector>

#include "tmtyp/ids.h"
#include "tmtyp/objbase.h"
#include "tmtyp/stream.h"
#include "tmtyp/values.h"
#include "trmidindex.h"
#include "trmmap.h"
#include "trmspecification/specstyle.h"
#include "trmtempl.h"
#include "utb/trmstring.h"

class ISpecificationExport;
class IKpxDocument;
class ILinkedFileManager;
class SpcLineCache;
class ISpcDlgReactor;

// Standard field ids.
inline constexpr INT kSpcFieldPartition = 0;
inline constexpr INT kSpcFieldFormat = 1;
inline constexpr INT kSpcFieldZone = 2;
inline constexpr INT kSpcFieldPosition = 3;
inline constexpr INT kSpcFieldMark = 4;
inline constexpr INT kSpcFieldName = 5;
inline constexpr INT kSpcFieldCount = 6;
inline constexpr INT kSpcFieldNote = 7;
inline constexpr INT kSpcFieldMass = 8;
inline constexpr INT kSpcFieldPurchase = 9;
inline constexpr INT kSpcFieldMaterial = 10;
inline constexpr INT kSpcFieldPerformance = 11;
inline constexpr INT kSpcFieldFile = 12;
inline constexpr INT kSpcFieldGost = 14;
inline constexpr INT kSpcFieldKod = 15;
inline constexpr INT kSpcFieldParam = 16;
inline constexpr INT kSpcFieldLinkId = 17;
inline constexpr INT kSpcFieldOrder = 18;
inline constexpr INT kSpcFieldFlags = 19;
inline constexpr INT kSpcFieldLinkedName = 22;
inline constexpr INT kSpcFieldShowCount = 25;
inline constexpr INT kSpcFieldProposedPartition = 26;
inline constexpr INT kSpcFieldAdditionalPartition = 27;
inline constexpr INT kSpcFieldKpxId = 999;
inline constexpr INT kSpcFirstUserField = 1000;

// The GOST partitions (Partition, field 0) the model sets by itself.
inline constexpr INT kSpcPartitionAssemblies = 2;
inline constexpr INT kSpcPartitionParts = 3;
inline constexpr INT kSpcPartitionStandardProducts = 4;
inline constexpr INT kSpcPartitionOtherProducts = 5;

// Record flags (field 19).
inline constexpr INT kSpcRecordFromObject = 2;
inline constexpr INT kSpcRecordIsDrawing = 0x20;
inline constexpr INT kSpcRecordOnLeader = 0x40;
inline constexpr INT kSpcRecordMassByHand = 0x100;
inline constexpr INT kSpcRecordHidden = 0x200;

// System error codes of the specification's operations (through SetLastError).
inline constexpr DWORD kSpcErrorNoNumbering = 0x10000010;
inline constexpr DWORD kSpcErrorMissingArgument = 0x10000011;
inline constexpr DWORD kSpcErrorUnsupportedKind = 0x10000014;
inline constexpr DWORD kSpcErrorFieldTwice = 0x1000001B;
// A text the field's type does not take ("1,5" for an Integer field); the value stays.
inline constexpr DWORD kSpcErrorValueRefused = 0x1000001C;

// Status codes of the specification stream.
inline constexpr HRESULT kSpcNewerVersion = static_cast<HRESULT>(0x8004BA1C);
inline constexpr HRESULT kSpcNoStyle = static_cast<HRESULT>(0x8004BA17);

// A partition key: the partition id in the low half, the execution (Wiring: the additional
// partition) in the high half; either half -1 for none, both for no partition at all.
inline INT MakePartitionKey(INT partition, INT execution) {
    return static_cast<INT>((static_cast<UINT>(execution & 0xFFFF) << 16) | static_cast<UINT>(partition & 0xFFFF));
}
inline INT PartitionOfKey(INT key) { return static_cast<SHORT>(key & 0xFFFF); }
inline INT ExecutionOfKey(INT key) { return static_cast<SHORT>((static_cast<UINT>(key) >> 16) & 0xFFFF); }

struct TRMFIELDCONT {
    INT id = 0;
    TRMVariant value;
};

class IRecord : public ITObject {
public:
    virtual bool GetField(INT id, TRMVariant& value) = 0;
    virtual bool SetField(INT id, const TRMVariant& value) = 0;
    virtual INT GetId() = 0;
    virtual void SetId(INT id) = 0;
    virtual bool GetNextField(INT& id, TRMVariant& value) = 0;
    virtual INT GetFieldCount() = 0;
};

class CRecord : public IRecord {
public:
    CRecord() = default;
    CRecord(const CRecord& other) : IRecord() { *this = other; }
    CRecord& operator=(const CRecord& other);

    bool GetField(INT id, TRMVariant& value) override;
    bool SetField(INT id, const TRMVariant& value) override;
    INT GetId() override { return m_id; }
    void SetId(INT id) override { m_id = id; }
    bool GetNextField(INT& id, TRMVariant& value) override;
    INT GetFieldCount() override { return m_fields.GetSize(); }
    // Room for `count` fields, taken when the first field comes: a record filled field by field
    // then grows at most once per `count` fields, a copied one holds them in one block.
    void ReserveFields(INT count) { m_fields.SetSize(m_fields.GetSize(), count); }

    // The stored value of a field without a copy; null when the record has none.
    const TRMVariant* FieldValue(INT id) const {
        const INT index = IndexOf(id);
        return index < 0 ? nullptr : &m_fields.GetData()[index].value;
    }
    // The field at `index` (below GetFieldCount()) in the order GetNextField walks, in place.
    const TRMFIELDCONT& FieldAt(INT index) const { return m_fields.GetData()[index]; }
    // Ask for the fields' memory, and once the fields are at hand their texts', ahead of a copy
    // of them all: a walk over more records than the cache holds then fetches the next record
    // while it writes this one.
    void PrefetchFields() const;
    void PrefetchTexts() const;

private:
    static constexpr INT kNearIds = 16;

    INT IndexOf(INT id) const;

    TrmArray<TRMFIELDCONT> m_fields;
    INT m_id = -1;
    // The ids of the first fields, kept beside the record so that a look-up stays in its cache
    // lines; fields beyond them are found in the list itself.
    INT m_nearIds[kNearIds] = {};
};

struct SpcTitleField {
    TrmStringW Key;
    TrmStringW Name;
    TrmStringW Caption;
    TrmStringW Value;
};

struct SpcLinkEntry {
    TRMVariant ObjectId;
    INT RecordId = -1;
    TrmArray<INT> FieldIds;
    TrmArray<TRMVariant> Values;

    bool GetField(INT id, TRMVariant& value) const;
    bool SetField(INT id, const TRMVariant& value);
};

struct SpcLeaderItem {
    INT Position = -1;
    INT RecordId = -1;
    TRMVariant ObjectId;
    TrmStringW Label;
    TrmStringW Name;
    INT Shown = 1;
    INT Pending = 0;
    INT Count = 0;
};

struct SpcRecordContent {
    TRMVariant LeaderId;
    TrmStringW Text;
    TrmArray<INT> ZoneKeys;  // item index -> zone text, in the order the zones were set
    TrmArray<TrmStringW> ZoneTexts;
    TrmArray<SpcLeaderItem> Items;
    INT SheetNumber = 0;

    void SetZone(INT item, const TrmStringW& zone);
    bool GetZone(INT item, TrmStringW& zone) const;
};

struct SpcEditorParams {
    TRMVariant LeaderId;
    INT Mode = 0;
    INT Flag = 0;
    TrmArray<INT> Ids;
};

class ISpcBase : public ITObject {};

// The specification's record lists are id lists filled by its queries.
using SpcIdList = TrmArray<INT>;

class CSpecification : public ISpcBase {
public:
    CSpecification();
    CSpecification(const CSpecification&) = delete;
    CSpecification& operator=(const CSpecification&) = delete;
    ~CSpecification() override;

    virtual ISpecificationStyle* GetStyle();
    virtual INT SetStyleByName(LPCWSTR name);
    virtual INT SetStyle(ISpecificationStyle* style);
    virtual TrmStringW GetStyleName();
    virtual INT CreateDefaultStyle(INT type);
    virtual void SetSpecificationType(INT type);
    virtual INT GetSpecificationType();
    virtual void InitializeStyle();
    virtual TrmStringW GetFieldName(INT id);
    virtual INT FindFieldByName(LPCWSTR name);
    virtual TrmStringW GetFieldKeyName(INT id);
    virtual INT GetFieldCount();
    virtual INT FindField(INT id);
    virtual INT GetFieldId(INT index);
    virtual INT GetFieldType(INT id);
    virtual INT GetFieldKind(INT id);
    virtual INT GetPartitionCount();
    virtual INT FindPartition(INT id);
    virtual INT GetPartitionId(INT index);
    virtual INT FindPartitionByName(LPCWSTR name);
    virtual TrmStringW GetPartitionName(INT id);
    virtual INT SetPartitionName(INT id, LPCWSTR name);
    virtual INT IsPartitionNumbered(INT id);
    virtual INT SetPartitionNumbered(INT id, INT numbered);
    virtual INT GetExecutionCount();
    virtual INT InsertExecution(INT index, INT number);
    virtual INT RemoveExecution(INT index);
    virtual INT FindExecution(INT number);
    virtual INT GetExecution(INT index, SpcExecution& execution);
    virtual INT SetExecution(INT index, INT number);
    virtual INT SetTitleField(const SpcTitleField& field);
    virtual INT GetTitleField(LPCWSTR key, SpcTitleField& field);
    virtual INT GetTitleFieldCount();
    virtual INT HasTitleFields();
    virtual void GetNextTitleField(INT& position, SpcTitleField& field);
    virtual void RemoveAllTitleFields();
    virtual bool RemoveTitleField(LPCWSTR key);
    virtual INT AddRecord(INT id);
    virtual INT GetRecordFieldByKey(INT id, LPCWSTR key, TRMVariant& value);
    virtual INT GetRecordField(INT id, INT fieldId, TRMVariant& value);
    virtual INT SetRecordFieldByKey(INT id, LPCWSTR key, const TRMVariant& value);
    virtual INT SetRecordField(INT id, INT fieldId, const TRMVariant& value);
    virtual INT GetRecordFieldText(INT id, LPCWSTR columnName, WCHAR* buffer, INT size);
    virtual INT SetRecordFieldText(INT id, LPCWSTR columnName, LPCWSTR text);
    virtual INT GetRecordCount();
    virtual TrmPosition GetFirstRecordPosition();
    virtual void GetNextRecordId(TrmPosition& position, INT& id);
    virtual void GetNextRecord(TrmPosition& position, IRecord*& record);
    virtual INT SetLinkEntry(const SpcLinkEntry& entry);
    virtual INT GetLinkEntry(const TRMVariant& objectId, SpcLinkEntry& entry);
    virtual INT RemoveLinkEntry(const TRMVariant& objectId);
    virtual void RemoveAllLinkEntries();
    virtual INT GetLinkEntryCount();
    virtual INT GetFirstLinkEntryPosition();
    virtual void GetNextLinkEntry(INT& position, SpcLinkEntry& entry);
    virtual INT SetRecordContent(const SpcRecordContent& content);
    virtual INT GetRecordContent(const TRMVariant& leaderId, SpcRecordContent& content);
    virtual INT RemoveRecordContent(const TRMVariant& leaderId);
    virtual void RemoveAllRecordContents();
    virtual INT GetRecordContentCount();
    virtual INT GetFirstRecordContentPosition();
    virtual void GetNextRecordContent(INT& position, SpcRecordContent& content);
    virtual INT UpdateFromDrawing(INT mode);
    virtual INT UpdateRecordContent(const TRMVariant& leaderId);
    virtual HRESULT Load(ITrmStream* stream, WORD* major = nullptr, WORD* minor = nullptr);
    virtual INT LoadFromBuffer(const BYTE* buffer, INT size);
    virtual HRESULT Save(ITrmStream* stream);
    virtual HRESULT StoreInDocument(INT flag);
    virtual HRESULT ShowEditor(const TRMVariant& objectId, INT mode);
    virtual ILinkedFileManager* GetLinkedFileManager();
    virtual void SetId(const TRMVariant& id);
    virtual TRMVariant GetId();
    virtual INT SetDataBlock(LPCWSTR name, const void* bytes, INT length);
    virtual INT GetDataBlock(LPCWSTR name, void* destination, INT size);
    virtual INT GetDataBlockCount();
    virtual TrmPosition GetFirstDataBlockPosition();
    virtual void GetNextDataBlockName(TrmPosition& position, WCHAR* name);
    virtual INT InsertRecord(IRecord* record);
    virtual bool RemoveRecord(INT id);
    virtual INT CopyRecordFields(IRecord* target, INT sourceId, ISpecificationStyle* otherStyle);
    virtual void RemoveAllRecords();
    virtual IRecord* GetRecord(INT id);
    virtual INT QueryRecords(SpcIdList& out, const SpcIdList& in, INT kind, INT key);
    virtual INT QueryRecordIds(SpcIdList& out, INT kind, INT key);
    virtual INT OrderRecords(SpcIdList& list, INT mode);
    virtual INT RemoveRepeatedRecords(SpcIdList& list);
    virtual INT IsExportAvailable(INT kind);
    virtual INT Export(INT kind);
    virtual void SetTableExport(ISpecificationExport* exporter);
    virtual ISpecificationExport* GetTableExport();
    virtual double GetTotalMass();
    virtual INT Renumber();
    virtual INT SortPartition(INT partition, INT execution);
    virtual INT SortAll();
    virtual bool IsRecordLinked(INT recordId);
    virtual bool IsRecordUsed(INT recordId);
    virtual INT FindRecordByNameMark(LPCWSTR name, LPCWSTR mark, INT execution, INT linkedOnly, INT partition);
    virtual INT FindEqualRecord(IRecord* record);
    virtual INT FindRecordAnyPartition(LPCWSTR name, LPCWSTR mark, INT execution);
    virtual INT CountRecordRefs(INT recordId, bool fromLeaders);
    virtual INT GetRecordRefCount(INT recordId);
    virtual INT AddLeaderItem(const TRMVariant& objectId, const TRMVariant& leaderId);
    virtual INT GetItemRecordId(const SpcRecordContent& content, INT index);
    virtual INT LinkFile(IRecord* record);
    virtual bool UpdateLinks(const trmWorkID& leaderId, const trmWorkID& objectId);
    virtual bool UpdateLeaderItems(const TRMVariant& leaderId);
    virtual trmWorkID GetOwnerId();
    virtual void SetOwnerId(const trmWorkID& id);
    virtual bool IsOpenedByName(LPCWSTR name);
    virtual bool IsOpenedByKey(INT key);
    virtual void SetOpenedByName(LPCWSTR name, bool open);
    virtual void SetOpenedByKey(INT key, bool open);
    virtual void ClearOpened();
    virtual BYTE GetModifiedFlag();
    virtual void SetModifiedFlag(BYTE flag);
    virtual INT GetMaxExecution();
    virtual INT GetEditMode();
    virtual void SetEditMode(INT mode);
    virtual void SumItemCounts(INT recordId);
    virtual INT CopyFields(IRecord* target, IRecord* source);

    // The forms other callers know these operations by.
    bool GetFieldType(INT id, INT& type);
    bool GetFieldKind(INT id, INT& kind);
    INT RemoveGroupRepeats(SpcIdList& list) { return RemoveRepeatedRecords(list); }
    void GetOwnerId(trmWorkID& id) { id = GetOwnerId(); }
    // The leader content refreshed from the records it names; always 1.
    INT RefreshContentItems(SpcRecordContent& content);

    // A record's zone as the leaders' contents give it, `contents` walked as the specification
    // walks its own (the last one added first): the zone of each item naming the record, with its
    // sheet where the style shows it, joined by commas, compacted where the style sorts zones.
    // The one composition of a record's zone, for the updates and for the check of the leaders.
    TrmStringW LeaderZoneText(INT recordId, const std::vector<SpcRecordContent>& contents);
    // Whether records take their zones from their leaders alone: the style fills zones and
    // the update clears them first.
    bool ZonesFollowLeaders();
    // The records a leader's content names; empty when it has none.
    SpcIdList LeaderRecordIds(const TRMVariant& leaderId);
    // The zones of these records composed again from every leader's content: after a leader that
    // names them was added, moved or erased.
    void ApplyLeaderZones(const SpcIdList& records);

    // Export: the driver that lays the specification out into an exporter's pages and lines,
    // the line records of one record, the title-field step and the Group type B filter.
    bool ExportTo(ISpecificationExport* exporter);
    bool PrepareRecordLines(ISpecificationExport* exporter, IRecord* record, TrmArray<CRecord*>& lines,
                            const SpcStyleSettings& settings, SpcLineCache* cache = nullptr);
    bool WrapRecordLines(ISpecificationExport* exporter, TrmArray<CRecord*>& lines, const SpcStyleSettings& settings,
                         SpcLineCache* cache = nullptr);
    bool ChooseTitleFields(TrmArray<TrmStringW>& names, bool withVersion);
    bool ExportTitleFields(ISpecificationExport* exporter, const TrmArray<TrmStringW>& names);
    void FilterExecutionGroup(SpcIdList& list, INT low, INT high, bool sameItem, bool dropUnassigned);

    // The destinations of an export (1 done, 0 failed or cancelled): the DBF file (mode 1) or
    // Kordapex documents (mode 0), the project's document tree.
    INT ExportToDbf(INT mode);
    INT ExportToDocumentTree();
    INT ExportToExcel();
    INT ExportToDrawing();
    // One record as an item of the open Kordapex document; its keys join the two lists.
    bool ExportRecord(IKpxDocument* document, TrmArray<TrmStringW>& marks, TrmArray<TrmStringW>& names,
                      LPCWSTR partitionName, IRecord* record, LPCWSTR prefix);
    // The Kordapex document the specification was last exported to, kept with it.
    void SetKordapexDocument(INT number, INT version) {
        m_reserved1 = number;
        m_reserved2 = version;
    }
    INT GetKordapexDocumentNumber() const { return m_reserved1; }
    INT GetKordapexDocumentVersion() const { return m_reserved2; }

    INT GetBehaviourFlags() const { return m_behaviour; }
    void SetBehaviourFlags(INT flags) { m_behaviour = flags; }

    // For its lifetime the record queries read one index of the records, built at the first;
    // only for work that adds, removes and regroups no record meanwhile (filling a view).
    class QueryScope {
    public:
        explicit QueryScope(CSpecification& specification)
            : m_specification(specification), m_held(specification.HoldQueries()) {}
        ~QueryScope() {
            if (m_held)
                m_specification.ReleaseQueries();
        }
        QueryScope(const QueryScope&) = delete;
        QueryScope& operator=(const QueryScope&) = delete;

    private:
        CSpecification& m_specification;
        bool m_held;
    };

protected:
    INT NewRecordId();
    void Clear();
    // Takes over the reference handed in; when the map refuses the entry, releases it and
    // raises the out-of-memory status.
    void StoreRecord(INT id, CRecord* record);
    ISpecificationStyle* Style() const { return m_style; }
    CRecord* Find(INT id);

private:
    struct Stream;

    bool AreRecordsEqual(IRecord* a, IRecord* b);
    struct GroupIndex;
    struct HeldQueries;
    bool HoldQueries();
    void ReleaseQueries();
    INT QueryHeld(SpcIdList& out, INT kind, INT key);
    bool RecordsMatchForMerge(CRecord* a, CRecord* b);
    void ListShown(SpcIdList& out, GroupIndex* index);
    void AddGroupEntry(GroupIndex& index, INT id, CRecord* record);
    void IndexGroups(GroupIndex& index, const SpcIdList& in);
    static bool InGroup(const GroupIndex& index, size_t at, INT key);
    void QueryGroup(SpcIdList& out, const GroupIndex& index, INT key);
    INT SortGroup(INT partition, INT execution, const GroupIndex& index);
    void SelectEqual(SpcIdList& out, const SpcIdList& in, INT key);
    struct ItemIndex;
    void IndexItems(ItemIndex& index, const SpcIdList& in);
    void SelectItem(SpcIdList& out, const ItemIndex& index, INT key);
    void BubbleByOrder(SpcIdList& list);
    struct ParkState;
    void ParkPositions(ParkState& parked);
    void SetParked(ParkState& parked, INT park, INT position);
    void RestoreParked(ParkState& parked);
    bool NumberGroup(INT key, const SpcNumberingRule& rule, INT& next, INT& last, ParkState& parked, const GroupIndex& index);
    void SetOrder(INT id, INT order);
    void SyncLeaders();
    void ApplyStyleToRecords(ISpecificationStyle* newStyle);
    INT LinkEntryIndex(const TRMVariant& objectId) const;
    bool SyncLinkEntry(SpcLinkEntry entry);
    INT ApplyLinkEntry(INT recordId, const SpcLinkEntry& entry);
    INT StoreRecordInLinkEntry(SpcLinkEntry& entry);
    void ResolveLinkName(INT recordId, TrmStringW& name, TrmStringW& mark, INT& execution);
    void MarkRecordsOnLeader(const SpcRecordContent& content, SpcIdList& named);
    std::vector<SpcRecordContent> RecordContents();
    void PrepareRecordForUpdate(CRecord* record, bool zonesFromLeaders, bool onlyLeaderZones);
    bool RemoveLostRecords();
    void NormalizeZones(const SpcIdList* only);
    void CountFromLeaderItems();
    INT RecordContentIndex(const TRMVariant& leaderId) const;

    INT m_lastRecordId = 0;
    // The largest id in the record map, kept up to date while it is known.
    INT m_largestId = 0;
    bool m_largestKnown = true;
    ISpecificationStyle* m_style = nullptr;
    TrmMapEx<INT, INT, CRecord*, CRecord*> m_records;
    // The map's records by id, kept beside it by its writers: the map's walk order is the
    // records' order, but a look-up in it walks a chain of nodes spread over the whole map, and
    // a large specification is looked up record by record several times per export.
    TrmIdIndex<CRecord*, nullptr> m_recordsById;
    TrmMapEx<TrmStringW, const TrmStringW&, TrmArray<BYTE>, const TrmArray<BYTE>&> m_dataBlocks;
    TrmArray<SpcTitleField> m_titleFields;
    TrmArray<TrmStringW> m_reservedTexts;
    TrmArray<SpcRecordContent*> m_recordContents;
    TrmArray<SpcLinkEntry*> m_linkEntries;
    ISpecificationExport* m_tableExport = nullptr;
    INT m_behaviour;
    INT m_reserved1 = -1;
    INT m_reserved2 = 1;
    TRMVariant m_id;
    trmWorkID m_ownerId;
    TrmArray<INT> m_openedKeys;
    TrmArray<TrmStringW> m_openedNames;
    BYTE m_modified = 0;
    INT m_editMode = 0;
    BYTE m_initialised = 0;
    // The visible records and their partition index while an export lays them out: the
    // export changes none of what they hold, and every partition of every pass queries them.
    HeldQueries* m_heldQueries = nullptr;
};

// The export that allocates a new, empty record (null when no memory is given).
CRecord* NewSpcRecord();
