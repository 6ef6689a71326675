// The run and edit loops of the calculator base with scripted stand-ins of the input and result
// dialogs, the debug switch, and the library's start-up.
#include <gtest/gtest.h>

#include <vector>

#include "engine/bevelgeargeom.h"
#include "involcatest.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "trmparser/parser.h"

namespace involca::test {
namespace {

// What the stand-in dialogs answer, in order, and what they saw.
struct DialogScript {
    std::vector<INT> inputs;
    std::vector<INT> results;
    std::vector<std::string> calls;
    std::vector<double> z1Shown;
    // Values the input dialog writes when it confirms, one per confirmation.
    std::vector<double> z1Entered;
};

DialogScript* gScript = nullptr;

// Takes the answers from the front. An exhausted list is reported as a failure and answered with
// 1, the value that ends Run from the input dialog, so that a loop asking too often stops instead
// of spinning.
INT Next(std::vector<INT>& answers) {
    if (answers.empty()) {
        ADD_FAILURE() << "a dialog was shown more often than scripted";
        return 1;
    }
    const INT answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

INT InputDialog(ITmGearCalculator* calculator, HWND) {
    gScript->calls.push_back("input");
    const INT answer = Next(gScript->inputs);
    // Only a confirmed input uses up a value. With inputs 1, 0, 0 and values 30, 40 the cancelled
    // visit writes nothing, the second writes 30 and the third 40.
    if (answer == 0 && !gScript->z1Entered.empty()) {
        calculator->SetParam(TRMVariant(gScript->z1Entered.front()), kGeoZ1);
        gScript->z1Entered.erase(gScript->z1Entered.begin());
    }
    return answer;
}

INT ResultDialog(ITmGearCalculator* calculator, HWND) {
    gScript->calls.push_back("results");
    TRMVariant z1;
    // Z1 is read from the calculator before the answer is given, so z1Shown gets one entry for
    // each "results" call and shows what the loop had in place when it opened the dialog.
    calculator->GetParam(z1, kGeoZ1);
    gScript->z1Shown.push_back(z1.ToDouble());
    return Next(gScript->results);
}

class RunLoop : public InvolcaTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it loads the plug-in and calls InstallGearDialogs;
        // the scripted runners are then set over whatever that left. The base TearDown puts empty
        // runners back.
        InvolcaTest::SetUp();
        gScript = &m_script;
        GearDialogRunners runners;
        runners.bevelGeom = InputDialog;
        runners.results = ResultDialog;
        SetGearDialogRunners(runners);
        m_calculator = Make(CreateBevelGearGeom);
    }
    void TearDown() override {
        gScript = nullptr;
        InvolcaTest::TearDown();
    }
    void DebugMode(bool on) {
        // The section is handed out as a counted reference, so it is released after the write. A
        // test has to call this before Run for the loop to see the setting.
        ITmSettingsSection* section = gpTmContext->getSettingsSection(u"Involca.dll");
        section->writeInt(u"CalculatorDebugMode", on ? 1 : 0);
        section->Release();
    }
    using Calls = std::vector<std::string>;

    DialogScript m_script;
    ITmGearCalculator* m_calculator = nullptr;
};

TEST_F(RunLoop, RunEndsWithTheDialogsAnswers) {
    m_script.inputs = {1};
    EXPECT_EQ(m_calculator->Run(nullptr), 1);
    EXPECT_EQ(m_script.calls, (Calls{"input"}));

    // Assigning to the member instead of making a new script keeps gScript valid and empties the
    // recorded calls as well as the answers.
    m_script = {};
    m_script.inputs = {0, 0};
    // Back from the results leads to the input again, and the second confirmation to new results,
    // whose 0 becomes the answer of Run.
    m_script.results = {kGearDialogBack, 0};
    EXPECT_EQ(m_calculator->Run(nullptr), 0);
    EXPECT_EQ(m_script.calls, (Calls{"input", "results", "input", "results"}));
    EXPECT_EQ(Number(m_calculator, kParamVersion), 4.0);
}

TEST_F(RunLoop, FailedCalculationGoesBackToInputUnlessDebugging) {
    // Queues the reply to the message box the failed calculation will raise. It has to be in place
    // before Run, which does not return until the loop is over.
    Script("answer \"Incorrect data.\" ok");
    m_script.inputs = {0, 0};
    m_script.results = {0};
    // The first confirmation enters 0 teeth, which fails: one message, then the input again
    // without any results. The second enters 52, which calculates, so the results are shown once.
    m_script.z1Entered = {0.0, 52.0};
    EXPECT_EQ(m_calculator->Run(nullptr), 0);
    EXPECT_EQ(m_script.calls, (Calls{"input", "input", "results"}));
    const auto boxes = EventsOf("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Incorrect data."), std::string::npos);
    // The setting was written when it was first read.
    ITmSettingsSection* section = gpTmContext->getSettingsSection(u"Involca.dll");
    INT value = -1;
    EXPECT_TRUE(section->readInt(u"CalculatorDebugMode", value));
    EXPECT_EQ(value, 0);
    section->Release();
}

TEST_F(RunLoop, DebugModeShowsTheFailedValues) {
    // The same 0 teeth as in the test above, but with the switch on the loop goes on to the
    // results instead of back to the input. One input answer is therefore enough, and the results'
    // 1 is what Run returns.
    DebugMode(true);
    Script("answer * ok");
    m_script.inputs = {0};
    m_script.results = {1};
    m_script.z1Entered = {0.0};
    EXPECT_EQ(m_calculator->Run(nullptr), 1);
    EXPECT_EQ(m_script.calls, (Calls{"input", "results"}));
    EXPECT_EQ(m_script.z1Shown, (std::vector<double>{0.0}));
    EXPECT_TRUE(m_calculator->CanRecalculateFrom(3));
}

TEST_F(RunLoop, EditKeepsAcceptedChangesAndRestoresCancelledOnes) {
    // Back, cancel the input (results again), back, confirm twice, then close: all undone.
    m_script.inputs = {1, 0, 0};
    // Z1 starts at 52. Back and a cancelled input show 52 again; Back and a confirmed 30 show 30;
    // Back and a confirmed 40 show 40. Closing with 1 then drops both accepted changes, so Z1
    // reads 52 afterwards.
    m_script.results = {kGearDialogBack, kGearDialogBack, kGearDialogBack, 1};
    m_script.z1Entered = {30.0, 40.0};
    EXPECT_EQ(m_calculator->Edit(nullptr), 1);
    EXPECT_EQ(m_script.calls, (Calls{"results", "input", "results", "input", "results", "input", "results"}));
    EXPECT_EQ(m_script.z1Shown, (std::vector<double>{52.0, 52.0, 30.0, 40.0}));
    EXPECT_EQ(Number(m_calculator, kGeoZ1), 52.0);

    m_script = {};
    m_script.inputs = {0};
    // The second edit starts from the restored values. Closing the results with 0 is what makes
    // the entered 33 stay.
    m_script.results = {kGearDialogBack, 0};
    m_script.z1Entered = {33.0};
    EXPECT_EQ(m_calculator->Edit(nullptr), 0);
    EXPECT_EQ(Number(m_calculator, kGeoZ1), 33.0);
}

// Back from a reopened analysis to a calculation that fails: the results show the failed values
// so that Back finds the data to change, but OK on them is refused in words; Cancel keeps the
// analysis as it was, and reopened again it shows and keeps that.
TEST_F(RunLoop, OkOnTheValuesOfAFailedCalculationIsRefused) {
    // Two boxes are expected in this order: the first when the calculation fails, the second when
    // OK is pressed on the failed values.
    Script("answer \"Incorrect data.\" ok\nanswer \"those of a calculation that failed\" ok");
    m_script.inputs = {0};
    // Back opens the input, where 0 teeth fail. The results then show 0; the answer 0 is refused
    // and the same results open again, still with 0; the answer 1 leaves and brings back 52.
    m_script.results = {kGearDialogBack, 0, 1};
    m_script.z1Entered = {0.0};
    EXPECT_EQ(m_calculator->Edit(nullptr), 1);
    EXPECT_EQ(m_script.calls, (Calls{"results", "input", "results", "results"}));
    EXPECT_EQ(m_script.z1Shown, (std::vector<double>{52.0, 0.0, 0.0}));
    const auto boxes = EventsOf("msgbox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find("a calculation that failed"), std::string::npos) << boxes[1];
    EXPECT_EQ(Number(m_calculator, kGeoZ1), 52.0);

    // Reopening proves that nothing of the failed values was left behind: the only results shown
    // have 52, and OK is accepted without a message.
    m_script = {};
    m_script.results = {0};
    EXPECT_EQ(m_calculator->Edit(nullptr), 0);
    EXPECT_EQ(m_script.z1Shown, (std::vector<double>{52.0}));
    EXPECT_EQ(Number(m_calculator, kGeoZ1), 52.0);
}

TEST_F(RunLoop, EditWithoutAStreamFails) {
    // The first stream creation is made to fail. Edit must give up before any dialog appears,
    // which the empty call list checks.
    trm::FailNthStreamCreation(1);
    EXPECT_EQ(m_calculator->Edit(nullptr), E_FAIL);
    EXPECT_TRUE(m_script.calls.empty());
}

// Without a runner of its own the library shows its dialog, from its template.
TEST_F(RunLoop, DialogsWithoutRunnersAreTheLibrarysOwn) {
    SetGearDialogRunners(GearDialogRunners{});
    PlayDialog(199, {"click cancel"});
    EXPECT_EQ(m_calculator->Run(nullptr), 1);
    EXPECT_EQ(ShowGearsResultDialog(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(ShowSpurTestInputDialog(nullptr, nullptr), E_POINTER);
}

// ---------------------------------------------------------------------------------------------
// Start-up

using StartUp = InvolcaTest;

// The assertion leaves only this helper, not the calling test: a missing export is reported under
// its name and the test runs on.
void CallExport(HMODULE module, const char* name) {
    const auto proc = trm::ProcAs<void (*)()>(GetProcAddress(module, name));
    ASSERT_NE(proc, nullptr) << name;
    proc();
}

TEST_F(StartUp, RegistersClassesCalculatorsAndTheConstant) {
    CallExport(m_module, "TRMInit");
    for (DWORD n : {4, 6, 7, 8, 9}) {
        TmClassInfo info;
        EXPECT_TRUE(gpTmObjManager->findClass(trmMakeClassId(n, 0x000A), info)) << n;
        EXPECT_EQ(info.group, -1);
    }
    // The checks below go by position, so they also fix the order in which the start-up enters the
    // calculators. The size is asserted first because the indexing relies on it.
    const auto& entries = trm::CalculatorEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].catalogueId, 0x49850EA56175CFFDull);
    EXPECT_EQ(trm::ToUtf8(entries[0].group), "Bevel gear transmissions analysis");
    EXPECT_EQ(trm::ToUtf8(entries[0].name), "One-stage bevel gear transmission strength analysis");
    EXPECT_EQ(entries[1].catalogueId, 0x4B63948888925199ull);
    EXPECT_EQ(trm::ToUtf8(entries[1].name), "One-stage bevel gear transmission geometric analysis");
    EXPECT_EQ(entries[2].catalogueId, 0x44F3F69FF83E4F54ull);
    // Neither flag may be set: this entry comes without a group text and without a name.
    EXPECT_FALSE(entries[2].hasGroup || entries[2].hasName);
    EXPECT_EQ(entries[3].catalogueId, 0x52DDAFC1E7D12E47ull);
    EXPECT_EQ(entries[3].classId, CLSID_TmSpurGearTest);
    EXPECT_EQ(trm::FindParserConstant(u"TRMCLC_UNDEFINED"), -7777777.0);

    // The platform creates the calculators through the registered factories.
    TComPtr<ITmObject> made = gpTmObjManager->createObject(CLSID_TmSpurGearTest);
    ASSERT_NE(made.p, nullptr);
    EXPECT_EQ(*made->getClassID(), CLSID_TmSpurGearTest);
    // The shut-down export leaves the catalogue entries in place.
    CallExport(m_module, "TRMUnInit");
    EXPECT_EQ(trm::CalculatorEntries().size(), 4u);
}

TEST_F(StartUp, WithoutTheParserOnlyTheParserStepsAreSkipped) {
    // The parser library is hidden before the start-up looks for it and restored right after, so
    // only TRMInit runs without it. The catalogue entries and the classes must still be
    // registered.
    ASSERT_TRUE(trm::HideModule(u"trmparser.dll"));
    CallExport(m_module, "TRMInit");
    m_started = true;  // what the start-up registered goes while the plug-in's code is loaded
    trm::RestoreModule(u"trmparser.dll");
    EXPECT_TRUE(EventsOf("trmparser").empty());
    EXPECT_EQ(trm::CalculatorEntries().size(), 4u);
    TmClassInfo info;
    EXPECT_TRUE(gpTmObjManager->findClass(CLSID_TmBevelGearGeom, info));
}

TEST_F(StartUp, EntryPointWritesAttachAndDetachOnly) {
    const auto entry = trm::ProcAs<BOOL (*)(HINSTANCE, DWORD, LPVOID)>(GetProcAddress(m_module, "DllMain"));
    ASSERT_NE(entry, nullptr);
    // Drops what loading the plug-in in SetUp may have logged, so that the check sees these two
    // calls alone. Reasons 2 and 3 are the thread attach and thread detach notifications, which
    // must write nothing.
    trm::ClearEvents();
    EXPECT_TRUE(entry(m_module, 2, nullptr));
    EXPECT_TRUE(entry(m_module, 3, nullptr));
    EXPECT_TRUE(EventsOf("debug").empty());
}

}  // namespace
}  // namespace involca::test
