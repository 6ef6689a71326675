// One parametric pipe with a 21-point path (a zigzag of 19 bends, version-3 record): reading
// its path, converting it to the point-and-radius form, re-fitting its end and drawing it.
#include <benchmark/benchmark.h>

#include "pipe/pipetools.h"
#include "route/pipeoptions.h"
#include "tmtyp/objmanager.h"
#include "win/module.h"

namespace {

// Builds a zigzag pipe part, stores its path on it as a record, and times the steps that work from
// that record. MakePipe runs once per benchmark, outside the loop, and sets the process-wide host
// and pipe options before it creates the part. OpenPipe then attaches fresh tools to the part; the
// path is not in them until ReadPath is called. The number of points is odd so that the last one,
// index 20, falls back on y = 0 and meets the end point given to the part.
constexpr int kPoints = 21;
const char gAnchor = 0;

HRESULT CreateManager(ITRMPipeExDataManager** out) {
    return CreateIExDataManagerImpl(out);
}

void SetParam(ITmIfaceEB98CA4F& part, LPCWSTR name, double value) {
    TmParamItem item;
    item.SetName(name);
    item.SetDouble(value);
    part.setParam(item);
}

void SetText(ITmIfaceEB98CA4F& part, LPCWSTR name, LPCWSTR text) {
    TmParamItem item;
    item.SetName(name);
    item.SetText(text);
    part.setParam(item);
}

// The pipe part with its record written once.
PipePart MakePipe() {
    // The static's initialiser runs once per process, so later calls of MakePipe do not register
    // the module again.
    static const bool registered = [] {
        trm::RegisterPlatformModule(u"TrmPipe.dll", &gAnchor,
                                    {{"CreateIExDataManager", 0, reinterpret_cast<void*>(&CreateManager)}});
        return true;
    }();
    (void)registered;
    gHostKind = 1;
    gHostFlavour = 0x1000;
    gPipeOptions.RminToDn = gPipeOptions.LminToDn = 2.0;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    PipePart part(static_cast<IUnknown*>(object.Get()));
    SetText(*part, u"strTheName", u"PipeWithExternalCone");
    SetText(*part, u"strTheType", u"Pipe");
    SetText(*part, u"strTheSubType", u"Round");
    SetParam(*part, u"rDn", 10);
    SetParam(*part, u"rW", 1);
    SetParam(*part, u"rD", 14);
    TmParamItem end;
    end.SetName(u"pntEnd");
    // The same place as the last path point: 100 * 20 = 2000 along x, with y = 0.
    end.SetPoint(TmGePoint3d(100.0 * (kPoints - 1), 0, 0));
    part->setParam(end);
    TmParamItem direction;
    direction.SetName(u"vecEnd");
    // Points from the end back into the pipe, along the last leg from (2000, 0) to (1900, 100).
    direction.vector = TmGeVector3d(-1, 1, 0).normal();
    direction.kind = kTmParamVector;
    part->setParam(direction);
    // The x axis follows the first leg, from (0, 0) to (100, 100).
    part->xAxis = TmGeVector3d(1, 1, 0).normal();
    part->yAxis = part->xAxis.perpVector();
    part->viewName = u"Front";
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(part));
    tools->InitCoordSystem();
    tools->LoadPipeParameters();
    for (int i = 0; i < kPoints; ++i) {
        TmPathPointM1 entry;
        entry.x = 100.0 * i;
        entry.y = (i % 2) * 100.0;
        // The two ends have no bend. Legs are about 141 long and meet at right angles, so a radius
        // of 30 takes 30 from each side of a bend and leaves a straight piece between arcs.
        entry.radius = i == 0 || i == kPoints - 1 ? 0.0 : 30.0;
        tools->m_PathM1.Add(entry);
    }
    // The path is entered as points and radii but written in the M2 form, so the conversion has to
    // come before WritePath.
    tools->m_pExDataMgr->ConvertM1ToM2(&tools->m_PathM1, &tools->m_PathM2);
    tools->WritePath(kWritePathM2, kFormM2);
    return part;
}

// Repeats the set-up order of MakePipe: coordinate system first, then the pipe's parameters.
TObjPtr<CManipulationTools> OpenPipe(const PipePart& part) {
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(part));
    tools->InitCoordSystem();
    tools->LoadPipeParameters();
    return tools;
}

void ReadPath(benchmark::State& state) {
    const PipePart part = MakePipe();
    for (auto _ : state) {
        // New tools every round, so the time covers opening the pipe as well as reading its path.
        TObjPtr<CManipulationTools> tools = OpenPipe(part);
        benchmark::DoNotOptimize(tools->ReadPath());
    }
}
BENCHMARK(ReadPath)->Unit(benchmark::kMicrosecond);

void ConvertToPoints(benchmark::State& state) {
    const PipePart part = MakePipe();
    TObjPtr<CManipulationTools> tools = OpenPipe(part);
    // Fills m_PathM2, the input of the conversion below; read once, it stays out of the timing.
    tools->ReadPath();
    TrmArray<TmPathPointM1> points;
    for (auto _ : state)
        benchmark::DoNotOptimize(tools->m_pExDataMgr->ConvertM2ToM1(&tools->m_PathM2, &points));
    state.counters["points"] = points.GetSize();
}
BENCHMARK(ConvertToPoints)->Unit(benchmark::kMicrosecond);

void Draw(benchmark::State& state) {
    const PipePart part = MakePipe();
    TObjPtr<CManipulationTools> tools = OpenPipe(part);
    tools->ReadPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(tools->BuildGraphics(0));
    // The drawing ends up on the part, not in the tools, so the count is taken from there.
    state.counters["elements"] = part->drawGeometry.GetSize();
}
BENCHMARK(Draw)->Unit(benchmark::kMicrosecond);

// The whole road of one pipe whose end was moved: open, read, convert, and re-fit the end,
// which on a DWG-type host also redraws the pipe and writes its record.
void ReadConvertRebuildDraw(benchmark::State& state) {
    const PipePart part = MakePipe();
    // Equal to the end and direction MakePipe stored, so every round asks for the same fit. The
    // part is shared by the rounds, and each opens what the one before left.
    const TmGePoint3d end(100.0 * (kPoints - 1), 0, 0);
    const TmGeVector3d direction = TmGeVector3d(-1, 1, 0).normal();
    HRESULT rebuilt = S_OK;
    for (auto _ : state) {
        TObjPtr<CManipulationTools> tools = OpenPipe(part);
        tools->ReadPath();
        TrmArray<TmPathPointM1> points;
        tools->m_pExDataMgr->ConvertM2ToM1(&tools->m_PathM2, &points);
        rebuilt = tools->RebuildPath(2, end, direction);
        benchmark::DoNotOptimize(rebuilt);
    }
    state.counters["elements"] = part->drawGeometry.GetSize();
    // Reports the last round's status only: 1 for S_OK, 0 for anything else.
    state.counters["rebuilt"] = rebuilt == S_OK ? 1 : 0;
}
BENCHMARK(ReadConvertRebuildDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
