// The PDMS import on the plant-sized example (150 branches, about 6,000 parts): reading the
// file into branch records, beside pugixml alone parsing the same file, making the routes'
// points and segments of every branch, and the whole route build with the saving of every
// route entity in a document.
#include <benchmark/benchmark.h>

#include <fstream>
#include <pugixml.hpp>
#include <string>

#include "routecmd.h"
#include "routemgr.h"
#include "routeobj.h"
#include "routepdms.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "win/files.h"

namespace {

const std::string kPlantFile = std::string(TRM_SOURCE_DIR) + "/data/examples/pdms_plant.xml";

// The file read whole and parsed, as the import does, without making any record.
void PugixmlAlone(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(kPlantFile, std::ios::binary | std::ios::ate);
        std::string content(static_cast<size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(content.data(), static_cast<std::streamsize>(content.size()));
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(content.data(), content.size()));
    }
}
BENCHMARK(PugixmlAlone)->Unit(benchmark::kMillisecond);

void ImportParse(benchmark::State& state) {
    for (auto _ : state) {
        CTmPDMSTool tool;
        tool.fileName = trm::ToWindowsPath(kPlantFile).c_str();
        if (tool.Parse() != 1)
            state.SkipWithError("the plant file was not read");
        INT nodes = 0;
        for (INT i = 0; i < tool.branches.GetSize(); ++i)
            nodes += tool.branches.ElementAt(i).nodes.GetSize();
        state.counters["nodes"] = nodes;
    }
}
BENCHMARK(ImportParse)->Unit(benchmark::kMillisecond);

void ImportRouteGeometry(benchmark::State& state) {
    CTmPDMSTool tool;
    tool.fileName = trm::ToWindowsPath(kPlantFile).c_str();
    tool.Parse();
    for (auto _ : state) {
        for (INT i = 0; i < tool.branches.GetSize(); ++i) {
            PdmsBranch branch = tool.branches.ElementAt(i);
            TmRouteManager route;
            const PdmsFrame frame = ComputeBranchFrame(branch, tool.tolerance);
            route.SetCoordinateSystem(frame.origin, frame.x, frame.y, frame.z);
            benchmark::DoNotOptimize(BuildBranchGeometry(branch, route));
        }
    }
}
BENCHMARK(ImportRouteGeometry)->Unit(benchmark::kMillisecond);

// Every branch a saved weld-joint route of its own, in a fresh document each time.
void ImportBuildRoutes(benchmark::State& state) {
    gpTmObjManager->registerClass(CLSID_TmRouteEntity, CreateRouteEntity, u"Route", -1, nullptr, 0);
    SetPipingFittings(CatalogueFittings());
    CTmPDMSTool tool;
    tool.fileName = trm::ToWindowsPath(kPlantFile).c_str();
    tool.Parse();
    for (auto _ : state) {
        state.PauseTiming();
        gpTmDocManager->newDocument();
        state.ResumeTiming();
        const INT routes = tool.BuildRoutes();
        if (routes != tool.branches.GetSize())
            state.SkipWithError("not every branch became a route");
        state.counters["routes"] = routes;
    }
    SetPipingFittings(nullptr);
}
BENCHMARK(ImportBuildRoutes)->Unit(benchmark::kMillisecond);

}  // namespace
