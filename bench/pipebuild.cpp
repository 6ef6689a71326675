// Building the pipes of a route of 200 points: a main line of 100 points with a branch at each,
// so that 98 tees stand at its junctions and 199 tubes run between them and the route's ends.
// Each iteration builds on a fresh command and document, as the wizard's button does once.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <memory>

#include "fitcatalog.h"
#include "pipestartup.h"
#include "routecmd.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "win/hostidentity.h"
#include "win/module.h"
#include "win/eventlog.h"

namespace {

constexpr int kMainPoints = 100;
const char gAnchor = 0;
const double kWeldTube = std::bit_cast<double>(std::uint64_t{0x52645C4596D2EF80});
const double kWeldTee = std::bit_cast<double>(std::uint64_t{0x42B1593E995E1003});

void StartPlatform() {
    ResetPlatform();
    trm::RegisterPlatformModule(u"TrmPipe.dll", &gAnchor, {});
    trm::SetCurrentHost(trm::kInventorHost);
    gPartSelections = new PartSelectionTable;
    gPartChoices = new PartChoiceTable;
    gConnectionTypes = new FittingCatalogueCache;
}

void StopPlatform() {
    delete gPartSelections;
    delete gPartChoices;
    delete gConnectionTypes;
    gPartSelections = nullptr;
    gPartChoices = nullptr;
    gConnectionTypes = nullptr;
}

// The weld-joint pipeline with the tee chosen for its junctions.
bool PreparePipeline(trmCmdPiping& command) {
    TrmArray<PipelineSettings> types;
    if (command.Catalogue().Load(&types) != S_OK)
        return false;
    PipelineSettings& settings = command.Route().GetPipelineSettings();
    for (INT i = 0; i < types.GetSize(); ++i)
        if (types.GetAt(i).kind == kWeldJoint)
            settings = types.GetAt(i);
    settings.B = 57;
    settings.s = 3.5;
    for (INT c = 0; c < settings.categories.GetSize(); ++c) {
        FittingCategory& category = settings.categories.ElementAt(c);
        for (INT r = 0; r < category.references.GetSize(); ++r) {
            FittingReference& row = category.references.ElementAt(r);
            row.kind = category.code == 3 ? (row.value == kWeldTee ? 1 : 0) : row.kind;
        }
    }
    return command.FindPipelineEntry(kWeldTube) >= 0 && command.LoadPartChoice(kWeldTee, 3, false) >= 0;
}

void BuildComb(TmRouteManager& route) {
    INT previous = -1;
    for (int i = 0; i < kMainPoints; ++i) {
        TmRoutePoint main, branch;
        main.SetPosition(TmGePoint3d(400.0 * i, 0.0, 0.0));
        branch.SetPosition(TmGePoint3d(400.0 * i, 300.0, 0.0));
        route.AddPoint(main);
        route.AddPoint(branch);
        TmRouteSegment up;
        up.geometry.SetLineSeg(TmGeLineSeg3d(main.Position(), branch.Position()));
        up.startPointId = main.id;
        up.endPointId = branch.id;
        route.AddSegment(up);
        if (previous != -1) {
            TmRoutePoint from;
            route.GetPoint(previous, from);
            TmRouteSegment line;
            line.geometry.SetLineSeg(TmGeLineSeg3d(from.Position(), main.Position()));
            line.startPointId = previous;
            line.endPointId = main.id;
            route.AddSegment(line);
        }
        previous = main.id;
    }
}

void BuildPipesOf200Points(benchmark::State& state) {
    StartPlatform();
    for (auto _ : state) {
        state.PauseTiming();
        ITmDocument* document = gpTmDocManager->newDocument();
        document->setModelDocument(true);
        auto command = std::make_unique<trmCmdPiping>();
        const bool ready = PreparePipeline(*command);
        BuildComb(command->Route());
        command->Route().ClearHistory();
        state.ResumeTiming();
        if (!ready || !command->BuildPipes())
            state.SkipWithError("the pipes were not built");
        state.PauseTiming();
        state.counters["tubes"] = command->Route().GetReferences().tubes.GetCount();
        command.reset();
        gpTmDocManager->closeDocument(document);
        state.ResumeTiming();
    }
    StopPlatform();
}
BENCHMARK(BuildPipesOf200Points)->Unit(benchmark::kMillisecond);

}  // namespace
