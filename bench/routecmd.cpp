// The piping command on a route of 1,000 points: one tracked cursor move in the busiest building
// modes (two axes, two lines and two automatic bends; and the same dragged along a target's axis
// with the preview display redrawn), and the commit that writes the route's five streams and its
// drawable geometry into its entity.
#include <benchmark/benchmark.h>

#include "routing/routecmd.h"
#include "tmtyp/document.h"

namespace {

constexpr int kSteps = 999;

// A zigzag of 100-long steps along X and Y, built as the user would: one applied step each.
void BuildRoute(trmCmdPiping& command) {
    CompassState& state = command.EditState();
    state.mode = kModeSerialBuilding;
    state.state2 = 0;
    state.state3 = 1;
    command.UpdateSegmentPreview();
    TmRouteManager& route = command.Route();
    TmRoutePoint start;
    start.SetPosition(TmGePoint3d());
    route.AddPoint(start);
    INT previous = start.id;
    for (int i = 1; i <= kSteps; ++i) {
        TmRoutePoint point;
        point.SetPosition(TmGePoint3d(100.0 * ((i + 1) / 2), 100.0 * (i / 2), 0.0));
        route.AddPoint(point);
        TmRoutePoint from;
        route.GetPoint(previous, from);
        TmRouteSegment line;
        line.geometry.SetLineSeg(TmGeLineSeg3d(from.Position(), point.Position()));
        line.startPointId = previous;
        line.endPointId = point.id;
        route.AddSegment(line);
        state.currentIds[kCurrentPoint] = point.id;
        state.currentIds[kCurrentSegment] = line.id;
        state.geometry0 = line.geometry;
        state.origin = point.Position();
        previous = point.id;
    }
    route.ClearHistory();
}

void BM_TrackedMoveTwoAxesWithBends(benchmark::State& state) {
    trmCmdPiping command;
    BuildRoute(command);
    CompassState& compass = command.EditState();
    compass.state2 = 4;
    compass.options[kBendingEnabled] = 1;
    command.SetBendRadius(10.0);
    command.UpdateSegmentPreview();
    const TmGePoint3d origin = compass.origin;
    double offset = 0.0;
    for (auto _ : state) {
        const TmGePoint3d cursor = origin + TmGeVector3d(150.0 + offset, 120.0, 40.0);
        benchmark::DoNotOptimize(command.TrackPoint(cursor, TmGeVector3d(0, 0, -1), trmWorkID()));
        offset = offset > 50.0 ? 0.0 : offset + 1.0;
    }
    state.counters["points"] = command.Route().GetGeometry().points.GetCount();
}
BENCHMARK(BM_TrackedMoveTwoAxesWithBends)->Unit(benchmark::kMicrosecond);

// The move along a target's axis line: the guide, the value text, the two-axis preview with its
// bends and the redraw of the temporary display, per cursor move.
void BM_TrackedMoveAlongTargetAxis(benchmark::State& state) {
    ITmDocument* document = gpTmDocManager->newDocument();
    trmCmdPiping command;
    BuildRoute(command);
    if (command.CreateGraphics() != S_OK) {
        state.SkipWithError("no preview display");
        return;
    }
    CompassState& compass = command.EditState();
    compass.mode = kModeBuildToPoint;
    PipeGeometryItem target;
    target.geometry.SetArc(TmGeCircArc3d(compass.origin + TmGeVector3d(300, 300, 0), TmGeVector3d(0, 0, 1), 10.0));
    BYTE accept = 1;
    command.OnMonitorInput(&target, &accept, nullptr);
    command.SwitchMode(kModeMoveAlongAxis);
    compass.state2 = 4;
    compass.options[kBendingEnabled] = 1;
    command.SetBendRadius(10.0);
    command.UpdateSegmentPreview();
    PipeGeometryItem input;
    input.objectId = command.PreviewItem(kItemGuideLine1)->getId();
    double offset = 0.0;
    for (auto _ : state) {
        input.cursorPoint = compass.origin + TmGeVector3d(300, 250, 40.0 + offset);
        benchmark::DoNotOptimize(command.OnMonitorInput(&input, &accept, nullptr));
        offset = offset > 50.0 ? 0.0 : offset + 1.0;
    }
    state.counters["points"] = command.Route().GetGeometry().points.GetCount();
    command.ClearGraphics();
    gpTmDocManager->closeDocument(document);
}
BENCHMARK(BM_TrackedMoveAlongTargetAxis)->Unit(benchmark::kMicrosecond);

void BM_CommitIntoEntity(benchmark::State& state) {
    trmCmdPiping command;
    BuildRoute(command);
    ITmObject* entity = nullptr;
    CreateRouteEntity(&entity);
    command.AttachRouteEntity(entity);
    for (auto _ : state)
        benchmark::DoNotOptimize(command.CommitRun());
    command.AttachRouteEntity(nullptr);
    entity->Release();
    state.counters["points"] = command.Route().GetGeometry().points.GetCount();
}
BENCHMARK(BM_CommitIntoEntity)->Unit(benchmark::kMillisecond);

}  // namespace
