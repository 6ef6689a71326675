// The 2D pipe dialog on a pipe with a stored path: segment steps and wrap, typed lengths and
// radii (Enter applies only, OK writes once, Cancel restores), the alignments with their undo,
// the extension on the command line, the automatic path of a pipe linked at both ends, and the
// dialog's pictures in English and Russian.
#include <gtest/gtest.h>

#include <cmath>

#include "pipe/pipe2ddlg.h"
#include "pipe/pipeacadcmd.h"
#include "pipedlg_test_support.h"
#include "typedvalues_table.h"
#include "resource.h"
#include "tmtyp/monitor.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/nativegate.h"
#include "tmtyp/objmanager.h"
#include "utb/memtracker.h"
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

    // A line object that "pick object" delivers as a line from `a` to `b`; its script number.
    static INT LineObject(const P& a, const P& b) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        EXPECT_EQ(gpTmObjManager->appendObject(object.Get()), S_OK);
        PipeGeometryItem record;
        record.kind = kTrmGeomLineSeg;
        record.geometry.SetLineSeg(TmGeLineSeg3d(a, b));
        trm::SetPickRecord(object->getWorkID(), record);
        return PipePart(static_cast<IUnknown*>(object.Get()))->platformPart()->number();
    }

    // The plan path after the dialog: still a tangent chain with the pipe's ends.
    void ExpectChainWithEnds(const P& start, const P& end) const {
        const TrmArray<TmPathPointM2>& plan = m_tools->m_PlanPathM2;
        ASSERT_GE(plan.GetSize(), 2);
        const TmPathPointM2 &first = plan.GetData()[0], &last = plan.GetData()[plan.GetSize() - 1];
        EXPECT_TRUE(P(first.x, first.y, first.z).isEqualTo(start));
        EXPECT_TRUE(P(last.x, last.y, last.z).isEqualTo(end));
        EXPECT_TRUE(IsTangentChain(plan));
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

// On a pipe of one bend both ends stay: a typed length moves the bend's ends along the two
// straights, and the bend shrinks or grows with them. A length that the bend cannot take (too
// tight, or only as a larger bend on the far side of the corner, which gives another length)
// leaves the path as it was and says why; a text that is no finite number is named. The second
// straight runs a hair off the vertical, as a drawn one does: a shorter first straight is still
// taken as shorter.
TEST_F(Pipe2DDialog, ATypedLengthIsTakenOrRefusedWithItsReason) {
    PipePart pipe = MakePipe(P(), V(1, 0, 0), P(100 + 1e-9, 100, 0), V(0, -1, 0));
    WritePath(pipe, 3, {{0, 0, 0, 0}, {100, 0, 0, 25}, {100 + 1e-9, 100, 0, 0}});
    struct Case {
        const char* typed;
        const char* answer;  // the message answered, if any
        const char* shown;
    };
    const Case cases[] = {
        {"1e999", "answer \"not a finite number\" ok", "75.000"},
        {"1e300", "answer \"is too large\" ok", "75.000"},  // finite, but no length the geometry takes
        {"150", "answer \"cannot be made\" ok", "75.000"},  // the fit gives 50: the bend of 50 beyond the corner
        {"90", "answer \"cannot be made\" ok", "75.000"},   // a bend of 10, below the least of 20
        {"74", "", "74.000"},
        {"76", "", "76.000"},
    };
    std::vector<DialogStep> steps;
    for (const Case& c : cases) {
        steps.push_back(std::string("focus 1095\nset 1095 \"") + c.typed + "\"\nkey enter\n" + c.answer);
        steps.push_back([&c](HWND d) { EXPECT_EQ(ItemText(d, IDC_P2D_LENGTH), c.shown) << c.typed; });
    }
    steps.push_back("click cancel");
    Run(pipe, steps);
    const std::vector<std::string> shown = trm::EventsOf("msgbox");
    EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                           [](const std::string& e) { return e.find("cannot be made 150.000 long") != std::string::npos; }),
              shown.end());
}

// The length and radius edits refuse the table in the words of every other door, an empty
// edit included (it once applied nothing without a word), and keep the value shown.
TEST_F(Pipe2DDialog, TypedEditsRefuseTheTableInTheWordsOfEveryDoor) {
    PipePart pipe = MakePipe(P(), V(1, 0, 0), P(100 + 1e-9, 100, 0), V(0, -1, 0));
    WritePath(pipe, 3, {{0, 0, 0, 0}, {100, 0, 0, 25}, {100 + 1e-9, 100, 0, 0}});
    std::string length, radius;
    const auto keep = [&](HWND d) {
        length = ItemText(d, IDC_P2D_LENGTH);
        radius = ItemText(d, IDC_P2D_RADIUS);
    };
    std::vector<DialogStep> steps{keep};
    // The length of the first straight, then the radius of the bend after it.
    for (const char* edit : {"1095", "1096"}) {
        if (std::string(edit) == "1096") {
            steps.push_back("press 1100 1599");
            steps.push_back(keep);
        }
        for (const auto& row : typedtable::kRefusedLengths) {
            std::string words = row.words;
            for (size_t at = words.find('"'); at != std::string::npos; at = words.find('"', at + 2))
                words.insert(at, "\\");
            steps.push_back(std::string("focus ") + edit + "\nset " + edit + " \"" + row.text + "\"\nkey enter\nanswer \"" +
                            words + "\" ok");
            steps.push_back([&, row](HWND d) {
                EXPECT_EQ(ItemText(d, IDC_P2D_LENGTH), length) << row.text;
                EXPECT_EQ(ItemText(d, IDC_P2D_RADIUS), radius) << row.text;
            });
        }
    }
    steps.push_back("click cancel");
    Run(pipe, steps);
}

TEST_F(Pipe2DDialog, ATypedRadiusBelowTheMinimumIsRaisedToIt) {
    PipePart pipe = StoredPipe();
    Run(pipe, {"press 1100 1599\nfocus 1096\nset 1096 \"5\"\nkey enter",
               [&](HWND d) { EXPECT_EQ(ItemText(d, IDC_P2D_RADIUS), "20.000"); }, "click cancel"});
}

// A radius the straights beside the bend cannot be fitted to (its tangent points would lie behind
// the pipe's ends) leaves the bend as it was and says why; one they can take is taken.
TEST_F(Pipe2DDialog, ATypedRadiusTheStraightsCannotTakeIsRefusedWithItsReason) {
    PipePart pipe = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(pipe, 3, {{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 0}});
    std::string before;
    Run(pipe, {"press 1100 1599", [&](HWND d) { before = ItemText(d, IDC_P2D_RADIUS); },
               "focus 1096\nset 1096 \"150\"\nkey enter\nanswer \"cannot be given the radius\" ok",
               [&](HWND d) {
                   EXPECT_EQ(ItemText(d, IDC_P2D_RADIUS), before);
                   EXPECT_NEAR(+m_tools->m_PlanPathM2.GetData()[1].radius, 25, 1e-9);
               },
               "set 1096 \"30\"\nkey enter", [&](HWND d) { EXPECT_EQ(ItemText(d, IDC_P2D_RADIUS), "30.000"); },
               "click cancel"});
    EXPECT_FALSE(before.empty());
}

TEST_F(Pipe2DDialog, CancelRestoresThePath) {
    PipePart pipe = StoredPipe();
    const std::vector<unsigned char> before = Record(pipe);
    // The first straight of the two-bend path shortened from 75 to 40: the first bend re-fits.
    Run(pipe, {"focus 1095\nset 1095 \"40\"\nkey enter",
               [&](HWND d) {
                   EXPECT_EQ(ItemText(d, IDC_P2D_LENGTH), "40.000");
                   EXPECT_TRUE(IsTangentChain(m_tools->m_PlanPathM2));
               },
               "click cancel"});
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

// A dialog that cannot join the linked ends of a pipe without a path, or cannot be made at
// all, ends the run at once with its message.
TEST_F(Pipe2DDialog, ADialogThatCannotOpenEndsTheRunWithItsMessage) {
    PipePart vertical = MakePipe(P(), V(0, 0, 1), P(200, 100, 0), V(-1, 0, 0));
    for (const P& at : {P(-50, 0, 0), P(300, 100, 0)})
        vertical->links.Add(MakePipe(at, V(1, 0, 0), at + V(10, 0, 0), V(-1, 0, 0))->getWorkID());
    PipePart stored = StoredPipe();
    const struct {
        PipePart* pipe;
        bool outOfMemory;
        INT result;
        const char* message;
    } cases[] = {{&vertical, false, 0, "Automatic connection impossible."},
                 {&stored, true, 1, "Initialization dialog error."}};
    for (const auto& c : cases) {
        m_tools = Open(*c.pipe);
        gAcadPipeCommand.tools = m_tools;
        Script(std::string("answer \"") + c.message + "\" ok");
        if (c.outOfMemory)
            TrmMemTracker::Instance().FailNthAllocation(1);
        const INT result = gAcadPipeCommand.Run();
        TrmMemTracker::Instance().ClearFaults();
        gAcadPipeCommand.tools = TObjPtr<CManipulationTools>();
        EXPECT_EQ(result, c.result) << c.message;
        const std::vector<std::string> shown = trm::EventsOf("context");
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), std::string("showMessage \"") + c.message + "\" 0");
        EXPECT_EQ(gPipe2DDialog, nullptr) << c.message;
    }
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

// Each alignment turns the middle straight (segment 2) of a two-bend pipe: along X with its
// middle straight leaning at atan(100/30), or (for the horizontal alignment) along Y leaning at
// atan(30/100). "Fix beginning of segment" keeps the first bend, the other radio button the
// second. The picked line for modes 2 and 3 leans at 45 degrees.
TEST_F(Pipe2DDialog, AlignmentsTurnTheStraightAndUndoRestoresIt) {
    const double lineAngle = kPi / 4;
    const struct Case {
        const char* name;
        const char* action;
        bool pick;
        bool fixEnd;
        bool alongY;
        double target;
    } cases[] = {
        {"vertical", "press 1098 1597", false, false, false, kPi / 2},
        {"vertical, end fixed", "press 1098 1597", false, true, false, kPi / 2},
        {"horizontal", "press 1098 1596", false, false, true, 0},
        {"perpendicular", "press 1098 1593", true, false, false, lineAngle + kPi / 2},
        {"parallel", "press 1098 1594", true, false, false, lineAngle},
        {"parallel, end fixed", "press 1098 1594", true, true, false, lineAngle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const P end = c.alongY ? P(100, 250, 0) : P(250, 100, 0);
        PipePart pipe = MakePipe(P(), c.alongY ? V(0, 1, 0) : V(1, 0, 0), end, c.alongY ? V(0, -1, 0) : V(-1, 0, 0));
        if (c.alongY)
            WritePath(pipe, 3, {{0, 0, 0, 0}, {0, 100, 0, 25}, {100, 130, 0, 25}, {100, 250, 0, 0}});
        else
            WritePath(pipe, 3, {{0, 0, 0, 0}, {100, 0, 0, 25}, {130, 100, 0, 25}, {250, 100, 0, 0}});
        const double before = c.alongY ? std::atan2(30, 100) : std::atan2(100, 30);
        const INT line = LineObject(P(), P(100, 100, 0));
        std::string steps = "press 1100 1599\npress 1100 1599\n";
        if (c.fixEnd)
            steps += "check 1214 on\n";
        steps += c.action;
        if (c.pick)
            steps += "\npick object " + std::to_string(line);
        Run(pipe, {steps,
                   [&](HWND) {
                       // Line angles: 0 and pi are one direction.
                       EXPECT_NEAR(std::remainder(StraightAngle(2) - c.target, kPi), 0, 1e-4);
                       ExpectChainWithEnds(P(), end);
                   },
                   "press 1098 1619",  // refused by the driver unless the alignment enabled it
                   [&](HWND) {
                       EXPECT_NEAR(StraightAngle(2), before, 1e-6);
                       ExpectChainWithEnds(P(), end);
                   },
                   "click cancel"});
    }
}

// At a distance: the straight becomes parallel to the picked vertical line x = 160 with its
// wall the typed distance off the line (its axis a half diameter further).
TEST_F(Pipe2DDialog, AlignmentAtADistanceKeepsTheWallOffTheLine) {
    PipePart pipe = StoredPipe(P(130, 100, 0), P(250, 100, 0));
    const INT line = LineObject(P(160, -50, 0), P(160, 200, 0));
    Run(pipe, {"press 1100 1599\npress 1100 1599\npress 1098 1595\npick object " + std::to_string(line) +
                   "\ntype \"10\"",
               [&](HWND) {
                   EXPECT_NEAR(StraightAngle(2), kPi / 2, 1e-4);
                   const TmPathPointM2* e = m_tools->m_PlanPathM2.GetData();
                   EXPECT_NEAR(std::fabs(e[2].x - 160), 15, 1e-4);
                   ExpectChainWithEnds(P(), P(250, 100, 0));
               },
               "click cancel"});
}

}  // namespace
}  // namespace pipetest
