/*
 * Keeps an offset curve as a description: a private copy of the base curve, a plane normal, a
 * distance, an interval, a direction flag and a matrix. Transforming, trimming and reversing
 * change only the last three and leave the base curve as it was copied. The public class reads
 * this data through its accessors.
 */
#include "tmgel/offsetcurve3d.h"

#include <cmath>

#include "imp.h"

namespace {

const TmGeImpOffsetCurve& Data(const TmGeEntity3d& e) { return TmGeImpAccess::Of<TmGeImpOffsetCurve>(e); }

TmGeInterval IntervalOf(const TmGeCurve3d& curve) {
    TmGeInterval interval;
    curve.getInterval(interval);
    return interval;
}

}  // namespace

// The base is copied, so later changes to the caller's curve do not reach this one. The interval
// starts as the base curve's own.
TmGeImpOffsetCurve::TmGeImpOffsetCurve(const TmGeCurve3d& baseCurve, const TmGeVector3d& planeNormal,
                                       double offsetDistance)
    : base(static_cast<TmGeCurve3d*>(baseCurve.copy())),
      normal(tmge::SettledUnit(planeNormal)),
      distance(offsetDistance),
      range(IntervalOf(baseCurve)) {}

// The destructor deletes `base`, so a copy needs a base curve of its own; sharing the pointer
// would delete it twice.
TmGeImpOffsetCurve::TmGeImpOffsetCurve(const TmGeImpOffsetCurve& other)
    : TmGeImpCurve3d(other),
      base(static_cast<TmGeCurve3d*>(other.base->copy())),
      normal(other.normal),
      distance(other.distance),
      range(other.range),
      sameDirection(other.sameDirection),
      transformation(other.transformation) {}

TmGeImpOffsetCurve::~TmGeImpOffsetCurve() { delete base; }

// Multiplying from the left makes the new transform act after those already gathered.
void TmGeImpOffsetCurve::transformBy(const TmGeMatrix3d& m) { transformation = m * transformation; }

// The cast is unchecked: `other` must already be known to hold offset curve data.
bool TmGeImpOffsetCurve::isEqualTo(const TmGeImpEntity3d& other, const TmGeTol& tol) const {
    const auto& o = static_cast<const TmGeImpOffsetCurve&>(other);
    return base->isEqualTo(*o.base, tol) && normal.isEqualTo(o.normal, tol) &&
           std::fabs(distance - o.distance) <= tol.equalPoint() && range.isEqualTo(o.range) &&
           sameDirection == o.sameDirection && tmge::MatricesEqual(transformation, o.transformation, tol.equalPoint());
}

bool TmGeImpOffsetCurve::setInterval(const TmGeInterval& interval) {
    range = interval;
    return true;
}

void TmGeImpOffsetCurve::reverseParam() {
    // The parameter t becomes -t: each bound turns into the other side's.
    sameDirection = !sameDirection;
    // Built separately because both old bounds are needed: [2, 5] becomes [-5, -2], and [2,
    // unbounded) becomes (unbounded, -2].
    TmGeInterval reversed(range.tolerance());
    if (range.isBoundedBelow())
        reversed.setUpper(-range.lowerBound());
    if (range.isBoundedAbove())
        reversed.setLower(-range.upperBound());
    range = reversed;
}

TmGeOffsetCurve3d::TmGeOffsetCurve3d(const TmGeCurve3d& baseCurve, const TmGeVector3d& planeNormal,
                                     double offsetDistance)
    : TmGeCurve3d(new TmGeImpOffsetCurve(baseCurve, planeNormal, offsetDistance)) {}

// The base curve without the gathered matrix; the reference is into this object's data and must
// not outlive it.
const TmGeCurve3d& TmGeOffsetCurve3d::curve() const { return *Data(*this).base; }
TmGeVector3d TmGeOffsetCurve3d::normal() const { return Data(*this).normal; }
double TmGeOffsetCurve3d::offsetDistance() const { return Data(*this).distance; }
bool TmGeOffsetCurve3d::paramDirection() const { return Data(*this).sameDirection; }
TmGeMatrix3d TmGeOffsetCurve3d::transformation() const { return Data(*this).transformation; }
TmGeOffsetCurve3d* TmGeOffsetCurve3d::copy() const { return new TmGeOffsetCurve3d(*this); }
