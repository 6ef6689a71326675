// The DWG-type pipe command as command-line sessions: typed and tracked lengths and turns, the
// keyword menus, the minimum first segment, angle normalisation, view keywords, radius, Enter
// and Escape, and the connection to a fitting or another pipe in both ways, with its refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "pipe/pipeacadcmd.h"
#include "pipedlg_test_support.h"
#include "typedvalues_table.h"
#include "resource.h"
#include "tmtyp/objmanager.h"
#include "win/eventlog.h"

namespace pipetest {
namespace {

constexpr double kPi = 3.14159265358979323846;

class AcadPipeCommand : public PipeDialogTest {
protected:
    // Lmin 20, R0 25 (Rmin 20) for the diameter 10 of the test pipes.
    PipePart NewPipe(const P& start = P(), const V& direction = V(1, 0, 0)) {
        return MakePipe(start, direction, start, -direction);
    }

    // Runs the command on the pipe with the script; the command's result.
    INT Run(PipePart& pipe, const std::string& script) {
        Script(script);
        m_tools = Open(pipe);
        gAcadPipeCommand.tools = m_tools;
        const INT result = gAcadPipeCommand.Run();
        gAcadPipeCommand.tools = TObjPtr<CManipulationTools>();
        return result;
    }

    // The pipe's stored path, read by a fresh toolkit.
    TrmArray<TmPathPointM2> Stored(PipePart& pipe) {
        TObjPtr<CManipulationTools> tools = Open(pipe);
        EXPECT_EQ(tools->ReadPath(), S_OK);
        return tools->m_PathM2;
    }

    static std::vector<std::string> Prompts() {
        std::vector<std::string> prompts;
        for (const std::string& event : trm::EventsOf("monitor")) {
            if (event.rfind("getInput", 0) == 0)
                prompts.push_back(event);
        }
        return prompts;
    }

    TObjPtr<CManipulationTools> m_tools;
};

void ExpectPoint(const TmPathPointM2& entry, double x, double y, const char* what) {
    EXPECT_NEAR(+entry.x, x, 1e-6) << what;
    EXPECT_NEAR(+entry.y, y, 1e-6) << what;
}

TEST_F(AcadPipeCommand, TypedLengthsAndTurnsDrawTheAcceptedPipe) {
    PipePart pipe = NewPipe();
    EXPECT_EQ(Run(pipe, "type \"100\"\ntype \"90\"\ntype \"50,5\"\nenter"), 0);
    EXPECT_EQ(m_tools->m_EditAction, 1);
    const TrmArray<TmPathPointM2> path = Stored(pipe);
    ASSERT_EQ(path.GetSize(), 4);
    const TmPathPointM2* e = path.GetData();
    ExpectPoint(e[0], 0, 0, "start");
    ExpectPoint(e[1], 100, 0, "bend start");
    EXPECT_NEAR(+e[1].radius, 25, 1e-9);
    EXPECT_NEAR(+e[1].bulge, std::tan(kPi / 8), 1e-9);
    EXPECT_NEAR(+e[1].cy, 25, 1e-6);
    ExpectPoint(e[2], 125, 25, "bend end");
    ExpectPoint(e[3], 125, 75.5, "end");
    // The menus of the length and turn prompts, in the host's keyword form.
    const std::vector<std::string> monitor = trm::EventsOf("monitor");
    EXPECT_NE(std::find(monitor.begin(), monitor.end(),
                        "setKeywords 640 \"1;301;303\\nC-Connect\\nC;304\\nV-View\\nV\""),
              monitor.end());
    EXPECT_NE(std::find(monitor.begin(), monitor.end(),
                        "setKeywords 640 \"1;302;305\\nR-Radius\\nR;303\\nC-Connect\\nC;304\\nV-View\\nV\""),
              monitor.end());
}

// A start direction out of the drawing plane runs typed lengths in the plane at full length; a
// vertical one takes its direction from the cursor.
TEST_F(AcadPipeCommand, TypedLengthsRunAlongTheStartDirectionInThePlane) {
    struct Case {
        V direction;
        const char* script;
        double x, y;
    };
    for (const Case& c : {Case{V(1, 0, 1), "type \"100\"\nenter", 100, 0},
                          Case{V(0, 0, 1), "move 0,50,0\ntype \"150\"\nenter", 0, 150}}) {
        PipePart pipe = NewPipe(P(), c.direction);
        EXPECT_EQ(Run(pipe, c.script), 0) << c.script;
        TObjPtr<CManipulationTools> stored = Open(pipe);
        ASSERT_EQ(stored->ReadPath(), S_OK);
        const TrmArray<TmPathPointM2>& plan = stored->m_PlanPathM2;
        ASSERT_GE(plan.GetSize(), 2);
        const TmPathPointM2& end = plan.GetData()[plan.GetSize() - 1];
        EXPECT_NEAR(+end.x, c.x, 1e-6) << c.script;
        EXPECT_NEAR(+end.y, c.y, 1e-6) << c.script;
    }
}

TEST_F(AcadPipeCommand, TrackedCursorSetsLengthAndTurn) {
    PipePart pipe = NewPipe();
    // A length tracked off the axis is projected on it; the bend ends at the cursor's tangent.
    EXPECT_EQ(Run(pipe, "move 80,30,0\npick 80,30,0\nmove 105,-60,0\npick 105,-60,0\nenter"), 0);
    const TrmArray<TmPathPointM2> path = Stored(pipe);
    ASSERT_GE(path.GetSize(), 3);
    ExpectPoint(path.GetData()[1], 80, 0, "projected");
    EXPECT_LT(+path.GetData()[1].bulge, 0);  // a right turn
    EXPECT_NEAR(+path.GetData()[1].cy, -25, 1e-6);
}

TEST_F(AcadPipeCommand, EnterAtLengthEndsWithTheMinimumStraight) {
    PipePart pipe = NewPipe(P(10, 10, 0));
    EXPECT_EQ(Run(pipe, "enter"), 0);
    EXPECT_EQ(m_tools->m_EditAction, 1);
    const TrmArray<TmPathPointM2> path = Stored(pipe);
    ASSERT_EQ(path.GetSize(), 2);
    ExpectPoint(path.GetData()[1], 30, 10, "Lmin ahead");
}

// A run finished with Enter stores its end direction back into the pipe, as the 2D dialog's OK
// does; a document that holds it pointing out of the pipe reads as the same pipe.
TEST_F(AcadPipeCommand, TheEndDirectionPointsBackIntoThePipe) {
    PipePart pipe = NewPipe();
    EXPECT_EQ(Run(pipe, "type \"200\"\ntype \"-90\"\ntype \"150\"\nenter"), 0);
    const TrmArray<TmPathPointM2> path = Stored(pipe);
    ASSERT_GE(path.GetSize(), 2);
    const TmPathPointM2* e = path.GetData() + path.GetSize() - 2;
    const V inward = P(e[0].x, e[0].y, e[0].z) - P(e[1].x, e[1].y, e[1].z);
    EXPECT_TRUE(m_tools->m_Ends.endDir.isCodirectionalTo(inward)) << "as the run stores it";
    SetPipeEndParams(*pipe, m_tools->m_Ends.endPoint, -inward);
    TObjPtr<CManipulationTools> reopened = Open(pipe);
    ASSERT_EQ(reopened->ReadPath(), S_OK);
    EXPECT_TRUE(reopened->m_Ends.endDir.isCodirectionalTo(inward)) << "a reversed one read back";
}

TEST_F(AcadPipeCommand, EscapeCancelsAndLeavesThePipeUnwritten) {
    for (const char* script : {"esc", "type \"100\"\nesc"}) {
        PipePart pipe = NewPipe();
        EXPECT_EQ(Run(pipe, script), 1) << script;
        EXPECT_EQ(m_tools->m_EditAction, 2) << script;
        EXPECT_EQ(pipe->exData.GetSize(), 0) << script;
    }
}

// A turn of any size is brought into one turn at once (1e20 degrees are 280); a whole number of
// turns, like a tiny turn, bends nothing and is refused with a word.
TEST_F(AcadPipeCommand, TypedAnglesAreNormalisedAndTinyOnesRefused) {
    struct Case {
        const char* angle;
        double sweepDegrees;
    };
    for (const Case& c : {Case{"725", 5}, Case{"-725", -5}, Case{"0.5", 0}, Case{"359.5", 0}, Case{"3690", 90},
                          Case{"1e20", 280}, Case{"-1e20", -280}, Case{"1e300", 0}}) {
        PipePart pipe = NewPipe();
        const std::string refusal = std::string("answer \"The turn \\\"") + c.angle + "\\\" is not taken\" ok\n";
        Run(pipe, std::string("type \"100\"\ntype \"") + c.angle + "\"\n" + (c.sweepDegrees == 0 ? refusal : "") + "enter");
        const TrmArray<TmPathPointM2> path = Stored(pipe);
        ASSERT_GE(path.GetSize(), 2) << c.angle;
        const double bulge = path.GetData()[1].bulge;
        EXPECT_NEAR(bulge, std::tan(c.sweepDegrees * kPi / 180 / 4), 1e-9) << c.angle;
    }
}

// A typed text that is no finite number is named in a message at every prompt that reads a
// value, and the prompt asks again: the pipe drawn so far stays and the next value is taken.
TEST_F(AcadPipeCommand, TypedTextsThatAreNoFiniteNumbersAreToldAndAskedAgain) {
    PipePart pipe = NewPipe();
    EXPECT_EQ(Run(pipe, "type \"abc\"\nanswer \"not a finite number\" ok\n"    // a length
                        "type \"1e999\"\nanswer \"not a finite number\" ok\n"
                        "type \"1e300\"\nanswer \"is too large\" ok\n"    // finite, but no length
                        "type \"100abc\"\nanswer \"not a finite number\" ok\n"    // not 100
                        "type \"1e-400\"\nanswer \"too small to tell from 0\" ok\n"
                        "type \"-5\"\nanswer \"The length \\\"-5\\\" is not taken\" ok\n"    // below Lmin 30
                        "type \"100\"\n"
                        "type \"nan\"\nanswer \"not a finite number\" ok\n"    // a turn
                        "keyword R\n"
                        "type \"inf\"\nanswer \"not a finite number\" ok\n"    // a radius
                        "type \"2e9\"\nanswer \"is too large\" ok\n"
                        "type \"10\"\nanswer \"The radius \\\"10\\\" is not taken\" ok\n"    // below Rmin 20
                        "type \"30\"\n"
                        "type \"90\"\ntype \"50\"\nenter"),
              0);
    EXPECT_EQ(m_tools->m_EditAction, 1);
    const TrmArray<TmPathPointM2> path = Stored(pipe);
    ASSERT_EQ(path.GetSize(), 4);
    ExpectPoint(path.GetData()[1], 100, 0, "bend start");
    EXPECT_NEAR(+path.GetData()[1].radius, 35, 1e-9);  // 30 at the wall
    ExpectPoint(path.GetData()[3], 135, 85, "end");
    const std::vector<std::string> shown = trm::EventsOf("msgbox");
    EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                           [](const std::string& e) { return e.find("The text \"1e999\" is not a finite number") != std::string::npos; }),
              shown.end());
    // A prompt names no field: the message starts with the text typed.
    EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                           [](const std::string& e) { return e.rfind("\"The text \"1e-400\" is too small to tell from 0", 0) == 0; }),
              shown.end());
}

// The length, radius and turn prompts refuse the table in the words of every other door and ask
// again; the pipe is then drawn with the values typed after. A blank line is no text typed at a
// prompt (the prompt passes it over), so the command line has no empty field to name.
TEST_F(AcadPipeCommand, PromptsRefuseTheTableInTheWordsOfEveryDoor) {
    const auto refusals = [](const auto& rows) {
        std::string script;
        for (const auto& row : rows) {
            if (std::string(row.text).find_first_not_of(' ') == std::string::npos)
                continue;
            std::string words = row.words;
            for (size_t at = words.find('"'); at != std::string::npos; at = words.find('"', at + 2))
                words.insert(at, "\\");
            script += std::string("type \"") + row.text + "\"\nanswer \"" + words + "\" ok\n";
        }
        return script;
    };
    PipePart pipe = NewPipe();
    EXPECT_EQ(Run(pipe, refusals(typedtable::kRefusedLengths) + "type \"100\"\n" + refusals(typedtable::kRefusedAngles) +
                            "keyword R\n" + refusals(typedtable::kRefusedLengths) + "type \"30\"\ntype \"1e16\"\ntype \"50\"\nenter"),
              0);
    const TrmArray<TmPathPointM2> path = Stored(pipe);
    ASSERT_EQ(path.GetSize(), 4);
    // 1e16 degrees is 280 past whole turns: a bend turning by 280.
    EXPECT_NEAR(path.GetData()[1].bulge, std::tan(280 * kPi / 180 / 4), 1e-9);
}

// A keyword the prompt does not offer is told as a fault of the input, and the prompt asks again:
// the command goes on, the straight drawn before it kept.
TEST_F(AcadPipeCommand, AKeywordThePromptDoesNotOfferIsAskedAgain) {
    std::vector<std::string> failures;
    Driver().SetFailureHandler([&](const std::string& text) { failures.push_back(text); });
    PipePart pipe = NewPipe();
    EXPECT_EQ(Run(pipe, "type \"100\"\nkeyword Q\ntype \"90\"\ntype \"50\"\nenter"), 0);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures.front().find("does not offer this keyword; it asks again"), std::string::npos);
    EXPECT_EQ(m_tools->m_EditAction, 1);
    const TrmArray<TmPathPointM2> path = Stored(pipe);
    ASSERT_EQ(path.GetSize(), 4);
    ExpectPoint(path.GetData()[1], 100, 0, "the straight drawn before");
}

TEST_F(AcadPipeCommand, FirstSegmentMinimumOfAVerticalOrRaisedStart) {
    struct Case {
        P start;
        V direction;
        double minimum;
        bool connect;
    };
    // 2 Lmin + 3 R0 = 115 for a start along Z, 3 Lmin + 4 R0 = 160 for a raised flat start.
    for (const Case& c : {Case{P(0, 0, 0), V(0, 0, 1), 115, false}, Case{P(0, 0, 50), V(1, 0, 0), 160, true}}) {
        trm::ClearEvents();
        PipePart pipe = NewPipe(c.start, c.direction);
        TrmStringW text;
        text.Format(u"The length of segment must be not less than %.4lf .", c.minimum);
        Run(pipe, "move 100,0,0\ntype \"100\"\nanswer \"" + trm::ToUtf8(text.GetString()) + "\" ok\nenter");
        const std::vector<std::string> monitor = trm::EventsOf("monitor");
        const bool offered = std::any_of(monitor.begin(), monitor.end(), [](const std::string& e) {
            return e.find("C-Connect") != std::string::npos;
        });
        EXPECT_EQ(offered, c.connect) << c.minimum;
    }
}

TEST_F(AcadPipeCommand, ViewAndRadiusKeywords) {
    PipePart pipe = NewPipe();
    const std::string script =
        "keyword V\nkeyword S\n"           // the view menu at the length prompt
        "type \"100\"\n"
        "keyword R\ntype \"10\"\n"          // below Rmin 20: refused, the prompt stays
        "answer \"The radius \\\"10\\\" is not taken: a bend of the pipe must have a radius not less than 20.0000.\" ok\n"
        "type \"30\"\n"                     // radius 30 at the wall, 35 at the axis
        "type \"90\"\nenter";
    EXPECT_EQ(Run(pipe, script), 0);
    EXPECT_EQ(m_tools->m_ViewMode, 1);
    EXPECT_EQ(pipe->viewName, u"Section view");
    const TrmArray<TmPathPointM2> path = Stored(pipe);
    ASSERT_GE(path.GetSize(), 3);
    EXPECT_NEAR(+path.GetData()[1].radius, 35, 1e-9);
    const std::vector<std::string> prompts = Prompts();
    EXPECT_NE(std::find(prompts.begin(), prompts.end(), "getInput \"Enter new fillet radius <R = 20.0000>\" 0x1 0"),
              prompts.end());
}

class AcadPipeConnection : public AcadPipeCommand {
protected:
    PipePart NewCataloguePart(ULONGLONG bits) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        PipePart part(static_cast<IUnknown*>(object.Get()));
        double key = 0;
        std::memcpy(&key, &bits, sizeof key);
        EXPECT_EQ(part->setElementKey(key), S_OK);
        EXPECT_EQ(gpTmObjManager->appendObject(part), S_OK);
        return part;
    }

    // A two-cone angle of the catalogue; its port WP1 at the origin looks along -X.
    PipePart NewAngle() {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        PipePart part(static_cast<IUnknown*>(object.Get()));
        double key = 0;
        const ULONGLONG bits = 0x42B1593E995E0100;
        std::memcpy(&key, &bits, sizeof key);
        EXPECT_EQ(part->setElementKey(key), S_OK);
        EXPECT_EQ(gpTmObjManager->appendObject(part), S_OK);
        SetDiameter(part, 10);
        return part;
    }

    static void SetDiameter(PipePart& part, double dn) {
        TmParamItem item;
        item.SetName(u"rDnE1");
        item.SetDouble(dn);
        part->setParam(item);
    }

    // The number by which the script picks the part.
    static INT Number(const PipePart& part) { return part->platformPart()->number(); }
};

TEST_F(AcadPipeConnection, BothWaysReachThePortAndLinkTheEnd) {
    struct Case {
        const char* way;
        P start;
        INT entries;
    };
    // Way 3 from below the port: one bend. Way 5 from an offset parallel start: two bends.
    for (const Case& c : {Case{"3", P(-100, -200, 0), 0}, Case{"5", P(-300, 80, 0), 0}}) {
        PipePart angle = NewAngle();
        PipePart pipe = NewPipe(c.start, c.way[0] == '3' ? V(0, 1, 0) : V(1, 0, 0));
        const std::string script = "keyword C\npick object " +
                                   std::to_string(Number(angle)) + "\nkeyword " + c.way + "\n";
        EXPECT_EQ(Run(pipe, script), 0) << c.way;
        EXPECT_EQ(m_tools->m_EditAction, 1) << c.way;
        const TrmArray<TmPathPointM2> path = Stored(pipe);
        ASSERT_GE(path.GetSize(), 3) << c.way;
        const TmPathPointM2& last = path.GetData()[path.GetSize() - 1];
        EXPECT_NEAR(+last.x, m_tools->m_SnapPoint.x, 1e-6) << c.way;
        EXPECT_NEAR(+last.y, 0, 1e-6) << c.way;
        ASSERT_GE(pipe->links.GetSize(), 1);
        EXPECT_TRUE(std::any_of(pipe->links.GetData(), pipe->links.GetData() + pipe->links.GetSize(),
                                [&](const trmWorkID& id) { return id == angle->getWorkID(); }))
            << c.way;
    }
}

TEST_F(AcadPipeConnection, RefusalsLeaveThePathUnwritten) {
    struct Case {
        P start;
        V direction;
        const char* answer;
    };
    // Against the port's direction one bend cannot join them; along it, too close to the port's
    // line for a half turn.
    for (const Case& c : {Case{P(-200, 0, 0), V(1, 0, 0), "answer 1602 ok"},
                          Case{P(100, 10, 0), V(-1, 0, 0), "answer \"Bend radius must be not less than 20.0000 .\" ok"}}) {
        PipePart angle = NewAngle();
        PipePart pipe = NewPipe(c.start, c.direction);
        Run(pipe, "keyword C\npick object " + std::to_string(Number(angle)) + "\nkeyword 3\n" + c.answer + "\nesc");
        EXPECT_EQ(m_tools->m_EditAction, 2) << c.answer;
        EXPECT_EQ(pipe->exData.GetSize(), 0) << c.answer;
        EXPECT_EQ(pipe->links.GetSize(), 0) << c.answer;
    }
}

TEST_F(AcadPipeConnection, ADifferentDiameterIsRefusedOnlyWithTheStartLinked) {
    for (double dn : {10.001, 10.00001}) {
        PipePart angle = NewAngle();
        SetDiameter(angle, dn);
        PipePart start = NewAngle();
        PipePart pipe = NewPipe(P(-300, 80, 0));
        trmWorkIDArray links;
        links.Add(start->getWorkID());
        pipe->setLinkedIds(links);
        const bool refused = dn > 10.0001;
        std::string script = "keyword C\npick object " + std::to_string(Number(angle)) +
                             "\nkeyword 5\n";
        if (refused)
            script += "answer 1546 ok\nesc";
        Run(pipe, script);
        EXPECT_EQ(m_tools->m_EditAction, refused ? 2 : 1) << dn;
    }
}

TEST_F(AcadPipeConnection, AnotherPipeIsMergedWithItsBendsOnTheRightEntries) {
    // The other pipe: from (300, 0) west to (200, 0), a bend, then north to (175, 100). Its
    // free end at the start takes the connection.
    PipePart other = NewPipe(P(300, 0, 0), V(-1, 0, 0));
    Run(other, "type \"100\"\ntype \"-90\"\ntype \"75\"\nenter");
    TmParamItem item;
    item.SetName(u"rIOitem2");
    item.SetDouble(0);
    other->setParam(item);
    const TrmArray<TmPathPointM2> before = Stored(other);
    ASSERT_EQ(before.GetSize(), 4);

    PipePart pipe = NewPipe(P(0, 0, 0), V(1, 0, 0));
    item.SetName(u"rIOitem2");
    pipe->setParam(item);
    const INT number = Number(other);
    Run(pipe, "keyword C\npick object " + std::to_string(number) + "\nkeyword 5\n");
    EXPECT_EQ(m_tools->m_EditAction, 1);
    EXPECT_EQ(gpTmObjManager->getObject(other->getWorkID()), nullptr);  // merged and removed
    const TrmArray<TmPathPointM2> path = Stored(pipe);
    // The merged bend starts where the reversed path enters it: at the tangent point coming
    // from the other pipe's end, turning the other way.
    INT arcs = 0;
    for (INT i = 0; i < path.GetSize(); ++i) {
        const TmPathPointM2& e = path.GetData()[i];
        if (e.bulge == 0)
            continue;
        ++arcs;
        ASSERT_LT(i + 1, path.GetSize());
        const TmGePoint3d centre(e.cx, e.cy, e.cz);
        EXPECT_NEAR(centre.distanceTo(TmGePoint3d(e.x, e.y, e.z)), +e.radius, 1e-6) << i;
        const TmPathPointM2& next = path.GetData()[i + 1];
        EXPECT_NEAR(centre.distanceTo(TmGePoint3d(next.x, next.y, next.z)), +e.radius, 1e-6) << i;
    }
    EXPECT_GE(arcs, 1);
}


// Way 5 started while a turn is pending (after a typed length of 100): the straight before the
// pending bend keeps its length up to the first corner, the pending bend goes and the path joins
// the port as one tangent chain.
TEST_F(AcadPipeConnection, WayFiveWithAPendingBendKeepsTheTypedStraight) {
    PipePart angle = NewAngle();
    PipePart pipe = NewPipe(P(-300, 200, 0));
    EXPECT_EQ(Run(pipe, "type \"100\"\nkeyword C\npick object " + std::to_string(Number(angle)) + "\nkeyword 5\n"), 0);
    EXPECT_EQ(m_tools->m_EditAction, 1);
    const TrmArray<TmPathPointM2> path = Stored(pipe);
    ASSERT_GE(path.GetSize(), 6);
    const TmPathPointM2 &first = path.GetData()[0], &last = path.GetData()[path.GetSize() - 1];
    EXPECT_TRUE(P(first.x, first.y, first.z).isEqualTo(P(-300, 200, 0)));
    EXPECT_NEAR(+path.GetData()[1].y, 200, 1e-6) << "leaves along the start direction";
    EXPECT_LT(+path.GetData()[1].x, -200 + 1e-6) << "the first bend starts by the typed corner";
    EXPECT_TRUE(P(last.x, last.y, last.z).isEqualTo(m_tools->m_SnapPoint));
    EXPECT_TRUE(IsTangentChain(path));
}

// A port raised 50 above the plane and a port looking up the plane normal: the path keeps the
// end chain that reaches the port, also once the pipe is opened again and its plan path, which
// drops the chain, is built into the full path again.
TEST_F(AcadPipeConnection, WayFiveToARaisedOrVerticalPortKeepsTheEndChain) {
    struct Case {
        const char* what;
        TmGeMatrix3d placement;
        P start;
        V direction;
        const char* answer;  // the vertical port's question for the direction in the plane
        INT chain;
    };
    const Case cases[] = {
        {"raised", TmGeMatrix3d::translation(V(0, 0, 50)), P(-600, 200, 0), V(1, 0, 0), "", 9},
        {"vertical", TmGeMatrix3d::rotation(kPi / 2, V(0, 1, 0)), P(600, 200, 0), V(-1, 0, 0), "pick 500,0,0\n", 7},
    };
    for (const Case& c : cases) {
        PipePart angle = NewAngle();
        angle->transformBy(c.placement);
        PipePart pipe = NewPipe(c.start, c.direction);
        const std::string script =
            "keyword C\npick object " + std::to_string(Number(angle)) + "\nkeyword 5\n" + c.answer;
        EXPECT_EQ(Run(pipe, script), 0) << c.what;
        EXPECT_EQ(m_tools->m_EditAction, 1) << c.what;
        const P port = m_tools->m_SnapPoint;
        TObjPtr<CManipulationTools> reopened = Open(pipe);
        ASSERT_EQ(reopened->ReadPath(), S_OK) << c.what;
        const TrmArray<TmPathPointM2> stored = reopened->m_PathM2;
        ASSERT_GT(stored.GetSize(), c.chain + 1) << c.what;
        const TmPathPointM2& last = stored.GetData()[stored.GetSize() - 1];
        EXPECT_TRUE(P(last.x, last.y, last.z).isEqualTo(port)) << c.what;
        EXPECT_GT(std::fabs(port.z), 1) << c.what;
        EXPECT_TRUE(IsTangentChain(stored)) << c.what;
        EXPECT_EQ(reopened->m_PlanPathM2.GetSize(), stored.GetSize() - c.chain + 1) << c.what;
        ASSERT_EQ(reopened->BuildPathFromPlan(), S_OK) << c.what;
        ASSERT_EQ(reopened->m_PathM2.GetSize(), stored.GetSize()) << c.what;
        for (INT i = 0; i < stored.GetSize(); ++i) {
            const TmPathPointM2 &a = reopened->m_PathM2.GetData()[i], &b = stored.GetData()[i];
            EXPECT_TRUE(P(a.x, a.y, a.z).isEqualTo(P(b.x, b.y, b.z))) << c.what << " " << i;
        }
    }
}

// An internal-cone pipe with its kits chosen builds the end kit only for a connection that is
// made: a connection refused after the part's own checks leaves no kit part in the drawing.
TEST_F(AcadPipeConnection, TheEndKitIsBuiltOnlyForAConnectionThatIsMade) {
    struct Case {
        P start;
        V direction;
        const char* answer;
        bool made;
    };
    for (const Case& c : {Case{P(-300, 0, 0), V(1, 0, 0), "answer 1602 ok\nesc", false},
                          Case{P(-150, -300, 0), V(0, 1, 0), "", true}}) {
        PipePart angle = NewCataloguePart(0x42B1593E995E0400);
        PipePart pipe = NewCataloguePart(0x42B1593E995E0300);
        pipe->origin = c.start;
        pipe->xAxis = c.direction;
        pipe->yAxis = c.direction.perpVector();
        for (LPCWSTR name : {u"KitSelected", u"KitTypeHead1", u"KitAction2"}) {
            TmParamItem item;
            item.SetName(name);
            item.SetDouble(1);
            pipe->setParam(item);
        }
        const INT before = Document()->objectCount();
        Run(pipe, "keyword C\npick object " + std::to_string(Number(angle)) + "\nkeyword 3\n" + c.answer);
        EXPECT_EQ(m_tools->m_EditAction, c.made ? 1 : 2) << c.made;
        TmParamItem kitPoint;
        if (c.made) {
            EXPECT_GT(Document()->objectCount(), before);
            continue;
        }
        EXPECT_EQ(Document()->objectCount(), before);
        EXPECT_EQ(pipe->exData.GetSize(), 0);
        ASSERT_TRUE(pipe->parameters.Find(u"pntKit2", kitPoint));
        EXPECT_TRUE(kitPoint.point.isEqualTo(P(0, 0, 0))) << "the kit's point is not set";
    }
}

// Another pipe's path as the merge reads it: its polyline with the arc, its part at the start;
// a pipe without a record gives nothing, an object that is no part fails.
TEST_F(AcadPipeConnection, ReadPipePathByIdGivesThePathAndTheStartPart) {
    PipePart angle = NewAngle();
    PipePart pipe = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    trmWorkIDArray links;
    links.Add(angle->getWorkID());
    pipe->setLinkedIds(links);
    WritePath(pipe, 3, {{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 0}});
    TrmArray<TmPathPointM1> m1;
    TrmArray<TmPathPointM2> m2;
    trmWorkID start;
    ASSERT_EQ(ReadPipePathById(pipe->getWorkID(), m1, m2, start), S_OK);
    ASSERT_EQ(m2.GetSize(), 4);
    EXPECT_NEAR(+m2.GetData()[1].radius, 25, 1e-9);
    EXPECT_EQ(start, angle->getWorkID());

    PipePart empty = NewPipe();
    m2.RemoveAll();
    EXPECT_EQ(ReadPipePathById(empty->getWorkID(), m1, m2, start), S_OK);
    EXPECT_EQ(m2.GetSize(), 0);
    EXPECT_EQ(ReadPipePathById(trmWorkID(), m1, m2, start), E_POINTER);
}

}  // namespace
}  // namespace pipetest
