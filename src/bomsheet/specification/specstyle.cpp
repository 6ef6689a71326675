/*
 * Keeps the style of a specification in memory: ordered columns and partitions, executions,
 * numbering rules and raw data blocks, with built-in tables for the standard columns and
 * partitions. Callers mostly name a column or partition by id, which a search turns into a place
 * in the list; removing and moving work by place. The lists hold plain pointers they own, so an
 * entry stays in a unique_ptr until the list has it and is deleted on removal or in Clear.
 * CreateDefault fills a style from a stored one or from the tables, CopyFrom from another style.
 * Names are kept as given and translated only when shown, so searches by name try both forms.
 */
#include "specstyle.h"

#include <cstring>
#include <memory>

#include "bomsheetmodule.h"
#include "resource.h"
#include "stylestorage.h"

namespace {

// One built-in column. `key` is the fixed text that GetFieldKey gives in any language, `caption`
// the string resource for the name shown; type, kind and the two shown flags go into the column as
// they stand, and `width` is used for both of its widths.
struct StandardField {
    INT id;
    const WCHAR* key;
    UINT caption;
    INT type;
    INT kind;
    INT shownInSpecification;
    INT shownInLeader;
    INT width;
};

// The order of the rows is the order of the columns in a new style, and it isn't the order of the
// ids: row 8 has id 11. CreateDefault goes by row number and the lookups go by id, so a row put in
// or moved here changes new styles.
constexpr StandardField kStandardFields[] = {
    {0, u"Partition", 57730, 1, 2, 0, 1, 85},      {1, u"Format", 57736, 9, 0, 1, 0, 30},
    {2, u"Zone", 57737, 9, 1, 1, 1, 30},           {3, u"Position", 57732, 1, 0, 1, 0, 30},
    {4, u"Mark", 57733, 9, 0, 1, 1, 160},          {5, u"Name", 57734, 9, 4, 1, 1, 240},
    {6, u"Count", 57738, 3, 0, 1, 1, 50},          {7, u"Note", 57739, 9, 0, 1, 1, 60},
    {11, u"Performance", 57735, 1, 2, 0, 1, 100},  {8, u"Mass", 57740, 3, 0, 1, 1, 90},
    {9, u"Purchase", 57741, 8, 0, 0, 1, 25},       {10, u"Material", 57742, 9, 0, 0, 1, 150},
    {12, u"File", 57743, 11, 1, 0, 1, 150},        {25, u"ShowCount", 5, 8, 0, 0, 1, 25},
    {27, u"AdditionalPartition", 25, 1, 2, 0, 1, 45},
};
// The place of the Performance row in the table above; it has to follow when rows before it are
// added or taken out.
constexpr INT kPerformanceRow = 8;

struct StandardPartition {
    INT id;
    UINT caption;
    INT numbered;
};

constexpr StandardPartition kStandardPartitions[] = {
    {0, 57767, 0}, {1, 57768, 1}, {2, 57769, 1}, {3, 57770, 1},
    {4, 57771, 1}, {5, 57772, 1}, {6, 57773, 1}, {7, 57774, 0},
};

struct SpecialKey {
    INT id;
    const WCHAR* key;
};

// Ids that have a key but no row among the standard fields, so CreateDefault makes no columns of
// them.
constexpr SpecialKey kSpecialKeys[] = {{14, u"TRMGost"}, {15, u"TRMKod"}, {16, u"TRMParam"}, {18, u"SortOrder"}, {999, u"KPXID"}};

// Indexed by style type, 0 to 4. Type 3 has no name, and its 0 is never loaded because
// CreateDefault leaves that type out of `named`.
constexpr UINT kTypeCaptions[] = {57707, 57708, 57709, 0, 27};

// Each style made or read numbers its fields on its own; copies share the number.
ULONGLONG NewFieldNumbering() {
    static ULONGLONG last = 0;
    return ++last;
}

// A style keeps the names of its standard fields and partitions in the language it was made
// in (the seed's templates are English): they show in the session's language, while names the
// person gave show as given.
TrmStringW ShownColumnName(const SpcColumn& column) {
    // User columns have no row in the table, so their names come back unchanged.
    for (const StandardField& row : kStandardFields) {
        if (row.id == column.id)
            return SessionText(column.name, row.caption);
    }
    return column.name;
}

TrmStringW ShownPartitionName(const SpcPartition& partition) {
    for (const StandardPartition& row : kStandardPartitions) {
        if (row.id == partition.id)
            return SessionText(partition.name, row.caption);
    }
    return partition.name;
}

// The count itself is allowed and means the end: with 5 entries, -1 becomes 0 and 99 becomes 5.
INT ClampPosition(INT position, INT count) {
    return position < 0 ? 0 : (position > count ? count : position);
}

// `to` is a gap counted before the move, from 0 (in front) to the count (behind the last). Once
// the entry is out, the gaps behind it move down by one: with from 1 and to 4, the entry goes in
// at 3, just before the one that was at 4. Places out of range give -1 and change nothing.
template <class T>
INT MoveEntry(TrmArray<T*>& list, INT to, INT from) {
    const INT count = list.GetSize();
    if (from < 0 || from >= count || to < 0 || to > count)
        return -1;
    // Both gaps next to the entry leave it where it is.
    if (to == from || to == from + 1)
        return to;
    // RemoveAt drops only the pointer, so the entry lives on and goes back in without a copy.
    T* entry = list.ElementAt(from);
    list.RemoveAt(from);
    const INT target = from < to ? to - 1 : to;
    list.InsertAt(target, entry);
    return target;
}

// Returns the full length of the block however much was copied, so a caller can ask for the size
// with a null destination or size 0. A size below 0 copies everything; size 4 on a block of 10
// bytes copies 4 and returns 10.
INT CopyBlock(const TrmArray<BYTE>& block, void* destination, INT size) {
    const INT length = block.GetSize();
    if (destination && size != 0) {
        const INT count = size < 0 || size > length ? length : size;
        if (count > 0)
            std::memcpy(destination, block.GetData(), static_cast<std::size_t>(count));
    }
    return length;
}

// The old bytes go first, so a null pointer or a length of 0 or less leaves an empty block behind.
void StoreBlock(TrmArray<BYTE>& block, const void* bytes, INT length) {
    block.RemoveAll();
    if (length <= 0 || !bytes)
        return;
    block.SetSize(length);
    std::memcpy(block.GetData(), bytes, static_cast<std::size_t>(length));
}

}  // namespace

// Takes off one leading dot (".Mass" becomes "Mass") and turns null into an empty text. Names are
// passed through here both when stored and when searched for, so the two agree. The result points
// into `name` and lives no longer than it does.
LPCWSTR StoredColumnName(LPCWSTR name) {
    return name && name[0] == u'.' ? name + 1 : (name ? name : u"");
}

TrmStringW GetFieldKey(INT id) {
    for (const SpecialKey& special : kSpecialKeys) {
        if (special.id == id)
            return special.key;
    }
    for (const StandardField& row : kStandardFields) {
        if (row.id == id)
            return row.key;
    }
    return TrmStringW();
}

TrmStringW LookupFieldCaption(INT id) {
    // These ids have no caption resource and show their key instead. 18 has a key too but isn't in
    // this test, so its caption is empty.
    if (id == 14 || id == 15 || id == 16 || id == 999)
        return GetFieldKey(id);
    for (const StandardField& row : kStandardFields) {
        if (row.id == id)
            return LoadModuleString(row.caption);
    }
    return TrmStringW();
}

ISpecificationStyle* NewSpcStyle() {
    return new CSpecificationStyle;
}

// The flag test for the start number is the same as in GetNumberingRule; a change to one default
// belongs in the other as well.
CSpecificationStyle::CSpecificationStyle()
    : m_startNumber((PlatformFlagsWord() & 0x20000000u) ? 3 : 1),
      m_referenceText(LoadModuleString(23)),
      m_numbering(NewFieldNumbering()) {}

CSpecificationStyle::~CSpecificationStyle() {
    Clear();
}

// Empties the lists and maps but keeps the name, type, reference text, start number and field
// numbering; callers that refill the style set those themselves.
void CSpecificationStyle::Clear() {
    // Has to come before the columns are deleted, because their ids are gone afterwards and a new
    // user column could then get an id that an old one had.
    ReserveColumnIds();
    for (INT i = 0; i < m_columns.GetSize(); ++i)
        delete m_columns.ElementAt(i);
    m_columns.RemoveAll();
    for (INT i = 0; i < m_partitions.GetSize(); ++i)
        delete m_partitions.ElementAt(i);
    m_partitions.RemoveAll();
    m_executions.RemoveAll();
    m_dataBlocks.RemoveAll();
    m_namedBlocks.RemoveAll();
    m_rules.RemoveAll();
}

// Only ever raises the mark, so the order of the calls doesn't matter.
void CSpecificationStyle::ReserveFieldId(INT id) {
    m_largestFieldId = id > m_largestFieldId ? id : m_largestFieldId;
}

void CSpecificationStyle::ReserveColumnIds() {
    for (INT i = 0; i < m_columns.GetSize(); ++i)
        ReserveFieldId(m_columns.ElementAt(i)->id);
}

// Adds the column at the end as given, with no test for an id already in the list, unlike
// InsertColumn.
void CSpecificationStyle::AppendColumn(const SpcColumn& column) {
    auto copy = std::make_unique<SpcColumn>(column);
    copy->name = StoredColumnName(column.name);
    m_columns.Add(copy.get());
    copy.release();  // the list owns it once the add went through
}

void CSpecificationStyle::AppendPartition(const SpcPartition& partition) {
    auto copy = std::make_unique<SpcPartition>(partition);
    m_partitions.Add(copy.get());
    copy.release();
}

INT GetStandardFieldCount() {
    return static_cast<INT>(std::size(kStandardFields));
}

// The index isn't checked; it has to be from 0 to GetStandardFieldCount() - 1.
SpcStandardField GetStandardField(INT index) {
    const StandardField& f = kStandardFields[index];
    return {f.id, f.caption, f.type, f.kind, f.shownInSpecification, f.shownInLeader, f.width};
}

INT GetStandardPartitionCount() {
    return static_cast<INT>(std::size(kStandardPartitions));
}

SpcStandardPartition GetStandardPartition(INT index) {
    const StandardPartition& p = kStandardPartitions[index];
    return {p.id, p.caption, p.numbered};
}

// If the style already has the id, InsertColumn refuses and ColumnOf finds the column that is
// there. The pointer is thus not null in either case, and the settings below are written to that
// column.
void CSpecificationStyle::AppendStandardColumn(INT row) {
    const StandardField& field = kStandardFields[row];
    InsertColumn(m_columns.GetSize(), field.id, LoadModuleString(field.caption), field.type, field.kind);
    SpcColumn* column = ColumnOf(field.id);
    column->shownInSpecification = field.shownInSpecification;
    column->shownInLeader = field.shownInLeader;
    column->widthInSpecification = field.width;
    column->widthInLeader = field.width;
}

TrmStringW CSpecificationStyle::GetReferenceText() {
    return SessionText(m_referenceText, IDS_REFERENCE_TEXT);
}

// A stored style with the name of the type wins over the tables. Otherwise the tables give eight
// columns; types 1 and 2 get Performance as a ninth, and type 4 gets AdditionalPartition. Type -1
// makes a style with no columns, partitions or executions.
INT CSpecificationStyle::CreateDefault(INT type) {
    Clear();
    const bool named = type == 0 || type == 1 || type == 2 || type == 4;
    if (named) {
        if (ISpecificationStyle* stored = LoadStyleByName(LoadModuleString(kTypeCaptions[type]), nullptr)) {
            // CopyFrom takes over the stored style's type and name as well, which is why SetType
            // isn't called on this path.
            CopyFrom(stored);
            stored->Release();
            return 1;
        }
    }
    SetType(type);
    if (type == -1)
        return 1;
    // Rows 0 to 7 go in; Performance is passed over here, so that types 1 and 2 get it last.
    for (INT row = 0; row <= kPerformanceRow; ++row) {
        if (row != kPerformanceRow)
            AppendStandardColumn(row);
    }
    for (const StandardPartition& partition : kStandardPartitions)
        InsertPartition(m_partitions.GetSize(), partition.id, LoadModuleString(partition.caption), partition.numbered);
    for (INT number = 0; number < 3; ++number)
        m_executions.Add(SpcExecution{number, 0});
    if (named)
        m_name = LoadModuleString(kTypeCaptions[type]);
    if (type == 1 || type == 2)
        AppendStandardColumn(kPerformanceRow);
    if (type == 4) {
        // Found by its id rather than by a row number, so the rows behind Performance may change
        // places.
        for (INT row = kPerformanceRow + 1; row < static_cast<INT>(std::size(kStandardFields)); ++row) {
            if (kStandardFields[row].id == 27)
                AppendStandardColumn(row);
        }
    }
    return 1;
}

// Replaces everything with copies of the other style's content. The result is 1 even when nothing
// is copied, that is for null, for another class of style and for the style itself.
INT CSpecificationStyle::CopyFrom(ISpecificationStyle* other) {
    auto* source = dynamic_cast<CSpecificationStyle*>(other);
    // Without the test for itself, Clear would empty the source before it is read.
    if (!source || source == this)
        return 1;
    Clear();
    m_numbering = source->m_numbering;
    // Raises the mark instead of setting it: with 1005 here and 1002 in the source it stays 1005,
    // so ids used in this style before the copy aren't given out again.
    ReserveFieldId(source->m_largestFieldId);
    m_name = source->m_name;
    m_type = source->m_type;
    m_referenceText = source->m_referenceText;
    for (INT i = 0; i < source->m_columns.GetSize(); ++i) {
        auto column = std::make_unique<SpcColumn>(*source->m_columns.ElementAt(i));
        m_columns.Add(column.get());
        column.release();
    }
    for (INT i = 0; i < source->m_partitions.GetSize(); ++i) {
        auto partition = std::make_unique<SpcPartition>(*source->m_partitions.ElementAt(i));
        m_partitions.Add(partition.get());
        partition.release();
    }
    m_executions = source->m_executions;
    TrmPosition position = source->m_dataBlocks.GetStartPosition();
    while (position) {
        INT* key;
        TrmArray<BYTE>* block;
        source->m_dataBlocks.GetNextAssoc(position, key, block);
        m_dataBlocks[*key] = *block;
    }
    position = source->m_namedBlocks.GetStartPosition();
    while (position) {
        TrmStringW* name;
        TrmArray<BYTE>* block;
        source->m_namedBlocks.GetNextAssoc(position, name, block);
        m_namedBlocks[*name] = *block;
    }
    m_startNumber = source->m_startNumber;
    position = source->m_rules.GetStartPosition();
    while (position) {
        INT* key;
        SpcNumberingRule* rule;
        source->m_rules.GetNextAssoc(position, key, rule);
        m_rules[*key] = *rule;
    }
    return 1;
}

// Null for an unknown id. The pointer belongs to the list and ends with the column, so it mustn't
// be kept across a removal or Clear.
SpcColumn* CSpecificationStyle::ColumnOf(INT id) {
    const INT index = FindColumn(id);
    return index < 0 ? nullptr : m_columns.ElementAt(index);
}

SpcPartition* CSpecificationStyle::PartitionOf(INT id) {
    const INT index = FindPartition(id);
    return index < 0 ? nullptr : m_partitions.ElementAt(index);
}

// Returns the id of the new column, or -1 if the given id is already taken. A position out of
// range is moved to the nearest end.
INT CSpecificationStyle::InsertColumn(INT position, INT id, LPCWSTR name, INT valueType, INT kind) {
    if (id == -1) {
        // An id given by the caller isn't noted when its column goes in, so the present columns
        // are counted first. The new id lies above all of them and above those removed: after 1003
        // was the largest and has been removed, the next is 1004.
        ReserveColumnIds();
        id = m_largestFieldId + 1;
    } else if (FindColumn(id) >= 0) {
        return -1;
    }
    auto column = std::make_unique<SpcColumn>();
    column->id = id;
    column->name = StoredColumnName(name);
    column->type = valueType;
    column->kind = kind;
    m_columns.InsertAt(ClampPosition(position, m_columns.GetSize()), column.get());
    column.release();
    return id;
}

bool CSpecificationStyle::RemoveColumn(INT index) {
    if (index < 0 || index >= m_columns.GetSize())
        return false;
    // Noted while the column still exists, so that its id isn't given to a later column.
    ReserveFieldId(m_columns.ElementAt(index)->id);
    delete m_columns.ElementAt(index);
    m_columns.RemoveAt(index);
    return true;
}

INT CSpecificationStyle::MoveColumn(INT to, INT from) {
    return MoveEntry(m_columns, to, from);
}

INT CSpecificationStyle::FindColumn(INT id) {
    for (INT i = 0; i < m_columns.GetSize(); ++i) {
        if (m_columns.ElementAt(i)->id == id)
            return i;
    }
    return -1;
}

INT CSpecificationStyle::GetColumnId(INT index) {
    return index < 0 || index >= m_columns.GetSize() ? -1 : m_columns.ElementAt(index)->id;
}

INT CSpecificationStyle::FindColumnByName(LPCWSTR name) {
    return FindOtherColumnByName(name, -1);
}

// Gives the id of the first column, in list order, whose stored or shown name fits, and -1 if
// there is none. Trying both finds a standard column by the name it was made with and by its name
// in the session's language.
INT CSpecificationStyle::FindOtherColumnByName(LPCWSTR name, INT except) {
    const LPCWSTR wanted = StoredColumnName(name);
    for (INT i = 0; i < m_columns.GetSize(); ++i) {
        const SpcColumn& column = *m_columns.ElementAt(i);
        if (column.id != except && (column.name == wanted || ShownColumnName(column) == wanted))
            return column.id;
    }
    return -1;
}

// A style of another class can't be searched this way and counts as having no such name.
bool ColumnNameTaken(ISpecificationStyle* style, LPCWSTR name, INT except) {
    auto* columns = dynamic_cast<CSpecificationStyle*>(style);
    return columns && columns->FindOtherColumnByName(name, except) >= 0;
}

namespace {

// Numbers start at 2, as the column that keeps the plain name is the first: "Mass" gives "Mass
// (2)", then "Mass (3)". A style has a limited number of columns, so a free number is always
// reached.
TrmStringW FreeColumnName(ISpecificationStyle* style, const TrmStringW& name, INT id) {
    for (INT number = 2;; ++number) {
        TrmStringW candidate;
        candidate.Format(u"%s (%i)", name.GetString(), number);
        if (!ColumnNameTaken(style, candidate.GetString(), id))
            return candidate;
    }
}

}  // namespace

// Returns old and new names in the order of renaming. With "Mark" on columns 4, 1000 and 1001,
// 1001 becomes "Mark (2)" and 1000 "Mark (3)"; column 4 is then alone with the name and keeps it.
std::vector<SpcRenamedColumn> RenameTwinColumns(ISpecificationStyle* style) {
    std::vector<SpcRenamedColumn> renamed;
    if (!style)
        return renamed;
    // The columns that give way first: user fields, then standard ones, each from the last.
    std::vector<INT> order;
    for (bool user : {true, false}) {
        for (INT i = style->GetColumnCount() - 1; i >= 0; --i) {
            if ((style->GetColumnId(i) >= 1000) == user)
                order.push_back(style->GetColumnId(i));
        }
    }
    for (INT id : order) {
        // The name is compared only now, after the renames before it, so the last column left with
        // a name no longer has a twin. Empty names don't count as twins.
        const TrmStringW name = style->GetColumnName(id);
        if (name.IsEmpty() || !ColumnNameTaken(style, name.GetString(), id))
            continue;
        const TrmStringW free = FreeColumnName(style, name, id);
        style->SetColumnName(id, free.GetString());
        renamed.push_back({name, free});
    }
    return renamed;
}

// A standard field with an empty name, or with no column in this style, still gets its built-in
// caption. Ids from 1000 on are user fields, which have none, and give an empty text.
TrmStringW CSpecificationStyle::GetColumnName(INT id) {
    SpcColumn* column = ColumnOf(id);
    if (column && !column->name.IsEmpty())
        return ShownColumnName(*column);
    return id < 1000 ? LookupFieldCaption(id) : TrmStringW();
}

// Names already in use are accepted here; a caller that wants them distinct asks ColumnNameTaken
// first or runs RenameTwinColumns afterwards.
bool CSpecificationStyle::SetColumnName(INT id, LPCWSTR name) {
    SpcColumn* column = ColumnOf(id);
    if (!column)
        return false;
    column->name = StoredColumnName(name);
    return true;
}

// User fields make their key from the id, so 1000 gives "UserField1000" and renaming the column
// doesn't change it.
TrmStringW CSpecificationStyle::GetColumnKey(INT id) {
    if (id < 1000)
        return GetFieldKey(id);
    TrmStringW key;
    key.Format(u"UserField%i", id);
    return key;
}

// For an unknown id `type` keeps the value the caller put in.
bool CSpecificationStyle::GetColumnType(INT id, INT& type) {
    SpcColumn* column = ColumnOf(id);
    if (column)
        type = column->type;
    return column != nullptr;
}

bool CSpecificationStyle::GetColumnKind(INT id, INT& kind) {
    SpcColumn* column = ColumnOf(id);
    if (column)
        kind = column->kind;
    return column != nullptr;
}

// In this method and the three after it, a selector other than 0 means the specification and 0 the
// leader. An unknown column reads as 0, the same as one not shown.
INT CSpecificationStyle::GetColumnShown(INT id, INT selector) {
    SpcColumn* column = ColumnOf(id);
    return !column ? 0 : (selector ? column->shownInSpecification : column->shownInLeader);
}

bool CSpecificationStyle::SetColumnShown(INT id, INT selector, INT value) {
    SpcColumn* column = ColumnOf(id);
    if (!column)
        return false;
    (selector ? column->shownInSpecification : column->shownInLeader) = value;
    return true;
}

INT CSpecificationStyle::GetColumnWidth(INT id, INT selector) {
    SpcColumn* column = ColumnOf(id);
    return !column ? 0 : (selector ? column->widthInSpecification : column->widthInLeader);
}

bool CSpecificationStyle::SetColumnWidth(INT id, INT selector, INT value) {
    SpcColumn* column = ColumnOf(id);
    if (!column)
        return false;
    (selector ? column->widthInSpecification : column->widthInLeader) = value;
    return true;
}

// New ids begin at 101, clear of the built-in 0 to 7, and follow the largest id now in the list:
// with 101 and 105 present the next is 106. A given id that is already taken returns -1.
INT CSpecificationStyle::InsertPartition(INT position, INT id, LPCWSTR name, INT numbered) {
    if (id == -1) {
        INT largest = 100;
        for (INT i = 0; i < m_partitions.GetSize(); ++i)
            largest = m_partitions.ElementAt(i)->id > largest ? m_partitions.ElementAt(i)->id : largest;
        id = largest + 1;
    } else if (FindPartition(id) >= 0) {
        return -1;
    }
    auto partition = std::make_unique<SpcPartition>();
    partition->id = id;
    partition->name = name;
    partition->numbered = numbered;
    m_partitions.InsertAt(ClampPosition(position, m_partitions.GetSize()), partition.get());
    partition.release();
    return id;
}

bool CSpecificationStyle::RemovePartition(INT index) {
    if (index < 0 || index >= m_partitions.GetSize())
        return false;
    // The list only drops its pointer, so the partition has to be deleted before its place is
    // removed.
    delete m_partitions.ElementAt(index);
    m_partitions.RemoveAt(index);
    return true;
}

INT CSpecificationStyle::MovePartition(INT to, INT from) {
    return MoveEntry(m_partitions, to, from);
}

INT CSpecificationStyle::FindPartition(INT id) {
    for (INT i = 0; i < m_partitions.GetSize(); ++i) {
        if (m_partitions.ElementAt(i)->id == id)
            return i;
    }
    return -1;
}

INT CSpecificationStyle::GetPartitionId(INT index) {
    return index < 0 || index >= m_partitions.GetSize() ? -1 : m_partitions.ElementAt(index)->id;
}

// Like the search for columns it tries the stored and the shown name, but a leading dot counts as
// part of the name. Null searches for an empty name.
INT CSpecificationStyle::FindPartitionByName(LPCWSTR name) {
    const TrmStringW wanted(name ? name : u"");
    for (INT i = 0; i < m_partitions.GetSize(); ++i) {
        const SpcPartition& partition = *m_partitions.ElementAt(i);
        if (partition.name == wanted || ShownPartitionName(partition) == wanted)
            return partition.id;
    }
    return -1;
}

TrmStringW CSpecificationStyle::GetPartitionName(INT id) {
    SpcPartition* partition = PartitionOf(id);
    return partition ? ShownPartitionName(*partition) : TrmStringW();
}

bool CSpecificationStyle::SetPartitionName(INT id, LPCWSTR name) {
    SpcPartition* partition = PartitionOf(id);
    if (partition)
        partition->name = name;
    return partition != nullptr;
}

// An unknown partition reads as not numbered.
INT CSpecificationStyle::IsPartitionNumbered(INT id) {
    SpcPartition* partition = PartitionOf(id);
    return partition ? partition->numbered : 0;
}

bool CSpecificationStyle::SetPartitionNumbered(INT id, INT numbered) {
    SpcPartition* partition = PartitionOf(id);
    if (partition)
        partition->numbered = numbered;
    return partition != nullptr;
}

TrmStringW CSpecificationStyle::GetQuantitySymbol(INT id) {
    SpcPartition* partition = PartitionOf(id);
    return partition ? partition->quantitySymbol : TrmStringW();
}

bool CSpecificationStyle::SetQuantitySymbol(INT id, const TrmStringW& symbol) {
    SpcPartition* partition = PartitionOf(id);
    if (partition)
        partition->quantitySymbol = symbol;
    return partition != nullptr;
}

// Executions are held by value, so the caller keeps its own. An index out of range is moved to the
// nearest end here, whereas SetExecution refuses it.
INT CSpecificationStyle::InsertExecution(INT index, const SpcExecution* execution) {
    if (!execution)
        return 0;
    m_executions.InsertAt(ClampPosition(index, m_executions.GetSize()), *execution);
    return 1;
}

bool CSpecificationStyle::RemoveExecution(INT index) {
    if (index < 0 || index >= m_executions.GetSize())
        return false;
    m_executions.RemoveAt(index);
    return true;
}

// Gives the place in the list, not the number. Nothing here stops two executions from having the
// same number; the first one is found.
INT CSpecificationStyle::FindExecution(INT number) {
    for (INT i = 0; i < m_executions.GetSize(); ++i) {
        if (m_executions.ElementAt(i).number == number)
            return i;
    }
    return -1;
}

bool CSpecificationStyle::GetExecution(INT index, SpcExecution& execution) {
    if (index < 0 || index >= m_executions.GetSize())
        return false;
    execution = m_executions.ElementAt(index);
    return true;
}

bool CSpecificationStyle::SetExecution(INT index, const SpcExecution* execution) {
    if (!execution || index < 0 || index >= m_executions.GetSize())
        return false;
    m_executions.ElementAt(index) = *execution;
    return true;
}

bool CSpecificationStyle::GetNumberingRule(INT partitionId, SpcNumberingRule& rule) {
    // Filled in before the lookup, so that a partition without a rule of its own still yields
    // values to number with; the result tells whether a rule was found.
    rule = SpcNumberingRule{1, 1, (PlatformFlagsWord() & 0x20000000u) ? 3 : 1};
    return m_rules.Lookup(partitionId, rule);
}

// A null rule changes nothing, and the result is 1 all the same.
INT CSpecificationStyle::SetNumberingRule(INT partitionId, const SpcNumberingRule* rule) {
    if (rule)
        m_rules[partitionId] = *rule;
    return 1;
}

// Creates the entry if the key is new. With no bytes an empty block stays under the key and still
// turns up when the keys are walked.
INT CSpecificationStyle::SetDataBlock(INT key, const void* bytes, INT length) {
    StoreBlock(m_dataBlocks[key], bytes, length);
    return 1;
}

// 0 stands for an absent block and for an empty one; the destination is left as it was in both
// cases.
INT CSpecificationStyle::GetDataBlock(INT key, void* destination, INT size) {
    const TrmArray<BYTE>* block = m_dataBlocks.PLookup(key);
    return block ? CopyBlock(*block, destination, size) : 0;
}

// Moves `position` on to the next block; `key` changes only if there was an entry to report.
void CSpecificationStyle::GetNextDataBlock(TrmPosition& position, INT& key) {
    INT* keyAddress;
    TrmArray<BYTE>* block;
    m_dataBlocks.GetNextAssoc(position, keyAddress, block);
    if (keyAddress)
        key = *keyAddress;
}

INT CSpecificationStyle::SetNamedBlock(LPCWSTR name, const void* bytes, INT length) {
    StoreBlock(m_namedBlocks[TrmStringW(name)], bytes, length);
    return 1;
}

INT CSpecificationStyle::GetNamedBlock(LPCWSTR name, void* destination, INT size) {
    const TrmArray<BYTE>* block = m_namedBlocks.PLookup(TrmStringW(name));
    return block ? CopyBlock(*block, destination, size) : 0;
}

// The buffer must have room for 256 characters: a longer key is cut to 255 and a closing zero
// added. The position moves on even when `name` is null.
void CSpecificationStyle::GetNextNamedBlockName(TrmPosition& position, WCHAR* name) {
    TrmStringW* key;
    TrmArray<BYTE>* block;
    m_namedBlocks.GetNextAssoc(position, key, block);
    if (!key || !name)
        return;
    const INT length = key->GetLength() > 255 ? 255 : key->GetLength();
    std::memcpy(name, key->GetString(), static_cast<std::size_t>(length) * sizeof(WCHAR));
    name[length] = 0;
}
