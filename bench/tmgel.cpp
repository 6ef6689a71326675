// Costs of the geometry library's hot operations: matrix products, point transforms and
// line-arc intersections.
#include <benchmark/benchmark.h>

#include "tmgel/tmgel.h"

namespace {

// Measures single geometry calls on small fixed inputs built before the loop, with each result
// passed to DoNotOptimize so that the compiler cannot drop the call. The matrix benchmarks share
// this placement, a rotation about a slanted axis combined with a translation, so that they work
// on a general matrix and not on an identity.
TmGeMatrix3d Placement() {
    return TmGeMatrix3d::rotation(0.7, TmGeVector3d(1, 2, 3), TmGePoint3d(-4, 5, 6)) *
           TmGeMatrix3d::translation(TmGeVector3d(100, 0, -50));
}

void MatrixProduct(benchmark::State& state) {
    const TmGeMatrix3d a = Placement();
    TmGeMatrix3d b = TmGeMatrix3d::rotation(0.1, TmGeVector3d::kZAxis);
    for (auto _ : state) {
        // The product goes back into b, so each round needs the result of the one before and the
        // multiplications form a chain.
        benchmark::DoNotOptimize(b = a * b);
    }
}
BENCHMARK(MatrixProduct);

void MatrixInverse(benchmark::State& state) {
    const TmGeMatrix3d a = Placement();
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.inverse());
    }
}
BENCHMARK(MatrixInverse);

void PointTransform(benchmark::State& state) {
    const TmGeMatrix3d m = Placement();
    TmGePoint3d p(1, 2, 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.transformBy(m));
    }
}
BENCHMARK(PointTransform);

void VectorTransform(benchmark::State& state) {
    const TmGeMatrix3d m = Placement();
    TmGeVector3d v(1, 2, 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(v.transformBy(m));
    }
}
BENCHMARK(VectorTransform);

void LineMeetsCircle(benchmark::State& state) {
    const TmGeCircArc3d circle(TmGePoint3d(1, 2, 3), TmGeVector3d(0, 0, 1), 5);
    // The line lies in the circle's plane, z = 3. At x = 1 it is at y = 5.1, 3.1 above the centre
    // and within the radius of 5, so it crosses the circle twice.
    const TmGeLine3d line(TmGePoint3d(-10, 4, 3), TmGeVector3d(1, 0.1, 0));
    int count = 0;
    TmGePoint3d p1, p2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(circle.intersectWith(line, count, p1, p2));
    }
}
BENCHMARK(LineMeetsCircle);

void SegmentMeetsArc(benchmark::State& state) {
    const TmGeCircArc3d arc(TmGePoint3d(0, 0, 0), TmGeVector3d(0, 0, 1), TmGeVector3d(1, 0, 0), 5, 0, 3);
    // At y = 3 the full circle is met at x = 4 and x = -4, at angles of about 0.64 and 2.50. Both
    // lie within the arc's 0 to 3 and within the segment, so neither crossing is cut off.
    const TmGeLineSeg3d seg(TmGePoint3d(-10, 3, 0), TmGePoint3d(10, 3, 0));
    int count = 0;
    TmGePoint3d p1, p2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(arc.intersectWith(seg, count, p1, p2, TmGeTol(1e-8, 1e-8)));
    }
}
BENCHMARK(SegmentMeetsArc);

void LineMeetsLine(benchmark::State& state) {
    const TmGeLine3d a(TmGePoint3d(0, 0, 0), TmGeVector3d(1, 1, 0));
    // The lines are coplanar and cross at (1, 1, 0).
    const TmGeLine3d b(TmGePoint3d(0, 2, 0), TmGeVector3d(1, -1, 0));
    TmGePoint3d p;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.intersectWith(b, p));
    }
}
BENCHMARK(LineMeetsLine);

void ArcThroughThreePoints(benchmark::State& state) {
    TmGeCircArc3d arc;
    // The points are not collinear, so they fix one circle: centre (2, 2, 0), radius 2.
    const TmGePoint3d a(4, 2, 0), b(2, 4, 0), c(0, 2, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&arc.set(a, b, c));
    }
}
BENCHMARK(ArcThroughThreePoints);

}  // namespace
