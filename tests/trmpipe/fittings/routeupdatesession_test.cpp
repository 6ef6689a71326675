// The shipped route change session (data/examples/routeupdate.trms) played as trmhost plays it:
// a weld-joint route is built with an assembled bend, an elbow and tubes, a corner is moved
// through the value panel, and the update after the change works the bend out anew (the old one
// leaving the document), re-threads
// the tubes along the changed lines and reports the elbow that no catalogue elbow fits any more;
// a click on its line in the notification list zooms onto that elbow and selects it.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

#include "fit_test_support.h"
#include "route/routestart.h"
#include "routing/routesink.h"
#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/drawingpicture.h"
#include "tmtyp/notificator.h"
#include "tmtyp/parametricpart.h"
#include "win/files.h"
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
        fittest::LoadRouteEntity(entity, route);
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

    // Every tube part carries the 57 x 3.5 chosen in the wizard, which the specification lists.
    static void ExpectTubesOfTheChosenSize(TmRouteManager& route) {
        ForEachEntry(route.GetReferences().tubes, [](const TrmStringW&, const RouteTube& tube) {
            EXPECT_EQ(fittest::PartNumber(tube.objectId, u"Dn"), 57);
            EXPECT_EQ(fittest::PartNumber(tube.objectId, u"s"), 3.5);
        });
    }

    // A model point in the document's plan picture, placed by the route's own heavier line:
    // its leftmost point is the route's start at X = 0, its topmost the moved corner at Y = 400.
    static POINT InPicture(const trm::DrawingPicture& picture, const P& point) {
        LONG left = std::numeric_limits<LONG>::max(), top = left;
        for (const trm::DrawItem& item : picture.painted) {
            if (item.kind != trm::DrawItem::Kind::Polyline || item.penWidth != 2)
                continue;
            for (const POINT& at : item.points) {
                left = std::min(left, at.x);
                top = std::min(top, at.y);
            }
        }
        return {left + static_cast<LONG>(std::lround(point.x * picture.scale)),
                top + static_cast<LONG>(std::lround((400 - point.y) * picture.scale))};
    }
};

TEST_F(RouteUpdateSessionTest, TheMovedCornerRethreadsItsTubesAndReportsTheElbowLeftBehind) {
    trm::ClearEvents();
    PlayExample();

    // The update's two groups, each line under its group; then each problem report takes the
    // place of the lines before it: one warning group with the elbow's line is left.
    std::vector<std::string> posted;
    for (const std::string& event : trm::EventsOf("notify")) {
        std::istringstream fields(event);
        std::string verb, level, parent, text;
        if (fields >> verb >> level >> parent && verb == "notify" && std::getline(fields >> std::ws, text))
            posted.push_back(level + (parent == "0" ? "|group|" : "|line|") + text);
    }
    const std::vector<std::string> update = {
        "1|group|Some fittings have been changed:",
        "1|line|The fitting <Bend 57x3.5> was changed by <Bend 57x3.5>",
        "4|group|Some fittings have been stay at incorrect positiion:",
        "4|line|Can not reposition fitting <Elbow 90>"};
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
    // The armature step listed the weld-joint fittings of 57, so the 45 degree elbow could be
    // put up for exchange there.
    INT elbow45 = -1;
    const TrmArray<FittingCategory>& categories = route.GetPipelineSettings().categories;
    for (INT c = 0; c < categories.GetSize(); ++c) {
        const TrmArray<FittingReference>& references = categories.GetAt(c).references;
        for (INT r = 0; r < references.GetSize(); ++r) {
            if (categories.GetAt(c).code == 26 && references.GetAt(r).value == fittest::Key(0x42B1593E995E1002ull))
                elbow45 = references.GetAt(r).kind;
        }
    }
    EXPECT_EQ(elbow45, 2) << "the elbow of 45 degrees is for exchange";
    const P start(0, 0, 0), corner(300, 0, 0), moved(300, 400, 0), end(600, 300, 0);
    INT movedId = -1, cornerId = -1;
    ForEachEntry(route.GetGeometry().points, [&](INT id, const TmRoutePoint& point) {
        movedId = point.Position().isEqualTo(moved) ? id : movedId;
        cornerId = point.Position().isEqualTo(corner) ? id : cornerId;
    });
    ASSERT_NE(movedId, -1);
    ASSERT_NE(cornerId, -1);
    // The bend worked out anew stands at the first corner; the elbow left at the moved corner is
    // the problem part the click showed.
    AssembledBendSettings bend;
    ASSERT_TRUE(route.GetAssembledBend(cornerId, bend));
    EXPECT_EQ(bend.subAssemblyName, u"Bend 57x3.5");
    // The route read back keeps the new bend's placement, and the old bend has left the document:
    // one sub-assembly stands at the corner.
    FittingPlacement bendPlacement;
    ASSERT_TRUE(route.GetFittingPlacement(cornerId, bendPlacement));
    EXPECT_EQ(bendPlacement.objectId, bend.partId);
    DocViewRequest holders(kDocViewAllDocuments, CLSID_TmSubAssemblyHolder);
    trmWorkIDArray ids;
    gpTmObjManager->getObjectsByClass(holders, ids);
    EXPECT_EQ(ids.GetSize(), 1);
    FittingPlacement left;
    ASSERT_TRUE(route.GetFittingPlacement(movedId, left));
    EXPECT_TRUE(gpTmObjManager->isHighlighted(left.objectId));
    // The route keeps the elbow in its list of misplaced fittings, and the warning with it.
    const TrmArray<RouteObjectEntry>& misplaced = route.GetProblemParts().misplacedParts;
    ASSERT_EQ(misplaced.GetSize(), 1);
    EXPECT_EQ(misplaced.GetAt(0).objectId, left.objectId);
    EXPECT_NE(route.GetHeader().state & 0x10000000u, 0u);
    const std::vector<std::string> shown = trm::EventsOf("objmgr");
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& event) { return event.rfind("highlightObject", 0) == 0; }),
              1);
    ITmView* view = Document()->getActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->zoomedObject(), left.objectId);

    // The tubes along the two changed lines follow the moved corner, in their paths and drawn;
    // the bend's sections take 85.5 (1.5 D) of each of its legs.
    const P bendEnd(300, 85.5, 0);
    const trmWorkID rising = TubeBetween(route, bendEnd, moved), sloping = TubeBetween(route, moved, end);
    ASSERT_FALSE(rising.IsNull());
    ASSERT_FALSE(sloping.IsNull());
    ExpectDrawnAlong(rising, bendEnd, moved);
    ExpectDrawnAlong(sloping, moved, end);
    EXPECT_FALSE(TubeBetween(route, start, P(214.5, 0, 0)).IsNull()) << "the first tube, up to the bend";
    // The document's picture shows the elbow left behind as a fitting of its size: a run 57 wide
    // from each of its two ports to where their axes meet, between the ports.
    const trm::DrawingPicture picture = trm::PaintDocumentPicture(Document(), TmPictureView::Plan);
    TmParamList elbow;
    ASSERT_EQ(TComQIPtr<ITmIfaceEB98CA4F>(gpTmObjManager->getObject(left.objectId))->getParameters(elbow, 1), S_OK);
    TmParamItem port1, port2;
    ASSERT_TRUE(elbow.Find(u"WP1", port1) && elbow.Find(u"WP2", port2));
    const POINT a = InPicture(picture, port1.point), b = InPicture(picture, port2.point);
    INT runs = 0;
    for (const trm::DrawItem& item : picture.painted) {
        if (item.kind != trm::DrawItem::Kind::Polygon || item.brushColor != RGB(110, 160, 220) || item.penStyle != PS_NULL)
            continue;
        ++runs;
        const std::vector<POINT>& band = item.points;
        EXPECT_NEAR(std::hypot(band[3].x - band[0].x, band[3].y - band[0].y), 57 * picture.scale, 1.5);
        const double x = (band[0].x + band[1].x + band[2].x + band[3].x) / 4.0;
        const double y = (band[0].y + band[1].y + band[2].y + band[3].y) / 4.0;
        EXPECT_TRUE(x >= std::min(a.x, b.x) - 2 && x <= std::max(a.x, b.x) + 2 && y >= std::min(a.y, b.y) - 2 &&
                    y <= std::max(a.y, b.y) + 2)
            << "a run at (" << x << ", " << y << ") off the elbow";
    }
    EXPECT_EQ(runs, 2);
    ExpectTubesOfTheChosenSize(route);

    // The saved document opened again: the route still lists the elbow as misplaced, and its
    // tubes keep their size.
    const std::u16string path = trm::ToWindowsPath(TempDir() + "/routeupdate.trmdoc");
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), path.c_str()), S_OK);
    ASSERT_EQ(gpTmDocManager->closeDocument(Document()), S_OK);
    ITmDocument* opened = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
    TmRouteManager reopened;
    Load(reopened);
    ASSERT_EQ(reopened.GetProblemParts().misplacedParts.GetSize(), 1);
    EXPECT_EQ(reopened.GetProblemParts().misplacedParts.GetAt(0).objectId, left.objectId);
    ExpectTubesOfTheChosenSize(reopened);
    EXPECT_EQ(reopened.GetReferences().tubes.GetCount(), route.GetReferences().tubes.GetCount());
    opened->Release();
}

}  // namespace
