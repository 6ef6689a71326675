/*
 * Pins the memory layout of SYSTEMTIME and shows that a fixed time answers both the UTC and the
 * local query until the platform is reset.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "win/eventlog.h"
#include "win/time.h"

namespace {

class Time : public ::testing::Test {
protected:
    // Drops a fixed time that an earlier test may have left behind.
    void SetUp() override { trm::ResetPlatform(); }
};

TEST_F(Time, LayoutIsEightWordsInDocumentedOrder) {
    const SYSTEMTIME time{2024, 3, 5, 15, 10, 20, 30, 400};
    WORD words[8];
    std::memcpy(words, &time, sizeof words);
    const WORD expected[8] = {2024, 3, 5, 15, 10, 20, 30, 400};
    EXPECT_EQ(std::memcmp(words, expected, sizeof words), 0);
}

TEST_F(Time, FixedTimeIsAnsweredByBothCallsUntilReset) {
    // The third value is the day of the week, passed as 0 and expected back as 4.
    trm::SetFixedTime({2024, 2, 0, 29, 23, 59, 58, 999});  // the day of the week is worked out
    SYSTEMTIME utc{}, local{};
    GetSystemTime(&utc);
    GetLocalTime(&local);
    const SYSTEMTIME expected{2024, 2, 4, 29, 23, 59, 58, 999};  // a Thursday
    EXPECT_EQ(std::memcmp(&utc, &expected, sizeof utc), 0);
    EXPECT_EQ(std::memcmp(&local, &expected, sizeof local), 0);

    trm::ResetPlatform();
    GetSystemTime(&utc);
    // After the reset the exact time is unknown, so only ranges are checked.
    EXPECT_GE(utc.wYear, 2024);
    EXPECT_LT(utc.wDayOfWeek, 7);
    EXPECT_LT(utc.wMilliseconds, 1000);
}

}  // namespace
