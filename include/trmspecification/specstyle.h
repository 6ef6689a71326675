// The specification style as other modules hold it: `ISpecificationStyle` with its slot order,
// the execution and numbering records it hands out, and the two settings blocks that live in
// its data blocks (0: table export settings, 4: specification settings) as raw bytes.
#pragma once

#include "tmtyp/objbase.h"
#include "tmtyp/stream.h"
#include "trmtempl.h"
#include "utb/trmstring.h"
#include "win/types.h"

// Style types.
inline constexpr INT kSpcTypeSimple = 0;
// The values are not contiguous: 3 is not defined here, so a test for the range 0 to 4 does not
// prove that a type is one of these.
inline constexpr INT kSpcTypeGroupA = 1;
inline constexpr INT kSpcTypeGroupB = 2;
inline constexpr INT kSpcTypeWiring = 4;

// Keys of the style's data blocks.
inline constexpr INT kSpcBlockTableExport = 0;
inline constexpr INT kSpcBlockSettings = 4;

// Two bytes of padding normally follow `letter`, so compare executions field by field and not as
// raw memory.
struct SpcExecution {
    INT number = 0;
    WCHAR letter = 0;  // 0 = none
};

struct SpcNumberingRule {
    INT continuousCount = 1;
    INT increaseBy = 1;
    INT increaseAfterPartition = 3;
};

// Both settings blocks are read and written whole, field by field, little-endian.
struct SpcTableExportSettings {
    // Two 8-byte ids and six 4-byte integers: 2 * 8 + 6 * 4 = 40. A field added or dropped changes
    // this size and with it the stored layout.
    static constexpr INT kSize = 40;
    LONGLONG firstSheetTemplateId = 0;
    LONGLONG nextSheetTemplateId = 0;
    INT updateExportedSheets = 0;
    INT placeByRectangle = 0;
    INT exportOnClose = 0;
    // This default is not zero, so a zero-filled block does not read as the default settings.
    INT excelForm = 1;
    INT materialOnlyForWd = 0;
    // Counts towards `kSize`: without these four bytes the fields would fill only 36.
    INT reserved = 0;

    // Assigns a fresh object, which brings back the member defaults and not zeros: `excelForm`
    // becomes 1 again.
    void Clear() { *this = SpcTableExportSettings(); }
    // The array reference accepts only a buffer declared with exactly `kSize` bytes, so a wrong
    // length fails to compile and needs no check at run time.
    void ToBytes(BYTE (&bytes)[kSize]) const;
    void FromBytes(const BYTE (&bytes)[kSize]);
};

struct SpcStyleSettings {
    // Seventeen 4-byte integers: 17 * 4 = 68. The order of the fields is part of the stored
    // format, so moving one changes the meaning of blocks already saved.
    static constexpr INT kSize = 68;
    INT EmptyLinesBetweenPartitions = 3;
    INT GroupByGost = 0;
    INT OutputThroughLine = 0;
    INT ShowPartitionNames = 1;
    INT ExportUnclassifiedItems = 0;
    INT SkipLineOnNumberingBreak = 1;
    INT SkipLineAfterGroup = 1;
    INT ZoneExportTarget = 1;
    INT FormatExportTarget = 1;
    // The one negative default. In the block it is the bytes FF FF FF FF, so it has to be read
    // back as a signed value.
    INT MassDigits = -1;
    INT SkipFirstAndLastLines = 1;
    INT WrapToNextLine = 1;
    INT SkipLineAfterPartitionName = 1;
    INT OutputAtSameLevel = 0;
    INT AutofillZone = 1;
    INT SortZones = 0;
    INT ShowZoneLocationSheet = 0;

    void ToBytes(BYTE (&bytes)[kSize]) const;
    void FromBytes(const BYTE (&bytes)[kSize]);
};

// Selector of the column flags and widths: the specification (any non-zero value) or the leader.
inline constexpr INT kSpcInSpecification = 1;
inline constexpr INT kSpcInLeader = 0;

// Callers reach these methods by their place in the virtual table. Inserting, removing or
// reordering one shifts the slots after it, and modules built against the old order would then
// call the wrong method.
class ISpecificationStyle : public ITObject {
public:
    virtual INT CreateDefault(INT type) = 0;
    // `Load` and `Save` answer an HRESULT, where S_OK is 0, so test them with SUCCEEDED or FAILED
    // and not as a truth value.
    virtual HRESULT Load(ITrmStream* stream) = 0;
    // The buffer form; `size` bytes are readable, nothing beyond them is read.
    virtual INT LoadFromBuffer(const BYTE* buffer, INT size) = 0;
    virtual HRESULT Save(ITrmStream* stream) = 0;
    virtual INT CopyFrom(ISpecificationStyle* other) = 0;
    virtual void SetName(LPCWSTR name) = 0;
    virtual TrmStringW GetName() = 0;
    virtual void SetType(INT type) = 0;
    virtual INT GetType() = 0;

    virtual INT InsertColumn(INT position, INT id, LPCWSTR name, INT valueType, INT kind) = 0;
    // Takes a position in the column order, while the name, type, width and visibility methods
    // take a column's id. Both are INT, so the compiler does not notice a mix-up.
    virtual bool RemoveColumn(INT index) = 0;
    // The destination comes first: `MoveColumn(0, 2)` names 2 as the source and 0 as the target.
    virtual INT MoveColumn(INT to, INT from) = 0;
    virtual INT GetColumnCount() = 0;
    virtual INT FindColumn(INT id) = 0;
    virtual INT GetColumnId(INT index) = 0;
    virtual INT FindColumnByName(LPCWSTR name) = 0;
    virtual TrmStringW GetColumnName(INT id) = 0;
    virtual bool SetColumnName(INT id, LPCWSTR name) = 0;
    virtual TrmStringW GetColumnKey(INT id) = 0;
    virtual bool GetColumnType(INT id, INT& type) = 0;
    virtual bool GetColumnKind(INT id, INT& kind) = 0;
    virtual INT GetColumnShown(INT id, INT selector) = 0;
    virtual bool SetColumnShown(INT id, INT selector, INT value) = 0;
    virtual INT GetColumnWidth(INT id, INT selector) = 0;
    virtual bool SetColumnWidth(INT id, INT selector, INT value) = 0;

    virtual INT InsertPartition(INT position, INT id, LPCWSTR name, INT numbered) = 0;
    virtual bool RemovePartition(INT index) = 0;
    // Destination first, as in `MoveColumn`.
    virtual INT MovePartition(INT to, INT from) = 0;
    virtual INT GetPartitionCount() = 0;
    virtual INT FindPartition(INT id) = 0;
    virtual INT GetPartitionId(INT index) = 0;
    virtual INT FindPartitionByName(LPCWSTR name) = 0;
    virtual TrmStringW GetPartitionName(INT id) = 0;
    virtual bool SetPartitionName(INT id, LPCWSTR name) = 0;
    virtual INT IsPartitionNumbered(INT id) = 0;
    virtual bool SetPartitionNumbered(INT id, INT numbered) = 0;
    virtual TrmStringW GetQuantitySymbol(INT id) = 0;
    virtual bool SetQuantitySymbol(INT id, const TrmStringW& symbol) = 0;

    virtual INT GetExecutionCount() = 0;
    virtual INT InsertExecution(INT index, const SpcExecution* execution) = 0;
    virtual bool RemoveExecution(INT index) = 0;
    virtual INT FindExecution(INT number) = 0;
    virtual bool GetExecution(INT index, SpcExecution& execution) = 0;
    virtual bool SetExecution(INT index, const SpcExecution* execution) = 0;

    virtual INT GetStartNumber() = 0;
    virtual void SetStartNumber(INT value) = 0;
    // Keyed by the partition's id, not its index, so convert an index with `GetPartitionId` first.
    virtual bool GetNumberingRule(INT partitionId, SpcNumberingRule& rule) = 0;
    virtual INT SetNumberingRule(INT partitionId, const SpcNumberingRule* rule) = 0;

    virtual INT SetDataBlock(INT key, const void* bytes, INT length) = 0;
    virtual INT GetDataBlock(INT key, void* destination, INT size) = 0;
    virtual INT GetDataBlockCount() = 0;
    // Start of a walk: pass the position to `GetNextDataBlock`, which takes it by reference and
    // hands out only the key. The bytes are then fetched with `GetDataBlock`.
    virtual TrmPosition GetFirstDataBlockPosition() = 0;
    virtual void GetNextDataBlock(TrmPosition& position, INT& key) = 0;
    virtual INT SetNamedBlock(LPCWSTR name, const void* bytes, INT length) = 0;
    virtual INT GetNamedBlock(LPCWSTR name, void* destination, INT size) = 0;
    virtual INT GetNamedBlockCount() = 0;
    virtual TrmPosition GetFirstNamedBlockPosition() = 0;
    virtual void GetNextNamedBlockName(TrmPosition& position, WCHAR* name) = 0;

    virtual TrmStringW GetReferenceText() = 0;
    virtual void SetReferenceText(const TrmStringW& text) = 0;
};

// The settings blocks of a style: over the defaults, a stored block of the right size replaces
// them whole.
SpcStyleSettings ReadStyleSettings(ISpecificationStyle* style);
// Takes the full set of settings. To change one field, start from `ReadStyleSettings`, alter the
// field and write the result; starting from a new `SpcStyleSettings` would put the other sixteen
// back to their defaults.
void WriteStyleSettings(ISpecificationStyle* style, const SpcStyleSettings& settings);
