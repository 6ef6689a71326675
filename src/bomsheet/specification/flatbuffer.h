// Reading and writing the flat byte forms of older data: little-endian 32-bit integers, texts
// in the ANSI code page ended by a zero byte, and counted records. The reader never reads past
// the bytes it was given: a read that would fails, and every later read fails too.
#pragma once

#include <vector>

#include "trmtempl.h"
#include "utb/trmstring.h"
#include "win/types.h"

class FlatReader {
public:
    FlatReader(const BYTE* data, INT size) : m_data(data), m_size(data && size > 0 ? size : 0) {}

    bool Ok() const { return m_ok; }
    INT Position() const { return m_position; }
    INT Remaining() const { return m_size - m_position; }
    const BYTE* Current() const { return m_data + m_position; }

    bool ReadInt(INT& value);
    bool ReadDouble(double& value);
    // A zero-terminated ANSI text converted to wide text.
    bool ReadText(TrmStringW& text);
    // A 32-bit length and that many bytes.
    bool ReadBytes(TrmArray<BYTE>& bytes);
    // A 32-bit length L and L bytes of which the first min(L, size) overwrite `record`.
    bool ReadRecord(void* record, INT size);
    bool Skip(INT count);
    // Refuses what is left: a count that cannot fit the bytes that remain, for example.
    bool Fail() {
        m_ok = false;
        return false;
    }

private:
    bool Take(INT count);

    const BYTE* m_data;
    INT m_size;
    INT m_position = 0;
    bool m_ok = true;
};

class FlatWriter {
public:
    void PutInt(INT value);
    void PutDouble(double value);
    void PutText(const TrmStringW& text, INT limit = -1);
    void PutBytes(const void* data, INT count);
    void PutRaw(const void* data, INT count);
    const std::vector<BYTE>& Bytes() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

// Little-endian words of a byte block.
INT GetLe32(const BYTE* bytes);
void PutLe32(BYTE* bytes, INT value);
