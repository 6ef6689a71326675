// The places of a long run's joints: the start of the reach moved back along a long line many
// tubes at once lands where moving it a tube at a time lands, to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fittings/fitrunjoints.h"

namespace {

struct Moved {
    double at = 0.0;
    int tubes = 0;
    int looks = 0;  // the leaps and single moves it took
};

// A tube at a time, while the place stays at `floor` or above, at most `most` tubes.
Moved OneByOne(double at, double floor, double lmax, int most) {
    Moved moved{at};
    while (moved.tubes < most) {
        const double back = RunJoints::TubeBack(moved.at, lmax);
        if (back < floor)
            break;
        moved.at = back;
        ++moved.tubes;
        ++moved.looks;
    }
    return moved;
}

// As the reach moves it: a leap where one is sure, else a tube.
Moved Leaping(double at, double floor, double lmax, int most) {
    Moved moved{at};
    while (moved.tubes < most) {
        ++moved.looks;
        double landing = 0.0;
        if (const int tubes = RunJoints::TubesToLeap(moved.at, floor, lmax, most - moved.tubes, landing)) {
            moved.at = landing;
            moved.tubes += tubes;
            continue;
        }
        const double back = RunJoints::TubeBack(moved.at, lmax);
        if (back < floor)
            break;
        moved.at = back;
        ++moved.tubes;
    }
    return moved;
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Starts across many powers of two, a floor at the line's start, below zero (a fitting's leg
// before the run's start) and high up; tube lengths whole, not whole, and a hair off whole, whose
// rounding on the grid of a long run's places goes either way by the parity of the place.
TEST(RunJointsTest, APlaceLeapsBackWhereItsTubesOneByOneTakeIt) {
    const double starts[] = {1e7 + 0.5, 12345678.9, 16777216.0, std::nextafter(16777216.0, 0.0), 4e9 + 0.25,
                             99999.999, 1999.5};
    const double floors[] = {1e-3, -750.0, 5e6, 8388608.0};
    const double lengths[] = {1000.0, 999.7, 1000.0 + std::ldexp(1.0, -30), 1000.0 + std::ldexp(3.0, -31), 0.25,
                              6000.0};
    const int mosts[] = {100000, 7};
    int cases = 0;
    for (const double start : starts)
        for (const double floor : floors)
            for (const double lmax : lengths)
                for (const int most : mosts) {
                    SCOPED_TRACE(::testing::Message() << std::hexfloat << "from " << start << " down to " << floor
                                                      << " by " << lmax << ", at most " << most);
                    const Moved one = OneByOne(start, floor, lmax, most);
                    const Moved leaping = Leaping(start, floor, lmax, most);
                    EXPECT_TRUE(SameBits(leaping.at, one.at)) << std::hexfloat << leaping.at << " " << one.at;
                    EXPECT_EQ(leaping.tubes, one.tubes);
                    // A long line is crossed in a few looks for every power of two it spans; the
                    // places before the run's start (a leg at most) a tube at a time.
                    EXPECT_LE(leaping.looks, 8 * 64 + std::max(0.0, -floor / lmax) + 1);
                    ++cases;
                }
    EXPECT_EQ(cases, 7 * 4 * 6 * 2);
    // 4e9 down to 1e-3 by 0.25: the cap of tubes, reached in leaps.
    EXPECT_EQ(Leaping(4e9 + 0.25, 1e-3, 0.25, 100000).tubes, 100000);
}

}  // namespace
