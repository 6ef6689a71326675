// Leader drawing against the recording drawing context: the heads of every shape and
// orientation, the order of the items, the drawn size, the empty head, the origin marks, and
// the picture of every shape drawn in a document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>

#include "leadertest.h"
#include "tmtyp/context.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/drawingpicture.h"
#include "tmtyp/objmanager.h"
#include "win/text.h"
#include "win/textcheck.h"
#include "win/gdi.h"

namespace bomsheet::test {
namespace {

// Text height 2, so that a character measures 1.4 and a balloon is 6 across (3 x 2).
constexpr double kTextHeight = 2.0;
constexpr double kBalloon = 6.0;
constexpr double kChar = 0.7 * kTextHeight;

class LeaderDrawTest : public LeaderTest {
protected:
    CTmSpcLeader* Leader(INT shape, INT orientation, std::initializer_list<LPCWSTR> texts) {
        CTmSpcLeader* leader = NewLeader();
        INT record = 1;
        for (LPCWSTR text : texts)
            leader->AddItem(Item(record++, 0, text));
        leader->SetTextHeight(kTextHeight);
        leader->SetHeadShape(shape);
        leader->SetBalloonOrientation(orientation);
        leader->SetOriginMark(0);
        leader->SetOriginPoint(TmGePoint3d(-20, -20, 0));
        leader->SetShelfPoint(TmGePoint3d(0, 0, 0));
        return leader;
    }
    std::vector<TmDrawnItem> Draw(CTmSpcLeader* leader) {
        ITmGraphics* graphics = nullptr;
        trm::CreateRecordingGraphics(&graphics);
        EXPECT_EQ(leader->Draw(graphics), S_OK);
        std::vector<TmDrawnItem> drawn = graphics->drawn();
        graphics->Release();
        return drawn;
    }
    static std::vector<TmDrawnItem> OfKind(const std::vector<TmDrawnItem>& drawn, INT kind) {
        std::vector<TmDrawnItem> found;
        for (const TmDrawnItem& item : drawn) {
            if (item.kind == kind)
                found.push_back(item);
        }
        return found;
    }
    static std::string Texts(const std::vector<TmDrawnItem>& drawn) {
        std::string texts;
        for (const TmDrawnItem& item : OfKind(drawn, kDrawnText))
            texts += Utf8(item.text) + ";";
        return texts;
    }
};

// Three narrow balloons touch along X: 3 h wide, h high; towards -X when the text position is
// Top/Left. The leader line ends on the edge of the first balloon.
TEST_F(LeaderDrawTest, BalloonChain) {
    CTmSpcLeader* leader = Leader(kHeadBalloon, 0, {u"1", u"2", u"3"});
    leader->SetTextPosition(1);
    std::vector<TmDrawnItem> drawn = Draw(leader);
    const std::vector<TmDrawnItem> circles = OfKind(drawn, kDrawnCircle);
    ASSERT_EQ(circles.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(circles[i].points[0].x, kBalloon * static_cast<double>(i), 1e-9);
        EXPECT_NEAR(circles[i].numbers[0], kBalloon / 2, 1e-9);
    }
    double width = 0, height = 0;
    ASSERT_TRUE(leader->GetExtents(width, height));
    EXPECT_NEAR(width, 3 * kBalloon, 1e-9);
    EXPECT_NEAR(height, kBalloon, 1e-9);
    const std::vector<TmDrawnItem> lines = OfKind(drawn, kDrawnLeader);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].points[1].distanceTo(TmGePoint3d(0, 0, 0)), kBalloon / 2, 1e-9);
    EXPECT_EQ(Texts(drawn), "1;2;3;");
    EXPECT_EQ(OfKind(drawn, kDrawnText)[0].recordId, 1);

    leader->SetTextPosition(2);
    drawn = Draw(leader);
    EXPECT_NEAR(OfKind(drawn, kDrawnCircle)[2].points[0].x, -2 * kBalloon, 1e-9);
}

// A text wider than 0.8 h makes a stadium of length (w - 0.8 h) + h: two half circles and two
// lines; the chain moves on by that length.
TEST_F(LeaderDrawTest, WideTextMakesAStadium) {
    CTmSpcLeader* leader = Leader(kHeadBalloon, 0, {u"12345", u"6"});
    leader->SetTextPosition(1);
    const std::vector<TmDrawnItem> drawn = Draw(leader);
    const double w = 5 * kChar, q = w - 0.8 * kBalloon;
    const std::vector<TmDrawnItem> arcs = OfKind(drawn, kDrawnArc);
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_NEAR(arcs[1].points[0].x - arcs[0].points[0].x, q, 1e-9);
    EXPECT_NEAR(arcs[0].numbers[2], std::numbers::pi / 2, 1e-9);
    EXPECT_NEAR(arcs[1].numbers[3], std::numbers::pi / 2, 1e-9);
    const std::vector<TmDrawnItem> circles = OfKind(drawn, kDrawnCircle);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_NEAR(circles[0].points[0].x, q + kBalloon, 1e-9);
    double width = 0, height = 0;
    leader->GetExtents(width, height);
    EXPECT_NEAR(width, q + 2 * kBalloon, 1e-9);
    // The text is centred in the stadium.
    EXPECT_NEAR(OfKind(drawn, kDrawnText)[0].points[0].x, q / 2 - w / 2, 1e-9);
}

// The heads that draw no item, and hidden items, leave the leader line and a short stroke.
TEST_F(LeaderDrawTest, EmptyHeads) {
    struct Case {
        const char* name;
        INT shape;
        INT orientation;
        bool hidden;
    };
    const Case cases[] = {{"shelf lines across", kHeadShelf, 0, false},
                          {"unknown shape", 7, 0, false},
                          {"notched shelf, orientation 2", kHeadNotchedShelf, 2, false},
                          {"all items hidden", kHeadBalloon, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTmSpcLeader* leader = Leader(c.shape, c.orientation, {u"4", u"5"});
        leader->SetTextMarginX(1.0);
        leader->SetTextMarginY(3.0);
        for (INT i = 0; c.hidden && i < 2; ++i) {
            SpcLeaderItem item;
            leader->GetItem(i, item);
            item.Shown = 0;
            leader->SetItem(i, item);
        }
        const std::vector<TmDrawnItem> drawn = Draw(leader);
        EXPECT_TRUE(OfKind(drawn, kDrawnText).empty());
        EXPECT_EQ(OfKind(drawn, kDrawnLeader).size(), 1u);
        const std::vector<TmDrawnItem> lines = OfKind(drawn, kDrawnLine);
        ASSERT_EQ(lines.size(), 1u);
        // The stroke steps by the X margin, the height by the Y margin.
        EXPECT_NEAR(lines[0].points[1].y - lines[0].points[0].y, 2 * 1.0 + kTextHeight, 1e-9);
        double width = 0, height = 0;
        leader->GetExtents(width, height);
        EXPECT_NEAR(height, 2 * 3.0 + kTextHeight, 1e-9);
    }
}

// Shelf rows one under another, the connecting line by (2 mx + th); number order 2 with the
// text position 1 reverses them, and order 0 never does.
TEST_F(LeaderDrawTest, ShelvesAndNotchedShelfFollowTheNumberOrder) {
    CTmSpcLeader* leader = Leader(kHeadShelf, 1, {u"1", u"2", u"3"});
    leader->SetTextMarginY(1.0);
    leader->SetTextPosition(1);
    std::vector<TmDrawnItem> drawn = Draw(leader);
    EXPECT_EQ(Texts(drawn), "1;2;3;");
    EXPECT_EQ(OfKind(drawn, kDrawnLine).size(), 4u);
    double width = 0, height = 0;
    leader->GetExtents(width, height);
    EXPECT_NEAR(height, 3 * (2 * 1.0 + kTextHeight), 1e-9);
    EXPECT_NEAR(width, 2 * 2.0 + kChar, 1e-9);
    const TmDrawnItem connecting = OfKind(drawn, kDrawnLine).back();
    EXPECT_NEAR(connecting.points[0].y - connecting.points[1].y, (2 * 2.0 + kTextHeight) * 2, 1e-9);

    leader->SetNumberOrder(2);
    EXPECT_EQ(Texts(Draw(leader)), "3;2;1;");
    leader->SetHeadShape(kHeadNotchedShelf);
    EXPECT_EQ(Texts(Draw(leader)), "3;2;1;");
    leader->SetBalloonOrientation(0);
    drawn = Draw(leader);
    EXPECT_EQ(Texts(drawn), "3;2;1;");
    // Three segments and two notches of two lines each.
    EXPECT_EQ(OfKind(drawn, kDrawnLine).size(), 7u);
    leader->SetNumberOrder(0);
    EXPECT_EQ(Texts(Draw(leader)), "1;2;3;");
}

TEST_F(LeaderDrawTest, OriginMarksEmptyTextsAndExtentsBeforeDrawing) {
    // A leader the host never committed was never drawn; a committed one the host drew.
    TComPtr<ITmObject> made = gpTmObjManager->createObject(CLSID_SpcLeader);
    auto* loose = dynamic_cast<CTmSpcLeader*>(made.Get());
    ASSERT_TRUE(loose);
    double width = 0, height = 0;
    EXPECT_FALSE(loose->GetExtents(width, height));
    CTmSpcLeader* leader = Leader(kHeadBare, 0, {u""});
    EXPECT_TRUE(leader->GetExtents(width, height));
    struct Case {
        INT mark;
        size_t leaders;
        INT kind;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 2}, Case{2, 0, 0}, Case{3, 1, 1}}) {
        SCOPED_TRACE(c.mark);
        leader->SetOriginMark(c.mark);
        const std::vector<TmDrawnItem> drawn = Draw(leader);
        const std::vector<TmDrawnItem> lines = OfKind(drawn, kDrawnLeader);
        ASSERT_EQ(lines.size(), c.leaders);
        if (c.leaders) {
            EXPECT_EQ(lines[0].numbers[0], c.kind);
        }
        EXPECT_EQ(Texts(drawn), "x;");
        // Bare numbers draw no frame.
        EXPECT_TRUE(OfKind(drawn, kDrawnCircle).empty());
    }
}

// A position typed in the property grid shows while the in-place edit runs.
TEST_F(LeaderDrawTest, InPlaceEditShowsTheTypedText) {
    CTmSpcLeader* leader = Leader(kHeadBalloon, 0, {u"4"});
    SpcLeaderItem typed = Item(1, 0, u"9\x0E");
    InPlaceEditItems().Add(typed);
    EXPECT_EQ(Texts(Draw(leader)), "4;");
    trm::SetHostCommandsRunning({u"tmipedit"});
    EXPECT_EQ(Texts(Draw(leader)), "9\x0E;");
}

// Every head shape, across and down, drawn in a document and looked at as a picture: the sheet
// shows every number of every leader, inked inside the picture in glyphs the font has, and every
// balloon and origin dot as a closed curve.
TEST_F(LeaderDrawTest, PictureOfEveryShape) {
    double x = 0;
    for (INT shape : {kHeadBare, kHeadShelf, kHeadBalloon, kHeadNotchedShelf}) {
        for (INT orientation : {0, 1}) {
            CTmSpcLeader* leader = Leader(shape, orientation, {u"1", u"12", u"3(2)"});
            leader->SetTextHeight(3.5);
            leader->SetOriginMark(1);
            leader->SetOriginPointSize(1.5);
            leader->SetOriginPoint(TmGePoint3d(x, 0, 0));
            leader->SetShelfPoint(TmGePoint3d(x + 12, 25, 0));
            x += 60;
        }
    }
    ITmGraphics* graphics = nullptr;
    ASSERT_EQ(trm::CreateRecordingGraphics(&graphics), S_OK);
    trm::DrawDocument(Document(), graphics);
    std::map<std::string, int> recorded;
    for (const TmDrawnItem& text : OfKind(graphics->drawn(), kDrawnText))
        ++recorded[Utf8(text.text)];
    // A wide balloon's two half circles are painted as one closed frame with its text.
    size_t closed = OfKind(graphics->drawn(), kDrawnCircle).size() + OfKind(graphics->drawn(), kDrawnArc).size() / 2;
    for (const TmDrawnItem& line : OfKind(graphics->drawn(), kDrawnLeader))
        closed += line.numbers[0] == 2 ? 1 : 0;
    graphics->Release();
    ASSERT_GT(closed, 8u) << "balloons and eight origin dots";

    const trm::DrawingPicture picture = trm::PaintDocumentPicture(Document());
    ASSERT_GT(picture.image.width, 0);
    EXPECT_EQ(picture.view, TmPictureView::Sheet) << "leaders lie on the sheet";
    if (const char* keep = std::getenv("TRM_KEEP_DIALOG_PNG")) {
        std::filesystem::create_directories(keep);
        trm::WritePng(picture.image, std::string(keep) + "/leaders.png");
    }
    std::map<std::string, int> numbers;
    size_t curves = 0;
    const RECT whole{0, 0, picture.image.width, picture.image.height};
    for (const trm::DrawItem& item : picture.painted) {
        if (item.kind == trm::DrawItem::Kind::Polyline && item.points.size() > 2 &&
            item.points.front().x == item.points.back().x && item.points.front().y == item.points.back().y)
            ++curves;
        if (item.kind != trm::DrawItem::Kind::Text)
            continue;
        ++numbers[trm::ToUtf8(item.text)];
        EXPECT_EQ(trm::MissingGlyphs(item.text, item.font), u"");
        for (const RECT& box : trm::TextLineBoxes(item)) {
            RECT inside;
            ASSERT_TRUE(IntersectRect(&inside, &box, &whole) && EqualRect(&inside, &box)) << trm::ToUtf8(item.text);
            int ink = 0;
            for (int py = box.top; py < box.bottom; ++py) {
                for (int px = box.left; px < box.right; ++px)
                    ink += (picture.image.At(px, py) & 0x808080u) == 0 ? 1 : 0;
            }
            EXPECT_GT(ink, 2) << "the number " << trm::ToUtf8(item.text) << " is inked";
        }
    }
    EXPECT_EQ(numbers, recorded);
    EXPECT_EQ(recorded.size(), 3u) << "1, 12 and 3(2)";
    EXPECT_EQ(curves, closed);
}

}  // namespace
}  // namespace bomsheet::test
