// A route drawn point by point, as the piping command applies each step a person tracks on the
// routing page: a staircase of lines whose corners take bends, of 1,000, 2,000 and 4,000 points
// built first, then 200 more steps timed one by one. A step draws what it changed (its new
// elements and those beside them), so its time should hardly grow with the route.
#include <benchmark/benchmark.h>


#include "routing/routecmd.h"
#include "routing/routewiz.h"
#include "support/drawstubs.h"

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

// The step to the staircase's n-th corner, one stair 100 wide and 100 high.
bool Stair(trmCmdPiping& command, int n) {
    const TmGePoint3d corner(100.0 * ((n + 1) / 2), 100.0 * (n / 2), 0.0);
    return command.TrackPoint(corner, TmGeVector3d(0, 0, -1), trmWorkID()) && command.ApplyTrackedStep();
}

void ScaleRouteDrawing(benchmark::State& state) {
    benchsupport::BareDrawContext context;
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
