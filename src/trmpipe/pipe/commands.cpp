// The exported pipe parser functions: move one end of a pipe's path, read its end, drag a grip
// of its path, rebuild its drawing, and ask for an internal-cone kit.
#include "commands.h"

#include "pipedialogs.h"
#include "pipestartup.h"
#include "pipetools.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"

namespace {

constexpr double kFailedResetDisplayFactor = 0.01;
constexpr INT kGripHighlightCount = 5;

KitChooserRunner gKitChooser = nullptr;

// The pipe object of the call in a fresh toolkit, its coordinate system set up and its
// parameters read. E_POINTER when the object is no part.
HRESULT OpenPipe(const trmWorkID& id, TObjPtr<CManipulationTools>& tools, double dn = 0, double coneD = 0,
                 double wall = 0) {
    PipePart part(gpTmObjManager->getObject(id));
    if (!part)
        return E_POINTER;
    CManipulationTools* made = new CManipulationTools(part);
    if (!made)
        return E_OUTOFMEMORY;
    tools.Attach(made);
    tools->InitCoordSystem();
    const HRESULT loaded = tools->LoadPipeParameters(dn, coneD, wall);
    if (FAILED(loaded))
        ERRRET(loaded);
    return S_OK;
}

// A pipe whose diameter no pipe can have, or whose wall its record cannot keep (a damaged
// document's), is redrawn and dragged on no path: the person is told why its drag or move is
// refused.
HRESULT RefuseUnusableSizes(const CManipulationTools& tools) {
    const TrmStringW fault = PathSizeFault(tools);
    if (fault.IsEmpty())
        return S_OK;
    gpTmContext->showMessage(fault);
    return E_INVALIDARG;
}

bool HasExData(const trmWorkID& id) {
    PipePart part(gpTmObjManager->getObject(id));
    return part && part->exData.GetSize() > 0;
}

bool IsPart(const trmWorkID& id) {
    return PipePart(gpTmObjManager->getObject(id)).GetInterfacePtr() != nullptr;
}

double ItemNumber(TmParamItem* items, int count, int index) {
    return index < count ? items[index].number : 0.0;
}

// A status of the work passes through; a silent refusal (1) still counts as handled.
int HandledOr(HRESULT status) {
    return FAILED(status) ? status : 1;
}

void SetFailedDisplayFactor(CManipulationTools& tools) {
    if (gHostFlavour != 0x2000)
        return;
    tools.m_pObject->setDisplayFactor(kFailedResetDisplayFactor);
}

// Reads the record's version through the toolkit's manager; false (traced) when it cannot.
bool EditableVersion(CManipulationTools& tools) {
    if (tools.m_pExDataMgr->SetExDataPtr(tools.m_pObject->exData, kExDataDetectLayout) != S_OK) {
        TrmTraceW(u"pExDataMgr->SetExDataPtr failed!", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
        return false;
    }
    INT version = 0;
    if (tools.m_pExDataMgr->GetVersion(version) != S_OK) {
        TrmTraceW(u"pExDataMgr->GetVersion failed!", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
        return false;
    }
    return version != 1;
}

bool EndIsLinked(const trmWorkID& id, INT which) {
    PipePart part(gpTmObjManager->getObject(id));
    const trmWorkIDArray& links = part->links;
    if (links.GetSize() < which)
        return false;
    return !IsNullObjectId(links.GetData()[which - 1]);
}

}  // namespace

int PipeResetPathEnd(int* count, TmParamItem** items, const trmWorkID* objectId, void*) {
    if (!objectId || IsNullObjectId(*objectId) || *count < 3)
        return 0;
    if (!IsPart(*objectId))
        return E_POINTER;
    TmParamItem* item = *items;
    const INT which = static_cast<INT>(item[0].number);
    if ((which != 1 && which != 2) || !HasExData(*objectId) || !EndIsLinked(*objectId, which))
        return 0;
    const TmGePoint3d point = item[1].point;
    const TmGeVector3d direction = item[2].vector.normal(gPipeFineTol);
    TObjPtr<CManipulationTools> tools;
    HRESULT result = OpenPipe(*objectId, tools, ItemNumber(item, *count, 3), ItemNumber(item, *count, 4),
                              ItemNumber(item, *count, 5));
    if (FAILED(result))
        return result;
    if (!EditableVersion(*tools))
        return 0;
    result = tools->RebuildPath(which, point, direction);
    if (FAILED(result)) {
        SetFailedDisplayFactor(*tools);
        TrmStringW text;
        LoadResString(text, IDS_CANNOT_RESET_PATH);
        gpTmContext->showMessage(text);
        return -1;
    }
    if (IsDwgHost())
        tools->BuildGraphics(0);
    return HandledOr(tools->StoreEndAndLength());
}

int PipeGetEnd(int* count, TmParamItem** items, const trmWorkID* objectId, void*) {
    if (!objectId || IsNullObjectId(*objectId) || *count != 2)
        return 0;
    if (!IsPart(*objectId))
        return E_POINTER;
    if (!HasExData(*objectId))
        return 0;
    TObjPtr<CManipulationTools> tools;
    const HRESULT opened = OpenPipe(*objectId, tools);
    if (FAILED(opened))
        return opened;
    TmParamItem* item = *items;
    TmGePoint3d point = item[0].point;
    TmGeVector3d direction = item[1].vector;
    tools->GetPathEnd(point, direction);
    item[0].point = point;
    item[1].vector = direction;
    return 1;
}

int PipeMovePathPoint(int* count, TmParamItem** items, const trmWorkID* objectId, void*) {
    if (!objectId || IsNullObjectId(*objectId) || *count != 3)
        return 0;
    if (IsInventorHost())
        return 1;
    if (!IsPart(*objectId))
        return E_POINTER;
    if (!HasExData(*objectId))
        return 0;
    TmParamItem* item = *items;
    const INT grip = static_cast<INT>(item[0].number);
    const TmGeVector3d drag = item[1].vector;
    const bool keep = item[2].number != 0;
    TObjPtr<CManipulationTools> tools;
    HRESULT result = OpenPipe(*objectId, tools);
    if (SUCCEEDED(result))
        result = RefuseUnusableSizes(*tools);
    if (SUCCEEDED(result))
        result = tools->ReadPath();
    if (FAILED(result))
        return result;
    result = tools->MovePathPoint(grip, drag, nullptr);
    if (result != S_OK)
        return HandledOr(result);
    tools->m_SelCount = keep ? kGripHighlightCount : 0;
    if (!keep)
        tools->m_SelIndex = -1;
    result = tools->BuildGraphics(0);
    if (SUCCEEDED(result))
        result = tools->BuildPathFromPlan();
    if (SUCCEEDED(result))
        result = tools->WritePath(kWritePathM2, kFormM2);
    if (SUCCEEDED(result))
        result = tools->StoreEndAndLength();
    return HandledOr(result);
}

int PipeUpdateDraw(int*, TmParamItem**, const trmWorkID* objectId, void*) {
    if (!objectId || IsNullObjectId(*objectId))
        return 0;
    if (IsInventorHost())
        return 1;
    if (!IsPart(*objectId))
        return E_POINTER;
    if (!HasExData(*objectId))
        return 0;
    TObjPtr<CManipulationTools> tools;
    HRESULT result = OpenPipe(*objectId, tools);
    if (SUCCEEDED(result))
        result = RefuseUnusableSizes(*tools);
    // A path that cannot be read is never written back.
    if (SUCCEEDED(result))
        result = tools->ReadPath();
    if (SUCCEEDED(result) && tools->m_Version == 3)
        result = tools->BuildPathFromPlan();
    if (SUCCEEDED(result))
        result = tools->WritePath(kWritePathM2, kFormM2);
    // The path written may be another than the one read (a placement out of the drawing's plane
    // builds an end chain anew): its end, its length and its drawing are taken from it as stored,
    // in a toolkit that reads the end just stored, as a later reader of the pipe does.
    if (SUCCEEDED(result))
        result = tools->StoreEndAndLength();
    if (SUCCEEDED(result))
        result = OpenPipe(*objectId, tools);
    if (SUCCEEDED(result))
        result = tools->ReadPath();
    if (SUCCEEDED(result))
        result = tools->BuildGraphics(0);
    return HandledOr(result);
}

HRESULT DrawLoadedPipe(ITmIfaceEB98CA4F& part) {
    if (!IsDwgHost() || part.exData.GetSize() == 0)
        return S_FALSE;
    // Opening the toolkit may mark the part (an older view name, a vertical end's view
    // direction); a load changes nothing the part saves, so what it marked is put back.
    const DWORD flags = part.flags;
    const INT viewDirection = part.viewDirection;
    const TrmStringW viewName = part.viewName;
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(PipePart(&part)));
    tools->InitCoordSystem();
    // Only a record of the plan path's form (version 3) holds what the drawing is made of. A pipe
    // whose sizes or path do not read (a damaged document's) keeps its axis sketch; it is named
    // when it is edited.
    if (tools->m_Version == 3 && SUCCEEDED(tools->LoadPipeParameters()) && PathSizeFault(*tools).IsEmpty() &&
        SUCCEEDED(tools->ReadPath()))
        tools->RestoreDrawing();
    part.flags = flags;
    part.viewDirection = viewDirection;
    part.viewName = viewName;
    return S_OK;
}

int PipeChooseICEquipmentKit(int* count, TmParamItem** items, const trmWorkID* objectId, void*) {
    if (!objectId || IsNullObjectId(*objectId) || *count != 4)
        return 0;
    // Held for the call, as the dialog's caller expects, though not read.
    TComPtr<ITmObject> object(gpTmObjManager->getObject(*objectId));
    const KitChoice choice = gKitChooser ? gKitChooser() : KitChoice();
    TmParamItem* item = *items;
    item[0].number = choice.result;
    const bool ok = choice.result == IDOK;
    item[1].number = ok ? choice.aggressive : -1;
    item[2].number = ok ? choice.spherical : -1;
    item[3].number = ok ? choice.secondEnd : -1;
    return 1;
}

void SetKitChooserRunner(KitChooserRunner runner) {
    gKitChooser = runner;
}
