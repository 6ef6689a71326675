/*
 * Checks that ShellExecuteW by default only records the request and reports success, and that a
 * missing file becomes an error once opening is switched on.
 */
#include <gtest/gtest.h>

#include "win/eventlog.h"
#include "win/shell.h"

namespace {

TEST(Shell, RequestsAreRecordedAndNotOpenedByDefault) {
    trm::ResetPlatform();
    HINSTANCE result = ShellExecuteW(nullptr, u"open", u"Z:\\tmp\\BMD1A2B.xls", nullptr, u"Z:\\tmp\\", SW_SHOW);
    // ShellExecuteW reports success by a value above 32.
    EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
    EXPECT_EQ(trm::EventsOf("shell"),
              std::vector<std::string>{"verb=open file=Z:\\tmp\\BMD1A2B.xls params= dir=Z:\\tmp\\ show=5"});
}

TEST(Shell, OpeningAMissingFileFails) {
    trm::ResetPlatform();
    trm::SetShellOpen(true);
    HINSTANCE result = ShellExecuteW(nullptr, u"open", u"Z:\\no\\such\\file.xls", nullptr, nullptr, SW_SHOW);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(result), SE_ERR_FNF);
    // Keeps the opening switch from reaching later tests.
    trm::ResetPlatform();
}

}  // namespace
