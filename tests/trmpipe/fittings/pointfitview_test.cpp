// The point-fitting dialogs' views: the joint's and the bend's bodies shown at their place in the
// model (a joint along -X turned without a degenerate axis), the tool bar's sectional view and
// help, the header's column limits, the tip of a cell whose text is cut, and the dimensions of
// the bend's first section.
#include <algorithm>
#include <cmath>
#include <string>

#include "fit_test_support.h"
#include "fittings/bendassydlg.h"
#include "fittings/jointdlg.h"
#include "resource.h"
#include "tmtyp/tempdisplay.h"
#include "trmtest/dialogscript.h"
#include "win/commctrl.h"
#include "win/dialog.h"

namespace {

using P = TmGePoint3d;
using V = TmGeVector3d;

// The triangle corners of each shown item of a display.
std::vector<std::vector<P>> ShownBodies(ITmTempDisplay& display) {
    std::vector<std::vector<P>> bodies;
    for (INT i = 0; i < display.getItemCount(); ++i) {
        ITmTempDisplayItem* item = display.getItem(i);
        if (!item || !item->isVisible())
            continue;
        std::vector<P> corners;
        const trmGeomEntArray* geometry = item->getGeometry(false);
        for (INT k = 0; geometry && k < geometry->GetSize(); ++k) {
            trmGeomEnt entity = geometry->GetAt(k);
            if (const ThreePointBlock* block = entity.AsThreePoints())
                corners.insert(corners.end(), block->points, block->points + 3);
        }
        if (!corners.empty())
            bodies.push_back(corners);
    }
    return bodies;
}

// The colour of each shown item of a display.
std::vector<UINT> ShownColours(ITmTempDisplay& display) {
    std::vector<UINT> colours;
    for (INT i = 0; i < display.getItemCount(); ++i) {
        ITmTempDisplayItem* item = display.getItem(i);
        const trmGeomEntArray* geometry = item ? item->getGeometry(false) : nullptr;
        if (item && item->isVisible() && geometry && geometry->GetSize() > 0)
            colours.push_back(geometry->GetAt(0).color);
    }
    return colours;
}

// The least and greatest distance along `axis` from `at`, and the greatest distance off it.
struct Extent {
    double from = 1e300, to = -1e300, off = 0;
};

Extent ExtentAlong(const std::vector<P>& corners, const P& at, const V& axis) {
    Extent e;
    for (const P& corner : corners) {
        const V offset = corner - at;
        const double along = offset.dotProduct(axis);
        e.from = std::min(e.from, along);
        e.to = std::max(e.to, along);
        e.off = std::max(e.off, (offset - axis * along).length());
    }
    return e;
}

class PointFitViewTest : public fittest::FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        m_model = trmCreateTempDisplay();
    }
    void TearDown() override {
        m_model->Release();
        FittingCommandTest::TearDown();
    }
    static TubeJointParams ButtStrap() {
        TubeJointParams p;
        p.jointType = kJointButtStrap;
        SetJointBounds(p, 57, 3, 200, 5);
        p.liningThickness = p.gapLength = 3;
        p.liningLength = 114;
        return p;
    }

    // A bend of the 57x3 pipeline with a radius of 85.5 that may grow to 395.
    static AssembledBendSettings Bend(INT type, INT sections, double angle) {
        AssembledBendSettings b;
        b.bendType = type;
        b.sectionCount = sections;
        b.overallAngle = angle;
        b.outerDiameter = b.tubeDiameter = b.radiusMin = 57;
        b.wallThickness = b.tubeWallThickness = 3;
        b.bendRadius = 85.5;
        b.radiusMax = 395;
        return b;
    }

    ITmTempDisplay* m_model = nullptr;
};

// The joint's own +X goes along the direction; opposite to +X it turns by π, not by nothing.
TEST_F(PointFitViewTest, TheJointTurnsOntoEveryDirection) {
    const P at(100, 50, 0);
    for (const V& direction : {V(1, 0, 0), V(0, 1, 0), V(-1, 0, 0), V(0, 0, -1), V(-1, 1e-13, 0)}) {
        SCOPED_TRACE(testing::Message() << direction.x << " " << direction.y << " " << direction.z);
        const TmGeMatrix3d turn = JointModelTransform(at, direction);
        for (const auto& row : turn.entry)
            for (const double value : row)
                ASSERT_TRUE(std::isfinite(value));
        EXPECT_TRUE(V(1, 0, 0).transformBy(turn).isEqualTo(direction.normal()));
        EXPECT_TRUE(P(0, 0, 0).transformBy(turn).isEqualTo(at));
        // The turn keeps lengths: the tube's radius stays a radius.
        EXPECT_NEAR(V(0, 28.5, 0).transformBy(turn).length(), 28.5, 1e-9);
    }
}

// A butt strap along -X: both tubes and the lining are shown in the model, each tube on its own
// side of the joint point with the gap between them; the sectional view cuts only the preview,
// and the bodies leave the model with the dialog.
TEST_F(PointFitViewTest, JointBodiesStandAtTheirPlaceInTheModel) {
    const P at(100, 0, 0);
    const V along(-1, 0, 0);
    TubeJointDialog dialog;
    dialog.SetParameters(ButtStrap());
    ASSERT_TRUE(dialog.SetPlacement(m_model, at, along));
    size_t wholeCorners = 0;
    trm::test::PlayDialog(Driver(), IDD_POINT_FITTING,
                          {[&](HWND) {
                               const auto bodies = ShownBodies(*m_model);
                               ASSERT_EQ(bodies.size(), 3u);
                               const Extent tube1 = ExtentAlong(bodies[0], at, along);
                               const Extent tube2 = ExtentAlong(bodies[1], at, along);
                               const Extent lining = ExtentAlong(bodies[2], at, along);
                               EXPECT_NEAR(tube1.from, 1.5, 1e-6);
                               EXPECT_NEAR(tube1.to, 1.5 + 4 * 57, 1e-6);
                               EXPECT_NEAR(tube2.to, -1.5, 1e-6);
                               EXPECT_NEAR(tube1.off, 28.5, 0.01);
                               EXPECT_NEAR(lining.from, -57, 1e-6);
                               EXPECT_NEAR(lining.to, 57, 1e-6);
                               EXPECT_NEAR(lining.off, 28.5 + 3, 0.01);
                               wholeCorners = bodies[0].size();
                           },
                           "press 1263 1744",
                           [&](HWND) {
                               const auto bodies = ShownBodies(*m_model);
                               ASSERT_EQ(bodies.size(), 3u);
                               EXPECT_EQ(bodies[0].size(), wholeCorners);
                           },
                           "press 1263 57670", "click cancel"});
    EXPECT_EQ(dialog.Run(nullptr, nullptr), 2);
    EXPECT_TRUE(ShownBodies(*m_model).empty());
    const auto help = EventsOf("help");
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0], "TRM_HELP_ROUTE_TUBE_JOINT_DLG");
    bool cutOpen = false;
    for (const std::string& call : EventsOf("3d"))
        cutOpen = cutOpen || (call.find("makeRevolution") != std::string::npos &&
                              call.find("sectional") != std::string::npos);
    EXPECT_TRUE(cutOpen);
}

// A bend at a right corner of legs along -X and +Y: the trimmed end of the first tube lies on
// the first leg, that of the second on the second leg, the sections around the centre of
// curvature inside the corner; an angle being typed shows its section in colour 0, and the
// preview labels the angles and the radius.
TEST_F(PointFitViewTest, BendBodiesFollowTheCornersLegs) {
    const P corner(400, 0, 0);
    const V first(-1, 0, 0), second(0, 1, 0);
    AssembledBendDialog dialog;
    dialog.SetParameters(Bend(kBendCustom, 2, M_PI / 2), true);
    ASSERT_TRUE(dialog.SetPlacement(m_model, corner, first, second));
    trm::test::PlayDialog(Driver(), IDD_POINT_FITTING,
                          {[&](HWND) {
                               const auto bodies = ShownBodies(*m_model);
                               ASSERT_EQ(bodies.size(), 4u);
                               const Extent trim1 = ExtentAlong(bodies[0], corner, first);
                               const Extent trim2 = ExtentAlong(bodies.back(), corner, second);
                               EXPECT_NEAR(trim1.off, 28.5, 0.5);
                               EXPECT_NEAR(trim2.off, 28.5, 0.5);
                               EXPECT_GT(trim1.from, 0);
                               EXPECT_GT(trim2.from, 0);
                               const P centre = corner + first * 85.5 + second * 85.5;
                               for (size_t i = 1; i + 1 < bodies.size(); ++i)
                                   for (const P& p : bodies[i]) {
                                       const double r = (p - centre).length();
                                       ASSERT_TRUE(r > 85.5 - 28.5 - 10 && r < 85.5 + 28.5 + 15) << i << " " << r;
                                       ASSERT_LE(std::fabs(p.z), 28.5 + 1e-6);
                                   }
                           },
                           // Typing the first section's angle shows that section in colour 0.
                           "cell 1291 7 3",
                           [&](HWND) {
                               const auto colours = ShownColours(*m_model);
                               ASSERT_EQ(colours.size(), 4u);
                               EXPECT_EQ(colours[0], 0x0000FFu);
                               EXPECT_EQ(colours[1], 0u);
                               EXPECT_EQ(colours[2], 0x00FF00u);
                           },
                           "key esc",
                           [&](HWND) { EXPECT_EQ(ShownColours(*m_model)[1], 0x00FFFFu); }, "click cancel"});
    EXPECT_EQ(dialog.Run(nullptr, nullptr), 2);
    // The preview's labels: the overall angle and the radius among them.
    std::vector<std::string> labels;
    for (const std::string& call : EventsOf("tempdisplay"))
        if (call.rfind("addLabel", 0) == 0 && call.find("\"\"") == std::string::npos)
            labels.push_back(call.substr(call.find('"')));
    EXPECT_NE(std::find(labels.begin(), labels.end(), "\"90\u00b0\""), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "\"R = 85.5\""), labels.end());
}

// The bend's preview labels, reached without the window.
struct BendLabels : AssembledBendDialog {
    using AssembledBendDialog::AddLabels;
};

// The straight labels (dimensions and their lines) a display holds, with their texts.
std::vector<std::pair<std::u16string, TmGeLineSeg3d>> StraightLabels(ITmTempDisplay& display) {
    std::vector<std::pair<std::u16string, TmGeLineSeg3d>> labels;
    for (INT i = 0; i < display.getItemCount(); ++i) {
        const trmGeomEntArray* geometry = display.getItem(i)->getGeometry(false);
        for (INT k = 0; geometry && k < geometry->GetSize(); ++k) {
            trmGeomEnt entity = geometry->GetAt(k);
            const trmDimArrow* label = entity.AsDimArrow();
            if (label && label->curveKind() == trmDimArrow::kLine)
                labels.emplace_back(label->text.GetString(), label->line());
        }
    }
    return labels;
}

double DistanceToLine(const P& p, const P& a, const P& b) {
    const V along = (b - a).normal();
    const V offset = p - a;
    return (offset - along * offset.dotProduct(along)).length();
}

// The first section carries the tube's diameter across its middle, from its inner to its outer
// side, and the wall beside its outer side's start: D behind it with the first trim at 0, D/2
// with a trim angle, each dimension with its extension lines from the wall. A trimming of tubes
// has no section and so neither dimension.
TEST_F(PointFitViewTest, TheBendsFirstSectionShowsItsDiameterAndWall) {
    struct Case {
        INT type, sections;
        double angle, back;
    } const cases[] = {
        {kBendStandard, 2, M_PI / 2, 57}, {kBendCustom, 3, 2 * M_PI / 3, 28.5}, {kBendTrimming, 0, M_PI / 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sections);
        BendLabels dialog;
        dialog.SetParameters(Bend(c.type, c.sections, c.angle), true);
        AssembledBendSettings b;
        dialog.GetParameters(b);
        ASSERT_TRUE(c.sections == 0 || (std::fabs(b.trimAngle1) > 1e-4) == (c.back == 28.5));
        ITmTempDisplay* view = trmCreateTempDisplay();
        dialog.AddLabels(*view);
        const auto labels = StraightLabels(*view);
        view->Release();
        const auto find = [&](const std::u16string& text) {
            return std::find_if(labels.begin(), labels.end(), [&](const auto& label) { return label.first == text; });
        };
        const auto diameter = find(u"\uE712 = 57"), wall = find(u"3");
        if (c.sections == 0) {
            EXPECT_EQ(diameter, labels.end());
            EXPECT_EQ(wall, labels.end());
            continue;
        }
        ASSERT_NE(diameter, labels.end());
        ASSERT_NE(wall, labels.end());
        const BendPiece& first = b.sections.GetData()[0];
        const TmGeLineSeg3d& across = diameter->second;
        EXPECT_NEAR(across.length(), 57, 1e-9);
        EXPECT_NEAR(DistanceToLine(across.startPoint(), first.innerStart, first.innerEnd), 0, 1e-9);
        EXPECT_NEAR(DistanceToLine(across.endPoint(), first.outerStart, first.outerEnd), 0, 1e-9);
        // Halfway along the section: as far on as the mean of its four corners.
        const V along = (first.outerEnd - first.outerStart).normal();
        const P middle = across.startPoint() + (across.endPoint() - across.startPoint()) * 0.5;
        double corners = 0;
        for (const P& corner : {first.innerStart, first.innerEnd, first.outerStart, first.outerEnd})
            corners += (corner - first.outerStart).dotProduct(along) / 4;
        EXPECT_NEAR((middle - first.outerStart).dotProduct(along), corners, 1e-9);
        const TmGeLineSeg3d& thickness = wall->second;
        EXPECT_NEAR(thickness.length(), 3, 1e-9);
        EXPECT_NEAR((first.outerStart - thickness.startPoint()).dotProduct(along), c.back, 1e-9);
        EXPECT_NEAR(DistanceToLine(thickness.startPoint(), first.outerStart, first.outerEnd), 0, 1e-9);
        // Its extension lines reach back to the section's wall.
        bool extended = false;
        for (const auto& label : labels)
            extended = extended || (label.first.empty() && label.second.startPoint().isEqualTo(first.outerStart) &&
                                    label.second.endPoint().isEqualTo(thickness.startPoint()));
        EXPECT_TRUE(extended);
    }
}

// A divider's double click fits the column to its widest text, never below "WW"; a dragged
// divider stops at "WW" too.
TEST_F(PointFitViewTest, HeaderDividersKeepColumnsReadable) {
    TubeJointDialog dialog;
    dialog.SetParameters(ButtStrap());
    const auto notify = [](HWND d, UINT code, INT column, HDITEMW* item) {
        const HWND list = GetDlgItem(d, IDC_PF_LIST);
        NMHEADERW note{};
        note.hdr.hwndFrom = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        note.hdr.code = code;
        note.iItem = column;
        note.pitem = item;
        SendMessageW(d, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
        return static_cast<INT>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
    };
    trm::test::PlayDialog(Driver(), IDD_POINT_FITTING,
                          {[&](HWND d) {
                               const INT caption = notify(d, HDN_DIVIDERDBLCLICK, 1, nullptr);
                               const INT number = notify(d, HDN_DIVIDERDBLCLICK, 0, nullptr);
                               EXPECT_GT(caption, number);
                               HDITEMW item{};
                               item.mask = HDI_WIDTH;
                               item.cxy = 1;
                               notify(d, HDN_ENDTRACK, 1, &item);
                               EXPECT_EQ(item.cxy, number);
                           },
                           "click cancel"});
    EXPECT_EQ(dialog.Run(nullptr, nullptr), 2);
}

// The texts the visible tips show for the dialog's list.
std::vector<std::string> ShownTips(HWND dialog) {
    struct Search {
        HWND dialog;
        std::vector<std::string> texts;
    } search{dialog, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            WCHAR name[64] = {};
            GetClassNameW(window, name, 63);
            if (TrmStringW(name) != u"tooltips_class32" || !IsWindowVisible(window))
                return TRUE;
            WCHAR text[256] = {};
            TOOLINFOW tool{};
            tool.cbSize = sizeof(tool);
            tool.hwnd = s.dialog;
            tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(s.dialog, IDC_PF_LIST));
            tool.lpszText = text;
            if (SendMessageW(window, TTM_GETTEXTW, 255, reinterpret_cast<LPARAM>(&tool)))
                s.texts.push_back(trm::ToUtf8(text));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.texts;
}

// A caption cut by a narrow column shows whole in a tip over the cell; a value that fits shows
// none, and the tip goes once the cursor has left it.
TEST_F(PointFitViewTest, HoverTipShowsTheWholeOfACutText) {
    TubeJointDialog dialog;
    dialog.SetParameters(ButtStrap());
    trm::test::PlayDialog(Driver(), IDD_POINT_FITTING,
                          {[&](HWND d) { SendMessageW(GetDlgItem(d, IDC_PF_LIST), LVM_SETCOLUMNWIDTH, 1, 40); },
                           "hover 1291 1 1",
                           [&](HWND d) {
                               const auto tips = ShownTips(d);
                               ASSERT_EQ(tips.size(), 1u);
                               EXPECT_EQ(tips[0], "Gap length");
                           },
                           "hover 1291 1 2", [&](HWND d) { EXPECT_TRUE(ShownTips(d).empty()); }, "click cancel"});
    EXPECT_EQ(dialog.Run(nullptr, nullptr), 2);
}

}  // namespace
