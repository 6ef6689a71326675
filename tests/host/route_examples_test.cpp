// The route examples that reach the routing modes through what the host offers a person: a
// length edit whose tube follows the route, the host's undo after it and after a cancel, a typed
// angle of the value panel, refused values that give way to the values kept, the modes that pick the route's lines and the guide lines, and a route drawn point by point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/notificator.h"
#include "trmhost/host.h"
#include "win/eventlog.h"

#include "examplesession.h"

namespace {

using P = TmGePoint3d;

// The texts of the lines the notification list holds.
std::vector<std::u16string> NotificationLines() {
    std::vector<std::u16string> texts;
    for (const TmNotificationLine& line : gpTmNotificator->lines())
        texts.emplace_back(line.text.GetString());
    return texts;
}

// The lines the route entity draws.
std::vector<TmDrawnItem> RouteLines(ITmDocument& document) {
    std::vector<TmDrawnItem> lines;
    auto* route = dynamic_cast<ITmEntity*>(document.objectByNumber(1));
    ITmGraphics* graphics = nullptr;
    if (!route || FAILED(trm::CreateRecordingGraphics(&graphics)))
        return lines;
    route->Draw(graphics);
    for (const TmDrawnItem& item : graphics->drawn()) {
        if (!item.points[0].isEqualTo(item.points[1]) && item.text.IsEmpty())
            lines.push_back(item);
    }
    graphics->Release();
    return lines;
}

bool HasLine(const std::vector<TmDrawnItem>& lines, const P& a, const P& b) {
    return std::any_of(lines.begin(), lines.end(), [&](const TmDrawnItem& line) {
        return (line.points[0].isEqualTo(a) && line.points[1].isEqualTo(b)) ||
               (line.points[0].isEqualTo(b) && line.points[1].isEqualTo(a));
    });
}

class RouteExampleSession : public ExampleSession {
protected:
    // Opens `document` again in a Russian session on the DWG-type host: the route draws `lines`.
    void ExpectLinesAfterARussianReopen(const std::string& document, const std::vector<TmDrawnItem>& lines) {
        NewProcess();
        m_language = trm::host::Language::Russian;
        std::vector<TmDrawnItem> reopened;
        ASSERT_EQ(PlayText("command objects\n", trm::kDwgHost, document,
                           [&](ITmDocument& opened) { reopened = RouteLines(opened); }),
                  trm::host::kExitOk)
            << m_err.str();
        ASSERT_EQ(reopened.size(), lines.size());
        for (const TmDrawnItem& line : lines)
            EXPECT_TRUE(HasLine(reopened, line.points[0], line.points[1]));
    }
};

// Whether a line leaves the corner at the angle (in degrees) to the direction given.
bool LeavesAt(const std::vector<TmDrawnItem>& lines, const P& corner, const TmGeVector3d& along, double degrees) {
    return std::any_of(lines.begin(), lines.end(), [&](const TmDrawnItem& line) {
        const bool fromCorner = line.points[0].isEqualTo(corner);
        const TmGePoint3d far = fromCorner ? line.points[1] : line.points[0];
        const bool atCorner = fromCorner || line.points[1].isEqualTo(corner);
        return atCorner && std::fabs((far - corner).angleTo(along) * 180 / M_PI - degrees) < 1e-6;
    });
}

bool Touches(const std::vector<TmDrawnItem>& lines, const P& point) {
    return std::any_of(lines.begin(), lines.end(), [&](const TmDrawnItem& line) {
        return line.points[0].isEqualTo(point) || line.points[1].isEqualTo(point);
    });
}

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A length edit committed without building the fittings again keeps the tube, threaded along
// the longer route; the host's undo puts the document back byte for byte, and an undo after a
// cancelled edit keeps it so.
TEST_F(RouteExampleSession, ARouteEditKeepsItsTubeAndTheHostUndoesIt) {
    ASSERT_EQ(Play("route.trms", trm::kInventorHost, "routeundo.trmdoc"), trm::host::kExitOk) << m_err.str();
    const std::string built = FileText(TempDir() + "/routeundo.trmdoc");
    NewProcess();
    ASSERT_EQ(Play("routeundo.trms", trm::kInventorHost, "routeundo.trmdoc"), trm::host::kExitOk) << m_err.str();
    const Strings listed = trm::EventsOf("objects");
    ASSERT_EQ(listed.size(), 9u);
    for (const std::size_t first : {0u, 3u, 6u}) {
        EXPECT_EQ(listed[first], "the document holds 2 objects");
        EXPECT_NE(listed[first + 2].find("Pipe"), std::string::npos) << first;
    }
    // The tube's length as the property grid shows it: longer after the edit, back after the undo.
    Strings lengths;
    for (const std::string& line : trm::EventsOf("properties")) {
        if (line.rfind("rPipeLen", 0) == 0)
            lengths.push_back(line);
    }
    EXPECT_EQ(lengths, (Strings{"rPipeLen = 1091.37", "rPipeLen = 1061.37"}));
    EXPECT_TRUE(FileText(TempDir() + "/routeundo.trmdoc") == built);
}

// A route committed unchanged from its routing page opens there in the next session, with its
// sketch lost: the first commit writes it into a new sketch, and the tube follows the edit made
// before it, as it follows a second edit committed from the routing page, and an edit of a third
// session finished with OK on the routing page alone.
TEST_F(RouteExampleSession, TheTubeFollowsEachEditAfterARouteIsOpenedAgain) {
    Strings lengths;
    for (const char* example : {"route.trms", "routecommit.trms", "routereopen.trms", "routereopenok.trms"}) {
        if (example != std::string("route.trms"))
            NewProcess();
        ASSERT_EQ(Play(example, trm::kInventorHost, "routereopen.trmdoc"), trm::host::kExitOk) << example << m_err.str();
        for (const std::string& line : trm::EventsOf("properties")) {
            if (line.rfind("rPipeLen", 0) == 0)
                lengths.push_back(line);
        }
    }
    EXPECT_EQ(lengths,
              (Strings{"rPipeLen = 1061.37", "rPipeLen = 1091.37", "rPipeLen = 1111.37", "rPipeLen = 1131.37"}));
}

// A bend made larger keeps the route's tube, built again along the run; the first line erased
// takes the tube with it, and the notification list names it (the script clicks that line).
TEST_F(RouteExampleSession, ATubeFollowsABendAndIsNamedWhenItsLineIsErased) {
    ASSERT_EQ(Play("route.trms", trm::kInventorHost, "routebend.trmdoc"), trm::host::kExitOk) << m_err.str();
    std::filesystem::copy_file(TempDir() + "/routebend.trmdoc", TempDir() + "/routeerase.trmdoc");
    NewProcess();
    ASSERT_EQ(Play("routebend.trms", trm::kInventorHost, "routebend.trmdoc"), trm::host::kExitOk) << m_err.str();
    Strings listed = trm::EventsOf("objects");
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], "the document holds 2 objects");
    EXPECT_NE(listed[2].find("Pipe"), std::string::npos);
    const Strings properties = trm::EventsOf("properties");
    EXPECT_NE(std::find(properties.begin(), properties.end(), "rPipeLen = 1052.79"), properties.end());
    NewProcess();
    ASSERT_EQ(Play("routeerase.trms", trm::kInventorHost, "routeerase.trmdoc"), trm::host::kExitOk) << m_err.str();
    listed = trm::EventsOf("objects");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], "the document holds 1 objects");
}

// An erase given up after Next keeps the route and its tube, and the lines that named the tube as
// removed go with the run: the notification list holds none of them.
TEST_F(RouteExampleSession, AGivenUpEraseLeavesNoLineNamingTheTubeRemoved) {
    ASSERT_EQ(Play("route.trms", trm::kInventorHost, "routeerasecancel.trmdoc"), trm::host::kExitOk) << m_err.str();
    const std::string built = FileText(TempDir() + "/routeerasecancel.trmdoc");
    NewProcess();
    std::vector<std::u16string> lines;
    ASSERT_EQ(Play("routeerasecancel.trms", trm::kInventorHost, "routeerasecancel.trmdoc",
                   [&](ITmDocument&) { lines = NotificationLines(); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_TRUE(lines.empty()) << trm::ToUtf8(lines.front());
    EXPECT_TRUE(FileText(TempDir() + "/routeerasecancel.trmdoc") == built);
}

// The host's undo of a committed erase brings the tube back and takes the erase's notification
// lines with it: none is left naming as removed a tube the document holds again.
TEST_F(RouteExampleSession, TheHostUndoOfAnEraseTakesItsNotificationLines) {
    ASSERT_EQ(Play("route.trms", trm::kInventorHost, "routeeraseundo.trmdoc"), trm::host::kExitOk) << m_err.str();
    const std::string built = FileText(TempDir() + "/routeeraseundo.trmdoc");
    NewProcess();
    std::vector<std::u16string> lines;
    ASSERT_EQ(Play("routeeraseundo.trms", trm::kInventorHost, "routeeraseundo.trmdoc",
                   [&](ITmDocument&) { lines = NotificationLines(); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_NE(m_out.str().find("The tube <Pipe> was removed with the changed route"), std::string::npos);
    EXPECT_TRUE(lines.empty()) << trm::ToUtf8(lines.front());
    EXPECT_TRUE(FileText(TempDir() + "/routeeraseundo.trmdoc") == built);
}

// The last tube of a divided route made longer than a pipe may be follows its line, and since an
// edit divides nothing the notification list reports the too long path (the script clicks it).
TEST_F(RouteExampleSession, ATubeAnEditMakesTooLongIsReported) {
    ASSERT_EQ(Play("longbend.trms", trm::kInventorHost, "longedit.trmdoc"), trm::host::kExitOk) << m_err.str();
    NewProcess();
    std::vector<double> lengths;
    ASSERT_EQ(Play("longedit.trms", trm::kInventorHost, "longedit.trmdoc",
                   [&](ITmDocument& document) { AddTubeLengths(document, lengths); }),
              trm::host::kExitOk)
        << m_err.str();
    std::sort(lengths.begin(), lengths.end());
    ASSERT_EQ(lengths.size(), 4u);
    EXPECT_NEAR(lengths.back(), 2500, 1e-3);
    EXPECT_NE(m_out.str().find("trmhost: notification: There are too long tube paths\n"
                               "trmhost: notification:   Long tube path 1\n"),
              std::string::npos)
        << m_out.str();
}

// A line typed 150 times the maximal pipe length long is divided into 150 tubes of 1000; its last
// piece made 2500 long in the dimension mode is divided again by the next automatic build, into
// 1000, 1000 and 500, and the document opened on the DWG-type host keeps the 152 tubes.
TEST_F(RouteExampleSession, ALongRunDividedIntoManyTubesIsDividedAgainAfterAnEdit) {
    std::vector<double> lengths;
    ASSERT_EQ(Play("longrun.trms", trm::kInventorHost, "longrun.trmdoc",
                   [&](ITmDocument& document) { AddTubeLengths(document, lengths); }),
              trm::host::kExitOk)
        << m_err.str();
    std::sort(lengths.begin(), lengths.end());
    ASSERT_EQ(lengths.size(), 152u);
    EXPECT_NEAR(lengths.front(), 500, 1e-3);
    for (size_t i = 1; i < lengths.size(); ++i)
        EXPECT_NEAR(lengths[i], 1000, 1e-3) << i;
    NewProcess();
    std::vector<double> reopened;
    ASSERT_EQ(PlayText("command objects\n", trm::kDwgHost, "longrun.trmdoc",
                       [&](ITmDocument& document) { AddTubeLengths(document, reopened); }),
              trm::host::kExitOk)
        << m_err.str();
    std::sort(reopened.begin(), reopened.end());
    EXPECT_EQ(reopened, lengths);
}

// A line of 1200.5 times the maximal pipe length is divided past the thousand cuts after which
// the piece left to divide comes first in the route's table: the division goes on from the same
// end, 1200 tubes of 1000 and the rest, 500, at the far end. The last piece made 2500 long and
// divided again by the next automatic build, then the host's undo, leave the tubes of the first
// build, and the document opened on the DWG-type host in Russian keeps them tube for tube.
TEST_F(RouteExampleSession, ALineDividedPastTheTableItsWalkStartsInIsDividedFromOneEnd) {
    std::vector<double> lengths;
    ASSERT_EQ(Play("longrunwrap.trms", trm::kInventorHost, "longrunwrap.trmdoc",
                   [&](ITmDocument& document) { AddTubeLengths(document, lengths); }),
              trm::host::kExitOk)
        << m_err.str();
    std::vector<double> sorted = lengths;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), 1201u);
    EXPECT_NEAR(sorted.front(), 500, 1e-3);
    EXPECT_NEAR(sorted[1], 1000, 1e-3);
    EXPECT_NEAR(sorted.back(), 1000, 1e-3);
    NewProcess();
    std::vector<double> reopened;
    ASSERT_EQ(PlayText("command objects\n", trm::kDwgHost, "longrunwrap.trmdoc",
                       [&](ITmDocument& document) { AddTubeLengths(document, reopened); },
                       trm::host::Language::Russian),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(reopened, lengths);
}

// Two long lines at a corner, 600500 and 600700, are divided in one go: on each 600 tubes of 1000
// and a shorter one. A piece edited, divided again by the next automatic build, then the
// host's undo, leave the tubes of the first build, and the document opened on the DWG-type host in
// Russian keeps them tube for tube.
TEST_F(RouteExampleSession, TwoLongLinesAtACornerAreDividedInOneGo) {
    std::vector<double> lengths;
    ASSERT_EQ(Play("longruncorner.trms", trm::kInventorHost, "longruncorner.trmdoc",
                   [&](ITmDocument& document) { AddTubeLengths(document, lengths); }),
              trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(lengths.size(), 1202u);
    EXPECT_LE(*std::max_element(lengths.begin(), lengths.end()), 1000 + 1e-3);
    const auto full = [](double length) { return std::fabs(length - 1000) < 1e-3; };
    EXPECT_EQ(std::count_if(lengths.begin(), lengths.end(), full), 1200);
    NewProcess();
    std::vector<double> reopened;
    ASSERT_EQ(PlayText("command objects\n", trm::kDwgHost, "longruncorner.trmdoc",
                       [&](ITmDocument& document) { AddTubeLengths(document, reopened); },
                       trm::host::Language::Russian),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(reopened, lengths);
}

// A huge typed angle is taken at once, and a text that is no number or too large for one is
// named; the value panel opened on the angle as an angular dimension, and 420 degrees made the
// corner 60.
TEST_F(RouteExampleSession, AnAngleTypedInTheValuePanel) {
    std::vector<TmDrawnItem> lines;
    const int exit = Play("routeangle.trms", trm::kInventorHost, "routeangle.trmdoc",
                          [&](ITmDocument& document) { lines = RouteLines(document); });
    ASSERT_EQ(exit, trm::host::kExitOk) << m_err.str();
    const Strings asked = trm::EventsOf("context");
    for (const char* typed : {"abc", "1e999"}) {
        const std::string named = std::string("showMessage \"The text \"") + typed +
                                  "\" is not a finite number. Type a number with a point or a comma as the decimal "
                                  "separator.\" 0";
        EXPECT_NE(std::find(asked.begin(), asked.end(), named), asked.end()) << typed;
    }
    // The first line stays; the second leaves its far end at 60 degrees to it.
    ASSERT_TRUE(HasLine(lines, P(0, 0, 0), P(300, 0, 0)));
    EXPECT_TRUE(LeavesAt(lines, P(300, 0, 0), TmGeVector3d(-1, 0, 0), 60));
}

// Values the route cannot take, typed in the value panel in either language: each is refused
// with one message, after which the panel shows the value kept, so that Set pressed again takes
// it without a word (a panel still holding the refused text would refuse it again, and the
// script would meet a message it does not answer); the route keeps its right angles and lengths.
TEST_F(RouteExampleSession, ARefusedPanelValueGivesWayToTheValueKept) {
    for (const auto language : {trm::host::Language::English, trm::host::Language::Russian}) {
        SCOPED_TRACE(language == trm::host::Language::Russian ? "ru" : "en");
        m_language = language;
        trm::ClearEvents();
        std::vector<TmDrawnItem> lines;
        ASSERT_EQ(Play("routerefused.trms", trm::kInventorHost, "routerefused.trmdoc",
                       [&](ITmDocument& document) { lines = RouteLines(document); }),
                  trm::host::kExitOk)
            << m_err.str();
        const Strings asked = trm::EventsOf("context");
        EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                                [](const std::string& event) { return event.rfind("showMessage", 0) == 0; }),
                  3);
        EXPECT_TRUE(HasLine(lines, P(0, 0, 0), P(300, 0, 0)));
        EXPECT_TRUE(HasLine(lines, P(300, 0, 0), P(300, 300, 0)));
        EXPECT_TRUE(HasLine(lines, P(300, 300, 0), P(600, 300, 0)));
        NewProcess();
        std::filesystem::remove(TempDir() + "/routerefused.trmdoc");
    }
}

// An angle below 0 for a corner's branch: -200 degrees turn it the other way as far as 200
// would, 20 degrees from the line that stays, where it was once taken whole and left 160.
TEST_F(RouteExampleSession, ABranchTurnedBelowZeroComesIntoRange) {
    std::vector<TmDrawnItem> lines;
    ASSERT_EQ(Play("routeanglebranch.trms", trm::kInventorHost, "routeanglebranch.trmdoc",
                   [&](ITmDocument& document) { lines = RouteLines(document); }),
              trm::host::kExitOk)
        << m_err.str();
    // The last line stays; the one before it, turned with the first line behind it, leaves the
    // corner at 20 degrees to it.
    const P corner(300, 300, 0);
    ASSERT_TRUE(HasLine(lines, corner, P(600, 300, 0)));
    EXPECT_TRUE(LeavesAt(lines, corner, TmGeVector3d(1, 0, 0), 20));
}

// The angle of the reproducer, 1e17 degrees, is taken at once instead of never, and as what it
// is beyond whole half turns: 100 degrees, where the turn reckoned in radians was half a degree
// off; below 0 it is the part above 0, 80.
TEST_F(RouteExampleSession, AHugeAngleIsTakenAtOnceAsItsPartBeyondWholeHalfTurns) {
    const std::string reproducer = FileText(std::string(TRM_HOST_RESOURCES_DIR) + "/trmhost-route-angle-1e17.trms");
    const struct {
        const char* typed;
        double degrees;
    } cases[] = {{"1e17", 100}, {"-1e17", 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string text = reproducer;
        const std::size_t typed = text.find("\"1e17\"");
        ASSERT_NE(typed, std::string::npos);
        text.replace(typed + 1, 4, c.typed);
        std::vector<TmDrawnItem> lines;
        ASSERT_EQ(PlayText(text, trm::kInventorHost, std::string(c.typed) + ".trmdoc",
                           [&](ITmDocument& document) { lines = RouteLines(document); }),
                  trm::host::kExitOk)
            << m_err.str();
        ASSERT_TRUE(HasLine(lines, P(0, 0, 0), P(300, 0, 0)));
        EXPECT_TRUE(LeavesAt(lines, P(300, 0, 0), TmGeVector3d(-1, 0, 0), c.degrees));
        NewProcess();
    }
}

// One corner moved by a length typed again and again, each try committed with Next: 1e999 is
// named and the 400 before it kept, and the last try, 320, is what the route entity draws.
TEST_F(RouteExampleSession, ALengthTypedAgainAndAgainMovesOneCornerEachTime) {
    std::vector<TmDrawnItem> lines;
    const int exit = Play("routeretyped.trms", trm::kInventorHost, "routeretyped.trmdoc",
                          [&](ITmDocument& document) { lines = RouteLines(document); });
    ASSERT_EQ(exit, trm::host::kExitOk) << m_err.str();
    const Strings asked = trm::EventsOf("context");
    EXPECT_EQ(std::count(asked.begin(), asked.end(),
                         "showMessage \"The text \"1e999\" is not a finite number. Type a number with a point or a "
                         "comma as the decimal separator.\" 0"),
              1);
    EXPECT_TRUE(HasLine(lines, P(0, 0, 0), P(300, 0, 0)));
    EXPECT_TRUE(HasLine(lines, P(300, 0, 0), P(300, 320, 0)));
    EXPECT_TRUE(HasLine(lines, P(300, 320, 0), P(600, 320, 0)));
}

// The route ran on along the target's Y axis to (0,150,0), and the first line, picked by a
// click in the subroute modes, was locked, unlocked and erased.
TEST_F(RouteExampleSession, TheRoutingModesPickTheGuideLinesAndTheRoutesLines) {
    std::vector<TmDrawnItem> lines;
    const int exit = Play("routemodes.trms", trm::kInventorHost, "routemodes.trmdoc",
                          [&](ITmDocument& document) { lines = RouteLines(document); });
    ASSERT_EQ(exit, trm::host::kExitOk) << m_err.str();
    EXPECT_TRUE(HasLine(lines, P(300, 0, 0), P(300, 200, 0)));
    EXPECT_TRUE(HasLine(lines, P(300, 200, 0), P(0, 150, 0)));
    EXPECT_FALSE(Touches(lines, P(0, 0, 0)));
    const Strings selected = trm::EventsOf("objmgr");
    EXPECT_EQ(std::count(selected.begin(), selected.end(), "select -> 1"), 3);
}

// A lock walked back and forth: the glyph it shows first is hidden by the undo and shown by the
// redo, and the route committed after it opens again whole in a Russian session on the DWG-type
// host.
TEST_F(RouteExampleSession, ALockUndoneAndRedoneShowsItsGlyphAgainAndTheRouteReopens) {
    std::vector<TmDrawnItem> lines;
    ASSERT_EQ(Play("routelockundo.trms", trm::kInventorHost, "routelockundo.trmdoc",
                   [&](ITmDocument& document) { lines = RouteLines(document); }),
              trm::host::kExitOk)
        << m_err.str();
    // The text items of the display, each with the turns it took between shown (s) and hidden (h).
    std::map<std::string, std::string> turns;
    for (const std::string& event : trm::EventsOf("tempdisplay")) {
        if (event.rfind("createEntityArray ", 0) == 0 && event.find(" 33554432 -> ") != std::string::npos)
            turns[event.substr(event.find("-> ") + 3)];
        const auto item = turns.find(event.substr(5));
        const bool shows = event.rfind("show ", 0) == 0;
        if (item == turns.end() || (!shows && event.rfind("hide ", 0) != 0))
            continue;
        if (item->second.empty() || item->second.back() != (shows ? 's' : 'h'))
            item->second += shows ? 's' : 'h';
    }
    // The glyph is first shown by the lock, then hidden and shown by each undo and redo.
    EXPECT_EQ(std::count_if(turns.begin(), turns.end(),
                            [](const auto& item) { return item.second.rfind("shshs", 0) == 0; }),
              1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(HasLine(lines, P(0, 0, 0), P(300, 0, 0)));
    EXPECT_TRUE(HasLine(lines, P(300, 0, 0), P(300, 200, 0)));

    ExpectLinesAfterARussianReopen("routelockundo.trmdoc", lines);
}

// On a route opened again, the Redo of a lock leaves Undo offered: the press waiting during the
// lock mode's selection is taken before the next one; the route committed after it opens whole
// in a Russian session on the DWG-type host.
TEST_F(RouteExampleSession, AnUndoAfterARedoIsOfferedOnARouteOpenedAgain) {
    std::vector<TmDrawnItem> lines;
    ASSERT_EQ(Play("routerelockundo.trms", trm::kInventorHost, "routerelockundo.trmdoc",
                   [&](ITmDocument& document) { lines = RouteLines(document); }),
              trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(lines.size(), 2u);

    ExpectLinesAfterARussianReopen("routerelockundo.trmdoc", lines);
}

// Values no route can take, typed in the wizard, are each named in a message and the value held
// stays: the maximal pipe length typed as a text and as 1e999; the bend radius typed as texts no
// bend can have, left by the focus or by a pick in the drawing. The corner is rounded with the
// radius kept, 40: the first line ends 40 before it.
TEST_F(RouteExampleSession, TypedValuesNoRouteCanTakeAreNamedAndTheHeldOnesKept) {
    std::vector<TmDrawnItem> lines;
    const int exit = Play("routevalues.trms", trm::kInventorHost, "routevalues.trmdoc",
                          [&](ITmDocument& document) { lines = RouteLines(document); });
    ASSERT_EQ(exit, trm::host::kExitOk) << m_err.str();
    const Strings asked = trm::EventsOf("context");
    const auto named = [&](const std::string& typed, const std::string& why) {
        return std::count_if(asked.begin(), asked.end(), [&](const std::string& line) {
            // A refusal names the field it was typed into first where it knows it.
            return line.find("showMessage \"") == 0 && line.find("\"" + typed + "\"") != std::string::npos &&
                   line.find(why) != std::string::npos;
        });
    };
    // The maximal pipe length's "abc" and 1e999, and the radius's own of each.
    EXPECT_EQ(named("abc", "is not a finite number"), 2);
    EXPECT_EQ(named("1e999", "is not a finite number"), 2);
    for (const char* typed : {"nan", "inf"})
        EXPECT_EQ(named(typed, "is not a finite number"), 1) << typed;
    for (const char* typed : {"-5", "0"})
        EXPECT_EQ(named(typed, "a bend of the pipe must have a radius not less than 40.0000."), 1) << typed;
    EXPECT_TRUE(Touches(lines, P(260, 0, 0)));
    EXPECT_TRUE(Touches(lines, P(300, 40, 0)));
}

// A route started at a part's port, then opened again: the touch probe the start was asked of
// goes with the command each time, never leaving a pipe of no length. The route's start keeps its
// link to the angle's port, so the nipple and sleeve nut that join a tube to an external cone are
// placed at that end, and stay when the route is read again, its link checked, and saved.
TEST_F(RouteExampleSession, ARouteStartedAtAPartsPortLeavesNoProbePartBehind) {
    Strings kinds;
    const auto inspect = [&](ITmDocument& document) {
        kinds.clear();
        for (INT i = 0; i < document.objectCount(); ++i) {
            auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document.objectAt(i));
            kinds.push_back(part ? trm::ToUtf8(part->name.GetString()) : "not a part");
        }
    };
    ASSERT_EQ(Play("routepartlink.trms", trm::kInventorHost, "partlink.trmdoc", inspect), trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(kinds, (Strings{"2ExtCone", "not a part", "Pipe", "Nipple", "Sleeve Nut"}));
    NewProcess();
    ASSERT_EQ(Play("routepartlinkopen.trms", trm::kInventorHost, "partlink.trmdoc", inspect), trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(kinds, (Strings{"2ExtCone", "not a part", "Pipe", "Nipple", "Sleeve Nut"}));
}

// The angle a route's start is tied to moved away (the route then updated in the same session)
// or erased (the document then opened again, or brought up to date by the host's update): the
// link no longer holds, and the nipple and sleeve nut that joined the tube to the angle go with
// it; the route and its tube stay.
TEST_F(RouteExampleSession, PartsAtALinkThatNoLongerHoldsGoWithIt) {
    Strings kinds;
    const auto inspect = [&](ITmDocument& document) {
        kinds.clear();
        for (INT i = 0; i < document.objectCount(); ++i) {
            auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document.objectAt(i));
            kinds.push_back(part ? trm::ToUtf8(part->name.GetString()) : "not a part");
        }
    };
    ASSERT_EQ(Play("routepartlinkmoved.trms", trm::kInventorHost, "moved.trmdoc", inspect), trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(kinds, (Strings{"2ExtCone", "not a part", "Pipe"}));

    NewProcess();
    ASSERT_EQ(Play("routepartlink.trms", trm::kInventorHost, "erased.trmdoc", inspect), trm::host::kExitOk)
        << m_err.str();
    NewProcess();
    ASSERT_EQ(Play("routepartlinkerased.trms", trm::kInventorHost, "erased.trmdoc", inspect), trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(kinds, (Strings{"not a part", "Pipe", "Nipple", "Sleeve Nut"})) << "kept until the route is read";
    NewProcess();
    ASSERT_EQ(Play("routepartlinkerasedopen.trms", trm::kInventorHost, "erased.trmdoc", inspect),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(kinds, (Strings{"not a part", "Pipe"}));

    NewProcess();
    ASSERT_EQ(Play("routepartlink.trms", trm::kInventorHost, "updated.trmdoc"), trm::host::kExitOk) << m_err.str();
    NewProcess();
    ASSERT_EQ(Play("routepartlinkupdate.trms", trm::kInventorHost, "updated.trmdoc", inspect), trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(kinds, (Strings{"not a part", "Pipe"}));
}

// A first line picked behind the route's start is refused in a sentence naming the length drawn
// and the least a line takes, in both languages (the English play answers the exact words); the
// pick ahead of the start is then taken.
TEST_F(RouteExampleSession, ALineDrawnBehindTheStartIsRefusedNamingItsLengthAndTheLeast) {
    std::vector<TmDrawnItem> lines;
    ASSERT_EQ(Play("routebackwards.trms", trm::kInventorHost, "backwards.trmdoc",
                   [&](ITmDocument& document) { lines = RouteLines(document); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_TRUE(HasLine(lines, P(0, 0, 0), P(300, 0, 0)));

    trm::ClearEvents();
    const std::string russian = "command route\npick 0,0,0\ndialog 1118\n  press 1266 1671\nend\n"
                                "pick -300,0,0\nanswer * ok\ndialog 1118\n  press 1266 1674\nend\n";
    PlayText(russian, trm::kInventorHost, "backwardsru.trmdoc", nullptr, trm::host::Language::Russian);
    const Strings said = trm::EventsOf("context");
    EXPECT_EQ(std::count(said.begin(), said.end(),
                         "showMessage \"Длина проведённой прямой 0,0000: прямая трассы должна быть длиной не меньше "
                         "20,0000.\" 0"),
              1)
        << m_err.str();
}

// A line typed behind its start is refused in the words a pick there gets, as is one typed back
// along the first line from its end, and OK on a route that has no line yet is refused in words:
// the route stays open and the line typed next is drawn and committed, in both languages. The
// Russian session cancels the route it could not commit: the document holds nothing.
TEST_F(RouteExampleSession, ALineTypedBehindItsStartAndOkOnARouteOfNoLineAreRefusedInWords) {
    std::vector<TmDrawnItem> lines;
    ASSERT_EQ(Play("routetypedbehind.trms", trm::kInventorHost, "typedbehind.trmdoc",
                   [&](ITmDocument& document) { lines = RouteLines(document); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_TRUE(HasLine(lines, P(0, 0, 0), P(300, 0, 0)));
    EXPECT_FALSE(Touches(lines, P(-300, 0, 0)));
    EXPECT_FALSE(Touches(lines, P(200, 0, 0)));

    trm::ClearEvents();
    const std::string russian = "command route\npick 0,0,0\ndialog 1118\n  press 1266 1671\n  set 1013 \"-300\"\n"
                                "  key enter\n  answer * ok\n  press 1266 1675\n  answer * ok\n  press 1266 1674\nend\n";
    int objects = -1;
    PlayText(russian, trm::kInventorHost, "typedbehindru.trmdoc",
             [&](ITmDocument& document) { objects = document.objectCount(); }, trm::host::Language::Russian);
    const Strings said = trm::EventsOf("context");
    for (const char* words : {"showMessage \"Длина проведённой прямой 0,0000: прямая трассы должна быть длиной не "
                              "меньше 20,0000.\" 0",
                              "showMessage \"У трассы ещё нет ни одной прямой: проведите первую прямую или отмените "
                              "трассу.\" 0"})
        EXPECT_EQ(std::count(said.begin(), said.end(), words), 1) << words << m_err.str();
    EXPECT_EQ(objects, 0);
}

// Elbows at a weld-joint route's corners and the tubes between their ports, in the next sessions:
// the middle line edited after a reopen moves the elbow and the tubes end at the elbows' ports
// (214, 78, 214, none through an elbow); edited too short for either elbow's leg to leave the
// least straight, both elbows give way, are named, and the tubes end at the corners; the host's
// undo brings the elbows and their tubes back. Corners a sliver more than two legs apart get one
// elbow, the other named.
TEST_F(RouteExampleSession, ElbowsFollowAnEditOrGiveWayNamedAndTheUndoBringsThemBack) {
    ASSERT_EQ(Play("weldelbows.trms", trm::kInventorHost, "weld.trmdoc"), trm::host::kExitOk) << m_err.str();
    const std::string built = m_out.str();
    EXPECT_NE(built.find("<Elbow 90> at (300, 972.001, 0): its leg reaches 86 along a segment that has 86.001 of "
                         "straight beside the point"),
              std::string::npos)
        << built;
    NewProcess();
    ASSERT_EQ(Play("weldedit.trms", trm::kInventorHost, "weld.trmdoc"), trm::host::kExitOk) << m_err.str();
    Strings lengths;
    for (const std::string& line : trm::EventsOf("properties"))
        if (line.rfind("rPipeLen", 0) == 0)
            lengths.push_back(line);
    EXPECT_EQ(lengths, (Strings{"rPipeLen = 214", "rPipeLen = 78", "rPipeLen = 214", "rPipeLen = 300",
                                "rPipeLen = 100", "rPipeLen = 300", "rPipeLen = 78"}));
    const std::string said = m_out.str();
    for (const char* corner : {"(300, 0, 0)", "(300, 100, 0)"})
        EXPECT_NE(said.find(std::string("<Elbow 90> at ") + corner + ": its leg reaches 86 along a segment that has "
                                                                     "100 of straight beside the point"),
                  std::string::npos)
            << corner << said;
}

// Where each part of the document is: its origin, or the origin's place for an object that is no
// part.
std::vector<P> PartOrigins(ITmDocument& document) {
    std::vector<P> origins;
    for (INT i = 0; i < document.objectCount(); ++i) {
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document.objectAt(i));
        origins.push_back(part ? part->origin : P());
    }
    return origins;
}

// The names of the document's parts in its order ("not a part" for the route).
Strings PartNames(ITmDocument& document) {
    Strings names;
    for (INT i = 0; i < document.objectCount(); ++i) {
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document.objectAt(i));
        names.push_back(part ? trm::ToUtf8(part->name.GetString()) : "not a part");
    }
    return names;
}

// A tube and an elbow of a route keep their places against the host's move, on either host kind
// and in Russian: each move is refused in words that name the part and its route, and the script's
// line fails instead of the route's checks; the document is left as it was.
TEST_F(RouteExampleSession, APartOfARouteKeepsItsPlaceAgainstTheHostsMove) {
    ASSERT_EQ(Play("weldelbows.trms", trm::kInventorHost, "move.trmdoc"), trm::host::kExitOk) << m_err.str();
    std::vector<P> before, after;
    NewProcess();
    ASSERT_EQ(PlayText("command objects\n", trm::kInventorHost, "move.trmdoc",
                       [&](ITmDocument& document) { before = PartOrigins(document); }),
              trm::host::kExitOk)
        << m_err.str();
    const struct {
        trm::HostIdentity host;
        trm::host::Language language;
        const char* tube;
        const char* elbow;
    } sessions[] = {
        {trm::kInventorHost, trm::host::Language::English, "Pipe 5 is a part of route 1, which lays it",
         "Elbow 90 2 is a part of route 1, which lays it"},
        {trm::kDwgHost, trm::host::Language::English, "Pipe 5 is a part of route 1", "Elbow 90 2 is a part of route 1"},
        {trm::kInventorHost, trm::host::Language::Russian, "Pipe 5 — деталь трассы 1", "Elbow 90 2 — деталь трассы 1"},
    };
    for (const auto& session : sessions) {
        SCOPED_TRACE(session.tube);
        NewProcess();
        const int exit = PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/weldpartmove.trms\"\n", session.host,
                                  "move.trmdoc", [&](ITmDocument& document) { after = PartOrigins(document); },
                                  session.language);
        EXPECT_EQ(exit, trm::host::kExitFailed) << m_err.str();
        EXPECT_EQ(m_err.str().find("invariant"), std::string::npos) << m_err.str();
        EXPECT_EQ(m_err.str().find("правило"), std::string::npos) << m_err.str();
        const Strings said = trm::EventsOf("context");
        for (const char* words : {session.tube, session.elbow})
            EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                    [&](const std::string& line) { return line.find(words) != std::string::npos; }),
                      1)
                << words;
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_TRUE(after[i].isEqualTo(before[i])) << i;
    }
}

// A tube and an elbow the host erased leave their records in the route: the erase, its undo and
// the erase again keep the route's checks, and so does the document opened again on either host
// kind; the route opened in a new session and built anew lays both parts again.
TEST_F(RouteExampleSession, TheRouteKeepsTheRecordsOfPartsTheHostErasedUntilItIsBuiltAgain) {
    ASSERT_EQ(Play("weldelbows.trms", trm::kInventorHost, "erase.trmdoc"), trm::host::kExitOk) << m_err.str();
    NewProcess();
    Strings names;
    const auto named = [&](ITmDocument& document) { names = PartNames(document); };
    ASSERT_EQ(Play("weldparterase.trms", trm::kInventorHost, "erase.trmdoc", named), trm::host::kExitOk) << m_err.str();
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(Strings(names.begin(), names.begin() + 4), (Strings{"not a part", "Elbow 90", "Pipe", "Pipe"}));
    for (const trm::HostIdentity host : {trm::kDwgHost, trm::kInventorHost}) {
        NewProcess();
        ASSERT_EQ(PlayText("command objects\n", host, "erase.trmdoc"), trm::host::kExitOk) << m_err.str();
        EXPECT_EQ(m_err.str().find("breaks, as it was opened"), std::string::npos) << m_err.str();
    }
    NewProcess();
    ASSERT_EQ(Play("weldpartrebuild.trms", trm::kInventorHost, "erase.trmdoc", named), trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Elbow 90"), 3) << m_err.str();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Pipe"), 6) << m_err.str();
}

// A route tube whose path the other kind of host stored (routes imported from a PDMS file, as
// pdmsimport.trms imports them) keeps the end and length its route wrote when its edit opens the
// route there: read in a form this host does not read, they were another
// tube's, off its route's point. The document opens again on the first host kind as it was.
TEST_F(RouteExampleSession, ARouteTubeOpenedOnTheOtherHostKindKeepsItsEndAndLength) {
    ASSERT_EQ(PlayText("command ImportPDMStubes\nfile \"" + std::string(TRM_EXAMPLES_DIR) + "/pdms_small.xml\"\n",
                       trm::kDwgHost, "otherhost.trmdoc"),
              trm::host::kExitOk)
        << m_err.str();
    const auto tubeEnd = [](ITmDocument& document, TmParamItem& end, TmParamItem& length) {
        auto* tube = dynamic_cast<ITmIfaceEB98CA4F*>(document.objectByNumber(4));
        ASSERT_NE(tube, nullptr);
        EXPECT_TRUE(tube->parameters.Find(u"pntEnd", end));
        EXPECT_TRUE(tube->parameters.Find(u"rPipeLen", length));
    };
    TmParamItem end, length, endAfter, lengthAfter;
    NewProcess();
    ASSERT_EQ(Play("routetubeotherhost.trms", trm::kInventorHost, "otherhost.trmdoc",
                   [&](ITmDocument& document) { tubeEnd(document, endAfter, lengthAfter); }),
              trm::host::kExitOk)
        << m_err.str();
    NewProcess();
    ASSERT_EQ(PlayText("command objects\n", trm::kDwgHost, "otherhost.trmdoc",
                       [&](ITmDocument& document) { tubeEnd(document, end, length); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(m_err.str().find("breaks, as it was opened"), std::string::npos) << m_err.str();
    EXPECT_TRUE(endAfter.point.isEqualTo(P(1085.5, 1935.5, 0)))
        << endAfter.point.x << " " << endAfter.point.y << " " << endAfter.point.z;
    EXPECT_DOUBLE_EQ(lengthAfter.number, 500);
    EXPECT_TRUE(end.point.isEqualTo(endAfter.point));
    EXPECT_DOUBLE_EQ(length.number, lengthAfter.number);
}

// A route started near the angle's port snaps onto it and is tied to it as a pick on the port
// is: the nipple and sleeve nut are placed at that end.
TEST_F(RouteExampleSession, ARouteStartSnappedOntoAPortIsTiedToIt) {
    Strings kinds;
    const auto inspect = [&](ITmDocument& document) {
        kinds.clear();
        for (INT i = 0; i < document.objectCount(); ++i) {
            auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document.objectAt(i));
            kinds.push_back(part ? trm::ToUtf8(part->name.GetString()) : "not a part");
        }
    };
    ASSERT_EQ(Play("routepartlinknear.trms", trm::kInventorHost, "partlinknear.trmdoc", inspect), trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(kinds, (Strings{"2ExtCone", "not a part", "Pipe", "Nipple", "Sleeve Nut"}));
}

// A bend's radius typed in the value panel beyond what its corner takes, even just beyond, is named
// with the largest the lines take (the play answers the exact words), an empty text and one under
// the least radius each with one message of its own; that largest radius itself is taken.
TEST_F(RouteExampleSession, ABendRadiusTooLargeForItsCornerIsNamedWithTheLargest) {
    std::vector<TmDrawnItem> lines;
    const int exit = Play("bendradius.trms", trm::kInventorHost, "bendradius.trmdoc",
                          [&](ITmDocument& document) { lines = RouteLines(document); });
    ASSERT_EQ(exit, trm::host::kExitOk) << m_err.str();
    EXPECT_TRUE(Touches(lines, P(540, 300, 0)));
    EXPECT_TRUE(Touches(lines, P(300, 60, 0)));
    // Every refusal is the one message the play answered, never the bare "Invalid new dimension".
    const Strings said = trm::EventsOf("context");
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [](const std::string& line) { return line.find("Invalid new dimension") != std::string::npos; }),
              0);
}

// The least bend radius raised on the settings page while the routing page held a smaller one:
// the page comes back in its mode with the new radius, so the corner picked next is rounded
// with 100 and no message names the stale 60. On the way 1e300 is refused as too large with
// its limit, and the hexadecimal "0x1E" as no number.
TEST_F(RouteExampleSession, ARaisedLeastBendRadiusReachesTheRoutingPage) {
    std::vector<TmDrawnItem> lines;
    const int exit = Play("routeradius.trms", trm::kInventorHost, "routeradius.trmdoc",
                          [&](ITmDocument& document) { lines = RouteLines(document); });
    ASSERT_EQ(exit, trm::host::kExitOk) << m_err.str();
    const Strings asked = trm::EventsOf("context");
    const auto named = [&](const std::string& typed, const std::string& why) {
        return std::count_if(asked.begin(), asked.end(), [&](const std::string& line) {
            return line.find("showMessage \"The ") == 0 && line.find("\"" + typed + "\"") != std::string::npos &&
                   line.find(why) != std::string::npos;
        });
    };
    EXPECT_EQ(named("1e300", "is too large"), 1);
    EXPECT_EQ(named("1e300", "1000000000"), 1);
    EXPECT_EQ(named("0x1E", "is not a finite number"), 1);
    EXPECT_EQ(named("60", ""), 0);
    EXPECT_TRUE(Touches(lines, P(300, 0, 0)));
    EXPECT_TRUE(Touches(lines, P(400, 100, 0)));
}

// A route drawn point by point, with steps undone and redone and the wizard's Back and Next
// midway, holds every line the person left picked once the wizard commits it: the drawing of
// what each step changed missed none of them.
TEST_F(RouteExampleSession, ARouteDrawnPointByPointHoldsEachLineLeftPicked) {
    std::vector<TmDrawnItem> lines;
    ASSERT_EQ(Play("routesteps.trms", trm::kInventorHost, "routesteps.trmdoc",
                   [&](ITmDocument& document) { lines = RouteLines(document); }),
              trm::host::kExitOk)
        << m_err.str();
    // A staircase of stairs 300 wide and 300 high from the origin: along X, then up along Y.
    const auto corner = [](int i) { return P(300.0 * ((i + 1) / 2), 300.0 * (i / 2), 0); };
    EXPECT_EQ(lines.size(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(HasLine(lines, corner(i), corner(i + 1))) << i;
}

// A staircase of `points` points picked one after another on the routing page, as
// routesteps.trms draws it; `history` plays on its last page before OK.
std::string Staircase(int points, const std::string& history) {
    std::string script = "command route\npick 0,0,0\ndialog 1118\n  press 1266 1671\nend\n";
    for (int n = 1; n <= points; ++n) {
        if (n % 2 == 0)
            script += "dialog 1118\n  press 1005 1064\nend\n";
        script += "pick " + std::to_string(300 * ((n + 1) / 2)) + "," + std::to_string(300 * (n / 2)) + ",0\n";
    }
    return script + "dialog 1118\n" + history + "  press 1266 1675\nend\n";
}

std::string Presses(int count, const char* button) {
    std::string presses;
    for (int i = 0; i < count; ++i)
        presses += std::string("  press 1034 ") + button + "\n";
    return presses;
}

// A hundred steps of a long drawing undone and redone give back the route drawn, line for line;
// the Russian session on the DWG-type host opens it whole. A hundred undone and then OK commit
// the shorter route those steps left.
TEST_F(RouteExampleSession, AHundredStepsUndoneAndRedoneGiveBackTheRouteDrawn) {
    constexpr int kPoints = 150;
    const auto corner = [](int i) { return P(300.0 * ((i + 1) / 2), 300.0 * (i / 2), 0); };
    std::vector<TmDrawnItem> lines;
    ASSERT_EQ(PlayText(Staircase(kPoints, Presses(100, "1724") + Presses(100, "1725")), trm::kInventorHost,
                       "walked.trmdoc", [&](ITmDocument& document) { lines = RouteLines(document); }),
              trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kPoints));
    for (int i = 0; i < kPoints; ++i)
        EXPECT_TRUE(HasLine(lines, corner(i), corner(i + 1))) << i;

    // The same staircase drawn without walking back and forth commits the same lines.
    NewProcess();
    std::vector<TmDrawnItem> straight;
    ASSERT_EQ(PlayText(Staircase(kPoints, ""), trm::kInventorHost, "straight.trmdoc",
                       [&](ITmDocument& document) { straight = RouteLines(document); }),
              trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(straight.size(), lines.size());
    for (const TmDrawnItem& line : straight)
        EXPECT_TRUE(HasLine(lines, line.points[0], line.points[1]));

    ExpectLinesAfterARussianReopen("walked.trmdoc", lines);

    NewProcess();
    std::vector<TmDrawnItem> shorter;
    ASSERT_EQ(PlayText(Staircase(kPoints, Presses(100, "1724")), trm::kInventorHost, "undone.trmdoc",
                       [&](ITmDocument& document) { shorter = RouteLines(document); }),
              trm::host::kExitOk)
        << m_err.str();
    ASSERT_GT(shorter.size(), 0u);
    ASSERT_LT(shorter.size(), lines.size());
    for (size_t i = 0; i < shorter.size(); ++i)
        EXPECT_TRUE(HasLine(shorter, corner(static_cast<int>(i)), corner(static_cast<int>(i) + 1))) << i;
}

// A step undone and redone, and the drawing going on from it: the next step changes the point
// the redone step left, whose state the two steps share. Walked back and forth again and
// committed, the route holds the staircase; the Russian session on the DWG-type host opens it.
TEST_F(RouteExampleSession, ADrawingGoneOnFromARedoneStepWalksBackAndForthToTheStaircase) {
    const auto corner = [](int i) { return P(300.0 * ((i + 1) / 2), 300.0 * (i / 2), 0); };
    std::vector<TmDrawnItem> lines;
    ASSERT_EQ(Play("routestepsredo.trms", trm::kInventorHost, "routestepsredo.trmdoc",
                   [&](ITmDocument& document) { lines = RouteLines(document); }),
              trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(lines.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(HasLine(lines, corner(i), corner(i + 1))) << i;

    ExpectLinesAfterARussianReopen("routestepsredo.trmdoc", lines);
}

// Turns the keeping of events off for its scope, as trmhost does for its whole process.
struct NoEventsKept {
    NoEventsKept() { trm::KeepEvents(false); }
    ~NoEventsKept() { trm::KeepEvents(true); }
};

// trmhost keeps no events: the drawing point by point, which logs hundreds of calls a point,
// holds none of them, and the route it commits is the one a session that keeps them commits.
// The reopening in a Russian session, whose events are kept again, lists and draws it whole.
TEST_F(RouteExampleSession, ARouteDrawnOnAHostThatKeepsNoEventsHoldsNoneAndReopensWhole) {
    std::vector<TmDrawnItem> lines;
    {
        const NoEventsKept host;
        ASSERT_EQ(Play("routesteps.trms", trm::kInventorHost, "routesteps.trmdoc",
                       [&](ITmDocument& document) { lines = RouteLines(document); }),
                  trm::host::kExitOk)
            << m_err.str();
        EXPECT_TRUE(trm::Events().empty());
    }
    EXPECT_EQ(lines.size(), 30u);

    NewProcess();
    m_language = trm::host::Language::Russian;
    std::vector<TmDrawnItem> reopened;
    ASSERT_EQ(PlayText("command objects\n", trm::kInventorHost, "routesteps.trmdoc",
                       [&](ITmDocument& document) { reopened = RouteLines(document); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(trm::EventsOf("objects"), (Strings{"объектов в документе: 1", "  1 Трасса"}));
    EXPECT_EQ(reopened.size(), 30u);
    for (const TmDrawnItem& line : lines)
        EXPECT_TRUE(HasLine(reopened, line.points[0], line.points[1]));
}

// The lengths of the tubes the script's properties printed, in its order.
Strings PipeLengths() {
    Strings lengths;
    for (const std::string& line : trm::EventsOf("properties"))
        if (line.rfind("rPipeLen", 0) == 0)
            lengths.push_back(line);
    return lengths;
}

// An elbow the host erased, then the corner it stood on edited: its record no longer holds the
// tubes' ends, which follow the corner as where no fitting stood, and the route's checks hold in
// the session and opened again on either host kind. Built anew, the elbow placed at the corner
// takes the tubes laid without it at its ports, and the document opens whole again.
TEST_F(RouteExampleSession, TubesAtAnErasedElbowsCornerFollowItsEditAndTheBuildLaysThemToTheNewElbow) {
    ASSERT_EQ(Play("weldelbows.trms", trm::kInventorHost, "corner.trmdoc"), trm::host::kExitOk) << m_err.str();
    NewProcess();
    ASSERT_EQ(Play("weldcorneredit.trms", trm::kInventorHost, "corner.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(PipeLengths(), (Strings{"rPipeLen = 214", "rPipeLen = 164", "rPipeLen = 300"}));
    PlayNextSteps("command objects\n", trm::kDwgHost, "corner.trmdoc");
    NewProcess();
    ASSERT_EQ(Play("weldcornerbuild.trms", trm::kInventorHost, "corner.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(PipeLengths(), (Strings{"rPipeLen = 214", "rPipeLen = 78", "rPipeLen = 214"}));
    const Strings objects = trm::EventsOf("objects");
    EXPECT_EQ(std::count(objects.begin(), objects.end(), "  2 Elbow 90"), 1);
    PlayNextSteps("command objects\n", trm::kInventorHost, "corner.trmdoc");
}

// An elbow the host erased, then the middle line made too short for the other elbow (random
// session seed 61062): that elbow gives way, and the run from its corner through the erased
// elbow's corner gets one tube, which takes the place of the tube left along the last line from
// before the erase (each line lies in one tube; the check holds). Built anew in a Russian session
// and undone there, the document opens whole on either host kind.
TEST_F(RouteExampleSession, ARunThroughAnErasedElbowsCornerTakesThePlaceOfTheTubeLeftAlongIt) {
    ASSERT_EQ(Play("weldelbows.trms", trm::kInventorHost, "short.trmdoc"), trm::host::kExitOk) << m_err.str();
    NewProcess();
    ASSERT_EQ(Play("weldcornershort.trms", trm::kInventorHost, "short.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(PipeLengths(), (Strings{"rPipeLen = 300", "rPipeLen = 350"}));
    NewProcess();
    m_language = trm::host::Language::Russian;
    PlayNextSteps("edit object 1\nanswer 57872 ok\ndialog 1118\n  press 1277 1694\n  press 1266 1675\nend\n"
                  "command undo\n",
                  trm::kInventorHost, "short.trmdoc");
}

// An elbow refused for corners a sliver more than two legs apart, and elbows that gave way to an
// edit, come back at Auto build all once their corners have room: the refusal stands only until
// the next build. Both routes end with elbows at every corner and tubes of 214, 128 and 214. The
// refusal's notice gives its reason, what the legs leave beside the least straight, in English and,
// made short and built again in a Russian session, in Russian; the document opens whole on both
// host kinds.
TEST_F(RouteExampleSession, ElbowsRefusedOrGivenWayComeBackWhenTheirCornersHaveRoom) {
    ASSERT_EQ(Play("weldelbows.trms", trm::kInventorHost, "back.trmdoc"), trm::host::kExitOk) << m_err.str();
    NewProcess();
    ASSERT_EQ(Play("weldelbowsback.trms", trm::kInventorHost, "back.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(PipeLengths(), (Strings{"rPipeLen = 214", "rPipeLen = 128", "rPipeLen = 214"}));
    const Strings objects = trm::EventsOf("objects");
    EXPECT_EQ(std::count_if(objects.begin(), objects.end(),
                            [](const std::string& line) { return line.find("Elbow 90") != std::string::npos; }),
              4);
    // The notice says why the elbows gave way: what their legs leave beside the least straight.
    EXPECT_NE(m_out.str().find("its leg reaches 86 along a segment that has 100 of straight beside the point, which "
                               "leaves 14, less than the least straight of 20;"),
              std::string::npos)
        << m_out.str();
    NewProcess();
    // Made short again and built in a Russian session: named in the same words, in Russian.
    m_language = trm::host::Language::Russian;
    m_out.str("");
    const std::string shortAndBuilt = "edit object 1\nanswer 57872 ok\n"
                                      "dialog 1118\n  press 1266 1673\n  press 1266 1673\n  press 1257 1657\nend\n"
                                      "pick object last-3\ndialog 1122\n  set 1267 \"100\"\n  press 1269 1656\nend\nesc\n"
                                      "dialog 1118\n  press 1266 1671\n  press 1266 1671\n  press 1277 1694\n"
                                      "  press 1266 1675\nend\n";
    PlayNextSteps(shortAndBuilt, trm::kInventorHost, "back.trmdoc");
    EXPECT_NE(m_out.str().find("прямая длиной 100, так что остаётся 14, меньше наименьшей прямой 20;"), std::string::npos)
        << m_out.str();
}

// A middle line that leaves the second elbow less straight than its leg: the notice says by how
// much the leg is short of the straight, not that it "leaves 0", in English and, played on the
// same document in a Russian session, in Russian; the build undone, the document opens whole.
TEST_F(RouteExampleSession, AnElbowWhoseLegOverrunsTheStraightIsNamedWithItsShortfall) {
    ASSERT_EQ(Play("weldelbows.trms", trm::kInventorHost, "weld.trmdoc"), trm::host::kExitOk) << m_err.str();
    std::filesystem::copy_file(TempDir() + "/weld.trmdoc", TempDir() + "/weld_ru.trmdoc");
    NewProcess();
    m_out.str("");
    ASSERT_EQ(Play("weldoverrun.trms", trm::kInventorHost, "weld.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_NE(m_out.str().find("<Elbow 90> at (300, 150, 0): its leg reaches 86 along a segment that has 64 of "
                               "straight beside the point, which is 22 short of the leg, with nothing left for the "
                               "least straight of 20;"),
              std::string::npos)
        << m_out.str();
    EXPECT_EQ(m_out.str().find("which leaves 0"), std::string::npos) << m_out.str();
    NewProcess();
    m_language = trm::host::Language::Russian;
    m_out.str("");
    ASSERT_EQ(Play("weldoverrun.trms", trm::kInventorHost, "weld_ru.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_NE(m_out.str().find("прямая длиной 64, которой не хватает патрубку на 22, и на наименьшую прямую 20 "
                               "ничего не остаётся;"),
              std::string::npos)
        << m_out.str();
    NewProcess();
    PlayNextSteps("edit object 1\nanswer 57872 ok\ndialog 1118\n  press 1277 1694\n  press 1266 1675\nend\n"
                  "command undo\n",
                  trm::kInventorHost, "weld_ru.trmdoc");
}

// A person's pipe joined to the angle a route placed. The edit that moves the angle refits the
// pipe to its port (475.249 -> 531.182). The edit that makes the angle give way leaves the pipe
// where it is, free at that end, named in the notification list, with no message box in the
// middle of the command (the script has no answer for one); the document opens whole on the other
// host kind. The same edit in a Russian session names the pipe in Russian, and undone there the
// angle and the join are back.
TEST_F(RouteExampleSession, APipeJoinedToARoutesFittingFollowsItOrIsSetFreeAndNamed) {
    ASSERT_EQ(Play("routejoinedpipe.trms", trm::kInventorHost, "joined.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(PipeLengths(), (Strings{"rPipeLen = 475.249", "rPipeLen = 531.182"}));
    std::filesystem::copy_file(TempDir() + "/joined.trmdoc", TempDir() + "/joined_ru.trmdoc");
    NewProcess();
    m_out.str("");
    ASSERT_EQ(Play("routejoinedpipeleft.trms", trm::kInventorHost, "joined.trmdoc"), trm::host::kExitOk)
        << m_err.str();
    EXPECT_NE(m_out.str().find("notification:   Pipe with external cone 9: its end at (26.5565, 0, 0) no longer "
                               "meets <2ExtCone> 2, which it was joined to"),
              std::string::npos)
        << m_out.str();
    const Strings objects = trm::EventsOf("objects");
    EXPECT_NE(std::find(objects.begin(), objects.end(), "  9 Pipe with external cone"), objects.end());
    NewProcess();
    PlayNextSteps("property 2\n", trm::kDwgHost, "joined.trmdoc");  // the pipe, numbered anew
    NewProcess();
    m_language = trm::host::Language::Russian;
    m_out.str("");
    std::ifstream left(std::string(TRM_EXAMPLES_DIR) + "/routejoinedpipeleft.trms");
    std::ostringstream steps;
    steps << left.rdbuf() << "command undo\nproperty 9\n";
    ASSERT_EQ(PlayText(steps.str(), trm::kInventorHost, "joined_ru.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_NE(m_out.str().find("Труба «Pipe with external cone» 9: её конец в точке (26,5565; 0; 0) больше не "
                               "совпадает с портом детали <2ExtCone> 2"),
              std::string::npos)
        << m_out.str();
    // The undo takes the edit back: the pipe as the first edit left it, joined to the angle.
    const Strings lengths = PipeLengths();
    ASSERT_FALSE(lengths.empty());
    EXPECT_EQ(lengths.back(), "rPipeLen = 531.182");
    NewProcess();
    PlayNextSteps("command objects\n", trm::kDwgHost, "joined_ru.trmdoc");
}

// A tube of a route copied with the host's copy command is a free pipe, on either host kind: it
// names no route, so the host moves it, and the route built anew lays and counts only its own
// tubes; the build undone (the host keeps one step of undo, which the script's undo takes, so it
// has something to take back), the document opens whole with both copies.
TEST_F(RouteExampleSession, ACopiedRouteTubeIsAFreePipeTheRouteDoesNotCount) {
    ASSERT_EQ(Play("weldelbows.trms", trm::kInventorHost, "copy.trmdoc"), trm::host::kExitOk) << m_err.str();
    NewProcess();
    testing::internal::CaptureStdout();
    const int played = Play("weldtubecopy.trms", trm::kInventorHost, "copy.trmdoc");
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(played, trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(said.find("nothing to undo"), std::string::npos) << said;
    const Strings printed = trm::EventsOf("properties");
    EXPECT_NE(std::find(printed.begin(), printed.end(), "widRoute = "), printed.end());
    PlayNextSteps("command objects\n", trm::kInventorHost, "copy.trmdoc");
    NewProcess();
    m_language = trm::host::Language::Russian;
    ASSERT_EQ(PlayText("command copy 4 0,100,0\nproperty last\ncommand move last 0,50,0\n", trm::kDwgHost,
                       "copy.trmdoc"),
              trm::host::kExitOk)
        << m_err.str();
    const Strings copied = trm::EventsOf("properties");
    EXPECT_NE(std::find(copied.begin(), copied.end(), "widRoute = "), copied.end());
}

// A bend that begins its branch gets no tube from the PDMS import, which names it; the route
// keeps that it was named, so the document the import saved opens whole again on either host
// kind, as after the Russian session's import.
TEST_F(RouteExampleSession, ABendTheImportNamedStaysNamedAfterAReopen) {
    const struct {
        const char* script;
        trm::host::Language language;
    } imports[] = {{"pdmsparts.trms", trm::host::Language::English}, {"pdmsparts_ru.trms", trm::host::Language::Russian}};
    for (const auto& import : imports) {
        SCOPED_TRACE(import.script);
        NewProcess();
        // The scripts name the PDMS file from the project's root.
        std::filesystem::current_path(std::string(TRM_EXAMPLES_DIR) + "/../..");
        m_language = import.language;
        ASSERT_EQ(Play(import.script, trm::kDwgHost, "parts.trmdoc"), trm::host::kExitOk) << m_err.str();
        m_language = trm::host::Language::English;
        PlayNextSteps("command objects\n", trm::kDwgHost, "parts.trmdoc");
        std::filesystem::remove(TempDir() + "/parts.trmdoc");
    }
}

}  // namespace
