// The host commands that reach a single pipe from the command line: "pipe" draws a new pipe
// from a picked start point and direction (or edits a picked pipe) with the pipe command of the
// host's kind, and "exportBendingData" writes the bending data of a picked pipe.
#include "pipehostcmds.h"

#include "pipeacadcmd.h"
#include "pipeinvcmd.h"
#include "pipestartup.h"
#include "resource.h"
#include "routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/monitor.h"
#include "tmtyp/objmanager.h"

namespace {

// The new pipe is the catalogue's pipe with external cones.
constexpr double kNewPipeKey = 19540205924362.0;
constexpr DWORD kPickAny = 1;

// A pick of the platform's monitor; false unless a point or an object was picked.
bool Pick(UINT promptId, PipeGeometryItem& input) {
    ITmDrawContext* monitor = gpTmContext->getDrawContext();
    if (!monitor)
        return false;
    monitor->setSink(nullptr, static_cast<const PipeEndFlags*>(nullptr));
    monitor->setKeywords(0, u"");
    return monitor->getInput(ResString(promptId), kPickAny, &input, 0, nullptr) == kTmInputPicked;
}

PipePart PickedPipe(const PipeGeometryItem& input) {
    PipePart part(gpTmObjManager->getObject(input.objectId));
    if (!part)
        return part;
    TmParamList params;
    part->getParameters(params, 1);
    TmParamItem type;
    return params.Find(u"strTheType", type) && type.text == u"Pipe" ? part : PipePart();
}

HRESULT OpenTools(PipePart& pipe, TObjPtr<CManipulationTools>& tools) {
    tools.Attach(new CManipulationTools(pipe));
    tools->InitCoordSystem();
    return tools->LoadPipeParameters();
}

// The pipe's end after the command, as its script reads it.
void StoreEnds(PipePart& pipe, const CManipulationTools& tools) {
    SetPipeEndParams(*pipe, tools.m_Ends.endPoint, tools.m_Ends.endDir);
    gpTmObjManager->updateObject(pipe, 0);
}

HRESULT RunCommandOn(const TObjPtr<CManipulationTools>& tools) {
    if (IsInventorHost()) {
        gInvPipeCommand.tools = tools;
        const HRESULT result = gInvPipeCommand.Execute();
        gInvPipeCommand.tools = TObjPtr<CManipulationTools>();
        return result;
    }
    gAcadPipeCommand.tools = tools;
    const HRESULT result = gAcadPipeCommand.Run();
    gAcadPipeCommand.tools = TObjPtr<CManipulationTools>();
    return result;
}

HRESULT EditPipe(PipePart& pipe, bool created) {
    TObjPtr<CManipulationTools> tools;
    HRESULT result = OpenTools(pipe, tools);
    if (FAILED(result))
        ERRRET(result);
    result = RunCommandOn(tools);
    if (tools->m_EditAction == 1) {
        StoreEnds(pipe, *tools);
        return S_OK;
    }
    // A new pipe the user gave up on does not stay in the drawing.
    if (created)
        gpTmObjManager->removeObject(pipe->getWorkID());
    return FAILED(result) ? result : S_OK;
}

}  // namespace

void RunPipeCommand(TRMVariant) {
    PipeGeometryItem start;
    if (!Pick(IDS_PIPE_START_PROMPT, start))
        return;
    PipePart picked = PickedPipe(start);
    if (picked) {
        EditPipe(picked, false);
        return;
    }
    // On Inventor-type hosts a pipe started on a part starts at the part and is linked to it.
    PipePart startPart;
    if (IsInventorHost() && !IsNullObjectId(start.objectId))
        startPart = PipePart(gpTmObjManager->getObject(start.objectId));
    const TmGePoint3d origin = startPart ? startPart->origin : start.pickPoint;
    PipeGeometryItem toward;
    if (!Pick(IDS_PIPE_DIRECTION_PROMPT, toward))
        return;
    TmGeVector3d direction = toward.pickPoint - origin;
    if (direction.isZeroLength())
        direction = TmGeVector3d(1, 0, 0);
    direction = direction.normal();
    PipePart pipe;
    if (FAILED(CreateParametricPart(kNewPipeKey, origin, direction, direction.perpVector(), nullptr, pipe, 0)))
        return;
    if (startPart) {
        trmWorkIDArray ids;
        ids.Add(start.objectId);
        pipe->linkTo(ids, 0, nullptr);
    }
    EditPipe(pipe, true);
}

void RunExportBendingCommand(TRMVariant) {
    PipeGeometryItem input;
    if (!Pick(IDS_PIPE_SELECT_PROMPT, input))
        return;
    PipePart pipe = PickedPipe(input);
    if (!pipe)
        return;
    TObjPtr<CManipulationTools> tools;
    HRESULT result = OpenTools(pipe, tools);
    if (SUCCEEDED(result))
        result = tools->ReadPath();
    // The export reads the corners of the path with their bend radii.
    if (SUCCEEDED(result) && tools->m_Version == 3)
        result = tools->m_pExDataMgr->ConvertM2ToM1(&tools->m_PathM2, &tools->m_PathM1);
    if (SUCCEEDED(result))
        result = tools->ExportBendingData(gpTmContext->getMainWindow(), 0);
    if (FAILED(result))
        gpTmContext->showMessage(ResString(IDS_BMD_FAILED));
}
