// The "PosAlign" command on leaders with one 6 x 6 balloon each (text height 2): the order of a
// column and a row, the option prompt, Line and Rectangle with their corner picks, the style
// setting of the default head shape, and the slot exchange of crossing leader lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "leaders/posalign.h"
#include "leadertest.h"
#include "tmtyp/defparams.h"
#include "tmtyp/drawcontext.h"

namespace bomsheet::test {
namespace {

constexpr double kBalloon = 6.0;
constexpr double kGap = 4.0;  // twice the text height

class PosAlignTest : public LeaderTest {
protected:
    // A leader from `origin` with one balloon hanging below and right of its shelf point, drawn
    // once so that it knows its size.
    CTmSpcLeader* Leader(double x, double y) {
        CTmSpcLeader* leader = NewLeader();
        leader->AddItem(Item(static_cast<INT>(m_leaders.size()) + 1, 0, u"1"));
        leader->SetTextHeight(2.0);
        leader->SetHeadShape(kHeadBalloon);
        leader->SetBalloonOrientation(0);
        leader->SetTextPosition(1);
        leader->SetOriginMark(0);
        leader->SetOriginPoint(TmGePoint3d(x, y, 0));
        leader->SetShelfPoint(TmGePoint3d(x + 1, y + 1, 0));
        ITmGraphics* graphics = nullptr;
        trm::CreateRecordingGraphics(&graphics);
        leader->Draw(graphics);
        graphics->Release();
        m_leaders.push_back(leader);
        ++m_made;
        return leader;
    }
    // Selects every leader made, then plays the rest of the script.
    void Align(const std::string& rest) {
        std::string script;
        // Objects are numbered in the order they joined the document.
        for (size_t i = m_made - m_leaders.size() + 1; i <= m_made; ++i)
            script += "pick object " + std::to_string(i) + "\n";
        Script(script + "enter\n" + rest);
        RunPosAlignCommand(nullptr);
    }
    static TmGePoint3d Shelf(CTmSpcLeader* leader) {
        TmGePoint3d point;
        leader->GetShelfPoint(point);
        return point;
    }
    std::vector<CTmSpcLeader*> m_leaders;
    size_t m_made = 0;
};

TEST_F(PosAlignTest, VerticalStacksFromTheHighestOriginDown) {
    CTmSpcLeader* at30 = Leader(0, 30);
    CTmSpcLeader* at10 = Leader(0, 10);
    CTmSpcLeader* at20 = Leader(0, 20);
    Align("pick 100,100,0\n");
    EXPECT_EQ(Shelf(at30), TmGePoint3d(100, 100, 0));
    EXPECT_EQ(Shelf(at20), TmGePoint3d(100, 100 - kBalloon - kGap, 0));
    EXPECT_EQ(Shelf(at10), TmGePoint3d(100, 100 - 2 * (kBalloon + kGap), 0));
    EXPECT_EQ(at30->GetBalloonOrientation(), 0) << "no style setting unless the default head shape is 3";
    const std::vector<std::string> monitor = EventsOf("monitor");
    EXPECT_NE(std::find(monitor.begin(), monitor.end(),
                        "setKeywords 1 \"1;1;1\\nVertical\\nVertical;2\\nHorizontal\\nHorizontal;3\\nLine\\nLine;4\\nRectangle\\nRectangle;\""),
              monitor.end());
}

TEST_F(PosAlignTest, HorizontalOfferedAgainAsCurrentThenARowKeepingTiesInSelectionOrder) {
    CTmSpcLeader* first = Leader(10, 0);
    CTmSpcLeader* second = Leader(10, -5);
    CTmSpcLeader* leftmost = Leader(0, 0);
    gpTmDefParamManager->setDefaultValue(5055, TRMVariant(3));
    Align("keyword Horizontal\npick 0,100,0\n");
    EXPECT_EQ(Shelf(leftmost), TmGePoint3d(0, 100, 0));
    EXPECT_EQ(Shelf(first), TmGePoint3d(kBalloon + kGap, 100, 0));
    EXPECT_EQ(Shelf(second), TmGePoint3d(2 * (kBalloon + kGap), 100, 0));
    const std::vector<std::string> monitor = EventsOf("monitor");
    EXPECT_NE(std::find_if(monitor.begin(), monitor.end(),
                           [](const std::string& line) { return line.rfind("setKeywords 1 \"1;2;1", 0) == 0; }),
              monitor.end())
        << "Horizontal is offered as the current option";

    // With the style setting Vertical turns the balloons upright.
    Align("pick 200,100,0\n");
    EXPECT_EQ(first->GetBalloonOrientation(), 1);
}

TEST_F(PosAlignTest, LineTakesTwoCornersAndStartsAtTheTopLeft) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> origins;
        const char* corners;
        std::vector<TmGePoint3d> shelves;
    } cases[] = {
        // One leader: the gap divides by zero and is never used.
        {"one leader", {{0, 0}}, "pick 40,20,0\npick 5,50,0\n", {{5, 50, 0}}},
        // Taller than wide: a column at the smaller x, the gap spread over the height left.
        {"steep", {{0, 10}, {0, 40}}, "pick 40,0,0\npick 30,60,0\n", {{30, 60 - kBalloon - 48, 0}, {30, 60, 0}}},
        {"flat", {{20, 0}, {10, 0}}, "pick 0,0,0\npick 100,-10,0\n", {{100 - kBalloon, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        m_leaders.clear();
        for (const auto& [x, y] : c.origins)
            Leader(x, y);
        Align(std::string("keyword Line\n") + c.corners);
        for (size_t i = 0; i < m_leaders.size(); ++i) {
            const TmGePoint3d shelf = Shelf(m_leaders[i]);
            EXPECT_NEAR(shelf.x, c.shelves[i].x, 1e-9) << c.name << " " << i;
            EXPECT_NEAR(shelf.y, c.shelves[i].y, 1e-9) << c.name << " " << i;
        }
    }
}

TEST_F(PosAlignTest, RectanglePlacesALeaderAsNearToTwoSidesOnBothEndingOnTheLaterSide) {
    CTmSpcLeader* corner = Leader(10, 90);
    CTmSpcLeader* bottom = Leader(50, 5);
    Align("keyword Rectangle\npick 0,0,0\npick 100,100,0\n");
    const double gap = (100 - kBalloon) / 2;
    EXPECT_EQ(Shelf(corner), TmGePoint3d(0, 100 - gap, 0)) << "placed on the top, then on the left";
    EXPECT_EQ(Shelf(bottom), TmGePoint3d(gap, 0, 0));
}

// A Line shorter than its balloons (a line of no length too) keeps the neighbouring balloons a
// diameter apart along it, running on past its end, instead of piling them onto one spot; a 10 x
// 10 Rectangle grows until its side holds them so, a diameter from its corner. Aligned again on a
// line long enough, they spread evenly over it.
TEST_F(PosAlignTest, ALineShorterThanTheBalloonsKeepsThemADiameterApart) {
    struct Case {
        const char* name;
        const char* picks;
        bool steep;
        double first;  // where the first slot stands along the line
    } cases[] = {
        {"short line", "keyword Line\npick 0,300,0\npick 10,300,0\n", false, 0},
        {"line of no length", "keyword Line\npick 0,300,0\npick 0,300,0\n", false, 0},
        {"short steep line", "keyword Line\npick 0,300,0\npick 0,290,0\n", true, -300},
        {"10 x 10 rectangle", "keyword Rectangle\npick 0,300,0\npick 10,290,0\n", false, kBalloon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_leaders.clear();
        for (double x : {0.0, 5.0, 8.0})
            Leader(x, 400);
        Align(c.picks);
        std::vector<double> along;
        for (CTmSpcLeader* leader : m_leaders) {
            const TmGePoint3d shelf = Shelf(leader);
            EXPECT_EQ(c.steep ? shelf.x : shelf.y, c.steep ? 0 : 300) << "on the line";
            along.push_back(c.steep ? -shelf.y : shelf.x);
        }
        std::sort(along.begin(), along.end());
        EXPECT_EQ(along.front(), c.first);
        for (size_t i = 1; i < along.size(); ++i)
            EXPECT_GE(along[i] - along[i - 1], 2 * kBalloon) << "a balloon and a diameter between slots";
    }
    Align("keyword Line\npick 0,300,0\npick 100,300,0\n");
    const double gap = (100 - 3 * kBalloon) / 2;
    for (size_t i = 0; i < m_leaders.size(); ++i)
        EXPECT_EQ(Shelf(m_leaders[i]), TmGePoint3d(static_cast<double>(i) * (kBalloon + gap), 300, 0));
}

TEST_F(PosAlignTest, CrossingLinesExchangeTheirSlots) {
    CTmSpcLeader* upper = Leader(80, 60);
    CTmSpcLeader* lower = Leader(0, 50);
    Align("pick 100,100,0\n");
    EXPECT_EQ(Shelf(lower), TmGePoint3d(100, 100, 0));
    EXPECT_EQ(Shelf(upper), TmGePoint3d(100, 100 - kBalloon - kGap, 0));
}

TEST_F(PosAlignTest, ACancelledPointOrAnEmptySelectionMovesNothing) {
    CTmSpcLeader* leader = Leader(0, 0);
    Align("esc\n");
    EXPECT_EQ(Shelf(leader), TmGePoint3d(1, 1, 0));
    Script("esc\n");
    RunPosAlignCommand(nullptr);
    EXPECT_EQ(Shelf(leader), TmGePoint3d(1, 1, 0));
}

}  // namespace
}  // namespace bomsheet::test
