// The pipe toolkit: binding of the pipe part, its working sizes and limits, the placement
// matrices, and the reading and writing of the path record.
#include "pipetools.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <sys/time.h>

#include "route/pipeoptions.h"
#include "tmtyp/context.h"
#include "tmtyp/nativegate.h"
#include "tmtyp/objmanager.h"

// Turns a pipe part's parameters and ex-data record into working sizes, end kinds, matrices and
// path arrays, and packs the arrays back into a record. Construction settles m_Version,
// InitCoordSystem then sets the matrices, LoadPipeParameters the ends and sizes, and ReadPath last
// fills the arrays in model coordinates, as it relies on all three. m_Version decides the entry
// form throughout: 3 reads and writes the M2 arrays, any other value the M1 arrays. The two host
// globals steer the default version, the frame of a path and whether vertical ends get kinds of
// their own.
LONG gHostKind = 0;
LONG gHostFlavour = 0;

bool IsPipeSize(double value) {
    return std::isfinite(value) && value > 0 && value <= kLargestPipeSize;
}

// Unlike a pipe size, 0 passes and there is no upper limit. The finite test is what refuses
// infinity, which the comparison alone would let through.
bool IsStoredWall(double value) {
    return std::isfinite(value) && value >= 0;
}

bool IsDwgHost() {
    return gHostKind == 1 && (gHostFlavour == 0x1000 || gHostFlavour == 0x4000);
}

bool IsInventorHost() {
    return (gHostKind == 1 && gHostFlavour == 0x2000) || gHostKind == 16;
}

// The value is written only on a hit, so a caller can preset a default and ignore the answer, as
// ReadSizes does for the optional "D".
bool FindParamNumber(const TmParamList& list, LPCWSTR name, double& value) {
    TmParamItem item;
    if (!list.Find(name, item))
        return false;
    value = item.number;
    return true;
}

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
// The host's major version from which new Inventor-type pipes are written as version 4.
constexpr DWORD kVersion4Major = 0x0B;

void Trace(const WCHAR* text, INT line) {
    TrmTraceW(text, kTrmKindError, kTrmColourError, __FILE__, line);
}

bool HasParam(const TmParamList& list, LPCWSTR name) {
    INT index = -1;
    return list.FindIndex(index, name);
}

bool FindText(const TmParamList& list, LPCWSTR name, TrmStringW& text) {
    TmParamItem item;
    if (!list.Find(name, item))
        return false;
    text = item.text;
    return true;
}

bool Contains(const TrmStringW& text, LPCWSTR part) {
    return std::u16string_view(text.GetString()).find(part) != std::u16string_view::npos;
}

// The comparison is with a vector of length 1, so the direction must be a unit vector: (0, 0, 2)
// does not count as along +Z.
bool IsAlongZ(const TmGeVector3d& direction, double sign) {
    return VectorsEqualTol(direction, TmGeVector3d(0, 0, sign), 1e-4);
}

// The current time in UTC as a Windows SYSTEMTIME: year, month, day of week, day, hour,
// minute, second, milliseconds.
void SystemTimeNow(BYTE* out) {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm utc{};
    const time_t seconds = now.tv_sec;
    gmtime_r(&seconds, &utc);
    // struct tm counts years from 1900 and months from 0, so tm_year 100 and tm_mon 0 become 2000
    // and 1. The day of the week stands third, before the day of the month, as SYSTEMTIME orders
    // them.
    const WORD words[8] = {static_cast<WORD>(utc.tm_year + 1900), static_cast<WORD>(utc.tm_mon + 1),
                           static_cast<WORD>(utc.tm_wday), static_cast<WORD>(utc.tm_mday),
                           static_cast<WORD>(utc.tm_hour), static_cast<WORD>(utc.tm_min),
                           static_cast<WORD>(utc.tm_sec), static_cast<WORD>(now.tv_usec / 1000)};
    // Eight 2-byte words are copied, so the caller's buffer must hold at least 16 bytes.
    std::memcpy(out, words, sizeof words);
}

TmGePoint3d PointOf(const TmPathPointM2& entry) {
    return TmGePoint3d(entry.x, entry.y, entry.z);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CManipulationTools::CManipulationTools(PipePart object) {
    ITRMPipeExDataManager* manager = nullptr;
    if (LoadExDataManager(&manager) == S_OK && manager)
        m_pExDataMgr.Attach(manager);
    m_pObject = object;
    if (!m_pObject)
        return;
    m_pObject->getParameters(m_Params, 1);
    // A part that has a record takes its version from the record alone. When the record can't be
    // bound, the failure is only traced and the host's default below is not applied in its place.
    if (m_pObject->exData.GetSize() > 0) {
        if (!m_pExDataMgr || m_pExDataMgr->SetExDataPtr(m_pObject->exData, kExDataDetectLayout) != S_OK)
            Trace(u"m_pExDataMgr->SetExDataPtr failed!", __LINE__);
        else if (m_pExDataMgr->GetVersion(m_Version) != S_OK)
            Trace(u"m_pExDataMgr->GetVersion failed!", __LINE__);
        return;
    }
    // A part without a record gets the version its first write will use. A flavour not listed here
    // leaves m_Version at -1.
    if (gHostFlavour == 0x1000 || gHostFlavour == 0x4000)
        m_Version = 3;
    else if (gHostFlavour == 0x2000)
        m_Version = (gpTmNativeGate->getVersion() >> 24) < kVersion4Major ? 2 : 4;
}

CManipulationTools::~CManipulationTools() {
    ClearPath();
}

// Both entry forms are emptied together, so that reading a record of one form leaves no stale
// entries of the other. Sizes, ends and matrices stay as they are.
void CManipulationTools::ClearPath() {
    m_Rows.RemoveAll();
    m_Points.RemoveAll();
    m_PathM1.RemoveAll();
    m_PathM2.RemoveAll();
    m_PlanPathM2.RemoveAll();
    m_SelIndex = -1;
    m_SelCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Parameters

HRESULT CManipulationTools::LoadPipeParameters(double dn, double coneD, double wall) {
    // The values go on by address, and the pointer form treats a 0 behind a pointer just like a
    // null pointer: no override.
    return LoadPipeParameters(&dn, &coneD, &wall);
}

// Each kind keeps its sizes under its own parameter names, so m_PipeKind must be set before the
// call. Internal-cone and VOSS pipes leave the cone diameter at 0.
HRESULT CManipulationTools::ReadSizes() {
    const TmParamList& p = m_Params;
    double cone = 0.0;
    switch (m_PipeKind) {
    case kPipeKindExtCone:
        if (!FindParamNumber(p, u"rDn", m_Dn) || !FindParamNumber(p, u"rW", m_Wall) ||
            !FindParamNumber(p, u"rD", cone))
            return E_FAIL;
        break;
    case kPipeKindIntCone:
        if (!FindParamNumber(p, u"rDn", m_Dn) || !FindParamNumber(p, u"rW", m_Wall))
            return E_FAIL;
        break;
    case kPipeKindVoss:
        if (!FindParamNumber(p, u"Dtr", m_Dn) || !FindParamNumber(p, u"s", m_Wall) ||
            !FindText(p, u"Series", m_Texts[kTextSeries]))
            return E_FAIL;
        break;
    default: {
        double type = 0.0;
        if (!FindParamNumber(p, u"Dn", m_Dn) || !FindParamNumber(p, u"s", m_Wall) ||
            !FindParamNumber(p, u"PipelineType", type))
            return E_FAIL;
        // This one is optional: without "D" the cone diameter stays 0 and the load goes on.
        FindParamNumber(p, u"D", cone);
        m_PipelineType = static_cast<INT>(type);
    }
    }
    m_ConeD = cone;
    // Keeps the part's own diameter, because an override may replace m_Dn later in the load.
    m_ObjectDn = m_Dn;
    return S_OK;
}

// A reference pipe is judged by its pipeline type, so the answer holds only after ReadSizes has
// set m_PipelineType.
bool CManipulationTools::IsConePipe() const {
    return m_PipeKind == kPipeKindExtCone || (m_PipeKind == kPipeKindReference && IsExternalConeKind(m_PipelineType));
}

// Of these sizes only the inset follows the part's scale factor.
void CManipulationTools::CalcExtConeSizes() {
    if (!IsConePipe()) {
        // This also drops a cone diameter the caller passed as an override for a pipe that has no
        // external cone.
        m_ConeD = m_ConeInset = m_ConeShoulder = m_ConeSlant = m_ConeLength = 0.0;
        return;
    }
    const double s = m_pObject->scaleFactor;
    const double d = m_ConeD, w = m_Wall, dn = m_Dn;
    m_ConeInset = s * (d - 1.54 * w * std::sin(57 * kDegree)) * 0.5 * std::sin(53 * kDegree) / std::cos(53 * kDegree);
    m_ConeShoulder = std::cos(57 * kDegree) * 0.77 * w;
    // Slant and axial run are the hypotenuse and the long leg of a right triangle whose short leg
    // is half the diameter difference, opposite 33 degrees. For d = 20, dn = 16, w = 2 the short
    // leg is 2, the slant 3.67 and the run 3.08; with the shoulder of 0.84 the cone length is
    // 3.92.
    m_ConeSlant = (d - dn) * 0.5 / std::sin(33 * kDegree);
    m_ConeLength = (d - dn) * 0.5 / std::tan(33 * kDegree) + m_ConeShoulder;
}

// The current names are all tried before the older marks, so a name holding both kinds is read as
// a current one and left alone. A view named "S-1" gives mode 1, its whole name becomes "Section
// view" and the part is marked changed. A name matching nothing leaves m_ViewMode as it was.
void CManipulationTools::ReadViewMode() {
    static const struct {
        LPCWSTR current;
        LPCWSTR older;
    } kModes[] = {{u"Front", u"V-"}, {u"Section view", u"S-"}, {u"Fill", u"F-"}};
    const TrmStringW& view = m_pObject->viewName;
    for (INT mode = 0; mode < 3; ++mode) {
        if (Contains(view, kModes[mode].current)) {
            m_ViewMode = mode;
            return;
        }
    }
    for (INT mode = 0; mode < 3; ++mode) {
        if (Contains(view, kModes[mode].older)) {
            m_ViewMode = mode;
            m_pObject->viewName = kModes[mode].current;
            m_pObject->flags |= kPartChanged;
            return;
        }
    }
}

// The order matters: the kind selects which parameters ReadSizes looks for, the overrides replace
// what it found, and only then are the cone sizes, limits and end kinds derived. An early failure
// leaves the members set so far in place, so a failed load must not be used as a working model.
HRESULT CManipulationTools::LoadPipeParameters(const double* dn, const double* coneD, const double* wall) {
    if (!m_pObject)
        return E_POINTER;
    m_pObject->getParameters(m_Params, 1);
    if (!FindText(m_Params, u"strTheName", m_Texts[kTextName]) ||
        !FindText(m_Params, u"strTheType", m_Texts[kTextType]) ||
        !FindText(m_Params, u"strTheSubType", m_Texts[kTextSubType]))
        return E_FAIL;
    const TrmStringW& name = m_Texts[kTextName];
    // Tested before the names: a part holding all four reference parameters is a reference pipe
    // whatever it is called.
    if (HasParam(m_Params, u"uidReferencePipe") && HasParam(m_Params, u"sRefPipeName") &&
        HasParam(m_Params, u"sRefPipeType") && HasParam(m_Params, u"sRefPipeSubType"))
        m_PipeKind = kPipeKindReference;
    else if (name == u"PipeWithExternalCone")
        m_PipeKind = kPipeKindExtCone;
    else if (name == u"PipeWithInternalCone")
        m_PipeKind = kPipeKindIntCone;
    else if (name == u"PipeVOSS")
        m_PipeKind = kPipeKindVoss;
    else {
        m_PipeKind = kPipeKindNone;
        Trace(u"Unknown Pipe Type!", __LINE__);
        return E_FAIL;
    }
    // The start is the part's own origin and x axis; only the far end is kept as parameters.
    m_Ends.startPoint = m_pObject->origin;
    m_Ends.startDir = m_pObject->xAxis;
    TmParamItem item;
    if (!m_Params.Find(u"pntEnd", item))
        return E_FAIL;
    m_Ends.endPoint = item.point;
    if (!m_Params.Find(u"vecEnd", item))
        return E_FAIL;
    m_Ends.endDir = item.vector;
    const trmWorkIDArray& links = m_pObject->links;
    // Link 0 belongs to the start and link 1 to the end. With fewer links the matching id member
    // is not touched.
    if (links.GetSize() > 0)
        m_StartPartId = links.GetData()[0];
    if (links.GetSize() > 1)
        m_EndPartId = links.GetData()[1];
    // Only the reference branch of ReadSizes sets a type, so another kind would otherwise keep the
    // one from an earlier load.
    m_PipelineType = 0;
    if (FAILED(ReadSizes()))
        return E_FAIL;
    m_DnOverridden = false;
    // A diameter within 1e-4 of the part's own is no override, so m_DnOverridden is true only when
    // the working diameter really departs from the stored one.
    if (dn && !IsEqualTol(*dn, 0.0, 1e-4) && !IsEqualTol(*dn, m_Dn, 1e-4)) {
        m_Dn = *dn;
        m_DnOverridden = true;
    }
    if (coneD && !IsEqualTol(*coneD, 0.0, 1e-4))
        m_ConeD = *coneD;
    if (wall && !IsEqualTol(*wall, 0.0, 1e-4))
        m_Wall = *wall;
    CalcExtConeSizes();
    ReadViewMode();
    const double s = m_pObject->scaleFactor;
    // The limits use the diameter after any override. With Dn = 20, LminToDn = 3, RminToDn = 2 and
    // scale 1, the least straight is 60, the excess 40 and the least bend radius 10 + 40 = 50. The
    // scale factor enters the straight and the excess, not the half diameter.
    m_MinStraight = s * (gPipeOptions.LminToDn * m_Dn);
    m_MinBendExcess = s * m_Dn * gPipeOptions.RminToDn;
    m_MinBendRadius = m_Dn * 0.5 + m_MinBendExcess;
    return CalcPlaneNormal();
}

// ---------------------------------------------------------------------------------------------
// End kinds and the coordinate system

INT CManipulationTools::EndKindFor(const TmGeVector3d& direction, bool cone) const {
    if (!IsInventorHost() && IsAlongZ(direction, 1))
        return cone ? kEndExtConeUpZ : kEndPlainUpZ;
    if (!IsInventorHost() && IsAlongZ(direction, -1))
        return cone ? kEndExtConeDownZ : kEndPlainDownZ;
    return cone ? kEndExtCone : kEndPlain;
}

HRESULT CManipulationTools::CalcPlaneNormal() {
    // Both ends start as plain; a linked end then takes its kind from its direction, and an
    // unlinked one from the record if there is a valid one.
    m_StartKind = m_EndKind = kEndPlain;
    if (!m_pObject)
        return S_OK;
    const bool cone = IsConePipe();
    const trmWorkIDArray& links = m_pObject->links;
    const TmGeVector3d& x = m_pObject->xAxis;
    if (links.GetSize() > 0 && !IsNullObjectId(links.GetData()[0])) {
        if (IsInventorHost() || !x.isParallelTo(TmGeVector3d::kZAxis, gPipeTol)) {
            m_StartKind = cone ? kEndExtCone : kEndPlain;
        } else if (IsAlongZ(x, 1) || IsAlongZ(x, -1)) {
            // Opening a vertical-ended pipe marks it changed: its view direction is rewritten.
            m_StartKind = EndKindFor(x, cone);
            m_pObject->viewDirection = IsAlongZ(x, 1) ? kViewAlongPlusZ : kViewAlongMinusZ;
            m_pObject->flags |= kPartChanged;
        }
    }
    if (links.GetSize() > 1 && !IsNullObjectId(links.GetData()[1]))
        m_EndKind = EndKindFor(m_Ends.endDir, cone);
    if (m_pObject->exData.GetSize() > 0 && m_pExDataMgr &&
        m_pExDataMgr->SetExDataPtr(m_pObject->exData, kExDataDetectLayout) == S_OK && m_pExDataMgr->IsValid()) {
        // A free end keeps the kind its record names; a copy's ends are free with no link left.
        if (links.GetSize() < 1 || IsNullObjectId(links.GetData()[0]))
            m_pExDataMgr->GetHeaderInt(1, m_StartKind);
        if (links.GetSize() < 2 || IsNullObjectId(links.GetData()[1]))
            m_pExDataMgr->GetHeaderInt(2, m_EndKind);
    }
    // Read only now because the start branch above may just have rewritten it. In a view along Z
    // the x axis is itself perpendicular to the drawing and serves as the normal; in other views
    // the normal is the cross product of the part's x and y axes.
    const INT view = m_pObject->viewDirection;
    m_PlaneNormal = view == kViewAlongPlusZ || view == kViewAlongMinusZ ? x : x.crossProduct(m_pObject->yAxis);
    return S_OK;
}

// An Inventor-type host keeps a path in the frame of the part's origin and axes; a plan path a
// DWG-type host stored is kept in the part's placement (which also shows its drawing) on either
// host kind: read in the origin's frame it lay elsewhere than where it is drawn.
void CManipulationTools::InitCoordSystem() {
    if (!m_pObject)
        return;
    if (IsInventorHost() && !KeptInDrawingPlane(m_Version)) {
        const TmGePoint3d o = m_pObject->origin;
        // The third axis comes from the cross product, so the frame is right-handed. The two
        // matrices below swap source and target frame and so undo each other.
        const TmGeVector3d x = m_pObject->xAxis, y = m_pObject->yAxis, z = x.crossProduct(y);
        const TmGePoint3d origin;
        const TmGeVector3d wx(1, 0, 0), wy(0, 1, 0), wz(0, 0, 1);
        m_ToLocal = TmGeMatrix3d::alignCoordSys(o, x, y, z, origin, wx, wy, wz);
        m_ToModel = TmGeMatrix3d::alignCoordSys(origin, wx, wy, wz, o, x, y, z);
        return;
    }
    // Brings the plane normal and end kinds up to date; it can also rewrite the part's view
    // direction and mark the part changed.
    if (IsDwgHost())
        CalcPlaneNormal();
    m_ToModel = m_pObject->placement;
    m_ToLocal = m_ToModel.inverse();
}

// Mode 1 goes from local to model coordinates and mode 0 back. A null point or any other mode does
// nothing, which the array versions below inherit for the mode.
void CManipulationTools::TransformPoint(INT mode, TmGePoint3d* point) const {
    if (!point || (mode != 0 && mode != 1))
        return;
    point->transformBy(mode == 1 ? m_ToModel : m_ToLocal);
}

void CManipulationTools::TransformPathItems(INT mode, TrmArray<PathSectionRow>* rows) const {
    for (INT i = 0; rows && i < rows->GetSize(); ++i)
        TransformPoint(mode, &rows->GetData()[i].point);
}

void CManipulationTools::TransformPoints(INT mode, TrmArray<TmGePoint3d>* points) const {
    for (INT i = 0; points && i < points->GetSize(); ++i)
        TransformPoint(mode, &points->GetData()[i]);
}

void CManipulationTools::TransformEntriesM1(INT mode, TrmArray<TmPathPointM1>* entries) const {
    for (INT i = 0; entries && i < entries->GetSize(); ++i) {
        TmPathPointM1& e = entries->GetData()[i];
        TmGePoint3d p(e.x, e.y, e.z);
        TransformPoint(mode, &p);
        e.x = p.x, e.y = p.y, e.z = p.z;
    }
}

void CManipulationTools::TransformEntriesM2(INT mode, TrmArray<TmPathPointM2>* entries) const {
    for (INT i = 0; entries && i < entries->GetSize(); ++i) {
        TmPathPointM2& e = entries->GetData()[i];
        TmGePoint3d p(e.x, e.y, e.z);
        TransformPoint(mode, &p);
        e.x = p.x, e.y = p.y, e.z = p.z;
        // Only an entry with a positive radius begins an arc and has a centre to move; elsewhere
        // the centre fields stay as stored.
        if (e.radius <= 0)
            continue;
        TmGePoint3d c(e.cx, e.cy, e.cz);
        TransformPoint(mode, &c);
        e.cx = c.x, e.cy = c.y, e.cz = c.z;
    }
}

// ---------------------------------------------------------------------------------------------
// Reading and writing the path

HRESULT CManipulationTools::ReadEntriesM1(UINT count) {
    for (UINT i = 0; i < count; ++i) {
        TmPathPointM1 entry;
        const HRESULT result = m_pExDataMgr->GetEntryM1(i, entry);
        if (result != S_OK)
            ERRRET(result);
        m_PathM1.Add(entry);
        PathSectionRow row;
        row.number = static_cast<INT>(i) + 1;
        row.attribute = entry.attribute;
        row.point = TmGePoint3d(entry.x, entry.y, entry.z);
        row.radius = entry.radius;
        // With four entries, entries 0 and 3 get 0x02, and 0x42 when their radius is 0. An inner
        // entry gets 0x02 if its attribute is below 1, otherwise 0.
        const bool end = i == 0 || i + 1 == count;
        row.flags = end || entry.attribute < 1 ? kRowEndOrFree : 0;
        if (end && IsEqualTol(entry.radius, 0.0, 1e-4))
            row.flags |= kRowSharpEnd;
        m_Rows.Add(row);
    }
    // The rows must be moved first, as the points are copied from them and so arrive in model
    // coordinates already. The M1 entries hold their own coordinates and are moved separately.
    TransformPathItems(1, &m_Rows);
    for (INT i = 0; i < m_Rows.GetSize(); ++i)
        m_Points.Add(m_Rows.GetData()[i].point);
    TransformEntriesM1(1, &m_PathM1);
    return S_OK;
}

// The count is one the record was checked to hold: the path is sized once and read in place.
HRESULT CManipulationTools::ReadEntriesM2(UINT count) {
    m_PathM2.SetSize(count);
    if (static_cast<UINT>(m_PathM2.GetSize()) != count)
        ERRRET(E_OUTOFMEMORY);
    for (UINT i = 0; i < count; ++i) {
        const HRESULT result = m_pExDataMgr->GetEntryM2(i, m_PathM2.GetData()[i]);
        if (result != S_OK) {
            m_PathM2.SetSize(i);  // the entries read so far
            ERRRET(result);
        }
    }
    // The plan path flattens model heights to 0, so the entries must be in model coordinates
    // before it is built.
    TransformEntriesM2(1, &m_PathM2);
    BuildPlanPath();
    return S_OK;
}

HRESULT CManipulationTools::ReadPath() {
    ClearPath();
    if (!m_pObject || !m_pExDataMgr)
        return E_POINTER;
    const HRESULT attached = m_pExDataMgr->SetExDataPtr(m_pObject->exData, kExDataDetectLayout);
    if (attached != S_OK)
        ERRRET(attached);
    if (!m_pExDataMgr->IsValid())
        ERRRET(E_NOTIMPL);
    UINT count = 0;
    // The stored kinds replace the ones CalcPlaneNormal worked out from links and directions.
    m_pExDataMgr->GetHeaderInt(1, m_StartKind);
    m_pExDataMgr->GetHeaderInt(2, m_EndKind);
    m_pExDataMgr->GetCount(count);
    const HRESULT read = m_Version == 3 ? ReadEntriesM2(count) : ReadEntriesM1(count);
    // Needs the path just read, since it compares the end direction with the last stretch.
    if (SUCCEEDED(read))
        TurnEndDirInward();
    return read;
}

// The entries to write, in local coordinates, and their count. Version 3 takes the M2 path
// and the other versions the M1 path, whatever form a caller names: the stored size rule and
// the entry form must agree.
void CManipulationTools::PrepareEntriesForWrite(INT source, INT form, INT& count) {
    if (form == kFormM2) {
        TransformEntriesM2(0, &m_PathM2);
        count = m_PathM2.GetSize();
        return;
    }
    if (source == kWritePoints)
        TransformPoints(0, &m_Points);
    else if (source == kWriteRows)
        TransformPathItems(0, &m_Rows);
    else if (source == kWritePathM1)
        TransformEntriesM1(0, &m_PathM1);
    // The rows supply radius and attribute for both sources, as a point holds only a position. The
    // M1 path is rebuilt from them with one entry per row.
    if (source == kWriteRows || source == kWritePoints) {
        m_PathM1.RemoveAll();
        for (INT i = 0; i < m_Rows.GetSize(); ++i) {
            const PathSectionRow& row = m_Rows.GetData()[i];
            const TmGePoint3d p = source == kWriteRows || i >= m_Points.GetSize() ? row.point : m_Points.GetData()[i];
            TmPathPointM1 entry;
            entry.x = p.x, entry.y = p.y, entry.z = p.z;
            entry.radius = row.radius;
            entry.attribute = row.attribute;
            m_PathM1.Add(entry);
        }
    }
    count = m_PathM1.GetSize();
}

// The buffer must already have the size SizeOf gave for this version and count, because the
// manager is bound to it under that version before any field is set.
HRESULT CManipulationTools::FillRecord(TrmArray<unsigned char>& bytes, INT count, INT form) {
    HRESULT result = m_pExDataMgr->SetExDataPtr(bytes, m_Version);
    if (result != S_OK)
        ERRRET(result);
    BYTE identity[kExDataIdentitySize];
    SystemTimeNow(identity);
    ITRMPipeExDataManager& m = *m_pExDataMgr;
    // All six setters run, in this order, while the array is initialised; the loop afterwards only
    // looks for the first one that failed.
    const HRESULT steps[] = {m.SetVersion(m_Version),     m.SetHeaderInt(1, m_StartKind),
                             m.SetHeaderInt(2, m_EndKind), m.SetCount(static_cast<UINT>(count)),
                             m.SetHeaderDouble1(m_Dn),     m.SetHeaderDouble2(m_Wall)};
    for (HRESULT step : steps) {
        if (step != S_OK)
            ERRRET(step);
    }
    // A layout-1 record has no identity to stamp.
    if (m_Version != 1 && (result = m.SetIdentity(identity)) != S_OK)
        ERRRET(result);
    for (INT i = 0; i < count; ++i) {
        result = form == kFormM2 ? m.SetEntryM2(i, m_PathM2.GetData()[i]) : m.SetEntryM1(i, m_PathM1.GetData()[i]);
        if (result != S_OK)
            ERRRET(result);
    }
    result = m.Resize();
    if (result != S_OK)
        ERRRET(result);
    return m.IsValid() ? S_OK : E_FAIL;
}

HRESULT CManipulationTools::WritePath(INT source, INT form) {
    if (!m_pObject || !m_pExDataMgr)
        return E_POINTER;
    // Every radius and limit of the path follows from the diameter: one no pipe can have (a
    // damaged document's) gives no path to store, and the stored one is kept. The record keeps
    // the wall too, and one that is no number or below 0 makes it a record no reader takes.
    if (!IsPipeSize(m_Dn) || !IsStoredWall(m_Wall))
        return E_INVALIDARG;
    // The entry form follows the record's version; a version-3 form is never written into a
    // point-and-radius record, nor the reverse.
    form = m_Version == 3 ? kFormM2 : kFormM1;
    // The source is made to match the form: rows named for a version-3 record become the M2 path,
    // and an M2 path named for any other version becomes the M1 path.
    if (form == kFormM2)
        source = kWritePathM2;
    else if (source == kWritePathM2)
        source = kWritePathM1;
    INT count = 0;
    PrepareEntriesForWrite(source, form, count);
    INT size = 0;
    HRESULT result = m_pExDataMgr->SizeOf(m_Version, static_cast<UINT>(count), size);
    if (result != S_OK)
        ERRRET(result);
    TrmArray<unsigned char> bytes;
    bytes.SetSize(size);
    // Zeroed so that any byte no setter writes has a fixed value.
    std::memset(bytes.GetData(), 0, static_cast<size_t>(size));
    result = FillRecord(bytes, count, form);
    if (result != S_OK) {
        // Back on the record the part still holds.
        m_pExDataMgr->SetExDataPtr(m_pObject->exData, kExDataDetectLayout);
        ERRRET(result);
    }
    m_pObject->exData = bytes;
    // The manager goes back to the part's own array, since the local buffer ends with this call.
    return m_pExDataMgr->SetExDataPtr(m_pObject->exData, m_Version);
}

// The last two points of the path as read: of the full path for version 3, else of the points.
bool CManipulationTools::ReadPathEnd(TmGePoint3d& last, TmGePoint3d& before) const {
    if (m_Version == 3) {
        const INT n = m_PathM2.GetSize();
        if (n < 2)
            return false;
        last = PointOf(m_PathM2.GetData()[n - 1]);
        before = PointOf(m_PathM2.GetData()[n - 2]);
        return true;
    }
    const INT n = m_Points.GetSize();
    if (n < 2)
        return false;
    last = m_Points.GetData()[n - 1];
    before = m_Points.GetData()[n - 2];
    return true;
}

// The record is read afresh, so changes in the arrays that were not written yet are lost. The
// direction runs from the last point to the one before: (100, 0, 0) after (60, 0, 0) gives (-1, 0,
// 0).
HRESULT CManipulationTools::GetPathEnd(TmGePoint3d& point, TmGeVector3d& direction) {
    const HRESULT read = ReadPath();
    if (FAILED(read))
        return read;
    TmGePoint3d last, before;
    if (!ReadPathEnd(last, before))
        return E_FAIL;
    point = last;
    direction = (before - last).normal(TmGeContext::gTol);
    return S_OK;
}

// Works from the full M2 path alone. An empty path changes nothing, and a single point moves the
// end but keeps its direction.
void CManipulationTools::TakeEndFromPath() {
    const INT n = m_PathM2.GetSize();
    if (n == 0)
        return;
    m_Ends.endPoint = PointOf(m_PathM2.GetData()[n - 1]);
    if (n > 1)
        m_Ends.endDir = (PointOf(m_PathM2.GetData()[n - 2]) - m_Ends.endPoint).normal();
}

// A pipe's end direction points back into it. Documents written by a command-line run that was
// finished with Enter hold it pointing out of the last straight: read, it is turned round, so
// that such a pipe is the pipe its path draws.
void CManipulationTools::TurnEndDirInward() {
    TmGePoint3d last, before;
    // Without two distinct last points there is no direction to compare with.
    if (!ReadPathEnd(last, before) || before.isEqualTo(last))
        return;
    // last - before points out of the pipe. Only a direction agreeing with it is reversed; one
    // that is askew to the last straight is left as it is.
    if (m_Ends.endDir.isCodirectionalTo(last - before, gPipeTol))
        m_Ends.endDir = -m_Ends.endDir;
}

// The plan path drops the end risers (7 entries at a vertical end, 9 at a raised in-plane end)
// and lies at z = 0. A short path with a vertical start keeps its riser entries, as stored
// paths of that shape were always drawn. The entries of the path it keeps, in order; false when
// the path is too short for its risers.
bool CManipulationTools::PlanEntries(std::vector<INT>& entries) const {
    entries.clear();
    const INT n = m_PathM2.GetSize();
    if (n == 0)
        return true;
    const bool startVertical = m_Ends.startDir.isParallelTo(TmGeVector3d::kZAxis, gPipeTol);
    // A horizontal end counts as raised only when it lies off z = 0; one in the plane has no riser
    // to drop.
    const bool startRaised = IsEqualTol(m_Ends.startDir.z, 0.0, 1e-4) && !IsEqualTol(m_Ends.startPoint.z, 0.0, 1e-4);
    const bool endVertical = m_Ends.endDir.isParallelTo(TmGeVector3d::kZAxis, gPipeTol);
    const bool endRaised = IsEqualTol(m_Ends.endDir.z, 0.0, 1e-4) && !IsEqualTol(m_Ends.endPoint.z, 0.0, 1e-4);
    INT c = 0;
    if (startVertical)
        c = n > 8 ? 7 : 0;
    else if (startRaised && n > 10)
        c = 9;
    if (c > n - 1)
        return false;
    INT d = n;
    if (endVertical && n > 8)
        d = n - 7;
    else if (endRaised && n > 10)
        d = n - 9;
    if (d < 0)
        return false;
    // These lengths fall just short of the limits above. Dropping 7 of 8 or 9 of 10 entries would
    // leave only the last one, so the plan is the first and last entry.
    if ((startVertical && n == 8) || (startRaised && n == 10)) {
        entries = {0, n - 1};
        return true;
    }
    if (c > 0)
        entries.push_back(0);
    for (INT i = c; i < d; ++i)
        entries.push_back(i);
    if (d < n)
        entries.push_back(n - 1);
    return true;
}

bool KeptInDrawingPlane(INT version) {
    return version == 3;
}

// A riser's outer end (an entry the plan keeps past a dropped riser) rises legitimately.
double HeightOffDrawingPlane(const CManipulationTools& tools, const TmGeMatrix3d& move) {
    std::vector<INT> entries;
    if (!tools.PlanEntries(entries) || entries.size() < 2)
        return 0;
    const INT n = tools.m_PathM2.GetSize();
    // A gap in the indices beside an outer entry shows that a riser was dropped there, so that
    // entry is left out. For 0, 7 to 12, 19 out of 20 only 7 to 12 are measured; for 0 and 7 out
    // of 8 nothing is, and the answer is 0.
    const std::size_t first = entries[1] > 1 ? 1 : 0;
    const std::size_t last = entries[entries.size() - 2] < n - 2 ? entries.size() - 1 : entries.size();
    double off = 0;
    // The heights come from the full path, because the plan path has had its z set to 0. PointOf
    // makes a new point, so the move does not touch the stored entry.
    for (std::size_t k = first; k < last; ++k)
        off = std::max(off, std::fabs(PointOf(tools.m_PathM2.GetData()[entries[k]]).transformBy(move).z));
    return off;
}

HRESULT CManipulationTools::BuildPlanPath() {
    m_PlanPathM2.RemoveAll();
    if (m_PathM2.GetSize() == 0)
        return 1;
    std::vector<INT> entries;
    if (!PlanEntries(entries))
        return E_FAIL;
    m_PlanPathM2.SetSize(static_cast<INT>(entries.size()));
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // The reference is to the copy in the plan path, so flattening it leaves the heights of
        // the full path intact.
        TmPathPointM2& entry = m_PlanPathM2.GetData()[k] = m_PathM2.GetData()[entries[k]];
        entry.z = 0;
        entry.cz = 0;
    }
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Another pipe's path

HRESULT LinkWithCone(ITmIfaceEB98CA4F& pipe, const trmWorkID& to, double end, const TmGePoint3d& point) {
    TmParamList params;
    TmParamItem item;
    item.SetName(u"rPart");
    item.SetDouble(end);
    params.Add(item);
    item.SetName(u"bConnect");
    item.SetDouble(1);
    params.Add(item);
    item.SetName(u"pntConnect");
    item.SetPoint(point);
    params.Add(item);
    trmWorkIDArray ids;
    ids.Add(to);
    return pipe.linkTo(ids, 0, &params);
}

namespace {

// One end of the pipe as a point parameter and a unit vector parameter.
void SetPipeEndPair(ITmIfaceEB98CA4F& pipe, LPCWSTR pointName, LPCWSTR vectorName, const TmGePoint3d& point,
                    const TmGeVector3d& direction) {
    TmParamItem item;
    item.SetName(pointName);
    item.SetPoint(point);
    pipe.setParam(item);
    item.SetName(vectorName);
    // Normalised here, so callers may pass a direction of any length. The kind is set by hand
    // because the same item has just held a point.
    item.vector = direction.normal();
    item.kind = kTmParamVector;
    pipe.setParam(item);
}

}  // namespace

void SetPipeEndParams(ITmIfaceEB98CA4F& pipe, const TmGePoint3d& point, const TmGeVector3d& direction) {
    SetPipeEndPair(pipe, u"pntEnd", u"vecEnd", point, direction);
}

void SetPipeStartParams(ITmIfaceEB98CA4F& pipe, const TmGePoint3d& point, const TmGeVector3d& direction) {
    SetPipeEndPair(pipe, u"pntStart", u"vecStart", point, direction);
}

HRESULT ReadPipePathById(const trmWorkID& id, TrmArray<TmPathPointM1>& pathM1, TrmArray<TmPathPointM2>& pathM2,
                         trmWorkID& startPart) {
    PipePart part(gpTmObjManager->getObject(id));
    if (!part)
        return E_POINTER;
    // A pipe without a record is no failure: the answer is S_OK and the caller's arrays and start
    // part stay as passed in, so they should be empty beforehand.
    if (part->exData.GetSize() == 0)
        return S_OK;
    CManipulationTools* tools = new CManipulationTools(part);
    if (!tools)
        return E_OUTOFMEMORY;
    TObjPtr<CManipulationTools> holder;
    // The holder takes over the new object, so every return below releases it.
    holder.Attach(tools);
    // The matrices must exist before ReadPath, which moves entries as it reads them; the
    // parameters must be loaded too, as the ends decide the plan path.
    tools->InitCoordSystem();
    HRESULT result = tools->LoadPipeParameters();
    if (SUCCEEDED(result))
        result = tools->ReadPath();
    if (FAILED(result))
        ERRRET(result);
    // Both forms are handed over, but ReadPath fills just one of them, so the other arrives empty.
    pathM2 = tools->m_PathM2;
    pathM1 = tools->m_PathM1;
    if (part->links.GetSize() > 0)
        startPart = part->links.GetData()[0];
    return S_OK;
}
