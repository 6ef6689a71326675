// The end connection of the DWG-type pipe command: the picked part's port checked, the path
// from the pipe's current end to the port built in the chosen way (line-arc-line or
// line-arc-line-arc-line), the end chain of a vertical or raised port, another pipe merged, the
// path written and the pipe's end linked. Every check runs before anything is built.
#include <cmath>

#include "pipeacadcmd.h"
#include "pipeendcheck.h"
#include "pipestartup.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/objmanager.h"

namespace {

// Joins the pipe's current end to the picked port. The checks and the planning fill a
// ConnectionPlan, and a refusal there comes before the connection is added to m_PathM2. Then the
// straights and arcs are entered, a riser to a vertical or raised port and the path of another
// pipe are appended, and the result is written, linked and read back. The steps share the tools'
// paths and the command's segIndex and returnState, so they depend on the order in Run.
constexpr INT kKitAtSecondNode = 14;

TmGePoint3d PointOf(const TmPathPointM2& entry) {
    return TmGePoint3d(entry.x, entry.y, entry.z);
}

TmPathPointM2 EntryAt(const TmGePoint3d& p) {
    TmPathPointM2 entry;
    entry.x = p.x, entry.y = p.y, entry.z = p.z;
    return entry;
}

TmGePoint3d Flat(const TmGePoint3d& p) {
    return TmGePoint3d(p.x, p.y, 0);
}

bool IsVertical(const TmGeVector3d& v) {
    return v.isParallelTo(TmGeVector3d(0, 0, 1), gPipeTol);
}

// True for a horizontal direction at a point off the drawing plane: (1,0,0) at z 250 qualifies,
// the same direction at z 0 does not.
bool IsFlatButRaised(const TmGeVector3d& v, const TmGePoint3d& p) {
    return std::fabs(v.normal().z) < 1e-4 && !IsEqualTol(p.z, 0.0, 1e-4);
}

// Shows a message of the string table (formatted with `value` when given); the refusal 1.
INT Refuse(UINT id, const double* value = nullptr) {
    TrmStringW text;
    LoadResString(text, id);
    if (value) {
        // The loaded text is itself the pattern, so it is copied before Format overwrites it.
        TrmStringW pattern = text;
        text.Format(pattern, FormatNumberInWords(*value, u"%.4lf").GetString());
    }
    gpTmContext->showMessage(text);
    return 1;
}

// The two ends of a fillet arc: the one nearer to `from` first.
void TangentPoints(const TmGeCircArc3d& arc, const TmGePoint3d& from, TmGePoint3d& first, TmGePoint3d& second) {
    first = arc.startPoint();
    second = arc.endPoint();
    // The arc's own sense need not match the direction of travel. With arc ends (10,0) and (0,10)
    // and `from` at (0,20), the second end is nearer and the two are swapped.
    if (from.distanceTo(second) < from.distanceTo(first))
        std::swap(first, second);
}

}  // namespace

// What the connection builds between the current end and the port.
struct ConnectionPlan {
    // `end` is the port itself only when the port lies flat in the drawing plane; otherwise it is
    // a point set off from the port, and AppendEndChain fills the gap. `endDir` points from the
    // end back towards the pipe.
    TmGePoint3d start, end;
    TmGeVector3d startDir, endDir;
    // With a pending bend: the straight before it, which keeps its length as the first corner.
    double startLength = 0.0;
    INT kind = 0;  // 1 straight, 2 one bend, 3 two bends
    TmGeCircArc3d arc1, arc2;
    // Set by PlanWay5 for two bends; the other kinds leave them unused.
    TmGePoint3d corner1, corner2;
};

// Serves a single connection and holds references to the command and its tools, so it must not
// outlive the command. m_check is filled by CheckPart and used again when the end kit is built.
class AcadConnection {
public:
    explicit AcadConnection(trmCmd4Acad_Pipe& command) : m_cmd(command), m_tools(*command.tools) {}

    INT Run();

private:
    INT CheckPart(PipePart& part);
    INT PlanStart(ConnectionPlan& plan);
    INT PlanEnd(ConnectionPlan& plan);
    INT PlanWay3(ConnectionPlan& plan);
    INT PlanWay5(ConnectionPlan& plan);
    INT CheckLengths(const ConnectionPlan& plan);
    void BuildPath(ConnectionPlan& plan);
    void AppendEndChain(const ConnectionPlan& plan);
    HRESULT MergePipe(trmWorkID& merged);
    HRESULT BuildKitIfChosen();
    HRESULT Store(const trmWorkID& merged);

    TmGeVector3d Normal() const {
        // The arcs need a normal even while the pipe has none of its own; the z axis then stands
        // for the drawing plane.
        return m_tools.m_PlaneNormal.isZeroLength() ? TmGeVector3d(0, 0, 1) : m_tools.m_PlaneNormal;
    }

    trmCmd4Acad_Pipe& m_cmd;
    CManipulationTools& m_tools;
    EndPartCheck m_check;
};

INT AcadConnection::CheckPart(PipePart& part) {
    // A refusal with a text id is shown to the user; without one the connection stops silently
    // with 1.
    if (CheckEndPart(m_tools, m_check) != 0)
        return m_check.refusal ? Refuse(m_check.refusal) : 1;
    part = PipePart(gpTmObjManager->getObject(m_tools.m_EndPartId));
    if (!part)
        return E_FAIL;
    if (!IsEqualTol(part->scaleFactor, m_tools.m_pObject->scaleFactor, 1e-4))
        return Refuse(IDS_DIFFERENT_SCALE);
    return 0;
}

INT AcadConnection::PlanStart(ConnectionPlan& plan) {
    const double lmin = m_tools.m_MinStraight, r0 = m_tools.m_MinBendRadius;
    TrmArray<TmPathPointM2>& plan2 = m_tools.m_PlanPathM2;
    // A first straight from a raised start is pushed out along V0, which leaves room for the way
    // down to the drawing plane. With a minimum straight of 50 and a minimum radius of 100 the
    // entry lands 600 from P0.
    if (m_cmd.segIndex == 1 && !IsEqualTol(m_tools.m_Ends.startPoint.z, 0.0, 1e-4) && plan2.GetSize() > 1) {
        const TmGePoint3d p = m_cmd.P0 + m_cmd.V0 * (4 * lmin + 4 * r0);
        TmPathPointM2& entry = plan2.GetData()[1];
        entry.x = p.x, entry.y = p.y, entry.z = p.z;
    }
    const HRESULT built = m_tools.BuildPathFromPlan();
    if (FAILED(built))
        return built;
    TrmArray<TmPathPointM2>& full = m_tools.m_PathM2;
    // From here segIndex counts in the full path, which can hold more entries than the plan path.
    m_cmd.segIndex = full.GetSize() - 1;
    const INT k = m_cmd.segIndex;
    const TmGeVector3d& startDir = m_tools.m_Ends.startDir;
    if (m_cmd.returnState == kStateLength) {
        plan.start = m_cmd.P0;
        plan.startDir = m_cmd.V0;
        // Index 9 is the last entry of the chain for a raised flat end, as in AppendEndChain. The
        // connection then starts from the entry before it, brought down to z 0.
        if (k == 9 && IsFlatButRaised(startDir, m_tools.m_Ends.startPoint))
            plan.start = Flat(PointOf(full.GetData()[k - 1]));
        return 0;
    }
    // A pending bend needs the two entries before the last one, so k must be at least 2.
    if (m_cmd.returnState != kStateTurn || k < 2)
        return E_FAIL;
    // With a pending bend the plan goes back to the beginning of the straight before it. For a at
    // (0,0,0) and b at (300,0,0) the direction is (1,0,0) and the start length 300. A vertical
    // start with k 8 measures from the pipe's first point at z 0, not from an entry inside the
    // riser.
    const TmGePoint3d a = k == 8 && IsVertical(startDir) ? Flat(PointOf(full.GetData()[0])) : PointOf(full.GetData()[k - 2]);
    const TmGePoint3d b = PointOf(full.GetData()[k - 1]);
    plan.start = a;
    plan.startDir = (b - a).normal();
    plan.startLength = a.distanceTo(b);
    return 0;
}

INT AcadConnection::PlanEnd(ConnectionPlan& plan) {
    const double lmin = m_tools.m_MinStraight, r0 = m_tools.m_MinBendRadius;
    plan.end = m_tools.m_SnapPoint;
    plan.endDir = m_tools.m_SnapDir;
    // A vertical port gives no direction in the plan, so the user is asked for one through a
    // nested prompt loop.
    if (IsVertical(plan.endDir)) {
        m_cmd.P4 = m_tools.m_SnapPoint;
        // BuildPromptTexts recognises a nested call by the state and keeps the outer monitor for
        // it, so the state is switched before the call and put back after it.
        const INT saved = m_cmd.state;
        m_cmd.state = kStateConnectDirection;
        const INT answered = m_cmd.BuildPromptTexts();
        m_cmd.state = saved;
        // A cancelled prompt falls back to the x axis. Otherwise the direction runs from the port
        // to the last cursor point.
        plan.endDir = answered != 0 ? TmGeVector3d(1, 0, 0) : (m_cmd.P2 - m_cmd.P4);
        plan.endDir.z = 0;
        plan.endDir = plan.endDir.normal();
        // The planned end is set off from the port to make room for the riser: with a minimum
        // straight of 50 and a minimum radius of 100 by 450, and for a raised flat port below by
        // 600.
        plan.end = Flat(plan.end) + plan.endDir * (3 * lmin + 3 * r0);
    } else if (IsFlatButRaised(plan.endDir, plan.end)) {
        plan.end = Flat(plan.end) + plan.endDir * (4 * lmin + 4 * r0);
    }
    return m_cmd.connectWay == 3 ? PlanWay3(plan) : PlanWay5(plan);
}

INT AcadConnection::PlanWay3(ConnectionPlan& plan) {
    PipeEndPair ends;
    ends.startPoint = plan.start;
    ends.startDir = plan.startDir;
    ends.endPoint = plan.end;
    ends.endDir = plan.endDir;
    ends.startRadius = m_tools.m_MinBendRadius;
    LineArcLine join;
    switch (PlanLineArcLine(ends, m_tools.m_MinStraight, join)) {
    case JoinFault::kNone:
        plan.kind = 2;
        plan.arc1 = join.arc;
        return 0;
    case JoinFault::kBendTooTight: {
        // The message names the least radius at the wall, the measure the user types, although the
        // plan was made with the radius at the axis.
        const double rmin = m_tools.m_MinBendExcess;
        return Refuse(IDS_BEND_RADIUS_TOO_SMALL, &rmin);
    }
    case JoinFault::kImpossible:
        return Refuse(IDS_IMPOSSIBLE_CONNECTION);
    case JoinFault::kTooShort:
        return Refuse(IDS_LINEAR_SEGMENT_TOO_SHORT);
    default:
        return E_FAIL;
    }
}

INT AcadConnection::PlanWay5(ConnectionPlan& plan) {
    PipeEndPair block;
    block.startDir = plan.startDir;
    block.endDir = plan.endDir;
    block.startPoint = plan.start;
    block.endPoint = plan.end;
    block.startRadius = block.endRadius = m_tools.m_MinBendRadius;
    // The straight before a pending bend goes in with its present length, or 0 when no bend is
    // pending. BuildPath works on the block itself, and startLength and endLength are read back
    // for the corners.
    block.startLength = plan.startLength;
    INT kind = 0;
    if (!block.BuildPath(m_tools.m_MinStraight, m_cmd.returnState == kStateLength, kind))
        return Refuse(IDS_AUTO_CONNECT_IMPOSSIBLE);
    plan.kind = kind;
    if (kind != 3)
        return 0;
    // The corners lie on the two end directions: from (0,0,0) along (1,0,0) with a start length of
    // 300 the first corner is (300,0,0). Each arc is then fitted between a corner's two
    // neighbours.
    plan.corner1 = plan.start + plan.startDir * block.startLength;
    plan.corner2 = plan.end + plan.endDir * block.endLength;
    if (!FilletTangentPoints(plan.start, plan.corner1, plan.corner2, block.startRadius, plan.arc1) ||
        !FilletTangentPoints(plan.corner1, plan.corner2, plan.end, block.endRadius, plan.arc2))
        return Refuse(IDS_AUTO_CONNECT_IMPOSSIBLE);
    return 0;
}

INT AcadConnection::CheckLengths(const ConnectionPlan& plan) {
    const double lmin = m_tools.m_MinStraight;
    if (plan.kind == 1 && plan.start.distanceTo(plan.end) < lmin)
        return Refuse(IDS_LINEAR_SEGMENT_TOO_SHORT);
    // The middle leg is measured from corner to corner.
    if (plan.kind == 3 && plan.corner1.distanceTo(plan.corner2) < lmin)
        return Refuse(IDS_LINEAR_SEGMENT_TOO_SHORT);
    return 0;
}

void AcadConnection::BuildPath(ConnectionPlan& plan) {
    TrmArray<TmPathPointM2>& full = m_tools.m_PathM2;
    const TmGeVector3d n = Normal();
    const bool pending = m_cmd.returnState == kStateTurn;
    if (plan.kind == 1) {
        full.GetData()[m_cmd.segIndex] = EntryAt(plan.end);
        return;
    }
    // The free entry behind the pending bend goes, so that segIndex names the entry where the bend
    // starts. That entry is overwritten below with the new arc.
    if (pending) {
        full.RemoveAt(m_cmd.segIndex);
        --m_cmd.segIndex;
    }
    if (plan.kind == 3 && pending) {
        TmGePoint3d u, v, crossing;
        TangentPoints(plan.arc1, plan.start, u, v);
        // This point and corner2 give the line on which the new corner must lie. The corner slides
        // along startDir to the crossing, and both arcs are fitted again because each depends on
        // it. Without a crossing the planned corner stays.
        const TmGePoint3d through = v + (plan.corner1 - u);
        if (IntersectLines(plan.start, plan.corner1, plan.corner2, through, crossing, kIntersectLines)) {
            plan.corner1 = plan.start + plan.startDir * Flat(crossing).distanceTo(Flat(plan.start));
            FilletTangentPoints(plan.start, plan.corner1, plan.corner2, m_tools.m_MinBendRadius, plan.arc1);
            FilletTangentPoints(plan.corner1, plan.corner2, plan.end, m_tools.m_MinBendRadius, plan.arc2);
        }
    }
    TmGePoint3d t1, t2;
    TangentPoints(plan.arc1, plan.start, t1, t2);
    // An arc is stored in the entry where it starts, followed by a plain entry where it ends. One
    // bend thus adds two entries after segIndex, two bends add four, the planned end included.
    full.GetData()[m_cmd.segIndex] = FilletArcEntry(plan.arc1, t1, t2, n);
    full.Add(EntryAt(t2));
    if (plan.kind == 3) {
        TmGePoint3d t3, t4;
        // The second arc is ordered from t2, the end of the first, so that its entries follow the
        // direction of travel.
        TangentPoints(plan.arc2, t2, t3, t4);
        full.Add(FilletArcEntry(plan.arc2, t3, t4, n));
        full.Add(EntryAt(t4));
    }
    full.Add(EntryAt(plan.end));
    m_cmd.segIndex = full.GetSize() - 1;
}

void AcadConnection::AppendEndChain(const ConnectionPlan& plan) {
    PipeEndPair block;
    // The chain leaves the planned end in the direction of travel, which is against endDir, and
    // runs to the real port.
    block.startDir = -plan.endDir;
    block.endDir = m_tools.m_SnapDir;
    block.startPoint = plan.end;
    block.endPoint = m_tools.m_SnapPoint;
    block.startRadius = block.endRadius = m_tools.m_MinBendRadius;
    block.startLength = block.endLength = m_tools.m_MinStraight;
    TrmArray<TmPathPointM2> chain;
    INT last = 0;
    // The last index of the chain is 7 for a vertical port and 9 for a raised flat one. A riser
    // that cannot be built leaves `last` at 0.
    if (IsVertical(m_tools.m_SnapDir) && SUCCEEDED(m_tools.BuildRiser(block, chain)))
        last = 7;
    else if (IsFlatButRaised(m_tools.m_SnapDir, m_tools.m_SnapPoint) && SUCCEEDED(m_tools.BuildRaisedEndRiser(block, chain)))
        last = 9;
    if (last == 0 || chain.GetSize() <= last)
        return;
    TrmArray<TmPathPointM2>& full = m_tools.m_PathM2;
    // The planned end and the chain's entry 0 are both left out, so the straight before the riser
    // runs on into it without an extra point.
    full.RemoveAt(full.GetSize() - 1);
    for (INT i = 1; i <= last; ++i)
        full.Add(chain.GetData()[i]);
}

// The other pipe's path runs backwards from its end to its start; each bend keeps its arc,
// now starting at the entry that starts it in the reversed order, turning the other way.
HRESULT AcadConnection::MergePipe(trmWorkID& merged) {
    TrmArray<TmPathPointM1> pathM1;
    TrmArray<TmPathPointM2> other;
    trmWorkID otherStart;
    const trmWorkID otherId = m_tools.m_EndPartId;
    const HRESULT read = ReadPipePathById(otherId, pathM1, other, otherStart);
    if (FAILED(read))
        ERRRET(read);
    const INT n = other.GetSize();
    if (n == 0)
        return E_FAIL;
    TrmArray<TmPathPointM2> reversed;
    for (INT j = 0; j < n; ++j) {
        // The arc of entry i spans i to i+1, so in reverse it belongs to i+1. With four entries,
        // reversed entry 0 takes point 3 and the arc of entry 2, and the last one takes point 0
        // and no arc.
        TmPathPointM2 entry = EntryAt(PointOf(other.GetData()[n - 1 - j]));
        if (j < n - 1) {
            const TmPathPointM2& arc = other.GetData()[n - 2 - j];
            entry.radius = arc.radius;
            entry.bulge = -arc.bulge;
            entry.cx = arc.cx, entry.cy = arc.cy, entry.cz = arc.cz;
        }
        reversed.Add(entry);
    }
    TrmArray<TmPathPointM2>& full = m_tools.m_PathM2;
    // The point where the two pipes meet is dropped on both sides, so the two straights become
    // one.
    full.RemoveAt(full.GetSize() - 1);
    for (INT j = 1; j < n; ++j)
        full.Add(reversed.GetData()[j]);
    // The pipe now ends where the other one started. The snap point moves there, and the part
    // linked to that start becomes the end part, while `merged` keeps the id of the pipe taken
    // over.
    m_tools.m_SnapPoint = PointOf(full.GetData()[full.GetSize() - 1]);
    merged = otherId;
    m_tools.m_EndPartId = otherStart;
    return S_OK;
}

// The kit of an internal-cone pipe is made only once the connection is sure to be built.
HRESULT AcadConnection::BuildKitIfChosen() {
    return BuildEndKit(m_tools, m_check, kKitAtSecondNode);
}

HRESULT AcadConnection::Store(const trmWorkID& merged) {
    // The path's real end, taken while the path is in model coordinates: a raised or vertical
    // port's chain is split off the plan path by it when the path is read back.
    const TrmArray<TmPathPointM2>& full = m_tools.m_PathM2;
    const INT n = full.GetSize();
    if (n < 2)
        return E_FAIL;
    const TmGePoint3d end = PointOf(full.GetData()[n - 1]);
    // Points from the end back into the pipe, and is not brought to unit length here.
    const TmGeVector3d endDir = PointOf(full.GetData()[n - 2]) - end;
    HRESULT result = m_tools.WritePath(kWritePathM2, kFormM2);
    if (FAILED(result))
        ERRRET(result);
    m_tools.m_pObject->flags |= kPartChanged;
    // `merged` still has its default value when no pipe was taken over.
    if (FAILED(result = LinkEndToPart(m_tools, merged)))
        return result;
    SetPipeEndParams(*m_tools.m_pObject, end, endDir);
    // The pipe is then loaded from what was stored: the parameters, the path and last the drawing
    // made from them.
    if (FAILED(result = m_tools.LoadPipeParameters()))
        ERRRET(result);
    if (FAILED(result = m_tools.ReadPath()))
        ERRRET(result);
    if (FAILED(result = m_tools.BuildGraphics(0)))
        ERRRET(result);
    return S_OK;
}

INT AcadConnection::Run() {
    PipePart part;
    // Refusals (1) and failures (a negative code) are both nonzero, so one test stops at either.
    INT result = CheckPart(part);
    if (result != 0)
        return result;
    ConnectionPlan plan;
    if ((result = PlanStart(plan)) != 0)
        return result;
    if ((result = PlanEnd(plan)) != 0)
        return result;
    if ((result = CheckLengths(plan)) != 0)
        return result;
    // The planning is over here; what can still stop the run is reading the other pipe, building
    // the kit or storing.
    BuildPath(plan);
    AppendEndChain(plan);
    trmWorkID merged;
    // A found part of any other type leaves the path ending at its port. A merge changes
    // m_EndPartId, so it must come before the kit and the link.
    if (m_tools.m_Texts[kTextFoundType] == u"Pipe" && FAILED(result = MergePipe(merged)))
        return result;
    if (FAILED(result = BuildKitIfChosen()))
        return result;
    return Store(merged);
}

INT trmCmd4Acad_Pipe::ConnectKits() {
    // A new object for each connection, so no plan or check result carries over from a refused
    // attempt.
    AcadConnection connection(*this);
    return connection.Run();
}
