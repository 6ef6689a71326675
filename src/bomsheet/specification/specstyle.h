// `CSpecificationStyle`: the columns, partitions, executions, numbering rules and opaque blocks
// that lay out a specification, with its two persisted forms (stream and flat buffer).
#pragma once

#include <vector>

#include "trmmap.h"
#include "trmspecification/specstyle.h"

struct SpcColumn {
    INT id = 0;
    TrmStringW name;
    INT type = 0;
    INT kind = 0;
    INT shownInSpecification = 0;
    INT shownInLeader = 0;
    INT widthInSpecification = 100;
    INT widthInLeader = 100;
};

struct SpcPartition {
    INT id = 0;
    TrmStringW name;
    INT numbered = 0;
    TrmStringW quantitySymbol;
};

// Sizes of the records of the buffer form.
inline constexpr INT kStyleColumnRecordSize = 284;
inline constexpr INT kStylePartitionRecordSize = 136;
inline constexpr INT kStyleExecutionRecordSize = 8;
inline constexpr INT kStyleRuleRecordSize = 12;
// The version the buffer form is written with; the reader takes those whose tenth is at most 1.
inline constexpr INT kStyleBufferVersion = 10;

// A column's name as the style keeps it: a leading '.' (which the captions of the standard fields
// carry) is dropped, so ".Name" and "Name" are one name.
LPCWSTR StoredColumnName(LPCWSTR name);

class CSpecificationStyle : public ISpecificationStyle {
public:
    CSpecificationStyle();
    ~CSpecificationStyle() override;

    INT CreateDefault(INT type) override;
    HRESULT Load(ITrmStream* stream) override;
    INT LoadFromBuffer(const BYTE* buffer, INT size) override;
    HRESULT Save(ITrmStream* stream) override;
    INT CopyFrom(ISpecificationStyle* other) override;
    void SetName(LPCWSTR name) override { m_name = name; }
    TrmStringW GetName() override { return m_name; }
    void SetType(INT type) override { m_type = type; }
    INT GetType() override { return m_type; }

    INT InsertColumn(INT position, INT id, LPCWSTR name, INT valueType, INT kind) override;
    bool RemoveColumn(INT index) override;
    INT MoveColumn(INT to, INT from) override;
    INT GetColumnCount() override { return m_columns.GetSize(); }
    INT FindColumn(INT id) override;
    INT GetColumnId(INT index) override;
    INT FindColumnByName(LPCWSTR name) override;
    // The first column other than the one of id `except` (-1: none) that `name` names, or -1.
    INT FindOtherColumnByName(LPCWSTR name, INT except);
    TrmStringW GetColumnName(INT id) override;
    bool SetColumnName(INT id, LPCWSTR name) override;
    TrmStringW GetColumnKey(INT id) override;
    bool GetColumnType(INT id, INT& type) override;
    bool GetColumnKind(INT id, INT& kind) override;
    INT GetColumnShown(INT id, INT selector) override;
    bool SetColumnShown(INT id, INT selector, INT value) override;
    INT GetColumnWidth(INT id, INT selector) override;
    bool SetColumnWidth(INT id, INT selector, INT value) override;

    INT InsertPartition(INT position, INT id, LPCWSTR name, INT numbered) override;
    bool RemovePartition(INT index) override;
    INT MovePartition(INT to, INT from) override;
    INT GetPartitionCount() override { return m_partitions.GetSize(); }
    INT FindPartition(INT id) override;
    INT GetPartitionId(INT index) override;
    INT FindPartitionByName(LPCWSTR name) override;
    TrmStringW GetPartitionName(INT id) override;
    bool SetPartitionName(INT id, LPCWSTR name) override;
    INT IsPartitionNumbered(INT id) override;
    bool SetPartitionNumbered(INT id, INT numbered) override;
    TrmStringW GetQuantitySymbol(INT id) override;
    bool SetQuantitySymbol(INT id, const TrmStringW& symbol) override;

    INT GetExecutionCount() override { return m_executions.GetSize(); }
    INT InsertExecution(INT index, const SpcExecution* execution) override;
    bool RemoveExecution(INT index) override;
    INT FindExecution(INT number) override;
    bool GetExecution(INT index, SpcExecution& execution) override;
    bool SetExecution(INT index, const SpcExecution* execution) override;

    INT GetStartNumber() override { return m_startNumber; }
    void SetStartNumber(INT value) override { m_startNumber = value; }
    bool GetNumberingRule(INT partitionId, SpcNumberingRule& rule) override;
    INT SetNumberingRule(INT partitionId, const SpcNumberingRule* rule) override;

    INT SetDataBlock(INT key, const void* bytes, INT length) override;
    INT GetDataBlock(INT key, void* destination, INT size) override;
    INT GetDataBlockCount() override { return m_dataBlocks.GetCount(); }
    TrmPosition GetFirstDataBlockPosition() override { return m_dataBlocks.GetStartPosition(); }
    void GetNextDataBlock(TrmPosition& position, INT& key) override;
    INT SetNamedBlock(LPCWSTR name, const void* bytes, INT length) override;
    INT GetNamedBlock(LPCWSTR name, void* destination, INT size) override;
    INT GetNamedBlockCount() override { return m_namedBlocks.GetCount(); }
    TrmPosition GetFirstNamedBlockPosition() override { return m_namedBlocks.GetStartPosition(); }
    void GetNextNamedBlockName(TrmPosition& position, WCHAR* name) override;

    // The built-in reference text ("by XXXX.XXXXXX.XXXME") shows in the session's language, as
    // the standard partitions do; one the person wrote shows as written.
    TrmStringW GetReferenceText() override;
    void SetReferenceText(const TrmStringW& text) override { m_referenceText = text; }

    // Everything but name, type, start number and reference text.
    void Clear();
    const TrmArray<SpcColumn*>& Columns() const { return m_columns; }
    const TrmArray<SpcPartition*>& Partitions() const { return m_partitions; }
    const TrmArray<SpcExecution>& Executions() const { return m_executions; }
    TrmMapEx<INT, INT, SpcNumberingRule, const SpcNumberingRule&>& Rules() { return m_rules; }
    TrmMapEx<INT, INT, TrmArray<BYTE>, const TrmArray<BYTE>&>& DataBlocks() { return m_dataBlocks; }
    TrmMapEx<TrmStringW, const TrmStringW&, TrmArray<BYTE>, const TrmArray<BYTE>&>& NamedBlocks() {
        return m_namedBlocks;
    }
    void AppendColumn(const SpcColumn& column);
    void AppendPartition(const SpcPartition& partition);
    void AppendExecution(const SpcExecution& execution) { m_executions.Add(execution); }

    // Styles copied from one another number their user fields alike: there one id is one field,
    // renamed or not. A style read from storage or from a file numbers its fields on its own.
    bool NumbersFieldsAs(const CSpecificationStyle& other) const { return m_numbering == other.m_numbering; }
    // A user field this style adds from now on takes an id above `id`, so that values held
    // under `id` never show as the new field's.
    void ReserveFieldId(INT id);

private:
    // The loads read into a staged style seeded with what a read keeps (name, type, start number
    // and reference text, which older layouts do not all carry) and adopt it only when the read
    // succeeded: a cut or damaged input leaves this style as it was.
    void SeedStaged(CSpecificationStyle& staged) const;
    // Takes the read content of `staged` in exchange for its own, without allocating.
    void Adopt(CSpecificationStyle& staged);
    // Keeps the ids of the columns about to go as ids a new field never takes.
    void ReserveColumnIds();
    HRESULT ReadStream(ITrmStream* stream);
    // The content of a stream block of that version, read into this style from scratch.
    HRESULT ReadStreamBlock(ITrmStream* stream, WORD major, WORD minor);
    INT ReadBuffer(const BYTE* buffer, INT size);

    SpcColumn* ColumnOf(INT id);
    SpcPartition* PartitionOf(INT id);
    void AppendStandardColumn(INT row);

    TrmStringW m_name;
    INT m_type = -1;
    TrmArray<SpcColumn*> m_columns;
    TrmArray<SpcPartition*> m_partitions;
    TrmArray<SpcExecution> m_executions;
    INT m_startNumber;
    TrmMapEx<INT, INT, SpcNumberingRule, const SpcNumberingRule&> m_rules;
    TrmMapEx<TrmStringW, const TrmStringW&, TrmArray<BYTE>, const TrmArray<BYTE>&> m_namedBlocks;
    TrmMapEx<INT, INT, TrmArray<BYTE>, const TrmArray<BYTE>&> m_dataBlocks;
    TrmStringW m_referenceText;
    ULONGLONG m_numbering;
    // The largest user-field id this style or a style it was copied from held or reserved: a
    // field deleted in the editor leaves its id to the values records still hold under it.
    INT m_largestFieldId = 1000;
};

// The standard fields and partitions a style is made of, in table order.
struct SpcStandardField {
    INT id;
    UINT caption;
    INT type;
    INT kind;
    INT shownInSpecification;
    INT shownInLeader;
    INT width;
};
struct SpcStandardPartition {
    INT id;
    UINT caption;
    INT numbered;
};
INT GetStandardFieldCount();
SpcStandardField GetStandardField(INT index);
INT GetStandardPartitionCount();
SpcStandardPartition GetStandardPartition(INT index);

// Whether `name` names a column of `style` other than the one of id `except` (-1: none),
// compared as the style keeps names (".Name" is "Name") and as they show in the session. Each
// door that names a column asks this: the editor's Add and Change name, and a style file.
bool ColumnNameTaken(ISpecificationStyle* style, LPCWSTR name, INT except);

// A column that came named as another, and the name it is given.
struct SpcRenamedColumn {
    TrmStringW from;
    TrmStringW to;
};
// Gives each column whose name another column has a name of its own, the first free of
// "Name (2)", "Name (3)" ...: a user field gives way to a standard one, a later column to an
// earlier one. What was renamed, in that order.
std::vector<SpcRenamedColumn> RenameTwinColumns(ISpecificationStyle* style);

// Field keys and captions of the standard and special field ids.
TrmStringW GetFieldKey(INT id);
TrmStringW LookupFieldCaption(INT id);

// The buffer form of a style, as the style file carries it.
TrmArray<BYTE> WriteStyleBuffer(ISpecificationStyle* style);

// A new empty style object owned by the caller (the body of the export CreateSpcStyle).
ISpecificationStyle* NewSpcStyle();
