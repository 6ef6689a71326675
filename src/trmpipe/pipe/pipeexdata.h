// The pipe's binary path record `PipeExData` (four layouts told apart by size and version word),
// its two entry forms and `ITRMPipeExDataManager`, the only reader and writer of the record.
//
// Layouts: 1 = 32-byte header + 36-byte M1 entries; 2 and 4 = 52-byte header + M1 entries;
// 3 = 52-byte header + 68-byte M2 entries. All fields little-endian, no padding.
#pragma once

#include <cstring>

#include "tmtyp/objbase.h"
#include "trmtempl.h"
#include "win/types.h"

inline constexpr INT kExDataHeaderSize = 32;
inline constexpr INT kExDataVersionHeaderSize = 52;
inline constexpr INT kExDataEntryM1Size = 36;
inline constexpr INT kExDataEntryM2Size = 68;
// Versions 1 and 2 hold no more path points than this.
inline constexpr UINT kExDataMaxEntriesV2 = 21;
// Layout type of SetExDataPtr that detects the layout from the record's size.
inline constexpr INT kExDataDetectLayout = -1;

// Header field offsets.
inline constexpr INT kExDataStartKindAt = 0;
inline constexpr INT kExDataEndKindAt = 4;
inline constexpr INT kExDataCountAt = 8;
inline constexpr INT kExDataTotalSizeAt = 12;
inline constexpr INT kExDataDiameterAt = 16;
inline constexpr INT kExDataWallAt = 24;
inline constexpr INT kExDataVersionAt = 32;
inline constexpr INT kExDataIdentityAt = 36;
inline constexpr INT kExDataIdentitySize = 16;

// A corner point with its bend radius (entry form M1, 36 bytes, the same layout in memory).
#pragma pack(push, 4)
struct TmPathPointM1 {
    double x;
    double y;
    double z;
    double radius;
    INT attribute;

    TmPathPointM1() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
};

// A polyline vertex; an arc starts here when bulge is not 0 (entry form M2, 68 bytes).
struct TmPathPointM2 {
    double x;
    double y;
    double z;
    double radius;
    double bulge;
    double cx;
    double cy;
    double cz;
    INT attribute;

    TmPathPointM2() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
};
#pragma pack(pop)
static_assert(sizeof(TmPathPointM1) == kExDataEntryM1Size);
static_assert(sizeof(TmPathPointM2) == kExDataEntryM2Size);

// The manager of one attached record. Results: 0 success, 1 no record (or none of the needed
// layout), E_INVALIDARG a bad argument or index, E_NOTIMPL a layout that does not apply,
// E_FAIL a conversion that failed. The record stays the caller's: the manager never resizes
// or frees it, and never reads or writes outside the length it was given.
class ITRMPipeExDataManager : public ITObject {
public:
    // Attaches `*record` of `length` bytes as layout `type` (1-4, or -1 to detect it).
    virtual HRESULT SetExDataPtr(BYTE** record, INT type, size_t length) = 0;
    virtual bool IsValid() = 0;
    // The two records are read within their blocks' lengths alone: a header that claims more
    // than its block holds makes the records differ.
    virtual bool IsSameGeometry(const BYTE* a, size_t lengthA, const BYTE* b, size_t lengthB, double tolerance) = 0;
    virtual bool IsCopyOf(const BYTE* a, size_t lengthA, const BYTE* b, size_t lengthB) = 0;
    virtual HRESULT GetVersion(INT& version) = 0;
    virtual HRESULT GetHeaderInt(INT which, INT& value) = 0;
    virtual HRESULT GetCount(UINT& count) = 0;
    virtual HRESULT GetHeaderDouble1(double& diameter) = 0;
    virtual HRESULT GetHeaderDouble2(double& wall) = 0;
    virtual HRESULT GetEntryM2(UINT index, TmPathPointM2& entry) = 0;
    virtual HRESULT GetEntryM1(UINT index, TmPathPointM1& entry) = 0;
    virtual HRESULT GetIdentity(BYTE* identity) = 0;
    virtual HRESULT SetVersion(INT version) = 0;
    virtual HRESULT SetHeaderInt(INT which, INT value) = 0;
    virtual HRESULT SetCount(UINT count) = 0;
    virtual HRESULT SetHeaderDouble1(double diameter) = 0;
    virtual HRESULT SetHeaderDouble2(double wall) = 0;
    virtual HRESULT SetIdentity(const BYTE* identity) = 0;
    virtual HRESULT SetEntryM2(UINT index, const TmPathPointM2& entry) = 0;
    virtual HRESULT SetEntryM1(UINT index, const TmPathPointM1& entry) = 0;
    virtual HRESULT Resize() = 0;
    virtual HRESULT SizeOf(INT type, UINT count, INT& size) = 0;
    virtual HRESULT ConvertM1ToM2(const TrmArray<TmPathPointM1>* in, TrmArray<TmPathPointM2>* out) = 0;
    virtual HRESULT ConvertM2ToM1(const TrmArray<TmPathPointM2>* in, TrmArray<TmPathPointM1>* out) = 0;

    // The same attachment for a byte array (its data and size).
    HRESULT SetExDataPtr(TrmArray<unsigned char>& bytes, INT type) {
        BYTE* data = bytes.GetData();
        return SetExDataPtr(&data, type, static_cast<size_t>(bytes.GetSize()));
    }
    // The comparisons of two records held in byte arrays.
    bool IsSameGeometry(const TrmArray<unsigned char>& a, const TrmArray<unsigned char>& b, double tolerance) {
        return IsSameGeometry(a.GetData(), ByteCount(a), b.GetData(), ByteCount(b), tolerance);
    }
    bool IsCopyOf(const TrmArray<unsigned char>& a, const TrmArray<unsigned char>& b) {
        return IsCopyOf(a.GetData(), ByteCount(a), b.GetData(), ByteCount(b));
    }

private:
    static size_t ByteCount(const TrmArray<unsigned char>& bytes) { return static_cast<size_t>(bytes.GetSize()); }
};

// The size rule of a layout in 64 bits; 0 for a layout other than 1-4.
ULONGLONG ExDataSizeRule(INT type, ULONGLONG count);

// A new manager with no record (null when none can be made); the caller owns the reference.
HRESULT CreateIExDataManagerImpl(ITRMPipeExDataManager** out);
// The manager through the module's own export: "trmpipe.dll" is looked up in the module table,
// never loaded by name from the current folder. E_FAIL when the module or export is absent.
HRESULT LoadExDataManager(ITRMPipeExDataManager** out);
