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

    virtual HRESULT writeInt(INT value) = 0;
    virtual HRESULT readInt(INT& value) = 0;
    virtual HRESULT readInt(UINT& value) = 0;
    virtual HRESULT writeUInt(UINT value) = 0;
    virtual HRESULT readUInt(UINT& value) = 0;
    virtual HRESULT writeInt64(LONGLONG value) = 0;
    virtual HRESULT readInt64(LONGLONG& value) = 0;
    virtual HRESULT writeDouble(double value) = 0;
    virtual HRESULT readDouble(double& value) = 0;
    virtual HRESULT writeByte(BYTE value) = 0;
    virtual HRESULT readByte(BYTE& value) = 0;

    virtual HRESULT writeString(const TrmStringW& text) = 0;
    virtual HRESULT readString(TrmStringW& text) = 0;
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
    ~ITrmStream() = default;
};

// A new empty memory stream with one reference in `*stream`; `flags` must be 0. Fails with
// E_POINTER without a holder and E_OUTOFMEMORY when creation is refused (see the test hooks).
HRESULT trmCreateStream(ITrmStream** stream, DWORD flags);

// File streams hold the file's content in memory. Mode 0 opens an existing file for reading
// (writes fail with STG_E_ACCESSDENIED); mode 1 starts an empty stream that is written to the
// file (replacing it) by trmCommitStream and, if not done before, when the last reference goes.
inline constexpr DWORD kTrmFileRead = 0;
inline constexpr DWORD kTrmFileCreate = 1;
HRESULT trmCreateFileStream(ITrmStream** stream, LPCWSTR windowsPath, DWORD mode);
// Writes a file stream of mode 1 to its file; S_FALSE for a memory stream.
HRESULT trmCommitStream(ITrmStream* stream);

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
