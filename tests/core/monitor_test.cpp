// The trace reporter against a real "_indebmon" window of the window stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "trmmap.h"
#include "win/window.h"

using namespace core_test;
namespace fs = std::filesystem;

namespace {

// One record as the monitor window received it, read at its wire offsets.
struct Received {
    HWND window;
    // The record's address in the sender, kept as a number and not read again once the message has
    // been handled.
    WPARAM address;
    LPARAM processParam;
    DWORD processId;
    DWORD threadId;
    DWORD textLength;
    // A copy, because the record holds just a pointer to the sender's text.
    std::u16string text;
    DWORD fileLength;
    // Tells a null file pointer from an empty name, as both leave the file string empty.
    bool hasFile;
    std::string file;
    INT line;
    INT kind;
    INT colour;
    INT magic;
    std::u16string exeName;
    INT exeNameLength;
};

// Copying the bytes avoids alignment and aliasing trouble when a value is read out of a raw
// buffer. T must be trivially copyable.
template <class T>
T At(const BYTE* record, std::size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// The debug monitor: a window of class "_indebmon" that keeps every record it is sent.
struct MonitorWindow {
    // Static because the window procedure is a plain callback with no object to store into. It
    // outlives a single test, so MonitorTest empties it in SetUp.
    static inline std::vector<Received> received;

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // Other messages, such as those sent while a window is created or destroyed, get the
        // default handling.
        if (message != 0x5002)
            return DefWindowProcW(window, message, wParam, lParam);
        BYTE record[72];
        // The message passes the record's address in wParam and the process id in lParam. Reading
        // the address directly works because the monitor window and the reporter share one process
        // here.
        std::memcpy(record, reinterpret_cast<const void*>(wParam), sizeof record);
        Received r{};
        r.window = window;
        r.address = wParam;
        r.processParam = lParam;
        r.processId = At<DWORD>(record, 0);
        r.threadId = At<DWORD>(record, 4);
        r.textLength = At<DWORD>(record, 8);
        // The text is read up to its terminator and not by textLength, which lets the test compare
        // the two as independent values.
        r.text = At<const WCHAR*>(record, 16);
        r.fileLength = At<DWORD>(record, 24);
        const char* file = At<const char*>(record, 32);
        r.hasFile = file != nullptr;
        if (file)
            r.file = file;
        r.line = At<INT>(record, 40);
        r.kind = At<INT>(record, 44);
        r.colour = At<INT>(record, 48);
        r.magic = At<INT>(record, 52);
        r.exeNameLength = At<INT>(record, 64);
        // The name is taken by its length, without relying on a terminator.
        r.exeName.assign(At<const WCHAR*>(record, 56), r.exeNameLength);
        received.push_back(r);
        return 0;
    }

    // Can be called again after a window is destroyed. The result of RegisterClassW is not looked
    // at, since a class name that is already registered still serves to create the next window;
    // callers check the returned handle instead.
    static HWND Start() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Proc;
        windowClass.lpszClassName = u"_indebmon";
        RegisterClassW(&windowClass);
        return CreateWindowExW(0, u"_indebmon", u"Debug monitor", 0, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                               nullptr);
    }
};

// The base name the monitor is told: the executable's file name.
std::u16string ExecutableName() {
    WCHAR path[kTrmExePathSize] = {};
    GetModuleFileNameW(nullptr, path, kTrmExePathSize);
    std::u16string text(path);
    const auto slash = text.rfind(u'\\');
    // A path without a backslash is returned whole; otherwise the part after the last one is kept,
    // so "C:\a\b.exe" gives "b.exe".
    return slash == std::u16string::npos ? text : text.substr(slash + 1);
}

class MonitorTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        MonitorWindow::received.clear();
    }
};

TEST_F(MonitorTest, RecordReachesTheMonitorWithItsFields) {
    const HWND window = MonitorWindow::Start();
    ASSERT_NE(window, nullptr);
    TrmDebugMonitor client;
    // Connect has to find a window that already exists, so the monitor is started first.
    client.Connect();
    ASSERT_EQ(client.m_monitor, window);

    EXPECT_TRUE(client.Send(u"ERRRET : ", "routetypes", 1987, kTrmKindError, 0x7F0000FF));
    EXPECT_TRUE(client.Send(u"ALERT!", nullptr, 55, kTrmKindWarning, kTrmColourWarning));
    EXPECT_TRUE(client.SendA("E_CHECK_OUT_OF_MEMORY", "trmtempl.h", 12, kTrmKindWarning, kTrmColourSelfInsert));
    EXPECT_TRUE(client.SendA("\xC0\xE1", nullptr, 0, kTrmKindError, kTrmColourError));  // the ANSI code page 1251
    // The records are indexed below, so a wrong count must end the test here.
    ASSERT_EQ(MonitorWindow::received.size(), 4u);

    const std::u16string exeName = ExecutableName();
    ASSERT_FALSE(exeName.empty());
    EXPECT_EQ(exeName.find(u'\\'), std::u16string::npos);
    // These fields do not depend on the report, so they must agree in all four records. Lengths
    // count characters without the terminator.
    for (const Received& r : MonitorWindow::received) {
        EXPECT_EQ(r.window, window);
        EXPECT_EQ(r.processId, GetCurrentProcessId());
        EXPECT_EQ(r.processParam, static_cast<LPARAM>(GetCurrentProcessId()));
        EXPECT_EQ(r.threadId, GetCurrentThreadId());
        EXPECT_EQ(r.textLength, r.text.size());
        EXPECT_EQ(r.fileLength, r.file.size());
        EXPECT_EQ(r.magic, 1916);
        EXPECT_EQ(r.exeName, exeName);
        EXPECT_EQ(r.exeNameLength, static_cast<INT>(exeName.size()));
    }
    const Received& error = MonitorWindow::received[0];
    EXPECT_EQ(error.text, u"ERRRET : ");
    EXPECT_EQ(error.file, "routetypes");
    EXPECT_EQ(error.line, 1987);
    // The kind is compared with a plain number and not with kTrmKindError, so a changed constant
    // is noticed as well.
    EXPECT_EQ(error.kind, 0x102);
    EXPECT_EQ(error.colour, 0xFF);  // the top byte is cleared

    const Received& alert = MonitorWindow::received[1];
    EXPECT_FALSE(alert.hasFile);
    EXPECT_EQ(alert.fileLength, 0u);
    // Without a file the line number is dropped too: 55 was passed and 0 arrives.
    EXPECT_EQ(alert.line, 0);
    EXPECT_EQ(alert.kind, 0x8040100);
    EXPECT_EQ(alert.colour, 190);

    const Received& narrow = MonitorWindow::received[2];
    EXPECT_EQ(narrow.text, u"E_CHECK_OUT_OF_MEMORY");
    EXPECT_EQ(narrow.file, "trmtempl.h");
    EXPECT_EQ(narrow.colour, 25790);
    // In code page 1251 the byte 0xC0 is U+0410 and 0xE1 is U+0431, so narrow text is converted by
    // that page and not widened byte by byte.
    EXPECT_EQ(MonitorWindow::received[3].text, u"\u0410\u0431");
}

// A monitor closed and started again is found on the next report; a report made while none
// runs silences the client for good.
TEST_F(MonitorTest, ClosedMonitorIsFoundAgainOnlyWhileOneRuns) {
    const HWND first = MonitorWindow::Start();
    TrmDebugMonitor client;
    client.Connect();
    ASSERT_EQ(client.m_monitor, first);
    // The client still holds the handle of the destroyed window. Its next Send has to notice this
    // and look for the class again.
    ASSERT_TRUE(DestroyWindow(first));
    const HWND second = MonitorWindow::Start();
    ASSERT_NE(second, nullptr);

    EXPECT_TRUE(client.Send(u"again", nullptr, 0, kTrmKindError, kTrmColourError));
    EXPECT_EQ(client.m_monitor, second);
    ASSERT_EQ(MonitorWindow::received.size(), 1u);
    EXPECT_EQ(MonitorWindow::received[0].window, second);

    ASSERT_TRUE(DestroyWindow(second));
    // With no window to find, Send fails and clears the handle. From then on the client stays
    // silent, even though another monitor is started two lines below.
    EXPECT_FALSE(client.Send(u"lost", nullptr, 0, kTrmKindError, kTrmColourError));
    EXPECT_EQ(client.m_monitor, nullptr);
    MonitorWindow::Start();
    EXPECT_FALSE(client.Send(u"still lost", nullptr, 0, kTrmKindError, kTrmColourError));
    EXPECT_EQ(MonitorWindow::received.size(), 1u);
}

// The entry points connect on their first report and assertions are decided once, so each
// case runs a copy of this program that starts its monitor before reporting.
TEST_F(MonitorTest, EntryPointsAndAssertionsFollowARunningMonitor) {
    struct Case {
        const char* ini;  // null: no file
        int assertions;
    };
    // The number is the expected answer of TrmAssertEnabled while a monitor runs: 1 where the ini
    // asks for assertions, 0 where it refuses them or is missing.
    const Case cases[] = {
        {"[utb]\ntrmassert=1\n", 1},
        {"[utb]\ntrmassert=0\nDefecateMem=1\n", 0},
        {nullptr, 0},
    };
    const fs::path self = fs::read_symlink("/proc/self/exe");
    int index = 0;
    for (const Case& c : cases) {
        // A folder for each case keeps one case's ini away from the next, which matters most for
        // the case with no file.
        const fs::path folder = fs::path(TempDir()) / ("monitor" + std::to_string(index++));
        fs::create_directories(folder);
        const fs::path copy = folder / self.filename();
        fs::copy_file(self, copy);
        if (c.ini)
            std::ofstream(folder / "utb.ini") << c.ini;
        const fs::path output = folder / "output.txt";
        // The expected answer reaches the child through its environment, and the filter limits the
        // copy to the child test, so it does not start copies of its own.
        const std::string command = "TRM_CORE_MONITOR_ASSERT=" + std::to_string(c.assertions) + " '" +
                                    copy.string() + "' --gtest_filter='MonitorChild.*' > '" + output.string() +
                                    "' 2>&1";
        const int status = std::system(command.c_str());
        std::stringstream text;
        text << std::ifstream(output).rdbuf();
        EXPECT_EQ(status, 0) << (c.ini ? c.ini : "no file") << text.str();
        // The exit status would also be 0 if the child had skipped itself, so the count of passed
        // tests is checked too.
        EXPECT_NE(text.str().find("[  PASSED  ] 1 test."), std::string::npos) << text.str();
    }
}

// Written by FailsThroughErrRet and later compared with the line the monitor received.
INT gErrRetLine = 0;

// A key whose every value lands in one bucket, so that its containers grow to their limit.
struct OneBucketKey {
    int id = 0;
    bool operator==(const OneBucketKey&) const = default;
};
// Stands in the same namespace as the key so that argument-dependent lookup finds it from inside
// the container templates.
UINT TrmHashKey(const OneBucketKey&) {
    return 7;
}

HRESULT FailsThroughErrRet() {
    // The macro must stay on the very next line, because the expected line number is worked out
    // from this one.
    gErrRetLine = __LINE__ + 1;
    ERRRET(E_FAIL);
}

// Run only as the copy started above.
class MonitorChild : public MonitorTest {};

TEST_F(MonitorChild, ReportsReachTheMonitorStartedBeforeThem) {
    const char* expected = std::getenv("TRM_CORE_MONITOR_ASSERT");
    if (!expected)
        GTEST_SKIP() << "started by EntryPointsAndAssertionsFollowARunningMonitor";
    EXPECT_FALSE(gTrmAssert);  // no monitor ran while the module started

    const HWND window = MonitorWindow::Start();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(FailsThroughErrRet(), E_FAIL);
    EXPECT_TRUE(TrmTraceA("narrow", kTrmKindWarning, kTrmColourWarning, nullptr, 9));
    TrmReportHResult(0xCCCCCCCC, u"ERRRET vodor", "unit.cpp", 77);
    ASSERT_EQ(MonitorWindow::received.size(), 3u);

    const Received& errret = MonitorWindow::received[0];
    EXPECT_EQ(errret.text, u"ERRRET : ");
    // The macro reports the file in which it is used, not the header that defines it.
    EXPECT_EQ(errret.file, __FILE__);
    EXPECT_EQ(errret.line, gErrRetLine);
    EXPECT_EQ(errret.kind, 0x102);
    EXPECT_EQ(errret.colour, 255);
    EXPECT_EQ(MonitorWindow::received[1].text, u"narrow");
    EXPECT_FALSE(MonitorWindow::received[1].hasFile);
    const Received& status = MonitorWindow::received[2];
    // The caller's text is wrapped in ERROR '...' and the status value itself does not appear in
    // it.
    EXPECT_EQ(status.text, u"ERROR 'ERRRET vodor'");
    EXPECT_EQ(status.kind, 0xC080100);
    EXPECT_EQ(status.colour, 190);
    EXPECT_EQ(status.line, 77);

    // A map and a set that can grow no further warn once each, in their own words.
    MonitorWindow::received.clear();
    TrmMapEx<OneBucketKey, const OneBucketKey&, int, int> map;
    TrmHashsetEx<OneBucketKey> set;
    // All twelve keys share a bucket, so both containers reach their limit within the loop. The 24
    // insertions must yield just two records, and the map's comes first because it is filled first
    // in each pass.
    for (int i = 0; i < 12; ++i) {
        map[OneBucketKey{i}] = i;
        set.SetAt(OneBucketKey{i}, OneBucketKey{i});
    }
    ASSERT_EQ(MonitorWindow::received.size(), 2u);
    EXPECT_EQ(MonitorWindow::received[0].text, u"Increase size of hash table or optimize TrmHashKey function");
    EXPECT_EQ(MonitorWindow::received[0].line, 690);
    EXPECT_EQ(MonitorWindow::received[1].text, u"Increase the size of a hash table or optimize an TrmHashKey function");
    EXPECT_EQ(MonitorWindow::received[1].line, 3446);

    // Assertions are on only while a monitor runs and the ini asks for them.
    gTrmAssertState = 0;
    // State 0 makes the function decide afresh. The monitor window exists at this point, so the
    // ini alone settles the answer.
    EXPECT_EQ(TrmAssertEnabled(), std::atoi(expected) == 1);
    // Once the window is gone and the state is reset again, the answer must be false even where
    // the ini has trmassert=1.
    DestroyWindow(window);
    gTrmAssertState = 0;
    EXPECT_FALSE(TrmAssertEnabled());
}

}  // namespace
