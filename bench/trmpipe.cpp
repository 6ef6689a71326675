// The route model on a route of 10,000 points and 9,999 segments in a chain: building it in
// one transaction, undoing and redoing that step, and saving and loading the five streams.
#include <benchmark/benchmark.h>

#include <memory>

#include "routemgr.h"

namespace {

constexpr int kPoints = 10000;

TmStreamHolder NewStream() {
    ITrmStream* stream = nullptr;
    trmCreateStream(&stream, 0);
    TmStreamHolder holder;
    holder = stream;
    stream->Release();
    return holder;
}

// Builds the chain inside one transaction and commits it.
void BuildRoute(TmRouteManager& route) {
    const CompassState state;
    route.BeginEdit(state, false);
    INT previous = -1;
    TmGePoint3d previousPosition;
    for (int i = 0; i < kPoints; ++i) {
        TmRoutePoint point;
        point.SetPosition(TmGePoint3d(10.0 * i, (i % 2) * 5.0, 0.0));
        route.AddPoint(point);
        if (previous != -1) {
            TmRouteSegment segment;
            segment.geometry.SetLineSeg(TmGeLineSeg3d(previousPosition, point.Position()));
            segment.startPointId = previous;
            segment.endPointId = point.id;
            route.AddSegment(segment);
        }
        previous = point.id;
        previousPosition = point.Position();
    }
    route.CommitEdit();
}

void BuildInOneTransaction(benchmark::State& state) {
    for (auto _ : state) {
        auto route = std::make_unique<TmRouteManager>();
        BuildRoute(*route);
        benchmark::DoNotOptimize(route->GetHistorySize());
        state.PauseTiming();
        route.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BuildInOneTransaction)->Unit(benchmark::kMillisecond);

void UndoAndRedo(benchmark::State& state) {
    TmRouteManager route;
    BuildRoute(route);
    const CompassState compass;
    for (auto _ : state) {
        route.Undo(compass);
        route.Redo(compass);
    }
}
BENCHMARK(UndoAndRedo)->Unit(benchmark::kMillisecond);

void SaveFiveStreams(benchmark::State& state) {
    TmRouteManager route;
    BuildRoute(route);
    for (auto _ : state) {
        TmStreamHolder streams[5] = {NewStream(), NewStream(), NewStream(), NewStream(), NewStream()};
        trmGeomEntArray drawables;
        route.SaveHeader(streams[0]);
        route.SaveGeometry(streams[1], drawables);
        route.SaveSettings(streams[2]);
        route.SaveModel(streams[3]);
        route.SaveReferences(streams[4]);
    }
}
BENCHMARK(SaveFiveStreams)->Unit(benchmark::kMillisecond);

void LoadFiveStreams(benchmark::State& state) {
    TmRouteManager route;
    BuildRoute(route);
    TmStreamHolder streams[5] = {NewStream(), NewStream(), NewStream(), NewStream(), NewStream()};
    trmGeomEntArray drawables;
    route.SaveHeader(streams[0]);
    route.SaveGeometry(streams[1], drawables);
    route.SaveSettings(streams[2]);
    route.SaveModel(streams[3]);
    route.SaveReferences(streams[4]);
    for (auto _ : state) {
        TmRouteManager loaded;
        loaded.LoadHeader(streams[0]);
        loaded.LoadGeometry(streams[1]);
        loaded.LoadSettings(streams[2]);
        loaded.LoadModel(streams[3]);
        loaded.LoadReferences(streams[4]);
        benchmark::DoNotOptimize(loaded.IsEmpty());
    }
}
BENCHMARK(LoadFiveStreams)->Unit(benchmark::kMillisecond);

}  // namespace
