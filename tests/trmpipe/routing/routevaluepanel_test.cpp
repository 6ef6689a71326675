// The route value panel: opening hidden with the wizard, showing for a picked segment or
// dimension and beside the cursor, the layout of each dimension edit mode, typed keys and the
// lock, the preview timer, the mode menu with its fallbacks, applying a value, and its pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "resource.h"
#include "routewiz_test_support.h"
#include "typedvalues_table.h"
#include "routing/routedlgtools.h"
#include "tmtyp/notificator.h"
#include "win/commctrl.h"
#include "win/dialog.h"
#include "win/eventlog.h"
#include "win/text.h"
#include "win/window.h"

namespace {

using routewiztest::RouteWizardTest;

std::string WindowText(HWND window) {
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return trm::ToUtf8(std::u16string(text));
}

std::string ButtonText(HWND toolbar, INT id) {
    WCHAR text[128] = {};
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT;
    info.pszText = text;
    info.cchText = 128;
    SendMessageW(toolbar, TB_GETBUTTONINFOW, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
    return trm::ToUtf8(std::u16string(text));
}

class ValuePanelTest : public RouteWizardTest {
protected:
    void SetUp() override {
        RouteWizardTest::SetUp();
        StoredRoute();
        Open(kStepRouting);
    }
    ValuePanel& Panel() { return m_wizard->Panel(); }
    HWND Bar() { return Panel().toolbar; }
    bool Locked() { return IsToolbarButtonChecked(Bar(), ValuePanel::kLockButton); }
    std::string Text() { return WindowText(Panel().edit); }
    INT Width() {
        RECT rect;
        GetWindowRect(Panel().window, &rect);
        return rect.right - rect.left;
    }
    // Dimension editing of a picked line of the corner.
    Corner m_corner{};
    RouteDimensionKey m_key;
    INT m_arc = -1;
    INT m_halfTurn = -1;

    Corner EditLine() {
        const Corner c = BuildCorner();
        State().mode = kModeEditDimensions;
        State().currentIds[kPickedSegment] = c.first;
        State().currentIds[kPreviousSegment] = c.first;
        return c;
    }
    // A corner with its angle dimension and a half turn apart: every edit mode has an element.
    void BuildEditables() {
        m_corner = BuildCorner();
        Route().UpdatePointDimensions(m_corner.corner);
        m_key = RouteDimensionKey{m_corner.second, m_corner.first, m_corner.corner};
        // A quarter turn and, apart from it, a half turn, both of radius 50.
        const double d = 50.0 * std::sqrt(0.5);
        m_arc = AddArc(TmGePoint3d(0, 500, 0), TmGePoint3d(d, 550 - d, 0), TmGePoint3d(50, 550, 0));
        m_halfTurn = AddArc(TmGePoint3d(0, 700, 0), TmGePoint3d(50, 750, 0), TmGePoint3d(0, 800, 0));
    }
    INT AddArc(const TmGePoint3d& from, const TmGePoint3d& middle, const TmGePoint3d& to) {
        TmRouteSegment arc;
        arc.geometry.SetArc(TmGeCircArc3d(from, middle, to));
        arc.startPointId = Point(from.x, from.y);
        arc.endPointId = Point(to.x, to.y);
        EXPECT_TRUE(Route().AddSegment(arc));
        return arc.id;
    }
    bool SetEditMode(INT mode) {
        if (mode <= 2)
            return Route().SetEditMode(mode, m_arc);
        if (mode <= 5)
            return Route().SetEditMode(mode, m_corner.first);
        return Route().SetDimensionEditMode(mode, m_key);
    }
    void Type(HWND focus, const char* key) {
        SetFocus(focus);
        UINT virtualKey = 0, modifiers[3];
        int count = 0;
        ASSERT_TRUE(trm::ParseKeyName(std::u16string(key, key + std::strlen(key)), virtualKey, modifiers, count));
        trm::PostKeyPress(focus, virtualKey, modifiers, count);
        trm::PumpMessages();
    }
};

TEST_F(ValuePanelTest, OpensHiddenWithTheWizardAndNotWithoutACommand) {
    ValuePanel orphan;
    EXPECT_EQ(ShowValuePanel(orphan, nullptr, nullptr), -1);
    EXPECT_EQ(orphan.window, nullptr);
    ASSERT_TRUE(IsWindow(Panel().window));
    EXPECT_FALSE(IsWindowVisible(Panel().window));
    EXPECT_EQ(WindowText(Panel().window), "Dimensions");
    // The widest choice of the first group ("Segment") sets the button's width from the start.
    EXPECT_EQ(ButtonText(Bar(), ValuePanel::kEditModeButton), "Segment");
    m_wizard->Destroy();
    EXPECT_EQ(Panel().window, nullptr);
    EXPECT_EQ(Panel().command, nullptr);
}

TEST_F(ValuePanelTest, OpensBesideTheCursorOrLeftAndAboveNearTheWorkAreaEdges) {
    EditLine();
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetCursorPos(100, 80);
    ASSERT_TRUE(m_wizard->ShowValueText(TrmStringW(u"100")));
    RECT rect;
    GetWindowRect(Panel().window, &rect);
    EXPECT_EQ(rect.left, 105);
    EXPECT_EQ(rect.top, 85);
    EXPECT_EQ(GetFocus(), Panel().edit);
    Panel().Show(false);
    const POINT corner{work.right - 10, work.bottom - 10};
    SetCursorPos(corner.x, corner.y);
    ASSERT_TRUE(Panel().Show(true));
    GetWindowRect(Panel().window, &rect);
    EXPECT_EQ(rect.right, corner.x - 5);
    EXPECT_EQ(rect.bottom, corner.y - 5);
}

TEST_F(ValuePanelTest, ALineWhoseEndsCannotMoveKeepsThePanelHidden) {
    const Corner c = EditLine();
    // Both ends locked: nothing can move along the line.
    for (const INT id : {c.start, c.corner}) {
        TmRoutePoint point;
        ASSERT_TRUE(Route().GetPoint(id, point));
        point.flags |= 0x4;
        ASSERT_TRUE(Route().UpdatePoint(id, point));
    }
    EXPECT_FALSE(Panel().Show(true));
    EXPECT_FALSE(IsWindowVisible(Panel().window));
}

// The side bit follows the end that may move; the change bypasses the edit history.
TEST_F(ValuePanelTest, TheSideBitIsForcedToTheMovableEndOutsideTheHistory) {
    const Corner c = EditLine();
    TmRoutePoint end;
    ASSERT_TRUE(Route().GetPoint(c.corner, end));
    end.flags |= 0x4;
    ASSERT_TRUE(Route().UpdatePoint(c.corner, end));
    const INT history = Command().GetHistoryCount();
    ASSERT_TRUE(Panel().Show(true));
    EXPECT_NE(Segment(c.first).flags & 0x20, 0u);
    EXPECT_FALSE(IsToolbarButtonEnabled(Bar(), ValuePanel::kChangeSideButton));
    EXPECT_TRUE(IsToolbarButtonEnabled(Bar(), ValuePanel::kEditModeButton));
    EXPECT_EQ(Command().GetHistoryCount(), history);
}

TEST_F(ValuePanelTest, ADimensionWithoutCapabilityNotifiesAndStaysHidden) {
    const Corner c = BuildCorner();
    Route().UpdatePointDimensions(c.corner);
    const RouteDimensionKey key{c.second, c.first, c.corner};
    RouteDimension dimension;
    ASSERT_TRUE(Route().GetDimension(key, dimension));
    State().mode = kModeEditDimensions;
    State().previousSelection = key;
    ASSERT_TRUE(Panel().Show(true));
    Panel().Show(false);
    // Both segments locked: no side of the angle may change.
    for (const INT id : {c.first, c.second}) {
        TmRouteSegment segment = Segment(id);
        segment.flags |= 0x4;
        ASSERT_TRUE(Route().UpdateSegment(id, segment));
    }
    Route().UpdatePointDimensions(c.corner);
    ASSERT_TRUE(Route().GetDimension(key, dimension));
    ASSERT_EQ(dimension.flags & 0xFF, 0u);
    EXPECT_FALSE(Panel().Show(true));
    EXPECT_FALSE(IsWindowVisible(Panel().window));
    std::string notes;
    for (const std::string& note : EventsOf("notify"))
        notes += note;
    EXPECT_NE(notes.find("unlock one or both attached segments"), std::string::npos);
}

TEST_F(ValuePanelTest, EachEditModeHasItsCaptionAndChoice) {
    BuildEditables();
    State().mode = kModeEditDimensions;
    ASSERT_TRUE(Panel().Show(true));
    const struct {
        INT editMode;
        const char* caption;
        const char* shortCaption;
    } modes[] = {
        {1, "Radial dimension", "Symmetrical"}, {2, "Radial dimension", "One-sided"},
        {3, "Linear dimension", "Point"},       {4, "Linear dimension", "Segment"},
        {5, "Linear dimension", "Branch"},      {6, "Angular dimension", "Center point"},
        {9, "Angular dimension", "Terminal point"}, {11, "Angular dimension", "Terminal branch"},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.editMode);
        ASSERT_TRUE(SetEditMode(m.editMode));
        Panel().Layout();
        EXPECT_EQ(WindowText(Panel().window), m.caption);
        EXPECT_EQ(ButtonText(Bar(), ValuePanel::kEditModeButton).rfind(m.shortCaption, 0), 0u);
        if (m.editMode <= 2) {
            EXPECT_EQ(IsToolbarButtonEnabled(Bar(), ValuePanel::kChangeSideButton), m.editMode == 2);
        }
    }
}

// A picked angle dimension opens the panel as an angular one, on the edit mode of its active
// side, with the mode button for the other sides it may be changed by; a line picked next opens
// it as a linear one again.
TEST_F(ValuePanelTest, APickedDimensionOpensThePanelOfItsKind) {
    BuildEditables();
    State().mode = kModeEditDimensions;
    State().selection = m_key;
    State().currentIds[kPickedSegment] = -1;
    PipingCommandInspector::StartPass(Command());
    ASSERT_TRUE(PipingCommandInspector::ActOnDimensionPick(Command()));
    EXPECT_EQ(WindowText(Panel().window), "Angular dimension");
    EXPECT_GE(Route().GetEditMode(), 6);
    EXPECT_TRUE(IsToolbarButtonEnabled(Bar(), ValuePanel::kEditModeButton));
    EXPECT_EQ(Text(), "90");

    State().selection = RouteDimensionKey();
    State().currentIds[kPickedSegment] = m_corner.first;
    ASSERT_TRUE(PipingCommandInspector::ActOnDimensionPick(Command()));
    EXPECT_EQ(WindowText(Panel().window), "Linear dimension");
}

// Captions of one group are padded to the group's widest, so the panel keeps its width.
TEST_F(ValuePanelTest, OnlyAChangeOfGroupResizesThePanel) {
    BuildEditables();
    State().mode = kModeEditDimensions;
    ASSERT_TRUE(Panel().Show(true));
    std::vector<INT> widths;
    for (const INT editMode : {3, 4, 5, 6}) {
        ASSERT_TRUE(SetEditMode(editMode));
        Panel().Layout();
        widths.push_back(Width());
    }
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_EQ(widths[1], widths[2]);
    EXPECT_NE(widths[2], widths[3]);
}

TEST_F(ValuePanelTest, ATypedNumberReplacesTheTextAndLocksIt) {
    EditLine();
    ASSERT_TRUE(m_wizard->ShowValueText(TrmStringW(u"100.000")));
    const HWND host = gpTmContext->getMainWindow();
    Type(host, "7");
    EXPECT_EQ(Text(), "7");
    EXPECT_TRUE(Locked());
    m_wizard->ShowValueText(TrmStringW(u"42.000"));
    EXPECT_EQ(Text(), "7");
    TrmStringW locked;
    ASSERT_TRUE(m_wizard->LockedText(ValuePanel::kLockButton, locked));
    EXPECT_EQ(std::u16string(locked.GetString()), u"7");
    // Ctrl+Shift with a letter in the edit is no editing key: the lock stays off.
    CheckToolbarButton(Bar(), ValuePanel::kLockButton, false);
    Type(Panel().edit, "ctrl+shift+a");
    EXPECT_FALSE(Locked());
    Type(Panel().edit, "5");
    EXPECT_TRUE(Locked());
}

TEST_F(ValuePanelTest, EnterAppliesTheTypedLengthAndReleasesTheLock) {
    const Corner c = EditLine();
    ASSERT_TRUE(m_wizard->ShowValueText(TrmStringW(u"100")));
    CheckToolbarButton(Bar(), ValuePanel::kLockButton, true);
    SetWindowTextW(Panel().edit, u"150");
    Type(Panel().edit, "enter");
    EXPECT_NEAR(Segment(c.first).geometry.AsLineSeg()->length(), 150.0, 1e-6);
    EXPECT_FALSE(Locked());
}

// A typed text that is no number, or too large for one, is named in the words of every other
// door and changes nothing: the line keeps its length (a text read as 0 would have been tried as
// a length of 0).
TEST_F(ValuePanelTest, ATextThatIsNoFiniteNumberIsNamedAndNotApplied) {
    const Corner c = EditLine();
    ASSERT_TRUE(m_wizard->ShowValueText(TrmStringW(u"100")));
    const double before = Segment(c.first).geometry.AsLineSeg()->length();
    for (const auto& row : typedtable::kRefusedLengths) {
        SCOPED_TRACE(row.text);
        trm::ClearEvents();
        Script("answer * ok");
        SetWindowTextW(Panel().edit, typedtable::Wide(row.text).c_str());
        Type(Panel().edit, "enter");
        const std::vector<std::string> asked = EventsOf("context");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find(row.words), std::string::npos) << asked[0];
        EXPECT_NEAR(Segment(c.first).geometry.AsLineSeg()->length(), before, 1e-9);
    }
}

// After a refused value, named by its message, the panel shows the value the route kept, all of
// it selected so that the next keystroke types over it, and it no longer holds the refused text
// against the tracking. A line's length and an angle, in both languages.
TEST_F(ValuePanelTest, ARefusedValueGivesWayToTheValueKept) {
    BuildEditables();
    struct Case {
        bool angle;
        const char16_t* typed;
    };
    const Case cases[] = {{false, u"abc"}, {false, u"1e999"}, {false, u"0.001"}, {true, u"nan"},
                          {true, u"1e999"}, {true, u"0"}};
    for (LANGID language : {0x0409, 0x0419}) {
        trm::SetUiLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(language) + " " + trm::ToUtf8(std::u16string(c.typed)));
            State().mode = kModeEditDimensions;
            State().selection = c.angle ? m_key : RouteDimensionKey();
            State().currentIds[kPickedSegment] = c.angle ? -1 : m_corner.first;
            State().currentIds[kPreviousSegment] = -1;
            State().previousSelection = RouteDimensionKey();
            PipingCommandInspector::StartPass(Command());
            ASSERT_TRUE(PipingCommandInspector::ActOnDimensionPick(Command()));
            const std::string held = Text();
            trm::ClearEvents();
            Script("answer * ok");
            Type(Panel().edit, "5");
            SetWindowTextW(Panel().edit, c.typed);
            Type(Panel().edit, "enter");
            const std::vector<std::string> said = EventsOf("context");
            EXPECT_EQ(std::count_if(said.begin(), said.end(), [](const std::string& e) { return e.rfind("showMessage", 0) == 0; }), 1)
                << testing::PrintToString(said);
            EXPECT_EQ(Text(), held);
            EXPECT_EQ(SendMessageW(Panel().edit, EM_GETSEL, 0, 0), MAKELONG(0, held.size()));
            EXPECT_FALSE(Locked());
            EXPECT_NEAR(Segment(m_corner.first).geometry.AsLineSeg()->length(), 100.0, 1e-9);
        }
    }
    trm::SetUiLanguage(0x0409);
}

TEST_F(ValuePanelTest, TheTimerPreviewsOnceAfterThePause) {
    EditLine();
    ASSERT_TRUE(Panel().Show(true));
    SetWindowTextW(Panel().edit, u"120");
    EXPECT_EQ(Panel().timerId, Panel().timerEvent);
    SendMessageW(Panel().window, WM_TIMER, 55, 0);
    EXPECT_EQ(Panel().timerId, Panel().timerEvent);
    Script("clock +100\n");
    Driver().MonitorInput(trm::MonitorWait{u"Pick", {}});
    trm::PumpMessages();
    EXPECT_EQ(Panel().timerId, 0u);
}

// ---------------------------------------------------------------------------------------------
// Mode menu

class ValuePanelMenu : public ValuePanelTest {
protected:
    // Chooses a menu item through the drop-down arrow; the items the menu offered.
    std::vector<UINT> Choose(const char* item) {
        std::vector<UINT> offered;
        Driver().OnPopupMenu([&](const trm::MenuWait& menu) {
            for (const trm::MenuItemInfo& i : menu.items)
                offered.push_back(i.id);
            return static_cast<UINT>(std::atoi(item));
        });
        NMTOOLBARW note{};
        note.hdr.hwndFrom = Bar();
        note.hdr.idFrom = IDC_VP_TOOLBAR;
        note.hdr.code = TBN_DROPDOWN;
        note.iItem = ValuePanel::kEditModeButton;
        SendMessageW(Panel().window, WM_NOTIFY, IDC_VP_TOOLBAR, reinterpret_cast<LPARAM>(&note));
        return offered;
    }
};

TEST_F(ValuePanelMenu, AHalfTurnOffersOnlyTheOneSidedRadius) {
    BuildEditables();
    State().mode = kModeEditDimensions;
    State().currentIds[kPreviousSegment] = m_halfTurn;
    ASSERT_TRUE(Route().SetEditMode(2, m_halfTurn));
    EXPECT_EQ(Choose("14"), (std::vector<UINT>{14}));
    EXPECT_EQ(Route().GetEditMode(), 2);
    // A quarter turn offers both radius choices.
    State().currentIds[kPreviousSegment] = m_arc;
    ASSERT_TRUE(SetEditMode(1));
    EXPECT_EQ(Choose("14"), (std::vector<UINT>{11, 14}));
    EXPECT_EQ(Route().GetEditMode(), 2);
}

TEST_F(ValuePanelMenu, AngularChoicesFallBackToTheOtherSide) {
    BuildEditables();
    State().mode = kModeEditDimensions;
    State().previousSelection = m_key;
    RouteDimension dimension;
    ASSERT_TRUE(Route().GetDimension(m_key, dimension));
    const UINT sides = dimension.flags & 0x3F;
    // "Offset center point of corner" from edit mode 8 asks for 6, else 7; the other when refused.
    const struct {
        INT from;
        INT wanted, fallback;
    } cases[] = {{8, 6, 7}, {6, 7, 6}, {7, 7, 6}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.from);
        ASSERT_TRUE(SetEditMode(k.from));
        EXPECT_EQ(Choose("9"), (std::vector<UINT>{9, 10, 13}));
        const INT expected = (sides & (1u << (k.wanted - 6))) ? k.wanted
                             : (sides & (1u << (k.fallback - 6))) ? k.fallback : k.from;
        EXPECT_EQ(Route().GetEditMode(), expected);
        EXPECT_EQ(Panel().timerId, Panel().timerEvent);
    }
}

TEST_F(ValuePanelMenu, TheSplitModesOfferOnlyTheDynamicalChoiceWhichChangesNothing) {
    State().mode = kModeSeparateSegment;
    const INT editMode = Route().GetEditMode();
    EXPECT_EQ(Choose("12"), (std::vector<UINT>{12}));
    EXPECT_EQ(Route().GetEditMode(), editMode);
    EXPECT_EQ(Panel().timerId, 0u);
}

// ---------------------------------------------------------------------------------------------
// Pictures

TEST_F(RouteWizardTest, ValuePanelShowsInEnglishAndRussian) {
    StoredRoute();
    for (const auto& language : {std::pair<LANGID, const char*>{0x0409, "en"}, {0x0419, "ru"}}) {
        trm::SetUiLanguage(language.first);
        Open(kStepRouting);
        const Corner c = BuildCorner();
        State().mode = kModeEditDimensions;
        State().currentIds[kPickedSegment] = c.first;
        ASSERT_TRUE(m_wizard->ShowValueText(TrmStringW(u"100")));
        const HWND panel = m_wizard->Panel().window;
        trm::test::ExpectDialogPicture(panel, std::string("routevaluepanel_") + language.second);
        if (language.first == 0x0419) {
            EXPECT_EQ(WindowText(panel), "Линейный размер");
        }
        m_wizard->Destroy();
    }
}

}  // namespace
