// The host commands of the route side besides "route" (routestart.cpp): "testStartPL", which
// asks the pipeline commander for a fixed test pipeline, and "ImportPDMStubes", the import of
// welded pipelines from a PDMS XML file.
#include "pipestartup.h"
#include "resource.h"
#include "routeobj.h"
#include "route.h"
#include "pdms/routepdms.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "win/msgbox.h"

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

void RunImportPdms(TRMVariant) {
    CTmPDMSTool tool;
    if (!tool.ChooseFile(gpTmContext->getMainWindow()))
        return;
    // A file that is refused, or that holds no pipeline, would otherwise end the command as if
    // it had been imported.
    if (tool.Parse() < 0 || !tool.errorText.IsEmpty()) {
        TrmStringW text;
        text.Format(ResString(IDS_PDMS_NOT_IMPORTED), tool.fileName.GetString(), tool.errorText.GetString());
        gpTmContext->showMessage(text, MB_ICONWARNING);
        return;
    }
    tool.BuildRoutes();
    for (const TrmStringW& refusal : tool.branchRefusals)
        if (!refusal.IsEmpty())
            gpTmContext->showMessage(refusal, MB_ICONWARNING);
}
