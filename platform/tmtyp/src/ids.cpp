// Object ids: the GUID of an object as two 64-bit halves, composite ids of sub-entity paths.
#include <cstring>

#include "tmtyp/ids.h"

namespace {

// The halves are the GUID's 16 bytes in memory order, each read as a little-endian word.
ULONGLONG ReadHalf(const BYTE* bytes) {
    // The highest byte goes in first, so byte 0 ends up lowest: bytes 01 02 followed by zeros give
    // 0x0201, whatever the machine's own byte order.
    ULONGLONG value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// The inverse of ReadHalf: the lowest byte is written first and the value is shifted down after
// each.
void WriteHalf(ULONGLONG value, BYTE* bytes) {
    for (int i = 0; i < 8; ++i, value >>= 8)
        bytes[i] = static_cast<BYTE>(value & 0xFF);
}

// The three number fields are written lowest byte first and Data4 as it stands, so a Data1 of
// 0x11223344 becomes 44 33 22 11. GuidFromBytes must mirror this order, or an id would not give
// back the GUID it was set from.
void GuidBytes(const GUID& guid, BYTE* bytes) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(guid.Data1 >> (8 * i));
    bytes[4] = static_cast<BYTE>(guid.Data2);
    bytes[5] = static_cast<BYTE>(guid.Data2 >> 8);
    bytes[6] = static_cast<BYTE>(guid.Data3);
    bytes[7] = static_cast<BYTE>(guid.Data3 >> 8);
    std::memcpy(bytes + 8, guid.Data4, 8);
}

GUID GuidFromBytes(const BYTE* bytes) {
    GUID guid{};
    for (int i = 3; i >= 0; --i)
        guid.Data1 = (guid.Data1 << 8) | bytes[i];
    guid.Data2 = static_cast<WORD>(bytes[4] | (bytes[5] << 8));
    guid.Data3 = static_cast<WORD>(bytes[6] | (bytes[7] << 8));
    std::memcpy(guid.Data4, bytes + 8, 8);
    return guid;
}

}  // namespace

trmWorkID::trmWorkID(const GUID& guid, INT idx) : index(idx) {
    SetGuid(guid);
}

GUID trmWorkID::Guid() const {
    BYTE bytes[16];
    WriteHalf(part1, bytes);
    WriteHalf(part2, bytes + 8);
    return GuidFromBytes(bytes);
}

// Only the two halves change. The index keeps its value, which is why Generate sets it separately.
void trmWorkID::SetGuid(const GUID& guid) {
    BYTE bytes[16];
    GuidBytes(guid, bytes);
    part1 = ReadHalf(bytes);
    part2 = ReadHalf(bytes + 8);
}

trmWorkID& trmWorkID::Generate() {
    GUID guid{};
    CoCreateGuid(&guid);
    SetGuid(guid);
    index = -1;
    return *this;
}

// The id is reset before anything is parsed, so its old value is gone on every path. Null text
// counts as success and leaves the null id; text that does not parse leaves the same null id but
// returns false.
bool trmWorkID::FromString(LPCWSTR text) {
    setNull();
    if (!text)
        return true;
    GUID guid{};
    if (FAILED(CLSIDFromString(text, &guid)))
        return false;
    SetGuid(guid);
    return true;
}

bool trmWorkID::FromString(trmWorkID& id, LPCWSTR text) {
    return id.FromString(text);
}

// GuidToString empties the text first, so a failed conversion shows as an empty string.
TrmStringW trmWorkID::ToString() const {
    TrmStringW text;
    GuidToString(Guid(), text);
    return text;
}

// Folds the four 32-bit words of the halves together. The index is left out, so ids that differ
// only in index share a hash.
UINT trmWorkID::Hash() const {
    return static_cast<UINT>(part1) ^ static_cast<UINT>(part1 >> 32) ^ static_cast<UINT>(part2) ^
           static_cast<UINT>(part2 >> 32);
}

bool GuidToString(const GUID& guid, TrmStringW& text) {
    text.Empty();
    LPOLESTR buffer = nullptr;
    if (FAILED(StringFromCLSID(guid, &buffer)) || !buffer)
        return false;
    text = buffer;
    // StringFromCLSID allocates with the COM task allocator, so the buffer goes back through
    // CoTaskMemFree, and only after the assignment has read it.
    CoTaskMemFree(buffer);
    return true;
}

// Copies forwards, so overlapping ranges come out right only when the destination lies before the
// source.
void TrmCopyElements(trmWorkID* destination, const trmWorkID* source, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i)
        destination[i] = source[i];
}

void TrmDestructElements(trmWorkID*, std::int64_t) {}

// ---------------------------------------------------------------------------------------------

trmComplexWorkID::trmComplexWorkID(const trmComplexWorkID& other) {
    *this = other;
}

trmComplexWorkID& trmComplexWorkID::operator=(const trmComplexWorkID& other) {
    if (this == &other)
        return *this;
    m_ids = other.m_ids;
    m_indices = other.m_indices;
    m_subent = other.m_subent;
    return *this;
}

// The sizes are compared first, so the loops can index both sides by this one's size. Order
// counts: the same ids in another order make a different path.
bool trmComplexWorkID::operator==(const trmComplexWorkID& other) const {
    if (m_ids.GetSize() != other.m_ids.GetSize() || m_indices.GetSize() != other.m_indices.GetSize() ||
        !(m_subent == other.m_subent))
        return false;
    for (INT i = 0; i < m_ids.GetSize(); ++i) {
        if (m_ids.GetData()[i] != other.m_ids.GetData()[i])
            return false;
    }
    for (INT i = 0; i < m_indices.GetSize(); ++i) {
        if (m_indices.GetData()[i] != other.m_indices.GetData()[i])
            return false;
    }
    return true;
}

// A sub-entity that differs from the default makes the path non-empty even when both arrays are
// empty.
bool trmComplexWorkID::IsEmpty() const {
    return m_ids.GetSize() == 0 && m_indices.GetSize() == 0 && m_subent == TmSubentIdData();
}

void trmComplexWorkID::purge() {
    m_subent.purge();
    m_indices.RemoveAll();
    m_ids.RemoveAll();
}

void TmGeometryParam::purge() {
    objectId.setNull();
    path.purge();
    secondId.setNull();
}
