#include "tmgel/circarc3d.h"

#include <cmath>
#include <limits>

#include "imp.h"

using tmge::kTwoPi;
using tmge::UnitOrZero;

namespace {

const TmGeImpCircArc& Data(const TmGeEntity3d& e) { return TmGeImpAccess::Of<TmGeImpCircArc>(e); }
TmGeImpCircArc& Data(TmGeEntity3d& e) { return TmGeImpAccess::Of<TmGeImpCircArc>(e); }

using tmge::kRoundingSlack;

// The unit vector along `v` as the arc keeps it, or `otherwise` when `v` has no direction that
// a unit vector keeps: an arc read back once more stays the arc that was read.
TmGeVector3d UnitOr(const TmGeVector3d& v, const TmGeVector3d& otherwise) {
    const TmGeVector3d unit = tmge::SettledUnit(v);
    return unit.lengthSqrd() == 0.0 ? otherwise : unit;
}

// The reference vector made square to the unit normal and a unit vector; one already so is kept
// as it is, for the same reason as above. A vector with no direction of its own in the plane
// gives the normal's perpendicular.
TmGeVector3d SquareUnit(const TmGeVector3d& normal, const TmGeVector3d& refVec) {
    const double across = normal.dotProduct(refVec);
    const TmGeVector3d inPlane =
        std::fabs(across) <= kRoundingSlack * refVec.length() ? refVec : refVec - normal * across;
    const bool usable = inPlane.length() > TmGeContext::gTol.equalVector() * refVec.length();
    return UnitOr(usable ? inPlane : TmGeVector3d(), normal.perpVector());
}

bool SameBits(const TmGeVector3d& a, const TmGeVector3d& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The reference vector a frame keeps: one that SquareUnit keeps bit for bit, so that an arc read
// back is the arc that was saved. A vector nearly along the normal loses most of its digits to the
// projection, and what is left may need a second pass to settle; one that never settles is
// replaced by the normal's perpendicular, the same way every time.
TmGeVector3d FrameReference(const TmGeVector3d& normal, const TmGeVector3d& refVec) {
    TmGeVector3d ref = SquareUnit(normal, refVec);
    for (int pass = 0; pass < 4; ++pass) {
        const TmGeVector3d again = SquareUnit(normal, ref);
        if (SameBits(again, ref))
            return ref;
        ref = again;
    }
    return normal.perpVector();
}

// Up to two intersection candidates, in the order they were found.
struct Points {
    TmGePoint3d at[2];
    int count = 0;
    void Add(const TmGePoint3d& p) { at[count++] = p; }
};

// Points of the arc's full circle on the line's carrier line, ordered along the line.
Points CircleMeetsLine(const TmGeImpCircArc& arc, const TmGeImpLinear& line, const TmGeTol& tol) {
    Points found;
    const TmGeVector3d u = UnitOrZero(line.dir);
    if (u.lengthSqrd() == 0.0)
        return found;
    const TmGeVector3d w = line.point - arc.center;
    const double height = arc.normal.dotProduct(w);
    const double slope = arc.normal.dotProduct(u);
    if (std::fabs(slope) > tol.equalVector()) {
        // The line pierces the arc's plane once.
        const TmGePoint3d q = line.point + u * (-height / slope);
        if (std::fabs(q.distanceTo(arc.center) - arc.radius) <= tol.equalPoint())
            found.Add(q);
        return found;
    }
    if (std::fabs(height) > tol.equalPoint())
        return found;
    const TmGePoint3d foot = line.point + u * -w.dotProduct(u);
    const double d = foot.distanceTo(arc.center);
    if (d > arc.radius + tol.equalPoint())
        return found;
    if (arc.radius - d <= tol.equalPoint()) {
        found.Add(foot);
        return found;
    }
    const double half = std::sqrt(arc.radius * arc.radius - d * d);
    found.Add(foot - u * half);
    found.Add(foot + u * half);
    return found;
}

// Points of the two full circles.
Points CircleMeetsCircle(const TmGeImpCircArc& a, const TmGeImpCircArc& b, const TmGeTol& tol) {
    Points found;
    if (!a.normal.isParallelTo(b.normal, tol)) {
        // Across the line where the two planes meet.
        const double k = a.normal.dotProduct(b.normal);
        const double ha = a.normal.dotProduct(a.center.asVector());
        const double hb = b.normal.dotProduct(b.center.asVector());
        const TmGeVector3d onBoth = (a.normal * (ha - hb * k) + b.normal * (hb - ha * k)) * (1.0 / (1.0 - k * k));
        const TmGeImpLinear meet(TmGe::kLine3d, TmGePoint3d::kOrigin + onBoth, a.normal.crossProduct(b.normal));
        return CircleMeetsLine(a, meet, tol);
    }
    const TmGeVector3d between = b.center - a.center;
    if (std::fabs(a.normal.dotProduct(between)) > tol.equalPoint())
        return found;
    const TmGeVector3d inPlane = between - a.normal * a.normal.dotProduct(between);
    const double d = inPlane.length();
    const double eps = tol.equalPoint();
    if (d <= eps || d > a.radius + b.radius + eps || d < std::fabs(a.radius - b.radius) - eps)
        return found;
    const TmGeVector3d ex = inPlane * (1.0 / d);
    const TmGeVector3d ey = a.normal.crossProduct(ex);
    const double along = (d * d + a.radius * a.radius - b.radius * b.radius) / (2.0 * d);
    const double across2 = a.radius * a.radius - along * along;
    const bool touching = std::fabs(d - (a.radius + b.radius)) <= eps || std::fabs(d - std::fabs(a.radius - b.radius)) <= eps;
    const TmGePoint3d base = a.center + ex * along;
    if (touching || across2 <= 0.0) {
        found.Add(base);
        return found;
    }
    const double across = std::sqrt(across2);
    found.Add(base + ey * across);
    found.Add(base - ey * across);
    return found;
}

bool Report(const Points& kept, int& count, TmGePoint3d& point1, TmGePoint3d& point2) {
    count = kept.count;
    if (count > 0)
        point1 = kept.at[0];
    if (count > 1)
        point2 = kept.at[1];
    return count > 0;
}

}  // namespace

TmGePoint3d TmGeImpCircArc::At(double angle) const {
    return center + (ref * std::cos(angle) + Perp() * std::sin(angle)) * radius;
}

double TmGeImpCircArc::AngleOf(const TmGePoint3d& p) const {
    const TmGeVector3d v = p - center;
    const double angle = std::atan2(v.dotProduct(Perp()), v.dotProduct(ref));
    return angle < 0.0 ? angle + kTwoPi : angle;
}

bool TmGeImpCircArc::InSweep(const TmGePoint3d& p, const TmGeTol& tol) const {
    double rel = std::fmod(AngleOf(p) - start, kTwoPi);
    if (rel < 0.0)
        rel += kTwoPi;
    if (rel <= end - start)
        return true;
    return p.isEqualTo(At(start), tol) || p.isEqualTo(At(end), tol);
}

bool TmGeImpCircArc::IsOn(const TmGePoint3d& p, const TmGeTol& tol) const {
    const TmGeVector3d v = p - center;
    const double height = normal.dotProduct(v);
    const double radial = (v - normal * height).length() - radius;
    return std::sqrt(height * height + radial * radial) <= tol.equalPoint() && InSweep(p, tol);
}

void TmGeImpCircArc::SetAngles(double startAngle, double endAngle) {
    if (endAngle < startAngle)
        endAngle += kTwoPi * std::ceil((startAngle - endAngle) / kTwoPi);
    if (endAngle - startAngle > kTwoPi)
        endAngle = startAngle + kTwoPi;
    start = startAngle;
    end = endAngle;
}

void TmGeImpCircArc::transformBy(const TmGeMatrix3d& m) {
    // The arc's frame moves with the matrix; a mirroring turns the normal over, so the
    // angles keep running from the same start to the same end.
    TmGeVector3d r = ref;
    TmGeVector3d q = Perp();
    center.transformBy(m);
    r.transformBy(m);
    q.transformBy(m);
    const double scale = r.length();
    radius *= scale;
    const TmGeVector3d n = r.crossProduct(q);
    if (scale == 0.0 || n.lengthSqrd() == 0.0)
        return;
    ref = r * (1.0 / scale);
    normal = UnitOrZero(n);
}

bool TmGeImpCircArc::isEqualTo(const TmGeImpEntity3d& other, const TmGeTol& tol) const {
    const auto& o = static_cast<const TmGeImpCircArc&>(other);
    return center.isEqualTo(o.center, tol) && std::fabs(radius - o.radius) <= tol.equalPoint() &&
           normal.isCodirectionalTo(o.normal, tol) && At(start).isEqualTo(o.At(o.start), tol) &&
           At(end).isEqualTo(o.At(o.end), tol);
}

TmGeInterval TmGeImpCircArc::interval() const { return TmGeInterval(start, end); }

bool TmGeImpCircArc::setInterval(const TmGeInterval& interval) {
    if (!interval.isBounded())
        return false;
    SetAngles(interval.lowerBound(), interval.upperBound());
    return true;
}

void TmGeImpCircArc::reverseParam() {
    // Runs from the old end back to the old start: the reference turns to the old end and
    // the normal over.
    ref = ref * std::cos(end) + Perp() * std::sin(end);
    normal = -normal;
    end -= start;
    start = 0.0;
}

TmGeCircArc3d::TmGeCircArc3d() : TmGeCurve3d(tmge::SharedDefault<TmGeCircArc3d, TmGeImpCircArc>()) {}

TmGeCircArc3d::TmGeCircArc3d(const TmGePoint3d& center, const TmGeVector3d& normal, double radius)
    : TmGeCurve3d(new TmGeImpCircArc) {
    set(center, normal, radius);
}

TmGeCircArc3d::TmGeCircArc3d(const TmGePoint3d& center, const TmGeVector3d& normal, const TmGeVector3d& refVec,
                             double radius, double startAng, double endAng)
    : TmGeCurve3d(new TmGeImpCircArc) {
    set(center, normal, refVec, radius, startAng, endAng);
}

TmGeCircArc3d::TmGeCircArc3d(const TmGePoint3d& start, const TmGePoint3d& mid, const TmGePoint3d& end)
    : TmGeCurve3d(new TmGeImpCircArc) {
    set(start, mid, end);
}

TmGeCircArc3d& TmGeCircArc3d::set(const TmGePoint3d& center, const TmGeVector3d& normal, double radius) {
    const TmGeVector3d n = normal.lengthSqrd() == 0.0 ? TmGeVector3d::kZAxis : UnitOrZero(normal);
    return set(center, n, n.perpVector(), radius, 0.0, kTwoPi);
}

TmGeCircArc3d& TmGeCircArc3d::set(const TmGePoint3d& center, const TmGeVector3d& normal, const TmGeVector3d& refVec,
                                  double radius, double startAng, double endAng) {
    TmGeImpCircArc& data = Data(*this);
    data.normal = UnitOr(normal, TmGeVector3d::kZAxis);
    data.ref = FrameReference(data.normal, refVec);
    data.center = center;
    data.radius = radius;
    data.SetAngles(startAng, endAng);
    return *this;
}

TmGeCircArc3d& TmGeCircArc3d::set(const TmGePoint3d& start, const TmGePoint3d& mid, const TmGePoint3d& end) {
    TmGe::ErrorCondition error;
    return set(start, mid, end, error);
}

TmGeCircArc3d& TmGeCircArc3d::set(const TmGePoint3d& start, const TmGePoint3d& mid, const TmGePoint3d& end,
                                  TmGe::ErrorCondition& error) {
    if (!tmge::SpanPlane(start, mid, end, TmGeContext::gTol)) {
        error = TmGe::kDegenerateGeometry;
        return *this;
    }
    // Circumcentre relative to start: (|u|^2 (v x w) + |v|^2 (w x u)) / (2 |w|^2), w = u x v.
    const TmGeVector3d u = mid - start;
    const TmGeVector3d v = end - start;
    const TmGeVector3d w = u.crossProduct(v);
    const TmGePoint3d center =
        start + (v.crossProduct(w) * u.lengthSqrd() + w.crossProduct(u) * v.lengthSqrd()) * (1.0 / (2.0 * w.lengthSqrd()));
    TmGeImpCircArc& data = Data(*this);
    data.center = center;
    data.normal = UnitOrZero(w);
    data.ref = UnitOrZero(start - center);
    data.radius = start.distanceTo(center);
    data.start = 0.0;
    data.end = data.AngleOf(end);
    error = TmGe::kOk;
    return *this;
}

TmGePoint3d TmGeCircArc3d::center() const { return Data(*this).center; }
TmGeVector3d TmGeCircArc3d::normal() const { return Data(*this).normal; }
TmGeVector3d TmGeCircArc3d::refVec() const { return Data(*this).ref; }
double TmGeCircArc3d::radius() const { return Data(*this).radius; }
double TmGeCircArc3d::startAng() const { return Data(*this).start; }
double TmGeCircArc3d::endAng() const { return Data(*this).end; }

TmGeCircArc3d& TmGeCircArc3d::setRadius(double radius) {
    Data(*this).radius = radius;
    return *this;
}

TmGeCircArc3d& TmGeCircArc3d::setAngles(double startAng, double endAng) {
    Data(*this).SetAngles(startAng, endAng);
    return *this;
}

TmGePoint3d TmGeCircArc3d::startPoint() const { return Data(*this).At(Data(*this).start); }
TmGePoint3d TmGeCircArc3d::endPoint() const { return Data(*this).At(Data(*this).end); }
TmGePoint3d TmGeCircArc3d::evalPoint(double angle) const { return Data(*this).At(angle); }

TmGePoint3d TmGeCircArc3d::evalPoint(double angle, TmGeVector3d& firstDeriv) const {
    const TmGeImpCircArc& data = Data(*this);
    firstDeriv = (data.Perp() * std::cos(angle) - data.ref * std::sin(angle)) * data.radius;
    return data.At(angle);
}

double TmGeCircArc3d::length() const { return length(Data(*this).start, Data(*this).end); }

double TmGeCircArc3d::length(double fromAngle, double toAngle) const {
    return std::fabs(Data(*this).radius) * std::fabs(toAngle - fromAngle);
}

bool TmGeCircArc3d::isOn(const TmGePoint3d& point, const TmGeTol& tol) const { return Data(*this).IsOn(point, tol); }

bool TmGeCircArc3d::intersectWith(const TmGeLinearEnt3d& line, int& count, TmGePoint3d& point1, TmGePoint3d& point2,
                                  const TmGeTol& tol) const {
    const TmGeImpCircArc& arc = Data(*this);
    const auto& linear = TmGeImpAccess::Of<TmGeImpLinear>(line);
    const Points candidates = CircleMeetsLine(arc, linear, tol);
    Points kept;
    for (int i = 0; i < candidates.count; ++i) {
        const TmGePoint3d& p = candidates.at[i];
        if (arc.InSweep(p, tol) && linear.Reaches(linear.ParamOf(p), tol))
            kept.Add(p);
    }
    return Report(kept, count, point1, point2);
}

bool TmGeCircArc3d::intersectWith(const TmGeCircArc3d& arc, int& count, TmGePoint3d& point1, TmGePoint3d& point2,
                                  const TmGeTol& tol) const {
    const TmGeImpCircArc& a = Data(*this);
    const TmGeImpCircArc& b = Data(arc);
    const Points candidates = CircleMeetsCircle(a, b, tol);
    Points kept;
    for (int i = 0; i < candidates.count; ++i) {
        const TmGePoint3d& p = candidates.at[i];
        if (a.InSweep(p, tol) && b.IsOn(p, tol))
            kept.Add(p);
    }
    return Report(kept, count, point1, point2);
}

TmGeCircArc3d* TmGeCircArc3d::copy() const { return new TmGeCircArc3d(*this); }
