// The update after a route edit: a fitting whose segments were only re-shaped is put back onto
// its point and its tube re-threaded; an added or removed segment or an arc at the point erases
// the fitting; a fitting that no longer fits is replaced by a catalogue part, checked whole before
// the old one goes; a fitting that cannot be put back is reported under one warning group.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fitupdate_test_support.h"
#include "tmtyp/notificator.h"
#include "tmtyp/sketchgate.h"
#include "win/window.h"

namespace {

using P = TmGePoint3d;

// The commit hands the update to the fitting builders, as the module's start-up sets them.
struct CatalogueBuilders {
    CatalogueBuilders() { SetPipingFittings(CatalogueFittings()); }
    ~CatalogueBuilders() { SetPipingFittings(nullptr); }
};

class UpdateTest : public fittest::RouteUpdateTest {
protected:
    void SetUp() override {
        RouteUpdateTest::SetUp();
        ASSERT_GE(Command().LoadPartChoice(fittest::kElbow90, 26, false), 0);
        ASSERT_GE(Command().LoadPartChoice(fittest::kWeldTee, 3, false), 0);
    }
    struct Corner {
        INT start, at, end, first, second;
        TrmStringW tube;
    };
    // A right-angled corner with an elbow and a tube along its second leg; the point allows the
    // codes given.
    Corner ElbowCorner(double x, std::initializer_list<UINT> codes) {
        Corner c{};
        c.start = Point(x, 0);
        c.at = Point(x + 100, 0);
        c.end = Point(x + 100, 100);
        c.first = Line(c.start, c.at);
        c.second = Line(c.at, c.end);
        EXPECT_TRUE(Command().PlaceStandardFitting(fittest::kElbow90, 26, c.at, false));
        c.tube = Tube({c.at, c.end}, {c.second}, 1, -1);
        TmRoutePoint point;
        EXPECT_TRUE(Route().GetPoint(c.at, point));
        for (const UINT code : codes)
            point.partNumbers.Add(code);
        Route().UpdatePoint(c.at, point);
        return c;
    }
    // What the host sketch holds now stands as written.
    void Written() {
        if (Route().GetHeader().objectId.IsNull()) {
            trmCmdPiping::FitPart marker = MakePart(fittest::kElbow90);
            Route().GetHeader().objectId = marker->getWorkID();
        }
        SketchDiff& diff = Command().Sketch();
        Route().GetSketchRecords(diff.writtenPoints, diff.writtenSegments);
        diff.writtenPoints.Sort(true);
        diff.writtenSegments.Sort(true);
    }
    void Commit() {
        SketchDiff& diff = Command().Sketch();
        Route().GetSketchRecords(diff.newPoints, diff.newSegments);
        diff.newPoints.Sort(true);
        diff.newSegments.Sort(true);
        Command().DiffSketchRecords();
        EXPECT_TRUE(Command().UpdateAfterChange());
    }
    void MovePoint(INT id, const P& to) {
        TmRoutePoint point;
        ASSERT_TRUE(Route().GetPoint(id, point));
        point.SetPosition(to);
        Route().UpdatePoint(id, point);
        TrmArray<INT> segments;
        for (const TrmArray<INT>* list : {&point.startingSegments, &point.endingSegments})
            for (INT i = 0; i < list->GetSize(); ++i)
                segments.Add(list->GetAt(i));
        for (INT i = 0; i < segments.GetSize(); ++i) {
            TmRouteSegment segment = Segment(segments.GetAt(i));
            segment.geometry.SetLineSeg(TmGeLineSeg3d(Position(segment.startPointId), Position(segment.endPointId)));
            Route().UpdateSegment(segment.id, segment);
        }
    }
    // The arc is drawn again between its points through `mid`.
    void Bulge(INT id, const P& mid) {
        TmRouteSegment segment = Segment(id);
        segment.geometry.SetArc(TmGeCircArc3d(Position(segment.startPointId), mid, Position(segment.endPointId)));
        Route().UpdateSegment(id, segment);
    }
    bool HasFitting(INT pointId) {
        FittingPlacement placement;
        return Route().GetFittingPlacement(pointId, placement);
    }
    static trmCmdPiping::FitPart PartOf(const trmWorkID& id) {
        return trmCmdPiping::FitPart(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
    }
    // The template part of a loaded part choice: what copies of the choice are made from.
    trmCmdPiping::FitPart ChoicePart(double key) {
        PartChoice choice;
        EXPECT_TRUE(Command().PartChoices().GetAt(Command().PartChoices().IndexOf(key), choice));
        return trmCmdPiping::FitPart(static_cast<IUnknown*>(choice.part.p));
    }
    // Of the pipeline's tees only the equal tee is marked to be tried first.
    void MarkFirstTee() {
        TrmArray<FittingCategory>& categories = Route().GetPipelineSettings().categories;
        for (INT c = 0; c < categories.GetSize(); ++c) {
            if (categories.GetAt(c).code != 3)
                continue;
            for (INT r = 0; r < categories.ElementAt(c).references.GetSize(); ++r) {
                FittingReference& row = categories.ElementAt(c).references.ElementAt(r);
                row.kind = row.value == fittest::kWeldTee ? 1 : 0;
            }
        }
    }
    // The name the report tells a part by.
    static void Name(trmCmdPiping::FitPart& part, LPCWSTR text) {
        TmParamItem item;
        item.SetName(u"Name");
        item.SetText(text);
        part->setParam(item);
    }
    static double Number(const trmCmdPiping::FitPart& part, LPCWSTR name) {
        TmParamItem item;
        return part && part->parameters.Find(name, item) ? item.number : -1;
    }
    // All objects of the open documents.
    std::vector<trmWorkID> Objects() {
        DocViewRequest all;
        trmWorkIDArray ids;
        EXPECT_EQ(gpTmObjManager->getObjectsByClass(all, ids), S_OK);
        return std::vector<trmWorkID>(ids.GetData(), ids.GetData() + ids.GetSize());
    }
    std::vector<std::pair<INT, std::u16string>> Lines() {
        std::vector<std::pair<INT, std::u16string>> lines;
        for (const TmNotificationLine& line : gpTmNotificator->lines())
            lines.emplace_back(line.level, std::u16string(line.text.GetString()));
        return lines;
    }
};

TEST_F(UpdateTest, ReshapedLegKeepsTheFittingAndRethreadsItsTube) {
    const Corner c = ElbowCorner(0, {26, 3});
    FittingPlacement before;
    ASSERT_TRUE(Route().GetFittingPlacement(c.at, before));
    Written();
    MovePoint(c.end, P(100, 250, 0));
    Commit();
    FittingPlacement after;
    ASSERT_TRUE(Route().GetFittingPlacement(c.at, after));
    EXPECT_EQ(after.objectId, before.objectId);
    EXPECT_TRUE(Lines().empty());
    TmParamList params;
    TubePart(c.tube)->getParameters(params, 1);
    TmParamItem end;
    ASSERT_TRUE(params.Find(u"pntEnd", end));
    EXPECT_TRUE(end.point.isEqualTo(P(100, 250, 0)));
}

// Commits one after another: each sends the host only what moved since the one before, and the
// tube follows every time. The records a commit leaves as written are those it wrote, and the
// command hands them out as its new records too.
TEST_F(UpdateTest, EachCommitSendsWhatMovedSinceTheLastAndTheTubeFollows) {
    const CatalogueBuilders builders;
    const Corner c = ElbowCorner(0, {26, 3});
    ASSERT_EQ(Command().CommitToSketch(), S_OK);
    const struct {
        INT point;
        P to;
        INT segment;
    } steps[] = {{c.end, P(100, 250, 0), c.second}, {c.start, P(-50, 0, 0), c.first}, {c.end, P(100, 100, 0), c.second}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.point);
        MovePoint(step.point, step.to);
        ASSERT_EQ(Command().CommitToSketch(), S_OK);
        const SketchDiff& diff = Command().SketchRecords();
        ASSERT_EQ(diff.changedPoints.GetSize(), 1);
        EXPECT_EQ(diff.changedPoints.GetAt(0), step.point);
        ASSERT_EQ(diff.changedSegments.GetSize(), 1);
        EXPECT_EQ(diff.changedSegments.GetAt(0), step.segment);
        ASSERT_EQ(diff.newPoints.GetSize(), diff.writtenPoints.GetSize());
        for (INT i = 0; i < diff.newPoints.GetSize(); ++i)
            EXPECT_TRUE(diff.newPoints.GetAt(i).position.isEqualTo(diff.writtenPoints.GetAt(i).position));
        trm::HostSketchState sketch;
        ASSERT_TRUE(trm::ReadHostSketch(Route().GetHeader().objectId, sketch));
        const RouteSketchPoint* held = std::find_if(sketch.points.GetData(), sketch.points.GetData() + sketch.points.GetSize(),
                                                    [&](const RouteSketchPoint& p) { return p.elementId == step.point; });
        ASSERT_NE(held, sketch.points.GetData() + sketch.points.GetSize());
        EXPECT_TRUE(held->position.isEqualTo(P(step.to.x / 10, step.to.y / 10, 0)));
        TmParamList params;
        TubePart(c.tube)->getParameters(params, 1);
        TmParamItem end;
        ASSERT_TRUE(params.Find(u"pntEnd", end));
        EXPECT_TRUE(end.point.isEqualTo(Position(c.end)));
    }
    EXPECT_TRUE(HasFitting(c.at));
}

// A route whose sketch was lost (the host keeps none from one session to the next) is written
// whole into a new sketch by its first commit; the tube built along the route as it was stored
// follows the edit made before that commit all the same.
TEST_F(UpdateTest, TheTubeFollowsAnEditCommittedIntoANewSketch) {
    const CatalogueBuilders builders;
    const Corner c = ElbowCorner(0, {26, 3});
    ASSERT_EQ(Command().CommitToSketch(), S_OK);
    const trmWorkID lost = Route().GetHeader().objectId;
    Route().GetHeader().objectId = trmWorkID();
    MovePoint(c.end, P(100, 250, 0));
    ASSERT_EQ(Command().CommitToSketch(), S_OK);
    EXPECT_FALSE(Route().GetHeader().objectId.IsNull());
    EXPECT_FALSE(Route().GetHeader().objectId == lost) << "a new sketch";
    TmParamList params;
    TubePart(c.tube)->getParameters(params, 1);
    TmParamItem end;
    ASSERT_TRUE(params.Find(u"pntEnd", end));
    EXPECT_TRUE(end.point.isEqualTo(P(100, 250, 0)));
    EXPECT_TRUE(HasFitting(c.at));
}

// OK on the routing page finishes an edit without a Next: a route whose sketch was lost (opened
// in another session) has its parts built along it all the same, and the edit goes into a new
// sketch that they follow.
TEST_F(UpdateTest, TheTubeFollowsAnEditFinishedWhileTheSketchIsLost) {
    const CatalogueBuilders builders;
    const Corner c = ElbowCorner(0, {26, 3});
    ASSERT_TRUE(Command().SaveSettingsSnapshot()) << "as the wizard opens";
    ASSERT_EQ(Command().CommitToSketch(), S_OK);
    Route().GetHeader().objectId = trmWorkID();
    MovePoint(c.end, P(100, 250, 0));
    Route().GetHeader().state |= kRouteStateGeometryChanged;
    ASSERT_TRUE(Command().FinishEditing());
    EXPECT_FALSE(Route().GetHeader().objectId.IsNull()) << "the edit is written into a new sketch";
    TmParamList params;
    TubePart(c.tube)->getParameters(params, 1);
    TmParamItem end;
    ASSERT_TRUE(params.Find(u"pntEnd", end));
    EXPECT_TRUE(end.point.isEqualTo(P(100, 250, 0)));
}

// A commit after an edit looks at the edited elements alone (debug builds compare it with the
// whole diff on every commit); whatever the edit, the host sketch ends holding the route.
TEST_F(UpdateTest, EditsCommittedOneByOneLeaveTheSketchHoldingTheRoute) {
    const CatalogueBuilders builders;
    const Corner c = ElbowCorner(0, {26, 3});
    ASSERT_EQ(Command().CommitToSketch(), S_OK);
    INT added = -1, line = -1;
    const auto setFlags = [&](INT id, UINT flags) {
        TmRouteSegment segment = Segment(id);
        segment.flags = flags;
        Route().UpdateSegment(id, segment);
    };
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"a point moved", [&] { MovePoint(c.end, P(100, 250, 0)); }},
        {"a point and a line added", [&] { added = Point(300, 250); line = Line(c.end, added); }},
        {"a line's label shown", [&] { setFlags(c.first, 0x4); }},
        {"a line taken to another point", [&] {
             TmRouteSegment segment = Segment(line);
             segment.startPointId = c.at;
             segment.geometry.SetLineSeg(TmGeLineSeg3d(Position(c.at), Position(added)));
             Route().UpdateSegment(line, segment);
         }},
        {"a move cancelled", [&] {
             Route().BeginEdit(Command().EditState(), false);
             MovePoint(c.start, P(-80, 0, 0));
             Route().CancelEdit(Command().EditState());
         }},
        {"a line and its far point erased", [&] {
             Route().EraseSegment(line);
             Route().ErasePoint(added);
         }},
        {"nothing", [] {}},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        edit();
        ASSERT_TRUE(Command().CommitsEditsAlone());
        ASSERT_EQ(Command().CommitToSketch(), S_OK);
        trm::HostSketchState sketch;
        ASSERT_TRUE(trm::ReadHostSketch(Route().GetHeader().objectId, sketch));
        TrmArray<RouteSketchPoint> points;
        TrmArray<RouteSketchSegment> segments;
        Route().GetSketchRecords(points, segments);
        ASSERT_EQ(sketch.points.GetSize(), points.GetSize());
        ASSERT_EQ(sketch.segments.GetSize(), segments.GetSize());
        for (INT i = 0; i < points.GetSize(); ++i) {
            const RouteSketchPoint* held = FindSketchRecord(sketch.points, points.GetAt(i).elementId);
            ASSERT_NE(held, nullptr);
            const TmGePoint3d& p = points.GetAt(i).position;
            EXPECT_TRUE(held->position.isEqualTo(P(p.x / 10, p.y / 10, p.z / 10)));
        }
        for (INT i = 0; i < segments.GetSize(); ++i) {
            const RouteSketchSegment* held = FindSketchRecord(sketch.segments, segments.GetAt(i).elementId);
            ASSERT_NE(held, nullptr);
            EXPECT_EQ(held->startPointId, segments.GetAt(i).startPointId);
            EXPECT_EQ(held->flags & kSketchItemLabelShown, segments.GetAt(i).flags & kSketchItemLabelShown);
        }
    }
    EXPECT_TRUE(HasFitting(c.at));
}

// Building the parts of a route in a sketch marks most of its points (their categories, their
// fittings); the build leaves the route and its sketch caught up with them, so that a person's
// first edit afterwards costs what it changes and not a walk of every point.
TEST_F(UpdateTest, TheFirstEditAfterABuildIsCommittedFromTheEditedElementsAlone) {
    const CatalogueBuilders builders;
    Route().GetPipelineSettings().Lmax = 100000;
    std::vector<INT> points{Point(0, 0)};
    for (INT i = 1; i < 200; ++i) {
        points.push_back(Point(100.0 * ((i + 1) / 2), 100.0 * (i / 2)));
        Line(points[points.size() - 2], points.back());
    }
    ASSERT_EQ(Command().CommitToSketch(), S_OK);
    ASSERT_TRUE(Command().BuildPipes());
    MovePoint(points.back(), P(10050, 9900, 0));
    ASSERT_EQ(Command().CommitToSketch(), S_OK);
    EXPECT_TRUE(Command().CommittedEditsAlone());
    EXPECT_TRUE(Route().RelinkedEditsAlone());
}

TEST_F(UpdateTest, AddedOrRemovedSegmentErasesTheFitting) {
    const std::string kinds[] = {"added", "removed"};
    for (INT i = 0; i < 2; ++i) {
        const std::string& k = kinds[i];
        SCOPED_TRACE(k);
        const Corner c = ElbowCorner(1000 * i, {26, 3});
        Written();
        if (k == "added") {
            Line(c.at, Point(1000 * i + 100, -100));
        } else {
            Route().EraseSegment(c.second);
        }
        Commit();
        EXPECT_FALSE(HasFitting(c.at));
    }
}

// A point that allows fewer than two codes keeps its fitting where it was, even when the one code
// is the fitting's own: every such fitting is a line of one warning group.
TEST_F(UpdateTest, FittingsThatCannotBePutBackAreReportedInOneGroup) {
    const Corner first = ElbowCorner(0, {26});
    const Corner second = ElbowCorner(1000, {});
    Written();
    MovePoint(first.start, P(0, -50, 0));
    MovePoint(second.start, P(1000, -50, 0));
    Commit();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (std::pair<INT, std::u16string>{4, u"Some fittings have been stay at incorrect positiion:"}));
    EXPECT_EQ(lines[1].first, 4);
    // A catalogue part is told by its element's name.
    EXPECT_EQ(lines[1], (std::pair<INT, std::u16string>{4, u"Can not reposition fitting <Elbow 90>"}));
    EXPECT_EQ(Route().GetProblemParts().misplacedParts.GetSize(), 2);
    EXPECT_TRUE(Route().GetHeader().state & kRouteStateMisplaced);
    EXPECT_TRUE(HasFitting(first.at));
}

// A fitting that cannot follow two commits in a row is one problem of the route: the report
// names it once, not once a commit.
TEST_F(UpdateTest, AFittingLeftBehindByTwoCommitsIsListedOnce) {
    const Corner corner = ElbowCorner(0, {26});
    for (const double y : {-50.0, -80.0}) {
        Written();
        MovePoint(corner.start, P(0, y, 0));
        Commit();
    }
    const TrmArray<RouteObjectEntry>& misplaced = Route().GetProblemParts().misplacedParts;
    ASSERT_EQ(misplaced.GetSize(), 1);
    EXPECT_EQ(misplaced.GetAt(0).code, 26);
}

// With the wizard open, the update reports every problem group of the route again, such as the
// tube runs found too long by an earlier build, not only the groups of its own.
TEST_F(UpdateTest, AnOpenWizardShowsEveryProblemGroupAfterTheUpdate) {
    const Corner corner = ElbowCorner(0, {26, 3});
    Written();
    Route().GetHeader().state |= kRouteStateLongPaths;
    TrmArray<INT> run;
    run.Add(corner.second);
    Route().GetProblemParts().longPaths.Add(run);
    const HWND window = CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    m_wizard.window = window;
    m_wizard.warningShown = true;
    MovePoint(corner.end, P(100, 150, 0));
    Commit();
    m_wizard.window = nullptr;
    DestroyWindow(window);
    const auto lines = Lines();
    const auto has = [&](const std::u16string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.second == text; });
    };
    EXPECT_TRUE(has(u"There are too long tube paths"));
    EXPECT_TRUE(has(u"Long tube path 1"));
}

// A tube threaded again along a leg an edit made longer than a pipe may be is reported as too long
// where the pipeline divides long runs, for the edit itself cuts nothing; within the limit, or
// where runs are not divided, nothing is reported.
TEST_F(UpdateTest, ATubeMadeLongerThanAPipeMayBeIsReportedWhereRunsAreDivided) {
    constexpr UINT kDivideLongSegments = 0x1000;
    const struct {
        bool divide;
        double lmax;
        bool reported;
    } cases[] = {{true, 200, true}, {true, 300, false}, {false, 200, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.divide) + " " + std::to_string(c.lmax));
        const Corner corner = ElbowCorner(c.lmax * 10, {26, 3});
        UINT& state = Route().GetHeader().state;
        state = c.divide ? state | kDivideLongSegments : state & ~kDivideLongSegments;
        Route().GetPipelineSettings().Lmax = c.lmax;
        Written();
        MovePoint(corner.end, P(c.lmax * 10 + 100, 250, 0));
        Commit();
        EXPECT_EQ((state & kRouteStateLongPaths) != 0, c.reported);
        const TrmArray<TrmArray<INT>>& paths = Route().GetProblemParts().longPaths;
        ASSERT_EQ(paths.GetSize(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_EQ(paths.GetAt(0).GetSize(), 1);
            EXPECT_EQ(paths.GetAt(0).GetAt(0), corner.second);
            state &= ~kRouteStateLongPaths;
            Route().GetProblemParts().longPaths.RemoveAll();
        }
    }
}

// The point's first segment in the order beginning there, then ending there, decides between
// added and changed; a re-shaped arc at the point erases its fitting.
TEST_F(UpdateTest, FirstTouchedSegmentAndArcsDecideWhetherTheFittingStays) {
    struct Case {
        const char* name;
        bool addStarting;  // a segment added beginning at the point, else one ending there
        bool moveStart;    // the first leg (ending at the point) re-shaped, else the second
        bool arc;          // the second leg an arc, re-shaped
        bool kept;
    } cases[] = {
        {"added beginning there before a changed one ending there", true, true, false, false},
        {"changed beginning there before an added one ending there", false, false, false, true},
        {"a re-shaped arc", false, false, true, false},
    };
    double x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Corner corner = ElbowCorner(x, {26, 3});
        if (c.arc) {
            ASSERT_TRUE(Route().EraseSegment(corner.second));
            corner.second = Arc(corner.at, P(x + 130, 50, 0), corner.end);
        }
        Written();
        if (c.arc) {
            Bulge(corner.second, P(x + 150, 50, 0));
        } else {
            MovePoint(c.moveStart ? corner.start : corner.end, c.moveStart ? P(x - 50, 0, 0) : P(x + 100, 250, 0));
            const INT other = Point(x + 100, -100);
            c.addStarting ? Line(corner.at, other) : Line(other, corner.at);
        }
        Commit();
        EXPECT_EQ(HasFitting(corner.at), c.kept);
        x += 1000;
    }
}

// A point without a fitting whose arc was re-shaped loses the tubes at it and is the point the
// command works on next. The arc's far end holds a virtual fitting, which the update leaves alone.
TEST_F(UpdateTest, ArcPointWithoutFittingLosesItsTubesAndIsSelected) {
    const INT a = Point(0, 0), at = Point(100, 0), b = Point(100, 100, 0, 0x40);
    Line(a, at);
    const INT bent = Arc(at, P(130, 50, 0), b);
    const TrmStringW tube = Tube({at, b}, {bent});
    Written();
    Bulge(bent, P(150, 50, 0));
    Commit();
    RouteTube left;
    EXPECT_FALSE(Route().GetTube(tube, left));
    EXPECT_EQ(Command().SelectedFittingPoint(), at);
    // A run that now begins at a bend gets no tube: that it is gone is told, with why.
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::pair<INT, std::u16string>{4, u"Some tubes could not be threaded along the changed route:"}));
    EXPECT_EQ(lines[1], (std::pair<INT, std::u16string>{4, u"The tube <Pipe> was removed with the changed route and could "
                                                         u"not be built again: build the tubes again on the place "
                                                         u"fittings step"}));
}

// Lines erased from tubes' runs take the tubes with them: a tube whose run keeps a line is named
// with why it is gone, a tube whose whole run was erased goes without a word.
TEST_F(UpdateTest, ATubeWhoseRunLostALineToAnEraseIsNamed) {
    const INT a = Point(0, 0), b = Point(100, 0), c = Point(200, 0);
    const INT first = Line(a, b);
    const TrmStringW cut = Tube({a, b, c}, {first, Line(b, c)});
    const INT d = Point(0, 500), e = Point(100, 500);
    const INT lone = Line(d, e);
    const TrmStringW whole = Tube({d, e}, {lone});
    Written();
    Route().EraseSegment(first);
    Route().EraseSegment(lone);
    Commit();
    RouteTube left;
    EXPECT_FALSE(Route().GetTube(cut, left));
    EXPECT_FALSE(Route().GetTube(whole, left));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::pair<INT, std::u16string>{4, u"Some tubes could not be threaded along the changed route:"}));
    EXPECT_EQ(lines[1].second.rfind(u"The tube <Pipe> was removed with the changed route", 0), 0u);
}

// A line that runs on from a bend made longer: the tube of the run is taken away at the bend's
// point, and threaded again along the run as it stands under the same key; nothing is told.
TEST_F(UpdateTest, ATubeTakenAwayAtABendIsThreadedAgainAlongItsRun) {
    const double r = 30, d = r * std::sqrt(0.5);
    const INT a = Point(0, 0), at = Point(100, 0), b = Point(130, 30), c = Point(130, 200);
    const INT first = Line(a, at);
    const INT bent = Arc(at, P(100 + d, r - d, 0), b);
    const INT last = Line(b, c);
    const TrmStringW key = Tube({a, at, b, c}, {first, bent, last});
    RouteTube before;
    ASSERT_TRUE(Route().GetTube(key, before));
    Written();
    MovePoint(c, P(130, 260, 0));
    Commit();
    RouteTube after;
    ASSERT_TRUE(Route().GetTube(key, after));
    EXPECT_FALSE(after.objectId == before.objectId);
    EXPECT_NE(gpTmObjManager->getObject(after.objectId), nullptr);
    EXPECT_TRUE(Lines().empty());
}

// A straight point holding a tee sized 89 on a pipeline of 57: the tee cannot be put back, so the
// catalogue's tee marked first takes its place, unless that part lacks a port's wall, which is
// found before the old tee is touched.
TEST_F(UpdateTest, FittingThatNoLongerFitsIsReplacedOnlyByAWholePart) {
    const struct {
        const char* name;
        bool wholePart;
    } cases[] = {{"the catalogue part is whole", true}, {"the catalogue part lacks its third wall", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gpTmNotificator->clear();
        const double x = c.wholePart ? 0 : 1000;
        const INT start = Point(x, 0), at = Point(x + 100, 0), end = Point(x + 300, 0);
        Line(start, at);
        Line(at, end);
        ASSERT_TRUE(Command().PlaceStandardFitting(fittest::kWeldTee, 3, at, false));
        TmRoutePoint point;
        ASSERT_TRUE(Route().GetPoint(at, point));
        point.partNumbers.Add(3);
        point.partNumbers.Add(26);
        Route().UpdatePoint(at, point);
        FittingPlacement old;
        ASSERT_TRUE(Route().GetFittingPlacement(at, old));
        trmCmdPiping::FitPart tee = PartOf(old.objectId);
        for (const LPCWSTR name : {u"rdE1", u"rdE2", u"rdE3"})
            tee->parameters.SetDouble(name, 89);
        Name(tee, u"Tee 89");
        MarkFirstTee();
        trmCmdPiping::FitPart model = ChoicePart(fittest::kWeldTee);
        Name(model, u"Tee 57");
        INT wall = -1;
        if (!c.wholePart && model->parameters.FindIndex(wall, u"rS3"))
            model->parameters.items.RemoveAt(wall);
        Written();
        MovePoint(end, P(x + 400, 0, 0));
        const std::vector<trmWorkID> before = Objects();
        Commit();

        FittingPlacement now;
        ASSERT_TRUE(Route().GetFittingPlacement(at, now));
        const auto lines = Lines();
        ASSERT_EQ(lines.size(), 2u);
        const std::vector<trmWorkID> after = Objects();
        if (c.wholePart) {
            EXPECT_EQ(lines[0], (std::pair<INT, std::u16string>{1, u"Some fittings have been changed:"}));
            EXPECT_EQ(lines[1], (std::pair<INT, std::u16string>{1, u"The fitting <Tee 89> was changed by <Tee 57>"}));
            EXPECT_NE(now.objectId, old.objectId);
            EXPECT_FALSE(PartOf(old.objectId));
            EXPECT_EQ(Number(PartOf(now.objectId), u"rdE1"), 57.0);
            EXPECT_TRUE(Route().GetHeader().state & 0x200u);
        } else {
            EXPECT_EQ(lines[0].first, 4);
            EXPECT_EQ(now.objectId, old.objectId);
            EXPECT_TRUE(PartOf(old.objectId));
            // The part tried is gone again: nothing was added to the document.
            EXPECT_EQ(after.size(), before.size());
        }
    }
}

// An assembled bend re-placed after its first leg moved hands its other leg to the re-threading,
// after the changed segments: with more than four ids the search list is sorted first, so the
// tube along that leg is found and follows.
TEST_F(UpdateTest, TubeAlongAnUnchangedBendLegIsRethreadedAmongManyChanges) {
    const INT a = Point(0, 0), corner = Point(400, 0), c = Point(400, 400);
    Line(a, corner);
    const INT leg = Line(corner, c);
    ASSERT_TRUE(Command().BuildAssembledBend(corner, nullptr, nullptr, true));
    const TrmStringW tube = Tube({corner, c}, {leg}, 1, -1);
    // A star whose centre moves: four more changed segments, all with ids above the leg's.
    const INT centre = Point(2000, 0);
    for (const P& end : {P(1800, 0, 0), P(2200, 0, 0), P(2000, 200, 0), P(2000, -200, 0)})
        Line(centre, Point(end.x, end.y, end.z));
    Written();
    trmCmdPiping::FitPart part = TubePart(tube);
    part->origin = P(9999, 9999, 9999);
    MovePoint(a, P(-100, 0, 0));
    MovePoint(centre, P(2000, 0, 50));
    Commit();
    // The tube now starts at the bend's port on the leg.
    P port;
    ASSERT_TRUE(Command().GetFittingPortPoint(corner, leg, port));
    EXPECT_TRUE(part->origin.isEqualTo(port));
}

}  // namespace
