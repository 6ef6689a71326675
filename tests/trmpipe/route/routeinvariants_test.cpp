// What a route whose tubes are built must be: the weld-joint route (0,0,0) -> (300,0,0) ->
// (300,300,0) -> (600,300,0) built whole keeps every rule; each fault of a build or an edit is
// planted into it as that fault leaves the route (a tube threaded to the corner instead of the
// elbow's port, elbows whose legs cross, a segment without its tube or in two, a tube under the
// least straight) and the judge names the rule and the values. Parts the host erased leave records
// the route keeps, and the rules read them.
#include <functional>
#include <string>
#include <vector>

#include "fittings/fit_test_support.h"
#include "route/routeinvariants.h"
#include "tmtyp/invariants.h"
#include "tmtyp/notificator.h"
#include "win/text.h"

namespace {

using P = TmGePoint3d;

const double kWeldTube = fittest::Key(0x52645C4596D2EF80);

class RouteRulesTest : public fittest::FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        fittest::RegisterModuleWithPipeRecords();
        ASSERT_GE(Command().FindPipelineEntry(kWeldTube), 0);
        PipelineSettings& settings = Route().GetPipelineSettings();
        settings.B = 57;
        settings.s = 3.5;
        m_leastStraight = settings.minSegmentLength;
        Build();
    }

    // The route drawn again and built whole, with the least straight of its pipeline.
    void Build() {
        Route().GetPipelineSettings().minSegmentLength = m_leastStraight;
        Route().GetGeometry().points.RemoveAll();
        Route().GetGeometry().segments.RemoveAll();
        Route().GetReferences().tubes.RemoveAll();
        Route().GetReferences().fittings.RemoveAll();
        Route().GetReferences().erasedTubes.RemoveAll();
        Route().GetReferences().erasedFittings.RemoveAll();
        m_points = {Point(0, 0, 0), Point(300, 0, 0), Point(300, 300, 0), Point(600, 300, 0)};
        m_segments.clear();
        for (std::size_t i = 1; i < m_points.size(); ++i)
            m_segments.push_back(Line(m_points[i - 1], m_points[i]));
        ASSERT_TRUE(Command().BuildPipes());
    }
    void TearDown() override {
        fittest::ForgetPipeRecords();
        FittingCommandTest::TearDown();
    }

    std::vector<std::string> Rules() {
        std::vector<std::string> rules;
        for (const RouteRuleBreak& broken : JudgeRouteRules(Route()))
            rules.push_back(std::string(broken.rule) + ": " + broken.values);
        return rules;
    }

    // The key and the tube that runs over the segment.
    TrmStringW TubeOver(INT segment, RouteTube& found) {
        TrmStringW key;
        ForEachEntry(Route().GetReferences().tubes, [&](const TrmStringW& each, const RouteTube& tube) {
            for (INT i = 0; i < tube.path.segmentIds.GetSize(); ++i) {
                if (tube.path.segmentIds.GetAt(i) == segment) {
                    key = each;
                    found = tube;
                }
            }
        });
        return key;
    }

    std::vector<INT> m_points;
    std::vector<INT> m_segments;
    double m_leastStraight = 0;
};

TEST_F(RouteRulesTest, ABuiltRouteKeepsEveryRule) {
    FittingPlacement elbow;
    ASSERT_TRUE(Route().GetFittingPlacement(m_points[1], elbow));
    ASSERT_EQ(Route().GetReferences().tubes.GetCount(), 3);
    EXPECT_EQ(Rules(), std::vector<std::string>{});
}

TEST_F(RouteRulesTest, EachPlantedFaultIsNamedByItsRule) {
    struct Case {
        const char* fault;
        std::function<void()> plant;
        const char* rule;
    };
    const std::vector<Case> cases = {
        {"the middle tube threaded to the corner, not the elbow's port",
         [&] {
             RouteTube tube;
             TubeOver(m_segments[1], tube);
             dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(tube.objectId))->origin = P(300, 0, 0);
         },
         "every tube end meets a fitting's port or a route end: tube "},
        {"the elbows' legs past each other on the middle line",
         [&] {
             FittingPlacement elbow;
             ASSERT_TRUE(Route().GetFittingPlacement(m_points[1], elbow));
             for (RoutePort& port : elbow.ports) {
                 if (port.portSegmentId == m_segments[1])
                     port.position = P(300, 250, 0);
             }
             ASSERT_TRUE(Route().SetFittingPlacement(m_points[1], elbow));
         },
         "no two fittings' legs overlap: segment "},
        {"the middle line's tube dropped",
         [&] {
             RouteTube tube;
             Route().GetReferences().tubes.RemoveKey(TubeOver(m_segments[1], tube));
         },
         "every segment lies in exactly one tube or is named: segment "},
        {"the middle line in a second tube",
         [&] {
             RouteTube tube;
             TubeOver(m_segments[1], tube);
             Route().GetReferences().tubes.SetAt(u"twin", tube);
         },
         "every segment lies in exactly one tube or is named: segment "},
        {"tubes under the least straight", [&] { Route().GetPipelineSettings().minSegmentLength = 1000; },
         "no tube is shorter than the least straight unless named: tube "},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.fault);
        Build();
        each.plant();
        const std::vector<std::string> rules = Rules();
        ASSERT_FALSE(rules.empty());
        EXPECT_EQ(rules.front().rfind(each.rule, 0), 0u) << rules.front();
    }
}

// The middle tube and the second elbow erased by the host, as the route reads itself after that:
// it keeps their records, so every segment still lies in a tube or in the run of the tube erased,
// and the last tube ends where the erased elbow's port was; written back and read again (a commit,
// a reopen) the records stay. Without them the same route breaks the rules.
TEST_F(RouteRulesTest, PartsTheHostErasedKeepTheirRecordsInTheRoute) {
    const auto reread = [&] {
        TmStreamHolder saved;
        ASSERT_EQ(trmCreateStream(&saved.p, 0), S_OK);
        ASSERT_EQ(Route().SaveModel(saved), S_OK);
        ASSERT_EQ(Route().LoadModel(saved), S_OK);
    };
    const struct {
        const char* dropped;
        std::function<void()> drop;
        const char* rule;
    } cases[] = {
        {"the erased tube's record", [&] { Route().GetReferences().erasedTubes.RemoveAll(); },
         "every segment lies in exactly one tube or is named: segment "},
        {"the erased elbow's record", [&] { Route().GetReferences().erasedFittings.RemoveAll(); },
         "every tube end meets a fitting's port or a route end: tube "},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.dropped);
        Build();
        RouteTube tube;
        TubeOver(m_segments[1], tube);
        FittingPlacement elbow;
        ASSERT_TRUE(Route().GetFittingPlacement(m_points[2], elbow));
        ASSERT_EQ(gpTmObjManager->eraseObject(gpTmObjManager->getObject(tube.objectId)), S_OK);
        ASSERT_EQ(gpTmObjManager->eraseObject(gpTmObjManager->getObject(elbow.objectId)), S_OK);
        reread();
        EXPECT_EQ(Route().GetReferences().erasedTubes.GetSize(), 1);
        EXPECT_EQ(Route().GetReferences().erasedFittings.GetCount(), 1);
        EXPECT_EQ(Rules(), std::vector<std::string>{});
        reread();
        EXPECT_EQ(Rules(), std::vector<std::string>{});
        each.drop();
        const std::vector<std::string> rules = Rules();
        ASSERT_FALSE(rules.empty());
        EXPECT_EQ(rules.front().rfind(each.rule, 0), 0u) << rules.front();
    }
}

// What the build named is no break while the route keeps it: a line of the notification list
// alone is the session's and excuses nothing, for after a reopen it would be gone; the points the
// route keeps as named stay so when its problem lists are written and read again.
TEST_F(RouteRulesTest, ATubeTheBuildNamedIsNoBreakAsLongAsTheRouteKeepsItNamed) {
    Route().GetPipelineSettings().minSegmentLength = 1000;
    const std::vector<std::string> broken = Rules();
    ASSERT_FALSE(broken.empty());
    for (INT point : m_points) {
        TmRoutePoint named;
        ASSERT_TRUE(Route().GetPoint(point, named));
        gpTmNotificator->notify(trm::FromUtf8("a short tube at " + trm::InvariantPoint(named.Position())).c_str(), 1, 0,
                                nullptr, 0);
    }
    EXPECT_EQ(Rules(), broken);
    for (INT point : m_points)
        Route().NamePoint(point);
    EXPECT_EQ(Rules(), std::vector<std::string>{});
    TmStreamHolder saved;
    ASSERT_EQ(trmCreateStream(&saved.p, 0), S_OK);
    ASSERT_EQ(Route().SaveReferences(saved), S_OK);
    Route().GetProblemParts().namedPoints.RemoveAll();
    EXPECT_EQ(Rules(), broken);
    ASSERT_EQ(Route().LoadReferences(saved), S_OK);
    EXPECT_EQ(Rules(), std::vector<std::string>{});
}

}  // namespace
