// The data behind the entity classes. Each entity points to one of these; copies of an entity
// share it, and an entity about to change it first gets a clone of its own while others share
// it, so entities are plain values to their users.
#pragma once

#include <atomic>
#include <cstddef>
#include <limits>
#include <numbers>

#include "tmgel/circarc3d.h"
#include "tmgel/elliparc3d.h"
#include "tmgel/interval.h"
#include "tmgel/linearent3d.h"
#include "tmgel/matrix3d.h"
#include "tmgel/nurbs.h"
#include "tmgel/offsetcurve3d.h"
#include "tmgel/plane.h"

// Shared small helpers of the entity code.
namespace tmge {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Exact unit vector, or the zero vector for the zero vector.
TmGeVector3d UnitOrZero(const TmGeVector3d& v);
// How far from 1 the squared length of a unit vector, and from 0 the cosine between two square
// vectors, may be left by rounding alone.
constexpr double kRoundingSlack = 8 * std::numeric_limits<double>::epsilon();
// The unit vector along `v` as an entity keeps it: one already of unit length is kept as it is,
// since made a unit once more its last bits would change, and an entity saved and read back
// would no longer be the one that was saved. A vector with no direction that a unit vector
// keeps (zero, too short or too long for its square to be worked out, not finite) gives the
// zero vector. Either way the result is one this function keeps.
TmGeVector3d SettledUnit(const TmGeVector3d& v);
// Whether three points span a plane under tol: none coincide, and the sine of the angle at
// the first is above tol.equalVector().
bool SpanPlane(const TmGePoint3d& p1, const TmGePoint3d& p2, const TmGePoint3d& p3, const TmGeTol& tol);
// The sign of the determinant of the matrix's linear part: -1, 0 or 1.
int Orientation(const TmGeMatrix3d& m);
bool MatricesEqual(const TmGeMatrix3d& a, const TmGeMatrix3d& b, double tol);

}  // namespace tmge

namespace tmge {

// Blocks for entity data, kept per thread for reuse: drawings copy their lines and arcs many
// times over. Blocks above the cached sizes come from the heap as they are.
void* TakeBlock(std::size_t size);
void GiveBlock(void* block, std::size_t size);

}  // namespace tmge

struct TmGeImpEntity3d {
    static void* operator new(std::size_t size) { return tmge::TakeBlock(size); }
    static void operator delete(void* block, std::size_t size) { tmge::GiveBlock(block, size); }

    TmGeImpEntity3d() = default;
    // A clone, and data assigned from other data, keep their own owners.
    TmGeImpEntity3d(const TmGeImpEntity3d&) {}
    TmGeImpEntity3d& operator=(const TmGeImpEntity3d&) { return *this; }
    virtual ~TmGeImpEntity3d() = default;
    virtual TmGe::EntityId type() const = 0;
    virtual TmGeImpEntity3d* clone() const = 0;
    virtual void transformBy(const TmGeMatrix3d& m) = 0;
    // other is of the same type.
    virtual bool isEqualTo(const TmGeImpEntity3d& other, const TmGeTol& tol) const = 0;

    // The entities holding this data. Counted atomically: copies of one entity may live on
    // different threads.
    std::atomic<int> owners{1};
};

struct TmGeImpCurve3d : TmGeImpEntity3d {
    virtual TmGeInterval interval() const = 0;
    virtual bool setInterval(const TmGeInterval& interval) = 0;
    virtual void reverseParam() = 0;
};

namespace tmge {

// Adds an owner to data held elsewhere.
inline TmGeImpEntity3d* Share(TmGeImpEntity3d* imp) {
    if (imp)
        imp->owners.fetch_add(1, std::memory_order_relaxed);
    return imp;
}

// The data of default-made entities of the class Entity, made from args once and shared by all
// of them. Never released: entities may still be made and copied while the process ends.
template <class Entity, class Imp, class... Args>
TmGeImpEntity3d* SharedDefault(const Args&... args) {
    static TmGeImpEntity3d* const kData = new Imp(args...);
    return Share(kData);
}

}  // namespace tmge

// Gives the classes' own code access to the data of any entity: the data of an entity reached
// for change is that entity's own.
struct TmGeImpAccess {
    template <class Imp>
    static Imp& Of(TmGeEntity3d& entity) {
        return *static_cast<Imp*>(entity.OwnImp());
    }
    template <class Imp>
    static const Imp& Of(const TmGeEntity3d& entity) {
        return *static_cast<const Imp*>(entity.m_imp);
    }
};

// A line (unit direction, unbounded), a ray (unit direction, parameter from 0) or a segment
// (direction = end - start, parameter 0 to 1).
struct TmGeImpLinear final : TmGeImpCurve3d {
    TmGeImpLinear(TmGe::EntityId kind, const TmGePoint3d& point, const TmGeVector3d& direction);

    TmGe::EntityId type() const override { return kind; }
    TmGeImpEntity3d* clone() const override { return new TmGeImpLinear(*this); }
    void transformBy(const TmGeMatrix3d& m) override;
    bool isEqualTo(const TmGeImpEntity3d& other, const TmGeTol& tol) const override;
    TmGeInterval interval() const override;
    bool setInterval(const TmGeInterval& interval) override;
    void reverseParam() override;

    bool boundedBelow() const { return kind != TmGe::kLine3d; }
    bool boundedAbove() const { return kind == TmGe::kLineSeg3d; }
    TmGePoint3d At(double param) const { return point + dir * param; }
    double ParamOf(const TmGePoint3d& p) const;
    double Clamp(double param) const;
    // Whether param lies within the bounds, or outside them by no more than tol.equalPoint() of length.
    bool Reaches(double param, const TmGeTol& tol) const;

    TmGe::EntityId kind;
    TmGePoint3d point;
    TmGeVector3d dir;
};

struct TmGeImpCircArc final : TmGeImpCurve3d {
    TmGe::EntityId type() const override { return TmGe::kCircArc3d; }
    TmGeImpEntity3d* clone() const override { return new TmGeImpCircArc(*this); }
    void transformBy(const TmGeMatrix3d& m) override;
    bool isEqualTo(const TmGeImpEntity3d& other, const TmGeTol& tol) const override;
    TmGeInterval interval() const override;
    bool setInterval(const TmGeInterval& interval) override;
    void reverseParam() override;

    TmGeVector3d Perp() const { return normal.crossProduct(ref); }
    TmGePoint3d At(double angle) const;
    // Angle of a point's projection into the plane, 0 up to 2 pi.
    double AngleOf(const TmGePoint3d& p) const;
    // Whether a point of the full circle lies within the arc's angles (its ends within tol).
    bool InSweep(const TmGePoint3d& p, const TmGeTol& tol) const;
    bool IsOn(const TmGePoint3d& p, const TmGeTol& tol) const;
    void SetAngles(double startAngle, double endAngle);

    TmGePoint3d center;
    TmGeVector3d normal = TmGeVector3d::kZAxis;
    TmGeVector3d ref = TmGeVector3d::kXAxis;
    double radius = 1.0;
    double start = 0.0;
    double end = tmge::kTwoPi;
};

struct TmGeImpEllipArc final : TmGeImpCurve3d {
    TmGe::EntityId type() const override { return TmGe::kEllipArc3d; }
    TmGeImpEntity3d* clone() const override { return new TmGeImpEllipArc(*this); }
    void transformBy(const TmGeMatrix3d& m) override;
    bool isEqualTo(const TmGeImpEntity3d& other, const TmGeTol& tol) const override;
    TmGeInterval interval() const override;
    bool setInterval(const TmGeInterval& interval) override;
    void reverseParam() override;

    TmGePoint3d center;
    TmGeVector3d majorAxis = TmGeVector3d::kXAxis;
    TmGeVector3d minorAxis = TmGeVector3d::kYAxis;
    double majorRadius = 1.0;
    double minorRadius = 1.0;
    double start = 0.0;
    double end = tmge::kTwoPi;
};

struct TmGeImpOffsetCurve final : TmGeImpCurve3d {
    TmGeImpOffsetCurve(const TmGeCurve3d& base, const TmGeVector3d& normal, double distance);
    TmGeImpOffsetCurve(const TmGeImpOffsetCurve& other);
    TmGeImpOffsetCurve& operator=(const TmGeImpOffsetCurve&) = delete;
    ~TmGeImpOffsetCurve() override;

    TmGe::EntityId type() const override { return TmGe::kOffsetCurve3d; }
    TmGeImpEntity3d* clone() const override { return new TmGeImpOffsetCurve(*this); }
    void transformBy(const TmGeMatrix3d& m) override;
    bool isEqualTo(const TmGeImpEntity3d& other, const TmGeTol& tol) const override;
    TmGeInterval interval() const override { return range; }
    bool setInterval(const TmGeInterval& interval) override;
    void reverseParam() override;

    TmGeCurve3d* base;
    TmGeVector3d normal;
    double distance;
    TmGeInterval range;
    bool sameDirection = true;
    TmGeMatrix3d transformation;
};

// NURBS curves and surfaces carry no geometry here.
struct TmGeImpNurbCurve final : TmGeImpCurve3d {
    TmGe::EntityId type() const override { return TmGe::kNurbCurve3d; }
    TmGeImpEntity3d* clone() const override { return new TmGeImpNurbCurve(*this); }
    void transformBy(const TmGeMatrix3d&) override {}
    bool isEqualTo(const TmGeImpEntity3d&, const TmGeTol&) const override { return true; }
    TmGeInterval interval() const override { return TmGeInterval(0.0, 0.0); }
    bool setInterval(const TmGeInterval&) override { return false; }
    void reverseParam() override {}
};

struct TmGeImpNurbSurface final : TmGeImpEntity3d {
    TmGe::EntityId type() const override { return TmGe::kNurbSurface; }
    TmGeImpEntity3d* clone() const override { return new TmGeImpNurbSurface(*this); }
    void transformBy(const TmGeMatrix3d&) override {}
    bool isEqualTo(const TmGeImpEntity3d&, const TmGeTol&) const override { return true; }
};

struct TmGeImpPlane final : TmGeImpEntity3d {
    TmGe::EntityId type() const override { return TmGe::kPlane; }
    TmGeImpEntity3d* clone() const override { return new TmGeImpPlane(*this); }
    void transformBy(const TmGeMatrix3d& m) override;
    bool isEqualTo(const TmGeImpEntity3d& other, const TmGeTol& tol) const override;

    TmGePoint3d origin;
    TmGeVector3d normal = TmGeVector3d::kZAxis;
};
