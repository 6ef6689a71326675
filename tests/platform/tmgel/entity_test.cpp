// Entities as values: in-place storage, copies, kinds, offset curves and the placeholder classes.
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "expect.h"

using namespace tmgeltest;

namespace {

// The platform's geometry value holds these in three 64-bit words.
static_assert(sizeof(TmGePoint3d) == 24 && sizeof(TmGeVector3d) == 24);
// An upper bound is enough, because a smaller object still fits in three words.
// LiveInZeroedStorage builds eight of these classes in a 24-byte buffer, so a class that grew past
// 24 bytes would write beyond its end.
static_assert(sizeof(TmGeLineSeg3d) <= 24 && sizeof(TmGeCircArc3d) <= 24 && sizeof(TmGeEllipArc3d) <= 24);
static_assert(sizeof(TmGeNurbCurve3d) <= 24 && sizeof(TmGeLine3d) <= 24 && sizeof(TmGeRay3d) <= 24);
static_assert(sizeof(TmGePlane) <= 24 && sizeof(TmGeNurbSurface) <= 24 && sizeof(TmGeOffsetCurve3d) <= 24);

// Takes a T through its life in caller-owned memory: default construction, assignment, one change,
// destruction. T needs a default constructor, and id is compared with the default-made object,
// before value is assigned to it.
template <class T>
void LiveInZeroedStorage(const T& value, TmGe::EntityId id) {
    // An array of unsigned char has an alignment of 1 by itself. Placement new needs an address
    // aligned for T, which alignas(8) gives to classes made of 64-bit words.
    alignas(8) unsigned char storage[24];
    // Filling comes before construction, so the constructor starts from known bytes instead of
    // whatever the stack held.
    std::memset(storage, 0, sizeof storage);
    T* held = new (storage) T();
    EXPECT_EQ(held->type(), id);
    *held = value;
    // Equality is checked before the move below, since value itself is not moved.
    EXPECT_TRUE(held->isEqualTo(value));
    // Nothing is compared after this. The step makes the object change once while it sits in the
    // buffer, so that the destructor runs on a changed object and not just on a freshly assigned
    // one.
    held->transformBy(TmGeMatrix3d::translation(TmGeVector3d(1, 2, 3)));
    // The array going out of scope would not run ~T, and delete must not be used on memory that
    // did not come from new, so the destructor is called by hand.
    held->~T();
}

// The segment, ellipse and line values differ from what their default constructors make, so for
// them the equality check in the helper depends on the assignment. The two NURBS classes are
// passed default-made.
TEST(TmGeEntity, ClassesLiveInZeroedStorage) {
    LiveInZeroedStorage(TmGeLineSeg3d(TmGePoint3d(1, 2, 3), TmGePoint3d(4, 5, 6)), TmGe::kLineSeg3d);
    // The three points lie on the unit circle about the origin and not on one line, so they fix a
    // circle.
    LiveInZeroedStorage(TmGeCircArc3d(TmGePoint3d(1, 0, 0), TmGePoint3d(0, 1, 0), TmGePoint3d(-1, 0, 0)), TmGe::kCircArc3d);
    LiveInZeroedStorage(TmGeEllipArc3d(TmGePoint3d(), TmGeVector3d::kYAxis, TmGeVector3d::kZAxis, 3, 2, 0, 1),
                        TmGe::kEllipArc3d);
    LiveInZeroedStorage(TmGeNurbCurve3d(), TmGe::kNurbCurve3d);
    LiveInZeroedStorage(TmGeLine3d(TmGePoint3d(1, 1, 1), TmGeVector3d::kZAxis), TmGe::kLine3d);
    LiveInZeroedStorage(TmGeRay3d(TmGePoint3d(1, 1, 1), TmGeVector3d::kZAxis), TmGe::kRay3d);
    LiveInZeroedStorage(TmGePlane(TmGePoint3d(1, 1, 1), TmGeVector3d::kXAxis), TmGe::kPlane);
    LiveInZeroedStorage(TmGeNurbSurface(), TmGe::kNurbSurface);
}

TEST(TmGeEntity, CopiesAreIndependentObjectsOfTheSameClass) {
    const TmGeCircArc3d arc(TmGePoint3d(1, 1, 0), TmGeVector3d::kZAxis, 2);
    // copy() hands back a heap object that the caller must delete. It is held by a base pointer
    // here, and type() must still answer with the class of the arc.
    TmGeEntity3d* copy = arc.copy();
    EXPECT_EQ(copy->type(), TmGe::kCircArc3d);
    EXPECT_TRUE(copy->isEqualTo(arc));
    // Moves the copy's center to (1,1,1). The arc's center is read again below to show that it
    // stayed at (1,1,0).
    copy->translateBy(TmGeVector3d(0, 0, 1));
    EXPECT_FALSE(copy->isEqualTo(arc));
    EXPECT_EQ(arc.center(), TmGePoint3d(1, 1, 0));
    delete copy;

    TmGeLineSeg3d a(TmGePoint3d(), TmGePoint3d(1, 0, 0));
    // Copy construction is tested by changing b and reading a. Assignment follows, after which a
    // must end where b ends, at (0,1,0).
    TmGeLineSeg3d b = a;
    b.set(TmGePoint3d(), TmGePoint3d(0, 1, 0));
    EXPECT_EQ(a.endPoint(), TmGePoint3d(1, 0, 0));
    a = b;
    // Self-assignment must keep the value. An operator that let go of its own data before reading
    // the source would lose the end point checked on the next line.
    a = a;
    EXPECT_EQ(a.endPoint(), TmGePoint3d(0, 1, 0));
    EXPECT_FALSE(a.isEqualTo(TmGeLine3d(TmGePoint3d(), TmGeVector3d::kYAxis)));  // another class
}

// Copies share their data until one changes: every change to a copy, or to one of several
// default-made entities, must leave the others as they were.
TEST(TmGeEntity, AChangedCopyLeavesItsOriginalAlone) {
    // One row per changing operation. make must return a new, equal object on each call, because
    // the loop calls it twice and treats the second result as the reference for the first.
    struct Case {
        const char* name;
        std::function<TmGeEntity3d*()> make;
        std::function<void(TmGeEntity3d&)> change;
    };
    // The three points share z = 3 and are not on one line, so they can define both a circle and a
    // plane. From a to b is (3,4,0), a segment of length 5.
    const TmGePoint3d a(1, 2, 3);
    const TmGePoint3d b(4, 6, 3);
    const TmGePoint3d c(1, 9, 3);
    // The points are captured by value. The lambda returns a pointer to the derived class, which
    // std::function converts to the TmGeEntity3d* that Case asks for.
    const auto seg = [=] { return new TmGeLineSeg3d(a, b); };
    const auto arc = [=] { return new TmGeCircArc3d(a, b, c); };
    // Each static_cast relies on the make function of the same row and is not checked at run time,
    // so a new row must pair a change with a class that has it. The change must also alter the
    // entity at zero tolerance, or the first expectation in the loop fails.
    const Case cases[] = {
        {"transformBy", seg, [](TmGeEntity3d& e) { e.transformBy(TmGeMatrix3d::rotation(1, TmGeVector3d::kZAxis)); }},
        {"translateBy", arc, [](TmGeEntity3d& e) { e.translateBy(TmGeVector3d(0, 0, 1)); }},
        {"mirror", [] { return new TmGePlane(TmGePoint3d(0, 0, 1), TmGeVector3d(1, 1, 1)); },
         [](TmGeEntity3d& e) { e.mirror(TmGePlane()); }},
        {"setInterval", arc, [](TmGeEntity3d& e) { static_cast<TmGeCurve3d&>(e).setInterval(TmGeInterval(0, 1)); }},
        {"reverseParam", seg, [](TmGeEntity3d& e) { static_cast<TmGeCurve3d&>(e).reverseParam(); }},
        {"segment set", seg, [=](TmGeEntity3d& e) { static_cast<TmGeLineSeg3d&>(e).set(c, a); }},
        {"line set", [] { return new TmGeLine3d(); }, [=](TmGeEntity3d& e) { static_cast<TmGeLine3d&>(e).set(a, b); }},
        {"ray set", [] { return new TmGeRay3d(); }, [=](TmGeEntity3d& e) { static_cast<TmGeRay3d&>(e).set(a, b - a); }},
        {"arc set", [] { return new TmGeCircArc3d(); },
         [=](TmGeEntity3d& e) { static_cast<TmGeCircArc3d&>(e).set(a, TmGeVector3d::kXAxis, 2); }},
        {"arc setRadius", arc, [](TmGeEntity3d& e) { static_cast<TmGeCircArc3d&>(e).setRadius(7); }},
        {"arc setAngles", arc, [](TmGeEntity3d& e) { static_cast<TmGeCircArc3d&>(e).setAngles(1, 2); }},
        {"plane set", [] { return new TmGePlane(); },
         [=](TmGeEntity3d& e) { static_cast<TmGePlane&>(e).set(a, b, c); }},
        {"ellipse reverseParam", [] { return new TmGeEllipArc3d(); },
         [](TmGeEntity3d& e) { static_cast<TmGeCurve3d&>(e).reverseParam(); }},
        {"offset transformBy", [=] { return new TmGeOffsetCurve3d(TmGeLineSeg3d(a, b), TmGeVector3d::kZAxis, 1); },
         [](TmGeEntity3d& e) { e.translateBy(TmGeVector3d(1, 0, 0)); }},
    };
    // With both tolerances at zero, a small leaked change cannot pass as equal.
    const TmGeTol exact(0, 0);
    for (const Case& test : cases) {
        std::unique_ptr<TmGeEntity3d> original(test.make());
        // The sibling comes from make and not from copy(), and is never changed. It shows what the
        // original should still look like, and would itself go wrong if default-made objects
        // shared data that a change wrote to.
        std::unique_ptr<TmGeEntity3d> sibling(test.make());
        std::unique_ptr<TmGeEntity3d> copy(original->copy());
        test.change(*copy);
        EXPECT_FALSE(copy->isEqualTo(*original, exact)) << test.name;
        EXPECT_TRUE(original->isEqualTo(*sibling, exact)) << test.name;
        // The other way round: the original changes, the copy stays.
        copy.reset(original->copy());
        // The copy was taken anew from the original while that was still unchanged. From here on
        // the original differs from the sibling, so the copy is the one to compare.
        test.change(*original);
        EXPECT_TRUE(copy->isEqualTo(*sibling, exact)) << test.name;
    }
}

TEST(TmGeEntity, KindsFollowTheClassTree) {
    struct Case {
        // A reference member, so each row points at one of the locals below. They are declared
        // before the table and outlive it.
        const TmGeEntity3d& entity;
        TmGe::EntityId id;
        bool kind;
    };
    const TmGeLineSeg3d seg;
    const TmGeCircArc3d arc;
    const TmGePlane plane;
    const TmGeOffsetCurve3d offset(seg, TmGeVector3d::kZAxis, 1);
    // An entity is of its own kind and of the kinds above it, but not of a neighbouring class: the
    // segment counts as kLinearEnt3d and kCurve3d, but not as kLine3d. The offset curve is a curve
    // even when its base is a segment.
    const Case cases[] = {
        {seg, TmGe::kEntity3d, true},     {seg, TmGe::kCurve3d, true},       {seg, TmGe::kLinearEnt3d, true},
        {seg, TmGe::kLineSeg3d, true},    {seg, TmGe::kLine3d, false},       {seg, TmGe::kSurface, false},
        {arc, TmGe::kCurve3d, true},      {arc, TmGe::kLinearEnt3d, false},  {plane, TmGe::kSurface, true},
        {plane, TmGe::kCurve3d, false},   {offset, TmGe::kCurve3d, true},    {offset, TmGe::kOffsetCurve3d, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.entity.isKindOf(c.id), c.kind) << c.entity.type() << " " << c.id;
}

TEST(TmGeEntity, OffsetCurveRebuiltFromItsParts) {
    // The fresh offset curve of the platform's geometry value.
    const TmGeOffsetCurve3d fresh(TmGeLine3d::kXAxis, TmGeVector3d::kZAxis, 0.0);
    TmGeInterval interval;
    fresh.getInterval(interval);
    // The range follows the base curve: over an endless line the offset curve has no bound on
    // either side.
    EXPECT_FALSE(interval.isBoundedBelow() || interval.isBoundedAbove());
    EXPECT_TRUE(fresh.paramDirection());
    EXPECT_EQ(fresh.transformation(), TmGeMatrix3d::kIdentity);
    EXPECT_TRUE(fresh.curve().isEqualTo(TmGeLine3d::kXAxis));

    // The normal is given with length 3 and read back below as the unit Z axis, while the distance
    // stays 2.5, so the normal's length does not scale the offset.
    TmGeOffsetCurve3d source(TmGeLineSeg3d(TmGePoint3d(), TmGePoint3d(10, 0, 0)), TmGeVector3d(0, 0, 3), 2.5);
    // Reversing negates the bounds and swaps them, so the segment's range from 0 to 1 becomes -1
    // to 0.
    source.reverseParam();
    source.getInterval(interval);
    EXPECT_EQ(interval.lowerBound(), -1.0);
    EXPECT_EQ(interval.upperBound(), 0.0);
    // The new range is given in the reversed parameters and lies inside -1 to 0.
    EXPECT_TRUE(source.setInterval(TmGeInterval(-0.8, -0.2, 1e-12)));
    source.transformBy(TmGeMatrix3d::rotation(kPi / 2, TmGeVector3d::kZAxis));
    source.translateBy(TmGeVector3d(1, 0, 0));
    EXPECT_EQ(source.offsetDistance(), 2.5);
    EXPECT_EQ(source.normal(), TmGeVector3d::kZAxis);
    EXPECT_FALSE(source.paramDirection());

    // Copy through the reading operations: a new curve over a copy of the base curve.
    TmGeInterval sourceInterval(1e-12);
    source.getInterval(sourceInterval);
    // curve() gives the base without the offset curve's own transformation, which is why that is
    // applied separately below. The copy belongs to this test, and the cast is needed because the
    // result is held as a TmGeCurve3d.
    TmGeCurve3d* base = static_cast<TmGeCurve3d*>(source.curve().copy());
    TmGeOffsetCurve3d rebuilt(*base, source.normal(), source.offsetDistance());
    // The direction has to be restored before the interval. The saved range, -0.8 to -0.2, has
    // meaning only on the reversed curve; an unreversed one runs from 0 to 1.
    if (!source.paramDirection())
        rebuilt.reverseParam();
    rebuilt.setInterval(sourceInterval);
    rebuilt.transformBy(source.transformation());
    EXPECT_TRUE(rebuilt.isEqualTo(source, TmGeTol(1e-12, 1e-12)));
    delete base;  // the rebuilt curve keeps its own copy
    EXPECT_TRUE(rebuilt.curve().isEqualTo(source.curve()));
    // The rotation was applied to the source first, so it stands on the right of the product. As a
    // check, (1,0,0) turns to (0,1,0) and then moves to (1,1,0).
    const TmGeMatrix3d expected =
        TmGeMatrix3d::translation(TmGeVector3d(1, 0, 0)) * TmGeMatrix3d::rotation(kPi / 2, TmGeVector3d::kZAxis);
    EXPECT_TRUE(Near(rebuilt.transformation(), expected));
}

TEST(TmGeEntity, EllipseAndNurbsConstructCopyAndTransform) {
    // The major axis is given with length 2 but read back as a unit vector, and the radius stays
    // 3. The quarter turn takes the center from (1,0,0) to (0,1,0), X to Y, and Y to -X.
    TmGeEllipArc3d ellipse(TmGePoint3d(1, 0, 0), TmGeVector3d(2, 0, 0), TmGeVector3d(0, 1, 0), 3, 2, 0, kPi);
    ellipse.transformBy(TmGeMatrix3d::rotation(kPi / 2, TmGeVector3d::kZAxis));
    EXPECT_TRUE(Near(ellipse.center(), TmGePoint3d(0, 1, 0)));
    EXPECT_TRUE(Near(ellipse.majorAxis(), TmGeVector3d(0, 1, 0)));
    EXPECT_TRUE(Near(ellipse.minorAxis(), TmGeVector3d(-1, 0, 0)));
    EXPECT_NEAR(ellipse.majorRadius(), 3, kExact);
    EXPECT_NEAR(ellipse.minorRadius(), 2, kExact);
    // Target axes of length 2 make this a scaling by 2, so the major radius goes from 3 to 6.
    ellipse.transformBy(TmGeMatrix3d::alignCoordSys(TmGePoint3d(), TmGeVector3d::kXAxis, TmGeVector3d::kYAxis,
                                                    TmGeVector3d::kZAxis, TmGePoint3d(), TmGeVector3d(2, 0, 0),
                                                    TmGeVector3d(0, 2, 0), TmGeVector3d(0, 0, 2)));
    EXPECT_NEAR(ellipse.majorRadius(), 6, kExact);
    TmGeEllipArc3d* copy = ellipse.copy();
    // Reversal negates and swaps the angles: 0 to pi becomes -pi to 0. The ellipse it was copied
    // from must keep its start at 0.
    copy->reverseParam();
    EXPECT_EQ(copy->startAng(), -kPi);
    EXPECT_EQ(copy->endAng(), 0.0);
    EXPECT_EQ(ellipse.startAng(), 0.0);
    delete copy;
    EXPECT_EQ(TmGeEllipArc3d().majorRadius(), 1.0);

    TmGeNurbCurve3d curve;
    curve.transformBy(TmGeMatrix3d::translation(TmGeVector3d(1, 1, 1)));
    TmGeEntity3d* curveCopy = curve.copy();
    EXPECT_TRUE(curveCopy->isEqualTo(curve));
    // A default-made NURBS curve refuses an interval and says so by returning false, although it
    // accepted the transformation above.
    EXPECT_FALSE(curve.setInterval(TmGeInterval(0, 1)));
    delete curveCopy;
    // The temporary surface is gone at the end of this statement; its copy lives on until the
    // delete.
    TmGeEntity3d* surface = TmGeNurbSurface().copy();
    EXPECT_EQ(surface->type(), TmGe::kNurbSurface);
    delete surface;
}

TEST(TmGeIntervalTest, Bounds) {
    const TmGeInterval open;
    EXPECT_FALSE(open.isBoundedBelow() || open.isBoundedAbove());
    EXPECT_EQ(open.tolerance(), 1e-12);
    // Bounds given in the wrong order are sorted, so 3 and 1 give a lower bound of 1. The third
    // argument is the tolerance for comparing: a lower bound off by 1e-7 is equal within 1e-6, one
    // off by 1e-5 is not.
    const TmGeInterval swapped(3, 1, 1e-6);
    EXPECT_EQ(swapped.lowerBound(), 1);
    EXPECT_EQ(swapped.upperBound(), 3);
    EXPECT_TRUE(swapped.isBounded());
    EXPECT_TRUE(swapped.isEqualTo(TmGeInterval(1 + 1e-7, 3)));
    EXPECT_FALSE(swapped.isEqualTo(TmGeInterval(1 + 1e-5, 3)));
    TmGeInterval below;
    // Setting one bound leaves the other side open.
    below.setLower(2.0);
    EXPECT_TRUE(below.isBoundedBelow() && !below.isBoundedAbove());
    EXPECT_EQ(below.lowerBound(), 2.0);
    EXPECT_FALSE(below.isEqualTo(swapped));
}

}  // namespace
