/*
 * Builds, multiplies, compares and inverts 4x4 transforms that act on column vectors, with the
 * translation in the last column. The setTo methods start from the identity and overwrite what
 * they need, so a zero rotation axis or mirror normal leaves the identity. The static makers run
 * the matching setTo method on a temporary and return it by value. One elimination routine does
 * the inverting; the value-returning form and the singularity test both go through it.
 */
#include "tmgel/matrix3d.h"

#include <cmath>
#include <utility>

#include "tmgel/plane.h"
#include "tmgel/vector3d.h"

// Initialised at compile time, so other static objects can read it during their own start-up.
constinit const TmGeMatrix3d TmGeMatrix3d::kIdentity;

namespace {

// Relative size below which a pivot or a determinant counts as zero.
constexpr double kSingular = 1e-12;

// Signed volume spanned by the three vectors: negative for a left-handed basis, 0 when they lie in
// one plane.
double Det3(const TmGeVector3d& a, const TmGeVector3d& b, const TmGeVector3d& c) {
    return a.dotProduct(b.crossProduct(c));
}

}  // namespace

// In A * B, B acts on a point first and A second. The sum goes into a separate matrix because the
// operands are read until the last entry, so m may be this same matrix.
TmGeMatrix3d TmGeMatrix3d::operator*(const TmGeMatrix3d& m) const {
    TmGeMatrix3d r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.entry[i][j] = entry[i][0] * m.entry[0][j] + entry[i][1] * m.entry[1][j] +
                            entry[i][2] * m.entry[2][j] + entry[i][3] * m.entry[3][j];
        }
    }
    return r;
}

TmGeMatrix3d& TmGeMatrix3d::operator*=(const TmGeMatrix3d& m) { return *this = *this * m; }

// Exact comparison without a tolerance: one rounding step in one entry makes the matrices unequal,
// and so does a NaN.
bool TmGeMatrix3d::operator==(const TmGeMatrix3d& m) const {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (entry[i][j] != m.entry[i][j])
                return false;
        }
    }
    return true;
}

TmGeMatrix3d& TmGeMatrix3d::setToIdentity() { return *this = TmGeMatrix3d(); }

TmGeMatrix3d& TmGeMatrix3d::setToTranslation(const TmGeVector3d& v) {
    setToIdentity();
    entry[0][3] = v.x;
    entry[1][3] = v.y;
    entry[2][3] = v.z;
    return *this;
}

// Rotates by `angle` in radians, counter-clockwise when the axis points at the viewer. With angle
// pi/2, axis (0,0,1) and center (1,0,0), R turns (1,0,0) into (0,1,0), so the last column becomes
// (1,-1,0); the point (2,0,0) then goes to (1,1,0), apart from rounding.
TmGeMatrix3d& TmGeMatrix3d::setToRotation(double angle, const TmGeVector3d& axis, const TmGePoint3d& center) {
    setToIdentity();
    const double len = axis.length();
    if (len == 0.0)
        return *this;
    // The formula below holds for a unit axis only, so the length of the caller's axis has no
    // influence.
    const TmGeVector3d k = axis * (1.0 / len);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    const double r[3][3] = {
        {t * k.x * k.x + c, t * k.x * k.y - s * k.z, t * k.x * k.z + s * k.y},
        {t * k.x * k.y + s * k.z, t * k.y * k.y + c, t * k.y * k.z - s * k.x},
        {t * k.x * k.z - s * k.y, t * k.y * k.z + s * k.x, t * k.z * k.z + c},
    };
    const double p[3] = {center.x, center.y, center.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            entry[i][j] = r[i][j];
        // The centre stays where it is: t = c - R c.
        entry[i][3] = p[i] - (r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2]);
    }
    return *this;
}

// Subtracts 2 n nT from the identity and adds 2 (n . p) n as translation, which needs a unit
// normal. For the plane z = 5 with normal (0,0,1), entry[2][2] becomes -1 and entry[2][3] becomes
// 10, so z = 2 goes to 8.
TmGeMatrix3d& TmGeMatrix3d::setToMirroring(const TmGePlane& plane) {
    setToIdentity();
    const TmGeVector3d n = plane.normal();
    if (n.lengthSqrd() == 0.0)
        return *this;
    const double nv[3] = {n.x, n.y, n.z};
    const double offset = 2.0 * n.dotProduct(plane.pointOnPlane().asVector());
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            entry[i][j] -= 2.0 * nv[i] * nv[j];
        entry[i][3] = offset * nv[i];
    }
    return *this;
}

// Maps the from-origin to the to-origin and each from-axis to its to-axis, lengths included: a
// from-axis of length 2 and a to-axis of length 6 stretch that direction by 3. The axes need not
// be perpendicular.
TmGeMatrix3d& TmGeMatrix3d::setToAlignCoordSys(const TmGePoint3d& fromOrigin, const TmGeVector3d& fromXAxis,
                                               const TmGeVector3d& fromYAxis, const TmGeVector3d& fromZAxis,
                                               const TmGePoint3d& toOrigin, const TmGeVector3d& toXAxis,
                                               const TmGeVector3d& toYAxis, const TmGeVector3d& toZAxis) {
    setToIdentity();
    const double det = Det3(fromXAxis, fromYAxis, fromZAxis);
    const double scale = fromXAxis.length() * fromYAxis.length() * fromZAxis.length();
    // Dividing out the axis lengths makes this a test of direction alone, so short axes are not
    // taken for flat ones. A from-basis that fails it keeps the identity as linear part, and the
    // result is a pure translation.
    if (std::fabs(det) > kSingular * scale) {
        // The inverse of the from-basis (its axes as columns) has the rows
        // (Y x Z, Z x X, X x Y) / det.
        const TmGeVector3d rows[3] = {fromYAxis.crossProduct(fromZAxis), fromZAxis.crossProduct(fromXAxis),
                                      fromXAxis.crossProduct(fromYAxis)};
        const double inv[3][3] = {{rows[0].x / det, rows[0].y / det, rows[0].z / det},
                                  {rows[1].x / det, rows[1].y / det, rows[1].z / det},
                                  {rows[2].x / det, rows[2].y / det, rows[2].z / det}};
        const double to[3][3] = {{toXAxis.x, toYAxis.x, toZAxis.x},
                                 {toXAxis.y, toYAxis.y, toZAxis.y},
                                 {toXAxis.z, toYAxis.z, toZAxis.z}};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                entry[i][j] = to[i][0] * inv[0][j] + to[i][1] * inv[1][j] + to[i][2] * inv[2][j];
        }
    }
    // The last column is still zero here, so this applies the linear part alone; the translation
    // is whatever then remains to reach toOrigin. Filling that column earlier would count it
    // twice.
    TmGePoint3d moved = fromOrigin;
    moved.transformBy(*this);
    const TmGeVector3d shift = toOrigin - moved;
    entry[0][3] = shift.x;
    entry[1][3] = shift.y;
    entry[2][3] = shift.z;
    return *this;
}

TmGeMatrix3d TmGeMatrix3d::translation(const TmGeVector3d& v) { return TmGeMatrix3d().setToTranslation(v); }

TmGeMatrix3d TmGeMatrix3d::rotation(double angle, const TmGeVector3d& axis, const TmGePoint3d& center) {
    return TmGeMatrix3d().setToRotation(angle, axis, center);
}

TmGeMatrix3d TmGeMatrix3d::mirroring(const TmGePlane& plane) { return TmGeMatrix3d().setToMirroring(plane); }

TmGeMatrix3d TmGeMatrix3d::alignCoordSys(const TmGePoint3d& fromOrigin, const TmGeVector3d& fromXAxis,
                                         const TmGeVector3d& fromYAxis, const TmGeVector3d& fromZAxis,
                                         const TmGePoint3d& toOrigin, const TmGeVector3d& toXAxis,
                                         const TmGeVector3d& toYAxis, const TmGeVector3d& toZAxis) {
    return TmGeMatrix3d().setToAlignCoordSys(fromOrigin, fromXAxis, fromYAxis, fromZAxis, toOrigin, toXAxis,
                                             toYAxis, toZAxis);
}

// Answers false and puts the identity in `result` for a singular matrix. The work is done on local
// copies, so `result` may be this matrix itself.
bool TmGeMatrix3d::inverse(TmGeMatrix3d& result) const {
    // Gauss-Jordan elimination with partial pivoting on [this | identity].
    double a[4][4];
    double largest = 0.0;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            a[i][j] = entry[i][j];
            largest = std::fmax(largest, std::fabs(a[i][j]));
        }
    }
    TmGeMatrix3d inv;
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row) {
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col]))
                pivot = row;
        }
        // The limit follows the largest entry: with 1000 as largest, a pivot of 1e-9 or less
        // counts as zero. The negated comparison also rejects a NaN pivot and the all-zero matrix.
        if (!(std::fabs(a[pivot][col]) > kSingular * largest)) {
            result = TmGeMatrix3d();
            return false;
        }
        std::swap(a[pivot], a[col]);
        std::swap(inv.entry[pivot], inv.entry[col]);
        const double scale = 1.0 / a[col][col];
        for (int j = 0; j < 4; ++j) {
            a[col][j] *= scale;
            inv.entry[col][j] *= scale;
        }
        for (int row = 0; row < 4; ++row) {
            if (row == col || a[row][col] == 0.0)
                continue;
            // Saved before the loop, because the step j == col overwrites a[row][col] while later
            // columns still need the factor.
            const double f = a[row][col];
            for (int j = 0; j < 4; ++j) {
                a[row][j] -= f * a[col][j];
                inv.entry[row][j] -= f * inv.entry[col][j];
            }
        }
    }
    result = inv;
    return true;
}

// A singular matrix gives the identity here with no sign of failure; callers that must know use
// the bool form or isSingular().
TmGeMatrix3d TmGeMatrix3d::inverse() const {
    TmGeMatrix3d result;
    inverse(result);
    return result;
}

bool TmGeMatrix3d::isSingular() const {
    TmGeMatrix3d result;
    return !inverse(result);
}
