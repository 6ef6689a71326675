// The picture of a document: a route (an entity with curves and a name of its own) drawn in its
// colour and labelled, a tube drawn at its outside diameter along the route's bend, a fitting by
// its ports, the views and their choice, and the reviewed picture of a route with its bend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>

#include "tmtyp/drawingpicture.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/table.h"
#include "tmtyp/testfixture.h"
#include "trmtest/picturereference.h"
#include "win/text.h"

namespace {

constexpr COLORREF kRouteColour = 0x404080;
constexpr COLORREF kTubeFill = RGB(205, 210, 215);
constexpr COLORREF kFittingFill = RGB(110, 160, 220);

// A route as the platform sees one: display curves and a name.
class NamedCurves : public ITmEntity, public ITmNamedObject {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object && GuidEquals(iid, IID_ITmNamedObject)) {
            *object = static_cast<ITmNamedObject*>(this);
            AddRef();
            return S_OK;
        }
        return ITmEntity::QueryInterface(iid, object);
    }
    HRESULT getName(TrmStringW& text) override {
        text = u"Line 7";
        return S_OK;
    }
};

class DrawingPictureTest : public trm::test::DocumentTest {
protected:
    // Along X from the origin to (400,0,0), a bend of radius 100 into +Y, up to (500,300,0); a
    // third dimension when `rise` lifts the last point.
    void AddRoute(double rise = 0) {
        trmGeomEntArray curves;
        trmGeomEnt piece;
        piece.SetLineSeg(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(400, 0, 0)));
        curves.Add(piece);
        piece.SetArc(TmGeCircArc3d(TmGePoint3d(400, 100, 0), TmGeVector3d(0, 0, 1), TmGeVector3d(0, -1, 0), 100, 0,
                                   std::atan(1.0) * 2));
        curves.Add(piece);
        piece.SetLineSeg(TmGeLineSeg3d(TmGePoint3d(500, 100, 0), TmGePoint3d(500, 300, rise)));
        curves.Add(piece);
        curves.setColor(kRouteColour);
        auto* route = new NamedCurves;
        route->setDisplayGeometry(curves);
        ASSERT_EQ(gpTmObjManager->appendObject(route), S_OK);
        route->Release();
    }

    static TmParamItem Item(LPCWSTR name, double number) {
        TmParamItem item;
        item.SetName(name);
        item.SetDouble(number);
        return item;
    }

    ITmIfaceEB98CA4F* AddPart(const TmGePoint3d& origin, const TmGeVector3d& x) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
        EXPECT_TRUE(part);
        part->origin = origin;
        part->xAxis = x;
        EXPECT_EQ(gpTmObjManager->appendObject(part), S_OK);
        return part;
    }

    // A 57 tube from the route's start round its bend to (500,200,0).
    void AddTube() {
        ITmIfaceEB98CA4F* tube = AddPart(TmGePoint3d(0, 0, 0), TmGeVector3d(1, 0, 0));
        tube->setParam(Item(u"Dn", 57));
        TmParamItem end;
        end.SetName(u"pntEnd");
        end.SetPoint(TmGePoint3d(500, 200, 0));
        tube->setParam(end);
    }

    // A valve of two ports 76 wide, from (500,220,0) to (500,280,0), its size under `size`.
    ITmIfaceEB98CA4F* AddValve(LPCWSTR size = u"Dn") {
        ITmIfaceEB98CA4F* valve = AddPart(TmGePoint3d(500, 250, 0), TmGeVector3d(0, 1, 0));
        valve->setParam(Item(size, 76));
        for (const auto& [name, y, dy] : {std::tuple{u"WP1", 220.0, -1.0}, std::tuple{u"WP2", 280.0, 1.0}}) {
            TmParamItem port;
            port.SetName(name);
            port.point = TmGePoint3d(500, y, 0);
            port.vector = TmGeVector3d(0, dy, 0);
            port.kind = kTmParamPointVector;
            valve->setParam(port);
        }
        return valve;
    }

    // The painted bands of a fill colour: each band piece as its four corners.
    static std::vector<std::vector<POINT>> Bands(const trm::DrawingPicture& picture, COLORREF fill) {
        std::vector<std::vector<POINT>> bands;
        for (const trm::DrawItem& item : picture.painted) {
            if (item.kind == trm::DrawItem::Kind::Polygon && item.brushColor == fill && item.penStyle == PS_NULL)
                bands.push_back(item.points);
        }
        return bands;
    }
};

TEST_F(DrawingPictureTest, ViewsByName) {
    TmPictureView view = TmPictureView::Default;
    for (const auto& [name, wanted] : {std::pair{u"sheet", TmPictureView::Sheet}, std::pair{u"plan", TmPictureView::Plan},
                                       std::pair{u"front", TmPictureView::Front}, std::pair{u"side", TmPictureView::Side},
                                       std::pair{u"iso", TmPictureView::Isometric},
                                       std::pair{u"isometric", TmPictureView::Isometric}}) {
        ASSERT_TRUE(trm::PictureViewByName(name, view)) << trm::ToUtf8(name);
        EXPECT_EQ(view, wanted);
    }
    EXPECT_FALSE(trm::PictureViewByName(u"top", view));
    EXPECT_EQ(trm::PaintDocumentPicture(Document()).image.width, 0) << "an empty document draws nothing";
}

// A flat drawing is seen as its sheet, one that leaves the plane (or a model) in isometric.
TEST_F(DrawingPictureTest, TheDefaultViewFollowsTheDocument) {
    AddRoute();
    EXPECT_EQ(trm::PaintDocumentPicture(Document()).view, TmPictureView::Sheet);
    AddRoute(50);
    EXPECT_EQ(trm::PaintDocumentPicture(Document()).view, TmPictureView::Isometric);
}

// The route in its colour, two pixels wide, and its name; the tube a band as wide as it is that
// follows the bend; the valve a band as wide as its ports; the picture filled to 1200 pixels
// on its longer side with a margin, the aspect kept.
TEST_F(DrawingPictureTest, PartsAreDrawnAtTheirSizeAlongTheRoute) {
    AddRoute();
    AddTube();
    AddValve();
    const trm::DrawingPicture picture = trm::PaintDocumentPicture(Document(), TmPictureView::Plan);
    ASSERT_GT(picture.image.width, 0);
    // X spans the route's 500 plus the tube's half-width at the start and the valve's at the end.
    const double across = 500 + 57.0 / 2 + 76.0 * 1.15 / 2;
    EXPECT_NEAR(picture.scale, 1200 / across, 1e-9);
    EXPECT_NEAR(picture.image.width, 1200 + 2 * 24 + 1, 1);

    bool routeLine = false, label = false;
    for (const trm::DrawItem& item : picture.painted) {
        routeLine = routeLine || (item.kind == trm::DrawItem::Kind::Polyline && item.penColor == kRouteColour && item.penWidth == 2);
        label = label || (item.kind == trm::DrawItem::Kind::Text && item.text == u"Line 7" && item.textColor == kRouteColour);
    }
    EXPECT_TRUE(routeLine);
    EXPECT_TRUE(label);

    const std::vector<std::vector<POINT>> tube = Bands(picture, kTubeFill);
    ASSERT_GT(tube.size(), 10u) << "the straight run, the bend in chords, the run up";
    auto width = [](const std::vector<POINT>& band) { return std::hypot(band[3].x - band[0].x, band[3].y - band[0].y); };
    for (const std::vector<POINT>& band : tube)
        EXPECT_NEAR(width(band), 57 * picture.scale, 1.5);
    // The last piece of the tube runs up along Y at X = 500 (the left edge is X = -28.5).
    const std::vector<POINT>& last = tube.back();
    EXPECT_NEAR((last[0].x + last[1].x + last[2].x + last[3].x) / 4.0, 24 + (500 + 57.0 / 2) * picture.scale, 1.5);
    const std::vector<std::vector<POINT>> valve = Bands(picture, kFittingFill);
    ASSERT_EQ(valve.size(), 2u) << "a run from each port to the middle";
    EXPECT_NEAR(width(valve[0]), 76 * picture.scale, 1.5);
}

// A section of an assembled bend is cut at a slant at both ends: it is drawn so, its outer side
// (along its Y axis) longer than its axis and its inner side shorter, so that it meets the
// mitred tube beside it without a gap; a square-cut band would leave a wedge of white there.
TEST_F(DrawingPictureTest, ASectionIsDrawnMitredAsItIsCut) {
    const double half = 57.0 / 2, cut = half * std::tan(M_PI / 8);
    ITmIfaceEB98CA4F* section = AddPart(TmGePoint3d(0, 0, 0), TmGeVector3d(1, 0, 0));
    section->yAxis = TmGeVector3d(0, -1, 0);
    for (const auto& [name, value] : {std::pair{u"Dn", 57.0}, std::pair{u"H", 37.5}, std::pair{u"ang1", 22.5},
                                      std::pair{u"ang2", 22.5}})
        section->setParam(Item(name, value));
    const trm::DrawingPicture picture = trm::PaintDocumentPicture(Document(), TmPictureView::Plan);
    const std::vector<std::vector<POINT>> bands = Bands(picture, RGB(235, 175, 70));
    ASSERT_EQ(bands.size(), 1u);
    // Corners: the start and the end on one side, then the end and the start on the other.
    std::vector<POINT> band = bands.front();
    if (band[0].y < band[3].y)
        band = {band[3], band[2], band[1], band[0]};
    // band[0], band[1]: the outer side (model Y below the axis, lower in the picture).
    const double outer = std::hypot(band[1].x - band[0].x, band[1].y - band[0].y) / picture.scale;
    const double inner = std::hypot(band[2].x - band[3].x, band[2].y - band[3].y) / picture.scale;
    // The axis runs from cut to cut through the first cut's lead, the shorter side of 37.5 and the
    // second cut's tail; each side differs from it by the cuts' leads, longer outside, shorter
    // inside, where it is the section's 37.5.
    EXPECT_NEAR(inner, 37.5, 1.0);
    EXPECT_NEAR(outer, 37.5 + 4 * cut, 1.0);
    const double axisStart = (band[0].x + band[3].x) / 2.0, axisEnd = (band[1].x + band[2].x) / 2.0;
    EXPECT_NEAR((axisEnd - axisStart) / picture.scale, 37.5 + 2 * cut, 1.0) << "lead + side + tail";
    EXPECT_NEAR((band[3].x - band[0].x) / picture.scale, 2 * cut, 1.0) << "the start cut at a slant";
    EXPECT_NEAR((band[1].x - band[2].x) / picture.scale, 2 * cut, 1.0) << "the end cut at a slant";
}

// A sheet drawn at more pixels to the unit than a screen holds is made smaller: its longer side
// fills a screenful (2,400 pixels) with the margins, no more.
TEST_F(DrawingPictureTest, ASheetTooLargeForItsScaleFitsAScreenful) {
    AddRoute();
    const trm::DrawingPicture picture = trm::PaintDocumentPicture(Document(), TmPictureView::Sheet, 10.0);
    EXPECT_LT(picture.scale, 10.0);
    EXPECT_LE(picture.image.width, 2400);
    EXPECT_GE(picture.image.width, 2398);
    EXPECT_LE(picture.image.height, 2400);
}

// Each connection type names the diameter at a port (or of the whole fitting) its own way; the
// fitting is drawn at that size whichever it is.
TEST_F(DrawingPictureTest, AFittingIsDrawnAtItsPortsSizeUnderEachName) {
    for (LPCWSTR size : {u"rDnE1", u"rdE1", u"Dtr1", u"DN1", u"rDn", u"Dtr", u"B"}) {
        SCOPED_TRACE(trm::ToUtf8(size));
        ITmIfaceEB98CA4F* valve = AddValve(size);
        const trm::DrawingPicture picture = trm::PaintDocumentPicture(Document(), TmPictureView::Plan);
        const std::vector<std::vector<POINT>> runs = Bands(picture, kFittingFill);
        ASSERT_FALSE(runs.empty());
        const std::vector<POINT>& run = runs.front();
        EXPECT_NEAR(std::hypot(run[3].x - run[0].x, run[3].y - run[0].y), 76 * picture.scale, 1.5);
        ASSERT_EQ(gpTmObjManager->eraseObject(valve), S_OK);
    }
}

// A tolerance's two values stand one above the other in their cell; drawn smaller than can be
// read, each grows to the smallest readable size and they stay a line apart, not on one another.
TEST_F(DrawingPictureTest, ATolerancesValuesStayALineApartWhenTheyGrow) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmTable);
    auto* table = dynamic_cast<ITmTable*>(object.Get());
    ASSERT_TRUE(table);
    table->setColumnCount(1);
    table->setRowCount(1);
    table->setColumnWidth(0, 35);
    table->setRowHeight(0, 7);
    table->setCellTextHeight(0, 0, 2.5);
    table->setCellText(0, 0, u"15.3209 \\S-0.135^-0.154;");
    ASSERT_EQ(gpTmObjManager->appendObject(object.Get()), S_OK);
    for (double scale : {4.0, 2.5, 1.5}) {
        const trm::DrawingPicture picture = trm::PaintDocumentPicture(Document(), TmPictureView::Sheet, scale);
        const trm::DrawItem* upper = nullptr;
        const trm::DrawItem* lower = nullptr;
        for (const trm::DrawItem& item : picture.painted) {
            if (item.kind == trm::DrawItem::Kind::Text && item.text == u"-0.135")
                upper = &item;
            if (item.kind == trm::DrawItem::Kind::Text && item.text == u"-0.154")
                lower = &item;
        }
        ASSERT_TRUE(upper && lower) << scale;
        EXPECT_GE(lower->rect.top - upper->rect.top, upper->font.height) << scale;
    }
}

// A position leader as the specification draws one: its line ends at (0,0,0), a circle with
// "2" and beside it a stadium with "1(2)", texts 2.5 high in frames 5 high, touching.
class TwoBalloons : public ITmEntity {
public:
    HRESULT Draw(ITmGraphics* g) override {
        const TmGeVector3d x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
        g->drawLeader(TmGePoint3d(-40, -30, 0), TmGePoint3d(0, 0, 0), 2, 1.0, 0.0, -1, 0);
        g->setTextHeight(2.5);
        g->drawCircle(TmGePoint3d(2.5, 0, 0), 2.5, z, -1);
        g->drawText(TmGePoint3d(1.9, -1.25, 0), x, u"2", 0, 0, 0, 2, false);
        const double pi = std::acos(-1.0);
        const TmGePoint3d left(7.5, 0, 0), right(9.5, 0, 0);
        g->drawArc(left, x, y, 2.5, 2.5, pi / 2, 3 * pi / 2, -1);
        g->drawArc(right, x, y, 2.5, 2.5, -pi / 2, pi / 2, -1);
        g->drawLine(left - y * 2.5, right - y * 2.5, 0.0, -1);
        g->drawLine(left + y * 2.5, right + y * 2.5, 0.0, -1);
        g->drawText(TmGePoint3d(6.6, -1.25, 0), x, u"1(2)", 0, 0, 0, 2, false);
        return S_OK;
    }
};

// In every view a balloon's frame faces the viewer with its text (a circle stays round), holds
// its whole text (a text is drawn smaller rather than past its frame), and balloons that touched
// in the drawing do not run into each other.
TEST_F(DrawingPictureTest, ABalloonHoldsItsWholeTextInEveryView) {
    auto* leader = new TwoBalloons;
    ASSERT_EQ(gpTmObjManager->appendObject(leader), S_OK);
    leader->Release();
    AddRoute(200);  // a model of some size: the smallest readable text would not fit the frames
    for (const auto& [view, scale] : {std::pair{TmPictureView::Isometric, 1.0}, std::pair{TmPictureView::Sheet, 1.0},
                                      std::pair{TmPictureView::Sheet, 4.0}}) {
        SCOPED_TRACE(static_cast<int>(view) * 10 + static_cast<int>(scale));
        const trm::DrawingPicture picture = trm::PaintDocumentPicture(Document(), view, scale);
        std::vector<RECT> frames, texts;
        for (const trm::DrawItem& item : picture.painted) {
            if (item.kind == trm::DrawItem::Kind::Text && (item.text == u"2" || item.text == u"1(2)"))
                texts.push_back(item.rect);
            if (item.kind != trm::DrawItem::Kind::Polyline || item.points.size() < 40)
                continue;
            RECT box{item.points[0].x, item.points[0].y, item.points[0].x, item.points[0].y};
            for (const POINT& p : item.points) {
                box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
                box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
            }
            frames.push_back(box);
        }
        ASSERT_EQ(texts.size(), 2u);
        ASSERT_GE(frames.size(), 2u);
        // The frames are the last two closed runs, in the order of their texts.
        const RECT circle = frames[frames.size() - 2], stadium = frames.back();
        EXPECT_LE(std::abs((circle.right - circle.left) - (circle.bottom - circle.top)), 1) << "a circle stays round";
        for (std::size_t i = 0; i < 2; ++i) {
            const RECT& frame = i == 0 ? circle : stadium;
            const RECT& text = texts[i];
            // The ink of a line: all of its width, the middle three quarters of its height.
            const LONG margin = (text.bottom - text.top) / 8;
            EXPECT_GE(text.left, frame.left) << i;
            EXPECT_LE(text.right, frame.right) << i;
            EXPECT_GE(text.top + margin, frame.top) << i;
            EXPECT_LE(text.bottom - margin, frame.bottom) << i;
        }
        EXPECT_LE(circle.right, stadium.left + 2) << "the balloons touch at most";
    }
}

// A leader of one balloon as the specification draws it after the balloons were aligned: its
// line from `origin` ends at `anchor`, the circle of radius 2.5 just beyond it along X.
class OneBalloon : public ITmEntity {
public:
    OneBalloon(TmGePoint3d origin, TmGePoint3d anchor, std::u16string text, double radius = 2.5)
        : m_origin(origin), m_anchor(anchor), m_text(std::move(text)), m_radius(radius) {}
    HRESULT Draw(ITmGraphics* g) override {
        g->drawLeader(m_origin, m_anchor, 0, 0.0, 0.0, -1, 0);
        g->setTextHeight(2.5);
        const TmGePoint3d centre = m_anchor + TmGeVector3d(m_radius, 0, 0);
        g->drawCircle(centre, m_radius, TmGeVector3d(0, 0, 1), -1);
        g->drawText(centre + TmGeVector3d(-0.6, -1.25, 0), TmGeVector3d(1, 0, 0), m_text.c_str(), 0, 0, 0, 2, false);
        return S_OK;
    }

private:
    TmGePoint3d m_origin, m_anchor;
    std::u16string m_text;
    double m_radius;
};

// The frames a picture painted (closed runs of many points), as boxes.
std::vector<RECT> FramesOf(const trm::DrawingPicture& picture) {
    std::vector<RECT> frames;
    for (const trm::DrawItem& item : picture.painted) {
        if (item.kind != trm::DrawItem::Kind::Polyline || item.points.size() < 40)
            continue;
        RECT box{item.points[0].x, item.points[0].y, item.points[0].x, item.points[0].y};
        for (const POINT& p : item.points) {
            box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
            box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
        }
        frames.push_back(box);
    }
    return frames;
}

// Three leaders whose balloons were aligned in a row or a column, a millimetre apart, beside a
// model large enough that its picture is zoomed out: in every view each balloon is drawn at the
// drawing's scale, inside the picture, and clear of the others, however the view foreshortens
// the distance between the leaders (a column seen from the front falls on one point).
TEST_F(DrawingPictureTest, AlignedBalloonsKeepTheirSizeApartAndInsideInEveryView) {
    AddRoute(200);
    for (int i = 0; i < 3; ++i) {
        // The row runs along X at y = 320, the column down from x = 540: both beyond the route.
        const TmGePoint3d rowAnchor(100.0 + 6 * i, 320, 0), columnAnchor(540, 150.0 - 6 * i, 0);
        for (const TmGePoint3d& anchor : {rowAnchor, columnAnchor}) {
            auto* leader = new OneBalloon(TmGePoint3d(anchor.x - 20, anchor.y - 30, 0), anchor, std::u16string(1, u'1' + i));
            ASSERT_EQ(gpTmObjManager->appendObject(leader), S_OK);
            leader->Release();
        }
    }
    for (TmPictureView view : {TmPictureView::Sheet, TmPictureView::Plan, TmPictureView::Front, TmPictureView::Side,
                               TmPictureView::Isometric}) {
        SCOPED_TRACE(static_cast<int>(view));
        const trm::DrawingPicture picture = trm::PaintDocumentPicture(Document(), view, 2.0);
        const std::vector<RECT> frames = FramesOf(picture);
        ASSERT_EQ(frames.size(), 6u);
        const double diameter = 5 * picture.scale;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const RECT& a = frames[i];
            EXPECT_NEAR(a.right - a.left, diameter, 1.5) << "frame " << i << " at the drawing's scale";
            EXPECT_NEAR(a.bottom - a.top, diameter, 1.5) << "frame " << i;
            EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right < picture.image.width && a.bottom < picture.image.height)
                << "frame " << i << " inside the picture";
            for (std::size_t j = 0; j < i; ++j) {
                const RECT& b = frames[j];
                const double apart = std::hypot((a.left + a.right - b.left - b.right) / 2.0,
                                                (a.top + a.bottom - b.top - b.bottom) / 2.0);
                EXPECT_GE(apart, diameter - 1) << "frames " << j << " and " << i << " overlap";
                // A quarter of a balloon apart, so that none reads as a link of another's chain.
                EXPECT_GE(apart, 1.2 * diameter - 1.5) << "frames " << j << " and " << i << " flush";
            }
        }
        // The lines back to moved balloons run beneath every balloon, and each balloon is filled.
        bool framed = false;
        const trm::DrawItem* before = nullptr;
        for (const trm::DrawItem& item : picture.painted) {
            if (item.kind == trm::DrawItem::Kind::Polyline && item.points.size() >= 40) {
                framed = true;
                EXPECT_TRUE(before && before->kind == trm::DrawItem::Kind::Polygon) << "a frame filled beneath";
            }
            EXPECT_FALSE(framed && item.kind == trm::DrawItem::Kind::Polyline && item.points.size() == 2)
                << "a line painted over a balloon";
            before = &item;
        }
    }
}

// A balloon larger than the margin, lying in the model's lowest plane: seen from the front or
// the side, or in isometric, its frame faces the viewer and reaches below everything else, yet
// the picture holds it whole.
TEST_F(DrawingPictureTest, ABalloonBeyondTheModelIsWholeInThePicture) {
    AddRoute(200);
    auto* leader = new OneBalloon(TmGePoint3d(500, 300, 0), TmGePoint3d(540, 320, 0), u"7", 30);
    ASSERT_EQ(gpTmObjManager->appendObject(leader), S_OK);
    leader->Release();
    for (TmPictureView view : {TmPictureView::Front, TmPictureView::Side, TmPictureView::Isometric}) {
        SCOPED_TRACE(static_cast<int>(view));
        const trm::DrawingPicture picture = trm::PaintDocumentPicture(Document(), view);
        const std::vector<RECT> frames = FramesOf(picture);
        ASSERT_EQ(frames.size(), 1u);
        const RECT& frame = frames[0];
        EXPECT_TRUE(frame.left >= 0 && frame.top >= 0 && frame.right < picture.image.width &&
                    frame.bottom < picture.image.height)
            << frame.left << "," << frame.top << " to " << frame.right << "," << frame.bottom << " in "
            << picture.image.width << "x" << picture.image.height;
    }
}

// The route with its bend, its tube and its valve as a person reviewed them.
TEST_F(DrawingPictureTest, ARouteWithItsBendLooksAsReviewed) {
    AddRoute();
    AddTube();
    AddValve();
    const trm::DrawingPicture picture = trm::PaintDocumentPicture(Document(), TmPictureView::Isometric);
    trm::test::ExpectReferencePicture(picture.image, TRM_TEST_PICTURES, "route_bend");
}

}  // namespace
