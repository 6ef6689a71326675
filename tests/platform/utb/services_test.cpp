/*
 * Checks integer switches that come from a replaceable reader, file versions looked up by module
 * name, and the decimal point of the C numeric locale. The reader and the locale are state of the
 * whole process. The tests therefore set the reader back to null and restore the saved locale at
 * their end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "utb/services.h"

namespace {

// A stand-in of the host's settings with one section.
bool FakeSettings(std::u16string_view section, std::u16string_view key, INT& value) {
    // Returning false without touching value makes the caller fall back on its own default.
    if (section != u"TrmPipe")
        return false;
    if (key == u"EnableSetFittingCode") {
        value = 1;
        return true;
    }
    return false;
}

TEST(IntSwitch, ReadsTheHostsSettingsElseTheDefault) {
    trm::SetIntSwitchReader(nullptr);
    EXPECT_EQ(TrmGetIntSwitch(u"TrmPipe", u"EnableSetFittingCode", 0), 0);

    trm::SetIntSwitchReader(FakeSettings);
    EXPECT_EQ(TrmGetIntSwitch(u"TrmPipe", u"EnableSetFittingCode", 0), 1);
    EXPECT_EQ(TrmGetIntSwitch(u"TrmPipe", u"Missing", 7), 7);
    EXPECT_EQ(TrmGetIntSwitch(u"TRM_TRMPipe", u"EnableSetFittingCode", 0), 0);
    EXPECT_EQ(TrmGetIntSwitch(nullptr, u"EnableSetFittingCode", 3), 3);
    trm::SetIntSwitchReader(nullptr);
}

TEST(FileVersion, CommonControlsAreNewEnoughForLabelTips) {
    // The module name is matched without regard to case; an unknown name or null gives 0.0.
    EXPECT_GE(TrmGetFileVersion(u"comctl32.dll"), 5.8);
    EXPECT_GE(TrmGetFileVersion(u"COMCTL32.DLL"), 5.8);
    EXPECT_EQ(TrmGetFileVersion(u"unknown.dll"), 0.0);
    EXPECT_EQ(TrmGetFileVersion(nullptr), 0.0);
}

TEST(DecimalPoint, FollowsTheNumericLocale) {
    EXPECT_EQ(DecimalPointChar(), u'.');
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string it returned, so the name is copied before
    // the switch.
    const std::string saved = previous ? previous : "C";
    // `./run test` generates this locale; without it the test cannot show anything.
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")) << "the locale ru_RU.UTF-8 is not generated";
    EXPECT_EQ(DecimalPointChar(), u',');
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
