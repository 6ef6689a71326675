// `ITrmStream`, the platform's versioned binary stream, in which every persisted object of the
// system writes itself, and `trmCreateStream`, which makes a memory stream.
//
// Encoding, little-endian, field by field:
// - int32, uint32: 4 bytes; int64: 8; double: 8 (IEEE bits); byte: 1;
// - text (writeString, writeText): uint32 count of UTF-16 units, then the units;
// - counted bytes, nested stream: uint32 count, then the bytes;
// - GUID: its 16 bytes in memory order (Data1, Data2, Data3 little-endian, then Data4);
// - trmWorkID: both 64-bit halves, then the int32 index; id list: uint32 count, then the ids;
// - point, vector: x, y, z as doubles;
// - TRMVariant: int32 type code, then the value (int32, double, one byte for a boolean, text,
//   id, int64, uint32; arrays as a uint32 count and their elements; byte arrays as counted bytes);
// - version block: uint16 major, uint16 minor, uint32 length of the block's content, then the
//   content. The length lets a reader skip what a later minor version added: closing a block
//   on read moves to its end. Blocks nest.
//
// Every operation returns a status. A read past the end of the stream or of the innermost
// block being read (a count of items beyond it included) fails with STG_E_READFAULT and
// leaves the value and the position as they were; a block header whose length runs past what
// holds it, or a value of unknown type, fails with STG_E_INVALIDHEADER. Nothing is ever read
// out of bounds.
//
// Positions for seek: origin -1 (or 0) from the start, 1 from the current position, 2 from
// the end; origin 3 closes the innermost block being read (its offset must be 0), so that
// what later minor versions added is skipped, and with no block open moves to the end. The
// other origins, setSize and fromText drop the blocks open for reading and for writing.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>

#include "tmtyp/ids.h"
#include "tmtyp/values.h"
#include "utb/trmstring.h"
#include "win/com.h"
#include "win/types.h"

class TmGePoint3d;
class TmGeVector3d;

#ifndef STG_E_ACCESSDENIED
#define STG_E_ACCESSDENIED (static_cast<HRESULT>(0x80030005))
#endif
// A file another session holds (a document it has open, a database it is changing).
#ifndef STG_E_LOCKVIOLATION
#define STG_E_LOCKVIOLATION (static_cast<HRESULT>(0x80030021))
#endif
#ifndef STG_E_WRITEFAULT
#define STG_E_WRITEFAULT (static_cast<HRESULT>(0x8003001D))
#endif
#ifndef STG_E_READFAULT
#define STG_E_READFAULT (static_cast<HRESULT>(0x8003001E))
#endif
#ifndef STG_E_INVALIDHEADER
#define STG_E_INVALIDHEADER (static_cast<HRESULT>(0x800300FB))
#endif

inline constexpr IID IID_ITrmStream = trmMakeClassId(0xC, 0x0001);

inline constexpr INT kTrmSeekStart = -1;
inline constexpr INT kTrmSeekCurrent = 1;
inline constexpr INT kTrmSeekEnd = 2;
inline constexpr INT kTrmSeekBlockEnd = 3;

struct ITrmStream : IUnknown {
    static constexpr IID kIid = IID_ITrmStream;

    // Version blocks. beginBlock and writeVersion open a block, endBlock and endWrite close the
    // innermost one written. readBlockHeader and readVersion open a block for reading;
    // readBlockEnd (or seek(0, 3)) moves to its end and closes it. The third word of a block
    // is not stored: it is written as 0 by every caller and reads back as 0.
    virtual HRESULT beginBlock(WORD major, WORD minor, WORD reserved = 0) = 0;
    virtual HRESULT endBlock() = 0;
    virtual HRESULT readBlockHeader(WORD& major, WORD& minor, WORD& reserved) = 0;
    virtual HRESULT readBlockEnd() = 0;
    virtual HRESULT writeVersion(WORD major, WORD minor) = 0;
    virtual HRESULT endWrite() = 0;
    virtual HRESULT readVersion(WORD& major, WORD& minor) = 0;

    // Numbers and texts are read inline from the read window when they lie within it (see
    // m_readEnd), and otherwise through the implementation's ReadSlowly or ReadStringSlowly.
    virtual HRESULT writeInt(INT value) = 0;
    HRESULT readInt(INT& value) { return ReadValue(value, kIntValue, "readInt"); }
    HRESULT readInt(UINT& value) { return ReadValue(value, kUIntValue, "readInt"); }
    virtual HRESULT writeUInt(UINT value) = 0;
    HRESULT readUInt(UINT& value) { return ReadValue(value, kUIntValue, "readUInt"); }
    virtual HRESULT writeInt64(LONGLONG value) = 0;
    HRESULT readInt64(LONGLONG& value) { return ReadValue(value, kInt64Value, "readInt64"); }
    virtual HRESULT writeDouble(double value) = 0;
    HRESULT readDouble(double& value) { return ReadValue(value, kDoubleValue, "readDouble"); }
    virtual HRESULT writeByte(BYTE value) = 0;
    HRESULT readByte(BYTE& value) { return ReadValue(value, kByteValue, "readByte"); }

    virtual HRESULT writeString(const TrmStringW& text) = 0;
    HRESULT readString(TrmStringW& text) {
        const std::size_t at = m_position;
        UINT count = 0;
        if (at + sizeof count > m_readEnd) [[unlikely]]
            return ReadStringSlowly(text);
        std::memcpy(&count, m_readBytes + at, sizeof count);
        const std::size_t end = at + sizeof count + std::size_t{count} * sizeof(WCHAR);
        if (end > m_readEnd) [[unlikely]]
            return ReadStringSlowly(text);
        // The units may lie at any byte: SetString copies them as bytes.
        text.SetString(reinterpret_cast<const WCHAR*>(m_readBytes + at + sizeof count), static_cast<int>(count));
        m_position = end;
        return S_OK;
    }
    // `length` units of `text`, or up to its terminator with -1; read back with readString.
    virtual HRESULT writeText(LPCWSTR text, INT length = -1) = 0;
    virtual HRESULT writeBytes(const void* data, UINT count) = 0;
    virtual HRESULT readBytes(TrmArray<BYTE>& data) = 0;

    virtual HRESULT writeGuid(const GUID& guid) = 0;
    virtual HRESULT readGuid(GUID& guid) = 0;
    // With `indexMinusOne` the id is written with the index of the null id, -1.
    virtual HRESULT writeWorkID(const trmWorkID& id, bool indexMinusOne = false) = 0;
    virtual HRESULT readWorkID(trmWorkID& id) = 0;
    virtual HRESULT writeWorkIDArray(const trmWorkIDArray& ids) = 0;
    virtual HRESULT readWorkIDArray(trmWorkIDArray& ids) = 0;
    virtual HRESULT writePoint(const TmGePoint3d& point) = 0;
    virtual HRESULT readPoint(TmGePoint3d& point) = 0;
    virtual HRESULT writeVector(const TmGeVector3d& vector) = 0;
    virtual HRESULT readVector(TmGeVector3d& vector) = 0;
    virtual HRESULT writeVariant(const TRMVariant& value) = 0;
    virtual HRESULT readVariant(TRMVariant& value) = 0;
    // The whole content of `nested` (its position is left alone); null writes an empty stream.
    virtual HRESULT writeStream(ITrmStream* nested) = 0;
    // Replaces the content of `target` with the nested stream read and rewinds it.
    virtual HRESULT readStream(ITrmStream* target) = 0;

    virtual HRESULT seek(LONGLONG offset, INT origin) = 0;
    virtual HRESULT getPosition(ULONGLONG& position) = 0;
    virtual HRESULT getSize(ULONGLONG& size) = 0;
    // Cuts or zero-extends the content; the position is kept within it.
    virtual HRESULT setSize(ULONGLONG size) = 0;
    // Writes the whole content of this stream at the target's position; this one's position
    // is left alone.
    virtual HRESULT copyTo(ITrmStream* target) = 0;
    virtual bool isEmpty() = 0;
    // At the end of the stream, or of the innermost block being read.
    virtual bool isEnd() = 0;

    // A text rendering of the whole content (two upper-case hexadecimal digits a byte) and
    // back: fromText replaces the content and rewinds; text that is not such a rendering
    // fails with E_INVALIDARG and changes nothing.
    virtual HRESULT toText(TrmStringW& text, INT flags = 0) = 0;
    virtual HRESULT fromText(LPCWSTR text) = 0;

protected:
    // What a logged read or write describes its value as.
    enum ValueKind { kIntValue, kUIntValue, kInt64Value, kDoubleValue, kByteValue };

    ~ITrmStream() = default;

    // The reads that the window does not hold, failing, checking and logging as the implementation
    // does: `size` bytes of a number into `value` (`operation` names the read called), or a text.
    virtual HRESULT ReadSlowly(void* value, std::size_t size, ValueKind kind, const char* operation) = 0;
    virtual HRESULT ReadStringSlowly(TrmStringW& text) = 0;

    // The read window, as a stream buffer keeps one, so that a number read costs a bound check and
    // a copy rather than a virtual call: an implementation that holds its bytes in memory points
    // m_readBytes at them, keeps its position in m_position, and sets m_readEnd to where reads may
    // go with no other check (the end of the content or of the block being read). m_readEnd is 0
    // whenever each read needs more (a logged stream), and always in an implementation that keeps
    // no window, so that every read takes ReadSlowly.
    const BYTE* m_readBytes = nullptr;
    std::size_t m_position = 0;
    std::size_t m_readEnd = 0;

private:
    template <class T>
    HRESULT ReadValue(T& value, ValueKind kind, const char* operation) {
        const std::size_t at = m_position;
        if (at + sizeof value > m_readEnd) [[unlikely]]
            return ReadSlowly(&value, sizeof value, kind, operation);
        std::memcpy(&value, m_readBytes + at, sizeof value);
        m_position = at + sizeof value;
        return S_OK;
    }
};

// The platform's own stream class, behind every stream that trmCreateStream and
// trmCreateFileStream make. It keeps the interface's read window over its bytes, and its writes of
// numbers and texts are inline and final: code that holds this class rather than the interface
// writes a value without a virtual call (and the compiler may guess this class behind the
// interface), with the position and the bound loaded once and checked once. A read that does not
// fit the window, or one of a logged stream, takes the out-of-line path, which fails and logs as
// the interface says; so does every write that does not fit the room the stream keeps for quick
// writes (see m_writeRoom).
class TrmMemStream : public ITrmStream {
public:
    // The platform's stream behind `stream`; null for null or another implementation.
    static TrmMemStream* Of(ITrmStream* stream);

    // The bytes left to read before the end of the stream or of the innermost block being read:
    // a count read from the stream may be checked against it before anything is made for it.
    std::size_t Remaining() const { return m_position < m_limit ? m_limit - m_position : 0; }

    // The whole content, for writing it out elsewhere; valid until the stream next changes.
    std::span<const BYTE> Bytes() const { return {m_bytes.data(), m_size}; }

    HRESULT writeInt(INT value) final { return WriteValue(value, kIntValue, "writeInt"); }
    HRESULT writeUInt(UINT value) final { return WriteValue(value, kUIntValue, "writeUInt"); }
    HRESULT writeInt64(LONGLONG value) final { return WriteValue(value, kInt64Value, "writeInt64"); }
    HRESULT writeDouble(double value) final { return WriteValue(value, kDoubleValue, "writeDouble"); }
    HRESULT writeByte(BYTE value) final { return WriteValue(value, kByteValue, "writeByte"); }

    HRESULT writeString(const TrmStringW& text) final {
        const auto count = static_cast<UINT>(text.GetLength());
        const std::size_t bytes = std::size_t{count} * sizeof(WCHAR);
        BYTE* room = QuickRoom(sizeof count + bytes);
        if (!room) [[unlikely]]
            return WriteStringSlowly(text);
        std::memcpy(room, &count, sizeof count);
        if (bytes != 0)
            std::memcpy(room + sizeof count, text.GetString(), bytes);
        return S_OK;
    }

protected:
    // The bytes of a stream: a block that doubles through realloc when it fills (a large block
    // then moves without a copy) and never clears what it adds; the stream knows which bytes
    // hold content. A read-only stream may instead borrow bytes that `keeper` keeps alive (a
    // file's block, or a slice of one); should a borrowed store ever grow, it copies them first.
    class ByteStore {
    public:
        ByteStore() = default;
        ByteStore(const ByteStore&) = delete;
        ByteStore& operator=(const ByteStore&) = delete;
        ~ByteStore();

        BYTE* data() { return m_data; }
        const BYTE* data() const { return m_data; }
        std::size_t capacity() const { return m_capacity; }

        // Room for `size` bytes at least; what the block holds is kept.
        void Reserve(std::size_t size) {
            if (size > m_capacity)
                Grow(size);
        }

        void Assign(const BYTE* bytes, std::size_t count) {
            Reserve(count);
            if (count != 0)
                std::memcpy(m_data, bytes, count);
        }

        void Borrow(const BYTE* bytes, std::size_t count, std::shared_ptr<const void> keeper);
        const std::shared_ptr<const void>& keeper() const { return m_keeper; }

    private:
        [[gnu::noinline]] void Grow(std::size_t size);

        BYTE* m_data = nullptr;
        std::size_t m_capacity = 0;
        std::size_t m_borrowed = 0;            // the count of bytes borrowed
        std::shared_ptr<const void> m_keeper;  // set while the bytes are borrowed
    };

    explicit TrmMemStream(bool logged) : m_logged(logged) {}
    ~TrmMemStream() = default;

    // The writes that leave the quick path: they are refused, logged and counted as the interface
    // says, and set the room for the next quick writes.
    virtual HRESULT WriteSlowly(const void* value, std::size_t size, ValueKind kind, const char* operation) = 0;
    virtual HRESULT WriteStringSlowly(const TrmStringW& text) = 0;

    ByteStore m_bytes;             // the content is the first m_size bytes
    std::size_t m_size = 0;
    // The position is the read window's m_position, which reads and writes share.
    std::size_t m_limit = 0;       // where reads stop: the end of the innermost block being read
    bool m_logged;
    // Where a write must leave the quick path: the capacity of the store while a write needs no
    // other check (a writable stream, not logged, no block open for reading, already marked
    // changed, no write fault armed), else 0. Whatever ends one of these clears it (arming a fault
    // clears it on every live stream) and the next slow write sets it again, so a quick write checks
    // one bound and nothing else.
    std::size_t m_writeRoom = 0;

private:
    // The next `count` bytes at the position for a quick write, the position moved past them;
    // null when the write must take the slow path.
    BYTE* QuickRoom(std::size_t count) {
        const std::size_t at = m_position;
        const std::size_t end = at + count;
        if (end > m_writeRoom) [[unlikely]]
            return nullptr;
        m_position = end;
        if (end > m_size)
            m_size = m_limit = end;  // no block is open for reading
        return m_bytes.data() + at;
    }

    template <class T>
    HRESULT WriteValue(T value, ValueKind kind, const char* operation) {
        BYTE* room = QuickRoom(sizeof value);
        if (!room) [[unlikely]]
            return WriteSlowly(&value, sizeof value, kind, operation);
        std::memcpy(room, &value, sizeof value);
        return S_OK;
    }
};

// A new empty memory stream with one reference in `*stream`; `flags` must be 0. Fails with
// E_POINTER without a holder and E_OUTOFMEMORY when creation is refused (see the test hooks).
HRESULT trmCreateStream(ITrmStream** stream, DWORD flags);

// File streams hold the file's content in memory. Mode 0 opens an existing file for reading (writes
// fail with STG_E_ACCESSDENIED), its content read once into a block that nested streams share;
// mode 1 starts an empty stream that is written to the file (replacing it) by trmCommitStream
// and, if not before, when the last reference goes.
inline constexpr DWORD kTrmFileRead = 0;
inline constexpr DWORD kTrmFileCreate = 1;
HRESULT trmCreateFileStream(ITrmStream** stream, LPCWSTR windowsPath, DWORD mode);
// Writes a file stream of mode 1 to its file; S_FALSE for a memory stream.
HRESULT trmCommitStream(ITrmStream* stream);

// Reads a nested stream from `source` as readStream does, into a new stream with one reference
// in `*nested`. From a file stream of mode 0, or a stream read so from one, the new stream is
// read-only and shares the source's bytes instead of copying them (they stay alive as long as it
// does); from any other stream it is a writable copy.
HRESULT trmReadNestedStream(ITrmStream* source, ITrmStream** nested);

namespace trm {

// Test hooks, cleared by ResetPlatform. Creation refused: the n-th stream creation from now
// fails (1 = the next one; 0 = none). Write refused: the n-th write operation from now, on
// any stream, fails with STG_E_WRITEFAULT.
void FailNthStreamCreation(int n);
void FailNthStreamWrite(int n);
// Logs every operation of streams created from now on under the source "stream", one line per
// call: "<stream number> <operation> <arguments> -> <status>".
void SetStreamLogging(bool on);
// Logs every operation of this stream (whenever it was made).
void LogStream(ITrmStream* stream, bool on);

}  // namespace trm
