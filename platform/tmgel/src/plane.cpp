/*
 * Represents a plane by an origin and a normal, and answers distance and line intersection queries
 * from them. Every constructor except the default and copying ones goes through set(), where the
 * three-point form ends in the origin-and-normal form, so the normal is normalised in one place.
 * Distances and the intersection rely on that normal.
 */
#include "tmgel/plane.h"

#include <cmath>

#include "imp.h"

using tmge::UnitOrZero;

namespace {

const TmGeImpPlane& Data(const TmGeEntity3d& e) { return TmGeImpAccess::Of<TmGeImpPlane>(e); }
TmGeImpPlane& Data(TmGeEntity3d& e) { return TmGeImpAccess::Of<TmGeImpPlane>(e); }

}  // namespace

// Transforming the normal directly would tilt it wrongly under uneven scaling: doubling x turns
// the plane x + y = 0 into x + 2y = 0, whose normal runs along (1,2,0), not (2,1,0).
void TmGeImpPlane::transformBy(const TmGeMatrix3d& m) {
    // Two directions in the plane carry it; the normal keeps its side under a mirroring.
    TmGeVector3d u = normal.perpVector();
    TmGeVector3d v = normal.crossProduct(u);
    origin.transformBy(m);
    const TmGeVector3d n = u.transformBy(m).crossProduct(v.transformBy(m)) * tmge::Orientation(m);
    // A matrix that flattens the two directions onto a line gives no normal, so the old one stays
    // although the origin has moved.
    if (n.lengthSqrd() > 0.0)
        normal = UnitOrZero(n);
}

// Origins may differ within the plane: with normal (0,0,1), (0,0,5) and (7,3,5) describe equal
// planes. Opposite normals do not.
bool TmGeImpPlane::isEqualTo(const TmGeImpEntity3d& other, const TmGeTol& tol) const {
    const auto& o = static_cast<const TmGeImpPlane&>(other);
    return normal.isCodirectionalTo(o.normal, tol) && std::fabs(normal.dotProduct(o.origin - origin)) <= tol.equalPoint();
}

TmGePlane::TmGePlane() : TmGeSurface(tmge::SharedDefault<TmGePlane, TmGeImpPlane>()) {}

TmGePlane::TmGePlane(const TmGePoint3d& origin, const TmGeVector3d& normal) : TmGeSurface(new TmGeImpPlane) {
    set(origin, normal);
}

TmGePlane::TmGePlane(const TmGePoint3d& point1, const TmGePoint3d& point2, const TmGePoint3d& point3)
    : TmGeSurface(new TmGeImpPlane) {
    set(point1, point2, point3);
}

TmGePlane& TmGePlane::set(const TmGePoint3d& origin, const TmGeVector3d& normal) {
    Data(*this).origin = origin;
    Data(*this).normal = tmge::SettledUnit(normal);
    return *this;
}

TmGePlane& TmGePlane::set(const TmGePoint3d& point1, const TmGePoint3d& point2, const TmGePoint3d& point3) {
    TmGe::ErrorCondition error;
    return set(point1, point2, point3, error);
}

// Points that span no plane leave the plane unchanged and set kDegenerateGeometry. Order decides
// the side: (0,0,0), (1,0,0), (0,1,0) give +Z, and swapping the last two gives -Z.
TmGePlane& TmGePlane::set(const TmGePoint3d& point1, const TmGePoint3d& point2, const TmGePoint3d& point3,
                          TmGe::ErrorCondition& error) {
    if (!tmge::SpanPlane(point1, point2, point3, TmGeContext::gTol)) {
        error = TmGe::kDegenerateGeometry;
        return *this;
    }
    error = TmGe::kOk;
    return set(point1, (point2 - point1).crossProduct(point3 - point1));
}

TmGePoint3d TmGePlane::pointOnPlane() const { return Data(*this).origin; }
TmGeVector3d TmGePlane::normal() const { return Data(*this).normal; }

double TmGePlane::distanceTo(const TmGePoint3d& point) const { return std::fabs(signedDistanceTo(point)); }

// Positive on the side the normal points to: for z = 5 with normal +Z, a point at z = 2 gives -3.
double TmGePlane::signedDistanceTo(const TmGePoint3d& point) const {
    return Data(*this).normal.dotProduct(point - Data(*this).origin);
}

bool TmGePlane::intersectWith(const TmGeLinearEnt3d& line, TmGePoint3d& point, const TmGeTol& tol) const {
    const TmGeImpPlane& plane = Data(*this);
    const auto& linear = TmGeImpAccess::Of<TmGeImpLinear>(line);
    const double slope = plane.normal.dotProduct(linear.dir);
    const double len = linear.dir.length();
    // slope / len is the sine of the angle between line and plane, so the test ignores the length
    // of `dir`. A line lying in the plane also answers false.
    if (len == 0.0 || plane.normal.lengthSqrd() == 0.0 || std::fabs(slope) <= tol.equalVector() * len)
        return false;
    // Counted in lengths of `dir`: from z = 1 along (0,0,2) to the plane z = 5 it is 4 / 2 = 2.
    const double param = plane.normal.dotProduct(plane.origin - linear.point) / slope;
    if (!linear.Reaches(param, tol))
        return false;
    point = linear.At(param);
    return true;
}

TmGePlane* TmGePlane::copy() const { return new TmGePlane(*this); }
