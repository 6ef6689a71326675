// A route drawn point by point, as the piping command applies each step a person tracks on the
// routing page: a staircase of lines whose corners take bends, of 1,000, 2,000 and 4,000 points
// built first, then 200 more steps timed one by one. A step draws what it changed (its new
// elements and those beside them), so its time should hardly grow with the route.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "routing/routecmd.h"
#include "routing/routewiz.h"
#include "tmtyp/drawable.h"

namespace {

constexpr int kTimedSteps = 200;

// The wizard as the piping command asks it while the routing page is shown.
class RoutingPageWizard : public IPipingWizard {
public:
    bool IsVisible() override { return true; }
    HWND Window() override { return nullptr; }
    INT CurrentStep() override { return kStepRouting; }
    bool UpdateWarningButton() override { return false; }
    void RefreshHistoryButtons(bool, bool) override {}
    void RefreshRoutingPage(INT) override {}
    bool LockedText(INT, TrmStringW&) override { return false; }
    void Show(INT) override {}
    void Destroy() override {}
};

// A drawn object that keeps nothing: what is timed is the route's drawing, not a display's.
class BareDrawable : public ITmDrawable {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    trmWorkID getId() override { return m_id; }
    bool isAppended() override { return false; }
    HRESULT detach() override { return S_OK; }
    HRESULT show(bool) override { return S_OK; }
    HRESULT setGeometry(const trmGeomEntArray&) override { return S_OK; }
    INT getEntityCount() override { return 2; }
    HRESULT setColor(UINT) override { return S_OK; }
    HRESULT setHighlight(INT, bool) override { return S_OK; }

private:
    trmWorkID m_id = trmWorkID().Generate();
};

class BareDrawContext : public IRouteDrawContext {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = GuidEquals(iid, IID_IRouteDrawContext) || GuidEquals(iid, IID_IUnknown) ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT createDrawable(const trmGeomEntArray&, bool, ITmDrawable** out) override {
        m_drawables.push_back(std::make_unique<BareDrawable>());
        *out = m_drawables.back().get();
        return S_OK;
    }
    HRESULT findDrawable(const trmWorkID&, ITmDrawable** out) override {
        *out = nullptr;
        return E_FAIL;
    }
    HRESULT refreshView() override { return S_OK; }

private:
    std::vector<std::unique_ptr<BareDrawable>> m_drawables;
};

// The step to the staircase's n-th corner, one stair 100 wide and 100 high.
bool Stair(trmCmdPiping& command, int n) {
    const TmGePoint3d corner(100.0 * ((n + 1) / 2), 100.0 * (n / 2), 0.0);
    return command.TrackPoint(corner, TmGeVector3d(0, 0, -1), trmWorkID()) && command.ApplyTrackedStep();
}

void ScaleRouteDrawing(benchmark::State& state) {
    BareDrawContext context;
    RoutingPageWizard wizard;
    trmCmdPiping command;
    command.SetWizard(&wizard);
    command.Route().SetDrawContext(&context);
    command.Route().GetPipelineSettings().minSegmentLength = 5.0;
    command.Route().GetPipelineSettings().minBendRadius = 10.0;
    CompassState& compass = command.EditState();
    compass.mode = kModeSerialBuilding;
    compass.state2 = 0;
    compass.state3 = 1;
    compass.options[kBendingEnabled] = 1;
    command.SetBendRadius(20.0);
    command.UpdateSegmentPreview();
    // Each step past the first adds a bend and a line: two points.
    const int built = static_cast<int>(state.range(0)) / 2;
    int n = 1;
    for (; n <= built; ++n) {
        if (!Stair(command, n)) {
            state.SkipWithError("a step of the route was refused");
            return;
        }
    }
    for (auto _ : state) {
        if (!Stair(command, n++))
            state.SkipWithError("a timed step was refused");
    }
}
BENCHMARK(ScaleRouteDrawing)->Arg(1000)->Arg(2000)->Arg(4000)->Iterations(kTimedSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
