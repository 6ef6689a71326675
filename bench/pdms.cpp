// The PDMS import on the plant-sized example (150 branches, about 6,000 parts): pugixml alone
// parsing the file, the import's reading of it into branch records, the routes' points and
// segments, and the whole import as the host's command runs it (the file dialog answered, every
// branch a saved weld-joint route with its fittings and tubes built) with its phases timed apart.
// Then the plant as a document a person works on: imported, saved, closed and opened again, each
// step beside plain buffered file I/O of the document's own bytes. Last, the import, the save and
// the open over plants of 150 and 1,500 branches, whose times should grow in step with them.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "pipe/pipeexdata.h"
#include "pipestartup.h"
#include "routing/routecmd.h"
#include "route/routemgr.h"
#include "pdms/routepdms.h"
#include "tmtyp/document.h"
#include "win/files.h"
#include "win/hostidentity.h"
#include "win/module.h"
#include "win/eventlog.h"
#include "win/resource.h"
#include "win/resourcetable.h"
#include "win/script.h"
#include "win/userdriver.h"
#include "support/steady.h"

extern "C" const trm::ResourceTable* TrmModuleResources();

namespace {

const std::string kPlantFile = std::string(TRM_SOURCE_DIR) + "/data/examples/pdms_plant.xml";

// Freed memory stays with the process, so that every benchmark measures its own work and not the
// kernel handing out fresh pages again: without this, pugixml alone, whose whole heap is given
// back after each round, paid for page faults that the import, whose records keep the heap's top
// in use, did not.
const bool gHeapKept = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
}();

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The CPU time spent in the import's phases; the bench links the import's calls of them through
// the wrappers below (see CMakeLists.txt).
struct PhaseTimes {
    double parse = 0, catalogue = 0, pipes = 0;
};
PhaseTimes gPhases;

template <class Call>
auto Timed(double& total, Call call) {
    const double start = CpuSeconds();
    auto result = call();
    total += CpuSeconds() - start;
    return result;
}

}  // namespace

extern "C" {
INT __real__ZN11CTmPDMSTool5ParseEv(CTmPDMSTool* tool);
HRESULT __real__ZN12trmCmdPiping18LoadPipelineTablesEv(trmCmdPiping* command);
bool __real__ZN12trmCmdPiping10BuildPipesEv(trmCmdPiping* command);

INT __wrap__ZN11CTmPDMSTool5ParseEv(CTmPDMSTool* tool) {
    return Timed(gPhases.parse, [&] { return __real__ZN11CTmPDMSTool5ParseEv(tool); });
}
HRESULT __wrap__ZN12trmCmdPiping18LoadPipelineTablesEv(trmCmdPiping* command) {
    return Timed(gPhases.catalogue, [&] { return __real__ZN12trmCmdPiping18LoadPipelineTablesEv(command); });
}
bool __wrap__ZN12trmCmdPiping10BuildPipesEv(trmCmdPiping* command) {
    return Timed(gPhases.pipes, [&] { return __real__ZN12trmCmdPiping10BuildPipesEv(command); });
}
}

namespace {

// A file of this process's own in the temporary folder: benchmarks run side by side must not
// write over each other's files, read one another is still writing, or remove it.
std::string OwnTemporaryFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("trm_bench_" + std::to_string(getpid()) + "_" + name)).string();
}

// The plant files the process wrote, removed as it ends.
struct WrittenPlants {
    WrittenPlants() = default;
    WrittenPlants(const WrittenPlants&) = delete;
    WrittenPlants& operator=(const WrittenPlants&) = delete;
    ~WrittenPlants() {
        std::error_code ignored;
        for (const std::string& path : paths)
            std::filesystem::remove(path, ignored);
    }
    std::vector<std::string> paths;
};

// A plant of `branches` branches: the shipped one of 150, others written once per process by the
// generator that wrote it.
std::string PlantFile(INT branches) {
    if (branches == 150)
        return kPlantFile;
    const std::string path = OwnTemporaryFile("plant_" + std::to_string(branches) + ".xml");
    static WrittenPlants written;
    if (std::find(written.paths.begin(), written.paths.end(), path) != written.paths.end())
        return path;
    const std::string command = "python3 " + std::string(TRM_SOURCE_DIR) + "/tools/pdmsgen.py plant " + path + " " +
                                std::to_string(branches);
    if (std::system(command.c_str()) != 0)
        return std::string();
    written.paths.push_back(path);
    return path;
}

// The file read whole, as the import reads it.
std::string ReadPlantFile() {
    std::ifstream in(kPlantFile, std::ios::binary | std::ios::ate);
    std::string content(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    return content;
}

// The file read whole and parsed, as the import does, without making any record.
void PugixmlAlone(benchmark::State& state) {
    for (auto _ : state) {
        std::string content = ReadPlantFile();
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(content.data(), content.size()));
    }
}
BENCHMARK(PugixmlAlone)->Unit(benchmark::kMillisecond);

// What any reading through the parsed tree costs at the least: pugixml's parse, then every
// element's and attribute's name and every attribute's value looked at once, nothing kept.
void PugixmlWalkAlone(benchmark::State& state) {
    struct Visitor : pugi::xml_tree_walker {
        bool for_each(pugi::xml_node& node) override {
            seen += node.name()[0];
            for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
                 attribute = attribute.next_attribute())
                seen += attribute.name()[0] + attribute.value()[0];
            return true;
        }
        long seen = 0;
    };
    for (auto _ : state) {
        std::string content = ReadPlantFile();
        pugi::xml_document document;
        document.load_buffer(content.data(), content.size());
        Visitor visitor;
        document.traverse(visitor);
        benchmark::DoNotOptimize(visitor.seen);
    }
}
BENCHMARK(PugixmlWalkAlone)->Unit(benchmark::kMillisecond);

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

const char gAnchor = 0;

HRESULT CreatePipeRecords(ITRMPipeExDataManager** out) {
    return CreateIExDataManagerImpl(out);
}

// The platform as trmhost --host dwg starts it: the plug-in with its strings and its ex-data
// export for tube paths, started up as the host's loading of it does.
void StartDwgHost() {
    trm::ResetPlatform();
    trm::SetCurrentHost(trm::kDwgHost);
    trm::RegisterPlatformModule(u"TrmPipe.dll", &gAnchor,
                                {{"CreateIExDataManager", 0, reinterpret_cast<void*>(&CreatePipeRecords)}});
    trm::RegisterModuleResources(u"TrmPipe.dll", TrmModuleResources());
    PipeModuleInit();
}

INT CountRoutes() {
    DocViewRequest query(kDocViewDrawing, CLSID_TmRouteEntity);
    trmWorkIDArray ids;
    gpTmObjManager->getObjectsByClass(query, ids);
    return ids.GetSize();
}

// The routes of a document opened again (none when it did not come back whole), which is then
// closed.
INT CloseReopened(ITmDocument* opened, bool whole) {
    const INT routes = whole ? CountRoutes() : 0;
    if (opened) {
        gpTmDocManager->closeDocument(opened);
        opened->Release();
    }
    trm::ClearEvents();
    return routes;
}

// A fresh document with the plant imported as the host's command does it, its file dialog
// answered; the import's CPU time is added to `spent`.
ITmDocument* ImportIntoNewDocument(benchmark::State& state, trm::ScriptDriver& driver, double& spent,
                                   const std::string& plant = kPlantFile) {
    state.PauseTiming();
    ITmDocument* document = gpTmDocManager->newDocument();
    driver.Queue("file \"" + plant + "\"\n");
    state.ResumeTiming();
    Timed(spent, [] {
        RunImportPdms(TRMVariant());
        return 0;
    });
    return document;
}

// The plant imported once into a fresh document, which is closed: the warm-up, untimed.
void ImportUntimed(trm::ScriptDriver& driver, const std::string& plant) {
    ITmDocument* document = gpTmDocManager->newDocument();
    driver.Queue("file \"" + plant + "\"\n");
    RunImportPdms(TRMVariant());
    gpTmDocManager->closeDocument(document);
    trm::ClearEvents();
}

// The import's phases per round, of `whole` CPU seconds spent in all rounds.
void CountPhases(benchmark::State& state, double whole) {
    const double rounds = static_cast<double>(state.iterations());
    state.counters["parse_ms"] = gPhases.parse * 1e3 / rounds;
    state.counters["catalogue_ms"] = gPhases.catalogue * 1e3 / rounds;
    state.counters["pipes_ms"] = gPhases.pipes * 1e3 / rounds;
    state.counters["routes_ms"] = (whole - gPhases.parse - gPhases.pipes) * 1e3 / rounds;
}

// The host's "ImportPDMStubes" of `plant` (`branches` branches) on a fresh document each round,
// its file dialog answered with the plant file. The counters split the round's CPU time: reading
// the file, loading the catalogue, building the pipes; the rest of the route build is what remains
// of the whole. The plant is imported once untimed, and each round starts after other work, as
// closing the round before evicts more of the caches the larger the plant (support/steady.h).
void ImportRounds(benchmark::State& state, const std::string& plant, INT branches) {
    StartDwgHost();
    trm::ScriptDriver driver;
    trm::SetUserDriver(&driver);
    ImportUntimed(driver, plant);
    gPhases = PhaseTimes();
    double whole = 0;
    INT routes = 0;
    for (auto _ : state) {
        benchsupport::OtherWorkUntimed(state);
        ITmDocument* document = ImportIntoNewDocument(state, driver, whole, plant);
        state.PauseTiming();
        routes = CountRoutes();
        gpTmDocManager->closeDocument(document);
        trm::ClearEvents();
        state.ResumeTiming();
    }
    if (routes != branches)
        state.SkipWithError("not every branch became a route");
    state.counters["routes"] = routes;
    CountPhases(state, whole);
    trm::SetUserDriver(nullptr);
    PipeModuleUnInit();
}

void ImportWholeAsTheHostRunsIt(benchmark::State& state) {
    ImportRounds(state, kPlantFile, 150);
}
BENCHMARK(ImportWholeAsTheHostRunsIt)->Unit(benchmark::kMillisecond);

// The document's bytes written to a file and read back with plain buffered file I/O: what a save
// and an open cost at the least.
double WriteBytesPlainly(const std::string& path, const std::vector<char>& bytes) {
    double spent = 0;
    Timed(spent, [&] {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        return std::fclose(file);
    });
    return spent;
}

double ReadBytesPlainly(const std::string& path, std::vector<char>& bytes) {
    double spent = 0;
    Timed(spent, [&] {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        bytes.assign(static_cast<size_t>(std::filesystem::file_size(path)), '\0');
        const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return read;
    });
    return spent;
}

// The plant imported into a fresh document, which is saved, closed and opened again; the counters
// give each step's CPU time and the save and the open as ratios to writing and reading the file's
// bytes plainly in the same round.
void PlantDocumentSavedAndOpened(benchmark::State& state) {
    StartDwgHost();
    trm::ScriptDriver driver;
    trm::SetUserDriver(&driver);
    const std::string path = OwnTemporaryFile("plant.trmdoc");
    const std::string plainPath = path + ".plain";
    const TrmStringW windowsPath = trm::ToWindowsPath(path).c_str();
    double import = 0, save = 0, close = 0, open = 0, write = 0, read = 0;
    INT routes = 0;
    std::vector<char> bytes;
    for (auto _ : state) {
        ITmDocument* document = ImportIntoNewDocument(state, driver, import);
        const HRESULT saved = Timed(save, [&] { return gpTmDocManager->saveDocument(document, windowsPath); });
        Timed(close, [&] { return gpTmDocManager->closeDocument(document); });
        ITmDocument* opened = nullptr;
        const HRESULT reopened = Timed(open, [&] { return gpTmDocManager->openDocument(&opened, windowsPath, 0, 1); });
        state.PauseTiming();
        routes = CloseReopened(opened, reopened == S_OK && saved == S_OK);
        ReadBytesPlainly(path, bytes);
        write += WriteBytesPlainly(plainPath, bytes);
        read += ReadBytesPlainly(plainPath, bytes);
        state.ResumeTiming();
    }
    if (routes != 150)
        state.SkipWithError("the plant did not come back as saved");
    const double rounds = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["import_ms"] = import * 1e3 / rounds;
    state.counters["save_ms"] = save * 1e3 / rounds;
    state.counters["close_ms"] = close * 1e3 / rounds;
    state.counters["open_ms"] = open * 1e3 / rounds;
    state.counters["write_ms"] = write * 1e3 / rounds;
    state.counters["read_ms"] = read * 1e3 / rounds;
    state.counters["save_x"] = save / write;
    state.counters["open_x"] = open / read;
    std::filesystem::remove(path);
    std::filesystem::remove(plainPath);
    trm::SetUserDriver(nullptr);
    PipeModuleUnInit();
}
BENCHMARK(PlantDocumentSavedAndOpened)->Unit(benchmark::kMillisecond);

// The host's import of a plant of `range(0)` branches, as ImportWholeAsTheHostRunsIt.
void ScalePdmsImport(benchmark::State& state) {
    const auto branches = static_cast<INT>(state.range(0));
    ImportRounds(state, PlantFile(branches), branches);
}
BENCHMARK(ScalePdmsImport)->Arg(150)->Arg(1500)->Unit(benchmark::kMillisecond);

// The plant of `range(0)` branches imported into a fresh document, outside the time.
struct ImportedPlant {
    explicit ImportedPlant(benchmark::State& state)
        : branches(static_cast<INT>(state.range(0))),
          path(OwnTemporaryFile("scale.trmdoc")),
          windowsPath(trm::ToWindowsPath(path).c_str()) {
        StartDwgHost();
        trm::SetUserDriver(&driver);
        document = gpTmDocManager->newDocument();
        driver.Queue("file \"" + PlantFile(branches) + "\"\n");
        RunImportPdms(TRMVariant());
        trm::ClearEvents();
    }
    ~ImportedPlant() {
        if (document)
            gpTmDocManager->closeDocument(document);
        std::filesystem::remove(path);
        trm::ClearEvents();
        trm::SetUserDriver(nullptr);
        PipeModuleUnInit();
    }
    const INT branches;
    const std::string path;
    const TrmStringW windowsPath;
    trm::ScriptDriver driver;
    ITmDocument* document = nullptr;
};

// The plant is saved once untimed (support/steady.h); the timed saves follow one another.
void ScaleDocumentSave(benchmark::State& state) {
    ImportedPlant plant(state);
    if (CountRoutes() != plant.branches)
        state.SkipWithError("not every branch became a route");
    gpTmDocManager->saveDocument(plant.document, plant.windowsPath);
    for (auto _ : state)
        if (gpTmDocManager->saveDocument(plant.document, plant.windowsPath) != S_OK)
            state.SkipWithError("the plant was not saved");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(plant.path));
}
BENCHMARK(ScaleDocumentSave)->Arg(150)->Arg(1500)->Unit(benchmark::kMillisecond);

// The plant is opened once untimed, and each open starts after other work, as closing the open
// before evicts more of the caches the larger the plant (support/steady.h).
void ScaleDocumentOpen(benchmark::State& state) {
    ImportedPlant plant(state);
    HRESULT saved = gpTmDocManager->saveDocument(plant.document, plant.windowsPath);
    gpTmDocManager->closeDocument(plant.document);
    plant.document = nullptr;
    ITmDocument* warmUp = nullptr;
    gpTmDocManager->openDocument(&warmUp, plant.windowsPath, 0, 1);
    CloseReopened(warmUp, false);
    INT routes = 0;
    for (auto _ : state) {
        benchsupport::OtherWorkUntimed(state);
        ITmDocument* opened = nullptr;
        const HRESULT reopened = gpTmDocManager->openDocument(&opened, plant.windowsPath, 0, 1);
        state.PauseTiming();
        routes = CloseReopened(opened, saved == S_OK && reopened == S_OK);
        state.ResumeTiming();
    }
    if (routes != plant.branches)
        state.SkipWithError("the plant did not come back as saved");
}
BENCHMARK(ScaleDocumentOpen)->Arg(150)->Arg(1500)->Unit(benchmark::kMillisecond);

}  // namespace
