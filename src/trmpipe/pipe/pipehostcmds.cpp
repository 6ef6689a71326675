// The host commands that reach a single pipe from the command line: "pipe" draws a new pipe
// from a picked start point and direction, or edits a picked pipe, through the pipe's script,
// whose create-pipe function runs the pipe command of the host's kind; and
// "exportBendingData" writes the bending data of a picked pipe.
#include "pipehostcmds.h"

#include "pipestartup.h"
#include "pipetools.h"
#include "resource.h"
#include "route/routeobj.h"
#include "route/typedvalues.h"
#include "tmtyp/context.h"
#include "tmtyp/monitor.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/transactions.h"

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

// A pipe's own script draws it: its handler of the event ("insert" for a new pipe, "edit" for
// a picked one) calls the create-pipe parser function, which runs the pipe command of the
// host's kind and writes the ends back into the pipe's parameters. The drawing takes a pipe the
// user accepted; a new pipe the user gave up on (or whose script failed) does not stay in it.
HRESULT RunPipeScript(PipePart& pipe, LPCWSTR event) {
    const HRESULT result = pipe->fireEvent(event, nullptr);
    TmParamItem outcome;
    pipe->parameters.Find(u"rEditResult", outcome);
    return SUCCEEDED(result) && outcome.number == kTmEditCancelled ? S_FALSE : result;
}

bool InsertPipe(PipePart& pipe) {
    if (RunPipeScript(pipe, u"insert") != S_OK)
        return false;
    gpTmObjManager->updateObject(pipe, 0);
    return true;
}

bool EditPipe(PipePart& pipe) {
    if (RunPipeScript(pipe, u"edit") != S_OK)
        return false;
    gpTmObjManager->updateObject(pipe, 0);
    return true;
}

// True when the person accepted the pipe drawn or edited.
bool DrawOrEditPipe() {
    PipeGeometryItem start;
    if (!Pick(IDS_PIPE_START_PROMPT, start))
        return false;
    PipePart picked = PickedPipe(start);
    if (picked)
        return EditPipe(picked);
    // On Inventor-type hosts a pipe started on a part starts at the part and is linked to it.
    PipePart startPart;
    if (IsInventorHost() && !IsNullObjectId(start.objectId))
        startPart = PipePart(gpTmObjManager->getObject(start.objectId));
    const TmGePoint3d origin = startPart ? startPart->origin : start.pickPoint;
    PipeGeometryItem toward;
    if (!Pick(IDS_PIPE_DIRECTION_PROMPT, toward))
        return false;
    TmGeVector3d direction = toward.pickPoint - origin;
    if (direction.isZeroLength())
        direction = TmGeVector3d(1, 0, 0);
    direction = direction.normal();
    PipePart pipe;
    if (FAILED(CreateParametricPart(kNewPipeKey, origin, direction, direction.perpVector(), nullptr, pipe, 0)))
        return false;
    if (startPart)
        LinkWithCone(*pipe, start.objectId, 0, origin);
    return InsertPipe(pipe);
}

// A bend radius in the pipe's stored record that no bend can have: its point (from 1) and value.
bool FindDamagedRadius(ITRMPipeExDataManager& record, INT& point, double& radius) {
    UINT count = 0;
    if (record.GetCount(count) != S_OK)
        return false;
    for (UINT i = 0; i < count; ++i) {
        TmPathPointM1 m1;
        TmPathPointM2 m2;
        if (record.GetEntryM1(i, m1) == S_OK)
            radius = m1.radius;
        else if (record.GetEntryM2(i, m2) == S_OK)
            radius = m2.radius;
        else
            return false;
        if (!IsStoredBendRadius(radius)) {
            point = static_cast<INT>(i) + 1;
            return true;
        }
    }
    return false;
}

// A damaged record is named; where a bend radius damages it, with the pipe and the value.
void SayRecordDamaged(const ITmIfaceEB98CA4F& pipe, CManipulationTools& tools) {
    INT point = 0;
    double radius = 0;
    if (!tools.m_pExDataMgr || !FindDamagedRadius(*tools.m_pExDataMgr, point, radius)) {
        gpTmContext->showMessage(ResString(IDS_BMD_RECORD_DAMAGED));
        return;
    }
    const TrmStringW value = FormatNumberInWords(radius);
    TrmStringW message;
    message.Format(ResString(IDS_BMD_RECORD_VALUE_DAMAGED), pipe.name.GetString(), point, value.GetString(),
                   kLargestTypedLength);
    gpTmContext->showMessage(message);
}

}  // namespace

// One platform transaction: a pipe given up (Cancel in its dialog, Escape in a prompt) leaves the
// document as it was, the new pipe and its links to parts included.
void RunPipeCommand(TRMVariant) {
    gpTmTransManager->startTransaction();
    if (DrawOrEditPipe())
        gpTmTransManager->endTransaction();
    else
        gpTmTransManager->abortTransaction();
}

HRESULT RunExportBendingCommand(TRMVariant) {
    PipeGeometryItem input;
    if (!Pick(IDS_PIPE_SELECT_PROMPT, input))
        return S_OK;
    PipePart pipe = PickedPipe(input);
    // A pick beside the pipe, or on a fitting, is said: the command would end with no export.
    if (!pipe) {
        gpTmContext->showMessage(ResString(IDS_BMD_NOT_A_PIPE));
        return E_ACCESSDENIED;
    }
    TObjPtr<CManipulationTools> tools;
    HRESULT result = OpenTools(pipe, tools);
    // A stored path that cannot be read is named, rather than that the export failed.
    if (SUCCEEDED(result) && FAILED(tools->ReadPath())) {
        SayRecordDamaged(*pipe, *tools);
        return E_ACCESSDENIED;
    }
    // The export reads the corners of the path with their bend radii; a half turn or more has
    // no corner, and the user is told that rather than that the export failed.
    if (SUCCEEDED(result) && tools->m_Version == 3) {
        result = tools->m_pExDataMgr->ConvertM2ToM1(&tools->m_PathM2, &tools->m_PathM1);
        if (result == E_NOTIMPL) {
            gpTmContext->showMessage(ResString(IDS_BMD_HALF_TURN_BEND));
            return E_ACCESSDENIED;
        }
    }
    if (FAILED(result)) {
        gpTmContext->showMessage(ResString(IDS_BMD_FAILED));
        return E_ACCESSDENIED;
    }
    return tools->ExportBendingDataSaid(gpTmContext->getMainWindow()) == E_ACCESSDENIED ? E_ACCESSDENIED : S_OK;
}
