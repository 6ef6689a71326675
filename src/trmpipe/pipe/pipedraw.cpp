// The 2D drawing of a pipe on DWG-type hosts, built from its plan path: the axis, the walls as
// offset contours, the end profiles, section hatches or a fill, the closed outline and the grip
// points, stored on the pipe part as its drawable geometry.
#include <cmath>

#include "pipetools.h"
#include "route/pipeoptions.h"
#include "tmtyp/objmanager.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;
constexpr UINT kAxisColour = 0xFF000000;
constexpr INT kStyleAxis = 4;
constexpr INT kStyleWall = 1;
constexpr INT kSectionHatchFirst = 101;
constexpr INT kSectionHatchSecond = 102;
constexpr INT kFillHatch = 103;

void Trace(const WCHAR* text, INT line) {
    TrmTraceW(text, kTrmKindError, kTrmColourError, __FILE__, line);
}

TmGePoint3d PointOf(const TmPathPointM2& entry) {
    return TmGePoint3d(entry.x, entry.y, entry.z);
}

TmGeVector3d Turned(const TmGeVector3d& v, double angle, const TmGeVector3d& axis) {
    return TmGeVector3d(v).rotateBy(angle, axis);
}

bool IsVerticalEnd(INT kind) {
    return kind >= kEndExtConeDownZ && kind <= kEndPlainUpZ;
}

// Start and end point of a line or an arc element.
bool Ends(const trmGeomEnt& element, TmGePoint3d& start, TmGePoint3d& end) {
    if (const TmGeLineSeg3d* line = element.AsLineSeg()) {
        start = line->startPoint();
        end = line->endPoint();
        return true;
    }
    if (const TmGeCircArc3d* arc = element.AsArc()) {
        start = arc->startPoint();
        end = arc->endPoint();
        return true;
    }
    return false;
}

// The start (atEnd false) or the end point of a line or an arc element; the origin for any
// other. An arc's point costs a sine and a cosine, so only the end asked for is computed.
TmGePoint3d EndOf(const trmGeomEnt& element, bool atEnd) {
    if (const TmGeLineSeg3d* line = element.AsLineSeg())
        return atEnd ? line->endPoint() : line->startPoint();
    if (const TmGeCircArc3d* arc = element.AsArc())
        return atEnd ? arc->endPoint() : arc->startPoint();
    return TmGePoint3d();
}

// The running direction of an element at its start (atEnd false) or its end.
TmGeVector3d Tangent(const trmGeomEnt& element, bool atEnd) {
    if (const TmGeLineSeg3d* line = element.AsLineSeg())
        return line->direction();
    TmGeVector3d derivative;
    if (const TmGeCircArc3d* arc = element.AsArc())
        arc->evalPoint(atEnd ? arc->endAng() : arc->startAng(), derivative);
    return derivative.normal();
}

trmGeomEnt Line(const TmGePoint3d& a, const TmGePoint3d& b, INT style) {
    trmGeomEnt element;
    element.SetLineSeg(TmGeLineSeg3d(a, b));
    element.drawStyle = style;
    return element;
}

bool IsFinite(const TmGePoint3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The offset an OffsetContour call is asked for: a side and a distance, on a path of two points
// at least.
bool IsOffsetValid(const double* angle, const double* distance, INT pathSize) {
    return angle && distance && *angle != 0 && *distance != 0 && pathSize >= 2;
}

void Colour(trmGeomEntArray& elements, INT first, INT count, UINT colour) {
    for (INT i = std::max(first, 0); first >= 0 && i < first + count && i < elements.GetSize(); ++i)
        elements.GetData()[i].color = colour;
}

// An arc's offset lies inside it when the moved end of the element before it is nearer to its
// centre than its radius.
bool EndsInside(const trmGeomEnt& previous, const TmGeCircArc3d& arc) {
    return (previous.AsLineSeg() || previous.AsArc()) && EndOf(previous, true).distanceTo(arc.center()) < arc.radius();
}

// The angle from a to b about the normal, in (-pi, pi].
double SignedAngle(const TmGeVector3d& a, const TmGeVector3d& b, const TmGeVector3d& normal) {
    const double angle = a.angleTo(b, normal);
    return angle > kPi ? angle - 2 * kPi : angle;
}

// Moves the end of an arc nearer to `shared` round its centre to `point`. A bend that turns
// clockwise runs from its end angle to its start angle, so the end is chosen by position.
void MoveArcEnd(TmGeCircArc3d& arc, const TmGePoint3d& shared, const TmGePoint3d& point) {
    const TmGePoint3d start = arc.startPoint(), end = arc.endPoint();
    const bool atStart = shared.distanceTo(start) <= shared.distanceTo(end);
    const TmGePoint3d& old = atStart ? start : end;
    const double delta = SignedAngle(old - arc.center(), point - arc.center(), arc.normal());
    if (atStart)
        arc.setAngles(arc.startAng() + delta, arc.endAng());
    else
        arc.setAngles(arc.startAng(), arc.endAng() + delta);
}

// Offset neighbours meet again: two straights at their crossing, a straight and an arc where
// the straight's line cuts the arc's circle (nearest to their shared end).
void JoinNeighbours(trmGeomEnt& first, trmGeomEnt& second) {
    TmGeLineSeg3d* a = first.AsLineSeg();
    TmGeLineSeg3d* b = second.AsLineSeg();
    TmGePoint3d meet;
    if (a && b) {
        if (IntersectLines(a->startPoint(), a->endPoint(), b->startPoint(), b->endPoint(), meet, 0)) {
            a->set(a->startPoint(), meet);
            b->set(meet, b->endPoint());
        }
        return;
    }
    // Offsets of a straight and a bend that touch meet where they were: nothing to cut.
    TmGePoint3d firstStart, firstEnd, secondStart, secondEnd;
    if (Ends(first, firstStart, firstEnd) && Ends(second, secondStart, secondEnd) &&
        (firstEnd.isEqualTo(secondStart) || firstEnd.isEqualTo(secondEnd) || firstStart.isEqualTo(secondStart)))
        return;
    if (TmGeCircArc3d* arc = second.AsArc(); a && arc) {
        if (IntersectCircleWithLine(*arc, false, a->startPoint(), a->endPoint(), meet, kIntersectLines)) {
            MoveArcEnd(*arc, a->endPoint(), meet);
            a->set(a->startPoint(), meet);
        }
        return;
    }
    if (TmGeCircArc3d* arc = first.AsArc(); arc && b) {
        if (IntersectCircleWithLine(*arc, true, b->startPoint(), b->endPoint(), meet, kIntersectLines)) {
            MoveArcEnd(*arc, b->startPoint(), meet);
            b->set(meet, b->endPoint());
        }
    }
}

// The external-cone profile at an end: the flank out to the cone diameter (A) and the front
// chamfer (B) on the + and - sides.
struct ConeProfile {
    TmGePoint3d aPlus, bPlus, bMinus, aMinus;
};

}  // namespace

bool WholeBendArc(const TmGePoint3d& p, const TmGePoint3d& q, const TmGePoint3d& c, double radius, double bulge,
                  const TmGeVector3d& normal, TmGeCircArc3d& arc) {
    const double a = std::atan(bulge);
    const TmGeVector3d u1 = (p - c).normal(), u2 = (q - c).normal();
    const struct {
        const TmGeVector3d& from;
        double sweep;
    } candidates[] = {{u1, 4 * a}, {u1, 4 * std::fabs(a)}, {u2, 4 * a}, {u2, 4 * std::fabs(a)}};
    for (const auto& candidate : candidates) {
        if (candidate.sweep <= 0)
            continue;
        arc = TmGeCircArc3d(c, normal, candidate.from, radius, 0, candidate.sweep);
        if (ArcMatchesBulge(p, q, bulge, arc))
            return true;
    }
    return false;
}

bool FindBrokenBend(const CManipulationTools& tools, BrokenBend& bend) {
    const TrmArray<TmPathPointM2>& plan = tools.m_PlanPathM2;
    const double z = tools.m_Ends.startPoint.z;
    for (INT i = 0; i + 1 < plan.GetSize(); ++i) {
        const TmPathPointM2& entry = plan.GetData()[i];
        if (IsEqualTol(entry.bulge, 0.0, 1e-4))
            continue;
        const TmGePoint3d p(entry.x, entry.y, z), c(entry.cx, entry.cy, z);
        const TmGePoint3d q(plan.GetData()[i + 1].x, plan.GetData()[i + 1].y, z);
        TmGeCircArc3d arc;
        if (WholeBendArc(p, q, c, entry.radius, entry.bulge, tools.m_PlaneNormal, arc))
            continue;
        bend = BrokenBend{(i + 1) / 2, p, q, c, entry.radius};
        return true;
    }
    return false;
}

HRESULT CManipulationTools::BuildAxis(trmGeomEntArray& axis) {
    axis.RemoveAll();
    const INT n = m_PlanPathM2.GetSize();
    if (n == 0)
        return 1;
    m_TotalLength = 0.0;
    const INT view = m_pObject->viewDirection;
    const bool vertical = view == kViewAlongPlusZ || view == kViewAlongMinusZ;
    const double z = m_Ends.startPoint.z;
    axis.SetSize(0, n);
    for (INT i = 0; i + 1 < n; ++i) {
        const TmPathPointM2& entry = m_PlanPathM2.GetData()[i];
        TmGePoint3d p = PointOf(entry), q = PointOf(m_PlanPathM2.GetData()[i + 1]);
        TmGePoint3d c(entry.cx, entry.cy, entry.cz);
        p.z = q.z = c.z = z;
        if (vertical) {
            p.transformBy(m_ToLocal);
            q.transformBy(m_ToLocal);
            c.transformBy(m_ToLocal);
        }
        // Built where it is kept, so that the element is not copied once more.
        axis.SetSize(i + 1);
        trmGeomEnt& element = axis.ElementAt(i);
        element.SetLineSeg(TmGeLineSeg3d(p, q));
        if (!IsEqualTol(entry.bulge, 0.0, 1e-4)) {
            TmGeCircArc3d arc;
            if (WholeBendArc(p, q, c, entry.radius, entry.bulge, m_PlaneNormal, arc))
                element.SetArc(arc);
            else
                Trace(u"Can't create valid Arc", __LINE__);
        }
        if (const TmGeCircArc3d* arc = element.AsArc())
            m_TotalLength += arc->length();
        else
            m_TotalLength += p.distanceTo(q);
        if (!vertical)
            element.TransformBy(m_ToLocal);
        element.color = kAxisColour;
        element.drawStyle = kStyleAxis;
    }
    if (m_SelIndex >= 0)
        Colour(axis, m_SelIndex, m_SelCount, static_cast<UINT>(gPipeOptions.editHighlightColor));
    return S_OK;
}

HRESULT CManipulationTools::OffsetContour(const double* angle, const double* distance, const trmGeomEntArray& axis,
                                          trmGeomEntArray& out) {
    if (!IsOffsetValid(angle, distance, m_PlanPathM2.GetSize()))
        return E_INVALIDARG;
    out.RemoveAll();
    out.SetSize(0, axis.GetSize());
    TmGeVector3d normal = m_PlaneNormal;
    normal.transformBy(m_ToLocal);
    normal = normal.normal();
    const double d = *distance;
    // Each element is copied once from the axis and offset where it lies.
    for (INT i = 0; i < axis.GetSize(); ++i) {
        const trmGeomEnt& source = axis.GetData()[i];
        if (!source.AsLineSeg() && !source.AsArc())
            continue;  // a trailing point is not offset
        const INT at = out.Add(source);
        trmGeomEnt& element = out.ElementAt(at);
        if (TmGeLineSeg3d* line = element.AsLineSeg()) {
            const TmGeVector3d shift = Turned(line->direction(), *angle, normal) * d;
            line->set(line->startPoint() + shift, line->endPoint() + shift);
        } else if (TmGeCircArc3d* arc = element.AsArc()) {
            const bool inside = at > 0 ? EndsInside(out.GetData()[at - 1], *arc)
                                       : Turned(Tangent(element, false), *angle, arc->normal())
                                                 .dotProduct(arc->center() - arc->startPoint()) > 0;
            arc->setRadius(inside ? std::max(1e-4, arc->radius() - d) : arc->radius() + d);
        }
        element.drawStyle = kStyleWall;
        element.color = 0;
    }
    for (INT i = 0; i + 1 < out.GetSize(); ++i)
        JoinNeighbours(out.ElementAt(i), out.ElementAt(i + 1));
    if (m_SelIndex >= 0)
        Colour(out, m_SelIndex, m_SelCount, static_cast<UINT>(gPipeOptions.editHighlightColor));
    return S_OK;
}

namespace {

struct EndFrame {
    TmGePoint3d e;
    TmGeVector3d u, nPlus, nMinus;
};

// The end point of the axis at that end, its outward direction and the two side directions.
EndFrame FrameAt(const trmGeomEntArray& axis, bool start, const TmGeVector3d& normal) {
    EndFrame f;
    const trmGeomEnt& element = axis.GetData()[start ? 0 : axis.GetSize() - 1];
    TmGePoint3d s, e;
    Ends(element, s, e);
    f.e = start ? s : e;
    f.u = start ? -Tangent(element, false) : Tangent(element, true);
    f.nPlus = Turned(f.u, kPi / 2, normal);
    f.nMinus = Turned(f.u, -kPi / 2, normal);
    return f;
}

// The flank point A and the chamfer point B of one side of an external-cone end, from the
// outer wall's end point O and the outward direction u; `turn` is +1 for the side u turned by
// +90 degrees.
void FlankAt(const TmGePoint3d& o, const TmGeVector3d& u, double turn, const TmGeVector3d& normal, double slant,
             double wall, TmGePoint3d& a, TmGePoint3d& b) {
    a = o + Turned(u, turn * 33 * kDegree, normal) * slant;
    b = a + Turned(u, -turn * 57 * kDegree, normal) * (0.77 * wall);
}

ConeProfile ProfileAt(const EndFrame& f, const TmGeVector3d& normal, double dn, double slant, double wall) {
    ConeProfile p;
    FlankAt(f.e + f.nPlus * (dn / 2), f.u, 1, normal, slant, wall, p.aPlus, p.bPlus);
    FlankAt(f.e + f.nMinus * (dn / 2), f.u, -1, normal, slant, wall, p.aMinus, p.bMinus);
    return p;
}

// One side's section at an external-cone end: A, B and the bore point M where the bore line
// leaves B at 37 degrees and meets the inner wall's line.
bool ConeSectionAt(const TmGePoint3d& o, const TmGeVector3d& u, double turn, const TmGeVector3d& normal,
                   double slant, double wall, TmGePoint3d (&points)[3]) {
    const TmGePoint3d inner = o - Turned(u, turn * kPi / 2, normal) * wall;
    FlankAt(o, u, turn, normal, slant, wall, points[0], points[1]);
    const TmGePoint3d& b = points[1];
    return IntersectLines(b, b + Turned(u, turn * 37 * kDegree, normal), inner, inner + u, points[2], 0);
}

}  // namespace

HRESULT CManipulationTools::BuildEndCaps(INT end, INT, const trmGeomEntArray& axis, trmGeomEntArray& out) {
    out.RemoveAll();
    if (axis.GetSize() == 0 || m_PlanPathM2.GetSize() < 2)
        return 1;
    if (m_ViewMode == 1 && (IsVerticalEnd(m_StartKind) || IsVerticalEnd(m_EndKind)))
        m_ViewMode = 0;
    const bool start = end == 1;
    const INT kind = start ? m_StartKind : m_EndKind;
    TmGeVector3d normal = m_PlaneNormal;
    normal.transformBy(m_ToLocal);
    normal = normal.normal();
    const EndFrame f = FrameAt(axis, start, normal);
    const TmGePoint3d oPlus = f.e + f.nPlus * (m_Dn / 2), oMinus = f.e + f.nMinus * (m_Dn / 2);
    if (IsVerticalEnd(kind)) {
        TmGeCircArc3d arc;
        TmGe::ErrorCondition error = TmGe::kOk;
        arc.set(oPlus, f.e + f.u * (m_Dn / 2), oMinus, error);
        if (error != TmGe::kOk)
            return E_FAIL;
        if (arc.normal().z < 0)
            arc.set(oMinus, f.e + f.u * (m_Dn / 2), oPlus, error);
        trmGeomEnt element;
        element.SetArc(arc);
        element.drawStyle = kStyleWall;
        out.Add(element);
        return S_OK;
    }
    if (kind != kEndExtCone || (!start && axis.GetData()[axis.GetSize() - 1].AsArc()))
        return S_OK;
    trmGeomEnt coneAxis = Line(f.e, f.e + f.u * m_ConeLength, kStyleAxis);
    out.Add(coneAxis);
    const ConeProfile p = ProfileAt(f, normal, m_Dn, m_ConeSlant, m_Wall);
    const TmGePoint3d chain[] = {oPlus, p.aPlus, p.bPlus, p.bMinus, p.aMinus, oMinus};
    for (INT i = 0; i + 1 < 6; ++i)
        out.Add(Line(chain[i], chain[i + 1], kStyleWall));
    if (m_ViewMode != 1)
        return S_OK;
    const double inner = m_Dn / 2 - m_Wall;
    const TmGePoint3d iPlus = f.e + f.nPlus * inner, iMinus = f.e + f.nMinus * inner;
    TmGePoint3d plusSide[3], minusSide[3];
    if (!ConeSectionAt(oPlus, f.u, 1, normal, m_ConeSlant, m_Wall, plusSide) ||
        !ConeSectionAt(oMinus, f.u, -1, normal, m_ConeSlant, m_Wall, minusSide))
        return 1;
    const TmGePoint3d &mPlus = plusSide[2], &mMinus = minusSide[2];
    const TmGePoint3d bore[][2] = {{p.bPlus, mPlus}, {mPlus, mMinus}, {mMinus, p.bMinus}, {iPlus, mPlus},
                                   {iMinus, mMinus}};
    for (const auto& segment : bore)
        out.Add(Line(segment[0], segment[1], kStyleWall));
    return S_OK;
}

namespace {

// Appends the contour's vertices to the polyline, forward or backward, arcs as bulges.
void AppendContour(trmPline3d& pline, const trmGeomEntArray& contour, bool forward) {
    const INT n = contour.GetSize();
    for (INT k = 0; k < n; ++k) {
        const trmGeomEnt& element = contour.GetData()[forward ? k : n - 1 - k];
        double bulge = 0.0;
        if (const TmGeCircArc3d* arc = element.AsArc()) {
            bulge = std::tan((arc->endAng() - arc->startAng()) / 4) * (arc->normal().z < 0 ? -1 : 1);
            if (!forward)
                bulge = -bulge;
        }
        pline.appendVertex(EndOf(element, !forward), bulge);
    }
}

}  // namespace

HRESULT CManipulationTools::BuildOutline(const trmGeomEntArray& first, const trmGeomEntArray& second,
                                         trmPline3d& out) {
    out.reset();
    if (first.GetSize() != second.GetSize() || first.GetSize() == 0)
        return E_FAIL;
    for (const trmGeomEntArray* contour : {&first, &second}) {
        for (INT i = 0; i < contour->GetSize(); ++i) {
            if (!contour->GetData()[i].AsLineSeg() && !contour->GetData()[i].AsArc())
                return E_FAIL;
        }
    }
    TmGeVector3d normal = m_PlaneNormal;
    normal.transformBy(m_ToLocal);
    normal = normal.normal();
    out.setNormal(TmGeVector3d(0, 0, 1));
    AppendContour(out, first, true);
    TmGePoint3d s, e;
    Ends(first.GetData()[first.GetSize() - 1], s, e);
    out.appendVertex(e, IsVerticalEnd(m_EndKind) ? -1.0 : 0.0);
    if (m_EndKind == kEndExtCone) {
        if (!first.GetData()[first.GetSize() - 1].AsLineSeg())
            return 1;
        EndFrame f{e, Tangent(first.GetData()[first.GetSize() - 1], true), {}, {}};
        f.e = e - Turned(f.u, kPi / 2, normal) * (m_Dn / 2);
        f.nPlus = Turned(f.u, kPi / 2, normal);
        f.nMinus = -f.nPlus;
        const ConeProfile p = ProfileAt(f, normal, m_Dn, m_ConeSlant, m_Wall);
        for (const TmGePoint3d* point : {&p.aPlus, &p.bPlus, &p.bMinus, &p.aMinus})
            out.appendVertex(*point, 0.0);
    }
    AppendContour(out, second, false);
    Ends(second.GetData()[0], s, e);
    out.appendVertex(s, IsVerticalEnd(m_StartKind) ? 1.0 : 0.0);
    if (m_StartKind == kEndExtCone) {
        if (!second.GetData()[0].AsLineSeg())
            return 1;
        EndFrame f{s, -Tangent(second.GetData()[0], false), {}, {}};
        f.e = s - Turned(f.u, kPi / 2, normal) * (m_Dn / 2);
        f.nPlus = Turned(f.u, kPi / 2, normal);
        f.nMinus = -f.nPlus;
        const ConeProfile p = ProfileAt(f, normal, m_Dn, m_ConeSlant, m_Wall);
        for (const TmGePoint3d* point : {&p.aPlus, &p.bPlus, &p.bMinus, &p.aMinus})
            out.appendVertex(*point, 0.0);
    }
    out.setClosed(true);
    return S_OK;
}

HRESULT CManipulationTools::BuildGripPoints(TrmArray<TmGePoint3d>& points) {
    points.RemoveAll();
    const INT n = m_PlanPathM2.GetSize();
    if (n == 0)
        return E_FAIL;
    const TmPathPointM2* e = m_PlanPathM2.GetData();
    if (n == 2)
        return S_OK;
    points.Add(PointOf(e[1]));
    if (n == 4) {
        points.Add(PointOf(e[2]));
        return S_OK;
    }
    for (INT i = 2; i <= n - 4; ++i) {
        if (!IsEqualTol(e[i].bulge, 0.0, 1e-4))
            continue;
        const TmGePoint3d p = PointOf(e[i]), q = PointOf(e[i + 1]);
        if (i > 2)
            points.Add(p);
        points.Add(MidPoint(p, q));
        if (i + 2 < n - 2)
            points.Add(q);
    }
    points.Add(PointOf(e[n - 2]));
    return S_OK;
}

namespace {

// Shortens the first (atStart) or last axis element by the cone length at that end; the far
// end is pushed out first when the element is not longer than the cone.
void ShortenForCone(trmGeomEntArray& axis, bool atStart, double coneLength) {
    TmGeLineSeg3d* line = axis.GetData()[atStart ? 0 : axis.GetSize() - 1].AsLineSeg();
    if (!line)
        return;
    TmGePoint3d s = line->startPoint(), e = line->endPoint();
    const TmGeVector3d along = (e - s).normal();
    if (coneLength >= s.distanceTo(e)) {
        if (atStart)
            e = e + along * coneLength;
        else
            s = s - along * coneLength;
    }
    if (atStart)
        s = s + along * coneLength;
    else
        e = e - along * coneLength;
    line->set(s, e);
}

trmGeomEnt Hatch(const trmPline3d& boundary, INT id, bool section) {
    trmHatch hatch;
    hatch.Boundaries().Add(boundary);
    if (!section) {
        hatch.angle = 0;
        hatch.scale = 0;
    }
    trmGeomEnt element;
    element.SetHatch(hatch);
    element.color = kAxisColour;
    element.drawStyle = kStyleAxis;
    element.SetIntProperty(kTmGeomPropHatchStyle, id);
    return element;
}

// A line or arc with an end point that is not a number is no geometry to keep.
HRESULT CheckDrawing(const trmGeomEntArray& drawing) {
    for (INT i = 0; i < drawing.GetSize(); ++i) {
        const trmGeomEnt& element = drawing.GetData()[i];
        const INT kind = element.GetKind();
        if (kind == kTrmGeomPline || kind == kTrmGeomHatch)
            continue;
        TmGePoint3d s, e;
        if (!Ends(element, s, e)) {
            Trace(u"Found not Line, Arc or Hatch!", __LINE__);
            return 1;
        }
        if (!IsFinite(s) || !IsFinite(e)) {
            TrmStringW text;
            text.Format(u"%s : %d - %s", u"Found not initialized TRMGeometryObject!", i,
                        element.AsArc() ? u"Arc" : u"Line");
            Trace(text, __LINE__);
            return E_FAIL;
        }
    }
    return S_OK;
}

}  // namespace

// The closed section of one side's wall: along the outer wall, round the end (through the cone
// profile and the bore at an external-cone end, straight across at a plain one), back along
// the inner wall and round the start.
HRESULT CManipulationTools::BuildSectionBoundary(INT side, const trmGeomEntArray& outer, const trmGeomEntArray& inner,
                                                 trmPline3d& out) {
    out.reset();
    if (m_ViewMode != 1 || IsVerticalEnd(m_StartKind) || IsVerticalEnd(m_EndKind))
        return S_OK;
    if (outer.GetSize() != inner.GetSize() || outer.GetSize() == 0)
        return E_FAIL;
    TmGeVector3d normal = m_PlaneNormal;
    normal.transformBy(m_ToLocal);
    normal = normal.normal();
    const double pathSide = side == 1 ? 1.0 : -1.0;
    out.setNormal(TmGeVector3d(0, 0, 1));
    AppendContour(out, outer, true);
    TmGePoint3d s, e;
    const trmGeomEnt& last = outer.GetData()[outer.GetSize() - 1];
    Ends(last, s, e);
    out.appendVertex(e, 0.0);
    TmGePoint3d cone[3];
    if (m_EndKind == kEndExtCone) {
        if (!last.AsLineSeg() ||
            !ConeSectionAt(e, Tangent(last, true), pathSide, normal, m_ConeSlant, m_Wall, cone))
            return 1;
        for (const TmGePoint3d& point : cone)
            out.appendVertex(point, 0.0);
    }
    AppendContour(out, inner, false);
    Ends(inner.GetData()[0], s, e);
    out.appendVertex(s, 0.0);
    if (m_StartKind == kEndExtCone) {
        const trmGeomEnt& first = outer.GetData()[0];
        Ends(first, s, e);
        // At the start the outward direction runs against the path: the side turns the other way.
        if (!first.AsLineSeg() ||
            !ConeSectionAt(s, -Tangent(first, false), -pathSide, normal, m_ConeSlant, m_Wall, cone))
            return 1;
        for (INT k = 2; k >= 0; --k)
            out.appendVertex(cone[k], 0.0);
    }
    out.setClosed(true);
    return S_OK;
}

HRESULT CManipulationTools::MakeDrawing(trmGeomEntArray& drawing, trmPline3d& outline, TrmArray<TmGePoint3d>& grips) {
    if (!m_pObject)
        return E_POINTER;
    trmGeomEntArray axis;
    HRESULT result = BuildAxis(axis);
    if (FAILED(result))
        ERRRET(result);
    if (axis.GetSize() == 0 || result == 1)
        return 1;
    if (m_StartKind == kEndExtCone)
        ShortenForCone(axis, true, m_ConeLength);
    if (m_EndKind == kEndExtCone)
        ShortenForCone(axis, false, m_ConeLength);
    const double plus = kPi / 2, minus = -kPi / 2, outer = m_Dn / 2, inner = m_Dn / 2 - m_Wall;
    trmGeomEntArray walls[4], startCap, endCap;
    const double* sides[4][2] = {{&plus, &outer}, {&minus, &outer}, {&plus, &inner}, {&minus, &inner}};
    for (INT i = 0; i < 4; ++i) {
        // Only the section view draws the inner walls; their sizes are checked all the same.
        const bool drawn = i < 2 || m_ViewMode == 1;
        if (drawn)
            result = OffsetContour(sides[i][0], sides[i][1], axis, walls[i]);
        else
            result = IsOffsetValid(sides[i][0], sides[i][1], m_PlanPathM2.GetSize()) ? S_OK : E_INVALIDARG;
        if (FAILED(result))
            ERRRET(result);
    }
    if (FAILED(result = BuildEndCaps(1, 0, axis, startCap)) || FAILED(result = BuildEndCaps(0, 0, axis, endCap)))
        ERRRET(result);
    // The axis is not needed on its own any more: its elements move into the drawing uncopied.
    drawing.RemoveAll();
    drawing.Swap(axis);
    for (const trmGeomEntArray* part : {&walls[0], &walls[1], &startCap, &endCap})
        drawing.InsertAt(drawing.GetSize(), *part, 0, part->GetSize());
    if (m_ViewMode == 1) {
        drawing.InsertAt(drawing.GetSize(), walls[2], 0, walls[2].GetSize());
        drawing.InsertAt(drawing.GetSize(), walls[3], 0, walls[3].GetSize());
        trmPline3d first, second;
        if (FAILED(result = BuildSectionBoundary(1, walls[0], walls[2], first)) ||
            FAILED(result = BuildSectionBoundary(2, walls[1], walls[3], second)))
            ERRRET(result);
        drawing.InsertAt(0, Hatch(second, kSectionHatchSecond, true));
        drawing.InsertAt(0, Hatch(first, kSectionHatchFirst, true));
    }
    if (FAILED(result = BuildOutline(walls[0], walls[1], outline)))
        ERRRET(result);
    if (m_ViewMode == 2)
        drawing.InsertAt(0, Hatch(outline, kFillHatch, false));
    if ((result = CheckDrawing(drawing)) != S_OK)
        return result;
    if (FAILED(result = BuildGripPoints(grips)))
        ERRRET(result);
    return S_OK;
}

void CManipulationTools::StoreDrawing(trmGeomEntArray& drawing, const trmPline3d& outline) {
    m_pObject->drawGeometry = drawing;
    m_pObject->ownGeometry.Swap(drawing);
    m_pObject->outline.RemoveAll();
    m_pObject->outline.Add(trmGeomEnt(outline));
}

HRESULT CManipulationTools::BuildGraphics(INT) {
    trmGeomEntArray drawing;
    trmPline3d outline;
    TrmArray<TmGePoint3d> grips;
    const HRESULT result = MakeDrawing(drawing, outline, grips);
    if (result != S_OK)
        return result;
    m_pObject->gripPoints = grips;
    StoreDrawing(drawing, outline);
    m_pObject->invalidate(-1);
    if (!IsNullObjectId(m_pObject->getWorkID()))
        gpTmObjManager->updateObject(m_pObject, 0);
    m_pObject->flags |= kDrawingStored;
    return S_OK;
}

HRESULT CManipulationTools::DrawAsItsPath() {
    if (!IsDwgHost() && !KeptInDrawingPlane(m_Version))
        return S_FALSE;
    return BuildGraphics(0);
}

HRESULT CManipulationTools::RestoreDrawing() {
    trmGeomEntArray drawing;
    trmPline3d outline;
    TrmArray<TmGePoint3d> grips;
    const HRESULT result = MakeDrawing(drawing, outline, grips);
    if (result == S_OK)
        StoreDrawing(drawing, outline);
    return result;
}
