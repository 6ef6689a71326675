// Comparisons of geometry values in tests, exact to a few ulps of the hand-computed numbers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <numbers>

#include "tmgel/tmgel.h"

namespace tmgeltest {

// Supplies the tests with constants, comparisons that report both values when they fail, and small
// helpers for moving points and reading exact bits.
constexpr double kPi = std::numbers::pi;
constexpr double kExact = 1e-12;

inline testing::AssertionResult Near(const TmGePoint3d& a, const TmGePoint3d& b, double tol = kExact) {
    // Measures the straight distance, not each coordinate. A NaN distance fails the comparison and
    // is reported as a failure.
    if (a.distanceTo(b) <= tol)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                       << b.y << ", " << b.z << ")";
}

inline testing::AssertionResult Near(const TmGeVector3d& a, const TmGeVector3d& b, double tol = kExact) {
    return Near(TmGePoint3d(a.x, a.y, a.z), TmGePoint3d(b.x, b.y, b.z), tol);
}

inline testing::AssertionResult Near(const TmGeMatrix3d& a, const TmGeMatrix3d& b, double tol = kExact) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Written as a negated <= so that a NaN entry counts as a mismatch; a plain > would
            // let it through.
            if (!(std::abs(a.entry[i][j] - b.entry[i][j]) <= tol))
                return testing::AssertionFailure() << "entry[" << i << "][" << j << "] " << a.entry[i][j] << " is not "
                                                   << b.entry[i][j];
        }
    }
    return testing::AssertionSuccess();
}

// The point is taken by value, so transformBy changes the local copy and the caller's point stays.
inline TmGePoint3d Moved(TmGePoint3d p, const TmGeMatrix3d& m) { return p.transformBy(m); }

// A vector's coordinates bit for bit, for values a document reads back.
inline std::array<std::uint64_t, 3> Bits(const TmGeVector3d& v) {
    // Comparing bits tells 0.0 from -0.0, which == does not.
    return {std::bit_cast<std::uint64_t>(v.x), std::bit_cast<std::uint64_t>(v.y), std::bit_cast<std::uint64_t>(v.z)};
}

}  // namespace tmgeltest
