// Object ids of the object library: `trmWorkID` (a GUID and an index), its array, the
// composite id of a sub-entity path, the geometry parameter of interactive input, and the
// class and interface ids of the platform's own form {0000000N-GGGG-AAAA-AAAA-050B00000000}.
#pragma once

#include <cstddef>
#include <functional>

#include "utb/elements.h"
#include "utb/trmstring.h"
#include "win/com.h"
#include "win/types.h"
#include "trmtempl.h"

// ---------------------------------------------------------------------------------------------
// Class and interface ids

// {0000000N-GGGG-AAAA-AAAA-050B00000000}: N the class or interface, GGGG its group.
constexpr GUID trmMakeClassId(DWORD n, WORD group) {
    return GUID{n, group, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
}

// ---------------------------------------------------------------------------------------------
// trmWorkID

#pragma pack(push, 4)
// The object id: the GUID of the object as two 64-bit halves (the GUID's bytes in memory
// order, read little-endian) and an index. Only the GUID names the object: equality and the
// hash ignore the index. The null id is {0, 0, -1}.
struct trmWorkID {
    ULONGLONG part1 = 0;
    ULONGLONG part2 = 0;
    INT index = -1;

    constexpr trmWorkID() = default;
    constexpr trmWorkID(ULONGLONG first, ULONGLONG second, INT idx = -1) : part1(first), part2(second), index(idx) {}
    explicit trmWorkID(const GUID& guid, INT idx = -1);

    static const trmWorkID kNull;

    bool operator==(const trmWorkID& other) const { return part1 == other.part1 && part2 == other.part2; }
    bool operator!=(const trmWorkID& other) const { return !(*this == other); }

    void setNull() { *this = trmWorkID(); }
    // Null when the GUID is that of the null id, whatever the index.
    bool IsNull() const { return part1 == 0 && part2 == 0; }

    GUID Guid() const;
    void SetGuid(const GUID& guid);

    // A fresh GUID from CoCreateGuid, index -1.
    trmWorkID& Generate();
    // Braced GUID text into the id with index -1. A null text gives the null id and true; text
    // that is not a GUID gives false and the null id.
    bool FromString(LPCWSTR text);
    static bool FromString(trmWorkID& id, LPCWSTR text);
    // The braced GUID text, upper case (the index is not part of it).
    TrmStringW ToString() const;

    // Exclusive or of the four 32-bit words of the GUID part.
    UINT Hash() const;
};
#pragma pack(pop)
static_assert(sizeof(trmWorkID) == 20);
static_assert(offsetof(trmWorkID, index) == 16);

inline constexpr trmWorkID trmWorkID::kNull{};

// The braced GUID text of `guid` into `text`: false with the text empty when it cannot be made.
bool GuidToString(const GUID& guid, TrmStringW& text);

// Helpers of the core's containers: construction is the null id (the default constructor);
// copy is plain, destruction has nothing to release.
void TrmCopyElements(trmWorkID* destination, const trmWorkID* source, std::int64_t count);
void TrmDestructElements(trmWorkID* elements, std::int64_t count);

inline UINT TrmHashKey(const trmWorkID& key) {
    return key.Hash();
}

template <>
struct std::hash<trmWorkID> {
    std::size_t operator()(const trmWorkID& id) const noexcept { return id.Hash(); }
};

using trmWorkIDArray = TrmArray<trmWorkID>;

// ---------------------------------------------------------------------------------------------
// Composite ids

// The sub-entity part of a composite id: which kind of sub-entity (0: none) and its index.
struct TmSubentIdData {
    INT type = 0;
    INT index = -1;

    bool operator==(const TmSubentIdData&) const = default;
    void purge() { *this = TmSubentIdData(); }
};

// A path to a sub-entity: the ids of the objects from the outermost down, the indices taken
// at each level, and the sub-entity at the end.
class trmComplexWorkID {
public:
    trmComplexWorkID() = default;
    trmComplexWorkID(const trmComplexWorkID& other);
    trmComplexWorkID& operator=(const trmComplexWorkID& other);
    ~trmComplexWorkID() = default;

    bool operator==(const trmComplexWorkID& other) const;
    bool IsEmpty() const;
    void purge();

    trmWorkIDArray& Ids() { return m_ids; }
    const trmWorkIDArray& Ids() const { return m_ids; }
    TrmArray<INT>& Indices() { return m_indices; }
    const TrmArray<INT>& Indices() const { return m_indices; }
    TmSubentIdData& Subent() { return m_subent; }
    const TmSubentIdData& Subent() const { return m_subent; }

private:
    // Declared so that destruction releases the sub-entity data, then the indices, then the ids.
    trmWorkIDArray m_ids;
    TrmArray<INT> m_indices;
    TmSubentIdData m_subent;
};

// The geometry parameter of an input: the object picked, the path to the sub-entity picked in
// it, and a second object.
struct TmGeometryParam {
    trmWorkID objectId;
    trmComplexWorkID path;
    trmWorkID secondId;

    TmGeometryParam() { purge(); }
    // Back to nothing picked: both ids null and an empty path.
    void purge();
};
