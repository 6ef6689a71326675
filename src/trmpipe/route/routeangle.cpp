// Re-fitting by a dimension angle: a typed angle between the two lines of a dimension slides
// their vertex, turns one line about it, or turns the whole branch behind one line.
#include "routemgr.h"

#include <cmath>

#include "pipegeom.h"
#include "routegeom.h"

namespace {

using routegeom::kPi;

constexpr double kAngleTolerance = 1e-4;

struct DimensionFrame {
    RouteDimension copy;
    TmRouteSegment a, b, bend;
    TmGePoint3d vertex;
    TmGeVector3d ua, ub;
    bool bendAnchor = false;
};

bool ReadEnds(const TmRouteManager& route, const TmRouteSegment& segment) {
    TmRoutePoint start, end;
    return route.GetPoint(segment.startPointId, start) && route.GetPoint(segment.endPointId, end);
}

// The working copy with the moving line first for the modes of the second line.
bool BuildFrame(const TmRouteManager& route, const RouteDimension& dimension, INT mode, DimensionFrame& frame) {
    frame.copy = dimension;
    RouteDimension& c = frame.copy;
    if (mode == 7 || mode == 9 || mode == 11) {
        std::swap(c.key.k0, c.key.k1);
        std::swap(c.point0, c.point2);
        std::swap(c.point1, c.point3);
    }
    frame.bendAnchor = c.dimensionFlags == 2;
    if (!route.GetSegment(c.key.k0, frame.a) || !route.GetSegment(c.key.k1, frame.b) || !ReadEnds(route, frame.a) ||
        !ReadEnds(route, frame.b))
        return false;
    if (frame.bendAnchor && !route.GetSegment(c.key.k2, frame.bend))
        return false;
    frame.ua = (c.point1 - c.point0).normal();
    frame.ub = (c.point3 - c.point2).normal();
    frame.vertex = c.point0;
    return !frame.bendAnchor || IntersectLines(c.point0, c.point1, c.point2, c.point3, frame.vertex, kIntersectLines);
}

INT ActiveMode(UINT flags) {
    for (INT k = 0; k < 6; ++k) {
        if (flags & (0x100u << k))
            return 6 + k;
    }
    return 0;
}

// The chain run the other way: its junctions reversed, segments reversed.
bool ReverseChain(const Subroute& chain, Subroute& reversed) {
    const INT count = chain.segments.GetSize();
    if (count == 0 || chain.points.GetSize() == 0 || chain.pattern.GetSize() == 0)
        return false;
    for (INT i = count - 1; i >= 0; --i)
        reversed.segments.Add(chain.segments.ElementAt(i));
    for (INT i = std::min(count - 1, chain.points.GetSize()) - 1; i >= 0; --i)
        reversed.points.Add(chain.points.ElementAt(i));
    return reversed.points.GetSize() > 0;
}

// Where a line through `base` along `along` meets the cone of directions at `angle` from `axis`
// about `apex`: the nearer or the farther crossing from `base`.
bool ConeCrossing(const TmGePoint3d& apex, const TmGeVector3d& axis, double angle, const TmGePoint3d& base,
                  const TmGeVector3d& along, bool nearer, TmGePoint3d& out) {
    const double cosine = std::cos(angle);
    const TmGeVector3d w0 = base - apex;
    const double ga = along.dotProduct(axis), wa = w0.dotProduct(axis);
    const double qa = ga * ga - cosine * cosine * along.dotProduct(along);
    const double qb = 2.0 * (ga * wa - cosine * cosine * along.dotProduct(w0));
    const double qc = wa * wa - cosine * cosine * w0.dotProduct(w0);
    const double discriminant = qb * qb - 4.0 * qa * qc;
    if (std::fabs(qa) < 1e-12 || discriminant <= 0.0)
        return false;
    TrmArray<TmGePoint3d> crossings;
    for (const double sign : {-1.0, 1.0}) {
        const TmGePoint3d point = base + along * ((-qb + sign * std::sqrt(discriminant)) / (2.0 * qa));
        // Only the half of the double cone that opens at the angle counts.
        if ((point - apex).dotProduct(axis) * cosine > 0.0)
            crossings.Add(point);
    }
    if (crossings.GetSize() != 2)
        return false;
    const TmGePoint3d& first = crossings.ElementAt(0);
    const TmGePoint3d& second = crossings.ElementAt(1);
    const bool firstNearer = first.distanceTo(base) < second.distanceTo(base);
    out = (nearer == firstNearer) ? first : second;
    return true;
}

// The typed angle in radians: above half a turn it is read as the part beyond it, below 0
// (outside the branch modes) as the part above it, and in the branch modes below minus half a
// turn as the part beyond that, whole half turns taken at once, so that no
// finite angle takes longer than any other; false for an angle that is no finite number or
// that comes to 0.
bool TargetAngle(double degrees, bool branch, double& target) {
    if (!std::isfinite(degrees))
        return false;
    // Near the largest doubles the turn in radians is no number: whole turns go first.
    if (!std::isfinite(degrees * kPi / 180.0))
        degrees = std::fmod(degrees, 360.0);
    // The part beyond whole half turns is taken in degrees, where it is exact: a huge angle
    // in radians has lost the digits that say where in its half turn it ends.
    const double rest = std::fmod(degrees, 180.0) * kPi / 180.0;
    target = degrees * kPi / 180.0;
    if (IsGreaterTol(target, kPi, kAngleTolerance))
        target = kPi + rest;
    while (IsGreaterTol(target, kPi, kAngleTolerance))
        target -= kPi;
    if (!branch && IsLessTol(target, 0.0, kAngleTolerance))
        target = rest;
    while (!branch && IsLessTol(target, 0.0, kAngleTolerance))
        target += kPi;
    // In the branch modes an angle below 0 turns the branch the other way: it is brought into
    // the half turn below 0 as a positive one into the half turn above, so that -200 turns as
    // far as 200 does, and -720 does not fold the branch back onto the line it turns from.
    if (branch && IsLessTol(target, -kPi, kAngleTolerance))
        target = -kPi + rest;
    while (branch && IsLessTol(target, -kPi, kAngleTolerance))
        target += kPi;
    return !IsInRange(0.0, target, kAngleTolerance);
}

}  // namespace

bool TmRouteManager::SetDimensionAngle(const RouteDimension& dimension, double degrees) {
    if (subroutes.GetSize() == 0 || subroutes.ElementAt(0).text.IsEmpty())
        return false;
    const TrmStringW pattern(subroutes.ElementAt(0).text);
    const INT mode = ActiveMode(dimension.flags);
    DimensionFrame frame;
    if (mode == 0 || !BuildFrame(*this, dimension, mode, frame))
        return false;
    const bool branch = mode == 10 || mode == 11;
    double target = 0.0;
    if (!TargetAngle(degrees, branch, target))
        return false;
    const double current = frame.ua.angleTo(frame.ub);
    const TmGeCircArc3d* arc = frame.bendAnchor ? frame.bend.geometry.AsArc() : nullptr;
    const double radius = arc ? arc->radius() : 0.0;
    const double centre = arc ? radius / std::fabs(std::sin(target / 2.0)) : 0.0;
    const double tangent = arc ? std::fabs(std::cos(target / 2.0)) * centre : 0.0;
    if (mode == 6 || mode == 7)
        return SlideVertex(frame.copy, current - target, tangent, frame.vertex, pattern);
    if (branch)
        return TurnBranch(frame.copy, target, current - target, frame.vertex);
    return TurnOneLine(frame.copy, target, tangent, centre, frame.vertex, pattern);
}

bool TmRouteManager::SlideVertex(const RouteDimension& copy, double turn, double tangent, const TmGePoint3d& vertex,
                                 const TrmStringW& pattern) {
    const Subroute& chain = subroutes.ElementAt(0);
    const bool lineBehind = pattern == u"LLBL", bendsBehind = pattern == u"LBLBL";
    if (pattern != u"LL" && pattern != u"LBL" && !lineBehind && !bendsBehind)
        return false;
    const TmGeVector3d a = (copy.point1 - copy.point0).normal(), b = (copy.point3 - copy.point2).normal();
    // The first line turns about its far end, or about the corner of the bend behind it.
    TmGePoint3d pivot = copy.point1;
    const auto corner = [&](INT i, INT j) {
        TmGePoint3d si, ei, sj, ej;
        routegeom::CurveEnds(chain.shapes.ElementAt(i), si, ei);
        routegeom::CurveEnds(chain.shapes.ElementAt(j), sj, ej);
        return IntersectLines(si, ei, sj, ej, pivot, kIntersectLines);
    };
    if (lineBehind && (chain.shapes.GetSize() != 4 || !corner(1, 3)))
        return false;
    if (bendsBehind && (chain.shapes.GetSize() != 5 || !corner(2, 4)))
        return false;
    TmGeVector3d turned(a);
    turned.rotateBy(turn, a.crossProduct(b).normal());
    TmGePoint3d vertexNew;
    if (!routegeom::IntersectRays(pivot, turned, vertex, vertex + b, vertexNew) ||
        !(copy.point3 - vertexNew).isCodirectionalTo(b))
        return false;
    TmRouteSegment line;
    TmRoutePoint start;
    if (!GetSegment(copy.key.k1, line) || !GetPoint(line.startPointId, start))
        return false;
    // The end of the line at the vertex is the one that moves.
    if (start.Position().isEqualTo(copy.point2))
        line.flags |= kRouteSegmentDimensionSide;
    else
        line.flags &= ~kRouteSegmentDimensionSide;
    const INT mode = editMode;
    editMode = 3;
    const bool done = SetSegmentLength(line, copy.point3.distanceTo(vertexNew) - tangent);
    editMode = mode;
    return done;
}

bool TmRouteManager::TurnOneLine(const RouteDimension& copy, double target, double tangent, double centre,
                                 const TmGePoint3d& vertex, const TrmStringW& pattern) {
    if (pattern != u"L" && pattern != u"LL" && pattern != u"LBL" && pattern != u"LBLL" && pattern != u"LBLBL")
        return false;
    const Subroute& chain = subroutes.ElementAt(0);
    const TmGeVector3d a = (copy.point1 - copy.point0).normal(), b = (copy.point3 - copy.point2).normal();
    const TmGeVector3d m = b.crossProduct(a).normal();
    TmGeVector3d direction = copy.point3 - copy.point2;
    direction.rotateBy(target, m);
    direction.normalize();
    if (chain.segments.GetSize() == 1)
        return TurnLineAlone(copy, direction, vertex);
    if (!chain.segments.ElementAt(chain.segments.GetSize() - 1).geometry.AsLineSeg())
        return false;
    // The chain is turned round on a copy, so that every preview of the same value starts
    // from the same chain.
    Subroute reversed;
    if (!ReverseChain(chain, reversed))
        return false;
    const bool lastForward = chain.pattern.ElementAt(chain.pattern.GetSize() - 1) != 0;
    const TrmArray<Subroute> saved(subroutes);
    subroutes.RemoveAll();
    subroutes.Add(reversed);
    bool done = BuildSubroutePatterns(!lastForward);
    const Subroute& turned = subroutes.ElementAt(0);
    if (done && pattern == u"LBL" && turned.segments.GetSize() == 3 && turned.segments.ElementAt(0).id == copy.key.k0)
        done = TurnBendPair(copy, direction, vertex, tangent, centre, target, m);
    else if (done && pattern != u"LBLL")
        done = TurnAlongFarLine(copy, direction, vertex, target);
    else
        done = false;
    subroutes = saved;
    return done;
}

// The first line alone turns about the vertex and keeps its length.
bool TmRouteManager::TurnLineAlone(const RouteDimension& copy, const TmGeVector3d& direction, const TmGePoint3d& vertex) {
    TmRouteSegment line;
    if (!GetSegment(copy.key.k0, line))
        return false;
    const bool anchorAtStart = line.startPointId == copy.key.k2;
    const TmGePoint3d far = vertex + direction * copy.point1.distanceTo(vertex);
    if (!MovePointTo(anchorAtStart ? line.endPointId : line.startPointId, far))
        return false;
    return WriteLine(line.id, vertex, far, anchorAtStart);
}

// The first line, the bend and the second line alone: the first line keeps the length of its
// straight part and the bend is built again for the new angle.
bool TmRouteManager::TurnBendPair(const RouteDimension& copy, const TmGeVector3d& direction, const TmGePoint3d& vertex,
                                  double tangent, double centre, double target, const TmGeVector3d& m) {
    TmRouteSegment lineA, lineB, bend;
    if (!GetSegment(copy.key.k0, lineA) || !GetSegment(copy.key.k1, lineB) || !GetSegment(copy.key.k2, bend))
        return false;
    const TmGeVector3d b = (copy.point3 - copy.point2).normal();
    const double straight = copy.point1.distanceTo(copy.point0);
    const INT farA = lineA.startPointId == bend.startPointId || lineA.startPointId == bend.endPointId
                         ? lineA.endPointId
                         : lineA.startPointId;
    const INT nearA = farA == lineA.startPointId ? lineA.endPointId : lineA.startPointId;
    const INT nearB = lineB.startPointId == bend.startPointId || lineB.startPointId == bend.endPointId
                          ? lineB.startPointId
                          : lineB.endPointId;
    const TmGePoint3d farPosition = vertex + direction * (straight + tangent);
    const TmGePoint3d nearAPosition = vertex + direction * tangent;
    const TmGePoint3d nearBPosition = vertex + b * tangent;
    TmGeVector3d bisector(b);
    bisector.rotateBy(target / 2.0, m);
    const TmGePoint3d middle = vertex + bisector * (centre - bend.geometry.AsArc()->radius());
    const bool bendFromA = bend.startPointId == nearA;
    TmGe::ErrorCondition error = TmGe::kOk;
    TmGeCircArc3d arc;
    arc.set(bendFromA ? nearAPosition : nearBPosition, middle, bendFromA ? nearBPosition : nearAPosition, error);
    if (error != TmGe::kOk)
        return false;
    TmRoutePoint fixedB;
    if (!GetPoint(nearB == lineB.startPointId ? lineB.endPointId : lineB.startPointId, fixedB))
        return false;
    return MovePointTo(farA, farPosition) && MovePointTo(nearA, nearAPosition) && MovePointTo(nearB, nearBPosition) &&
           WriteLine(lineA.id, nearAPosition, farPosition, lineA.startPointId == nearA) &&
           WriteLine(lineB.id, nearBPosition, fixedB.Position(), lineB.startPointId == nearB) &&
           WriteArc(bend.id, arc);
}

// The far line of the short chain changes length so that the first line, turned about its
// vertex end, meets it again.
bool TmRouteManager::TurnAlongFarLine(const RouteDimension& copy, const TmGeVector3d& direction,
                                      const TmGePoint3d& vertex, double target) {
    const Subroute& chain = subroutes.ElementAt(0);
    TmGePoint3d freeEnd, nearEnd;
    routegeom::CurveEnds(chain.shapes.ElementAt(0), freeEnd, nearEnd);
    const TmGeVector3d g = (nearEnd - freeEnd).normal();
    const TmGeVector3d a = (copy.point1 - copy.point0).normal(), b = (copy.point3 - copy.point2).normal();
    const double planeAngle = a.crossProduct(g).normal().angleTo(b.crossProduct(a).normal());
    TmGePoint3d crossing;
    if (routegeom::IsStraightAngle(planeAngle, kAngleTolerance) || a.crossProduct(g).isZeroLength()) {
        if (!routegeom::IntersectRays(vertex, direction, freeEnd, nearEnd, crossing))
            return false;
    } else if (IsInRange(kPi / 2, target, kAngleTolerance)) {
        if (!TmGePlane(vertex, b).intersectWith(TmGeLine3d(freeEnd, g), crossing))
            return false;
    } else if (!ConeCrossing(vertex, b, target, freeEnd, g, target > kPi / 2, crossing)) {
        return false;
    }
    if (!(crossing - freeEnd).isCodirectionalTo(g))
        return false;
    double length = crossing.distanceTo(freeEnd);
    if (chain.segments.GetSize() > 1 && chain.segments.ElementAt(1).geometry.AsArc()) {
        const double inner = (-g).angleTo(-direction);
        if (routegeom::IsStraightAngle(inner, kAngleTolerance))
            return false;
        const double bendRadius = chain.segments.ElementAt(1).geometry.AsArc()->radius();
        length -= bendRadius / std::fabs(std::sin(inner / 2.0)) * std::fabs(std::cos(inner / 2.0));
    }
    TmRouteSegment line(chain.segments.ElementAt(0));
    if (!GetSegment(line.id, line))
        return false;
    if (chain.pattern.ElementAt(0) != 0)
        line.flags &= ~kRouteSegmentDimensionSide;
    else
        line.flags |= kRouteSegmentDimensionSide;
    const INT mode = editMode;
    editMode = 3;
    const bool done = SetSegmentLength(line, length);
    editMode = mode;
    return done;
}

// The bend is built from the second line's side: it keeps its radius and the tangent point on
// the second line and sweeps what the new angle leaves. The branch moves with the bend's other
// end, then turns about it.
bool TmRouteManager::TurnBendOfBranch(const RouteDimension& copy, double target, double turn, const TmGeVector3d& n,
                                      TmGeCircArc3d& bendArc, TmGeMatrix3d& move) const {
    const Subroute& first = subroutes.ElementAt(0);
    const TmGeCircArc3d* old = first.segments.GetSize() > 1 ? first.segments.ElementAt(1).geometry.AsArc() : nullptr;
    if (!old)
        return false;
    const bool fromB = old->startPoint().isEqualTo(copy.point2);
    TmGeCircArc3d arc = fromB ? *old : routegeom::ReversedArc(*old);
    double angle = target;
    if (IsLessTol(target, 0.0, kAngleTolerance)) {
        arc.transformBy(TmGeMatrix3d::mirroring(TmGePlane(copy.point2, copy.point3, copy.point2 + n)));
        angle = -target;
    }
    arc.setAngles(arc.startAng(), arc.startAng() + kPi - angle);
    const TmGePoint3d oldEnd = fromB ? old->endPoint() : old->startPoint();
    const TmGePoint3d newEnd = arc.endPoint();
    bendArc = fromB ? arc : routegeom::ReversedArc(arc);
    move = TmGeMatrix3d::rotation(turn, n, newEnd) * TmGeMatrix3d::translation(newEnd - oldEnd);
    return true;
}

bool TmRouteManager::TurnBranch(const RouteDimension& copy, double target, double turn, const TmGePoint3d& vertex) {
    const TmGeVector3d n = (copy.point1 - copy.point0).crossProduct(copy.point3 - copy.point2).normal();
    TmGeMatrix3d move = TmGeMatrix3d::rotation(turn, n, vertex);
    TmGeCircArc3d bendArc;
    const bool bendAnchor = copy.dimensionFlags == 2;
    if (bendAnchor && !TurnBendOfBranch(copy, target, turn, n, bendArc, move))
        return false;
    // Chain 0 of a bend anchor begins with the other line and the bend, which stay.
    const INT firstPoint = bendAnchor ? 1 : 0, firstSegment = bendAnchor ? 2 : 0;
    TrmArray<INT> written;
    for (INT c = 0; c < subroutes.GetSize(); ++c) {
        const Subroute& chain = subroutes.ElementAt(c);
        for (INT i = c == 0 ? firstPoint : 0; i < chain.points.GetSize(); ++i) {
            const TmRoutePoint& point = chain.points.ElementAt(i);
            if (written.Contains(point.id))
                continue;
            written.Add(point.id);
            TmGePoint3d position = point.Position();
            if (!MovePointTo(point.id, position.transformBy(move)))
                return false;
        }
    }
    if (bendAnchor && !WriteArc(copy.key.k2, bendArc))
        return false;
    for (INT c = 0; c < subroutes.GetSize(); ++c) {
        const Subroute& chain = subroutes.ElementAt(c);
        for (INT i = c == 0 ? firstSegment : 0; i < chain.segments.GetSize(); ++i) {
            const TmRouteSegment& segment = chain.segments.ElementAt(i);
            if (written.Contains(segment.id))
                continue;
            written.Add(segment.id);
            TmRouteSegment moved;
            if (!GetSegment(segment.id, moved))
                return false;
            moved.geometry = segment.geometry;
            moved.geometry.TransformBy(move);
            if (!UpdateSegment(segment.id, moved))
                return false;
        }
    }
    return true;
}
