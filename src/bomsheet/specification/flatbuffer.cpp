/*
 * Reads and writes flat little-endian data byte by byte, so the result does not depend on the byte
 * order of the machine. Each read notes the position, asks Take to check and advance, and only
 * then copies from the noted position. After a failed read the reader stays failed, so a caller
 * may do several reads and test once. The reader keeps only a pointer, so the bytes must outlive
 * it; the writer owns a growing vector.
 */
#include "flatbuffer.h"

#include <cstring>

INT GetLe32(const BYTE* bytes) {
    // The bytes are widened to unsigned first, because shifting a high byte into the sign bit of
    // an int is not reliable. FE FF FF FF gives -2.
    return static_cast<INT>(static_cast<UINT>(bytes[0]) | (static_cast<UINT>(bytes[1]) << 8) |
                            (static_cast<UINT>(bytes[2]) << 16) | (static_cast<UINT>(bytes[3]) << 24));
}

void PutLe32(BYTE* bytes, INT value) {
    const auto word = static_cast<UINT>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(word >> (8 * i));
}

bool FlatReader::Take(INT count) {
    // Comparing with the remainder avoids the overflow that adding a huge count to the position
    // could cause.
    if (!m_ok || count < 0 || count > m_size - m_position)
        return Fail();
    m_position += count;
    return true;
}

bool FlatReader::ReadInt(INT& value) {
    const INT at = m_position;
    if (!Take(4))
        return false;
    value = GetLe32(m_data + at);
    return true;
}

bool FlatReader::ReadDouble(double& value) {
    const INT at = m_position;
    if (!Take(8))
        return false;
    ULONGLONG bits = 0;
    // Starts at the last byte, the most significant one.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | m_data[at + i];
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool FlatReader::ReadText(TrmStringW& text) {
    if (!m_ok)
        return false;
    const void* end = std::memchr(m_data + m_position, 0, static_cast<std::size_t>(m_size - m_position));
    if (!end)
        return Fail();
    const char* start = reinterpret_cast<const char*>(m_data + m_position);
    text = TrmStringW(start);
    // The extra 1 consumes the terminator: "AB" advances by 3.
    return Take(static_cast<INT>(static_cast<const BYTE*>(end) - (m_data + m_position)) + 1);
}

bool FlatReader::ReadBytes(TrmArray<BYTE>& bytes) {
    INT length = 0;
    if (!ReadInt(length))
        return false;
    const INT at = m_position;
    // A negative or too large length fails here, before `bytes` is touched.
    if (!Take(length))
        return false;
    bytes.RemoveAll();
    if (length > 0) {
        bytes.SetSize(length);
        std::memcpy(bytes.GetData(), m_data + at, static_cast<std::size_t>(length));
    }
    return true;
}

bool FlatReader::ReadRecord(void* record, INT size) {
    INT length = 0;
    if (!ReadInt(length))
        return false;
    const INT at = m_position;
    if (!Take(length))
        return false;
    // With L = 12 and size 8, 8 bytes are copied but 12 are passed over. With a shorter L the tail
    // of `record` keeps what the caller put there.
    std::memcpy(record, m_data + at, static_cast<std::size_t>(length < size ? length : size));
    return true;
}

bool FlatReader::Skip(INT count) {
    return Take(count);
}

void FlatWriter::PutInt(INT value) {
    BYTE bytes[4];
    PutLe32(bytes, value);
    PutRaw(bytes, 4);
}

void FlatWriter::PutDouble(double value) {
    ULONGLONG bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        m_bytes.push_back(static_cast<BYTE>(bits >> (8 * i)));
}

void FlatWriter::PutText(const TrmStringW& text, INT limit) {
    TrmStringA ansi(text.GetString());
    INT length = ansi.GetLength();
    // The limit counts ANSI bytes without the terminator: limit 3 writes "ABCDE" as 4 bytes.
    if (limit >= 0 && length > limit)
        length = limit;
    PutRaw(ansi.GetString(), length);
    m_bytes.push_back(0);
}

void FlatWriter::PutBytes(const void* data, INT count) {
    PutInt(count);
    PutRaw(data, count);
}

void FlatWriter::PutRaw(const void* data, INT count) {
    if (count <= 0)
        return;
    const auto* bytes = static_cast<const BYTE*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + count);
}
