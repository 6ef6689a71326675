// The pipe tests' fixture and part helpers.
#include "pipe_test_support.h"

#include <cmath>

#include "route/pipeoptions.h"
#include "tmtyp/objmanager.h"
#include "win/hostidentity.h"
#include "win/module.h"
#include "win/resource.h"

// Each test runs against a registered module with its export and string resources, a fixed host
// identity and known pipe options, all put in place by SetUp. Pipes are then made by setting named
// parameters on a new document object. Opening a toolkit reads those parameters back, and a path
// is stored by filling the toolkit's arrays and letting it write them. The tangency check works on
// path entries alone and needs no document.
extern "C" const trm::ResourceTable* TrmModuleResources();

namespace pipetest {

namespace {

// Only the address is used, to identify the module when it is registered.
const char gAnchor = 0;

HRESULT CreateManager(ITRMPipeExDataManager** out) {
    return CreateIExDataManagerImpl(out);
}

TmParamItem Item(LPCWSTR name) {
    TmParamItem item;
    item.SetName(name);
    return item;
}

void SetNumber(ITmIfaceEB98CA4F& part, LPCWSTR name, double value) {
    TmParamItem item = Item(name);
    item.SetDouble(value);
    part.setParam(item);
}

void SetText(ITmIfaceEB98CA4F& part, LPCWSTR name, LPCWSTR value) {
    TmParamItem item = Item(name);
    item.SetText(value);
    part.setParam(item);
}

}  // namespace

::testing::AssertionResult IsTangentChain(const TrmArray<TmPathPointM2>& path) {
    const TmPathPointM2* e = path.GetData();
    const auto point = [&](INT i) { return P(e[i].x, e[i].y, e[i].z); };
    // A bend needs an entry before it and two after it, so a path of fewer than four entries
    // passes unchecked.
    for (INT i = 1; i + 2 < path.GetSize(); ++i) {
        if (e[i].radius == 0.0)
            continue;
        const P c(e[i].cx, e[i].cy, e[i].cz);
        const double r = e[i].radius;
        const V in = point(i) - point(i - 1), out = point(i + 2) - point(i + 1);
        if (std::fabs(point(i).distanceTo(c) - r) > 1e-6 || std::fabs(point(i + 1).distanceTo(c) - r) > 1e-6)
            return ::testing::AssertionFailure() << "bend " << i << " leaves its circle";
        // A tangent is perpendicular to the radius at the touching point. For a bend from (100,0)
        // to (125,25) about (100,25), the incoming direction (1,0) times (0,-25) gives 0, and so
        // does (0,1) times (25,0) at the exit.
        if (std::fabs(in.normal().dotProduct(point(i) - c)) > 1e-6 ||
            std::fabs(out.normal().dotProduct(point(i + 1) - c)) > 1e-6)
            return ::testing::AssertionFailure() << "bend " << i << " is not tangent to its straights";
    }
    return ::testing::AssertionSuccess();
}

void PipeTest::SetUp() {
    DocumentTest::SetUp();
    // Registered afresh: the route tests register the module without exports.
    trm::RegisterPlatformModule(u"TrmPipe.dll", &gAnchor,
                                {{"CreateIExDataManager", 0, reinterpret_cast<void*>(&CreateManager)}});
    trm::RegisterModuleResources(u"TrmPipe.dll", TrmModuleResources());
    gHostKind = 1;
    gHostFlavour = 0x1000;
    // The options are global, so they start from defaults to drop what an earlier test changed.
    // With both factors at 2, a diameter of 10 gives minimums of 20.
    gPipeOptions = PipeOptions();
    gPipeOptions.RminToDn = 2.0;
    gPipeOptions.LminToDn = 2.0;
    gPipeOptions.editHighlightColor = 0x00FF00;
}

void PipeTest::TearDown() {
    gHostKind = 0;
    gHostFlavour = 0;
    DocumentTest::TearDown();
}

PipePart PipeTest::MakePipe(const P& start, const V& startDir, const P& end, const V& endDir, double dn,
                            LPCWSTR name) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    PipePart part(static_cast<IUnknown*>(object.Get()));
    EXPECT_EQ(gpTmObjManager->appendObject(part), S_OK);
    part->origin = start;
    part->xAxis = startDir;
    part->yAxis = startDir.perpVector();
    SetText(*part, u"strTheName", name);
    SetText(*part, u"strTheType", u"Pipe");
    SetText(*part, u"strTheSubType", u"Round");
    SetNumber(*part, u"rDn", dn);
    SetNumber(*part, u"rW", 1.0);
    SetNumber(*part, u"rD", 14.0);
    // The end goes in as parameters only; no path record is written here.
    TmParamItem point = Item(u"pntEnd");
    point.SetPoint(end);
    part->setParam(point);
    TmParamItem vector = Item(u"vecEnd");
    vector.vector = endDir;
    vector.kind = kTmParamVector;
    part->setParam(vector);
    part->viewName = u"Front";
    return part;
}

TObjPtr<CManipulationTools> PipeTest::Open(PipePart& part) {
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(part));
    tools->InitCoordSystem();
    EXPECT_EQ(tools->LoadPipeParameters(), S_OK);
    return tools;
}

void PipeTest::WritePath(PipePart& part, INT version, std::initializer_list<Corner> corners) {
    TObjPtr<CManipulationTools> tools = Open(part);
    tools->m_Version = version;
    for (const Corner& c : corners) {
        TmPathPointM1 entry;
        entry.x = c.x, entry.y = c.y, entry.z = c.z;
        entry.radius = c.radius;
        tools->m_PathM1.Add(entry);
    }
    if (version == 3) {
        // Three corners with a radius on the middle one become four entries, as the rounded corner
        // splits into bend start and bend end. A failed conversion returns before anything is
        // written.
        ASSERT_EQ(tools->m_pExDataMgr->ConvertM1ToM2(&tools->m_PathM1, &tools->m_PathM2), S_OK);
        ASSERT_EQ(tools->WritePath(kWritePathM2, kFormM2), S_OK);
    } else {
        ASSERT_EQ(tools->WritePath(kWritePathM1, kFormM1), S_OK);
    }
}

}  // namespace pipetest
