// Standard fittings at route points: a tee placed and recorded with its ports, a virtual
// fitting, a fitting whose ports differ from the pipeline (message, and no part left behind),
// which bends fit a point, and the pipeline's parameters written into a part.
#include <algorithm>
#include <string>
#include <vector>

#include "fit_test_support.h"
#include "tmtyp/parametricpart.h"

namespace {

using fittest::Key;
using P = TmGePoint3d;

const double kWeldTee = Key(0x42B1593E995E1003);
const double kReducingTee = Key(0x42B1593E995E1004);
const double kElbow90 = Key(0x42B1593E995E1001);
const double kSeedBend = Key(0x42B1593E995E0500);  // angles 90 and 45
const double kAdaptor = Key(0x42B1593E995E1013);
const double kCuttingRingTee = Key(0x42B1593E995E1022);

// The fixture gives the pipeline a size of 57 with a wall of 3.5. The tee test reads that 57 back
// from the ports; tests that need another size overwrite B or choose another connection type
// first.
class StandardFittingTest : public fittest::FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        PipelineSettings& settings = Route().GetPipelineSettings();
        settings.B = 57;
        settings.s = 3.5;
    }

    // A point where lines to the given far ends meet; the segment ids in order.
    INT Junction(std::initializer_list<P> ends, std::vector<INT>* segments = nullptr) {
        // The meeting point is put at the origin on every call, so several junctions made in one
        // test share a position and are told apart by their ids alone. Lines begin at the junction
        // and are made in the order of `ends`, which is also the order of `segments`.
        const INT at = Point(0, 0, 0);
        for (const P& end : ends) {
            const INT line = Line(at, Point(end.x, end.y, end.z));
            if (segments)
                segments->push_back(line);
        }
        return at;
    }

    // The number is a balance, to be compared before and after a call: a part that is made and
    // erased in between raises both counters by one and leaves the difference as it was.
    INT LiveParts() {
        const TmObjectCounters& counters = gpTmObjManager->counters();
        return counters.appended - counters.erased;
    }

    // For an unknown id the expectation fails, but the test goes on with the flags of a default
    // point.
    UINT PointFlags(INT id) {
        TmRoutePoint point;
        EXPECT_TRUE(Route().GetPoint(id, point));
        return point.flags;
    }
};

TEST_F(StandardFittingTest, TeeIsPlacedAndRecordedWithItsPorts) {
    std::vector<INT> segments;
    const INT at = Junction({P(-200, 0, 0), P(200, 0, 0), P(0, 0, 200)}, &segments);
    // The choice has to be loaded before the placement: without one the placement is refused, as
    // the elbow at the end of the differing sizes test shows.
    ASSERT_GE(Command().LoadPartChoice(kWeldTee, 3, false), 0);
    ASSERT_TRUE(Command().PlaceStandardFitting(kWeldTee, 3, at, false));
    FittingPlacement placement;
    ASSERT_TRUE(Route().GetFittingPlacement(at, placement));
    EXPECT_EQ(placement.category, 3);
    RoutePartRef part;
    EXPECT_TRUE(Route().FindPart(placement.objectId, part));
    EXPECT_EQ(part.pointId, at);
    std::vector<INT> served;
    for (INT i = 0; i < 3; ++i) {
        served.push_back(placement.ports[i].portSegmentId);
        EXPECT_EQ(placement.ports[i].portDiameter, 57.0);
        // The lines are 200 long and the ports lie 50 from the junction, so a port sits part of
        // the way along its line and not at the point itself.
        EXPECT_NEAR(placement.ports[i].position.distanceTo(P(0, 0, 0)), 50.0, 1e-6);
    }
    // Which port serves which line is left open, so the ids are sorted before the comparison.
    // `segments` is not sorted, which relies on ids growing in the order the lines are made.
    std::sort(served.begin(), served.end());
    EXPECT_EQ(served, segments);
    // Comparing the whole masked value also rules out a second fitting bit beside 0x800; the
    // virtual fitting below leaves 0x40 under the same mask.
    EXPECT_EQ(PointFlags(at) & kRoutePointFittingBits, 0x800u);
    EXPECT_TRUE(Route().GetHeader().state & 0x200);
}

TEST_F(StandardFittingTest, VirtualFittingMarksThePointOnly) {
    const INT at = Junction({P(-200, 0, 0), P(200, 0, 0)});
    const INT parts = LiveParts();
    // A virtual fitting has no catalogue part, hence the key 0 and no choice loaded beforehand.
    // Success shows in the point's flags, while the part balance stays put and no placement is
    // recorded.
    EXPECT_TRUE(Command().PlaceStandardFitting(0.0, 27, at, false));
    EXPECT_EQ(PointFlags(at) & kRoutePointFittingBits, 0x40u);
    EXPECT_EQ(LiveParts(), parts);
    FittingPlacement placement;
    EXPECT_FALSE(Route().GetFittingPlacement(at, placement));
    // The virtual fitting still needs a real point: no point has the id 999, so the call fails.
    EXPECT_FALSE(Command().PlaceStandardFitting(0.0, 27, 999, false));
}

// A fitting whose branch is of another size fits no orientation: the user is told, and the
// half-made part goes, in an interactive placement as in the automatic one.
TEST_F(StandardFittingTest, FittingOfDifferingSizesLeavesNothingBehind) {
    const INT at = Junction({P(-200, 0, 0), P(200, 0, 0), P(0, 200, 0)});
    trm::RegisterPartBehaviour(u"node", fittest::FixedSizes);
    ASSERT_GE(Command().LoadPartChoice(kReducingTee, 3, false), 0);
    // The balance is taken after the choice is loaded, so a part that the loading itself makes is
    // not mistaken for one left behind by a placement.
    const INT parts = LiveParts();
    // Both passes use the same point, so the second also depends on the first having left it
    // without a fitting.
    for (const bool interactive : {false, true}) {
        SCOPED_TRACE(interactive);
        Script(R"(answer "The fitting <Reducing tee> has differing diameters" ok)");
        EXPECT_FALSE(Command().PlaceStandardFitting(kReducingTee, 3, at, interactive));
        // The flag is static and outlives the call; left set, it would carry over into the next
        // placement.
        EXPECT_FALSE(trmCmdPiping::s_sizeMismatch);
        EXPECT_EQ(LiveParts(), parts);
        EXPECT_EQ(PointFlags(at) & kRoutePointFittingBits, 0u);
    }
    EXPECT_FALSE(Command().PlaceStandardFitting(kElbow90, 26, at, false));  // no choice loaded
}

TEST_F(StandardFittingTest, BendsFitPointsOfTheirAngles) {
    ASSERT_GE(Command().LoadPartChoice(kSeedBend, 26, false), 0);
    // The turn at the point is what counts, not the angle between the legs. Coming from (-100, 0),
    // a leg to (0, 100) turns by 90 degrees, one to (100, 100) by 45, and one to (100, 30) by
    // about 17, which the seed bend does not offer.
    const INT right = Junction({P(-100, 0, 0), P(0, 100, 0)});
    const INT shallow = Junction({P(-100, 0, 0), P(100, 100, 0)});
    const INT steep = Junction({P(-100, 0, 0), P(100, 30, 0)});
    const INT tee = Junction({P(-100, 0, 0), P(100, 0, 0), P(0, 100, 0)});
    const INT end = Junction({P(-100, 0, 0)});
    EXPECT_TRUE(Command().FitsPoint(26, right, kSeedBend));
    EXPECT_TRUE(Command().FitsPoint(26, shallow, kSeedBend));
    EXPECT_FALSE(Command().FitsPoint(26, steep, kSeedBend));
    EXPECT_FALSE(Command().FitsPoint(26, tee, kSeedBend));
    // A point with a single leg has no turn to compare, so the bend is accepted there, while the
    // three legs of the tee are refused.
    EXPECT_TRUE(Command().FitsPoint(26, end, kSeedBend));
    // The same key passes at the tee under category 3, so the refusal above belongs to the bend
    // category and not to the part.
    EXPECT_TRUE(Command().FitsPoint(3, tee, kSeedBend));
    EXPECT_FALSE(Command().FitsPoint(26, right, kElbow90));  // no choice
    // ElementAt gives access to the stored entry, so the command itself sees the new angles. With
    // 360 as the sole angle the bend fits even the turn of 17 degrees that 90 and 45 refused.
    Command().PartChoices().m_entries.ElementAt(Command().PartChoices().IndexOf(kSeedBend)).angles.RemoveAll();
    Command().PartChoices().m_entries.ElementAt(Command().PartChoices().IndexOf(kSeedBend)).angles.Add(360.0);
    EXPECT_TRUE(Command().FitsPoint(26, steep, kSeedBend));
}

TEST_F(StandardFittingTest, PipelineParametersByPass) {
    UseType(Command(), 1);
    Route().GetPipelineSettings().B = 20;
    trmCmdPiping::FitPart adaptor = MakePart(kAdaptor);
    TmParamList params;
    // Pass 2 writes the pipeline's size, 20, to the two ports of the adaptor; a third port's key
    // must not be invented for it.
    ASSERT_TRUE(Command().ApplyPipelineParameters(adaptor, params, 6, 2));
    TmParamItem item;
    ASSERT_TRUE(params.Find(u"rDnE1", item));
    EXPECT_EQ(item.number, 20.0);
    ASSERT_TRUE(params.Find(u"rDnE2", item));
    EXPECT_EQ(item.number, 20.0);
    EXPECT_FALSE(params.Find(u"rDnE3", item));

    // Pass 2 writes the part back even when it has none of the keys.
    trm::ClearEvents();
    TmParamList cutting;
    ASSERT_TRUE(Command().ApplyPipelineParameters(MakePart(kCuttingRingTee), cutting, 3, 2));
    bool written = false;
    // rfind with position 0 is a prefix test, so an event counts whatever arguments follow the
    // call's name.
    for (const std::string& event : trm::EventsOf("part"))
        written = written || event.rfind("setParameters", 0) == 0;
    EXPECT_TRUE(written);

    // Pass 1: the group and mounting of a cutting-ring pipeline.
    UseType(Command(), 5);
    Route().GetPipelineSettings().tubeInt5 = 3;
    trmCmdPiping::FitPart tee = MakePart(kCuttingRingTee);
    TmParamList teeParams;
    ASSERT_TRUE(Command().ApplyPipelineParameters(tee, teeParams, 3, 1));
    ASSERT_TRUE(teeParams.Find(u"Grup", item));
    EXPECT_EQ(item.number, 3.0);
    // A pass other than 1 and 2 is accepted too and is not reported as a failure.
    EXPECT_TRUE(Command().ApplyPipelineParameters(tee, teeParams, 3, 7));
}

TEST_F(StandardFittingTest, InternalConeAdaptorIsBoundTheOtherWayRound) {
    UseType(Command(), 2);
    Route().GetPipelineSettings().B = 16;
    std::vector<INT> segments;
    const INT at = Junction({P(-200, 0, 0), P(200, 0, 0)}, &segments);
    ASSERT_GE(Command().LoadPartChoice(kAdaptor, 6, false), 0);
    ASSERT_TRUE(Command().PlaceStandardFitting(kAdaptor, 6, at, false));
    FittingPlacement placement;
    ASSERT_TRUE(Route().GetFittingPlacement(at, placement));
    // Port 0 lies on the segment it does not serve.
    const INT port0Side = placement.ports[0].position.x < 0 ? segments[0] : segments[1];
    EXPECT_NE(placement.ports[0].portSegmentId, port0Side);
    // An unserved port carries -1, which would also differ from port0Side; this check keeps such a
    // port from passing as a swapped one.
    EXPECT_NE(placement.ports[0].portSegmentId, -1);
}

// The seed catalogue fits out a route of every connection type: the body of each joint type
// whose folder it holds is placed with its ports on the route's lines, and the choke-face joint,
// which admits no catalogue fitting, takes the virtual one.
TEST_F(StandardFittingTest, EveryConnectionTypeOfTheSeedPlacesAFitting) {
    const struct {
        INT type;
        double key;
        INT category;
        std::vector<P> ends;
        std::vector<INT> looseParts;
    } cases[] = {
        {6, Key(0x42B1593E995E1042), 3, {P(-200, 0, 0), P(200, 0, 0), P(0, 200, 0)}, {32, 12, 8}},
        {7, Key(0x42B1593E995E1052), 4, {P(-200, 0, 0), P(0, 200, 0)}, {36, 8}},
        {8, Key(0x42B1593E995E1062), 6, {P(-200, 0, 0), P(200, 0, 0)}, {34, 8}},
        {10, 0.0, 27, {P(-200, 0, 0), P(200, 0, 0)}, {}},
    };
    // Junctions are set 1000 apart while their lines reach 200 at most, so the cases share one
    // route without meeting.
    double shift = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        UseType(Command(), c.type);
        // An assertion here ends the whole test, not just the case: the placements below mean
        // nothing when the type was not taken over.
        ASSERT_EQ(Route().GetPipelineSettings().kind, c.type) << "no folder of the type in the seed";
        for (const INT loose : c.looseParts) {
            TrmArray<double> parts;
            EXPECT_TRUE(Command().Catalogue().CollectValues(Route().GetPipelineSettings(), loose, 1, &parts))
                << "category " << loose;
        }
        shift += 1000;
        const INT at = Point(shift, 0, 0);
        for (const P& end : c.ends)
            Line(at, Point(shift + end.x, end.y, end.z));
        if (c.category != 27) {
            ASSERT_GE(Command().LoadPartChoice(c.key, c.category, false), 0);
        }
        ASSERT_TRUE(Command().PlaceStandardFitting(c.key, c.category, at, false));
        if (c.category == 27) {
            EXPECT_EQ(PointFlags(at) & kRoutePointFittingBits, 0x40u);
            continue;
        }
        FittingPlacement placement;
        ASSERT_TRUE(Route().GetFittingPlacement(at, placement));
        EXPECT_EQ(placement.category, c.category);
        for (size_t i = 0; i < c.ends.size(); ++i) {
            EXPECT_NE(placement.ports[i].portSegmentId, -1) << "port " << i;
            // This test sets no size of its own, and the ports are expected at 10 and not at the
            // 57 of SetUp: the size comes with the chosen connection type.
            EXPECT_EQ(placement.ports[i].portDiameter, 10.0) << "port " << i;
        }
    }
}

}  // namespace
