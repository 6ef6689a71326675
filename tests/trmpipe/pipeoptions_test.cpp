// The pipe options: defaults, saved values left to a reported change, changes through the reactor, and
// the validation of the route annotation text height.
#include "pipe_test_support.h"
#include "pipeoptions.h"
#include "tmtyp/defparams.h"
#include "tmtyp/events.h"

using namespace pipetest;

namespace {

class PipeOptionsTest : public PipeTest {
protected:
    // The reactor is a global object, so a registration left behind would carry over into the next
    // test. The call comes before the base class takes its environment down, and it also runs
    // after tests that never call InitPipeOptions themselves.
    void TearDown() override {
        UnregisterPipeOptions();
        PipeTest::TearDown();
    }
    static TmParamKey Key(INT id) {
        TmParamKey key;
        key.id = id;
        return key;
    }
};

TEST_F(PipeOptionsTest, DefaultsOfBothTables) {
    InitPipeOptions();
    EXPECT_EQ(gPipeOptions.RminToDn, 2.0);
    EXPECT_EQ(gPipeOptions.LminToDn, 2.0);
    EXPECT_EQ(gPipeOptions.editHighlightColor, 0x00FF00);
    EXPECT_EQ(gPipeOptions.compassColor, 0xFFFF00);
    EXPECT_EQ(gPipeOptions.compassDiameter, 150.0);
    EXPECT_EQ(gPipeOptions.compassStep, 15);
    EXPECT_TRUE(gPipeOptions.compassLabels);
    EXPECT_TRUE(gPipeOptions.compassSnap);
    // One degree, held in radians.
    EXPECT_DOUBLE_EQ(gPipeOptions.minFilletAngle, M_PI / 180);
    // Pairs of parameter id and default value. The ids are not continuous: 16021 is left out.
    const INT expected[][2] = {{16010, 0x404080}, {16011, 0xFFFF80}, {16012, 0xFF00FF}, {16013, 0},
                               {16014, 0x4080FF}, {16015, 0x00FFFF}, {16016, 0x0000FF}, {16017, 0xFF0000},
                               {16018, 0x0000FF}, {16019, 0xFF0000}, {16020, 0x00FFFF}, {16022, 20}};
    for (const auto& pair : expected)
        EXPECT_EQ(gRouteDisplay.Get(pair[0]), pair[1]) << pair[0];
    EXPECT_TRUE(TmIsEventsSinkRegistered(&gPipeParamReactor));
}

// A value the user saved in an earlier session waits at start-up for the platform to report a
// change of it: the defaults hold until then.
TEST_F(PipeOptionsTest, SavedValuesWaitForAReportedChange) {
    // Both values are stored before InitPipeOptions registers the reactor, so no change of them
    // reaches the options.
    gpTmDefParamManager->setValue(kOptRminToDn, TRMVariant(3.0));
    gpTmDefParamManager->setValue(kOptCompassStep, TRMVariant(30));
    InitPipeOptions();
    EXPECT_EQ(gPipeOptions.RminToDn, 2.0);
    EXPECT_EQ(gPipeOptions.compassStep, 15);
    // The same 30 is set again. The platform reports it although the value does not differ, and
    // only the reported option is taken over: RminToDn stays at 2.0 with 3.0 stored.
    EXPECT_EQ(gpTmDefParamManager->setValue(kOptCompassStep, TRMVariant(30)), S_OK);
    EXPECT_EQ(gPipeOptions.compassStep, 30);
    EXPECT_EQ(gPipeOptions.RminToDn, 2.0);
}

TEST_F(PipeOptionsTest, TextHeightIsValidated) {
    struct Case {
        const char* name;
        TRMVariant value;
        HRESULT result;
        INT verdict;
    };
    // Accepted are integers from 1 to 255, both ends included. A wrong type is told from a wrong
    // range by the return value, E_INVALIDARG against E_FAIL, while the verdict is E_FAIL in both
    // cases. Neither the text "20" nor the double 20.0 is converted.
    const Case cases[] = {{"0", TRMVariant(0), E_FAIL, E_FAIL},         {"256", TRMVariant(256), E_FAIL, E_FAIL},
                          {"1", TRMVariant(1), S_OK, S_OK},             {"255", TRMVariant(255), S_OK, S_OK},
                          {"text", TRMVariant(u"20"), E_INVALIDARG, E_FAIL},
                          {"double", TRMVariant(20.0), E_INVALIDARG, E_FAIL}};
    for (const Case& c : cases) {
        // A start value that no outcome uses shows whether the verdict was written at all.
        INT verdict = 12345;
        EXPECT_EQ(gPipeParamReactor.onParamValidate(0, Key(kOptRouteTextHeight), 0, &verdict, c.value), c.result)
            << c.name;
        EXPECT_EQ(verdict, c.verdict) << c.name;
    }
    INT verdict = 12345;
    // Other options are not judged: even -1.0 returns S_OK, and the verdict is left untouched.
    EXPECT_EQ(gPipeParamReactor.onParamValidate(0, Key(kOptRminToDn), 0, &verdict, TRMVariant(-1.0)), S_OK);
    EXPECT_EQ(verdict, 12345);
}

TEST_F(PipeOptionsTest, ChangesReachTheOptionsThroughThePlatform) {
    InitPipeOptions();
    EXPECT_EQ(gpTmDefParamManager->setValue(kOptRminToDn, TRMVariant(3.0)), S_OK);
    EXPECT_EQ(gPipeOptions.RminToDn, 3.0);
    EXPECT_EQ(gpTmDefParamManager->setValue(kOptCompassSnap, TRMVariant(false)), S_OK);
    EXPECT_FALSE(gPipeOptions.compassSnap);
    EXPECT_EQ(gpTmDefParamManager->setValue(kOptRouteLengthStep, TRMVariant(5.0)), S_OK);
    EXPECT_EQ(gPipeOptions.routeLengthStep, 5.0);
    const PipeOptions before = gPipeOptions;
    // The reactor is called directly here, past the platform. Neither id may change anything:
    // RminToDn keeps the 3.0 set above, and 16010 keeps its default.
    gPipeParamReactor.onParamChanged(0, Key(16004), TRMVariant(9.0));
    gPipeParamReactor.onParamChanged(0, Key(16010), TRMVariant(9));
    EXPECT_EQ(gPipeOptions.RminToDn, before.RminToDn);
    EXPECT_EQ(gRouteDisplay.Get(16010), 0x404080);
    // 300 is above 255, so the reactor's validation makes the platform's setValue fail.
    EXPECT_NE(gpTmDefParamManager->setValue(kOptRouteTextHeight, TRMVariant(300)), S_OK);

    // A pipe of diameter 10 then bends no tighter than 35 at its axis.
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    // Opening the part reads the options as they are now: RminToDn 3.0 x diameter 10, plus the
    // half diameter 5, gives 35. The part must therefore be opened after the change above.
    TObjPtr<CManipulationTools> tools = Open(part);
    EXPECT_EQ(tools->m_MinBendRadius, 35.0);
}

}  // namespace
