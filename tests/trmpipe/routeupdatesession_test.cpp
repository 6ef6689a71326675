// The shipped route change session (data/examples/routeupdate.trms) played as trmhost plays it:
// a weld-joint route is built with its elbows and tubes, a corner is moved through the value
// panel, and the update after the change re-threads the tubes along the changed lines, puts the
// other elbow back and reports the elbow that no catalogue elbow fits any more; a click on its
// line in the notification list shows that elbow.
#include <algorithm>
#include <filesystem>

#include "fit_test_support.h"
#include "routesink.h"
#include "routestart.h"
#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/notificator.h"
#include "win/text.h"

namespace {

using P = TmGePoint3d;
using routecmdtest::PipingCommandTest;

class RouteUpdateSessionTest : public PipingCommandTest {
protected:
    void SetUp() override {
        PipingCommandTest::SetUp();
        fittest::RegisterModuleOnInventorHost();
        gRouteReactor.Attach(new TmRouteNotificationReactor);
    }
    void TearDown() override {
        SetPipingCommandBody(nullptr);
        SetPipingFittings(nullptr);
        gRouteReactor = static_cast<TmRouteNotificationReactor*>(nullptr);
        fittest::ForgetPipeRecords();
        PipingCommandTest::TearDown();
    }

    // The example as trmhost plays it, from the test's folder; the host's own commands are played
    // here: the route command, a click on a notification line; the drawing's picture is left out.
    void PlayExample() {
        std::filesystem::create_directories(TempDir() + "/build/demo");
        PlayScriptFile(std::string(TRM_SOURCE_DIR) + "/data/examples/routeupdate.trms", TempDir(),
                       [](const trm::HostStep& step) {
                           if (step.command == u"route") {
                               InstallPipingCommand();
                               RunPipingCommand(TRMVariant());
                           } else if (step.command == u"notification") {
                               ASSERT_EQ(step.args.size(), 1u);
                               Click(step.args[0]);
                           }
                       });
    }
    static void Click(const std::u16string& text) {
        for (const TmNotificationLine& line : gpTmNotificator->lines()) {
            if (std::u16string_view(line.text.GetString()).find(text) != std::u16string_view::npos) {
                gpTmNotificator->activate(line.handle);
                return;
            }
        }
        ADD_FAILURE() << "no line holds " << trm::ToUtf8(text);
    }

    static void Load(TmRouteManager& route) {
        DocViewRequest query;
        query.classes.Add(CLSID_TmRouteEntity);
        trmWorkIDArray ids;
        gpTmObjManager->getObjectsByClass(query, ids);
        ASSERT_EQ(ids.GetSize(), 1);
        TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(ids.GetAt(0))));
        TmStreamHolder header, geometry, settings, model;
        EXPECT_EQ(route.LoadHeader(entity->GetHeaderStream(header)), S_OK);
        EXPECT_EQ(route.LoadGeometry(entity->GetGeometryStream(geometry)), S_OK);
        EXPECT_EQ(route.LoadSettings(entity->GetSettingsStream(settings)), S_OK);
        EXPECT_EQ(route.LoadModel(entity->GetModelStream(model)), S_OK);
    }

    // The route's tube whose path runs between the two positions, and its path.
    static trmWorkID TubeBetween(TmRouteManager& route, const P& from, const P& to) {
        trmWorkID found;
        ForEachEntry(route.GetReferences().tubes, [&](const TrmStringW&, const RouteTube& tube) {
            const std::vector<TmPathPointM1> path = fittest::TubePath(tube.objectId);
            if (path.size() == 2 && P(path[0].x, path[0].y, path[0].z).isEqualTo(from) &&
                P(path[1].x, path[1].y, path[1].z).isEqualTo(to))
                found = tube.objectId;
        });
        return found;
    }
    static std::vector<TmDrawnItem> DrawingOf(const trmWorkID& id) {
        ITmGraphics* graphics = nullptr;
        EXPECT_EQ(trm::CreateRecordingGraphics(&graphics), S_OK);
        auto* entity = dynamic_cast<ITmEntity*>(gpTmObjManager->getObject(id));
        EXPECT_TRUE(entity && entity->Draw(graphics) == S_OK);
        std::vector<TmDrawnItem> drawn = graphics->drawn();
        graphics->Release();
        return drawn;
    }
    // Every line the tube draws lies along the route line `from`-`to`, within the tube's radius,
    // and its outline runs the line's whole length.
    static void ExpectDrawnAlong(const trmWorkID& tube, const P& from, const P& to) {
        const std::vector<TmDrawnItem> drawn = DrawingOf(tube);
        ASSERT_FALSE(drawn.empty());
        const TmGeVector3d along = (to - from).normal();
        double longest = 0;
        for (const TmDrawnItem& item : drawn) {
            ASSERT_EQ(item.kind, kDrawnLine);
            for (const P& end : item.points)
                EXPECT_LE((end - from).crossProduct(along).length(), 57.0 / 2 + 1e-6);
            const TmGeVector3d line = item.points[1] - item.points[0];
            if (line.isParallelTo(along))
                longest = std::max(longest, line.length());
        }
        EXPECT_NEAR(longest, from.distanceTo(to), 1e-6) << "the outline along the line";
    }
};

TEST_F(RouteUpdateSessionTest, TheMovedCornerRethreadsItsTubesAndReportsTheElbowLeftBehind) {
    trm::ClearEvents();
    PlayExample();
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/build/demo/routeupdate_warning.png"));

    // The update's own group, then each problem report (the update's, the finish's) in place of
    // the lines before it: one warning group with the elbow's line.
    const std::vector<std::string> posted = trm::EventsOf("notify");
    const std::vector<std::string> update = {"notify 4 0 Some fittings have been stay at incorrect positiion:",
                                             "notify 4 1 Can not reposition fitting <Elbow 90>"};
    EXPECT_TRUE(std::search(posted.begin(), posted.end(), update.begin(), update.end()) != posted.end());
    const std::vector<TmNotificationLine>& lines = gpTmNotificator->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_EQ(lines[0].parent, 0u);
    EXPECT_EQ(trm::ToUtf8(lines[0].text.GetString()), "Some fittings have been stay at incorrect positiion:");
    EXPECT_EQ(lines[1].level, 4);
    EXPECT_EQ(lines[1].parent, lines[0].handle);
    EXPECT_EQ(trm::ToUtf8(lines[1].text.GetString()), "Elbow 90");

    TmRouteManager route;
    Load(route);
    const P start(0, 0, 0), corner(300, 0, 0), moved(300, 400, 0), end(600, 300, 0);
    INT movedId = -1, cornerId = -1;
    ForEachEntry(route.GetGeometry().points, [&](INT id, const TmRoutePoint& point) {
        movedId = point.Position().isEqualTo(moved) ? id : movedId;
        cornerId = point.Position().isEqualTo(corner) ? id : cornerId;
    });
    ASSERT_NE(movedId, -1);
    ASSERT_NE(cornerId, -1);
    // The elbow left at the moved corner is the problem part the click showed.
    FittingPlacement left, kept;
    ASSERT_TRUE(route.GetFittingPlacement(movedId, left));
    ASSERT_TRUE(route.GetFittingPlacement(cornerId, kept));
    EXPECT_TRUE(gpTmObjManager->isHighlighted(left.objectId));
    EXPECT_FALSE(gpTmObjManager->isHighlighted(kept.objectId));
    ITmView* view = Document()->getActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->zoomedObject(), left.objectId);

    // The tubes along the two changed lines follow the moved corner, in their paths and drawn.
    const trmWorkID rising = TubeBetween(route, corner, moved), sloping = TubeBetween(route, moved, end);
    ASSERT_FALSE(rising.IsNull());
    ASSERT_FALSE(sloping.IsNull());
    ExpectDrawnAlong(rising, corner, moved);
    ExpectDrawnAlong(sloping, moved, end);
    EXPECT_TRUE(TubeBetween(route, start, corner).IsNull()) << "the first tube ends at the first elbow";
}

}  // namespace
