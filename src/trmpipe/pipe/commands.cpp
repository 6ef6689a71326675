// The exported pipe parser functions: move one end of a pipe's path, read its end, drag a grip
// of its path, rebuild its drawing, and ask for an internal-cone kit.
#include "commands.h"

#include <cmath>

#include "pipedialogs.h"
#include "pipestartup.h"
#include "pipetools.h"
#include "pipevalues.h"
#include "resource.h"
#include "route/routeobj.h"
#include "route/routestart.h"
#include "tmtyp/context.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/objmanager.h"

namespace {

constexpr double kFailedResetDisplayFactor = 0.01;
constexpr INT kGripHighlightCount = 5;
// Heights agree to a ten-thousandth of a millimetre, as the path record keeps its points.
constexpr double kSameHeight = 1e-4;

KitChooserRunner gKitChooser = nullptr;

// The pipe part in a fresh toolkit, its coordinate system set up and its parameters read.
// E_POINTER when the object is no part.
HRESULT OpenPipePart(PipePart part, TObjPtr<CManipulationTools>& tools, double dn = 0, double coneD = 0,
                     double wall = 0) {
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

HRESULT OpenPipe(const trmWorkID& id, TObjPtr<CManipulationTools>& tools, double dn = 0, double coneD = 0,
                 double wall = 0) {
    return OpenPipePart(PipePart(gpTmObjManager->getObject(id)), tools, dn, coneD, wall);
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

// Where a joined end of a pipe is to go (1 its start, 2 its end) and the sizes it is refitted
// with (0: the pipe's own).
struct EndPlace {
    INT which = 0;
    TmGePoint3d point;
    TmGeVector3d direction;
    double dn = 0, coneD = 0, wall = 0;
};

// Refits the pipe's path to the end's new place; its end, its length and (on a DWG-type host)
// its drawing are then taken from the path as stored, as a later reader of the pipe takes them.
// A path the other kind of host stored is not this host's to refit: nothing is done (0).
// -1 when the path cannot be refitted, said to the person when `tell`.
int ResetEnd(ITmIfaceEB98CA4F& part, const EndPlace& place, bool tell) {
    TObjPtr<CManipulationTools> tools;
    HRESULT result = OpenPipePart(PipePart(&part), tools, place.dn, place.coneD, place.wall);
    if (FAILED(result))
        return result;
    if (!EditableVersion(*tools) || StoredByOtherHostKind(tools->m_Version))
        return 0;
    result = tools->RebuildPath(place.which, place.point, place.direction);
    if (FAILED(result)) {
        if (!tell)
            return -1;
        SetFailedDisplayFactor(*tools);
        TrmStringW text;
        LoadResString(text, IDS_CANNOT_RESET_PATH);
        gpTmContext->showMessage(text);
        return -1;
    }
    result = tools->StoreEndAndLength();
    if (FAILED(result) || !IsDwgHost())
        return HandledOr(result);
    result = OpenPipePart(PipePart(&part), tools);
    if (SUCCEEDED(result))
        result = tools->ReadPath();
    if (SUCCEEDED(result))
        result = tools->BuildGraphics(0);
    return HandledOr(result);
}

}  // namespace

bool KeepsHeights(const TmGeMatrix3d& move);

namespace {

// Why the pipe's end joined to a part cannot follow the part's move (a resource string), or 0
// when it can: the end is refitted on a copy of the pipe outside the document.
UINT JoinedEndRefusal(ITmIfaceEB98CA4F& pipe, INT which, const TmGeMatrix3d& move) {
    TmParamItem point, direction;
    if (!pipe.parameters.Find(which == 1 ? u"pntStart" : u"pntEnd", point) ||
        !pipe.parameters.Find(which == 1 ? u"vecStart" : u"vecEnd", direction))
        return 0;
    const TComPtr<ITmObject> made = PipeCopyOutside(pipe);
    auto* copy = dynamic_cast<ITmIfaceEB98CA4F*>(made.Get());
    TObjPtr<CManipulationTools> tools;
    if (!copy || FAILED(OpenPipePart(PipePart(copy), tools)))
        return 0;
    if (StoredByOtherHostKind(tools->m_Version))
        return IDS_JOINED_PIPE_OTHER_HOST;
    // A plan path in the drawing's plane is not refitted to a port taken out of it, as the pipe
    // itself is not moved out of it.
    if (KeptInDrawingPlane(tools->m_Version) && !KeepsHeights(move))
        return IDS_JOINED_PIPE_CANNOT_FOLLOW;
    tools.Release();
    EndPlace place;
    place.which = which;
    place.point = point.point;
    place.point.transformBy(move);
    place.direction = direction.vector;
    place.direction.transformBy(move);
    place.direction = place.direction.normal(gPipeFineTol);
    return ResetEnd(*copy, place, false) < 0 ? IDS_JOINED_PIPE_CANNOT_FOLLOW : 0;
}

INT ObjectNumber(const ITmObject& object) {
    const TmObjectPart* own = object.platformPart();
    return own ? own->number() : 0;
}

}  // namespace

TComPtr<ITmObject> PipeCopyOutside(ITmIfaceEB98CA4F& part) {
    TComPtr<ITmObject> made = gpTmObjManager->createObject(CLSID_TmParametricPart);
    auto* copy = dynamic_cast<ITmIfaceEB98CA4F*>(made.Get());
    TObjPtr<ITrmStream> stream;
    if (!copy || FAILED(trmCreateStream(&stream.p, 0)) || !stream || FAILED(part.Save(stream)))
        return {};
    stream->seek(0, kTrmSeekStart);
    return SUCCEEDED(copy->Load(stream)) ? made : TComPtr<ITmObject>();
}

std::vector<ITmIfaceEB98CA4F*> DependentParts(const ITmIfaceEB98CA4F& part) {
    std::vector<ITmIfaceEB98CA4F*> parts;
    const TmObjectPart* own = part.platformPart();
    if (!own)
        return parts;
    const trmWorkIDArray dependents = own->dependents();
    for (INT i = 0; i < dependents.GetSize(); ++i) {
        if (auto* each = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(dependents.GetAt(i))))
            parts.push_back(each);
    }
    return parts;
}

namespace {

// Why a pipe whose end is joined to `at` cannot follow its move (a resource string, the pipe in
// `pipe`), or 0 when every such pipe can.
UINT JoinedPipesRefusal(ITmIfaceEB98CA4F& at, const TmGeMatrix3d& move, ITmIfaceEB98CA4F*& pipe) {
    for (ITmIfaceEB98CA4F* each : DependentParts(at)) {
        if (each->exData.GetSize() == 0)
            continue;
        for (INT which = 1; which <= 2 && which <= each->links.GetSize(); ++which) {
            if (!(each->links.GetData()[which - 1] == at.getWorkID()))
                continue;
            if (const UINT refusal = JoinedEndRefusal(*each, which, move); refusal != 0) {
                pipe = each;
                return refusal;
            }
        }
    }
    return 0;
}

}  // namespace

HRESULT KeepPartWherePipesCannotFollow(ITmIfaceEB98CA4F& part, const TmGeMatrix3d& move) {
    const TmObjectPart* own = part.platformPart();
    if (!own)
        return S_FALSE;
    ITmIfaceEB98CA4F* pipe = nullptr;
    UINT refusal = JoinedPipesRefusal(part, move, pipe);
    // The internal-cone nipples seated on the part's ports go with it, and the pipes joined to
    // them follow as those joined to the ports do.
    for (ITmIfaceEB98CA4F* kit : FittingsOn(part)) {
        if (refusal == 0)
            refusal = JoinedPipesRefusal(*kit, move, pipe);
    }
    if (refusal == 0)
        return S_FALSE;
    TrmStringW text, message;
    LoadResString(text, refusal);
    message.Format(text, part.name.GetString(), own->number(), ObjectNumber(*pipe));
    gpTmContext->showMessage(message, MB_ICONWARNING);
    return E_ACCESSDENIED;
}

// Only a move within the plane keeps every point's height: the third row of the matrix is
// that of no move at all.
bool KeepsHeights(const TmGeMatrix3d& move) {
    const double* z = move.entry[2];
    return std::fabs(z[0]) <= kSameHeight && std::fabs(z[1]) <= kSameHeight && std::fabs(z[2] - 1) <= kSameHeight &&
           std::fabs(z[3]) <= kSameHeight;
}

// A pipe saved off the drawing's plane (moved there before such a move was refused) is taken
// back onto it by the move that lands its plan on the plane: the one way to mend it.
bool BringsBackOntoPlane(CManipulationTools& tools, const TmGeMatrix3d& move) {
    tools.InitCoordSystem();
    if (FAILED(tools.LoadPipeParameters()) || FAILED(tools.ReadPath()))
        return false;
    return HeightOffDrawingPlane(tools) > kSameHeight && HeightOffDrawingPlane(tools, move) <= kSameHeight;
}

// How far the read plan of a pipe saved off the drawing's plane lies off it, where the move keeps
// it off; 0 where it lies on the plane, the move lands it there, or its path cannot be read.
double HeightKeptOffPlane(CManipulationTools& tools, const TmGeMatrix3d& move) {
    tools.InitCoordSystem();
    if (FAILED(tools.LoadPipeParameters()) || FAILED(tools.ReadPath()))
        return 0;
    const double off = HeightOffDrawingPlane(tools);
    return off > kSameHeight && HeightOffDrawingPlane(tools, move) > kSameHeight ? off : 0;
}

// A copy of a pipe saved off the plane, made where the move keeps it off, would start one more
// pipe off the plane: it is refused, naming how far the pipe lies off.
HRESULT KeepCopyOfLiftedPipeOnPlane(ITmIfaceEB98CA4F& pipe, CManipulationTools& tools, const TmGeMatrix3d& move) {
    const double off = HeightKeptOffPlane(tools, move);
    if (off == 0)
        return S_FALSE;
    TrmStringW text, message;
    const TrmStringW height = FormatNumberInWords(off, u"%.10g");
    LoadResString(text, IDS_PIPE_COPY_OF_LIFTED);
    message.Format(text, pipe.name.GetString(), height.GetString());
    gpTmContext->showMessage(message, MB_ICONWARNING);
    return E_ACCESSDENIED;
}

// The move along Z that lands the read plan of a pipe saved off the drawing's plane back on it;
// 0 where none along Z alone does (a plan saved slanted).
double LandingMoveAlongZ(const CManipulationTools& tools, double off) {
    for (const double along : {-off, off}) {
        if (HeightOffDrawingPlane(tools, TmGeMatrix3d::translation(TmGeVector3d(0, 0, along))) <= kSameHeight)
            return along;
    }
    return 0;
}

// A pipe saved off the drawing's plane moved within the plane would have its ends' chains built
// anew down to the plane, its shape and length lost: it is first taken back onto the plane, as
// the person is advised.
HRESULT KeepLiftedPipeInItsPlace(ITmIfaceEB98CA4F& pipe, CManipulationTools& tools, const TmGeMatrix3d& move) {
    const double off = HeightKeptOffPlane(tools, move);
    if (off == 0)
        return S_FALSE;
    const TrmStringW height = FormatNumberInWords(off, u"%.10g");
    const TrmStringW landing = FormatNumberInWords(LandingMoveAlongZ(tools, off), u"%.10g");
    TrmStringW message;
    message.Format(ResString(IDS_LIFTED_PIPE_MOVE_IN_PLANE), pipe.name.GetString(), ObjectNumber(pipe),
                   height.GetString(), landing.GetString());
    gpTmContext->showMessage(message, MB_ICONWARNING);
    return E_ACCESSDENIED;
}

// A move or copy along Z of a pipe saved off the drawing's plane that leaves it off the plane is
// refused advising the move that lands it there, not one "within the plane", which the pipe does
// not lie in. S_FALSE for a pipe on the plane, or a move that lands it.
HRESULT KeepLiftedPipeOffPlane(ITmIfaceEB98CA4F& pipe, CManipulationTools& tools, const TmGeMatrix3d& move,
                               bool copy) {
    const double off = HeightKeptOffPlane(tools, move);
    if (off == 0)
        return S_FALSE;
    const TrmStringW height = FormatNumberInWords(off, u"%.10g");
    const TrmStringW along = FormatNumberInWords(move.entry[2][3], u"%.10g");
    const TrmStringW landing = FormatNumberInWords(LandingMoveAlongZ(tools, off), u"%.10g");
    TrmStringW message;
    if (copy)
        message.Format(ResString(IDS_LIFTED_PIPE_COPY_OFF_PLANE), pipe.name.GetString(), height.GetString(),
                       along.GetString(), landing.GetString());
    else
        message.Format(ResString(IDS_LIFTED_PIPE_MOVE_OFF_PLANE), pipe.name.GetString(), ObjectNumber(pipe),
                       height.GetString(), along.GetString(), landing.GetString());
    gpTmContext->showMessage(message, MB_ICONWARNING);
    return E_ACCESSDENIED;
}

// Judged by the kind of path the pipe keeps, not by the host that moves it: a plan polyline
// taken out of its plane on the other kind of host would be drawn and refitted wrong back here.
HRESULT KeepPipeInDrawingPlane(ITmIfaceEB98CA4F& pipe, const TmGeMatrix3d& move) {
    const double* z = move.entry[2];
    // A copy not yet in a document has no number of its own to be named by.
    const bool copy = !pipe.platformPart();
    if (pipe.exData.GetSize() == 0)
        return S_FALSE;
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(PipePart(&pipe)));
    if (!KeptInDrawingPlane(tools->m_Version))
        return S_FALSE;
    if (KeepsHeights(move))
        return copy ? KeepCopyOfLiftedPipeOnPlane(pipe, *tools, move) : KeepLiftedPipeInItsPlace(pipe, *tools, move);
    if (const HRESULT lifted = KeepLiftedPipeOffPlane(pipe, *tools, move, copy); lifted != S_FALSE)
        return lifted;
    if (BringsBackOntoPlane(*tools, move))
        return S_FALSE;
    TrmStringW text, message;
    const TrmStringW along = FormatNumberInWords(z[3], u"%.10g");
    if (!copy) {
        LoadResString(text, IDS_PIPE_MOVE_OFF_PLANE);
        message.Format(text, pipe.name.GetString(), ObjectNumber(pipe), along.GetString());
    } else {
        LoadResString(text, IDS_PIPE_COPY_OFF_PLANE);
        message.Format(text, pipe.name.GetString(), along.GetString());
    }
    gpTmContext->showMessage(message, MB_ICONWARNING);
    return E_ACCESSDENIED;
}

int PipeResetPathEnd(int* count, TmParamItem** items, const trmWorkID* objectId, void*) {
    if (!objectId || IsNullObjectId(*objectId) || *count < 3)
        return 0;
    PipePart part(gpTmObjManager->getObject(*objectId));
    if (!part)
        return E_POINTER;
    TmParamItem* item = *items;
    EndPlace place;
    place.which = static_cast<INT>(item[0].number);
    if ((place.which != 1 && place.which != 2) || !HasExData(*objectId) || !EndIsLinked(*objectId, place.which))
        return 0;
    place.point = item[1].point;
    place.direction = item[2].vector.normal(gPipeFineTol);
    place.dn = ItemNumber(item, *count, 3);
    place.coneD = ItemNumber(item, *count, 4);
    place.wall = ItemNumber(item, *count, 5);
    // A route's edit moves its fittings in the middle of the piping command: a joined pipe that
    // cannot follow is named in the route's notification list then, not in a box.
    return ResetEnd(*part, place, !IsPipingCommandRunning());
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

// A grip drags a point of the pipe's path: a path the other kind of host stored is refused in
// the words its edit is refused with, as its move is; an Inventor-type host drags no grip of its own
// and says so.
int PipeMovePathPoint(int* count, TmParamItem** items, const trmWorkID* objectId, void*) {
    if (!objectId || IsNullObjectId(*objectId) || *count != 3)
        return 0;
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
    if (SUCCEEDED(result) && StoredByOtherHostKind(tools->m_Version)) {
        TrmStringW text;
        LoadResString(text, IDS_PIPE_RECORD_OTHER_HOST);
        gpTmContext->showMessage(text, MB_ICONWARNING);
        return E_ACCESSDENIED;
    }
    // A path of corners is edited in the pipe's dialog: said so, not taken for a drag done.
    if (SUCCEEDED(result) && IsInventorHost()) {
        gpTmContext->showMessage(ResString(IDS_PIPE_GRIP_IN_DIALOG), MB_ICONWARNING);
        return E_ACCESSDENIED;
    }
    if (SUCCEEDED(result))
        result = RefuseUnusableSizes(*tools);
    if (SUCCEEDED(result))
        result = tools->ReadPath();
    if (FAILED(result))
        return result;
    result = tools->MovePathPoint(grip, drag, nullptr);
    if (FAILED(result))
        return result;
    // A drag the bends cannot follow leaves the path as it was: the person is told, and the
    // host does not take it for a drag done.
    if (result != S_OK) {
        TrmStringW text;
        LoadResString(text, IDS_GRIP_DRAG_NOT_TAKEN);
        gpTmContext->showMessage(text, MB_ICONWARNING);
        return E_ACCESSDENIED;
    }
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
    if (part.exData.GetSize() == 0)
        return S_FALSE;
    // Opening the toolkit may mark the part (an older view name, a vertical end's view
    // direction); a load changes nothing the part saves, so what it marked is put back.
    const DWORD flags = part.flags;
    const INT viewDirection = part.viewDirection;
    const TrmStringW viewName = part.viewName;
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(PipePart(&part)));
    tools->InitCoordSystem();
    // Only a record of the plan path's form holds what the drawing is made of, on whichever host
    // it is opened. A pipe whose sizes or path do not read (a damaged document's) keeps its axis
    // sketch; it is named when it is edited.
    if (KeptInDrawingPlane(tools->m_Version) && SUCCEEDED(tools->LoadPipeParameters()) &&
        PathSizeFault(*tools).IsEmpty() && SUCCEEDED(tools->ReadPath()))
        tools->RestoreDrawing();
    part.flags = flags;
    part.viewDirection = viewDirection;
    part.viewName = viewName;
    return S_OK;
}

HRESULT RedrawPipe(ITmIfaceEB98CA4F& part) {
    if (!IsDwgHost() || part.exData.GetSize() == 0 || (part.flags & kDrawingStored) != kDrawingStored)
        return S_FALSE;
    TObjPtr<CManipulationTools> tools;
    HRESULT result = OpenPipePart(PipePart(&part), tools);
    if (SUCCEEDED(result) && (StoredByOtherHostKind(tools->m_Version) || !PathSizeFault(*tools).IsEmpty()))
        return S_FALSE;
    if (SUCCEEDED(result))
        result = tools->ReadPath();
    if (SUCCEEDED(result))
        result = tools->BuildGraphics(0);
    return result;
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
