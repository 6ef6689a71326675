// The two persisted forms of a style: the versioned stream (2.2) and the older flat buffer.
#include <cstring>
#include <type_traits>
#include <utility>

#include "flatbuffer.h"
#include "specstyle.h"
#include "streamio.h"

namespace {

// A style is of one of the specification types; a stored number of none is damage.
bool IsSpecificationType(INT type) {
    return type == kSpcTypeSimple || type == kSpcTypeGroupA || type == kSpcTypeGroupB || type == kSpcTypeWiring;
}

// Save writes this version and ReadStream refuses a higher major. The minor decides which trailing
// fields are read, so a new field goes at the end, with a higher minor and a test of its own.
constexpr WORD kStyleMajor = 2;
constexpr WORD kStyleMinor = 2;
constexpr HRESULT kStyleNewerVersion = static_cast<HRESULT>(0x8004BA1C);

// Three little-endian INTs at bytes 0, 4 and 8, the same in both persisted forms.
void RuleToBytes(const SpcNumberingRule& rule, BYTE (&bytes)[kStyleRuleRecordSize]) {
    PutLe32(bytes, rule.continuousCount);
    PutLe32(bytes + 4, rule.increaseBy);
    PutLe32(bytes + 8, rule.increaseAfterPartition);
}

// The first min(length, 12) bytes overwrite a rule of 1, 1, 3.
SpcNumberingRule RuleFromBytes(const BYTE* bytes, INT length) {
    BYTE record[kStyleRuleRecordSize];
    SpcNumberingRule rule;
    // The default rule is laid down first, so a short record changes only what it covers: four
    // bytes holding 5 give 5, 1, 3.
    RuleToBytes(rule, record);
    // The test also keeps memcpy away from the pointer of an empty array.
    if (length > 0)
        std::memcpy(record, bytes, static_cast<std::size_t>(length < kStyleRuleRecordSize ? length : kStyleRuleRecordSize));
    return SpcNumberingRule{GetLe32(record), GetLe32(record + 4), GetLe32(record + 8)};
}

// A field filled to its last byte has no closing zero, so the search is bounded by the size and a
// zero is added to a copy before the text is converted.
TrmStringW TextOfField(const BYTE* bytes, INT size) {
    const void* end = std::memchr(bytes, 0, static_cast<std::size_t>(size));
    const INT length = end ? static_cast<INT>(static_cast<const BYTE*>(end) - bytes) : size;
    std::vector<char> text(bytes, bytes + length);
    text.push_back(0);
    return TrmStringW(text.data());
}

// One byte goes through the string class's narrow-to-wide conversion. Zero means no letter in both
// directions and is returned directly, and a conversion that yields nothing also gives zero.
WCHAR LetterOfAnsi(BYTE letter) {
    if (letter == 0)
        return 0;
    const char text[2] = {static_cast<char>(letter), 0};
    TrmStringW wide(text);
    return wide.IsEmpty() ? 0 : wide.GetString()[0];
}

BYTE AnsiOfLetter(WCHAR letter) {
    if (letter == 0)
        return 0;
    const WCHAR text[2] = {letter, 0};
    TrmStringA ansi(text);
    // The record has room for one byte, so only the first byte of the converted letter is kept.
    return ansi.IsEmpty() ? 0 : static_cast<BYTE>(ansi.GetString()[0]);
}

// A count, then that many entries, each in a block of its own; an entry is kept only when it
// was read whole.
template <typename Entry, typename Read, typename Keep>
void ReadCountedBlocks(StreamReader& in, Read read, Keep keep) {
    INT count = 0;
    in.Count(count);
    for (INT i = 0; i < count && in.Ok(); ++i) {
        // A fresh entry each round, so nothing carries over from the one before.
        Entry entry{};
        in.Begin();
        read(in, entry);
        in.End();
        if (in.Ok())
            keep(entry);
    }
}

// The order of these reads is the stored layout and must match the column block in Save.
void ReadColumn(StreamReader& in, SpcColumn& column) {
    in.Int(column.id);
    in.String(column.name);
    in.Int(column.type);
    in.Int(column.kind);
    in.Int(column.shownInSpecification);
    in.Int(column.shownInLeader);
    in.Int(column.widthInSpecification);
    in.Int(column.widthInLeader);
}

void ReadPartition(StreamReader& in, SpcPartition& partition) {
    in.Int(partition.id);
    in.String(partition.name);
    in.Int(partition.numbered);
}

void ReadExecution(StreamReader& in, SpcExecution& execution) {
    TrmStringW letter;
    in.Int(execution.number);
    in.String(letter);
    // The letter is stored as a string, of which only the first character counts; an empty one
    // means no letter.
    execution.letter = letter.IsEmpty() ? 0 : letter.GetString()[0];
}

// A data block, a named block or a numbering rule: a key and its bytes.
template <typename Key>
struct KeyedBlock {
    Key key{};
    TrmArray<BYTE> bytes;
};

template <typename Key>
void ReadKeyedBlock(StreamReader& in, KeyedBlock<Key>& block) {
    // Chosen at compile time, because Int and String each accept only their own key type.
    if constexpr (std::is_same_v<Key, INT>)
        in.Int(block.key);
    else
        in.String(block.key);
    in.Bytes(block.bytes);
}

}  // namespace

// One outer block holds the whole style, and each list is a count followed by blocks of version
// 1.0. ReadStreamBlock reads the fields back in this same order, so the two must be changed
// together.
HRESULT CSpecificationStyle::Save(ITrmStream* stream) {
    StreamWriter out(stream);
    out.Begin(kStyleMajor, kStyleMinor);
    out.String(m_name);
    out.Int(m_type);
    out.Int(m_columns.GetSize());
    for (INT i = 0; i < m_columns.GetSize(); ++i) {
        const SpcColumn& column = *m_columns.ElementAt(i);
        out.Begin(1, 0);
        out.Int(column.id);
        out.String(column.name);
        out.Int(column.type);
        out.Int(column.kind);
        out.Int(column.shownInSpecification);
        out.Int(column.shownInLeader);
        out.Int(column.widthInSpecification);
        out.Int(column.widthInLeader);
        out.End();
    }
    out.Int(m_partitions.GetSize());
    for (INT i = 0; i < m_partitions.GetSize(); ++i) {
        out.Begin(1, 0);
        out.Int(m_partitions.ElementAt(i)->id);
        out.String(m_partitions.ElementAt(i)->name);
        out.Int(m_partitions.ElementAt(i)->numbered);
        out.End();
    }
    out.Int(m_executions.GetSize());
    for (INT i = 0; i < m_executions.GetSize(); ++i) {
        const WCHAR letter[2] = {m_executions.ElementAt(i).letter, 0};
        out.Begin(1, 0);
        out.Int(m_executions.ElementAt(i).number);
        out.String(TrmStringW(letter));
        out.End();
    }
    // The tables go in key order: loaded, they fill in another order than they were saved.
    out.Int(m_dataBlocks.GetCount());
    for (const auto& [key, block] : TrmSortedEntries(m_dataBlocks)) {
        out.Begin(1, 0);
        out.Int(*key);
        out.Bytes(*block);
        out.End();
    }
    out.Int(m_namedBlocks.GetCount());
    for (const auto& [name, block] : TrmSortedEntries(m_namedBlocks)) {
        out.Begin(1, 0);
        out.String(*name);
        out.Bytes(*block);
        out.End();
    }
    out.Int(m_startNumber);
    out.Int(m_rules.GetCount());
    for (const auto& [key, rule] : TrmSortedEntries(m_rules)) {
        BYTE bytes[kStyleRuleRecordSize];
        RuleToBytes(*rule, bytes);
        TrmArray<BYTE> block;
        // The stream takes byte arrays, so the twelve rule bytes are wrapped in one.
        block.InsertAt(0, kStyleRuleRecordSize, bytes);
        out.Begin(1, 0);
        out.Int(*key);
        out.Bytes(block);
        out.End();
    }
    out.String(m_referenceText);
    // The symbols have no count of their own: they follow in partition order, and the reader takes
    // one for each partition it has already read. They stand outside the partition blocks, so the
    // layout of those blocks is the same for every version.
    for (INT i = 0; i < m_partitions.GetSize(); ++i)
        out.String(m_partitions.ElementAt(i)->quantitySymbol);
    out.End();
    return out.Status();
}

// Gives the staged style this one's plain values. What neither Clear nor the input replaces then
// comes back through Adopt as it was.
void CSpecificationStyle::SeedStaged(CSpecificationStyle& staged) const {
    staged.m_name = m_name;
    staged.m_type = m_type;
    staged.m_startNumber = m_startNumber;
    staged.m_referenceText = m_referenceText;
}

// Reads into a staged style and adopts it only on success, so a damaged stream leaves this style
// untouched. A raised HRESULT becomes the returned status; other exceptions pass through.
HRESULT CSpecificationStyle::Load(ITrmStream* stream) {
    CSpecificationStyle staged;
    SeedStaged(staged);
    HRESULT status;
    try {
        status = staged.ReadStream(stream);
    } catch (HRESULT raised) {
        return raised;
    }
    if (SUCCEEDED(status))
        Adopt(staged);
    return status;
}

// Returns the bytes read, 0 for damaged input or -1 for a version too new. In the last two cases
// this style is unchanged.
INT CSpecificationStyle::LoadFromBuffer(const BYTE* buffer, INT size) {
    CSpecificationStyle staged;
    SeedStaged(staged);
    INT result;
    try {
        result = staged.ReadBuffer(buffer, size);
    } catch (HRESULT) {
        return 0;
    }
    if (result <= 0)
        return result;
    // The buffer form carries no quantity symbols: each partition keeps the one it has here.
    for (INT i = 0; i < staged.m_partitions.GetSize(); ++i) {
        SpcPartition& read = *staged.m_partitions.ElementAt(i);
        // The lookup runs on this style, so it must come before Adopt swaps the old partitions
        // away. A partition not held here keeps the symbol it was read with.
        if (const SpcPartition* held = PartitionOf(read.id))
            read.quantitySymbol = held->quantitySymbol;
    }
    Adopt(staged);
    return result;
}

// Takes over what was read by swapping the tables, which leaves the old contents in the staged
// style, to go when it does. A new persisted member has to be added here as well, or it is read
// and then lost. Quantity symbols need no line, as they travel inside the partitions.
void CSpecificationStyle::Adopt(CSpecificationStyle& staged) {
    // The ids read are the input's own numbering, not those of the style this was copied from.
    ReserveColumnIds();
    m_numbering = staged.m_numbering;
    std::swap(m_name, staged.m_name);
    m_type = staged.m_type;
    m_columns.Swap(staged.m_columns);
    m_partitions.Swap(staged.m_partitions);
    m_executions.Swap(staged.m_executions);
    m_startNumber = staged.m_startNumber;
    m_rules.Swap(staged.m_rules);
    m_namedBlocks.Swap(staged.m_namedBlocks);
    m_dataBlocks.Swap(staged.m_dataBlocks);
    std::swap(m_referenceText, staged.m_referenceText);
}

HRESULT CSpecificationStyle::ReadStream(ITrmStream* stream) {
    if (!stream)
        return E_POINTER;
    WORD major = 0, minor = 0, reserved = 0;
    // The header is read before any field, because the version decides whether the rest can be
    // understood.
    if (HRESULT status = stream->readBlockHeader(major, minor, reserved); FAILED(status))
        return status;
    // Only the major is compared: 3.0 is refused as newer, while 2.3 is read as far as the fields
    // known here.
    if (major > kStyleMajor)
        return kStyleNewerVersion;
    return ReadStreamBlock(stream, major, minor);
}

// Expects the outer block's header to have been read already and closes that block itself. It
// clears this style first, so it is meant to run on a staged one.
HRESULT CSpecificationStyle::ReadStreamBlock(ITrmStream* stream, WORD major, WORD minor) {
    Clear();
    StreamReader in(stream);
    in.String(m_name);
    in.Int(m_type);
    // A field or partition id met twice makes the style unusable, as the buffer form's reader finds.
    bool repeated = false;
    ReadCountedBlocks<SpcColumn>(in, ReadColumn, [this, &repeated](const SpcColumn& column) {
        // A repeat is only noted and reading goes on; the verdict comes at the end, and the staged
        // style is then dropped.
        repeated = repeated || FindColumn(column.id) >= 0;
        AppendColumn(column);
    });
    ReadCountedBlocks<SpcPartition>(in, ReadPartition, [this, &repeated](const SpcPartition& p) {
        repeated = repeated || FindPartition(p.id) >= 0;
        AppendPartition(p);
    });
    ReadCountedBlocks<SpcExecution>(in, ReadExecution, [this](const SpcExecution& e) { m_executions.Add(e); });
    // A repeated key is no damage here: the later block replaces the earlier one. The same holds
    // for the named blocks and the rules.
    ReadCountedBlocks<KeyedBlock<INT>>(in, ReadKeyedBlock<INT>,
                                       [this](const KeyedBlock<INT>& b) { m_dataBlocks[b.key] = b.bytes; });
    ReadCountedBlocks<KeyedBlock<TrmStringW>>(in, ReadKeyedBlock<TrmStringW>,
                                              [this](const KeyedBlock<TrmStringW>& b) { m_namedBlocks[b.key] = b.bytes; });
    in.Int(m_startNumber);
    ReadCountedBlocks<KeyedBlock<INT>>(in, ReadKeyedBlock<INT>, [this](const KeyedBlock<INT>& b) {
        m_rules[b.key] = RuleFromBytes(b.bytes.GetData(), b.bytes.GetSize());
    });
    // A 2.0 stream ends after the rules, 2.1 adds the reference text and 2.2 the symbols. The
    // major is tested too, so a 1.x stream with a high minor does not match.
    if (major >= 2 && minor >= 1)
        in.String(m_referenceText);
    if (major >= 2 && minor >= 2) {
        for (INT i = 0; i < m_partitions.GetSize() && in.Ok(); ++i)
            in.String(m_partitions.ElementAt(i)->quantitySymbol);
    }
    in.End();
    // A stream failure is reported before the content is judged, since a style read in part may
    // look damaged only because it was cut short.
    if (FAILED(in.Status()))
        return in.Status();
    return repeated || !IsSpecificationType(m_type) ? STG_E_INVALIDHEADER : in.Status();
}

// Reads the flat form in the order in which WriteStyleBuffer puts it. Like ReadStreamBlock it
// clears this style first, so a failure leaves it partly filled.
INT CSpecificationStyle::ReadBuffer(const BYTE* buffer, INT size) {
    Clear();
    FlatReader in(buffer, size);
    INT version = 0;
    if (!in.ReadInt(version))
        return 0;
    // The tens hold the major version: 19 is still read, 20 gives -1.
    if (version / 10 > 1)
        return -1;
    TrmStringW name;
    INT type = 0, count = 0;
    // Neither result is tested on its own: the reader remembers a failure, and Ok() below covers
    // both reads.
    in.ReadText(name);
    in.ReadInt(type);
    if (!in.Ok() || !IsSpecificationType(type))
        return 0;
    m_name = name;
    m_type = type;
    in.ReadInt(count);
    for (INT i = 0; i < count && in.Ok(); ++i) {
        BYTE record[kStyleColumnRecordSize] = {};
        // Both widths are preset to 100 before the read, so bytes that ReadRecord does not fill
        // leave 100 instead of 0.
        PutLe32(record + 276, 100);
        PutLe32(record + 280, 100);
        if (!in.ReadRecord(record, kStyleColumnRecordSize))
            break;
        SpcColumn column;
        column.id = GetLe32(record);
        // The name field takes bytes 4 to 259, and six INTs follow from byte 260, the last of them
        // at 280.
        column.name = TextOfField(record + 4, 256);
        column.type = GetLe32(record + 260);
        column.kind = GetLe32(record + 264);
        column.shownInSpecification = GetLe32(record + 268);
        column.shownInLeader = GetLe32(record + 272);
        column.widthInSpecification = GetLe32(record + 276);
        column.widthInLeader = GetLe32(record + 280);
        // Two columns of one field would each claim the record's value: no such style is taken.
        if (FindColumn(column.id) >= 0)
            return 0;
        AppendColumn(column);
    }
    in.ReadInt(count);
    for (INT i = 0; i < count && in.Ok(); ++i) {
        BYTE record[kStylePartitionRecordSize] = {};
        if (!in.ReadRecord(record, kStylePartitionRecordSize))
            break;
        SpcPartition partition;
        partition.id = GetLe32(record);
        // The same pattern with a shorter name: bytes 4 to 131, then the numbered flag at 132.
        partition.name = TextOfField(record + 4, 128);
        partition.numbered = GetLe32(record + 132);
        if (FindPartition(partition.id) >= 0)
            return 0;
        AppendPartition(partition);
    }
    in.ReadInt(count);
    for (INT i = 0; i < count && in.Ok(); ++i) {
        BYTE record[kStyleExecutionRecordSize] = {};
        if (!in.ReadRecord(record, kStyleExecutionRecordSize))
            break;
        // The number fills bytes 0 to 3, and the letter is the single byte at 4.
        m_executions.Add(SpcExecution{GetLe32(record), LetterOfAnsi(record[4])});
    }
    in.ReadInt(count);
    for (INT i = 0; i < count && in.Ok(); ++i) {
        INT key = 0;
        TrmArray<BYTE> block;
        // An entry is stored only when both its key and its bytes were read.
        if (in.ReadInt(key) && in.ReadBytes(block))
            m_dataBlocks[key] = block;
    }
    in.ReadInt(count);
    for (INT i = 0; i < count && in.Ok(); ++i) {
        TrmStringW blockName;
        TrmArray<BYTE> block;
        if (in.ReadText(blockName) && in.ReadBytes(block))
            m_namedBlocks[blockName] = block;
    }
    in.ReadInt(m_startNumber);
    in.ReadInt(count);
    for (INT i = 0; i < count && in.Ok(); ++i) {
        INT partitionId = 0;
        TrmArray<BYTE> block;
        if (in.ReadInt(partitionId) && in.ReadBytes(block))
            m_rules[partitionId] = RuleFromBytes(block.GetData(), block.GetSize());
    }
    // Loops left early end up here too, where the failed reader turns the result into 0. Otherwise
    // the position tells the caller how many bytes the style took.
    return in.Ok() ? in.Position() : 0;
}

// Gives an empty array for null or for a style of another class, as the cast then yields null. The
// reference text and the quantity symbols have no place in this form and are not written.
TrmArray<BYTE> WriteStyleBuffer(ISpecificationStyle* style) {
    TrmArray<BYTE> result;
    auto* source = dynamic_cast<CSpecificationStyle*>(style);
    if (!source)
        return result;
    FlatWriter out;
    out.PutInt(kStyleBufferVersion);
    out.PutText(source->GetName());
    out.PutInt(source->GetType());
    out.PutInt(source->Columns().GetSize());
    for (INT i = 0; i < source->Columns().GetSize(); ++i) {
        const SpcColumn& column = *source->Columns().ElementAt(i);
        BYTE record[kStyleColumnRecordSize] = {};
        PutLe32(record, column.id);
        TrmStringA name(column.name.GetString());
        // At most 255 bytes go into the 256-byte field. The record starts zeroed, so even a name
        // of 300 bytes keeps a closing zero at byte 259.
        std::memcpy(record + 4, name.GetString(), static_cast<std::size_t>(name.GetLength() > 255 ? 255 : name.GetLength()));
        PutLe32(record + 260, column.type);
        PutLe32(record + 264, column.kind);
        PutLe32(record + 268, column.shownInSpecification);
        PutLe32(record + 272, column.shownInLeader);
        PutLe32(record + 276, column.widthInSpecification);
        PutLe32(record + 280, column.widthInLeader);
        out.PutBytes(record, kStyleColumnRecordSize);
    }
    out.PutInt(source->Partitions().GetSize());
    for (INT i = 0; i < source->Partitions().GetSize(); ++i) {
        const SpcPartition& partition = *source->Partitions().ElementAt(i);
        BYTE record[kStylePartitionRecordSize] = {};
        PutLe32(record, partition.id);
        TrmStringA name(partition.name.GetString());
        // Cut at 127 for the same reason: byte 131 stays zero.
        std::memcpy(record + 4, name.GetString(), static_cast<std::size_t>(name.GetLength() > 127 ? 127 : name.GetLength()));
        PutLe32(record + 132, partition.numbered);
        out.PutBytes(record, kStylePartitionRecordSize);
    }
    out.PutInt(source->Executions().GetSize());
    for (INT i = 0; i < source->Executions().GetSize(); ++i) {
        BYTE record[kStyleExecutionRecordSize] = {};
        PutLe32(record, source->Executions().ElementAt(i).number);
        record[4] = AnsiOfLetter(source->Executions().ElementAt(i).letter);
        out.PutBytes(record, kStyleExecutionRecordSize);
    }
    out.PutInt(source->DataBlocks().GetCount());
    // Key order makes the bytes independent of the order in which the table was filled.
    for (const auto& [key, block] : TrmSortedEntries(source->DataBlocks())) {
        out.PutInt(*key);
        out.PutBytes(block->GetData(), block->GetSize());
    }
    out.PutInt(source->NamedBlocks().GetCount());
    for (const auto& [name, block] : TrmSortedEntries(source->NamedBlocks())) {
        out.PutText(*name);
        out.PutBytes(block->GetData(), block->GetSize());
    }
    out.PutInt(source->GetStartNumber());
    out.PutInt(source->Rules().GetCount());
    for (const auto& [key, rule] : TrmSortedEntries(source->Rules())) {
        BYTE bytes[kStyleRuleRecordSize];
        RuleToBytes(*rule, bytes);
        // The key is the partition id; the rule follows as a counted block, which ReadBuffer takes
        // back with ReadBytes.
        out.PutInt(*key);
        out.PutBytes(bytes, kStyleRuleRecordSize);
    }
    result.InsertAt(0, static_cast<INT>(out.Bytes().size()), out.Bytes().data());
    return result;
}
