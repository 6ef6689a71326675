// Tests of the route side's host commands: "testStartPL" asks the pipeline commander for its
// fixed test pipeline (nothing without a commander), and no piping command starts while one is
// inside its run.
#include <vector>

#include "3droute/3droute.h"
#include "pipestartup.h"
#include "route/routestart.h"
#include "route_test_support.h"
#include "routing/routecmd.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/testfixture.h"

namespace {

// Replaces the body of the piping command with one that only records its start arguments, then
// counts and inspects the recorded runs to see which host commands got through. The list is
// global, so the body needs no captures, and it outlives a test, so SetUp empties it.
std::vector<PipingStartArgs> gRuns;

class TestPipelineCommand : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        routetest::RegisterTrmPipeModule();
        gRuns.clear();
        SetPipingCommandBody([](PipingStartArgs& request) { gRuns.push_back(request); });
    }
    void TearDown() override {
        // The recording body is taken out again so that it does not stay in place after the test.
        SetPipingCommandBody(nullptr);
        DocumentTest::TearDown();
    }
};

TEST_F(TestPipelineCommand, StartsTheFixedWeldJointPipeline) {
    RunTestStartPL(TRMVariant());
    EXPECT_TRUE(gRuns.empty()) << "no commander class registered";

    gpTmObjManager->registerClass(CLSID_TmPipelineCommander, CreatePipelineCommander, nullptr, -1, nullptr, 0);
    RunTestStartPL(TRMVariant());
    ASSERT_EQ(gRuns.size(), 1u);
    const PipelineParams& params = gRuns[0].params;
    EXPECT_EQ(gRuns[0].kind, kPipingNewFromParams);
    EXPECT_EQ(params.kind, 4);
    EXPECT_EQ(params.mainSize, 20.0);
    EXPECT_EQ(params.wallThickness, 2.0);
    EXPECT_EQ(params.nominalSize, 8.100574677677002e88);
    EXPECT_TRUE(params.origin.isEqualTo(TmGePoint3d(57.943, -3.106, 318.452)));
    EXPECT_TRUE(params.axisX.isEqualTo(TmGeVector3d(0, 0, 1)));
    // The second axis is only required to be perpendicular to the first, within 1e-12.
    EXPECT_NEAR(params.axisY.dotProduct(params.axisX), 0.0, 1e-12);
    EXPECT_EQ(trm::ToUtf8(params.touchObjectId.ToString().GetString()), "{20DB7644-A4DA-4825-9B5A-DFAAC32B638D}");
}

TEST_F(TestPipelineCommand, NothingStartsWhileAPipingCommandRuns) {
    {
        trmCmdPiping running;
        // The scope marks the command as active until the inner block ends; both ways of starting
        // are tried inside it.
        const ActivePipingScope active(running);
        EXPECT_TRUE(IsPipingCommandRunning());
        StartPipingCommand(PipingStartArgs());
        RunPipingCommand(TRMVariant());
    }
    EXPECT_TRUE(gRuns.empty());
    EXPECT_EQ(gpActivePiping, nullptr);
    RunPipingCommand(TRMVariant());
    // Exactly one run shows that the two earlier starts were dropped, not held back until the
    // command ended.
    EXPECT_EQ(gRuns.size(), 1u);
}

}  // namespace
