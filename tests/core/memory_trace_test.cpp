/*
 * Checks the allocator lookup, the "utb.ini" switches and the trace reporting calls in a process
 * where no debug monitor runs. Behaviour that is fixed while the module starts is tested in a
 * child process: the parent copies its own executable into a new folder, writes the ini there and
 * starts the copy through the shell. The expected switch word travels to the child in an
 * environment variable, and the child skips itself when that is missing. The parent then judges it
 * by exit status and printed summary.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "trmtempl.h"
#include "win/debug.h"
#include "win/module.h"

using namespace core_test;
namespace fs = std::filesystem;

namespace {

class MemoryTest : public CoreTest {};

TEST_F(MemoryTest, AllocatorIsTheRuntimesExport) {
    EXPECT_EQ(GetTrmMem(), static_cast<TrmMem*>(&TrmMemTracker::Instance()));
}

TEST_F(MemoryTest, WithoutTheRuntimeTheProcessIsStopped) {
    // Clearing the cached pointer makes GetTrmMem look for the runtime again, which then fails
    // because the module is hidden.
    TrmMem* cached = gpTrmMem;
    gpTrmMem = nullptr;
    std::vector<UINT> exitCodes;
    trm::ProcessHooks hooks;
    // Recording the exit code in place of ending the process lets the test go on and see the null
    // result.
    hooks.terminateProcess = [&](UINT code) { exitCodes.push_back(code); };
    trm::SetProcessHooks(hooks);
    ASSERT_TRUE(trm::HideModule(u"Utb.DLL"));
    Script("answer \"Utb.DLL not loaded, program terminating...\" ok");

    EXPECT_EQ(GetTrmMem(), nullptr);

    // The module and the pointer are put back before the checks, since a failing ASSERT leaves the
    // test at once and later tests need both.
    trm::RestoreModule(u"Utb.DLL");
    gpTrmMem = cached;
    EXPECT_EQ(exitCodes, std::vector<UINT>{0xFFFFFFFF});
    const auto boxes = EventsOf("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("caption \"TrmMem\""), std::string::npos) << boxes[0];
}

// The switches are read while the module starts, so each case runs a copy of this program
// from a folder of its own, with its own "utb.ini" beside it.
TEST_F(MemoryTest, SwitchesAreReadFromUtbIniBesideTheModule) {
    struct Case {
        const char* ini;  // null: no file
        DWORD word;
    };
    // Any nonzero number turns a switch on, as 7, -1 and 2 show. The three switches together give
    // the word 7, to which trmassert adds nothing, and a key under another section is ignored.
    const Case cases[] = {
        {nullptr, 0},
        {"[utb]\nDefecateMem=7\n", kTrmDefecateMem},
        {"[utb]\nJumpArrOnAdd=-1\n", kTrmJumpArrOnAdd},
        {"[utb]\nJumpArrOnRemove=1\n", kTrmJumpArrOnRemove},
        {"[utb]\nJumpArrOnAdd=1\nJumpArrOnRemove=2\nDefecateMem=1\ntrmassert=1\n", 7},
        {"[other]\nDefecateMem=1\n", 0},
    };
    const fs::path self = fs::read_symlink("/proc/self/exe");
    int index = 0;
    for (const Case& c : cases) {
        // The index gives each case a new folder, so no ini is left over from the case before and
        // copy_file meets no existing target.
        const fs::path folder = fs::path(TempDir()) / ("module" + std::to_string(index++));
        fs::create_directories(folder);
        const fs::path copy = folder / self.filename();
        fs::copy_file(self, copy);
        if (c.ini)
            std::ofstream(folder / "utb.ini") << c.ini;
        const fs::path output = folder / "output.txt";
        // An assignment in front of the command sets the variable for that child alone. The quotes
        // keep the shell from splitting paths or expanding the asterisk.
        const std::string command = "TRM_CORE_SWITCH_WORD=" + std::to_string(c.word) + " '" + copy.string() +
                                    "' --gtest_filter='SwitchChild.*' > '" + output.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        std::stringstream text;
        text << std::ifstream(output).rdbuf();
        EXPECT_EQ(status, 0) << (c.ini ? c.ini : "no file") << text.str();
        // A skipped test also exits with 0, so the summary must show that one test really passed.
        EXPECT_NE(text.str().find("[  PASSED  ] 1 test."), std::string::npos) << text.str();
    }
}

// Run only as the copy started above.
class SwitchChild : public CoreTest {};

TEST_F(SwitchChild, ContainersFollowTheSwitchesOfTheirIni) {
    const char* expected = std::getenv("TRM_CORE_SWITCH_WORD");
    if (!expected)
        GTEST_SKIP() << "started by SwitchesAreReadFromUtbIniBesideTheModule";
    const DWORD word = static_cast<DWORD>(std::strtoul(expected, nullptr, 10));
    EXPECT_EQ(TrmMemIniFlags(), word);
    EXPECT_EQ(gTrmJumpArrOnAdd, (word & kTrmJumpArrOnAdd) != 0);
    EXPECT_EQ(gTrmJumpArrOnRemove, (word & kTrmJumpArrOnRemove) != 0);
    EXPECT_EQ(gTrmDefecateMem, (word & kTrmDefecateMem) != 0);
    EXPECT_FALSE(gTrmAssert);  // no debug monitor runs
    EXPECT_FALSE(TrmAssertEnabled());

    TrmArray<unsigned> array;
    array.SetSize(2);
    array.SetAt(0, 11);
    array.SetAt(1, 12);
    Mem().ClearCalls();
    array.Add(13);  // beyond the capacity
    // Calls are told apart by the line numbers recorded for "trmtempl.h". With the add switch on,
    // an Alloc at 1123 joins the Realloc at 1218.
    const std::vector<INT> jump{1123};
    EXPECT_EQ(LinesOf(CallsFrom("trmtempl.h", TrmMemOp::Alloc)), (word & kTrmJumpArrOnAdd) ? jump : std::vector<INT>{});
    EXPECT_EQ(LinesOf(CallsFrom("trmtempl.h", TrmMemOp::Realloc)), std::vector<INT>{1218});
    EXPECT_EQ(array.GetAt(0) + array.GetAt(1) + array.GetAt(2), 36u);

    const auto* bytes = reinterpret_cast<const BYTE*>(array.GetData());
    // Both ends are inclusive and an empty range counts as filled. With the switch off, the first
    // check below therefore also needs a capacity above 3.
    auto filled = [&](INT first, INT last) {
        for (std::size_t b = first * sizeof(unsigned); b < (last + 1) * sizeof(unsigned); ++b) {
            if (bytes[b] != 0xFC)
                return false;
        }
        return true;
    };
    const bool defecate = (word & kTrmDefecateMem) != 0;
    EXPECT_EQ(filled(3, Capacity(array) - 1), defecate) << "spare slots after a growth";
    // Shrinking from 3 to 1 destroys elements 1 and 2 but must leave the buffer in place, because
    // bytes still points into it.
    array.SetSize(1);
    EXPECT_EQ(filled(1, 2), defecate) << "destroyed elements";

    // The second Add fits the spare capacity, so an Alloc recorded from here on belongs to
    // RemoveAt.
    Mem().ClearCalls();
    array.Add(14);
    array.RemoveAt(0);
    EXPECT_EQ(LinesOf(CallsFrom("trmtempl.h", TrmMemOp::Alloc)), (word & kTrmJumpArrOnRemove) ? jump : std::vector<INT>{});
    EXPECT_EQ(array.GetAt(0), 14u);
}

class TraceTest : public CoreTest {};

TEST_F(TraceTest, MonitorRecordHasItsWireLayout) {
    struct Field {
        std::size_t offset;
        std::size_t expected;
    };
    // The offsets assume 8-byte pointers: textLength ends at byte 12, and text follows at 16 after
    // four bytes of padding.
    const Field fields[] = {
        {offsetof(TrmMonitorRecord, processId), 0},  {offsetof(TrmMonitorRecord, threadId), 4},
        {offsetof(TrmMonitorRecord, textLength), 8}, {offsetof(TrmMonitorRecord, text), 16},
        {offsetof(TrmMonitorRecord, fileLength), 24}, {offsetof(TrmMonitorRecord, file), 32},
        {offsetof(TrmMonitorRecord, line), 40},      {offsetof(TrmMonitorRecord, kind), 44},
        {offsetof(TrmMonitorRecord, colour), 48},    {offsetof(TrmMonitorRecord, magic), 52},
        {offsetof(TrmMonitorRecord, exeName), 56},   {offsetof(TrmMonitorRecord, exeNameLength), 64},
    };
    for (const Field& field : fields)
        EXPECT_EQ(field.offset, field.expected);
    EXPECT_EQ(sizeof(TrmMonitorRecord), 72u);
}

TEST_F(TraceTest, WithoutAMonitorReportsAreDroppedButStatusesCounted) {
    EXPECT_FALSE(TrmTraceA("E_CHECK_OUT_OF_MEMORY", kTrmKindWarning, kTrmColourWarning, __FILE__, __LINE__));
    EXPECT_FALSE(TrmTraceW(u"ERRRET : ", kTrmKindError, kTrmColourError, nullptr, 5));
    EXPECT_FALSE(TrmTraceS(TrmStringW(u"text"), kTrmKindError, kTrmColourError, __FILE__, __LINE__));

    // The counter is shared by the whole process, so the tests compare differences and not
    // absolute values.
    const INT before = gTrmErrorCount;
    TrmReportHResult(0x80004003, u"ERRBREAK vodor", __FILE__, __LINE__);
    TrmReportHResult(0xCCCCCCCC, u"ERRRET vodor", __FILE__, __LINE__);
    EXPECT_EQ(gTrmErrorCount, before + 2);
}

HRESULT ReturnsThroughErrRet(HRESULT code) {
    ERRRET(code);
}

// The if and else stand without braces, so this compiles only while ERRRET_VODOR expands to a
// single statement.
HRESULT ReturnsThroughVodor(HRESULT code) {
    if (FAILED(code))
        ERRRET_VODOR(code);
    else
        return S_FALSE;
}

TEST_F(TraceTest, ReportMacrosReturnLeaveOrContinue) {
    EXPECT_EQ(ReturnsThroughErrRet(E_FAIL), E_FAIL);
    EXPECT_EQ(ReturnsThroughVodor(S_OK), S_FALSE);
    const INT before = gTrmErrorCount;
    EXPECT_EQ(ReturnsThroughVodor(E_POINTER), E_POINTER);
    EXPECT_EQ(gTrmErrorCount, before + 1);

    std::vector<int> passes;
    for (int i = 0; i < 5; ++i) {
        if (i == 1)
            ERRCONTINUE;
        if (i == 3)
            ERRBREAK;
        passes.push_back(i);
    }
    EXPECT_EQ(passes, (std::vector<int>{0, 2}));

    int reached = 0;
    // A break skips the loop's step, so reached stays at 2 when the loop is left at i == 2.
    for (int i = 0; i < 5; ++i, ++reached) {
        if (i == 2)
            ERRBREAK_VODOR(E_FAIL);
    }
    EXPECT_EQ(reached, 2);
    // The two counts come from ERRRET_VODOR and ERRBREAK_VODOR; ERRCONTINUE and the plain ERRBREAK
    // add none.
    EXPECT_EQ(gTrmErrorCount, before + 2);
}

}  // namespace
