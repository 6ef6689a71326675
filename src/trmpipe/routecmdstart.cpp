// The piping command behind the route command: one command per request, with the route wizard
// its run talks to. Until the wizard windows are built, a run gets a stand-in of the routing
// page that offers its tools, Undo, Redo, Finish and Cancel as keywords of the mode prompt, so
// that a person at the terminal or a host script can build and edit a route.
#include "routecmd.h"

#include "routestart.h"
#include "tmtyp/context.h"
#include "tmtyp/monitor.h"

namespace {

// Keyword ids: the routing page's tool ids for the modes, and the page's own buttons.
constexpr INT kToolSerial = 1647;
constexpr INT kToolTurn = 1649;
constexpr INT kToolBranch = 1652;
constexpr INT kToolContinue = 1654;
constexpr INT kToolErase = 1662;
constexpr INT kToolMakeBending = 1750;
constexpr INT kToolRemoveBending = 1751;
constexpr INT kToolCombine = 1752;
constexpr INT kToolSeparate = 1754;
constexpr INT kButtonBending = 1247;
constexpr INT kButtonUndo = 1;
constexpr INT kButtonRedo = 2;
constexpr INT kButtonFinish = 3;
constexpr INT kButtonCancel = 4;
constexpr INT kButtonRadius = 5;
constexpr INT kTypedValue = -1;
constexpr INT kToolPlaneXY = 1061;
constexpr INT kToolAxisZ = 1066;
constexpr INT kButtonAlign = 6;
constexpr INT kButtonDisplay = 1723;

constexpr LPCWSTR kToolMenu =
    u"1;Route;1647\nSerial\nS;1649\nTurn\nT;1652\nBranch\nBR;1654\nContinue\nCO;1662\nErase\nE;1750\nBend\nB;"
    u"1751\nUnbend\nUN;1752\nCombine\nCM;1754\nSeparate\nSE;1247\nBending\nBE;5\nRadius\nR;1\nUndo\nZ;2\nRedo\n"
    u"Y;3\nFinish\nF;4\nCancel\nX;1061\nXY\nXY;1062\nXZ\nXZ;1063\nYZ\nYZ;1064\nAlongX\nAX;1065\nAlongY\nAY;"
    u"1066\nAlongZ\nAZ;6\nAlign\nAL;1723\nDisplay\nD;";

struct ToolMode {
    INT tool;
    INT mode;
};
constexpr ToolMode kToolModes[] = {
    {kToolSerial, kModeSerialBuilding},      {kToolTurn, kModeTurnAngle},
    {kToolBranch, kModeBranchSegment},       {kToolContinue, kModeContinueFromPoint},
    {kToolErase, kModeEraseSubroute},        {kToolMakeBending, kModeMakeBending},
    {kToolRemoveBending, kModeRemoveBending}, {kToolCombine, kModeCombineCollinear},
    {kToolSeparate, kModeSeparateSegment},
};

IEntityMonitor* PlatformMonitor() {
    return gpTmContext ? static_cast<IEntityMonitor*>(gpTmContext->getDrawContext()) : nullptr;
}

// The routing page as keywords of the mode prompt.
class KeywordRoutingPage final : public IPipingWizard {
public:
    explicit KeywordRoutingPage(trmCmdPiping& command) : m_command(command) {}

    bool IsVisible() override { return m_visible; }
    HWND Window() override { return gpTmContext->getMainWindow(); }
    INT CurrentStep() override { return m_step; }
    void UpdateWarningButton() override {}
    void RefreshHistoryButtons(bool, bool) override {}
    void RefreshRoutingPage(INT) override {}
    bool LockedText(INT, TrmStringW&) override { return false; }
    void Show(INT step) override {
        m_visible = true;
        m_step = step;
        if (IEntityMonitor* monitor = PlatformMonitor())
            monitor->setKeywords(0, kToolMenu);
    }
    void Destroy() override {
        m_visible = false;
        if (IEntityMonitor* monitor = PlatformMonitor())
            monitor->setKeywords(0, u"");
    }
    bool OnKeyword(INT id, LPCWSTR text) override;

private:
    bool OnPlaneOrAxisTool(INT id);

    trmCmdPiping& m_command;
    bool m_visible = false;
    bool m_awaitingRadius = false;
    INT m_step = 2;
};

bool KeywordRoutingPage::OnKeyword(INT id, LPCWSTR text) {
    if (id == kTypedValue && m_awaitingRadius) {
        m_awaitingRadius = false;
        m_command.SetBendRadius(ReadTypedNumber(TrmStringW(text)));
        return true;
    }
    for (const ToolMode& tool : kToolModes)
        if (tool.tool == id) {
            m_command.SwitchMode(tool.mode);
            m_command.Interrupt();
            return true;
        }
    if (id == kTypedValue)
        return m_command.ApplyTypedValue(ReadTypedNumber(TrmStringW(text)));
    if (id >= kToolPlaneXY && id <= kToolAxisZ)
        return OnPlaneOrAxisTool(id);
    switch (id) {
    case kButtonAlign: return m_command.AlignCompassToSegment(true);
    case kButtonDisplay: m_command.EditDisplaySettings(); return true;
    case kButtonBending: m_command.ToggleBending(); return true;
    case kButtonRadius: m_awaitingRadius = true; return true;
    case kButtonUndo: return m_command.Undo();
    case kButtonRedo: return m_command.Redo();
    case kButtonFinish: return m_command.FinishEditing();
    case kButtonCancel: return SUCCEEDED(m_command.CancelEditing());
    default: return false;
    }
}

// The plane tools choose the base plane, the axis tools the direction to build along; a tool
// chosen again switches its choice off.
bool KeywordRoutingPage::OnPlaneOrAxisTool(INT id) {
    CompassState& state = m_command.EditState();
    const bool plane = id < kToolPlaneXY + 3;
    INT& choice = plane ? state.state3 : state.state2;
    const INT chosen = plane ? id - kToolPlaneXY + 1 : id - kToolPlaneXY - 2;
    choice = choice == chosen ? 0 : chosen;
    m_command.UpdateSegmentPreview();
    m_command.UpdateCompass(true);
    m_command.Interrupt();
    return true;
}

void RunPipingBody(PipingStartArgs& request) {
    trmCmdPiping command;
    KeywordRoutingPage page(command);
    command.SetWizard(&page);
    {
        const ActivePipingScope active(command);
        command.Start(&request);
    }
    request.nextRouteId = command.Request().nextRouteId;
    request.tubeObjectId = command.Request().tubeObjectId;
    request.routeEntityId = command.Request().routeEntityId;
}

// A piping command that only loads a route and works on it, for the pipeline commander.
class CommandSession final : public IPipingSession {
public:
    TmRouteManager& RouteManager() override { return m_command.Route(); }
    CompassState& Compass() override { return m_command.EditState(); }
    HRESULT LoadRoute(ITrmStream* header, ITrmStream* geometry, ITrmStream* settings, ITrmStream* model,
                      ITrmStream* references) override {
        return m_command.LoadRoute(header, geometry, settings, model, references);
    }
    HRESULT LoadPipelineTables() override { return m_command.LoadPipelineTables(); }
    bool RefreshPipelineSettings() override { return m_command.SyncPipelineType(); }
    // The pipeline table entries belong to the fitting builders, which are not here yet.
    double GetPipelineKey() override { return 0.0; }
    INT FindPipelineEntry(double) override { return -1; }
    bool PrepareSketchLists(const TmGeMatrix3d& scale) override {
        SketchDiff& diff = m_command.Sketch();
        if (!m_command.Route().GetSketchRecords(diff.writtenPoints, diff.writtenSegments))
            return false;
        trmCmdPiping::ScaleSketchRecords(scale, diff.writtenPoints, diff.writtenSegments);
        diff.writtenPoints.Sort(true);
        diff.writtenSegments.Sort(true);
        return true;
    }
    HRESULT CommitToSketch() override { return m_command.CommitToSketch(); }
    bool ApplySegmentValue(INT segmentId, double value) override {
        return m_command.Route().ApplySegmentValue(segmentId, value);
    }
    bool RebuildPointLinks() override { return m_command.Route().RebuildPointLinks(); }
    bool BuildTubes() override { return !PipingFittings() || PipingFittings()->BuildTubes(m_command); }
    void LinkTubes() override {}
    void ApplyNewDiameter(bool) override {
        if (PipingFittings())
            PipingFittings()->ApplyNewDiameter(m_command);
    }
    void ApplyParametersToFittings() override {
        if (PipingFittings())
            PipingFittings()->ReapplyPipelineParameters(m_command);
    }

private:
    trmCmdPiping m_command;
};

IPipingSession* NewCommandSession() {
    return new CommandSession();
}

}  // namespace

void InstallPipingCommand() {
    if (!PipingFittings())
        SetPipingFittings(CatalogueFittings());
    SetPipingCommandBody(RunPipingBody);
    SetPipingSessionFactory(NewCommandSession);
}
