// The 2D pipe dialog on a pipe with a stored path: segment steps and wrap, typed lengths and
// radii (Enter applies only, OK writes once, Cancel restores), the alignments with their undo,
// the extension on the command line, the automatic path of a pipe linked at both ends, and the
// dialog's pictures in English and Russian.
#include <gtest/gtest.h>

#include <cmath>

#include "pipe2ddlg.h"
#include "pipeacadcmd.h"
#include "pipedlg_test_support.h"
#include "resource.h"
#include "tmtyp/monitor.h"
#include "tmtyp/nativegate.h"
#include "tmtyp/objmanager.h"
#include "win/eventlog.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/window.h"

namespace pipetest {
namespace {

constexpr double kPi = 3.14159265358979323846;

class Pipe2DDialog : public PipeDialogTest {
protected:
    // Straight 0 along X to a bend at (100, 0), straight 2 to a bend at `corner`, straight 4
    // along X to `end`; bend radius 25 at the axis (20 at the wall), diameter 10.
    PipePart StoredPipe(const P& corner = P(100, 100, 0), const P& end = P(200, 100, 0)) {
        PipePart pipe = MakePipe(P(), V(1, 0, 0), end, V(-1, 0, 0));
        WritePath(pipe, 3, {{0, 0, 0, 0}, {100, 0, 0, 25}, {corner.x, corner.y, 0, 25}, {end.x, end.y, 0, 0}});
        return pipe;
    }

    // Runs the command with the dialog played by `steps`, then the monitor answers `after`.
    INT Run(PipePart& pipe, const std::vector<DialogStep>& steps, const std::string& after = "") {
        PlayDialog(IDD_PIPE2D, steps);
        if (!after.empty())
            Script(after);
        m_tools = Open(pipe);
        gAcadPipeCommand.tools = m_tools;
        const INT result = gAcadPipeCommand.Run();
        gAcadPipeCommand.tools = TObjPtr<CManipulationTools>();
        return result;
    }

    static std::vector<unsigned char> Record(const PipePart& pipe) {
        return std::vector<unsigned char>(pipe->exData.GetData(), pipe->exData.GetData() + pipe->exData.GetSize());
    }

    // The direction angle of plan straight `k` of the command's toolkit, 0 to pi.
    double StraightAngle(INT k) const {
        const TmPathPointM2* e = m_tools->m_PlanPathM2.GetData();
        double angle = std::atan2(e[k + 1].y - e[k].y, e[k + 1].x - e[k].x);
        if (angle < 0)
            angle += 2 * kPi;
        return angle > kPi ? angle - kPi : angle;
    }

    TObjPtr<CManipulationTools> m_tools;
};

TEST_F(Pipe2DDialog, SegmentStepsWrapAndShowTheirValue) {
    PipePart pipe = StoredPipe();
    const std::vector<unsigned char> before = Record(pipe);
    Run(pipe, {
        [](HWND d) {
            EXPECT_EQ(ItemText(d, IDC_P2D_NUMBER), "0");
            EXPECT_EQ(ItemText(d, IDC_P2D_LENGTH), "75.000");
            EXPECT_EQ(ItemText(d, IDC_P2D_RADIUS), "");
            EXPECT_FALSE(IsEnabled(d, IDC_P2D_RADIUS));
            EXPECT_FALSE(IsEnabled(d, IDC_P2D_FIX_START));  // the first straight cannot be aligned
        },
        "press 1100 1599",
        [](HWND d) {
            EXPECT_EQ(ItemText(d, IDC_P2D_NUMBER), "1");
            EXPECT_EQ(ItemText(d, IDC_P2D_RADIUS), "20.000");
            EXPECT_FALSE(IsEnabled(d, IDC_P2D_LENGTH));
            EXPECT_FALSE(IsEnabled(d, IDC_P2D_FIX_START));  // nor a bend
        },
        "press 1100 1599",
        [](HWND d) {
            EXPECT_EQ(ItemText(d, IDC_P2D_LENGTH), "50.000");
            EXPECT_TRUE(IsEnabled(d, IDC_P2D_FIX_START));
        },
        "set 1094 \"9\"",
        [](HWND d) { EXPECT_EQ(ItemText(d, IDC_P2D_NUMBER), "0"); },
        "press 1099 1598",
        [](HWND d) { EXPECT_EQ(ItemText(d, IDC_P2D_NUMBER), "4"); },
        "click cancel",
    });
    EXPECT_EQ(m_tools->m_EditAction, 2);
    EXPECT_EQ(Record(pipe), before);
}

TEST_F(Pipe2DDialog, EnterAppliesTheValueOnlyAndOkWritesOnce) {
    PipePart pipe = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(pipe, 3, {{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 0}});
    const std::vector<unsigned char> before = Record(pipe);
    Run(pipe, {
        "focus 1095\nset 1095 \"5\"\nkey enter",  // below LminToDn x Dn = 20: raised
        [&](HWND d) {
            EXPECT_EQ(ItemText(d, IDC_P2D_LENGTH), "20.000");
            EXPECT_EQ(Record(pipe), before);  // applied, not written
        },
        "focus 1094\nkey enter",  // Enter elsewhere does not accept either
        [&](HWND d) {
            EXPECT_TRUE(IsWindowVisible(d));
            EXPECT_EQ(Record(pipe), before);
            EXPECT_EQ(gAcadPipeCommand.finished, 0);
        },
        "click ok",
    });
    EXPECT_EQ(m_tools->m_EditAction, 1);
    EXPECT_NE(Record(pipe), before);
    TObjPtr<CManipulationTools> stored = Open(pipe);
    ASSERT_EQ(stored->ReadPath(), S_OK);
    const TmPathPointM2* e = stored->m_PlanPathM2.GetData();
    EXPECT_NEAR(std::hypot(e[1].x - e[0].x, e[1].y - e[0].y), 20, 1e-6);
}

TEST_F(Pipe2DDialog, ATypedRadiusBelowTheMinimumIsRaisedToIt) {
    PipePart pipe = StoredPipe();
    Run(pipe, {"press 1100 1599\nfocus 1096\nset 1096 \"5\"\nkey enter",
               [&](HWND d) { EXPECT_EQ(ItemText(d, IDC_P2D_RADIUS), "20.000"); }, "click cancel"});
}

TEST_F(Pipe2DDialog, CancelRestoresThePath) {
    PipePart pipe = StoredPipe();
    const std::vector<unsigned char> before = Record(pipe);
    Run(pipe, {"focus 1095\nset 1095 \"40\"\nkey enter\nclick cancel"});
    EXPECT_EQ(m_tools->m_EditAction, 2);
    EXPECT_EQ(Record(pipe), before);
    EXPECT_NEAR(std::hypot(m_tools->m_PlanPathM2.GetData()[1].x, m_tools->m_PlanPathM2.GetData()[1].y), 75, 1e-6);
}

TEST_F(Pipe2DDialog, CopyToFileHandsThePipeToTheHost) {
    PipePart pipe = StoredPipe();
    Run(pipe, {"press 1097 1588\nclick cancel"});
    const std::vector<trmWorkIDArray>& written = gpTmNativeGate->writtenObjects();
    ASSERT_EQ(written.size(), 1u);
    ASSERT_GE(written[0].GetSize(), 1);
    EXPECT_EQ(written[0].GetData()[0], pipe->getWorkID());
}

TEST_F(Pipe2DDialog, ExtendGoesOnOnTheCommandLine) {
    PipePart pipe = StoredPipe();
    EXPECT_EQ(Run(pipe, {"press 1097 1589"}, "type \"30\"\nenter"), 0);
    EXPECT_EQ(m_tools->m_DialogExit, kModeExtend);
    EXPECT_EQ(m_tools->m_EditAction, 1);
    // The command line went on from the pipe's last point, along its last straight.
    TObjPtr<CManipulationTools> stored = Open(pipe);
    ASSERT_EQ(stored->ReadPath(), S_OK);
    const TrmArray<TmPathPointM2>& plan = stored->m_PlanPathM2;
    EXPECT_NEAR(+plan.GetData()[plan.GetSize() - 1].x, 230, 1e-6);
}

TEST_F(Pipe2DDialog, ShowsInEnglishAndRussian) {
    const struct {
        LANGID language;
        const char* name;
        const char* caption;
    } languages[] = {{0x0409, "pipe2d_en", "Edit Pipe"}, {0x0419, "pipe2d_ru", "Редактирование трубы"}};
    for (const auto& l : languages) {
        trm::SetUiLanguage(l.language);
        PipePart pipe = StoredPipe();
        Run(pipe, {[&](HWND d) {
                       WCHAR caption[128] = {};
                       GetWindowTextW(d, caption, 128);
                       EXPECT_EQ(trm::ToUtf8(caption), l.caption);
                       ExpectPicture(d, l.name);
                   },
                   "click cancel"});
    }
}

}  // namespace
}  // namespace pipetest
