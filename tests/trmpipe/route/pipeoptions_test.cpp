// The pipe options: defaults, the values a user saved, later changes through the reactor, and
// the validation of the route annotation text height and of the length options.
#include <limits>

#include "pipe/pipe_test_support.h"
#include "route/pipeoptions.h"
#include "tmtyp/defparams.h"
#include "tmtyp/events.h"

using namespace pipetest;

namespace {

class PipeOptionsTest : public PipeTest {
protected:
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
    EXPECT_DOUBLE_EQ(gPipeOptions.minFilletAngle, M_PI / 180);
    const INT expected[][2] = {{16010, 0x404080}, {16011, 0xFFFF80}, {16012, 0xFF00FF}, {16013, 0},
                               {16014, 0x4080FF}, {16015, 0x00FFFF}, {16016, 0x0000FF}, {16017, 0xFF0000},
                               {16018, 0x0000FF}, {16019, 0xFF0000}, {16020, 0x00FFFF}, {16022, 20}};
    for (const auto& pair : expected)
        EXPECT_EQ(gRouteDisplay.Get(pair[0]), pair[1]) << pair[0];
    EXPECT_TRUE(TmIsEventsSinkRegistered(&gPipeParamReactor));
}

// A value the user saved in an earlier session holds from start-up on; one the store holds
// damaged (no number) leaves the default.
TEST_F(PipeOptionsTest, SavedValuesAreReadAtStartUp) {
    gpTmDefParamManager->setValue(kOptRminToDn, TRMVariant(3.0));
    gpTmDefParamManager->setValue(kOptCompassStep, TRMVariant(30));
    gpTmDefParamManager->setDefaultValue(kOptLminToDn, TRMVariant(std::numeric_limits<double>::quiet_NaN()));
    InitPipeOptions();
    EXPECT_EQ(gPipeOptions.RminToDn, 3.0);
    EXPECT_EQ(gPipeOptions.LminToDn, 2.0);
    EXPECT_EQ(gPipeOptions.compassStep, 30);
}

// The platform types a value as the kind it holds: the options that are fractions are held as
// fractions from start-up, a whole number saved for one as well, so that a typed 2.5 is 2.5.
TEST_F(PipeOptionsTest, TheFractionOptionsAreHeldAsFractions) {
    gpTmDefParamManager->setDefaultValue(kOptRminToDn, TRMVariant(3));
    InitPipeOptions();
    for (const auto& [id, value] : {std::pair{kOptRminToDn, 3.0}, {kOptLminToDn, 2.0}, {kOptCompassDiameter, 150.0}}) {
        TRMVariant held;
        ASSERT_EQ(gpTmDefParamManager->getValue(held, id), S_OK) << id;
        EXPECT_EQ(held.GetType(), TRMVT_DOUBLE) << id;
        EXPECT_EQ(held.ToDouble(), value) << id;
    }
    EXPECT_EQ(gpTmDefParamManager->typeValue(kOptRminToDn, u"2.5"), S_OK);
    EXPECT_EQ(gPipeOptions.RminToDn, 2.5);
}

TEST_F(PipeOptionsTest, TextHeightIsValidated) {
    struct Case {
        const char* name;
        TRMVariant value;
        HRESULT result;
        INT verdict;
    };
    const Case cases[] = {{"0", TRMVariant(0), E_FAIL, E_FAIL},         {"256", TRMVariant(256), E_FAIL, E_FAIL},
                          {"1", TRMVariant(1), S_OK, S_OK},             {"255", TRMVariant(255), S_OK, S_OK},
                          {"text", TRMVariant(u"20"), E_INVALIDARG, E_FAIL},
                          {"double", TRMVariant(20.0), E_INVALIDARG, E_FAIL}};
    for (const Case& c : cases) {
        INT verdict = 12345;
        EXPECT_EQ(gPipeParamReactor.onParamValidate(0, Key(kOptRouteTextHeight), 0, &verdict, c.value), c.result)
            << c.name;
        EXPECT_EQ(verdict, c.verdict) << c.name;
    }
}

// A length option that is no finite number, or a factor over the diameter no pipe can be built
// with, is refused and the value held stays; any other option is let through untouched.
TEST_F(PipeOptionsTest, LengthOptionsNoPipeCanBeBuiltWithAreRefused) {
    InitPipeOptions();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        INT id;
        TRMVariant value;
        HRESULT result;
    };
    const Case cases[] = {
        {"negative factor", kOptRminToDn, TRMVariant(-5.0), E_FAIL},
        {"huge factor", kOptRminToDn, TRMVariant(1e300), E_FAIL},
        {"no number", kOptLminToDn, TRMVariant(nan), E_INVALIDARG},
        {"infinite", kOptLminToDn, TRMVariant(std::numeric_limits<double>::infinity()), E_INVALIDARG},
        {"text", kOptRminToDn, TRMVariant(u"abc"), E_INVALIDARG},
        {"compass of no size", kOptCompassDiameter, TRMVariant(nan), E_INVALIDARG},
        {"length step of no size", kOptRouteLengthStep, TRMVariant(nan), E_INVALIDARG},
        {"no limit", kOptLminToDn, TRMVariant(0), S_OK},
        {"a whole factor", kOptRminToDn, TRMVariant(3), S_OK},
        {"a colour", kOptCompassColor, TRMVariant(-1), S_OK},
    };
    for (const Case& c : cases) {
        INT verdict = 12345;
        EXPECT_EQ(gPipeParamReactor.onParamValidate(0, Key(c.id), 0, &verdict, c.value), c.result) << c.name;
        EXPECT_EQ(verdict, c.result == S_OK ? 12345 : E_FAIL) << c.name;
    }
    // Through the platform, the option keeps what it held.
    EXPECT_EQ(gpTmDefParamManager->setValue(kOptRminToDn, TRMVariant(3.0)), S_OK);
    EXPECT_NE(gpTmDefParamManager->setValue(kOptRminToDn, TRMVariant(-5.0)), S_OK);
    EXPECT_EQ(gPipeOptions.RminToDn, 3.0);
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
    gPipeParamReactor.onParamChanged(0, Key(16004), TRMVariant(9.0));
    gPipeParamReactor.onParamChanged(0, Key(16010), TRMVariant(9));
    EXPECT_EQ(gPipeOptions.RminToDn, before.RminToDn);
    EXPECT_EQ(gRouteDisplay.Get(16010), 0x404080);
    EXPECT_NE(gpTmDefParamManager->setValue(kOptRouteTextHeight, TRMVariant(300)), S_OK);

    // A pipe of diameter 10 then bends no tighter than 35 at its axis.
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    TObjPtr<CManipulationTools> tools = Open(part);
    EXPECT_EQ(tools->m_MinBendRadius, 35.0);
}

}  // namespace
