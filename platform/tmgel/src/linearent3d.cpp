/*
 * Implements lines, rays and segments over one data type, a point and a direction whose kind
 * decides where the parameter is bounded. Queries work on the unbounded carrier line first and
 * then apply the bounds through Clamp or Reaches. Changes go through the non-const Data, which
 * gives the entity its own data if it is shared.
 */
#include "tmgel/linearent3d.h"

#include <cmath>

#include "imp.h"

using tmge::UnitOrZero;

namespace {

const TmGeImpLinear& Data(const TmGeEntity3d& e) { return TmGeImpAccess::Of<TmGeImpLinear>(e); }
TmGeImpLinear& Data(TmGeEntity3d& e) { return TmGeImpAccess::Of<TmGeImpLinear>(e); }

// A segment's direction is its whole extent, so its length must survive. Lines and rays keep a
// unit vector, which makes their parameter a distance.
TmGeVector3d DirectionOf(TmGe::EntityId kind, const TmGeVector3d& v) {
    return kind == TmGe::kLineSeg3d ? v : tmge::SettledUnit(v);
}

// Takes away the part of w that runs along the line and measures the rest. With a zero direction
// this is the distance to line.point.
double DistanceToLine(const TmGeImpLinear& line, const TmGePoint3d& p) {
    const TmGeVector3d u = UnitOrZero(line.dir);
    const TmGeVector3d w = p - line.point;
    return (w - u * u.dotProduct(w)).length();
}

}  // namespace

TmGeImpLinear::TmGeImpLinear(TmGe::EntityId k, const TmGePoint3d& p, const TmGeVector3d& d)
    : kind(k), point(p), dir(DirectionOf(k, d)) {}

void TmGeImpLinear::transformBy(const TmGeMatrix3d& m) {
    point.transformBy(m);
    // Scaling by 2 turns a segment's (3,0,0) into (6,0,0), while a line's (1,0,0) is brought back
    // to unit length.
    dir = DirectionOf(kind, dir.transformBy(m));
}

bool TmGeImpLinear::isEqualTo(const TmGeImpEntity3d& other, const TmGeTol& tol) const {
    const auto& o = static_cast<const TmGeImpLinear&>(other);
    switch (kind) {
    case TmGe::kLineSeg3d:
        return point.isEqualTo(o.point, tol) && At(1.0).isEqualTo(o.At(1.0), tol);
    case TmGe::kRay3d:
        return point.isEqualTo(o.point, tol) && dir.isCodirectionalTo(o.dir, tol);
    default:
        // Two equal lines may have different base points, so the other's point need only lie on
        // this line.
        return dir.isCodirectionalTo(o.dir, tol) && DistanceToLine(*this, o.point) <= tol.equalPoint();
    }
}

TmGeInterval TmGeImpLinear::interval() const {
    switch (kind) {
    case TmGe::kLineSeg3d:
        return TmGeInterval(0.0, 1.0);
    case TmGe::kRay3d: {
        TmGeInterval fromOrigin;
        fromOrigin.setLower(0.0);
        return fromOrigin;
    }
    default:
        return TmGeInterval();
    }
}

bool TmGeImpLinear::setInterval(const TmGeInterval& interval) {
    if (kind != TmGe::kLineSeg3d || !interval.isBounded())
        return false;
    // Both ends are worked out from the old point and direction before point is replaced. From the
    // origin along (4,0,0), the interval 0.25 to 0.5 gives point (1,0,0) and direction (1,0,0),
    // and the parameter again runs from 0 to 1.
    const TmGePoint3d start = At(interval.lowerBound());
    dir = At(interval.upperBound()) - start;
    point = start;
    return true;
}

void TmGeImpLinear::reverseParam() {
    // A ray has no far end to start from, so it stays as it is.
    if (kind == TmGe::kRay3d)
        return;
    // The start moves to the far end while dir still points there; negating dir first would send
    // it the wrong way.
    if (kind == TmGe::kLineSeg3d)
        point += dir;
    dir = -dir;
}

// Projects p onto the carrier line, in units of dir and without clamping. On a segment along
// (4,0,0), a point 3 along gives 12 / 16 = 0.75. A zero direction gives 0, the base point.
double TmGeImpLinear::ParamOf(const TmGePoint3d& p) const {
    const double len2 = dir.lengthSqrd();
    return len2 == 0.0 ? 0.0 : (p - point).dotProduct(dir) / len2;
}

double TmGeImpLinear::Clamp(double param) const {
    if (boundedBelow() && param < 0.0)
        return 0.0;
    if (boundedAbove() && param > 1.0)
        return 1.0;
    return param;
}

bool TmGeImpLinear::Reaches(double param, const TmGeTol& tol) const {
    // Turns the overshoot in parameter into a length, which is what the tolerance measures: on a
    // segment of length 10, parameter 1.01 lies 0.1 past the end.
    const double len = dir.length();
    if (boundedBelow() && param < 0.0)
        return -param * len <= tol.equalPoint();
    if (boundedAbove() && param > 1.0)
        return (param - 1.0) * len <= tol.equalPoint();
    return true;
}

TmGePoint3d TmGeLinearEnt3d::pointOnLine() const { return Data(*this).point; }
TmGeVector3d TmGeLinearEnt3d::direction() const { return UnitOrZero(Data(*this).dir); }
// The parameter is not clamped, so a segment evaluated at 2 gives a point beyond its end.
TmGePoint3d TmGeLinearEnt3d::evalPoint(double param) const { return Data(*this).At(param); }

double TmGeLinearEnt3d::length(double fromParam, double toParam) const {
    return Data(*this).dir.length() * std::fabs(toParam - fromParam);
}

// Leaves point untouched unless it returns true. Parallel entities give false even where they
// overlap, since they have no single crossing point.
bool TmGeLinearEnt3d::intersectWith(const TmGeLinearEnt3d& other, TmGePoint3d& point, const TmGeTol& tol) const {
    const TmGeImpLinear& a = Data(*this);
    const TmGeImpLinear& b = Data(other);
    const TmGeVector3d cross = a.dir.crossProduct(b.dir);
    const double den = cross.lengthSqrd();
    // The root of den over the two lengths is the sine of the angle between the directions. The
    // zero test also keeps den fit to divide by.
    if (den == 0.0 || std::sqrt(den) <= tol.equalVector() * a.dir.length() * b.dir.length())
        return false;
    // The nearest points of the two carrier lines.
    const TmGeVector3d w = a.point - b.point;
    const double uv = a.dir.dotProduct(b.dir);
    const double uw = a.dir.dotProduct(w);
    const double vw = b.dir.dotProduct(w);
    // For a from the origin along (1,0,0) and b from (2,-1,0) along (0,1,0), w is (-2,1,0), uv 0,
    // uw -2, vw 1 and den 1. That gives s = 2 and t = 1, which both land on (2,0,0).
    const double s = (uv * vw - b.dir.lengthSqrd() * uw) / den;
    const double t = (a.dir.lengthSqrd() * vw - uv * uw) / den;
    const TmGePoint3d p = a.At(s);
    // Skew lines fail the first test, as their nearest points lie apart. The others reject a
    // crossing beyond a bounded end.
    if (!p.isEqualTo(b.At(t), tol) || !a.Reaches(s, tol) || !b.Reaches(t, tol))
        return false;
    point = p;
    return true;
}

bool TmGeLinearEnt3d::isParallelTo(const TmGeLinearEnt3d& other, const TmGeTol& tol) const {
    return direction().isParallelTo(other.direction(), tol);
}

bool TmGeLinearEnt3d::isColinearTo(const TmGeLinearEnt3d& other, const TmGeTol& tol) const {
    // Bounds play no part: two segments with a gap between them are colinear if they share a
    // carrier line.
    return isParallelTo(other, tol) && DistanceToLine(Data(*this), Data(other).point) <= tol.equalPoint();
}

bool TmGeLinearEnt3d::isOn(const TmGePoint3d& point, const TmGeTol& tol) const {
    return closestPointTo(point).isEqualTo(point, tol);
}

TmGePoint3d TmGeLinearEnt3d::closestPointTo(const TmGePoint3d& point) const {
    const TmGeImpLinear& data = Data(*this);
    return data.At(data.Clamp(data.ParamOf(point)));
}

const TmGeLine3d TmGeLine3d::kXAxis(TmGePoint3d::kOrigin, TmGeVector3d::kXAxis);
const TmGeLine3d TmGeLine3d::kYAxis(TmGePoint3d::kOrigin, TmGeVector3d::kYAxis);
const TmGeLine3d TmGeLine3d::kZAxis(TmGePoint3d::kOrigin, TmGeVector3d::kZAxis);

TmGeLine3d::TmGeLine3d()
    : TmGeLinearEnt3d(tmge::SharedDefault<TmGeLine3d, TmGeImpLinear>(TmGe::kLine3d, TmGePoint3d::kOrigin,
                                                                     TmGeVector3d::kXAxis)) {}

TmGeLine3d::TmGeLine3d(const TmGePoint3d& point, const TmGeVector3d& direction)
    : TmGeLinearEnt3d(new TmGeImpLinear(TmGe::kLine3d, point, direction)) {}

TmGeLine3d::TmGeLine3d(const TmGePoint3d& point1, const TmGePoint3d& point2)
    : TmGeLine3d(point1, point2 - point1) {}

TmGeLine3d& TmGeLine3d::set(const TmGePoint3d& point, const TmGeVector3d& direction) {
    // The assignment replaces kind, point and direction but leaves the owner count alone, as the
    // base's operator= copies nothing.
    Data(*this) = TmGeImpLinear(TmGe::kLine3d, point, direction);
    return *this;
}

TmGeLine3d& TmGeLine3d::set(const TmGePoint3d& point1, const TmGePoint3d& point2) {
    return set(point1, point2 - point1);
}

TmGeLine3d* TmGeLine3d::copy() const { return new TmGeLine3d(*this); }

TmGeLineSeg3d::TmGeLineSeg3d()
    : TmGeLinearEnt3d(tmge::SharedDefault<TmGeLineSeg3d, TmGeImpLinear>(TmGe::kLineSeg3d, TmGePoint3d::kOrigin,
                                                                        TmGeVector3d::kXAxis)) {}

TmGeLineSeg3d::TmGeLineSeg3d(const TmGePoint3d& start, const TmGePoint3d& end)
    : TmGeLinearEnt3d(new TmGeImpLinear(TmGe::kLineSeg3d, start, end - start)) {}

TmGeLineSeg3d& TmGeLineSeg3d::set(const TmGePoint3d& start, const TmGePoint3d& end) {
    Data(*this) = TmGeImpLinear(TmGe::kLineSeg3d, start, end - start);
    return *this;
}

TmGePoint3d TmGeLineSeg3d::startPoint() const { return Data(*this).point; }
// Worked out as start plus direction, so rounding can leave it slightly off the end that was
// passed in.
TmGePoint3d TmGeLineSeg3d::endPoint() const { return Data(*this).At(1.0); }
TmGePoint3d TmGeLineSeg3d::midPoint() const { return Data(*this).At(0.5); }
double TmGeLineSeg3d::length() const { return Data(*this).dir.length(); }
TmGeLineSeg3d* TmGeLineSeg3d::copy() const { return new TmGeLineSeg3d(*this); }

TmGeRay3d::TmGeRay3d()
    : TmGeLinearEnt3d(tmge::SharedDefault<TmGeRay3d, TmGeImpLinear>(TmGe::kRay3d, TmGePoint3d::kOrigin,
                                                                    TmGeVector3d::kXAxis)) {}

TmGeRay3d::TmGeRay3d(const TmGePoint3d& origin, const TmGeVector3d& direction)
    : TmGeLinearEnt3d(new TmGeImpLinear(TmGe::kRay3d, origin, direction)) {}

TmGeRay3d& TmGeRay3d::set(const TmGePoint3d& origin, const TmGeVector3d& direction) {
    // Only the heading of direction is kept: (0,0,5) is stored as (0,0,1).
    Data(*this) = TmGeImpLinear(TmGe::kRay3d, origin, direction);
    return *this;
}

TmGeRay3d* TmGeRay3d::copy() const { return new TmGeRay3d(*this); }
