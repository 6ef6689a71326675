// Helpers of the piping command tests: a command on a drawing context that keeps what it draws,
// a wizard double that answers the command's questions and counts its refreshes, and builders
// of small routes in the command's route model.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "route/routeedit_test_support.h"
#include "routing/routecmd.h"
#include "routing/routeparser.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/objmanager.h"
#include "trmstdfunc.h"
#include "trmtest/dialogscript.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/hostidentity.h"
#include "win/window.h"

// The mode loop's steps before a prompt and on a pick, reached without a prompt.
class PipingCommandInspector {
public:
    static void InsertFittingAt(trmCmdPiping& command, INT mode) { command.InsertFittingAt(mode); }
    static void ActOnMovePick(trmCmdPiping& command) { command.ActOnMovePick(); }
    static bool ActOnDimensionPick(trmCmdPiping& command) { return command.ActOnDimensionPick(true); }
    static void BeforePrompt(trmCmdPiping& command, INT mode) { command.BeforePrompt(mode); }
    // A pass of the mode loop starts uninterrupted.
    static void StartPass(trmCmdPiping& command) { command.m_interrupted = 0; }
    static bool LockedValue(trmCmdPiping& command, INT lock, double& value) { return command.LockedValue(lock, value); }
    static double BendRadius(trmCmdPiping& command) { return command.m_bendRadius; }
};

namespace routecmdtest {

// The route wizard as the piping command sees it.
class FakeWizard : public IPipingWizard {
public:
    bool IsVisible() override { return visible; }
    HWND Window() override { return window; }
    INT CurrentStep() override { return step; }
    bool UpdateWarningButton() override {
        ++warningUpdates;
        return warningShown;
    }
    void RefreshHistoryButtons(bool undo, bool redo) override {
        canUndo = undo;
        canRedo = redo;
    }
    void RefreshRoutingPage(INT mode) override {
        refreshedMode = mode;
        // The routing page's mode switch may take the value panel down.
        if (hidePanelOnRefresh && valuePanel)
            ShowWindow(valuePanel, SW_HIDE);
    }
    bool LockedText(INT button, TrmStringW& text) override {
        const auto found = locks.find(button);
        if (found == locks.end())
            return false;
        text = TrmStringW(found->second.c_str());
        return true;
    }

    void ShowTrackedValues(const TmGeVector3d& coordinates, double distance, double angle) override {
        tracked = {coordinates.x, coordinates.y, coordinates.z, distance, angle};
    }
    void Show(INT shownStep) override {
        visible = true;
        shownAt = shownStep;
    }
    void Destroy() override { visible = false; }
    bool ToolEnabled(INT id) override { return !disabled.contains(id); }
    bool ToolPressed(INT id) override { return pressed.contains(id); }
    bool ToolsGrouped(INT) override { return grouped; }
    void PressTool(INT id, bool on) override {
        if (on)
            pressed.insert(id);
        else
            pressed.erase(id);
    }
    void RunTool(INT id) override { ran.push_back(id); }
    bool ShowValueText(const TrmStringW& text) override {
        valueText = std::u16string(text.GetString());
        valueShown = true;
        return true;
    }
    void HideValuePanel() override { valueShown = false; }
    HWND ValuePanelWindow() const override { return valuePanel; }

    std::map<INT, std::u16string> locks;
    std::set<INT> disabled;
    std::set<INT> pressed;
    bool grouped = false;
    std::vector<INT> ran;
    std::u16string valueText;
    // X, Y, Z, distance and angle as the routing page was last given them.
    std::vector<double> tracked;
    bool valueShown = false;
    INT shownAt = -1;
    HWND valuePanel = nullptr;
    bool hidePanelOnRefresh = false;

    bool visible = true;
    HWND window = nullptr;
    INT step = 3;
    INT warningUpdates = 0;
    bool warningShown = false;
    bool canUndo = false;
    bool canRedo = false;
    INT refreshedMode = -1;
};

// A new route entity of the active document holding `route`.
inline trmWorkID StoreRoute(TmRouteManager& route) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmRouteEntity);
    EXPECT_TRUE(SUCCEEDED(gpTmObjManager->updateObject(object, 0)));
    TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(object.p));
    TmStreamHolder streams[5];
    trmGeomEntArray drawables;
    for (TmStreamHolder& stream : streams)
        stream = routetest::NewStream();
    EXPECT_EQ(route.SaveHeader(streams[0]), S_OK);
    EXPECT_EQ(route.SaveGeometry(streams[1], drawables), S_OK);
    EXPECT_EQ(route.SaveSettings(streams[2]), S_OK);
    EXPECT_EQ(route.SaveModel(streams[3]), S_OK);
    EXPECT_EQ(route.SaveReferences(streams[4]), S_OK);
    entity->SetHeaderStream(streams[0]);
    entity->SetGeometryStream(streams[1]);
    entity->SetSettingsStream(streams[2]);
    entity->SetModelStream(streams[3]);
    entity->SetReferencesStream(streams[4]);
    return object->getWorkID();
}

class PipingCommandTest : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // The module with the function that the route tube's script calls when the route
        // builds it, as the module's start-up registers it.
        static const char anchor = 0;
        trm::RegisterPlatformModule(u"TrmPipe.dll", &anchor,
                                    {{"URP_MakeParameters", 0, reinterpret_cast<void*>(&RouteMakeParameters)}});
        trm::RegisterModuleResources(u"TrmPipe.dll", TrmModuleResources());
        RegisterParserFunction(u"URP_MakeParameters", u"URP_MakeParameters", u"TrmPipe.dll");
        // The host with a 3D sketch, on a model document: where routes are built.
        trm::SetCurrentHost(trm::kInventorHost);
        Document()->setModelDocument(true);
        gpTmObjManager->registerClass(CLSID_TmRouteEntity, CreateRouteEntity, u"Route", -1, nullptr, 0);
        m_command = std::make_unique<trmCmdPiping>();
        m_command->SetWizard(&m_wizard);
        Route().SetDrawContext(&m_context);
        PipelineSettings& settings = Route().GetPipelineSettings();
        settings.minSegmentLength = 5.0;
        settings.minBendRadius = 10.0;
    }
    void TearDown() override {
        m_command.reset();
        DocumentTest::TearDown();
    }

    trmCmdPiping& Command() { return *m_command; }
    TmRouteManager& Route() { return m_command->Route(); }
    CompassState& State() { return m_command->EditState(); }

    INT Point(double x, double y, double z = 0.0, UINT flags = 0) {
        return routetest::AddPoint(Route(), x, y, z, flags);
    }
    INT Line(INT from, INT to, UINT flags = 0) { return routetest::AddLine(Route(), from, to, flags); }
    TmGePoint3d Position(INT id) {
        TmRoutePoint point;
        EXPECT_TRUE(Route().GetPoint(id, point));
        return point.Position();
    }
    TmRouteSegment Segment(INT id) {
        TmRouteSegment segment;
        EXPECT_TRUE(Route().GetSegment(id, segment));
        return segment;
    }
    bool HasPoint(INT id) {
        TmRoutePoint point;
        return Route().GetPoint(id, point);
    }
    bool HasSegment(INT id) {
        TmRouteSegment segment;
        return Route().GetSegment(id, segment);
    }
    std::string Tables() { return routetest::DescribeTables(Route()); }

    // An L of two lines: (0,0) - (100,0) - (100,100); the ids in route order.
    struct Corner {
        INT start, corner, end, first, second;
    };
    Corner BuildCorner() {
        Corner c{};
        c.start = Point(0, 0);
        c.corner = Point(100, 0);
        c.end = Point(100, 100);
        c.first = Line(c.start, c.corner);
        c.second = Line(c.corner, c.end);
        Route().ClearHistory();
        return c;
    }

    routeedit::KeepingDrawContext m_context;
    FakeWizard m_wizard;
    std::unique_ptr<trmCmdPiping> m_command;
};

// A played example's dialog pictures turned into checks of what they show: each picture of a
// dialog block calls `check` with the dialog and the picture's name (its file name in
// build/demo, without ".png").
using PictureCheck = std::function<void(HWND dialog, const std::string& name)>;
inline void CheckPicturesInstead(std::vector<trm::ScriptAction>& actions, const PictureCheck& check,
                                 UINT dialog = 0) {
    for (trm::ScriptAction& action : actions) {
        if (action.kind == trm::ScriptAction::Kind::Dialog) {
            CheckPicturesInstead(action.body, check, action.number);
            continue;
        }
        const std::size_t at = action.source.find("build/demo/");
        if (action.kind != trm::ScriptAction::Kind::Window || at == std::string::npos)
            continue;
        const std::string name = action.source.substr(at + 11, action.source.find(".png") - at - 11);
        action.kind = trm::ScriptAction::Kind::Callback;
        action.onWindow = [dialog, name, check](trm::IDriverTarget&) { check(trm::test::FindDialog(dialog), name); };
    }
}

// What an entity draws, through the recording drawing context.
inline std::vector<TmDrawnItem> DrawingOf(ITmObject* object) {
    ITmGraphics* graphics = nullptr;
    EXPECT_EQ(trm::CreateRecordingGraphics(&graphics), S_OK);
    auto* entity = dynamic_cast<ITmEntity*>(object);
    EXPECT_TRUE(entity && entity->Draw(graphics) == S_OK);
    std::vector<TmDrawnItem> drawn = graphics->drawn();
    graphics->Release();
    return drawn;
}

// Whether a control of the dialog (at any depth: a page's control inside its page) draws the
// text, painted afresh.
inline HWND ControlAnyDepth(HWND parent, int id) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        if (GetDlgCtrlID(child) == id)
            return child;
        if (HWND deep = ControlAnyDepth(child, id))
            return deep;
    }
    return nullptr;
}
inline bool ControlShows(HWND dialog, int id, std::u16string_view text) {
    const HWND control = ControlAnyDepth(dialog, id);
    if (!control)
        return false;
    InvalidateRect(control, nullptr, TRUE);
    UpdateWindow(control);
    const trm::DisplayList* picture = trm::WindowPicture(control);
    return picture && std::any_of(picture->begin(), picture->end(), [&](const trm::DrawItem& item) {
               return item.kind == trm::DrawItem::Kind::Text && item.text == text;
           });
}

}  // namespace routecmdtest
