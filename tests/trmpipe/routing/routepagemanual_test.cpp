// The wizard's place-fittings step: the tool bar rows of weld and other pipelines, the button a
// mode presses, the buttons of a selected point fitting, the suppressed state, and the menu of
// the fittings possible at a route point.
#include <gtest/gtest.h>

#include "routing/routepagemanual.h"
#include "routing/routedlgtools.h"
#include "routewiz_test_support.h"
#include "trmtest/dialogscript.h"
#include "trmwinui.h"
#include "win/commctrl.h"
#include "win/text.h"

namespace {

using P = TmGePoint3d;

// Holds the wizard on its place-fittings step. OpenOn brings the route and the fittings source to
// one pipeline kind and opens the page; the other helpers read the tool bar, build route points
// with candidate codes, and answer the point menu.
class PlaceFittingsPageTest : public routewiztest::RouteWizardTest {
protected:
    // The kind is set before the base set-up runs, so that set-up already finds a weld pipeline
    // (kind 4) in m_fittings.
    void SetUp() override {
        m_fittings.kind = 4;
        RouteWizardTest::SetUp();
    }
    // The kind goes into both the route's settings and m_fittings before the tables are loaded,
    // and the wizard opens last, on the loaded tables. A failed ASSERT leaves only this helper;
    // the calling test runs on.
    void OpenOn(INT kind) {
        StoredRoute();
        Route().GetPipelineSettings().kind = kind;
        m_fittings.kind = kind;
        ASSERT_EQ(Command().LoadPipelineTables(), S_OK);
        Open(kStepPlaceFittings);
        ASSERT_EQ(m_wizard->CurrentStep(), kStepPlaceFittings);
    }
    ManualControlPage& Page() { return m_wizard->PlaceFittingsPage(); }
    // TBIF_STATE asks for the state alone. The structure starts zeroed, so an id the bar does not
    // have reads as not wrapped.
    bool Wrapped(INT id) {
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        info.dwMask = TBIF_STATE;
        SendMessageW(Page().manualBar, TB_GETBUTTONINFOW, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
        return (info.fsState & TBSTATE_WRAP) != 0;
    }
    // The ids come back in the order of this list, not of the bar, and a pressed button outside
    // the list goes unnoticed.
    std::vector<INT> Checked() {
        std::vector<INT> checked;
        for (INT id : {1682, 1685, 1741, 1747, 1746, 1755, 1719, 1720, 1753, 1711, 1693, 1712, 1742})
            if (IsToolbarButtonChecked(Page().manualBar, id))
                checked.push_back(id);
        return checked;
    }
    // A point where `segments` lines meet, with its candidate fitting codes.
    INT PointWith(INT segments, std::initializer_list<UINT> codes) {
        // One segment makes the point a line end, two a straight run along X, three add a branch
        // along Y. `ends` has three entries, so `segments` may not exceed 3.
        const INT at = Point(0, 0);
        const P ends[] = {P(-200, 0, 0), P(200, 0, 0), P(0, 200, 0)};
        for (INT i = 0; i < segments; ++i)
            Line(at, Point(ends[i].x, ends[i].y, ends[i].z));
        for (UINT code : codes)
            Route().GetGeometry().points.PLookup(at)->partNumbers.Add(code);
        return at;
    }
    static FittingCategory Category(INT code, std::initializer_list<std::pair<const char16_t*, INT>> rows) {
        FittingCategory category;
        category.code = code;
        // Keys count up from code * 100, the first row taking + 1: category 3 gives 301, 302, 303
        // and so on, which lets a test tell the chosen row by its key.
        double key = code * 100.0;
        for (const auto& [name, status] : rows) {
            FittingReference reference;
            reference.name = name;
            reference.kind = status;
            reference.value = ++key;
            reference.categoryCode = code;
            category.references.Add(reference);
        }
        return category;
    }
    // The names of the point menu's entries while it is open, and the answer given.
    std::vector<std::string> MenuAt(INT pointId, INT& category, double& key, UINT answer) {
        std::vector<std::string> items;
        // The handler is set first because the menu opens and is answered inside
        // ChooseFittingAtPoint; the page's menuReferences are read while it is open and must match
        // the menu entry for entry.
        Driver().OnPopupMenu([&](const trm::MenuWait& menu) {
            for (INT i = 0; i < Page().menuReferences.GetSize(); ++i)
                items.push_back(trm::ToUtf8(Page().menuReferences.GetAt(i).name.GetString()));
            EXPECT_EQ(menu.items.size(), items.size());
            return answer;
        });
        m_chosen = Page().ChooseFittingAtPoint(pointId, category, key);
        return items;
    }
    bool m_chosen = false;
};

TEST_F(PlaceFittingsPageTest, AWeldPipelineHasSixButtonsInItsFirstRow) {
    for (const INT kind : {3, 4}) {
        OpenOn(kind);
        const bool weld = kind == 4;
        for (INT id : {1741, 1747, 1746, 1755})
            EXPECT_EQ(IsToolbarButtonVisible(Page().manualBar, id), weld) << kind << " " << id;
        // The first row ends at 1685 when the four weld buttons are hidden, and at 1755 when they
        // show. 1755 keeps its wrap for both kinds.
        EXPECT_EQ(Wrapped(1685), !weld);
        EXPECT_TRUE(Wrapped(1755));
        EXPECT_EQ(State().mode, kModePlaceFittingsStep);
        m_wizard->Destroy();
    }
}

TEST_F(PlaceFittingsPageTest, EachModePressesItsButtonAlone) {
    OpenOn(4);
    const struct {
        INT mode;
        std::vector<INT> checked;
    } cases[] = {{30, {1685}}, {31, {1741}}, {32, {1747}}, {33, {1746}}, {34, {1755}}, {35, {1711}},
                 {29, {}},     {37, {}},     {4, {}}};
    // The modes follow one another without a reset, so a button left pressed by the mode before
    // would show up: 29 comes after 35 and must find 1711 released.
    for (const auto& c : cases) {
        Page().SetMode(c.mode);
        EXPECT_EQ(State().mode, c.mode);
        EXPECT_EQ(Checked(), c.checked) << c.mode;
    }
    // Updating the markers leaves the page inserting point fittings.
    Play("dialog 1118\n  press 1276 1682\nend\n");
    EXPECT_EQ(State().mode, kModeInsertPointFitting);
    EXPECT_EQ(Checked(), std::vector<INT>{1685});
    EXPECT_TRUE(Route().MarkersShown());
    Play("dialog 1118\n  press 1276 1719\nend\n");
    EXPECT_EQ(State().mode, kModeUpdateFittingMarkers);
    EXPECT_FALSE(Route().MarkersShown());
}

TEST_F(PlaceFittingsPageTest, OnlyAnUnconnectedStandardFittingCanBeReplaced) {
    OpenOn(4);
    const INT at = PointWith(2, {3});
    const trmWorkID part(5, 5, 0);
    // Replacing needs a selection, no tube on a port, and a category other than 38 and 39; the
    // first row alone meets all three.
    const struct {
        INT category;
        bool connected;
        bool selected;
        bool replace;
    } cases[] = {{3, false, true, true}, {38, false, true, false}, {39, false, true, false},
                 {3, true, true, false}, {3, false, false, false}};
    for (const auto& c : cases) {
        RoutePartRef ref;
        ref.objectId = part;
        ref.category = c.category;
        ref.pointId = at;
        Route().GetReferences().parts.SetAt(part, ref);
        // A fresh placement each pass keeps the tube of the connected case out of the case after
        // it.
        FittingPlacement placement;
        static_cast<RoutePartRef&>(placement) = ref;
        if (c.connected)
            placement.ports[1].tubeObjectId = trmWorkID(6, 6, 0);
        Route().GetReferences().fittings.SetAt(at, placement);
        // The select mode comes before the input, so that the part is picked as a point fitting;
        // UpdateButtons then judges that part. In the last case the part is picked all the same,
        // and the false argument alone turns the three buttons off.
        Command().SwitchMode(kModeSelectPointFitting);
        PipeGeometryItem input;
        input.objectId = part;
        BYTE accept = 0;
        Command().OnMonitorInput(&input, &accept, nullptr);
        Page().UpdateButtons(c.selected);
        EXPECT_EQ(IsToolbarButtonEnabled(Page().manualBar, 1693), c.selected) << c.category;
        EXPECT_EQ(IsToolbarButtonEnabled(Page().manualBar, 1742), c.selected) << c.category;
        EXPECT_EQ(IsToolbarButtonEnabled(Page().manualBar, 1712), c.replace) << c.category << c.connected;
    }
}

TEST_F(PlaceFittingsPageTest, TheSuppressBoxRecordsTheWishAndAsksForOk) {
    OpenOn(4);
    EXPECT_EQ(IsDlgButtonChecked(Page().window, IDC_RW_SUPPRESS), BST_UNCHECKED);
    EXPECT_TRUE(IsToolbarButtonEnabled(Page().automaticBar, 1694));
    Play("dialog 1118\n  check 1280 on\nend\nanswer 57869 ok\n");
    EXPECT_TRUE(Route().GetReferences().fittingsSuppressed);
    // The buttons stay until the step is entered again.
    EXPECT_TRUE(IsToolbarButtonEnabled(Page().manualBar, 1685));
}

TEST_F(PlaceFittingsPageTest, ThePointMenuOffersDefaultsPartsForExchangeAndWeldFittings) {
    OpenOn(4);
    PipelineSettings& s = Route().GetPipelineSettings();
    // The loaded categories are cleared so that the part names in the menu come from the two added
    // here.
    s.categories.RemoveAll();
    s.categories.Add(Category(3, {{u"Tee A", 0}, {u"Tee B", 1}, {u"Tee C", 2}, {u"Tee D", 1}}));
    s.categories.Add(Category(26, {{u"Bend", 1}}));
    INT category = 0;
    double key = 0.0;
    const INT through = PointWith(2, {3, 5, 26, 40});
    // Tee A with status 0 is left out, and of the two tees with status 1 only the first, Tee B, is
    // offered; Tee C with status 2 follows it. Answers count from 1, so 2 picks Tee C, whose key
    // is 3 * 100 + 3 = 303.
    EXPECT_EQ(MenuAt(through, category, key, 2),
              (std::vector<std::string>{"Tee B", "Tee C", "Bend", "Joint of Tubes", "Flange Joint",
                                        "Tube cutting-in and start new route"}));
    EXPECT_TRUE(m_chosen);
    EXPECT_EQ(category, 3);
    EXPECT_EQ(key, 303.0);
    // At an end only the flange joint is added; a virtual break ends the list.
    const INT end = PointWith(1, {26, 27, 3, 40});
    // Code 3 stands after 27 and so brings no tee. The answer 0 closes the menu without a choice.
    EXPECT_EQ(MenuAt(end, category, key, 0),
              (std::vector<std::string>{"Bend", "Virtual fitting (Breaking of pipes)", "Flange Joint"}));
    EXPECT_FALSE(m_chosen);
    // A point without candidate codes and an id that is no point both give false.
    EXPECT_FALSE(Page().ChooseFittingAtPoint(PointWith(1, {}), category, key));
    EXPECT_FALSE(Page().ChooseFittingAtPoint(-1, category, key));
}

TEST_F(PlaceFittingsPageTest, ShowsItsToolBarsInEnglishAndRussian) {
    for (const auto& language : {std::pair<LANGID, const char*>{0x0409, "en"}, {0x0419, "ru"}}) {
        // The language is set before the wizard opens, and the window is destroyed after each
        // picture, so each pass builds the page anew in its own language.
        trm::SetUiLanguage(language.first);
        OpenOn(4);
        Page().SetMode(kModeInsertAssembledBend);
        trm::test::ExpectDialogPicture(m_wizard->Window(), std::string("routewiz_place_") + language.second);
        m_wizard->Destroy();
    }
}

}  // namespace
