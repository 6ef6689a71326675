// The pipe ex-data manager: attaches to a caller's record, reads and writes its header and
// entries, checks and compares records, and converts paths between the two entry forms.
//
// Every access is checked against the byte length the caller attached, and the size rules
// are computed in 64 bits, so that a crafted count cannot wrap around into a matching size.
#include <cmath>

#include "pipeexdata.h"
#include "route/pipegeom.h"
#include "route/typedvalues.h"
#include "win/module.h"

namespace {

// Copies bytes instead of casting the pointer, because entry sizes of 36 and 68 bytes can put a
// double on an address that is not a multiple of 8. There is no bounds check here: the caller must
// have proved that the field lies inside the record.
template <class T>
T ReadField(const BYTE* record, INT offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

template <class T>
void WriteField(BYTE* record, INT offset, const T& value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// Layouts 2, 3 and 4 share the longer header with the version word and the identity. The type is
// not checked here, so callers pass 1-4 only.
INT HeaderSizeOf(INT type) {
    return type == 1 ? kExDataHeaderSize : kExDataVersionHeaderSize;
}

INT EntrySizeOf(INT type) {
    return type == 3 ? kExDataEntryM2Size : kExDataEntryM1Size;
}

// The layout of a record by its own total size and count, when its block of `length` bytes
// holds all of it; 0 for none.
INT LayoutOfBlock(const BYTE* record, size_t length) {
    if (!record || length < static_cast<size_t>(kExDataHeaderSize))
        return 0;
    // The count is widened to 64 bits before it enters the size rule, so the multiplication cannot
    // wrap.
    const ULONGLONG count = ReadField<UINT>(record, kExDataCountAt);
    const LONG total = ReadField<LONG>(record, kExDataTotalSizeAt);
    // The total is tested as a signed number first. Cast directly, a negative total would turn
    // into a huge unsigned one.
    if (count == 0 || total <= 0 || static_cast<ULONGLONG>(total) > length)
        return 0;
    // Type 4 is not tried because its sizes equal those of type 2, so such a record is reported as
    // 2. The other sizes never coincide for one count: with 3 entries they are 32 + 108 = 140, 52
    // + 108 = 160 and 52 + 204 = 256.
    for (INT type : {1, 2, 3}) {
        if (ExDataSizeRule(type, count) == static_cast<ULONGLONG>(total))
            return type;
    }
    return 0;
}

// The layout whose size rule the record's length, total size and count all agree on; 0 for none.
INT DetectLayout(const BYTE* record, size_t length) {
    // LayoutOfBlock accepts a block longer than the record; this adds the demand that the two
    // lengths are equal. The total is read only after a layout was found, which also proves that
    // the header is there and the total is positive.
    const INT type = LayoutOfBlock(record, length);
    return type != 0 && static_cast<size_t>(ReadField<LONG>(record, kExDataTotalSizeAt)) == length ? type : 0;
}

// Bulge and centre stay at the zeros set by the constructor, so the result is a vertex where a
// straight starts, even when it carries a radius.
TmPathPointM2 EntryM1ToM2(const TmPathPointM1& in) {
    TmPathPointM2 out;
    out.x = in.x;
    out.y = in.y;
    out.z = in.z;
    out.radius = in.radius;
    out.attribute = in.attribute;
    return out;
}

// Bulge and centre have no place in the M1 form and are dropped. ConvertM2ToM1 therefore uses this
// for the end points and for corners without a bend, and works out real bends itself.
TmPathPointM1 EntryM2ToM1(const TmPathPointM2& in) {
    TmPathPointM1 out;
    out.x = in.x;
    out.y = in.y;
    out.z = in.z;
    out.radius = in.radius;
    out.attribute = in.attribute;
    return out;
}

TmGePoint3d PointOf(const TmPathPointM1& entry) {
    return TmGePoint3d(entry.x, entry.y, entry.z);
}

TmGePoint3d PointOf(const TmPathPointM2& entry) {
    return TmGePoint3d(entry.x, entry.y, entry.z);
}

void SetPoint(TmPathPointM2& entry, const TmGePoint3d& point) {
    entry.x = point.x;
    entry.y = point.y;
    entry.z = point.z;
}

bool IsFinitePoint(double x, double y, double z) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// Holds one attached record, and at most one of the three view pointers is set, always to the same
// address as the record itself. The view tells which entry form applies. The record can be
// attached with no view set, after a layout was refused: the header fields up to the wall still
// work then, while entry and identity calls return 1.
class TRMPipeExDataManager final : public ITRMPipeExDataManager {
public:
    HRESULT SetExDataPtr(BYTE** record, INT type, size_t length) override;
    bool IsValid() override;
    bool IsSameGeometry(const BYTE* a, size_t lengthA, const BYTE* b, size_t lengthB, double tolerance) override;
    bool IsCopyOf(const BYTE* a, size_t lengthA, const BYTE* b, size_t lengthB) override;
    HRESULT GetVersion(INT& version) override;
    HRESULT GetHeaderInt(INT which, INT& value) override;
    HRESULT GetCount(UINT& count) override { return ReadHeader(kExDataCountAt, count); }
    HRESULT GetHeaderDouble1(double& diameter) override { return ReadHeader(kExDataDiameterAt, diameter); }
    HRESULT GetHeaderDouble2(double& wall) override { return ReadHeader(kExDataWallAt, wall); }
    HRESULT GetEntryM2(UINT index, TmPathPointM2& entry) override;
    HRESULT GetEntryM1(UINT index, TmPathPointM1& entry) override;
    HRESULT GetIdentity(BYTE* identity) override;
    HRESULT SetVersion(INT version) override;
    HRESULT SetHeaderInt(INT which, INT value) override;
    HRESULT SetCount(UINT count) override { return WriteHeader(kExDataCountAt, count); }
    HRESULT SetHeaderDouble1(double diameter) override { return WriteHeader(kExDataDiameterAt, diameter); }
    HRESULT SetHeaderDouble2(double wall) override { return WriteHeader(kExDataWallAt, wall); }
    HRESULT SetIdentity(const BYTE* identity) override;
    HRESULT SetEntryM2(UINT index, const TmPathPointM2& entry) override;
    HRESULT SetEntryM1(UINT index, const TmPathPointM1& entry) override;
    HRESULT Resize() override;
    HRESULT SizeOf(INT type, UINT count, INT& size) override;
    HRESULT ConvertM1ToM2(const TrmArray<TmPathPointM1>* in, TrmArray<TmPathPointM2>* out) override;
    HRESULT ConvertM2ToM1(const TrmArray<TmPathPointM2>* in, TrmArray<TmPathPointM1>* out) override;

private:
    // A non-null record is the only condition needed, because attaching demands at least 32 bytes
    // and the last field read this way, the wall at offset 24, ends exactly at 32. Fields beyond
    // that need HasVersionWord first.
    template <class T>
    HRESULT ReadHeader(INT offset, T& value) {
        if (!m_record)
            return 1;
        value = ReadField<T>(m_record, offset);
        return S_OK;
    }
    template <class T>
    HRESULT WriteHeader(INT offset, const T& value) {
        if (!m_record)
            return 1;
        WriteField(m_record, offset, value);
        return S_OK;
    }
    // The entry's bytes in the attached record, or null when it lies outside the count or the
    // attached length.
    BYTE* EntryAt(UINT index, INT entrySize);
    // True for layouts 2, 3 and 4. Attaching one of them requires 52 bytes, so the version word
    // and the identity are then inside the block.
    bool HasVersionWord() const { return m_viewM1V || m_viewM2; }
    bool IsValidRecord();
    bool EndRadiiAreZero(UINT count);
    bool EntriesAreFinite(UINT count);

    // Borrowed from the caller and never freed here, so the block must outlive its use through
    // this manager.
    BYTE* m_record = nullptr;
    BYTE* m_viewM1 = nullptr;
    BYTE* m_viewM1V = nullptr;
    BYTE* m_viewM2 = nullptr;
    // The attached byte length, which bounds entry access whatever the header claims.
    size_t m_length = 0;
};

HRESULT TRMPipeExDataManager::SetExDataPtr(BYTE** record, INT type, size_t length) {
    if (!record || !*record)
        return E_INVALIDARG;
    // The old views are dropped before any check, so a failed attachment cannot leave one pointing
    // into the previous record.
    m_viewM1 = m_viewM1V = m_viewM2 = nullptr;
    // Not even a header: nothing of the record may be read.
    m_record = length >= static_cast<size_t>(kExDataHeaderSize) ? *record : nullptr;
    m_length = m_record ? length : 0;
    if (!m_record)
        return E_INVALIDARG;
    // Detection yields 0 when nothing fits, and the range test below turns that into E_NOTIMPL. A
    // type given by the caller is not compared with the record's size here; IsValid does that
    // comparison.
    if (type == kExDataDetectLayout)
        type = DetectLayout(m_record, m_length);
    if (type < 1 || type > 4)
        return E_NOTIMPL;
    // Layouts 2-4 need 52 bytes for the header alone, so a block of 40 bytes passes the first
    // length test but fails this one.
    if (m_length < static_cast<size_t>(HeaderSizeOf(type)))
        return E_INVALIDARG;
    // Layouts 2 and 4 share one view because their headers and entries have the same form. Only
    // the version word tells them apart.
    BYTE*& view = type == 1 ? m_viewM1 : type == 3 ? m_viewM2 : m_viewM1V;
    view = m_record;
    return S_OK;
}

// Layout 1 has no version word, since its entries begin at that very offset, so its version is
// implied by the view. For the others the stored word is returned, not the type given when
// attaching.
HRESULT TRMPipeExDataManager::GetVersion(INT& version) {
    if (m_viewM1) {
        version = 1;
        return S_OK;
    }
    if (!HasVersionWord())
        return 1;
    version = ReadField<INT>(m_record, kExDataVersionAt);
    return S_OK;
}

HRESULT TRMPipeExDataManager::GetHeaderInt(INT which, INT& value) {
    if (which != 1 && which != 2)
        return E_INVALIDARG;
    return ReadHeader(which == 1 ? kExDataStartKindAt : kExDataEndKindAt, value);
}

HRESULT TRMPipeExDataManager::SetHeaderInt(INT which, INT value) {
    if (which != 1 && which != 2)
        return 1;
    return WriteHeader(which == 1 ? kExDataStartKindAt : kExDataEndKindAt, value);
}

// The count is read from the record at each call, so a SetCount takes effect at once on which
// entries can be reached. Callers must check for a view first, because the record pointer is used
// here without a test.
BYTE* TRMPipeExDataManager::EntryAt(UINT index, INT entrySize) {
    const UINT count = ReadField<UINT>(m_record, kExDataCountAt);
    if (index >= count)
        return nullptr;
    // The offset is computed in 64 bits so that a large index cannot wrap back into the block.
    // Entry 2 of an M2 record starts at 52 + 2 x 68 = 188 and ends at 256, so the attached length
    // must be at least 256.
    const ULONGLONG offset = static_cast<ULONGLONG>(m_viewM1 ? kExDataHeaderSize : kExDataVersionHeaderSize) +
                             static_cast<ULONGLONG>(index) * static_cast<ULONGLONG>(entrySize);
    if (offset + static_cast<ULONGLONG>(entrySize) > m_length)
        return nullptr;
    return m_record + offset;
}

HRESULT TRMPipeExDataManager::GetEntryM2(UINT index, TmPathPointM2& entry) {
    if (!m_viewM2)
        return 1;
    const BYTE* bytes = EntryAt(index, kExDataEntryM2Size);
    if (!bytes)
        return E_INVALIDARG;
    // A whole-entry copy is enough because the structure is packed to the same 68 bytes as the
    // stored form.
    std::memcpy(static_cast<void*>(&entry), bytes, kExDataEntryM2Size);
    return S_OK;
}

HRESULT TRMPipeExDataManager::GetEntryM1(UINT index, TmPathPointM1& entry) {
    if (!m_viewM1 && !m_viewM1V)
        return 1;
    const BYTE* bytes = EntryAt(index, kExDataEntryM1Size);
    if (!bytes)
        return E_INVALIDARG;
    std::memcpy(static_cast<void*>(&entry), bytes, kExDataEntryM1Size);
    return S_OK;
}

HRESULT TRMPipeExDataManager::SetEntryM2(UINT index, const TmPathPointM2& entry) {
    if (!m_viewM2)
        return 1;
    BYTE* bytes = EntryAt(index, kExDataEntryM2Size);
    if (!bytes)
        return E_INVALIDARG;
    std::memcpy(bytes, &entry, kExDataEntryM2Size);
    return S_OK;
}

HRESULT TRMPipeExDataManager::SetEntryM1(UINT index, const TmPathPointM1& entry) {
    if (!m_viewM1 && !m_viewM1V)
        return 1;
    BYTE* bytes = EntryAt(index, kExDataEntryM1Size);
    if (!bytes)
        return E_INVALIDARG;
    std::memcpy(bytes, &entry, kExDataEntryM1Size);
    return S_OK;
}

// The caller's buffer must hold 16 bytes. The identity fills offsets 36 to 51, the end of the
// longer header.
HRESULT TRMPipeExDataManager::GetIdentity(BYTE* identity) {
    if (!HasVersionWord())
        return 1;
    std::memcpy(identity, m_record + kExDataIdentityAt, kExDataIdentitySize);
    return S_OK;
}

HRESULT TRMPipeExDataManager::SetIdentity(const BYTE* identity) {
    if (!HasVersionWord())
        return 1;
    std::memcpy(m_record + kExDataIdentityAt, identity, kExDataIdentitySize);
    return S_OK;
}

// Layout 1 and a manager without a view have no word to write, and the call still returns S_OK.
// Writing a new version does not switch the view, so the record must be attached again before
// entries of another form can be reached.
HRESULT TRMPipeExDataManager::SetVersion(INT version) {
    if (HasVersionWord())
        WriteField(m_record, kExDataVersionAt, version);
    return S_OK;
}

HRESULT TRMPipeExDataManager::SizeOf(INT type, UINT count, INT& size) {
    if (count == 0)
        return E_INVALIDARG;
    if (type < 1 || type > 4)
        return E_NOTIMPL;
    // The product is tested in 64 bits before it is narrowed. For type 3 the largest count that
    // passes is 31580641, giving 2147483640 bytes; one entry more exceeds the limit.
    const ULONGLONG rule = ExDataSizeRule(type, count);
    // A size the header's 32-bit field cannot hold is no size at all.
    if (rule > 0x7FFFFFFF)
        return E_INVALIDARG;
    size = static_cast<INT>(rule);
    return S_OK;
}

// Only the total size field is rewritten; no memory is moved or allocated. It is derived from the
// version and count already in the record, so set those first. Version 3 with 4 entries gives 52 +
// 4 x 68 = 324.
HRESULT TRMPipeExDataManager::Resize() {
    INT version = 0;
    UINT count = 0;
    INT size = 0;
    if (GetVersion(version) != S_OK || GetCount(count) != S_OK || SizeOf(version, count, size) != S_OK)
        return 1;
    WriteField(m_record, kExDataTotalSizeAt, size);
    return S_OK;
}

// A bend needs a straight on both sides, so neither end of a path may carry one. With an M2 record
// the M1 reads return 1 and control falls through to the bulge test, bulge being what marks an arc
// in that form. The count must not be 0, or count - 1 would wrap around.
bool TRMPipeExDataManager::EndRadiiAreZero(UINT count) {
    TmPathPointM1 first, last;
    if (GetEntryM1(0, first) == S_OK && GetEntryM1(count - 1, last) == S_OK)
        return IsEqualTol(first.radius, 0.0, 1e-4) && IsEqualTol(last.radius, 0.0, 1e-4);
    TmPathPointM2 start, end;
    if (GetEntryM2(0, start) != S_OK || GetEntryM2(count - 1, end) != S_OK)
        return false;
    return IsEqualTol(start.bulge, 0.0, 1e-4) && IsEqualTol(end.bulge, 0.0, 1e-4);
}

// Every point, centre, radius and bulge a number, and every radius one a bend can have: a bend
// radius that is none, negative or beyond any size would be handed on to the drawing and to the
// bending table as "nan", "-32.000" or a radius of 300 digits.
bool TRMPipeExDataManager::EntriesAreFinite(UINT count) {
    // Both reads are tried for each entry. The one that does not fit the attached layout returns
    // 1, and its checks are skipped.
    for (UINT i = 0; i < count; ++i) {
        TmPathPointM1 m1;
        TmPathPointM2 m2;
        if (GetEntryM1(i, m1) == S_OK && (!IsFinitePoint(m1.x, m1.y, m1.z) || !IsStoredBendRadius(m1.radius)))
            return false;
        if (GetEntryM2(i, m2) == S_OK && (!IsFinitePoint(m2.x, m2.y, m2.z) || !IsFinitePoint(m2.cx, m2.cy, m2.cz) ||
                                          !IsStoredBendRadius(m2.radius) || !std::isfinite(m2.bulge)))
            return false;
    }
    return true;
}

// The tests run from header to entries: the count is known to be nonzero, and the size to match
// the attached length, before the entries are read. Any header read that fails makes the record
// invalid.
bool TRMPipeExDataManager::IsValidRecord() {
    INT version = 0, startKind = 0, endKind = 0, size = 0;
    UINT count = 0;
    double diameter = 0.0, wall = 0.0;
    if (GetVersion(version) != S_OK || GetCount(count) != S_OK || GetHeaderInt(1, startKind) != S_OK ||
        GetHeaderInt(2, endKind) != S_OK || GetHeaderDouble1(diameter) != S_OK || GetHeaderDouble2(wall) != S_OK)
        return false;
    if ((version == 1 || version == 2) && count > kExDataMaxEntriesV2)
        return false;
    if (count == 0 || SizeOf(version, count, size) != S_OK)
        return false;
    // Three figures must agree: the stored total, the size computed from version and count, and
    // the attached length. A record with spare bytes behind it is therefore not valid.
    const LONG total = ReadField<LONG>(m_record, kExDataTotalSizeAt);
    if (total != size || static_cast<size_t>(size) != m_length)
        return false;
    // The cast covers both bounds in one comparison: -1 becomes 4294967295 and fails the same test
    // as 9.
    if (static_cast<UINT>(startKind) > 8 || static_cast<UINT>(endKind) > 8)
        return false;
    // A NaN or infinite size is no size.
    if (!std::isfinite(diameter) || !std::isfinite(wall) || diameter < 0 || wall < 0)
        return false;
    return EndRadiiAreZero(count) && EntriesAreFinite(count);
}

// An exception during the checks counts as an invalid record and does not reach the caller.
bool TRMPipeExDataManager::IsValid() {
    try {
        return m_record && IsValidRecord();
    } catch (...) {
        return false;
    }
}

// The radius is compared for inner points only, since the two ends of a path have no bend.
bool SameM1Entry(const BYTE* a, const BYTE* b, bool inner, double tolerance) {
    TmPathPointM1 ea, eb;
    std::memcpy(static_cast<void*>(&ea), a, sizeof ea);
    std::memcpy(static_cast<void*>(&eb), b, sizeof eb);
    if (inner && !IsEqualTol(ea.radius, eb.radius, 1e-4))
        return false;
    return IsEqualTol(ea.x, eb.x, tolerance) && IsEqualTol(ea.y, eb.y, tolerance) && IsEqualTol(ea.z, eb.z, tolerance);
}

// The radius field is not compared: for an arc, the start point and the centre already fix it, and
// the bulge gives the sweep and its sense.
bool SameM2Entry(const BYTE* a, const BYTE* b, double tolerance) {
    TmPathPointM2 ea, eb;
    std::memcpy(static_cast<void*>(&ea), a, sizeof ea);
    std::memcpy(static_cast<void*>(&eb), b, sizeof eb);
    return IsEqualTol(ea.bulge, eb.bulge, 1e-4) && IsEqualTol(ea.x, eb.x, tolerance) &&
           IsEqualTol(ea.y, eb.y, tolerance) && IsEqualTol(ea.z, eb.z, tolerance) &&
           IsEqualTol(ea.cx, eb.cx, tolerance) && IsEqualTol(ea.cy, eb.cy, tolerance) &&
           IsEqualTol(ea.cz, eb.cz, tolerance);
}

// A record is read only when its block holds the whole size its header claims; equal size
// fields then bound the other record's entries too.
bool TRMPipeExDataManager::IsSameGeometry(const BYTE* a, size_t lengthA, const BYTE* b, size_t lengthB,
                                          double tolerance) {
    // Only the layout of the first record is kept. Once the total size and count are found equal
    // below, the second must have the same layout, because one count gives a different size in
    // each of the detected layouts.
    const INT type = LayoutOfBlock(a, lengthA);
    if (type == 0 || LayoutOfBlock(b, lengthB) == 0)
        return false;
    for (INT offset : {kExDataTotalSizeAt, kExDataCountAt, kExDataStartKindAt, kExDataEndKindAt}) {
        if (ReadField<INT>(a, offset) != ReadField<INT>(b, offset))
            return false;
    }
    const UINT count = ReadField<UINT>(a, kExDataCountAt);
    const INT header = HeaderSizeOf(type);
    const INT size = EntrySizeOf(type);
    for (UINT i = 0; i < count; ++i) {
        const BYTE* ea = a + header + static_cast<size_t>(i) * size;
        const BYTE* eb = b + header + static_cast<size_t>(i) * size;
        // In M1 form the first and last entries are flagged as not inner, so differing end radii
        // do not make the paths differ.
        const bool same = type == 3 ? SameM2Entry(ea, eb, tolerance)
                                    : SameM1Entry(ea, eb, i != 0 && i != count - 1, tolerance);
        if (!same)
            return false;
    }
    return true;
}

bool SameAttributes(const BYTE* a, const BYTE* b, INT type, UINT count) {
    const INT header = HeaderSizeOf(type);
    const INT size = EntrySizeOf(type);
    // The attribute is the last 4 bytes of either entry form: offset 32 in M1 and 64 in M2. This
    // lets one loop serve both.
    const INT at = size - static_cast<INT>(sizeof(INT));
    for (UINT i = 0; i < count; ++i) {
        const size_t offset = header + static_cast<size_t>(i) * size + at;
        if (ReadField<INT>(a, offset) != ReadField<INT>(b, offset))
            return false;
    }
    return true;
}

// A copy has the same path, exactly the same diameter and wall and the same attributes, but
// another identity. The geometry check comes first because it also proves that both blocks hold
// everything read after it.
bool TRMPipeExDataManager::IsCopyOf(const BYTE* a, size_t lengthA, const BYTE* b, size_t lengthB) {
    if (!IsSameGeometry(a, lengthA, b, lengthB, 1e-4))
        return false;
    // Exact equality; a NaN on either side is never equal.
    if (!(ReadField<double>(a, kExDataDiameterAt) == ReadField<double>(b, kExDataDiameterAt)) ||
        !(ReadField<double>(a, kExDataWallAt) == ReadField<double>(b, kExDataWallAt)))
        return false;
    const INT type = LayoutOfBlock(a, lengthA);
    // Equal identities mean one and the same pipe, not a copy of it, so the answer is false.
    // Layout 1 stores no identity and skips this test.
    if (type != 1 && std::memcmp(a + kExDataIdentityAt, b + kExDataIdentityAt, kExDataIdentitySize) == 0)
        return false;
    return SameAttributes(a, b, type, ReadField<UINT>(a, kExDataCountAt));
}

// The fillet at corner `cur` between `prev` and `next`, as an arc start and an arc end entry.
bool AppendFillet(const TmGePoint3d& prev, const TmPathPointM1& cur, const TmGePoint3d& next,
                  TrmArray<TmPathPointM2>& out, TmGePoint3d& arcEnd) {
    // Nothing is added to the output unless the fillet exists, so on false the caller can still
    // add the corner as it stands.
    TmGeCircArc3d arc;
    if (!FilletTangentPoints(prev, PointOf(cur), next, cur.radius, arc))
        return false;
    TmPathPointM2 start;
    SetPoint(start, arc.startPoint());
    start.radius = arc.radius();
    // The bulge is the tangent of a quarter of the sweep: a 90 degree bend gives tan(22.5
    // degrees), about 0.4142, and a half turn would give 1.
    start.bulge = std::tan((arc.endAng() - arc.startAng()) * 0.25);
    start.cx = arc.center().x;
    start.cy = arc.center().y;
    start.cz = arc.center().z;
    start.attribute = cur.attribute;
    out.Add(start);
    // The arc's end keeps zero radius and bulge, which makes the next segment a straight. Both
    // entries carry the corner's attribute.
    TmPathPointM2 end;
    arcEnd = arc.endPoint();
    SetPoint(end, arcEnd);
    end.attribute = cur.attribute;
    out.Add(end);
    return true;
}

// Each inner corner becomes an arc start and an arc end where a fillet fits, otherwise a single
// vertex. Four M1 points with two bends that fit give 1 + 2 + 2 + 1 = 6 entries. The output is
// cleared first, so it must not be the only copy of anything needed later.
HRESULT TRMPipeExDataManager::ConvertM1ToM2(const TrmArray<TmPathPointM1>* in, TrmArray<TmPathPointM2>* out) {
    if (!in || !out)
        return E_INVALIDARG;
    const INT n = in->GetSize();
    if (n < 2)
        return 1;
    try {
        out->RemoveAll();
    } catch (...) {
        return E_FAIL;
    }
    const TmPathPointM1* entries = in->GetData();
    out->Add(EntryM1ToM2(entries[0]));
    TmGePoint3d prev = PointOf(entries[0]);
    for (INT i = 1; i + 1 < n; ++i) {
        TmGePoint3d arcEnd;
        if (AppendFillet(prev, entries[i], PointOf(entries[i + 1]), *out, arcEnd)) {
            // The next corner is fitted from the end of this arc, not from the corner itself, so
            // only the straight left over is available to the next bend.
            prev = arcEnd;
            continue;
        }
        // No fillet fits here. The corner keeps its radius value but has bulge 0, so it reads as a
        // sharp corner.
        out->Add(EntryM1ToM2(entries[i]));
        prev = PointOf(entries[i]);
    }
    out->Add(EntryM1ToM2(entries[n - 1]));
    return S_OK;
}

// A half turn has bulge tan(45 degrees) = 1, and the limit sits just below it to allow for
// rounding. The straights on either side of such an arc are parallel and have no meeting point to
// serve as a corner. The absolute value covers both turning senses.
bool HasHalfTurnArc(const TrmArray<TmPathPointM2>& in) {
    for (INT i = 0; i < in.GetSize(); ++i) {
        if (std::fabs(in.GetData()[i].bulge) > 0.9999)
            return true;
    }
    return false;
}

// Entries are walked one by one: an arc start with the arc end after it becomes one corner at
// the meeting point of the straights on either side; any other inner entry (a corner without
// a bend) is kept as a sharp corner, so no point of the path is lost.
HRESULT TRMPipeExDataManager::ConvertM2ToM1(const TrmArray<TmPathPointM2>* in, TrmArray<TmPathPointM1>* out) {
    if (!in || !out)
        return E_INVALIDARG;
    const INT n = in->GetSize();
    if (n == 0)
        return 1;
    try {
        out->RemoveAll();
    } catch (...) {
        return E_FAIL;
    }
    // The output is already cleared at this point, so a refusal leaves it empty. A failed
    // intersection further down leaves the entries converted so far; use the output only after
    // S_OK.
    if (HasHalfTurnArc(*in)) {
        TrmTraceW(u"Convert M2->M1 : Found arc (180 and more degrees)!", kTrmKindError, kTrmColourError, __FILE__,
                  __LINE__);
        return E_NOTIMPL;
    }
    const TmPathPointM2* e = in->GetData();
    out->Add(EntryM2ToM1(e[0]));
    TmGePoint3d prev = PointOf(e[0]);
    INT i = 1;
    while (i < n - 1) {
        // The entry at i + 1 ends the arc and the one at i + 2 gives the direction of the straight
        // after it, so both must exist. An arc start without them is kept as a sharp corner.
        const bool bend = std::fabs(e[i].bulge) > 0 && i + 2 < n;
        if (!bend) {
            TmPathPointM1 corner = EntryM2ToM1(e[i]);
            // The radius is cleared because a vertex without a bulge may still carry one, as
            // ConvertM1ToM2 leaves it when no fillet fits.
            corner.radius = 0.0;
            out->Add(corner);
            prev = PointOf(e[i]);
            ++i;
            continue;
        }
        TmGePoint3d corner;
        // The corner is where the straight into the arc meets the straight out of it. With
        // straights (0,0)-(80,0) and (100,20)-(100,100) the corner is (100,0). Straights that do
        // not meet end the whole conversion.
        if (!IntersectLines(prev, PointOf(e[i]), PointOf(e[i + 1]), PointOf(e[i + 2]), corner, 0))
            return E_FAIL;
        TmPathPointM1 entry;
        entry.x = corner.x;
        entry.y = corner.y;
        entry.z = corner.z;
        entry.radius = e[i].radius;
        entry.attribute = e[i].attribute;
        out->Add(entry);
        // The arc's end starts the next straight, and both entries of the arc are consumed in one
        // step.
        prev = PointOf(e[i + 1]);
        i += 2;
    }
    // With a single entry the first point is also the last and has already been added, so it must
    // not be added again.
    if (n > 1)
        out->Add(EntryM2ToM1(e[n - 1]));
    return S_OK;
}

}  // namespace

// An unknown type gives 0, which no valid record size equals. The sum is not limited here; SizeOf
// rejects what a 32-bit size field cannot hold.
ULONGLONG ExDataSizeRule(INT type, ULONGLONG count) {
    if (type < 1 || type > 4)
        return 0;
    return static_cast<ULONGLONG>(HeaderSizeOf(type)) + static_cast<ULONGLONG>(EntrySizeOf(type)) * count;
}

HRESULT CreateIExDataManagerImpl(ITRMPipeExDataManager** out) {
    *out = new TRMPipeExDataManager;
    return S_OK;
}

HRESULT LoadExDataManager(ITRMPipeExDataManager** out) {
    *out = nullptr;
    // This only finds a module that is already loaded and takes no reference on it, so there is
    // nothing to release afterwards.
    HMODULE module = GetModuleHandleW(u"trmpipe.dll");
    // The module that holds this code is the pipe module itself, wherever it was loaded from.
    if (!module)
        module = trm::ModuleFromAddress(reinterpret_cast<const void*>(&LoadExDataManager));
    if (!module)
        return E_FAIL;
    using CreateProc = HRESULT (*)(ITRMPipeExDataManager**);
    // The export is looked up by name and its result is returned unchanged. On the failures before
    // that call the output stays null.
    const auto create = trm::ProcAs<CreateProc>(GetProcAddress(module, "CreateIExDataManager"));
    if (!create)
        return E_FAIL;
    return create(out);
}
