// The Inventor-type pipe command: which dialog a pipe opens, no document, the preview arrays it
// prepares once per document container, the compass ticks and labels, and the highlighted node.
#include <gtest/gtest.h>

#include "pipe3d_test_support.h"
#include "pipeoptions.h"
#include "tmtyp/document.h"
#include "tmtyp/threed.h"

namespace pipetest {
namespace {

using PipeInvCommand = Pipe3DDialog;

// An item that holds no text gives the same empty string as an empty text, so a check against ""
// cannot tell the two apart.
std::string Label(INT which, INT i) {
    const trmText* text = gInvPipeCommand.Array(which)->GetData()[i].AsText();
    return text ? trm::ToUtf8(text->String().GetString()) : "";
}

TEST_F(PipeInvCommand, WithoutADocumentNothingOpens) {
    PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {200, 100, 0, 0}});
    m_tools = Open(pipe);
    // The tools are set, so the missing document is what makes Execute fail. The command object is
    // global, which is why they are taken out again below.
    gInvPipeCommand.tools = m_tools;
    gpTmDocManager->setActiveDocument(nullptr);
    EXPECT_EQ(gInvPipeCommand.Execute(), E_POINTER);
    gInvPipeCommand.tools = TObjPtr<CManipulationTools>();
    EXPECT_EQ(gPipe3DModifyDialog, nullptr);
}

// A preview that cannot be hidden at the end is reported, but the dialog and the monitor are
// given back all the same.
TEST_F(PipeInvCommand, AFailedPreviewStillClosesTheDialog) {
    PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {200, 100, 0, 0}});
    // The callback runs while the dialog is open and clears the preview, so the hiding at the end
    // finds nothing to work on and Run returns E_POINTER.
    EXPECT_EQ(Run(pipe, {[](HWND) { gInvPipeCommand.ClearGraphics(); }, "click cancel"}), E_POINTER);
    EXPECT_EQ(gPipe3DModifyDialog, nullptr);
    EXPECT_EQ(gInvPipeCommand.monitor.Get(), nullptr);
    EXPECT_EQ(m_tools->m_EditAction, 2);
}

TEST_F(PipeInvCommand, ThePreviewArraysAreMadeOnceAndFoundAgain) {
    ASSERT_EQ(gInvPipeCommand.PrepareGraphics(), S_OK);
    const trmWorkID display = gInvPipeCommand.displayId;
    const struct {
        INT which, size;
    } sizes[] = {{kArrLines, 22},   {kArrAxisArrowsA, 3}, {kArrAxisArrowsB, 3}, {kArrMarkerArrow, 1},
                 {kArrArcs, 22},    {kArrAxisLabels, 3},  {kArrNodeLabels, 22}, {kArrMarkerPoint, 1},
                 {kArrNodePoints, 22}, {kArrTori, 22},    {kArrCylinders, 22}};
    for (const auto& s : sizes)
        EXPECT_EQ(gInvPipeCommand.Array(s.which)->GetSize(), s.size) << s.which;
    EXPECT_EQ(Label(kArrNodeLabels, 0), "1");
    EXPECT_EQ(Label(kArrNodeLabels, 20), "21");
    // The labels count from 1, so index 20 reads "21". The array has a 22nd entry, but its text is
    // left empty.
    EXPECT_EQ(Label(kArrNodeLabels, 21), "");
    EXPECT_EQ(Label(kArrAxisLabels, 2), "Z");
    EXPECT_EQ(gInvPipeCommand.Array(kArrAxisArrowsA)->GetData()[1].color, 65280u);
    // Growing adds one entry, 22 to 23. The second PrepareGraphics below must find the existing
    // display and keep that size; building anew would bring back 22 and another id.
    ASSERT_EQ(gInvPipeCommand.GrowGraphics(), S_OK);
    EXPECT_EQ(gInvPipeCommand.Array(kArrTori)->GetSize(), 23);
    ASSERT_EQ(gInvPipeCommand.PrepareGraphics(), S_OK);
    EXPECT_EQ(gInvPipeCommand.displayId, display);
    EXPECT_EQ(gInvPipeCommand.Array(kArrTori)->GetSize(), 23);
    // A change of the document object takes the preview away.
    gInvPipeCommand.onObjectErased(Document(), 0, 0);
    EXPECT_TRUE(IsNullObjectId(gInvPipeCommand.displayId));
    EXPECT_EQ(gInvPipeCommand.Item(kArrLines), nullptr);
}

TEST_F(PipeInvCommand, CompassTicksFollowTheStepOption) {
    ASSERT_EQ(gInvPipeCommand.PrepareGraphics(), S_OK);
    // The step is held between 1 and 180 degrees, and the tick count is 360 / step rounded down.
    // Steps 0 and -5 act as 1, and 200 acts as 180, which gives 2 ticks. Step 7 gives 51 ticks,
    // the last at 50 x 7 = 350 degrees. Labels above 180 are written less 360, so 350 reads "-10".
    const struct {
        INT step, ticks;
        const char* lastLabel;
        double lastAngle;
    } cases[] = {{0, 360, "-1", 359}, {-5, 360, "-1", 359}, {200, 2, "180", 180}, {7, 51, "-10", 350}, {15, 24, "-15", 345}};
    for (const auto& c : cases) {
        gPipeOptions.compassStep = c.step;
        // The arrays are reused from case to case, so each build has to replace the earlier ticks:
        // the third case must end with 2, not add to 360.
        ASSERT_EQ(gInvPipeCommand.BuildCompass(false), S_OK);
        EXPECT_EQ(gInvPipeCommand.Array(kArrCompassTicks)->GetSize(), c.ticks) << c.step;
        EXPECT_EQ(Label(kArrCompassLabels, c.ticks - 1), c.lastLabel) << c.step;
        EXPECT_NEAR(gInvPipeCommand.compass.tickAngles.GetData()[c.ticks - 1], c.lastAngle * 3.14159265358979323846 / 180,
                    1e-12);
    }
    // These two checks rely on the last case of the table, step 15: tick 12 is at 180 degrees and
    // tick 13 at 195, written as -165.
    EXPECT_EQ(Label(kArrCompassLabels, 12), "180");
    EXPECT_EQ(Label(kArrCompassLabels, 13), "-165");
}

TEST_F(PipeInvCommand, APathListClickHighlightsItsNode) {
    PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {200, 100, 0, 0}});
    // The callbacks check the colours between the clicks, before the cancel ends the dialog. The
    // row clicked is the node index.
    Run(pipe, {"cell 1238 2 0",
               [](HWND) {
                   EXPECT_EQ(gInvPipeCommand.selectedNode, 2);
                   EXPECT_EQ(gInvPipeCommand.Array(kArrNodePoints)->GetData()[2].color, 0u);
                   EXPECT_EQ(gInvPipeCommand.Array(kArrNodeLabels)->GetData()[1].color, 0xFFFFu);
               },
               "cell 1238 1 0",
               [](HWND) {
                   // Choosing node 1 must also give node 2 its normal colour back, so that just
                   // one of the two stays highlighted.
                   EXPECT_EQ(gInvPipeCommand.Array(kArrNodePoints)->GetData()[2].color, 0xFFFFu);
                   EXPECT_EQ(gInvPipeCommand.Array(kArrNodePoints)->GetData()[1].color, 0u);
               },
               "click cancel"});
}

}  // namespace
}  // namespace pipetest
