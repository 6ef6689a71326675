// The insert-node command's flow: the undo group around it, the picking of the pipe segment
// with its preview, the typed distance, the node's ports, the question when the second pipe
// cannot be built, and the finishing of both pipes.
#include "pipeinsnode.h"

#include "pipeacadcmd.h"
#include "pipeinvcmd.h"
#include "pipestartup.h"
#include "resource.h"
#include "route/pipeoptions.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/defparams.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/graphics.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/threed.h"
#include "tmtyp/transactions.h"
#include "uxctl/uxctl.h"

namespace {

constexpr INT kMonitorFlagParam = 1051;
constexpr INT kParamScope = 0x8000;
constexpr LONG kDwgFlavourBits = 0x5000;
constexpr LONG kInventorFlavour = 0x2000;
constexpr DWORD kSegmentFilter = 0x20101;
constexpr DWORD kPortFilter = 1;
constexpr double kPickDisplayFactor = 0.01;
constexpr DWORD kPipeChangedFlags = 0x2040;
constexpr UINT kAskYesNo = 36;
constexpr INT kAnswerNo = 7;
constexpr double kPreviewOffset = 50.0;
constexpr double kPreviewTextGap = 4.0;
constexpr double kPreviewArrowLength = 10.0;
constexpr double kTol = 1e-4;
// Must match what BuildDimension adds: three lines from the marks plus the dimension line make 4.
// The 5 arrows are two for each of the two distances plus the one at the insertion point.
constexpr INT kPreviewLineCount = 4;
constexpr INT kPreviewArrowCount = 5;
constexpr INT kPreviewTextCount = 2;

bool IsDwgFlavour() {
    return (gHostFlavour & kDwgFlavourBits) != 0;
}

// Exact match, where IsDwgFlavour accepts any value with one of the two bits. A flavour of 0x1001
// counts as DWG there but not here, so it gets neither the display cleanup in the destructor nor
// the undo cancel in Execute.
bool IsStrictDwgHost() {
    return gHostFlavour == 0x1000 || gHostFlavour == 0x4000;
}

// The result is empty when the id leads to no part, so callers test it before use.
PipePart PartById(const trmWorkID& id) {
    return PipePart(gpTmObjManager->getObject(id));
}

void SetDisplayFactor(const trmWorkID& id, double factor) {
    if (PipePart part = PartById(id))
        part->setDisplayFactor(factor);
}

// A typed distance the node cannot take, named with the bound it passed and the one it keeps.
void RefuseDistance(const TrmStringW& text, UINT reasonId, double bound, double kept) {
    TrmStringW message;
    message.Format(ResString(reasonId), ResString(IDS_INSNODE_DISTANCE).GetString(), text.GetString(),
                   FormatNumberInWords(bound).GetString(), FormatNumberInWords(kept).GetString());
    gpTmContext->showMessage(message);
}

trmGeomEnt ArrowEntity(const TmGePoint3d& base, const TmGeVector3d& vector) {
    trmGeomEnt arrow;
    arrow.SetArrow(trmArrow(base, vector));
    return arrow;
}

// With no active document the parameters come from the application-wide manager, so the flag can
// still be read.
ITmDefParamManager* ParamStore() {
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    return document ? document->getParams() : gpTmDefParamManager;
}

}  // namespace

HRESULT RunInsertNodeCommand(TRMVariant) {
    trmCmd_InsertNodeIntoPipe command;
    // The host's own handling of picks gets in the way of the command's: off while it runs.
    ITmDefParamManager* params = IsDwgFlavour() ? ParamStore() : nullptr;
    // Remembers whether the flag was on. A flag that was already off is neither written nor
    // switched on afterwards.
    const bool switchedOff = params && params->getBool(kMonitorFlagParam, kParamScope);
    if (switchedOff)
        params->setValue(kMonitorFlagParam, TRMVariant(false), kParamScope);
    const HRESULT result = command.Execute();
    if (switchedOff)
        params->setValue(kMonitorFlagParam, TRMVariant(true), kParamScope);
    // Only a refusal that was already shown to the person reaches the host. Other failures, such
    // as the E_FAIL that follows a cancelled pick, have been rolled back by Execute and are
    // reported as S_OK.
    return result == E_ACCESSDENIED ? result : S_OK;
}

trmCmd_InsertNodeIntoPipe::trmCmd_InsertNodeIntoPipe() = default;

// RestorePipes tears the preview down only for hosts that are not DWG-type, so here the DWG
// preview goes with the command object. It is cleared and redrawn while still attached, since
// after the detach nothing would wipe it from the screen.
trmCmd_InsertNodeIntoPipe::~trmCmd_InsertNodeIntoPipe() {
    if (IsStrictDwgHost() && tempDisplay) {
        tempDisplay->clear();
        tempDisplay->redraw(0, true);
        tempDisplay->detach();
        tempDisplay.Release();
    }
}

HRESULT trmCmd_InsertNodeIntoPipe::Execute() {
    // -1 marks a kit type that was not read; OpenFirstPipe replaces it only for internal-cone
    // pipes whose parameters hold the value.
    kitEnv1 = kitEnv2 = kitHead1 = kitHead2 = -1;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(IID_ITmIface00000013);
    TComQIPtr<ITmIface00000013> undo(object.Get());
    if (!undo)
        ERRRET(E_FAIL);
    HRESULT result = undo->begin();
    if (FAILED(result))
        ERRRET(result);
    result = Run();
    if (SUCCEEDED(result))
        WritePipeLengths();
    // Runs on success and failure alike, and before the undo group is closed, so that resetting
    // the display factors and refreshing the pipe belong to the same group as the change.
    RestorePipes();
    if (SUCCEEDED(result)) {
        undo->end();
        return result;
    }
    TrmTraceW(u"ERRRET : ", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
    if (IsStrictDwgHost())
        undo->cancel(true);
    else
        gpTmTransManager->endTransaction();
    return result;
}

// Gets the monitor and the temporary display. On DWG-type hosts a missing container or display is
// tolerated, because ShowPreviewEntities does nothing without one. Otherwise the flavour must be
// exactly Inventor's and the document a model, and there a failing preview stops the command.
HRESULT trmCmd_InsertNodeIntoPipe::Prepare() {
    monitor = gpTmContext->getDrawContext();
    if (!monitor)
        ERRRET(E_POINTER);
    monitor->setSink(this, nullptr);
    state = kInsStarted;
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    if (!document)
        ERRRET(E_POINTER);
    if (IsDwgFlavour()) {
        if (IUnknown* container = document->getGraphicsContainer()) {
            tempDisplay = gpTmContext->createTempDisplay();
            if (tempDisplay)
                tempDisplay->attach(container, 1, 1);
        }
        return S_OK;
    }
    if (gHostFlavour != kInventorFlavour)
        ERRRET(E_NOTIMPL);
    if (!document->isModelDocument())
        ERRRET(E_NOTIMPL);
    return InitPreview();
}

// The input read here is dropped: what was picked reaches the command through OnMonitorInput, so
// state must be set before the call and the sink's fields, such as portSnapped, read after it.
INT trmCmd_InsertNodeIntoPipe::Prompt(UINT textId, DWORD flags) {
    PipeGeometryItem input;
    return monitor->getInput(ResString(textId), flags, &input, 0, nullptr);
}

HRESULT trmCmd_InsertNodeIntoPipe::Run() {
    HRESULT result = Prepare();
    if (FAILED(result))
        return result;
    result = PickSegment();
    // S_FALSE, nothing picked, skips the split but is no failure, so it runs on to
    // FinishSecondPipe, which finds no second pipe and answers E_FAIL; Execute then drops the undo
    // group.
    if (result == S_OK) {
        AskDistance();
        result = SplitPipe();
    }
    // Done before the result is tested, so that the markers also go when the split failed.
    if (IsDwgFlavour() && gPipeGraphics && gPipeGraphics->Get())
        (*gPipeGraphics)->clearMarkers();
    if (FAILED(result))
        return result;
    return FinishSecondPipe();
}

HRESULT trmCmd_InsertNodeIntoPipe::PickSegment() {
    monitor->setSink(this, nullptr);
    // OnMonitorInput chooses its handling by state, so this has to be set before getInput starts
    // sending cursor moves. Clearing pipeId keeps a pipe from an earlier pick from counting as
    // picked.
    state = kInsPickSegment;
    pipeId = trmWorkID();
    const UINT prompt = IsDwgFlavour() ? IDS_INSNODE_PICK_SEGMENT_2D : IDS_INSNODE_PICK_SEGMENT_3D;
    PipeGeometryItem input;
    BYTE accepted = 0;
    if (monitor->getInput(ResString(prompt), kSegmentFilter, &input, 0, nullptr) != kTmInputPicked)
        return S_FALSE;
    // The pick itself passed the sink; it must have been accepted there.
    projected = false;
    // Running the handler once more on the final input makes segStart, insertPoint and the
    // distances those of the click itself, not of the last cursor move. projected is cleared
    // first, so that it tells whether this very input got as far as a point on the line.
    OnMonitorInput(&input, &accepted, nullptr);
    if (accepted != 0 && !IsNullObjectId(pipeId))
        return S_OK;
    // A known pipe without acceptance means the pipe was fine but the place was not, which
    // deserves an explanation; with no pipe at all the command just ends.
    return IsNullObjectId(pipeId) || !pickTools ? S_FALSE : RefusePick(input);
}

// A pipe picked where no node goes: the words name the place the person picked, else the point
// it was taken to on the picked line.
HRESULT trmCmd_InsertNodeIntoPipe::RefusePick(const PipeGeometryItem& input) {
    NodePlace place = NodePlaceOnPipe(*pickTools, input.cursorPoint);
    // The cursor may be off the axis, for example on the pipe's surface, or inside a straight
    // while its projection is not. In these cases the reason found at the projected point is the
    // useful one, so it replaces the first unless that point is inside.
    if (projected && (place.kind == NodePlace::kInside || place.kind == NodePlace::kOffTheAxis)) {
        const NodePlace taken = NodePlaceOnPipe(*pickTools, insertPoint);
        if (taken.kind != NodePlace::kInside)
            place = taken;
    }
    return RefuseNodePlace(*pickTools, place);
}

// The typed distance is taken only where the node leaves the minimum straight on both sides; a
// text that is no finite number, or a distance that does not, is named and asked again. Cancel
// keeps the picked distance. The box offers the picked distance as it is held, in the session's
// words, so that OK on it keeps the very pick.
void trmCmd_InsertNodeIntoPipe::AskDistance() {
    const double minStraight = pickTools ? pickTools->m_MinStraight : 0.0;
    const double length = segStart.distanceTo(segEnd);
    // Set once, outside the loop, and handed to each new box, so a refused entry comes back for
    // correction instead of the picked distance.
    TrmStringW text = FormatExactInWords(startDistance);
    double value = 0;
    for (;;) {
        VxInputTextWnd box;
        // Leaving the box returns before any field is written, so the picked distance and point
        // stay as they were.
        if (box.getText(text, ResString(IDS_INSNODE_PRECISION)) != 0)
            return;
        if (!TakeTypedNumber(text, value, ResString(IDS_INSNODE_DISTANCE)))
            continue;
        // With a length of 1000 and a minimum straight of 100, values from 100 to 900 pass, each
        // bound widened by kTol; 950 is refused with 900 named as the bound.
        if (value < minStraight - kTol)
            RefuseDistance(text, IDS_TYPED_BELOW, minStraight, startDistance);
        else if (value > length - minStraight + kTol)
            RefuseDistance(text, IDS_TYPED_ABOVE, length - minStraight, startDistance);
        else
            break;
    }
    // The two distances and the point describe the same place and must change together: 300 typed
    // on a straight of 1000 leaves 700 to the end and puts the point 300 from segStart.
    startDistance = value;
    endDistance = length - value;
    insertPoint = segStart + (segEnd - segStart).normal(gPipeFineTol) * value;
}

// The order matters: the place is checked before anything is changed, and the port is picked
// before the pipe is cut. A failure up to BuildSecondPipe is returned and rolls back the whole
// command; from JoinSecondPipe on, the person may be asked instead.
HRESULT trmCmd_InsertNodeIntoPipe::SplitPipe() {
    HRESULT result = RefuseCutOutsideAStraight();
    if (FAILED(result))
        return result;
    do {
        // A failed choice is repeated only while ChooseNode leaves retryNode set; a failure
        // without it ends the command.
        result = ChooseNode();
    } while (FAILED(result) && retryNode);
    if (FAILED(result))
        ERRRET(result);
    result = OpenFirstPipe();
    if (SUCCEEDED(result))
        result = PickNodePort();
    if (SUCCEEDED(result))
        result = CutFirstPipe();
    if (SUCCEEDED(result))
        result = ConnectFirstPipe();
    if (SUCCEEDED(result))
        result = BuildSecondPipe();
    if (FAILED(result))
        ERRRET(result);
    SetDisplayFactor(secondPipeId, kPickDisplayFactor);
    return JoinSecondPipe();
}

HRESULT trmCmd_InsertNodeIntoPipe::OpenFirstPipe() {
    PipePart pipe = PartById(pipeId);
    if (!pipe)
        ERRRET(E_POINTER);
    tools.Attach(new CManipulationTools(pipe));
    tools->InitCoordSystem();
    HRESULT result = tools->LoadPipeParameters(0.0, 0.0, 0.0);
    if (FAILED(result))
        ERRRET(result);
    pipe->setDisplayFactor(kPickDisplayFactor);
    // The rest concerns internal-cone pipes only: the kit request is written to the part with the
    // insertion point and direction, then the kit types are read back from its parameters.
    if (!intCone)
        return S_OK;
    TmParamItem item;
    item.SetName(u"KitSelected");
    item.SetDouble(1);
    pipe->setParam(item);
    item.SetName(u"KitAction2");
    pipe->setParam(item);
    item.SetName(u"pntKit2");
    item.SetPoint(insertPoint);
    pipe->setParam(item);
    item.SetName(u"vecKit2");
    item.vector = segDir;
    // The item is reused from the point above, so its kind has to be switched by hand along with
    // the vector.
    item.kind = kTmParamVector;
    pipe->setParam(item);
    TmParamList params;
    pipe->getParameters(params, 1);
    INT* kits[] = {&kitEnv1, &kitEnv2, &kitHead1, &kitHead2};
    const LPCWSTR names[] = {u"KitTypeEnv1", u"KitTypeEnv2", u"KitTypeHead1", u"KitTypeHead2"};
    for (INT i = 0; i < 4; ++i) {
        // names and kits pair up by index. A parameter that is not found leaves its kit type at
        // -1.
        if (params.Find(names[i], item))
            *kits[i] = static_cast<INT>(item.number);
    }
    return S_OK;
}

HRESULT trmCmd_InsertNodeIntoPipe::PickNodePort() {
    state = kInsPickNodePort;
    portSnapped = false;
    // Port 1 is the default and needs no turning. It stays when the person skips the prompt, snaps
    // to nothing or picks port 1; only another port, say 3, makes TurnNodeToPort run.
    nodePort = 1;
    const INT answer = Prompt(IDS_INSNODE_PORT_AT_POINT, kPortFilter);
    if (answer != kTmInputPicked || !portSnapped || tools->m_SnapWorkPoint == 1)
        return S_OK;
    nodePort = tools->m_SnapWorkPoint;
    return TurnNodeToPort(nodePort);
}

// Steps after the second pipe exists: a failure there offers to undo the whole command.
HRESULT trmCmd_InsertNodeIntoPipe::JoinSecondPipe() {
    bool obtained = false;
    // Success with obtained still false means that no second port was taken: refit and connection
    // are skipped and the code falls through to the removal and the question below.
    HRESULT result = TakeSecondPort(obtained);
    if (SUCCEEDED(result) && obtained)
        result = RefitSecondPipe();
    // The person has already been told why, so the undo question is skipped and the refusal makes
    // Execute roll back everything.
    if (FAILED(result) && RefuseUnreachableRest() == E_ACCESSDENIED)
        return E_ACCESSDENIED;
    if (SUCCEEDED(result) && obtained)
        result = ConnectSecondPipe();
    if (SUCCEEDED(result) && obtained) {
        if (PipePart second = PartById(secondPipeId)) {
            second->flags |= kPartChanged;
            second->RefreshGeometry();
        }
        return S_OK;
    }
    gpTmObjManager->removeObject(secondPipeId);
    // The id is cleared with the object, so that FinishSecondPipe and RestorePipes do not work on
    // the removed pipe.
    secondPipeId = trmWorkID();
    // Answering no keeps the cut first pipe and the node: S_OK lets the undo group end normally,
    // and m_undoDeclined tells FinishSecondPipe that the missing pipe is intended. Any other
    // answer returns a failure, which rolls the command back.
    if (gpTmContext->askUser(ResString(IDS_INSNODE_ASK_UNDO), kAskYesNo) == kAnswerNo) {
        m_undoDeclined = true;
        return S_OK;
    }
    return E_UNEXPECTED;
}

HRESULT trmCmd_InsertNodeIntoPipe::FinishSecondPipe() {
    PipePart second = PartById(secondPipeId);
    // No second pipe is a success only after the person chose to keep the rest; otherwise, as
    // after a cancelled pick, it is a failure.
    if (!second)
        return m_undoDeclined ? S_OK : E_FAIL;
    // This replaces the first pipe's tools, so RestorePipes will refresh the second pipe through
    // them.
    tools.Attach(new CManipulationTools(second));
    tools->InitCoordSystem();
    HRESULT result = tools->LoadPipeParameters(0.0, 0.0, 0.0);
    if (SUCCEEDED(result))
        result = tools->ReadPath();
    if (SUCCEEDED(result))
        result = tools->CalcPlaneNormal();
    if (SUCCEEDED(result))
        result = tools->DrawAsItsPath();
    // The path is written back in the form the pipe's version uses: the M2 path for version 3,
    // rows in M1 form for the others.
    if (SUCCEEDED(result))
        result = tools->m_Version == 3 ? tools->WritePath(kWritePathM2, kFormM2) : tools->WritePath(kWriteRows, kFormM1);
    if (FAILED(result))
        ERRRET(result);
    second->flags |= kPipeChangedFlags;
    second->RefreshGeometry();
    if (extCone)
        return BuildSecondPipeFittings();
    return S_OK;
}

// Must cope with a command that stopped at any step, hence the tests on tools and monitor. The
// sink is unset before the monitor is released, so that the monitor no longer calls into this
// object.
void trmCmd_InsertNodeIntoPipe::RestorePipes() {
    SetDisplayFactor(pipeId, 1.0);
    SetDisplayFactor(secondPipeId, 1.0);
    if (tools && tools->m_pObject) {
        tools->m_pObject->flags |= kPipeChangedFlags;
        tools->m_pObject->RefreshGeometry();
    }
    tools.Release();
    pickTools.Release();
    if (monitor)
        monitor->setSink(nullptr, nullptr);
    monitor.Release();
    if (!IsDwgFlavour()) {
        RefreshPreview(0);
        ClearGraphics();
    }
}

// ---- picking

HRESULT trmCmd_InsertNodeIntoPipe::OnMonitorInput(PipeGeometryItem* input, BYTE* accept, void*) {
    if (!input || !accept)
        return E_POINTER;
    *accept = 0;
    // Rejection is told through accept, not through the result, which stays S_OK. In states
    // without a pick, such as kInsStarted, the input is left unaccepted.
    switch (state) {
    case kInsPickSegment:
        *accept = TrackSegment(*input) ? 1 : 0;
        // The preview is rebuilt only for an accepted place, so over a spot where no node goes the
        // last valid one stays visible.
        if (*accept)
            BuildPreview();
        return S_OK;
    case kInsPickNodePort:
    case kInsPickSecondPort:
        return TrackPort(*input, accept);
    default:
        return S_OK;
    }
}

bool trmCmd_InsertNodeIntoPipe::TrackSegment(const PipeGeometryItem& input) {
    if (input.kind != kTrmGeomLineSeg && input.kind != kTrmGeomCylinder)
        return false;
    if (!ReadPipeUnderCursor(input.objectId) || !FindSegment(input))
        return false;
    segDir = (segEnd - segStart).normal(gPipeFineTol);
    const TmGeVector3d toCursor = input.cursorPoint - segStart;
    // Drops the cursor perpendicularly onto the segment's line. From (0,0,0) to (1000,0,0) with
    // the cursor at (300,40,0) the dot product is 300, so the point is (300,0,0) and the distances
    // are 300 and 700.
    insertPoint = segStart + segDir * toCursor.dotProduct(segDir);
    segPerp = segDir.perpVector().normal(gPipeFineTol);
    startDistance = insertPoint.distanceTo(segStart);
    endDistance = insertPoint.distanceTo(segEnd);
    // Set before the place is judged, so that RefusePick can also use insertPoint when the pick is
    // turned down.
    projected = true;
    // The distances carry no sign, so the dot products must rule out points beyond the ends: a
    // cursor 50 before segStart gives a startDistance of 50 but a dot product of -50.
    return toCursor.dotProduct(segDir) >= 0 && (segEnd - insertPoint).dotProduct(segDir) >= 0 &&
           NodePlaceOnPipe(*pickTools, insertPoint).kind == NodePlace::kInside;
}

// The pipe under the cursor: an external- or internal-cone pipe; its axis is read once per pipe.
bool trmCmd_InsertNodeIntoPipe::ReadPipeUnderCursor(const trmWorkID& id) {
    PipePart part = PartById(id);
    if (!part)
        return false;
    TmParamList params;
    part->getParameters(params, 1);
    TmParamItem dn, end;
    if (!params.Find(u"strTheType", typeItem) || !(typeItem.text == u"Pipe") || !params.Find(u"strTheName", nameItem) ||
        !params.Find(u"rDn", dn) || !params.Find(u"pntEnd", end))
        return false;
    const bool ext = nameItem.text == u"PipeWithExternalCone";
    const bool in = nameItem.text == u"PipeWithInternalCone";
    if (!ext && !in)
        return false;
    // Written only once type, name, diameter and end point have all been found, so an unsuitable
    // part leaves the pipe fields untouched.
    extCone = ext;
    intCone = in;
    pipeDn = dn.number;
    pipeEnd = end.point;
    pipeId = id;
    // Cursor moves over the same pipe reuse the axis. After RestorePipes has released pickTools,
    // the axis is read again even for the same id.
    if (!(id == axisPipeId) || !pickTools)
        RebuildAxis();
    return pickTools && axis.numVerts() >= 2;
}

void trmCmd_InsertNodeIntoPipe::RebuildAxis() {
    axis.reset();
    bendRadii.RemoveAll();
    pickTools.Attach(new CManipulationTools(PartById(pipeId)));
    pickTools->InitCoordSystem();
    // Recorded before the path is read, so a pipe whose path fails is not read again on each
    // cursor move; its axis stays empty and ReadPipeUnderCursor rejects it for having fewer than
    // two vertices.
    axisPipeId = pipeId;
    if (FAILED(pickTools->LoadPipeParameters(0.0, 0.0, 0.0)) || FAILED(pickTools->ReadPath()))
        return;
    TrmArray<TmGePoint3d> vertices;
    // Vertices and radii run in parallel: FindSegment looks up the bend radius by the index of the
    // axis vertex.
    ReadPipeAxis(*pickTools, vertices, bendRadii);
    const TmGeVector3d normal(0, 0, 1);
    for (INT i = 0; i < vertices.GetSize(); ++i)
        axis.appendVertex(vertices.GetData()[i], normal, gPipeFineTol);
}

// The straight under the cursor: a picked line as it is; from a cylinder's base to the next
// vertex of the axis, pulled back to the tangent point of a bend there.
bool trmCmd_InsertNodeIntoPipe::FindSegment(const PipeGeometryItem& input) {
    if (input.kind == kTrmGeomLineSeg) {
        const TmGeLineSeg3d* line = input.geometry.AsLineSeg();
        if (!line)
            return false;
        segStart = line->startPoint();
        segEnd = line->endPoint();
        // A segment of no length is refused here and at the end of the cylinder case, because
        // TrackSegment divides by its direction's length when it normalises it.
        return !segStart.isEqualTo(segEnd);
    }
    trmGeomEnt geometry = input.geometry;
    const trmCylinder* cylinder = geometry.AsCylinder();
    if (!cylinder)
        return false;
    segStart = cylinder->baseCenter();
    INT nearest = -1;
    double best = 1e300;
    // Finds the axis segment closest to the cylinder's base. Four vertices give segments 0 to 2,
    // and on a tie the earlier one wins.
    for (INT i = 0; i + 1 < axis.numVerts(); ++i) {
        const TmGeLineSeg3d segment(axis.vertexAt(i), axis.vertexAt(i + 1));
        const double distance = segment.closestPointTo(segStart).distanceTo(segStart);
        if (distance < best)
            best = distance, nearest = i;
    }
    if (nearest < 0)
        return false;
    segEnd = axis.vertexAt(nearest + 1);
    // A bend needs a further vertex after the corner and a real radius; at the last vertex, or at
    // a sharp corner, the straight runs right up to the vertex.
    if (nearest + 2 < axis.numVerts() && bendRadii.GetData()[nearest + 1] > kTol) {
        TmGeCircArc3d arc;
        if (FilletTangentPoints(segStart, segEnd, axis.vertexAt(nearest + 2), bendRadii.GetData()[nearest + 1], arc)) {
            const TmGePoint3d a = arc.startPoint(), b = arc.endPoint();
            const TmGeVector3d along = segEnd - segStart;
            // The arc has a tangent point on each leg, and the one on this straight deviates least
            // from its direction. From (0,0,0) with a corner at (1000,0,0), the next vertex at
            // (1000,1000,0) and radius 100, the points are (900,0,0) at 0 degrees and (1000,100,0)
            // at about 6, so segEnd becomes (900,0,0).
            segEnd = along.angleTo(a - segStart) <= along.angleTo(b - segStart) ? a : b;
        }
    }
    return !segStart.isEqualTo(segEnd);
}

// The dimension of the insertion point: lines from the segment's ends and the insertion point
// to the dimension line beside the segment, and the two distances written above it.
void trmCmd_InsertNodeIntoPipe::BuildDimension(trmGeomEntArray& lines, trmGeomEntArray& texts) const {
    const TmGeVector3d offset = segPerp * kPreviewOffset;
    const TmGePoint3d marks[] = {segStart, insertPoint, segEnd};
    for (const TmGePoint3d& mark : marks)
        lines.Add(trmGeomEnt(TmGeLineSeg3d(mark, mark + offset)));
    lines.Add(trmGeomEnt(TmGeLineSeg3d(segStart + offset, segEnd + offset)));
    const double distances[] = {startDistance, endDistance};
    for (INT i = 0; i < 2; ++i) {
        TrmStringW label;
        // Rounding to one decimal affects the label only; the distances keep their full value.
        label.Format(u"%.1lf", distances[i]);
        // Each text is centred over its part of the dimension, 50 + 4 = 54 from the pipe, just
        // clear of the dimension line.
        const TmGePoint3d middle = MidPoint(marks[i], marks[i + 1]) + segPerp * (kPreviewOffset + kPreviewTextGap);
        trmGeomEnt text;
        text.SetText(trmText(label, u"", middle, segDir, 2.5, 1.0, 0.0));
        texts.Add(text);
    }
}

void trmCmd_InsertNodeIntoPipe::BuildPreview() {
    previewEntities.RemoveAll();
    if (!IsDwgFlavour()) {
        ShowSegmentPreview();
        return;
    }
    TRMVariant lineColour, textColour;
    GetDefaultParam(lineColour, 5);
    GetDefaultParam(textColour, 4);
    trmGeomEntArray texts;
    BuildDimension(previewEntities, texts);
    previewEntities.Append(texts);
    previewEntities.Add(ArrowEntity(insertPoint, segPerp * kPreviewArrowLength));
    for (INT i = 0; i < previewEntities.GetSize(); ++i) {
        // Colour is chosen by entity kind, so lines, texts and the arrow can share one list.
        const TRMVariant& colour = previewEntities.GetData()[i].kind == kTrmGeomText ? textColour : lineColour;
        previewEntities.ElementAt(i).color = colour.ToUInt();
    }
    ShowPreviewEntities();
}

// DWG-type hosts: the preview entities replace what the temporary display showed.
void trmCmd_InsertNodeIntoPipe::ShowPreviewEntities() {
    if (!tempDisplay)
        return;
    // Clearing comes first and does not depend on new entities, so calling this with an empty list
    // erases the preview; TrackPort relies on that when no port is snapped.
    tempDisplay->clear();
    TComPtr<ITmDrawable> shown;
    if (previewEntities.GetSize() > 0)
        tempDisplay->createDrawable(previewEntities, false, &shown.p);
    tempDisplay->redraw(0, true);
}

// Inventor-type hosts: the dimension in the line and text arrays, arrows along the dimension
// line and one at the insertion point.
void trmCmd_InsertNodeIntoPipe::ShowSegmentPreview() {
    if (!previewLines || !previewArrows || !previewTexts)
        return;
    trmGeomEntArray& lines = *previewLines->getGeometry(true);
    trmGeomEntArray& texts = *previewTexts->getGeometry(true);
    trmGeomEntArray& arrows = *previewArrows->getGeometry(true);
    lines.RemoveAll();
    texts.RemoveAll();
    arrows.RemoveAll();
    BuildDimension(lines, texts);
    const TmGeVector3d offset = segPerp * kPreviewOffset;
    const TmGePoint3d marks[] = {segStart, insertPoint, segEnd};
    for (INT i = 0; i < 2; ++i) {
        const TmGePoint3d middle = MidPoint(marks[i], marks[i + 1]) + offset;
        // Both arrows start at the middle and point outwards to the marks: between 0 and 300 they
        // start at 150 and run -150 and +150.
        arrows.Add(ArrowEntity(middle, marks[i] + offset - middle));
        arrows.Add(ArrowEntity(middle, marks[i + 1] + offset - middle));
    }
    arrows.Add(ArrowEntity(insertPoint, segPerp * kPreviewArrowLength));
    RefreshPreview(1);
}

// Inventor-type hosts: while a port is snapped, the last arrow shows its point and direction;
// the dimension is gone.
void trmCmd_InsertNodeIntoPipe::ShowPortPreview(bool snapped) {
    if (!previewArrows || !previewLines || !previewTexts)
        return;
    if (snapped) {
        trmGeomEntArray& arrows = *previewArrows->getGeometry(true);
        arrows.init(kPreviewArrowCount, kTrmGeomArrow);
        *arrows.ElementAt(kPreviewArrowCount - 1).AsArrow() = trmArrow(tools->m_SnapPoint, tools->m_SnapDir);
    }
    // Hides all three arrays first, then shows the arrows alone if a port is snapped. The other
    // order would hide the arrow again, and the redraw that follows is needed because
    // RefreshPreview redrew before the arrows were shown.
    RefreshPreview(0);
    previewArrows->show(snapped);
    tempDisplay->redraw(0, true);
}

HRESULT trmCmd_InsertNodeIntoPipe::TrackPort(const PipeGeometryItem& input, BYTE* accept) {
    portSnapped = false;
    if (IsDwgFlavour() && gPipeGraphics && gPipeGraphics->Get())
        (*gPipeGraphics)->clearMarkers();
    bool snapped = false;
    // Only the inserted node counts. For the second pipe the port already given to the first pipe
    // is refused: with nodePort 1, snapping to port 1 is not accepted but port 2 is.
    if (input.objectId == nodeId && tools && SUCCEEDED(tools->SnapToPart(input, snapped)) && snapped)
        portSnapped = !(state == kInsPickSecondPort && tools->m_SnapWorkPoint == nodePort);
    *accept = portSnapped ? 1 : 0;
    if (!IsDwgFlavour()) {
        ShowPortPreview(portSnapped);
    } else if (!portSnapped) {
        previewEntities.RemoveAll();
        ShowPreviewEntities();
    }
    return S_OK;
}

// ---- preview of Inventor-type hosts

HRESULT trmCmd_InsertNodeIntoPipe::InitPreview() {
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    IUnknown* container = document ? document->getGraphicsContainer() : nullptr;
    if (!container)
        ERRRET(E_POINTER);
    view.Release();
    // Releases the arrays and display of an earlier preview before new ones are made.
    ClearGraphics();
    tempDisplay = gpTmContext->createTempDisplay();
    if (!tempDisplay)
        ERRRET(E_POINTER);
    tempDisplay->attach(container, -1, -1);
    view = container;
    if (!IsNullObjectId(previewId))
        return RefreshPreview(0);
    const HRESULT result = CreatePreviewArrays();
    if (FAILED(result))
        ERRRET(result);
    // Kept because ClearGraphics needs the same id to take the graphics off the 3D server again.
    previewId = tempDisplay->getWorkID();
    documentId = document->getWorkID();
    if (gp3dServer)
        gp3dServer->addTempGraphics(previewId);
    previewArrows->getGeometry(true)->init(kPreviewArrowCount, kTrmGeomArrow);
    previewLines->getGeometry(true)->init(kPreviewLineCount, kTrmGeomLineSeg);
    previewTexts->getGeometry(true)->init(kPreviewTextCount, kTrmGeomText);
    return RefreshPreview(0);
}

HRESULT trmCmd_InsertNodeIntoPipe::CreatePreviewArrays() {
    TComPtr<ITmTempDisplayItem>* arrays[] = {&previewLines, &previewTexts, &previewArrows};
    const INT kinds[] = {kTrmGeomLineSeg, kTrmGeomText, kTrmGeomArrow};
    for (INT i = 0; i < 3; ++i) {
        ITmTempDisplayItem* item = nullptr;
        if (FAILED(tempDisplay->createEntityArray(kinds[i], &item)) || !item)
            ERRRET(E_FAIL);
        // The pointer is stored directly, without releasing what was there, so the arrays must be
        // empty on entry; InitPreview sees to it with ClearGraphics. The array and kind lists pair
        // up by index.
        arrays[i]->p = item;
    }
    return S_OK;
}

// Mode 0 hides the preview, any other shows it; the display is redrawn.
HRESULT trmCmd_InsertNodeIntoPipe::RefreshPreview(INT mode) {
    if (!tempDisplay)
        return E_POINTER;
    for (ITmTempDisplayItem* item : {previewLines.Get(), previewArrows.Get(), previewTexts.Get()}) {
        // Arrays not created yet are skipped, so this can be called at any stage once the display
        // exists.
        if (item)
            item->show(mode != 0);
    }
    return tempDisplay->redraw(0, true);
}

// May be called repeatedly, as each step copes with what is already gone. The server entry is
// removed while previewId is still known, and the arrays are released before the display that made
// them. An exception is only traced and the result stays S_OK, so cleanup does not change the
// command's outcome.
HRESULT trmCmd_InsertNodeIntoPipe::ClearGraphics() {
    QuietHostReactor quiet;
    try {
        if (gp3dServer && !IsNullObjectId(previewId))
            gp3dServer->removeTempGraphics(previewId);
        previewId = trmWorkID();
        documentId = trmWorkID();
        previewLines.Release();
        previewArrows.Release();
        previewTexts.Release();
        if (tempDisplay)
            tempDisplay->detach();
        tempDisplay.Release();
        view.Release();
    } catch (...) {
        TrmTraceW(u"EXCEPTION in trmCmd_InsertNodeIntoPipe::ClearGraphics", kTrmKindWarning, kTrmColourWarning,
                  __FILE__, __LINE__);
    }
    return S_OK;
}
