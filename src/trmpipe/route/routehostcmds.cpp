// The host command of the route side besides "route" (routestart.cpp): "testStartPL", which
// asks the pipeline commander for a fixed test pipeline. The import of welded pipelines from a
// PDMS XML file, "ImportPDMStubes", is the PDMS import's own (pdms/routepdmscmd.cpp).
#include "pipestartup.h"
#include "routeobj.h"
#include "route.h"
#include "tmtyp/objmanager.h"

namespace {

// The test pipeline: a weld-joint route of 20 x 2 at a fixed place.
PipelineParams TestPipelineParams() {
    PipelineParams params;
    params.kind = 4;
    params.mainSize = 20.0;
    params.wallThickness = 2.0;
    params.length = 0.0;
    params.nominalSize = 8.100574677677002e88;
    params.origin = TmGePoint3d(57.943, -3.106, 318.452);
    params.axisX = TmGeVector3d(0, 0, 1);
    params.axisY = params.axisX.perpVector();
    trmWorkID::FromString(params.touchObjectId, u"{20DB7644-A4DA-4825-9B5A-DFAAC32B638D}");
    return params;
}

}  // namespace

void RunTestStartPL(TRMVariant) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmPipelineCommander);
    TComQIPtr<ITmPipelineCommander> commander(static_cast<IUnknown*>(object.p));
    if (commander)
        commander->NewPipeline(TestPipelineParams());
}
