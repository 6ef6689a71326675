/*
 * Checks the debug-output, process-control and per-thread calls by their traces: logged events,
 * stderr text, hook calls and the last error. The log, the echo switch and the hooks outlive a
 * single call, so each test starts from ResetPlatform, and two call it again midway to see the
 * defaults return.
 */
#include <gtest/gtest.h>

#include <thread>

#include "win/debug.h"
#include "win/eventlog.h"

namespace {

class Debug : public ::testing::Test {
protected:
    void SetUp() override { trm::ResetPlatform(); }
};

TEST_F(Debug, OutputIsRecordedAsUtf8) {
    OutputDebugStringW(u"TRMPIPE.DLL process attach\n");
    OutputDebugStringA("\xD2\xF0\xF3\xE1\xE0\n");  // "Труба" in the ANSI page
    // A null string still leaves an event, an empty one, so three calls give three entries.
    OutputDebugStringA(nullptr);
    EXPECT_EQ(trm::EventsOf("debug"),
              (std::vector<std::string>{"TRMPIPE.DLL process attach\n", "Труба\n", ""}));
}

TEST_F(Debug, EchoGoesToStandardError) {
    trm::SetDebugEcho(true);
    testing::internal::CaptureStderr();
    OutputDebugStringW(u"echoed\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "echoed\n");

    trm::ResetPlatform();  // echo is off again
    testing::internal::CaptureStderr();
    OutputDebugStringW(u"quiet\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Debug, HooksObserveBreakAndTerminationWithoutDying) {
    int breaks = 0;
    UINT exitCode = 0;
    bool debugger = true;
    // The hooks capture locals by reference, so they must not be called once this test returns.
    trm::SetProcessHooks({[&] { return debugger; }, [&] { ++breaks; }, [&](UINT code) { exitCode = code; }});

    EXPECT_TRUE(IsDebuggerPresent());
    DebugBreak();
    EXPECT_TRUE(TerminateProcess(GetCurrentProcess(), 0xFFFFFFFF));

    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(exitCode, 0xFFFFFFFFu);
    EXPECT_EQ(trm::EventsOf("process"), (std::vector<std::string>{"DebugBreak", "TerminateProcess 0xFFFFFFFF"}));

    // Empties the log too: the list below holds one DebugBreak, not the earlier two events plus
    // it.
    trm::ResetPlatform();
    EXPECT_FALSE(IsDebuggerPresent());
    DebugBreak();  // the default only logs it
    EXPECT_EQ(trm::EventsOf("process"), std::vector<std::string>{"DebugBreak"});
}

TEST_F(Debug, TerminateProcessEndsTheProcessByDefault) {
    // EXPECT_EXIT runs the call in a child process, so the test run survives the real exit.
    EXPECT_EXIT(TerminateProcess(GetCurrentProcess(), 3), testing::ExitedWithCode(3), "");
}

TEST_F(Debug, TerminatingAnotherProcessIsRefused) {
    bool called = false;
    trm::SetProcessHooks({nullptr, nullptr, [&](UINT) { called = true; }});
    int other = 0;
    EXPECT_FALSE(TerminateProcess(&other, 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(called);
}

TEST_F(Debug, LastErrorAndThreadIdsArePerThread) {
    SetLastError(0x10000010);
    // Starts at 1 so that the 0 expected below can only come from the new thread.
    DWORD otherError = 1;
    DWORD otherThread = 0;
    std::thread([&] {
        otherError = GetLastError();
        otherThread = GetCurrentThreadId();
    }).join();
    EXPECT_EQ(otherError, 0u);
    EXPECT_EQ(GetLastError(), 0x10000010u);
    EXPECT_NE(otherThread, GetCurrentThreadId());
    EXPECT_NE(GetCurrentProcessId(), 0u);
}

}  // namespace
