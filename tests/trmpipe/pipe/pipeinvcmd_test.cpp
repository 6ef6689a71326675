// The Inventor-type pipe command: which dialog a pipe opens, no document, the preview arrays it
// prepares once per document container, the compass ticks and labels, and the highlighted node.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pipe3d_test_support.h"
#include "route/pipeoptions.h"
#include "tmtyp/document.h"
#include "tmtyp/threed.h"
#include "utb/memtracker.h"
#include "win/eventlog.h"
#include "win/module.h"

namespace pipetest {
namespace {

using PipeInvCommand = Pipe3DDialog;

std::vector<unsigned char> Bytes(const TrmArray<unsigned char>& array) {
    return std::vector<unsigned char>(array.GetData(), array.GetData() + array.GetSize());
}

std::string Label(INT which, INT i) {
    const trmText* text = gInvPipeCommand.Array(which)->GetData()[i].AsText();
    return text ? trm::ToUtf8(text->String().GetString()) : "";
}

TEST_F(PipeInvCommand, WithoutADocumentNothingOpens) {
    PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {200, 100, 0, 0}});
    m_tools = Open(pipe);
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
    EXPECT_EQ(Run(pipe, {[](HWND) { gInvPipeCommand.ClearGraphics(); }, "click cancel"}), E_POINTER);
    EXPECT_EQ(gPipe3DModifyDialog, nullptr);
    EXPECT_EQ(gInvPipeCommand.monitor.Get(), nullptr);
    EXPECT_EQ(m_tools->m_EditAction, 2);
}

// A modify dialog that cannot join the linked ends, or cannot be made at all, ends the run
// before any pick: the dialog and the monitor go, the user is told why (a diameter that is not
// a number is named as the cause), the pipe's record stays as it was, and the toolkit's result
// word stays Cancel.
TEST_F(PipeInvCommand, ADialogThatCannotOpenEndsTheRunWithItsMessage) {
    PipePart unjoinable = MakePipe(P(), V(1, 0, 0), P(), V(1, 0, 0));
    Link(unjoinable);
    PipePart noDiameter = MakePipe(P(), V(1, 0, 0), P(200, 100, 0), V(-1, 0, 0), std::nan(""));
    Link(noDiameter);
    PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {200, 100, 0, 0}});
    const struct {
        PipePart* pipe;
        bool outOfMemory;
        HRESULT result;
        const char* message;
    } cases[] = {{&unjoinable, false, S_OK, "Automatic connection impossible."},
                 {&noDiameter, false, S_OK,
                  "The pipe's diameter is not a number, so no path can be built for it. The document was left as "
                  "it was."},
                 {&pipe, true, 1, "Initialization dialog error."}};
    for (const auto& c : cases) {
        const std::vector<unsigned char> record = Bytes((*c.pipe)->exData);
        m_tools = Open(*c.pipe);
        gInvPipeCommand.tools = m_tools;
        ASSERT_EQ(gInvPipeCommand.PrepareGraphics(), S_OK);
        // With the preview made, the first requests of the run are the dialog's: a platform
        // object, which may be refused, then a container, which raises.
        Script(std::string("answer \"") + c.message + "\" ok");
        if (c.outOfMemory)
            TrmMemTracker::Instance().FailNthAllocation(2);
        const HRESULT result = gInvPipeCommand.Execute();
        TrmMemTracker::Instance().ClearFaults();
        gInvPipeCommand.tools = TObjPtr<CManipulationTools>();
        EXPECT_EQ(result, c.result) << c.message;
        const std::vector<std::string> shown = trm::EventsOf("context");
        EXPECT_NE(std::find(shown.begin(), shown.end(), std::string("showMessage \"") + c.message + "\" 0"),
                  shown.end());
        EXPECT_EQ(gPipe3DModifyDialog, nullptr) << c.message;
        EXPECT_EQ(gInvPipeCommand.monitor.Get(), nullptr) << c.message;
        EXPECT_EQ(m_tools->m_EditAction, 2) << c.message;
        EXPECT_EQ(Bytes((*c.pipe)->exData), record) << c.message;
    }
}

// The 3D server failing while it drops the preview is caught; the host layer's reactor is
// woken again all the same.
TEST_F(PipeInvCommand, AFailureWhileClearingThePreviewIsCaught) {
    class FailingServer final : public I3dServer {
    public:
        HRESULT addTempGraphics(const trmWorkID&) override { return S_OK; }
        HRESULT removeTempGraphics(const trmWorkID&) override { throw static_cast<HRESULT>(E_OUTOFMEMORY); }
        HRESULT removeTempGraphics(const trmWorkIDArray&) override { return S_OK; }
        ITmObject* getObject(const trmWorkID&) override { return nullptr; }
        const trmWorkIDArray& tempGraphics() override { return m_none; }

    private:
        trmWorkIDArray m_none;
    };
    ASSERT_EQ(gInvPipeCommand.PrepareGraphics(), S_OK);
    static BYTE reactor = 0;
    static const char anchor = 0;
    trm::RegisterPlatformModule(u"TRM4I.DLL", &anchor, {{"g_fInTransactionReactor", 0, &reactor}});
    FailingServer failing;
    I3dServer* const server = gp3dServer;
    gp3dServer = &failing;
    HRESULT cleared = E_FAIL;
    EXPECT_NO_THROW(cleared = gInvPipeCommand.ClearGraphics());
    gp3dServer = server;
    trm::HideModule(u"TRM4I.DLL");
    EXPECT_EQ(cleared, S_OK);
    EXPECT_EQ(reactor, 0);
    EXPECT_EQ(gInvPipeCommand.ClearGraphics(), S_OK);
    EXPECT_EQ(gp3dServer->tempGraphics().GetSize(), 0);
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
    EXPECT_EQ(Label(kArrNodeLabels, 21), "");
    EXPECT_EQ(Label(kArrAxisLabels, 2), "Z");
    EXPECT_EQ(gInvPipeCommand.Array(kArrAxisArrowsA)->GetData()[1].color, 65280u);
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
    const struct {
        INT step, ticks;
        const char* lastLabel;
        double lastAngle;
    } cases[] = {{0, 360, "-1", 359}, {-5, 360, "-1", 359}, {200, 2, "180", 180}, {7, 51, "-10", 350}, {15, 24, "-15", 345}};
    for (const auto& c : cases) {
        gPipeOptions.compassStep = c.step;
        ASSERT_EQ(gInvPipeCommand.BuildCompass(false), S_OK);
        EXPECT_EQ(gInvPipeCommand.Array(kArrCompassTicks)->GetSize(), c.ticks) << c.step;
        EXPECT_EQ(Label(kArrCompassLabels, c.ticks - 1), c.lastLabel) << c.step;
        EXPECT_NEAR(gInvPipeCommand.compass.tickAngles.GetData()[c.ticks - 1], c.lastAngle * 3.14159265358979323846 / 180,
                    1e-12);
    }
    EXPECT_EQ(Label(kArrCompassLabels, 12), "180");
    EXPECT_EQ(Label(kArrCompassLabels, 13), "-165");
}

TEST_F(PipeInvCommand, APathListClickHighlightsItsNode) {
    PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {200, 100, 0, 0}});
    Run(pipe, {"cell 1238 2 0",
               [](HWND) {
                   EXPECT_EQ(gInvPipeCommand.selectedNode, 2);
                   EXPECT_EQ(gInvPipeCommand.Array(kArrNodePoints)->GetData()[2].color, 0u);
                   EXPECT_EQ(gInvPipeCommand.Array(kArrNodeLabels)->GetData()[1].color, 0xFFFFu);
               },
               "cell 1238 1 0",
               [](HWND) {
                   EXPECT_EQ(gInvPipeCommand.Array(kArrNodePoints)->GetData()[2].color, 0xFFFFu);
                   EXPECT_EQ(gInvPipeCommand.Array(kArrNodePoints)->GetData()[1].color, 0u);
               },
               "click cancel"});
}

}  // namespace
}  // namespace pipetest
