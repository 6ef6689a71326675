// The create dialog's joins: a working frame from a picked plane and line, the end of the path
// joined to a part's port or to the free end of another pipe (the pipe is linked to the part
// and the dialog ends as with OK), and the path led onto the axis of a picked cylinder or cone.
// Every check runs before a row changes or a kit is built.
#include <cmath>

#include "pipe3ddlg.h"
#include "pipecreatedlg.h"
#include "pipeendcheck.h"
#include "pipeinvcmd.h"
#include "pipestartup.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "win/commctrl.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr INT kLayout2PointLimit = 21;
constexpr INT kKitAtSecondNode = 14;

PathSectionRow RowWith(const TmGePoint3d& point, double radius) {
    PathSectionRow row;
    row.point = point;
    row.radius = radius;
    return row;
}

}  // namespace

INT CUniCreatePipe3DDialog::SetUcs(const TmGeVector3d& x, const TmGeVector3d& n) {
    if (std::fabs(x.angleTo(n) - kPi / 2) > 1e-4) {
        ShowMessageText(IDS_SELECTED_LINE_OUT_OF_PLANE);
        return -1;
    }
    m_frameX = x.normal();
    LastDir = m_frameX;
    m_frameZ = n.normal();
    m_frameY = TmGeVector3d(m_frameX).rotateBy(kPi / 2, m_frameZ).normal();
    ShowWorkFrame(0);
    Press(m_bars[kCreateBarMain], ID_P3D_CHANGE_UCS, false);
    return 0;
}

void CUniCreatePipe3DDialog::PutBackSecondTentative(bool taken) {
    if (taken)
        AppendPoint();
}

// The join replaces the last committed segment: it starts where that segment's straight
// begins, and from a longer path its first corner is the current point.
bool CUniCreatePipe3DDialog::StartOfJoin(PipeEndPair& pair, bool& adjustStart) {
    const INT c = PointCount;
    adjustStart = c == 2;
    TmGePoint3d s = CurrentPoint;
    TmGeVector3d dir = LastDir;
    pair.startLength = 0;
    if (c == 3) {
        s = RowAt(0).point;
        dir = (CurrentPoint - s).normal();
    } else if (c > 3) {
        const TmGePoint3d p = RowAt(c - 3).point;
        s = p;
        if (RowAt(c - 3).radius > 1e-4)
            MakeFilletArc(RowAt(c - 4).point, p, CurrentPoint, RowAt(c - 3).radius, 2, s);
        dir = (CurrentPoint - p).normal();
    }
    if (c >= 3)
        pair.startLength = s.distanceTo(CurrentPoint);
    pair.startPoint = s;
    pair.startDir = dir;
    pair.startRadius = pair.endRadius = Tools().m_MinBendRadius;
    return true;
}

// A refused join: the rows are as they were, the button released and the reason shown.
INT CUniCreatePipe3DDialog::RefuseJoin(bool taken, UINT button, UINT message) {
    PutBackSecondTentative(taken);
    Press(m_bars[kCreateBarMain], button, false);
    ShowMessageText(message);
    return 1;
}

// The path of the other pipe whose free end was picked, in model coordinates: 0 read, 1 refused
// (too many points for layout 2), or a failure.
INT CUniCreatePipe3DDialog::ReadOtherPipe(bool taken, TrmArray<TmPathPointM1>& path, trmWorkID& otherStart) {
    CManipulationTools& tools = Tools();
    TrmArray<TmPathPointM2> otherM2;
    const HRESULT read = ReadPipePathById(tools.m_EndPartId, path, otherM2, otherStart);
    if (FAILED(read) || path.GetSize() <= 0)
        PutBackSecondTentative(taken);
    if (FAILED(read))
        ERRRET(read);
    if (path.GetSize() <= 0)
        ERRRET(E_FAIL);
    if (tools.m_Version == 2 && path.GetSize() + Rows() > kLayout2PointLimit) {
        PutBackSecondTentative(taken);
        ShowMessageInt(IDS_TOO_MANY_POINTS, kLayout2PointLimit);
        Press(m_bars[kCreateBarMain], ID_PC_CONNECT, false);
        return 1;
    }
    return 0;
}

// The last committed segment is replaced by the joining path: one straight onto the port, or
// two bends before it.
void CUniCreatePipe3DDialog::JoinRows(const PipeEndPair& pair, bool single) {
    CManipulationTools& tools = Tools();
    const double r0 = tools.m_MinBendRadius;
    if (Rows() > 2) {
        if (!single)
            RowAt(Rows() - 2).radius = r0;
        tools.m_Rows.RemoveAt(Rows() - 1);
    }
    const TmGePoint3d v1 = pair.startPoint + pair.startDir * pair.startLength;
    const TmGePoint3d v2 = pair.endPoint + pair.endDir * pair.endLength;
    if (single) {
        RowAt(Rows() - 1) = RowWith(tools.m_SnapPoint, 0);
        LastDir = tools.m_SnapPoint - pair.startPoint;
    } else {
        RowAt(Rows() - 1) = RowWith(v1, r0);
        tools.m_Rows.Add(RowWith(v2, r0));
        tools.m_Rows.Add(RowWith(tools.m_SnapPoint, 0));
        LastDir = tools.m_SnapPoint - v2;
    }
    PointCount = Rows();
    CurrentPoint = tools.m_SnapPoint;
}

// The other pipe's points follow from its end (the picked port, which is dropped) to its start,
// where the joined path now ends; the part at its start is the one this pipe is linked to.
void CUniCreatePipe3DDialog::MergeOtherPipe(const TrmArray<TmPathPointM1>& other, const trmWorkID& otherStart,
                                            trmWorkID& merged) {
    CManipulationTools& tools = Tools();
    tools.m_Rows.RemoveAt(Rows() - 1);
    for (INT i = other.GetSize() - 2; i >= 0; --i) {
        const TmPathPointM1& entry = other.GetData()[i];
        tools.m_Rows.Add(RowWith(TmGePoint3d(entry.x, entry.y, entry.z), entry.radius));
    }
    PointCount = Rows();
    tools.m_SnapPoint = RowAt(PointCount - 1).point;
    merged = tools.m_EndPartId;
    tools.m_EndPartId = otherStart;
    LastDir = tools.m_SnapPoint - RowAt(PointCount - 2).point;
    CurrentPoint = tools.m_SnapPoint;
}

INT CUniCreatePipe3DDialog::ConnectToPart() {
    CManipulationTools& tools = Tools();
    EndPartCheck check;
    if (CheckEndPart(tools, check) != 0) {
        if (check.refusal == IDS_NO_WORKING_PLANES || check.refusal == IDS_DIFFERENT_DIAMETER)
            Press(m_bars[kCreateBarMain], ID_PC_CONNECT, false);
        if (check.refusal)
            ShowMessageText(check.refusal);
        return 1;
    }
    const bool taken = TwoSegmentMode();
    if (taken)
        RemoveLastPoint();
    PipeEndPair pair;
    bool adjustStart = false;
    StartOfJoin(pair, adjustStart);
    pair.endPoint = tools.m_SnapPoint;
    pair.endDir = tools.m_SnapDir;
    INT kind = 0;
    if (!pair.BuildPath(tools.m_MinStraight, adjustStart, kind))
        return RefuseJoin(taken, ID_PC_CONNECT, IDS_AUTO_CONNECT_IMPOSSIBLE);
    TrmArray<TmPathPointM1> otherPath;
    trmWorkID otherStart;
    const INT read = check.isPipe ? ReadOtherPipe(taken, otherPath, otherStart) : 0;
    if (read != 0)
        return read;
    const bool single = kind == 1;
    const TmGePoint3d v1 = pair.startPoint + pair.startDir * pair.startLength;
    const TmGePoint3d v2 = pair.endPoint + pair.endDir * pair.endLength;
    if ((single ? pair.startPoint.distanceTo(tools.m_SnapPoint) : v1.distanceTo(v2)) < tools.m_MinStraight) {
        // A single straight too short for the port is also shown in a box.
        if (single) {
            TrmStringW text;
            LoadResString(text, IDS_LINEAR_SEGMENT_TOO_SHORT);
            TrmMessageBox(m_hWnd, text, MB_ICONWARNING | MB_OK);
        }
        return RefuseJoin(taken, ID_PC_CONNECT, IDS_LINEAR_SEGMENT_TOO_SHORT);
    }
    // The end kit is built only now that nothing can refuse the join any more.
    const HRESULT kit = BuildEndKit(tools, check, kKitAtSecondNode);
    if (FAILED(kit)) {
        PutBackSecondTentative(taken);
        return kit;
    }
    JoinRows(pair, single);
    trmWorkID merged;
    if (check.isPipe)
        MergeOtherPipe(otherPath, otherStart, merged);
    LastDir = LastDir.normal();
    SetFrameFrom(LastDir);
    ShowWorkFrame(-1);
    RefreshPreview();
    const HRESULT linked = LinkEndToPart(tools, merged);
    if (FAILED(linked))
        return linked;
    Press(m_bars[kCreateBarMain], ID_PC_CONNECT, false);
    ShowMessageText(IDS_CONNECTION_DONE);
    // The copies are the tentative rows Commit takes off, leaving the joined end last.
    tools.m_Rows.Add(PathSectionRow(RowAt(Rows() - 1)));
    if (TwoSegmentMode())
        tools.m_Rows.Add(PathSectionRow(RowAt(Rows() - 1)));
    PointCount = Rows();
    EndConnected = true;
    if (!Commit())
        return E_FAIL;
    EndDialog(IDOK);
    return 0;
}

INT CUniCreatePipe3DDialog::ExtendToAxis(const TmGeVector3d& d, const TmGePoint3d& a) {
    CManipulationTools& tools = Tools();
    HWND main = m_bars[kCreateBarMain];
    const bool taken = TwoSegmentMode();
    if (taken)
        RemoveLastPoint();
    PipeEndPair pair;
    bool adjustStart = false;
    StartOfJoin(pair, adjustStart);
    pair.endPoint = a;
    pair.endDir = -d;
    INT kind = 3;
    const bool found = pair.BuildPath(tools.m_MinStraight, adjustStart, kind);
    const TmGePoint3d v1 = pair.startPoint + pair.startDir * pair.startLength;
    const TmGePoint3d v2 = pair.endPoint + pair.endDir * pair.endLength;
    if (!found || v1.distanceTo(v2) < tools.m_MinStraight) {
        RefuseJoin(taken, ID_PC_EXTEND_AXIS, found ? IDS_LINEAR_SEGMENT_TOO_SHORT : IDS_AUTO_CONNECT_IMPOSSIBLE);
        return 0;
    }
    const double r0 = tools.m_MinBendRadius;
    if (Rows() > 2) {
        RowAt(Rows() - 2).radius = r0;
        tools.m_Rows.RemoveAt(Rows() - 1);
        --PointCount;
    }
    RowAt(Rows() - 1) = RowWith(v1, r0);
    StoreFrame(PointCount, v1);
    tools.m_Rows.Add(RowWith(v2, r0));
    ++PointCount;
    SetFrameFrom(v2 - v1);
    StoreFrame(PointCount, v2);
    tools.m_Rows.Add(RowWith(a, 0));
    ++PointCount;
    LastDir = (a - v2).normal();
    CurrentPoint = a;
    SetFrameFrom(LastDir);
    ShowWorkFrame(-1);
    RefreshPreview();
    ResetInputs(true);
    LockFirstSegment(true);
    WorkPlane = 1;
    Press(m_bars[kCreateBarPlane], ID_PC_PLANE_XY, true);
    Press(m_bars[kCreateBarAxis], ID_PC_AXIS_X, true);
    Press(m_bars[kCreateBarAxis], ID_PC_AXIS_Y, false);
    Press(m_bars[kCreateBarAxis], ID_PC_AXIS_Z, false);
    if (TwoSegmentMode()) {
        tools.m_Rows.Add(PathSectionRow(RowAt(Rows() - 1)));
        ++PointCount;
    }
    UpdateConstructionMode();
    tools.m_Rows.Add(PathSectionRow(RowAt(Rows() - 1)));
    PointCount = Rows();
    ExtendLast = true;
    Press(main, ID_PC_EXTEND_AXIS, false);
    for (UINT id : {ID_PC_EXTEND_AXIS, ID_PC_CONNECT, ID_PC_DELETE_LAST})
        Enable(main, id, false);
    return 1;
}
