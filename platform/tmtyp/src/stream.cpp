// The platform stream: a growable byte store with a position, typed values encoded field by
// field (see stream.h), nested version blocks, a text rendering, file backing, logging and
// fault injection.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include <sys/stat.h>

#include "fileblock.h"
#include "tmgel/point3d.h"
#include "tmgel/vector3d.h"
#include "tmtyp/stream.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/text.h"

static_assert(std::endian::native == std::endian::little, "values are stored in host order");

namespace {

// Zero means that no fault is armed. A positive number counts the calls left until one is refused.
int gCreationFault = 0;
int gWriteFault = 0;
bool gLogNewStreams = false;
int gStreamCount = 0;

// Counts down to an injected fault; true when this is the refused call.
bool Strikes(int& countdown) {
    // The first test keeps the counter from going below zero. Armed with 3, two calls pass and the
    // third is refused; the counter then rests at 0, so just one call is hit.
    return countdown > 0 && --countdown == 0;
}

std::string Hex(HRESULT status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

std::string Describe(INT value) {
    return std::to_string(value);
}
std::string Describe(UINT value) {
    return std::to_string(value);
}
std::string Describe(LONGLONG value) {
    return std::to_string(value);
}
std::string Describe(WORD value) {
    return std::to_string(value);
}
std::string Describe(BYTE value) {
    return std::to_string(value);
}
std::string Describe(double value) {
    // Six significant digits, for the log only; the stored value keeps its full precision.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
std::string Describe(const char* text) {
    return text;
}
std::string Describe(const TrmStringW& text) {
    std::string quoted = "\"";
    quoted += trm::ToUtf8(trm::View(text));
    quoted += '"';
    return quoted;
}
std::string Describe(const trmWorkID& id) {
    return trm::ToUtf8(trm::View(id.ToString())) + "#" + std::to_string(id.index);
}
std::string Describe(const GUID& guid) {
    return Describe(trmWorkID(guid));
}
std::string Describe(const TmGePoint3d& p) {
    return "(" + Describe(p.x) + ", " + Describe(p.y) + ", " + Describe(p.z) + ")";
}
std::string Describe(const TmGeVector3d& v) {
    return "(" + Describe(v.x) + ", " + Describe(v.y) + ", " + Describe(v.z) + ")";
}
std::string Describe(const TRMVariant& value) {
    return "type " + std::to_string(value.GetType()) + " " + Describe(value.ToText());
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Takes both letter cases, although toText writes capitals. The -1 for other characters lets
// FromText tell them from the digit 0.
int HexValue(WCHAR c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// The store can be larger than the content, whose length is m_size. Quick reads and writes in the
// base class go by m_readEnd and m_writeRoom, so whatever changes the store, the limit, the
// logging or the right to write has to set these anew through UpdateLimit and RefreshWriteRoom, or
// close them with 0.
class TrmStream final : public TrmMemStream {
public:
    TrmStream() : TrmMemStream(gLogNewStreams), m_number(++gStreamCount) {
        // Links the stream at the head of the list of living streams; the destructor takes it out.
        m_nextLive = s_firstLive;
        if (m_nextLive)
            m_nextLive->m_previousLive = this;
        s_firstLive = this;
    }

    // A write fault armed now must reach the next write of every stream, also one that would
    // have fitted the room already kept for quick writes.
    static void StopQuickWrites() {
        // Without room the next write takes the slow path, where MayWrite counts the fault down.
        for (TrmStream* stream = s_firstLive; stream; stream = stream->m_nextLive)
            stream->m_writeRoom = 0;
    }

    // The class is final and the only one of its kind: comparing the dynamic type is enough, and
    // much cheaper than a cast search through the hierarchy.
    static TrmStream* Of(ITrmStream* stream) {
        // The null test has to come first, as typeid on a dereferenced null pointer throws. A
        // stream of another implementation gives null, which callers treat as an argument they
        // cannot take or ask through its interface.
        return stream && typeid(*stream) == typeid(TrmStream) ? static_cast<TrmStream*>(stream) : nullptr;
    }

    void SetLogged(bool on) {
        m_logged = on;
        // A logged stream has neither read window nor write room, so each typed value goes through
        // the slow path and gets its line. Switching logging off opens both again where the other
        // conditions allow.
        UpdateLimit();
        RefreshWriteRoom();
    }
    void SetContent(const std::vector<BYTE>& bytes) { SetContent(bytes.data(), bytes.size()); }
    // `bytes` must not lie in this stream's own store.
    void SetContent(const BYTE* bytes, std::size_t count) {
        // Content and size are set before Rewind, which derives the read window from them. The
        // changed mark is left to the callers, since loading a file is no change.
        m_bytes.Assign(bytes, count);
        m_size = count;
        Rewind();
    }
    // The whole file as the content; false when it cannot be read.
    bool ReadFileContent(std::FILE* file) {
        if (std::fseek(file, 0, SEEK_END) != 0)
            return false;
        const long size = std::ftell(file);
        if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
            return false;
        const auto count = static_cast<std::size_t>(size);
        // The size is set only after a full read, so after a failure the stream still reports its
        // earlier length.
        m_bytes.Reserve(count);
        if (count != 0 && std::fread(m_bytes.data(), 1, count, file) != count)
            return false;
        m_size = count;
        Rewind();
        return true;
    }
    // The whole file as read-only content in one block that nested streams may share (see
    // ReadNested); false when it cannot be read.
    bool ShareFileContent(std::FILE* file) {
        struct stat status {};
        // Only a regular file with a known positive size can be read into one block; the others
        // take the copying way.
        if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
            return ReadFileContent(file);
        const auto count = static_cast<std::size_t>(status.st_size);
        trm::detail::FileBlock block = trm::detail::NewFileBlock(count);
        if (!block.bytes || std::fread(block.bytes, 1, count, file) != count)
            return false;
        // The keeper holds the block alive until the last stream that borrowed from it lets go.
        m_bytes.Borrow(block.bytes, count, std::move(block.keeper));
        m_size = count;
        Rewind();
        return true;
    }
    void BackWithFile(std::string path, bool readOnly) {
        m_path = std::move(path);
        m_fileBacked = true;
        m_readOnly = readOnly;
        // A writable file stream counts as changed from the start, so a file that is created but
        // gets no content is still written, as an empty one.
        m_dirty = !readOnly;
        RefreshWriteRoom();
    }

    HRESULT Commit() {
        // A memory stream and a read-only one have nothing to write. S_FALSE reports this without
        // being a failure.
        if (m_path.empty() || m_readOnly)
            return S_FALSE;
        // The content goes to a neighbouring file which then replaces the target by rename. If
        // writing fails, the earlier file is still whole and the temporary one is removed.
        const std::string temporary = m_path + ".tmp";
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_size));
        // Closed before the test below, because errors of the last flush show only then.
        file.close();
        if (!file || std::rename(temporary.c_str(), m_path.c_str()) != 0) {
            std::remove(temporary.c_str());
            return Done(STG_E_WRITEFAULT, "commit", m_path.c_str());
        }
        m_dirty = false;
        // The next write marks the stream changed again, on the slow path.
        m_writeRoom = 0;
        return Done(S_OK, "commit", m_path.c_str());
    }

    // A nested stream read into the fresh stream `into`: a read-only stream over borrowed bytes
    // lends them on (they cannot change while anyone holds them), any other copies them.
    HRESULT ReadNested(TrmStream& into) {
        if (!m_readOnly || !m_bytes.keeper())
            return Done(ReadStream(&into), "readStream");
        UINT count = 0;
        if (HRESULT status = TakeCount(count, 1); FAILED(status))
            return Done(status, "readStream");
        // The nested stream shares the keeper, so it stays valid after this stream is released.
        into.m_bytes.Borrow(m_bytes.data() + m_position, count, m_bytes.keeper());
        into.m_size = count;
        // Lets the nested stream lend its bytes on in turn, and keeps writes away from the shared
        // block.
        into.m_readOnly = true;
        into.Rewind();
        into.RefreshWriteRoom();
        m_position += count;
        return Done(S_OK, "readStream");
    }

    // IUnknown
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_ITrmStream) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<ITrmStream*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        const ULONG left = --m_references;
        if (left == 0) {
            // Nobody is left to hear a failed write: the event list keeps it.
            if (m_dirty && FAILED(Commit()))
                trm::LogEvent("stream", "file not written: " + m_path);
            delete this;
        }
        return left;
    }

    // Blocks
    HRESULT beginBlock(WORD major, WORD minor, WORD) override { return Done(BeginBlock(major, minor), "beginBlock", major, minor); }
    HRESULT writeVersion(WORD major, WORD minor) override { return Done(BeginBlock(major, minor), "writeVersion", major, minor); }
    HRESULT endBlock() override { return Done(EndBlock(), "endBlock"); }
    HRESULT endWrite() override { return Done(EndBlock(), "endWrite"); }
    HRESULT readBlockHeader(WORD& major, WORD& minor, WORD& reserved) override {
        reserved = 0;
        return Done(ReadBlockHeader(major, minor), "readBlockHeader", major, minor);
    }
    HRESULT readVersion(WORD& major, WORD& minor) override {
        return Done(ReadBlockHeader(major, minor), "readVersion", major, minor);
    }
    HRESULT readBlockEnd() override { return Done(CloseReadBlock(), "readBlockEnd"); }

    // Texts and bytes
    HRESULT writeText(LPCWSTR text, INT length) override {
        // A negative length means up to the terminating zero. A null text with a length of 5 is
        // written as an empty text, so no units are read through the null pointer.
        const INT count = length < 0 ? static_cast<INT>(trm::StrLen(text)) : (text ? length : 0);
        const HRESULT status = WriteUnits(text, count);
        // The string for the log is built only when it is needed, which spares other streams a
        // copy.
        return m_logged ? Done(status, "writeText", TrmStringW(text, count)) : status;
    }
    HRESULT writeBytes(const void* data, UINT count) override {
        if (!data && count != 0)
            return Done(E_POINTER, "writeBytes", count);
        return Done(WriteCounted(data, count), "writeBytes", count);
    }
    HRESULT readBytes(TrmArray<BYTE>& data) override {
        // A statement of its own, because the arguments of one call are evaluated in no fixed
        // order and the size might be taken before the read. readGuid and its like can do it in
        // one call, as they pass the value by reference.
        const HRESULT status = ReadBytes(data);
        return Done(status, "readBytes", static_cast<UINT>(data.GetSize()));
    }

    // Ids and geometry
    HRESULT writeGuid(const GUID& guid) override { return Done(Write(GuidHalves(guid)), "writeGuid", guid); }
    HRESULT readGuid(GUID& guid) override { return Done(ReadGuid(guid), "readGuid", guid); }
    HRESULT writeWorkID(const trmWorkID& id, bool indexMinusOne) override {
        // The caller's id stays unchanged; the log shows the id as stored, with index -1 where
        // asked.
        const trmWorkID stored(id.part1, id.part2, indexMinusOne ? -1 : id.index);
        return Done(Write(WorkIDRecord(stored)), "writeWorkID", stored);
    }
    HRESULT readWorkID(trmWorkID& id) override { return Done(ReadWorkID(id), "readWorkID", id); }
    HRESULT writeWorkIDArray(const trmWorkIDArray& ids) override {
        return Done(WriteWorkIDArray(ids), "writeWorkIDArray", static_cast<UINT>(ids.GetSize()));
    }
    HRESULT readWorkIDArray(trmWorkIDArray& ids) override {
        const HRESULT status = ReadWorkIDArray(ids);
        return Done(status, "readWorkIDArray", static_cast<UINT>(ids.GetSize()));
    }
    HRESULT writePoint(const TmGePoint3d& point) override { return Done(WriteTriple(point.x, point.y, point.z), "writePoint", point); }
    HRESULT readPoint(TmGePoint3d& point) override { return Done(ReadTriple(point.x, point.y, point.z), "readPoint", point); }
    HRESULT writeVector(const TmGeVector3d& vector) override {
        return Done(WriteTriple(vector.x, vector.y, vector.z), "writeVector", vector);
    }
    HRESULT readVector(TmGeVector3d& vector) override {
        return Done(ReadTriple(vector.x, vector.y, vector.z), "readVector", vector);
    }
    HRESULT writeVariant(const TRMVariant& value) override { return Done(WriteVariant(value), "writeVariant", value); }
    HRESULT readVariant(TRMVariant& value) override { return Done(ReadVariant(value), "readVariant", value); }
    HRESULT writeStream(ITrmStream* nested) override { return Done(WriteStream(nested), "writeStream"); }
    HRESULT readStream(ITrmStream* target) override { return Done(ReadStream(target), "readStream"); }

    // Position, size, copy
    HRESULT seek(LONGLONG offset, INT origin) override { return Done(Seek(offset, origin), "seek", offset, origin); }
    HRESULT getPosition(ULONGLONG& position) override {
        position = m_position;
        return S_OK;
    }
    HRESULT getSize(ULONGLONG& size) override {
        size = m_size;
        return S_OK;
    }
    // Describe has no overload for the unsigned 64-bit type, so the call would be ambiguous
    // without the cast.
    HRESULT setSize(ULONGLONG size) override { return Done(SetSize(size), "setSize", static_cast<LONGLONG>(size)); }
    HRESULT copyTo(ITrmStream* target) override { return Done(CopyTo(target), "copyTo"); }
    bool isEmpty() override { return m_size == 0; }
    // Inside a block being read this means the end of that block, not of the content.
    bool isEnd() override { return m_position >= ReadLimit(); }

    HRESULT toText(TrmStringW& text, INT) override {
        // Two digits per byte, high half first: 0x3F becomes "3F". The whole content is rendered
        // and the position does not move.
        WCHAR* buffer = text.GetBuffer(static_cast<int>(2 * m_size));
        for (std::size_t i = 0; i < m_size; ++i) {
            *buffer++ = static_cast<WCHAR>(kHexDigits[m_bytes.data()[i] >> 4]);
            *buffer++ = static_cast<WCHAR>(kHexDigits[m_bytes.data()[i] & 0xF]);
        }
        text.ReleaseBuffer(static_cast<int>(2 * m_size));
        return Done(S_OK, "toText", static_cast<UINT>(m_size));
    }
    HRESULT fromText(LPCWSTR text) override { return Done(FromText(text), "fromText"); }

private:
    // Private, so a stream ends only through Release. The assignment goes to the link that pointed
    // here: the predecessor's, or the list head for the first stream.
    ~TrmStream() {
        (m_previousLive ? m_previousLive->m_nextLive : s_firstLive) = m_nextLive;
        if (m_nextLive)
            m_nextLive->m_previousLive = m_previousLive;
    }

    HRESULT ReadSlowly(void* value, std::size_t size, ValueKind kind, const char* operation) override {
        // Quick writes may have lengthened the content without moving the limit, so it is brought
        // up to date before the read is judged.
        UpdateLimit();
        const HRESULT status = Take(value, size);
        return m_logged ? LogValue(status, operation, value, kind) : status;
    }
    HRESULT ReadStringSlowly(TrmStringW& text) override {
        UpdateLimit();
        return Done(ReadString(text), "readString", text);
    }

    HRESULT WriteSlowly(const void* value, std::size_t size, ValueKind kind, const char* operation) override {
        const HRESULT status = WriteValue(value, size);
        // After the write, because it may have enlarged the store or marked a file stream as
        // changed, both of which decide the room.
        RefreshWriteRoom();
        return m_logged ? LogValue(status, operation, value, kind) : status;
    }
    HRESULT WriteStringSlowly(const TrmStringW& text) override {
        const HRESULT status = Done(WriteUnits(text.GetString(), text.GetLength()), "writeString", text);
        RefreshWriteRoom();
        return status;
    }

    [[gnu::noinline]] HRESULT LogValue(HRESULT status, const char* operation, const void* value, ValueKind kind) {
        // The value arrives untyped, so its kind selects the type and with it the Describe
        // overload.
        switch (kind) {
        case kIntValue:
            return Log(status, operation, *static_cast<const INT*>(value));
        case kUIntValue:
            return Log(status, operation, *static_cast<const UINT*>(value));
        case kInt64Value:
            return Log(status, operation, *static_cast<const LONGLONG*>(value));
        case kDoubleValue:
            return Log(status, operation, *static_cast<const double*>(value));
        case kByteValue:
            return Log(status, operation, *static_cast<const BYTE*>(value));
        }
        return status;
    }

    // Every operation ends here; only a logged stream pays for more than a test.
    template <class... Args>
    HRESULT Done(HRESULT status, const char* operation, const Args&... args) {
        return m_logged ? Log(status, operation, args...) : status;
    }

    template <class... Args>
    [[gnu::noinline]] HRESULT Log(HRESULT status, const char* operation, const Args&... args) {
        // The third stream beginning a block of version 1.0 logs "3 beginBlock 1 0 -> 0x00000000".
        // Each argument adds a space and its description.
        std::string line = std::to_string(m_number) + " " + operation;
        ((line += ' ', line += Describe(args)), ...);
        line += " -> " + Hex(status);
        trm::LogEvent("stream", std::move(line));
        return status;
    }

    std::size_t ReadLimit() const { return m_limit; }
    std::vector<BYTE> Content() const {
        return std::vector<BYTE>(m_bytes.data(), m_bytes.data() + m_size);
    }
    // Reads stop at the end of the innermost block being read, else at the end of the content.
    // Whatever moves the store or the limit, or starts logging, ends here, which sets the read
    // window again (see ITrmStream::m_readEnd): a window left smaller by quick writes at the end is
    // only the safe side, its reads past it taking the slow path, which comes here.
    void UpdateLimit() {
        // The last entry is the innermost block. ReadBlockHeader admits only blocks that fit in
        // the enclosing one, so the limit can only shrink on the way in.
        m_limit = m_readBlocks.empty() ? m_size : m_readBlocks.back();
        m_readBytes = m_bytes.data();
        m_readEnd = m_logged ? 0 : m_limit;
    }

    // Also forgets all open blocks, read and written, so an endBlock after a plain seek finds none
    // and returns E_UNEXPECTED.
    void Rewind() {
        m_position = 0;
        m_readBlocks.clear();
        m_writeBlocks.clear();
        UpdateLimit();
    }

    // A write that leaves the quick path sets the room for the next ones (see m_writeRoom).
    void RefreshWriteRoom() {
        // Comparing the two marks admits memory streams, where both are false, and file streams
        // already marked as changed. A committed file stream must take the slow path once, where
        // Room marks it again.
        const bool quick = !m_readOnly && !m_logged && m_readBlocks.empty() && m_dirty == m_fileBacked && gWriteFault == 0;
        m_writeRoom = quick ? m_bytes.capacity() : 0;
    }

    // Every write operation asks first: read-only streams and injected faults refuse it.
    HRESULT MayWrite() {
        if (m_readOnly)
            return STG_E_ACCESSDENIED;
        if (Strikes(gWriteFault))
            return STG_E_WRITEFAULT;
        return S_OK;
    }

    // The next `count` bytes at the position, to be filled; the position moves past them.
    BYTE* Room(std::size_t count) {
        // A write before the end overwrites: with 10 bytes and position 8, a write of 4 replaces
        // two and appends two, for a size of 12. The returned pointer holds only until the store
        // grows again.
        const std::size_t end = m_position + count;
        if (end > m_size) {
            // Bytes of the store past the content are not part of it (after a truncation).
            m_bytes.Reserve(end);
            m_size = end;
            UpdateLimit();
        }
        BYTE* room = m_bytes.data() + m_position;
        m_position += count;
        m_dirty = m_fileBacked;
        return room;
    }

    void Put(const void* data, std::size_t count) {
        if (count != 0)
            std::memcpy(Room(count), data, count);
    }

    template <class T>
    void PutValue(const T& value) {
        // Copied as bytes because the position may lie off the type's alignment.
        std::memcpy(Room(sizeof value), &value, sizeof value);
    }

    // A count and that many items of `itemSize` bytes, in one step.
    void PutCounted(const void* items, UINT count, std::size_t itemSize) {
        // A text of 3 units takes 4 bytes for the count and 6 for the units. The items must not
        // lie in this stream's own store, which Room may move; WriteStream therefore copies first
        // when source and target are the same.
        const std::size_t bytes = count * itemSize;
        BYTE* room = Room(sizeof count + bytes);
        std::memcpy(room, &count, sizeof count);
        if (bytes != 0)
            std::memcpy(room + sizeof count, items, bytes);
    }

    // Writes a whole record in one write operation.
    template <class Record>
    HRESULT Write(const Record& record) {
        const HRESULT status = MayWrite();
        if (FAILED(status))
            return status;
        // The record writes its fields through PutValue, without asking again, so it is refused as
        // a whole or written as a whole.
        record.PutInto(*this);
        return S_OK;
    }

    HRESULT WriteValue(const void* value, std::size_t size) {
        const HRESULT status = MayWrite();
        if (FAILED(status))
            return status;
        Put(value, size);
        return S_OK;
    }

    HRESULT Take(void* data, std::size_t count) {
        // The second comparison catches a sum that wraps round, which would pass the first. A
        // refused read leaves the position where it was.
        if (m_position + count > ReadLimit() || m_position + count < m_position)
            return STG_E_READFAULT;
        if (count == 0)
            return S_OK;  // an empty array may come with no buffer at all
        std::memcpy(data, m_bytes.data() + m_position, count);
        m_position += count;
        return S_OK;
    }

    // Reads a count whose items of `itemSize` bytes must all lie within reach.
    HRESULT TakeCount(UINT& count, std::size_t itemSize) {
        const std::size_t start = m_position;
        if (HRESULT status = Take(&count, sizeof count); FAILED(status))
            return status;
        // Tested before callers size an array, so a damaged count is refused instead of causing a
        // huge allocation. The position goes back to before the count.
        if (static_cast<ULONGLONG>(count) * itemSize > Remaining()) {
            m_position = start;
            return STG_E_READFAULT;
        }
        return S_OK;
    }

    // Blocks -----------------------------------------------------------------------------

    HRESULT BeginBlock(WORD major, WORD minor) {
        if (HRESULT status = MayWrite(); FAILED(status))
            return status;
        PutValue(major);
        PutValue(minor);
        // An offset, not a pointer, since the store may move before the block is closed. The zero
        // written next keeps the place for the length.
        m_writeBlocks.push_back(m_position);
        PutValue(UINT{0});
        return S_OK;
    }

    HRESULT EndBlock() {
        if (m_writeBlocks.empty())
            return E_UNEXPECTED;
        // Asked before the block is taken off the stack, so after a refused write it is still open
        // and can be closed by another call.
        if (HRESULT status = MayWrite(); FAILED(status))
            return status;
        const std::size_t lengthAt = m_writeBlocks.back();
        m_writeBlocks.pop_back();
        // Bytes after the length field. For a block begun at 0 the field is at 4; with 10 bytes of
        // body the position is 18, and 18 - 4 - 4 gives 10. The position has to be at the block's
        // end here.
        const auto length = static_cast<UINT>(m_position - lengthAt - sizeof(UINT));
        std::memcpy(m_bytes.data() + lengthAt, &length, sizeof length);
        return S_OK;
    }

    HRESULT ReadBlockHeader(WORD& major, WORD& minor) {
        const std::size_t start = m_position;
        WORD header[2];
        UINT length = 0;
        HRESULT status = Take(header, sizeof header);
        if (SUCCEEDED(status))
            status = Take(&length, sizeof length);
        // A block reaching past the enclosing one is refused, which keeps nested blocks properly
        // contained.
        if (SUCCEEDED(status) && Remaining() < length)
            status = STG_E_INVALIDHEADER;
        if (FAILED(status)) {
            // A failed header leaves the position and the version outputs as they were.
            m_position = start;
            return status;
        }
        major = header[0];
        minor = header[1];
        m_readBlocks.push_back(m_position + length);
        // No quick writes while a block is being read; they would bypass the limit's upkeep in
        // Room.
        m_writeRoom = 0;
        UpdateLimit();
        return S_OK;
    }

    HRESULT CloseReadBlock() {
        if (m_readBlocks.empty())
            return E_UNEXPECTED;
        // Jumps to the end of the block wherever reading stopped. A reader that knows fewer fields
        // than were written still continues at the right place.
        m_position = m_readBlocks.back();
        m_readBlocks.pop_back();
        UpdateLimit();
        return S_OK;
    }

    // Texts and bytes ---------------------------------------------------------------------

    HRESULT WriteUnits(LPCWSTR text, INT count) {
        if (HRESULT status = MayWrite(); FAILED(status))
            return status;
        PutCounted(text, static_cast<UINT>(count), sizeof(WCHAR));
        return S_OK;
    }

    // A text that does not lie fully within reach changes neither the caller's string nor the
    // position.
    HRESULT ReadString(TrmStringW& text) {
        UINT count = 0;
        if (HRESULT status = TakeCount(count, sizeof(WCHAR)); FAILED(status))
            return status;
        // TakeCount has checked that the units lie within reach.
        text.SetString(reinterpret_cast<const WCHAR*>(m_bytes.data() + m_position), static_cast<int>(count));
        m_position += std::size_t{count} * sizeof(WCHAR);
        return S_OK;
    }

    HRESULT WriteCounted(const void* data, UINT count) {
        if (HRESULT status = MayWrite(); FAILED(status))
            return status;
        PutCounted(data, count, 1);
        return S_OK;
    }

    HRESULT ReadBytes(TrmArray<BYTE>& data) {
        UINT count = 0;
        if (HRESULT status = TakeCount(count, 1); FAILED(status))
            return status;
        data.SetSize(count);
        // The result needs no test, as TakeCount has made sure that these bytes are there.
        Take(data.GetData(), count);
        return S_OK;
    }

    // Ids ---------------------------------------------------------------------------------

    struct GuidHalves {
        // Passes through a trmWorkID so that a GUID is stored as two 64-bit halves, 16 bytes
        // without an index. ReadGuid puts it together the same way.
        explicit GuidHalves(const GUID& guid) : id(guid) {}
        void PutInto(TrmStream& stream) const {
            stream.PutValue(id.part1);
            stream.PutValue(id.part2);
        }
        trmWorkID id;
    };

    struct WorkIDRecord {
        explicit WorkIDRecord(const trmWorkID& workId) : id(workId) {}
        void PutInto(TrmStream& stream) const {
            stream.PutValue(id.part1);
            stream.PutValue(id.part2);
            stream.PutValue(id.index);
        }
        trmWorkID id;
    };

    HRESULT ReadGuid(GUID& guid) {
        ULONGLONG halves[2];
        if (HRESULT status = Take(halves, sizeof halves); FAILED(status))
            return status;
        // Assigned only after both halves have been read, so a failed read leaves the caller's
        // value.
        guid = trmWorkID(halves[0], halves[1]).Guid();
        return S_OK;
    }

    // Two halves of 8 bytes and an index of 4, as WorkIDRecord writes them. Storing field by field
    // keeps padding of the type out of the stream.
    static constexpr std::size_t kWorkIDBytes = 20;

    // Does not check its reads. Callers must first make sure that 20 bytes per id are within
    // reach.
    void TakeWorkID(trmWorkID& id) {
        Take(&id.part1, sizeof id.part1);
        Take(&id.part2, sizeof id.part2);
        Take(&id.index, sizeof id.index);
    }

    HRESULT ReadWorkID(trmWorkID& id) {
        if (Remaining() < kWorkIDBytes)
            return STG_E_READFAULT;
        TakeWorkID(id);
        return S_OK;
    }

    HRESULT WriteWorkIDArray(const trmWorkIDArray& ids) {
        // The whole array is a single write operation for the fault countdown.
        if (HRESULT status = MayWrite(); FAILED(status))
            return status;
        PutWorkIDs(ids);
        return S_OK;
    }

    void PutWorkIDs(const trmWorkIDArray& ids) {
        PutValue(static_cast<UINT>(ids.GetSize()));
        for (INT i = 0; i < ids.GetSize(); ++i)
            WorkIDRecord(ids.GetData()[i]).PutInto(*this);
    }

    HRESULT ReadWorkIDArray(trmWorkIDArray& ids) {
        UINT count = 0;
        if (HRESULT status = TakeCount(count, kWorkIDBytes); FAILED(status))
            return status;
        ids.SetSize(count);
        for (UINT i = 0; i < count; ++i)
            TakeWorkID(ids.GetData()[i]);
        return S_OK;
    }

    HRESULT WriteTriple(double x, double y, double z) {
        if (HRESULT status = MayWrite(); FAILED(status))
            return status;
        const double values[3] = {x, y, z};
        Put(values, sizeof values);
        return S_OK;
    }

    HRESULT ReadTriple(double& x, double& y, double& z) {
        // Read into locals first, so a point or vector is not left half replaced.
        double values[3];
        if (HRESULT status = Take(values, sizeof values); FAILED(status))
            return status;
        x = values[0];
        y = values[1];
        z = values[2];
        return S_OK;
    }

    // Values ------------------------------------------------------------------------------

    void PutText(const TrmStringW& text) { PutCounted(text.GetString(), static_cast<UINT>(text.GetLength()), sizeof(WCHAR)); }

    // Copies the array's memory as it is, which suits only element types without pointers or other
    // ownership; text arrays are therefore written one text at a time.
    template <class T>
    void PutArray(const TrmArray<T>& values) {
        PutCounted(values.GetData(), static_cast<UINT>(values.GetSize()), sizeof(T));
    }

    HRESULT WriteVariant(const TRMVariant& value) {
        if (HRESULT status = MayWrite(); FAILED(status))
            return status;
        // The type code comes first because it decides what follows. ReadVariant takes it back as
        // an INT before reading the value.
        PutValue(value.GetType());
        switch (value.GetType()) {
        case TRMVT_INT:
            PutValue(value.ToInt());
            break;
        case TRMVT_UINT:
            PutValue(value.ToUInt());
            break;
        case TRMVT_INT64:
            PutValue(value.ToInt64());
            break;
        case TRMVT_DOUBLE:
            PutValue(value.ToDouble());
            break;
        case TRMVT_BOOL:
            PutValue(static_cast<BYTE>(value.ToBool() ? 1 : 0));
            break;
        case TRMVT_TEXT:
            PutText(value.Text());
            break;
        case TRMVT_WORKID:
            WorkIDRecord(value.ToWorkID()).PutInto(*this);
            break;
        case TRMVT_INTARRAY:
            PutArray(value.IntArray());
            break;
        case TRMVT_REALARRAY:
            PutArray(value.RealArray());
            break;
        case TRMVT_UNKNOWNDATA:
            PutArray(value.UnknownData());
            break;
        case TRMVT_TEXTARRAY:
            // The count, then each text with a count of its own, as TakeTexts expects.
            PutValue(static_cast<UINT>(value.TextArray().GetSize()));
            for (INT i = 0; i < value.TextArray().GetSize(); ++i)
                PutText(value.TextArray().GetData()[i]);
            break;
        // A type without a value stores only its code, and TakeVariant reads nothing for it.
        default:
            break;
        }
        return S_OK;
    }

    template <class T>
    HRESULT TakeArray(TrmArray<T>& values) {
        UINT count = 0;
        if (HRESULT status = TakeCount(count, sizeof(T)); FAILED(status))
            return status;
        values.SetSize(count);
        return Take(values.GetData(), count * sizeof(T));
    }

    HRESULT TakeTexts(TrmArray<TrmStringW>& texts) {
        UINT count = 0;
        // A text takes at least the 4 bytes of its own count, so 2 texts need 8 bytes or more.
        // That bounds the array; ReadString then checks each text's units.
        if (HRESULT status = TakeCount(count, sizeof(UINT)); FAILED(status))
            return status;
        texts.SetSize(count);
        for (UINT i = 0; i < count; ++i) {
            if (HRESULT status = ReadString(texts.GetData()[i]); FAILED(status))
                return status;
        }
        return S_OK;
    }

    // Reads the value after its type code into `value`.
    HRESULT TakeVariant(INT type, TRMVariant& value) {
        // An unknown code is refused because the length of its value, and so the place of the next
        // one, cannot be told.
        if (!TRMVariant::IsKnownType(type))
            return STG_E_INVALIDHEADER;
        value.SetType(type);
        switch (type) {
        case TRMVT_INT: {
            INT number = 0;
            return TakeInto(number, value);
        }
        case TRMVT_UINT: {
            UINT number = 0;
            return TakeInto(number, value);
        }
        case TRMVT_INT64: {
            LONGLONG number = 0;
            return TakeInto(number, value);
        }
        case TRMVT_DOUBLE: {
            double number = 0;
            return TakeInto(number, value);
        }
        case TRMVT_BOOL: {
            BYTE flag = 0;
            const HRESULT status = Take(&flag, sizeof flag);
            // Set even if the read failed. This does no harm, since the value is ReadVariant's
            // local and is dropped on failure; the cases below and TakeInto rely on the same.
            value.SetBool(flag != 0);
            return status;
        }
        case TRMVT_TEXT: {
            TrmStringW text;
            const HRESULT status = ReadString(text);
            value.SetText(text);
            return status;
        }
        case TRMVT_WORKID: {
            trmWorkID id;
            const HRESULT status = ReadWorkID(id);
            value.SetWorkID(id);
            return status;
        }
        case TRMVT_INTARRAY:
            return TakeArray(value.IntArray());
        case TRMVT_REALARRAY:
            return TakeArray(value.RealArray());
        case TRMVT_UNKNOWNDATA:
            return TakeArray(value.UnknownData());
        case TRMVT_TEXTARRAY:
            return TakeTexts(value.TextArray());
        default:
            return S_OK;
        }
    }

    template <class T>
    HRESULT TakeInto(T number, TRMVariant& value) {
        const HRESULT status = Take(&number, sizeof number);
        // The type of the number selects the variant's constructor, and so the type it ends up
        // with.
        value = TRMVariant(number);
        return status;
    }

    HRESULT ReadVariant(TRMVariant& value) {
        const std::size_t start = m_position;
        INT type = 0;
        // Filled in place of the caller's variant, which is replaced only on success. On failure
        // the position also returns to before the type code, even from the middle of a text array.
        TRMVariant read;
        HRESULT status = Take(&type, sizeof type);
        if (SUCCEEDED(status))
            status = TakeVariant(type, read);
        if (FAILED(status)) {
            m_position = start;
            return status;
        }
        value = read;
        return S_OK;
    }

    // Nested streams and copies -----------------------------------------------------------

    HRESULT WriteStream(ITrmStream* nested) {
        if (HRESULT status = MayWrite(); FAILED(status))
            return status;
        // A null stream is written as an empty one, with count 0, while a stream of another
        // implementation is refused. The whole content is written, wherever the nested position
        // stands.
        TrmStream* source = nested ? Of(nested) : nullptr;
        if (nested && !source)
            return E_INVALIDARG;
        if (source != this) {
            PutCounted(source ? source->m_bytes.data() : nullptr, source ? static_cast<UINT>(source->m_size) : 0, 1);
            return S_OK;
        }
        // A stream written into itself writes what it held before, which growing may move.
        const std::vector<BYTE> content = Content();
        PutCounted(content.data(), static_cast<UINT>(content.size()), 1);
        return S_OK;
    }

    HRESULT ReadStream(ITrmStream* target) {
        TrmStream* into = target ? Of(target) : nullptr;
        if (!into)
            return target ? E_INVALIDARG : E_POINTER;
        // The target is asked because its content is replaced. This stream is only read, so it may
        // be read-only.
        if (HRESULT status = into->MayWrite(); FAILED(status))
            return status;
        UINT count = 0;
        if (HRESULT status = TakeCount(count, 1); FAILED(status))
            return status;
        const BYTE* nested = m_bytes.data() + m_position;
        m_position += count;
        if (into != this) {
            into->SetContent(nested, count);
        } else {
            // When a stream is read into itself, the nested bytes lie in the store about to be
            // overwritten and must be copied out first.
            const std::vector<BYTE> content(nested, nested + count);
            SetContent(content.data(), content.size());
        }
        // SetContent leaves the mark alone, so a file-backed target is marked as changed here.
        into->m_dirty = into->m_fileBacked;
        return S_OK;
    }

    HRESULT CopyTo(ITrmStream* target) {
        TrmStream* into = target ? Of(target) : nullptr;
        if (!into)
            return target ? E_INVALIDARG : E_POINTER;
        if (HRESULT status = into->MayWrite(); FAILED(status))
            return status;
        if (into != this) {
            // All of the content goes to the target's position, without a count in front; this
            // stream's own position plays no part.
            into->Put(m_bytes.data(), m_size);
            return S_OK;
        }
        // Copied into itself: what it held before, which growing may move.
        const std::vector<BYTE> content = Content();
        into->Put(content.data(), content.size());
        return S_OK;
    }

    HRESULT Seek(LONGLONG offset, INT origin) {
        if (origin == kTrmSeekBlockEnd) {
            if (offset != 0)
                return E_INVALIDARG;
            // Leaves only the innermost block, with the outer ones still open. Without an open
            // block the position goes to the end of the content.
            if (!m_readBlocks.empty())
                return CloseReadBlock();
            m_position = m_size;
            return S_OK;
        }
        LONGLONG base = 0;
        if (origin == kTrmSeekCurrent)
            base = static_cast<LONGLONG>(m_position);
        else if (origin == kTrmSeekEnd)
            base = static_cast<LONGLONG>(m_size);
        else if (origin != kTrmSeekStart && origin != 0)
            return E_INVALIDARG;
        const LONGLONG target = base + offset;
        // The end itself is a valid target; going past it is refused, so seeking does not lengthen
        // the stream.
        if (target < 0 || target > static_cast<LONGLONG>(m_size))
            return E_INVALIDARG;
        // Before the position is set, because Rewind sets it to 0. The open blocks are given up,
        // as the new position may lie outside them.
        Rewind();
        m_position = static_cast<std::size_t>(target);
        return S_OK;
    }

    HRESULT SetSize(ULONGLONG size) {
        if (m_readOnly)
            return STG_E_ACCESSDENIED;
        if (size > 0x7FFFFFFFu)
            return E_INVALIDARG;
        // Saved across Rewind and cut to the new size: position 50 becomes 20 when the stream
        // shrinks to 20 bytes.
        const std::size_t position = m_position < size ? m_position : static_cast<std::size_t>(size);
        const auto newSize = static_cast<std::size_t>(size);
        m_bytes.Reserve(newSize);
        // The store may still hold bytes from before a truncation, so the added part is cleared
        // explicitly.
        if (newSize > m_size)
            std::memset(m_bytes.data() + m_size, 0, newSize - m_size);
        m_size = newSize;
        Rewind();
        m_position = position;
        m_dirty = m_fileBacked;
        return S_OK;
    }

    HRESULT FromText(LPCWSTR text) {
        if (!text)
            return E_INVALIDARG;
        if (m_readOnly)
            return STG_E_ACCESSDENIED;
        const std::u16string_view digits = trm::View(text);
        if (digits.size() % 2 != 0)
            return E_INVALIDARG;
        // The whole text is decoded here first, so a wrong digit leaves the stream's content
        // untouched.
        std::vector<BYTE> bytes(digits.size() / 2);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const int high = HexValue(digits[2 * i]);
            const int low = HexValue(digits[2 * i + 1]);
            if (high < 0 || low < 0)
                return E_INVALIDARG;
            // "3F" gives 3 and 15, hence 3 * 16 + 15 = 63.
            bytes[i] = static_cast<BYTE>(high << 4 | low);
        }
        SetContent(bytes);
        m_dirty = m_fileBacked;
        return S_OK;
    }

    // Starts with the creator's reference, which NewStream passes on through its output.
    ULONG m_references = 1;
    std::vector<std::size_t> m_writeBlocks;  // where the length of each open written block goes
    std::vector<std::size_t> m_readBlocks;   // where each open block being read ends
    std::string m_path;                      // POSIX path of a file stream
    bool m_fileBacked = false;
    bool m_readOnly = false;
    bool m_dirty = false;                    // a file stream of mode 1 not yet written
    int m_number;
    // The streams alive, for StopQuickWrites.
    static inline TrmStream* s_firstLive = nullptr;
    TrmStream* m_previousLive = nullptr;
    TrmStream* m_nextLive = nullptr;
};

// Both outputs name the same object and share its single reference; the second only spares callers
// a cast. On failure both are null, if there is an output at all.
HRESULT NewStream(ITrmStream** stream, TrmStream*& created) {
    created = nullptr;
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    if (Strikes(gCreationFault))
        return E_OUTOFMEMORY;
    created = new (std::nothrow) TrmStream();
    if (!created)
        return E_OUTOFMEMORY;
    *stream = created;
    return S_OK;
}

// Streams still alive keep their number and their logging, so after a reset a new stream may carry
// the number of an older one.
void ResetStreams() {
    gCreationFault = 0;
    gWriteFault = 0;
    gLogNewStreams = false;
    gStreamCount = 0;
}

const bool gResetHookAdded = [] {
    trm::AddResetHook(ResetStreams);
    return true;
}();

}  // namespace

TrmMemStream::ByteStore::~ByteStore() {
    // With a keeper the bytes are borrowed, and the keeper's own release ends them.
    if (!m_keeper)
        std::free(m_data);
}

void TrmMemStream::ByteStore::Borrow(const BYTE* bytes, std::size_t count, std::shared_ptr<const void> keeper) {
    if (!m_keeper)
        std::free(m_data);
    // The const is cast away only for storage; the zero capacity below keeps writes off these
    // bytes.
    m_data = const_cast<BYTE*>(bytes);
    // No room: any write would grow the store, which first copies the bytes into its own.
    m_capacity = 0;
    // The length is remembered because Grow needs it to copy the borrowed bytes.
    m_borrowed = count;
    m_keeper = std::move(keeper);
}

void TrmMemStream::ByteStore::Grow(std::size_t size) {
    constexpr std::size_t kFirstBlock = 256;
    if (m_keeper) {
        const std::size_t capacity = std::max({size, m_borrowed, kFirstBlock});
        void* own = std::malloc(capacity);
        if (!own)
            throw std::bad_alloc();
        // Copied before the keeper is let go, since that may free the borrowed bytes.
        std::memcpy(own, m_data, m_borrowed);
        m_data = static_cast<BYTE*>(own);
        m_capacity = capacity;
        m_borrowed = 0;
        m_keeper.reset();
        return;
    }
    // Doubling keeps repeated small writes cheap. From a capacity of 256, a need of 300 gives 512
    // and a need of 2000 gives 2000.
    const std::size_t capacity = std::max({size, 2 * m_capacity, kFirstBlock});
    void* grown = std::realloc(m_data, capacity);
    // A failed realloc leaves the old block valid, and m_data still points to it when the
    // exception leaves.
    if (!grown)
        throw std::bad_alloc();
    m_data = static_cast<BYTE*>(grown);
    m_capacity = capacity;
}

TrmMemStream* TrmMemStream::Of(ITrmStream* stream) {
    return TrmStream::Of(stream);
}

HRESULT trmCreateStream(ITrmStream** stream, DWORD flags) {
    if (flags != 0)
        return E_INVALIDARG;
    TrmStream* created = nullptr;
    return NewStream(stream, created);
}

HRESULT trmCreateFileStream(ITrmStream** stream, LPCWSTR windowsPath, DWORD mode) {
    // A missing output pointer is reported as such only when the path or mode is wrong too;
    // otherwise NewStream reports it.
    if (!windowsPath || !*windowsPath || mode > kTrmFileCreate)
        return stream ? E_INVALIDARG : E_POINTER;
    const std::string path = trm::ToPosixPath(trm::View(windowsPath));
    // A folder opens as a file on POSIX, its "size" the end position of its entries.
    std::error_code ignored;
    // This overload reports errors through its argument instead of throwing. A path that does not
    // exist simply gives false.
    if (std::filesystem::is_directory(path, ignored))
        return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, std::fclose);
    // Only reading touches the file now. A stream made for writing first reaches the disk at its
    // commit or last release.
    if (mode == kTrmFileRead) {
        file.reset(std::fopen(path.c_str(), "rb"));
        // A file there that this user may not read is not "no such file".
        if (!file)
            return HRESULT_FROM_WIN32(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    }
    TrmStream* created = nullptr;
    if (HRESULT status = NewStream(stream, created); FAILED(status))
        return status;
    if (file && !created->ShareFileContent(file.get())) {
        // The stream is not tied to the path yet, so this release writes nothing over the file.
        created->Release();
        *stream = nullptr;
        return STG_E_READFAULT;
    }
    created->BackWithFile(path, mode == kTrmFileRead);
    return S_OK;
}

HRESULT trmCommitStream(ITrmStream* stream) {
    TrmStream* own = stream ? TrmStream::Of(stream) : nullptr;
    if (!own)
        return E_INVALIDARG;
    return own->Commit();
}

HRESULT trmReadNestedStream(ITrmStream* source, ITrmStream** nested) {
    if (!source)
        return E_POINTER;
    TrmStream* created = nullptr;
    if (HRESULT status = NewStream(nested, created); FAILED(status))
        return status;
    TrmStream* from = TrmStream::Of(source);
    // The platform's own streams may share their bytes with the nested one; others are asked
    // through the interface and fill the new stream themselves.
    const HRESULT status = from ? from->ReadNested(*created) : source->readStream(created);
    if (FAILED(status)) {
        // The half-made stream is released and the output cleared, so a failed call leaves the
        // caller nothing to release.
        created->Release();
        *nested = nullptr;
    }
    return status;
}

namespace trm {

void FailNthStreamCreation(int n) {
    // Counts from the next creation on: 1 refuses that one. Zero or less disarms.
    gCreationFault = n > 0 ? n : 0;
}

void FailNthStreamWrite(int n) {
    gWriteFault = n > 0 ? n : 0;
    // Disarming needs no such step: streams regain their room at their next slow write.
    if (gWriteFault != 0)
        TrmStream::StopQuickWrites();
}

void SetStreamLogging(bool on) {
    // Concerns streams made from now on; LogStream switches a living one.
    gLogNewStreams = on;
}

void LogStream(ITrmStream* stream, bool on) {
    if (TrmStream* own = stream ? TrmStream::Of(stream) : nullptr)
        own->SetLogged(on);
}

}  // namespace trm
