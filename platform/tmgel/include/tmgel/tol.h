// Tolerances, status codes and entity ids of the geometry library.
#pragma once

namespace TmGe {

// Status of a construction that may meet degenerate input.
enum ErrorCondition {
    kOk = 0,
    kNonCoplanarGeometry,
    kDegenerateGeometry,  // coincident or collinear points, zero-length directions
};

// Run-time type of a geometry entity.
enum EntityId {
    kEntity3d,
    kCurve3d,
    kLinearEnt3d,
    kLine3d,
    kLineSeg3d,
    kRay3d,
    kCircArc3d,
    kEllipArc3d,
    kNurbCurve3d,
    kOffsetCurve3d,
    kSurface,
    kPlane,
    kNurbSurface,
};

}  // namespace TmGe

// Two points are equal when their distance does not exceed equalPoint; two vectors when the
// length of their difference does not exceed equalVector, which also bounds the sine of the
// angle in parallel tests and the length of a vector taken as zero. Bounds are inclusive.
// A default tolerance is the platform's general one: 1e-4 for both.
class TmGeTol {
public:
    constexpr TmGeTol() = default;
    constexpr TmGeTol(double equalPoint, double equalVector) : m_equalPoint(equalPoint), m_equalVector(equalVector) {}

    constexpr double equalPoint() const { return m_equalPoint; }
    constexpr double equalVector() const { return m_equalVector; }
    constexpr void setEqualPoint(double value) { m_equalPoint = value; }
    constexpr void setEqualVector(double value) { m_equalVector = value; }

private:
    double m_equalPoint = 1e-4;
    double m_equalVector = 1e-4;
};

struct TmGeContext {
    // The library's global default, used wherever a caller names no tolerance for normalising.
    static TmGeTol gTol;
};

// Tolerance handed along when polyline vertices are added.
extern const TmGeTol gDefPolTol;
// Tolerance with which parameter values of kind point or vector are compared.
extern const TmGeTol gPvTol;
