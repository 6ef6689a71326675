// End snapping: whether a part under the cursor can take the free end of the pipe, which of
// its work points the end goes to, where the end lies and the part's diameter there; and the
// moving of a pipe's path ends that the route side asks for.
#include <cstdio>

#include "pipestartup.h"
#include "pipetools.h"
#include "tmtyp/objmanager.h"

namespace {

// Work points are numbered from 1, and SnapToPart tries each number up to this one, skipping those
// the part lacks.
constexpr INT kWorkPointCount = 4;

// Leaves value untouched when the name is missing; NumberOr relies on this to hand back its
// fallback.
bool FindNumber(const TmParamList& list, LPCWSTR name, double& value) {
    TmParamItem item;
    if (!list.Find(name, item))
        return false;
    value = item.number;
    return true;
}

double NumberOr(const TmParamList& list, LPCWSTR name, double fallback) {
    double value = fallback;
    FindNumber(list, name, value);
    return value;
}

TrmStringW Numbered(const char16_t* format, INT number) {
    TrmStringW text;
    text.Format(format, number);
    return text;
}

// The work point "WP<n>" of the part: a point with its direction.
bool FindWorkPoint(const TmParamList& list, INT number, TmParamItem& item) {
    // A parameter of the right name but another kind counts as absent, so a caller that gets true
    // can read both point and vector.
    return list.Find(Numbered(u"WP%d", number), item) && item.kind == kTmParamPointVector;
}

}  // namespace

// True for a two-cone part whose work points lie the other way round along its x axis. With the
// origin at 0 and x = (1,0,0), WP1 at 30 facing (-1,0,0) and WP2 at 10 facing (1,0,0) give true;
// with the two distances swapped the answer is false.
bool CManipulationTools::IsReversedTwoConePart(ITmIfaceEB98CA4F* part) const {
    if (!part || m_PipeKind != kPipeKindIntCone)
        return false;
    TmParamList params;
    part->getParameters(params, 1);
    TmParamItem name, wp1, wp2;
    if (!params.Find(u"strTheName", name) || !(name.text == u"2IntCone"))
        return false;
    if (!FindWorkPoint(params, 1, wp1) || !FindWorkPoint(params, 2, wp2))
        return false;
    const TmGeVector3d& x = part->xAxis;
    // Parallel but not codirectional means that WP1 looks exactly against the x axis.
    return part->origin.distanceTo(wp1.point) > part->origin.distanceTo(wp2.point) &&
           wp2.vector.isCodirectionalTo(x, gPipeTol) && wp1.vector.isParallelTo(x, gPipeTol) &&
           !wp1.vector.isCodirectionalTo(x, gPipeTol);
}

// Leaves its result in the members (part id, work point, point, direction, diameter). Test the
// HRESULT before snapped: a failure can come after snapped was set to true, and S_OK with snapped
// false means the part is a known pipe that cannot take the end.
HRESULT CManipulationTools::SnapToPart(const PipeGeometryItem& input, bool& snapped) {
    PipePart part(gpTmObjManager->getObject(input.objectId));
    if (!part)
        return E_POINTER;
    TmParamList params;
    part->getParameters(params, 1);
    TmParamItem item;
    const LPCWSTR names[] = {u"strTheType", u"strTheSubType", u"strTheName"};
    for (INT i = 0; i < 3; ++i) {
        if (!params.Find(names[i], item))
            return E_FAIL;
        // The three texts go to consecutive slots from kTextFoundType on, so the order of names
        // must match the order of those indices.
        m_Texts[kTextFoundType + i] = item.text;
    }
    if (m_PipeKind == kPipeKindVoss) {
        if (!params.Find(u"Series", item))
            return E_FAIL;
        m_Texts[kTextFoundSeries] = item.text;
    }
    snapped = false;
    const TrmStringW& type = m_Texts[kTextFoundType];
    const TrmStringW& name = m_Texts[kTextFoundName];
    const bool ext = m_PipeKind == kPipeKindExtCone && IsExtConeKitName(name);
    bool internal = m_PipeKind == kPipeKindIntCone && IsIntConeNipplePair(type, name);
    // Stays -1 for the other pipe kinds and for a missing parameter, so neither the kit test nor
    // the pipe branch below mistakes it for action 0 or 1.
    double kitAction = -1;
    if (m_PipeKind == kPipeKindIntCone) {
        const double selected = NumberOr(m_Params, u"KitSelected", -1);
        kitAction = NumberOr(m_Params, u"KitAction2", -1);
        // With a kit selected, this test replaces the nipple-pair result instead of adding to it.
        if (selected == 1 && (kitAction == 0 || kitAction == 1))
            internal = IsIntConeKitName(name) && IsAngleKitType(type);
    }
    // The pipe and nipple branches keep this name; only a part with numbered work points changes
    // it.
    TrmStringW diameterName(u"rDn");
    if ((IsAngleKitType(type) && (ext || internal)) || IsUniversalAdapterType(type)) {
        snapped = true;
        m_EndPartId = input.objectId;
        m_SnapWorkPoint = 0;
        const bool reversed = IsReversedTwoConePart(part);
        // Each search starts from the value that any real distance beats. With work points 5 and
        // 12 away from the cursor, the usual search takes the one at 5 and a reversed part takes
        // the one at 12.
        double best = reversed ? 0.0 : 1.7e308;
        for (INT number = 1; number <= kWorkPointCount; ++number) {
            TmParamItem wp;
            if (!FindWorkPoint(params, number, wp))
                continue;
            const double distance = wp.point.distanceTo(input.cursorPoint);
            if (reversed ? distance > best : distance < best) {
                best = distance;
                m_SnapWorkPoint = number;
                m_SnapPoint = wp.point;
                m_SnapDir = wp.vector;
            }
        }
        // The end is drawn back against the work point's direction: with a unit direction (1,0,0)
        // and an inset of 5, a point at x = 100 becomes x = 95.
        m_SnapPoint = m_SnapPoint - m_SnapDir * m_ConeInset;
        // The diameter is read for the chosen work point, for example rDnE3, or rDtr3 on a
        // universal adapter, when WP3 won.
        diameterName = Numbered(IsUniversalAdapterType(type) ? u"rDtr%d" : u"rDnE%d", m_SnapWorkPoint);
    } else if (type == u"Pipe" && name == m_Texts[kTextName] && kitAction != 0 && kitAction != 1) {
        double otherEnd = 0;
        if (!FindNumber(params, u"rIOitem2", otherEnd))
            return E_FAIL;
        // A pipe with rIOitem2 of 1 or more is left with snapped false, which is not a failure in
        // itself.
        if (otherEnd < 1) {
            snapped = true;
            m_EndPartId = input.objectId;
            if (params.Find(u"pntEnd", item))
                m_SnapPoint = item.point;
            // The other pipe's end vector is reversed, so the snap direction looks back into that
            // pipe.
            if (params.Find(u"vecEnd", item))
                m_SnapDir = -item.vector;
        }
    } else {
        if (!internal)
            return E_FAIL;
        snapped = true;
        m_EndPartId = input.objectId;
        if (!IsIntConeNipplePair(type, name))
            return E_FAIL;
        TmParamItem wp;
        if (FindWorkPoint(params, 2, wp)) {
            m_SnapPoint = wp.point;
            m_SnapDir = wp.vector;
        }
        m_SnapWorkPoint = 1;
    }
    if (!FindNumber(params, diameterName, m_PartDn))
        return E_FAIL;
    // The pipe may not start and end at the same work point of one part.
    const trmWorkIDArray& links = m_pObject->links;
    // The first link is the part at this pipe's start. If rIOitem1 is 2 and work point 2 was just
    // chosen, the snap is refused, while work point 3 passes; a missing rIOitem1 is refused too.
    if (links.GetSize() > 0 && links.GetData()[0] == input.objectId) {
        double startPoint = 0;
        if (!FindNumber(m_Params, u"rIOitem1", startPoint) || static_cast<INT>(startPoint) == m_SnapWorkPoint)
            return E_FAIL;
    }
    return S_OK;
}

HRESULT CManipulationTools::MovePathEnds(bool startMoved, const TmGePoint3d& start, const TmGeVector3d& startDir,
                                         bool endMoved, const TmGePoint3d& end) {
    // The value 1 is a success code for "nothing changed", returned also for a path of fewer than
    // two points, so FAILED does not catch it.
    if (!startMoved && !endMoved)
        return 1;
    HRESULT result = ReadPath();
    if (FAILED(result))
        ERRRET(result);
    const bool m2 = m_Version == 3;
    const INT n = m2 ? m_PathM2.GetSize() : m_Rows.GetSize();
    if (n < 2)
        return 1;
    // In the row layout a point is held in both m_Rows and m_Points, and the two must stay equal;
    // the M2 layout has one record per point.
    auto place = [&](INT index, const TmGePoint3d& p) {
        if (m2) {
            TmPathPointM2& e = m_PathM2.GetData()[index];
            e.x = p.x, e.y = p.y, e.z = p.z;
            return;
        }
        m_Rows.GetData()[index].point = p;
        m_Points.GetData()[index] = p;
    };
    if (startMoved) {
        place(0, start);
        m_pObject->origin = start;
        const TmGeVector3d x = startDir.normal();
        // The y axis is replaced only when the direction really changes, which keeps the part's
        // roll otherwise. The comparison needs the old x axis, so it must come before the
        // assignment below.
        if (!x.isEqualTo(m_pObject->xAxis))
            m_pObject->yAxis = x.perpVector();
        m_pObject->xAxis = x;
        m_Ends.startPoint = start;
        m_Ends.startDir = x;
        // Runs after the origin and axes are set and before WritePath, so that the path is written
        // with the new placement.
        InitCoordSystem();
    }
    // Only the end point moves; the stored end direction is left as it was.
    if (endMoved) {
        place(n - 1, end);
        m_Ends.endPoint = end;
    }
    result = WritePath(m2 ? kWritePathM2 : kWriteRows, m2 ? kFormM2 : kFormM1);
    if (FAILED(result))
        ERRRET(result);
    return S_OK;
}
