// The DWG-type pipe command: the run (dialog or command line), the keyword loop with its
// states, the monitor's inputs and keywords, and the alignment picks of the 2D dialog.
#include "pipeacadcmd.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pipe2ddlg.h"
#include "pipedialogs.h"
#include "pipestartup.h"
#include "resource.h"
#include "route/pipeoptions.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/nativegate.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/objmanager.h"
#include "win/window.h"

// Runs the pipe command as a loop over `state`: each step sets a menu and waits at a prompt, and
// the monitor calls OnMonitorInput and onKeyword, which track the geometry or change the state.
// Run chooses between the modal dialog and the command line and stores what the command line drew.
// Both ways work on the same `tools`, which must be set before Run. The alignment steps reach the
// open dialog through gPipe2DDialog. A callback that has dealt with an input itself sets
// `interrupted`, and the loop then ignores the step's own result.
trmCmd4Acad_Pipe gAcadPipeCommand;
CPipe2DModifyDialog* gPipe2DDialog = nullptr;

namespace {

constexpr INT kMenuFlags = 640;
constexpr INT kViewMenuFlags = 128;
constexpr DWORD kPickPoint = 1;
constexpr DWORD kPickFitting = 0x7FFF02;
constexpr DWORD kPickLine = 256;
constexpr size_t kKeywordTextLimit = 255;
constexpr INT kMarkerColourParam = 5;
constexpr COLORREF kDefaultMarkerColour = 255;
constexpr DWORD kMarkerFlags = 0x20000000;
constexpr DWORD kMarkerStyle = 0x80000000;

struct MenuItem {
    INT id;
    UINT text;
    LPCWSTR key;
};

constexpr MenuItem kMenuItems[] = {
    {kKeyConnect, IDS_KEY_CONNECT, u"C"},      {kKeyView, IDS_KEY_VIEW, u"V"},
    {kKeyRadius, IDS_KEY_RADIUS, u"R"},        {kKeyViewFront, IDS_KEY_VIEW_FRONT, u"V"},
    {kKeyViewSection, IDS_KEY_VIEW_SECTION, u"S"}, {kKeyViewFill, IDS_KEY_VIEW_FILL, u"F"},
    {kKeyWay3, IDS_KEY_WAY3, u"3"},            {kKeyWay5, IDS_KEY_WAY5, u"5"},
};

// "1;<prompt>" and, per item, ";<id>\n<text>\n<key>" (a text of at most 255 characters).
TrmStringW KeywordText(INT prompt, std::initializer_list<INT> items) {
    TrmStringW text;
    text.Format(u"%d;%d", 1, prompt);
    // Entries come out in the order of `items`, and an id without a row in kMenuItems adds
    // nothing. For prompt 301 with kKeyView the text is "1;301;304\n<label>\nV".
    for (INT id : items) {
        for (const MenuItem& item : kMenuItems) {
            if (item.id != id)
                continue;
            std::u16string label(ResString(item.text).GetString());
            // The label is cut before the entry is put together, so the id and the key letter
            // survive a label that is too long.
            if (label.size() > kKeywordTextLimit)
                label.resize(kKeywordTextLimit);
            TrmStringW entry;
            entry.Format(u";%d\n%s\n%s", id, label.c_str(), item.key);
            text += entry;
        }
    }
    return text;
}

COLORREF MarkerColour() {
    TRMVariant value;
    // A parameter that cannot be read is no error here: the marker falls back to the default
    // colour.
    if (GetDefaultParam(value, kMarkerColourParam) != 0)
        return kDefaultMarkerColour;
    return static_cast<COLORREF>(value.ToInt());
}

HRESULT AddMarker(const TmGePoint3d& point, const TmGeVector3d& direction) {
    // Without graphics there is nothing to mark, and S_OK lets the tracking that called this go
    // on.
    if (!gPipeGraphics || !gPipeGraphics->Get())
        return S_OK;
    const DWORD style[1] = {kMarkerStyle};
    return (*gPipeGraphics)->addMarker(point, direction, kMarkerFlags, style, MarkerColour());
}

HRESULT ClearMarkers() {
    if (!gPipeGraphics || !gPipeGraphics->Get())
        return S_OK;
    return (*gPipeGraphics)->clearMarkers();
}

TmGePoint3d Flat(const TmGePoint3d& p) {
    return TmGePoint3d(p.x, p.y, 0);
}

TmGePoint3d PointOf(const TmPathPointM2& entry) {
    return TmGePoint3d(entry.x, entry.y, entry.z);
}

TmPathPointM2 EntryAt(const TmGePoint3d& p) {
    TmPathPointM2 entry;
    entry.x = p.x, entry.y = p.y, entry.z = p.z;
    return entry;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The run

INT trmCmd4Acad_Pipe::Run() {
    interrupted = 0;
    finished = 0;
    state = returnState = kStatePick;
    tools->m_EndPartId = trmWorkID();
    const bool hasExData = tools->m_pObject->exData.GetSize() > 0;
    const trmWorkIDArray& links = tools->m_pObject->links;
    // The size is tested first because the two elements are read straight from the array. A pipe
    // with one linked end and no exData therefore goes to the command line.
    const bool bothLinked = links.GetSize() == 2 && !IsNullObjectId(links.GetData()[0]) &&
                            !IsNullObjectId(links.GetData()[1]);
    // m_DialogExit carries the mode into the dialog and the user's choice out of it, so it is read
    // again after RunDialog.
    tools->m_DialogExit = hasExData || bothLinked ? kModeDialog : kModeCommandLine;
    if (tools->m_DialogExit == kModeDialog) {
        const INT shown = RunDialog();
        // The dialog's OK and Cancel leave the result word; "Extend pipe" goes on below.
        if (tools->m_DialogExit != kModeExtend) {
            ClearMarkers();
            return shown;
        }
    }
    const INT loopResult = StartCommandLine(tools->m_DialogExit);
    ClearMarkers();
    // A failure to start, such as a path that cannot be read, skips FinishRun: nothing is written
    // and m_EditAction is left as it was.
    if (FAILED(loopResult))
        return loopResult;
    // A loop result of 1 (cancelled) makes FinishRun return S_OK without storing, so Run returns
    // 1. With a loop result of 0 Run returns 0, or the failure code of the store.
    const HRESULT stored = FinishRun(loopResult);
    return FAILED(stored) ? stored : (loopResult != 0 ? 1 : 0);
}

// The 2D dialog, modally; deleted when it closes, also when the user extends the pipe.
INT trmCmd4Acad_Pipe::RunDialog() {
    PipeResourceScope resources;
    const trmWorkIDArray& links = tools->m_pObject->links;
    const bool hasExData = tools->m_pObject->exData.GetSize() > 0;
    // Links count only for a pipe without exData. Each index has its own size test, because a pipe
    // that came here for its exData may have any number of links.
    const bool firstLinked = !hasExData && links.GetSize() > 0 && !IsNullObjectId(links.GetData()[0]);
    const bool secondLinked = !hasExData && links.GetSize() > 1 && !IsNullObjectId(links.GetData()[1]);
    try {
        m_dialog = new CPipe2DModifyDialog(CWnd::FromHandle(gpTmContext->getMainWindow()));
        // Set before Init and DoModal, since StepAlignLine, StepAlignDistance and
        // ApplyAlignDistance find the dialog through this pointer.
        gPipe2DDialog = m_dialog;
        if (!m_dialog->Init(tools->m_Ends, firstLinked, secondLinked)) {
            DropDialog();
            monitor.Release();
            gpTmContext->showMessage(ResString(IDS_AUTO_CONNECT_IMPOSSIBLE));
            return 0;
        }
        m_dialog->DoModal();
        m_dialog->GiveUpUnanswered();
    } catch (...) {
        gpTmContext->showMessage(ResString(IDS_DIALOG_INIT_ERROR));
        DropDialog();
        monitor.Release();
        return 1;
    }
    // The result is 0 however the dialog was closed; Run tells an extension from OK or Cancel by
    // m_DialogExit.
    DropDialog();
    return 0;
}

// Also works when the constructor threw and m_dialog is still null, as deleting null does nothing.
// Both pointers are cleared together so that no alignment step uses a deleted dialog.
void trmCmd4Acad_Pipe::DropDialog() {
    delete m_dialog;
    m_dialog = nullptr;
    gPipe2DDialog = nullptr;
}

INT trmCmd4Acad_Pipe::StartCommandLine(INT mode) {
    TrmArray<TmPathPointM2>& path = tools->m_PlanPathM2;
    if (mode == kModeExtend) {
        const HRESULT read = tools->ReadPath();
        if (FAILED(read))
            ERRRET(read);
        finished = 0;
        const INT n = path.GetSize();
        if (n > 1) {
            // Drawing goes on from the last stored point, in the direction of the last segment.
            // With last points (0,0,0) and (100,0,0), P0 is (100,0,0) and V0 is (1,0,0).
            P0 = PointOf(path.GetData()[n - 1]);
            V0 = (P0 - PointOf(path.GetData()[n - 2])).normal();
        }
    } else {
        const TmGePoint3d start = Flat(tools->m_Ends.startPoint);
        // The start is entered twice: the first entry stays as the start and the second is the
        // free end of the first straight, the entry segIndex names below.
        path.Add(EntryAt(start));
        path.Add(EntryAt(start));
        P0 = start;
        // Typed lengths run along the direction in the drawing plane, at full length.
        V0 = tools->m_Ends.startDir.normal();
        // Normalising again after dropping z restores the unit length: (0.6,0,0.8) becomes
        // (0.6,0,0) and then (1,0,0). Without it a typed length of 100 would give 60 in the plan.
        V0.z = 0;
        V0 = V0.normal();
    }
    // segIndex is the index of the last plan entry, so it must follow each entry added or removed.
    segIndex = path.GetSize() - 1;
    state = kStateLength;
    // Each run starts with the smallest allowed radius. R is measured to the pipe's axis, while
    // the radius prompt shows and reads the radius at the wall.
    R = tools->m_MinBendRadius;
    return BuildPromptTexts();
}

// An accepted run is stored; a store that fails is reported and the run counts as cancelled.
HRESULT trmCmd4Acad_Pipe::FinishRun(INT loopResult) {
    // Enter and a picked point count as accepted, a negative answer as cancelled. Returning S_OK
    // here lets Run report the cancel as 1 and not as a failure.
    if (loopResult != 0) {
        tools->m_EditAction = 2;
        return S_OK;
    }
    tools->m_EditAction = 1;
    // From here each step runs only if the one before it succeeded, so a path that could not be
    // built or has no plane normal is never written.
    HRESULT result = tools->BuildPathFromPlan();
    // The tracked end direction runs on out of the pipe; the stored one points back into it.
    if (SUCCEEDED(result))
        tools->TakeEndFromPath();
    if (SUCCEEDED(result))
        result = tools->CalcPlaneNormal();
    if (SUCCEEDED(result))
        result = tools->WritePath(kWritePathM2, kFormM2);
    if (FAILED(result)) {
        tools->m_EditAction = 2;
        ShowPathNotStored(*tools);
        return result;
    }
    // The pipe is drawn as it was stored: an end joined on the way is stored with its cone, which
    // the drawing made while the run was tracked does not show. A drawing that cannot be made
    // leaves the last one; the path is stored all the same.
    tools->BuildGraphics(0);
    return result;
}

// ---------------------------------------------------------------------------------------------
// The keyword loop

INT trmCmd4Acad_Pipe::BuildPromptTexts() {
    if (gpTmContext->getMainWindow())
        SetFocus(gpTmContext->getMainWindow());
    // PlanEnd sets this state and calls this method again from inside a running step. The inner
    // call has to leave `monitor` usable for the outer loop.
    const bool nested = state == kStateConnectDirection;
    TComPtr<IEntityMonitor> outer = monitor;
    // The platform's monitor comes without a reference of its own.
    monitor = static_cast<IEntityMonitor*>(gpTmContext->getDrawContext());
    if (!monitor)
        return 1;
    // The sink is registered without flags at first; RunStep registers it again with flags that
    // fit the state.
    monitor->setSink(this, static_cast<const PipeEndFlags*>(nullptr));
    trmWorkIDArray ids;
    ids.Add(tools->m_pObject->getWorkID());
    monitor->setContextObjects(ids);
    PipeGeometryItem input;
    PipeEndFlags flags;
    m_lastInput = 0;
    // A step returns 0 to be followed by another and nonzero to end the loop, but `interrupted`
    // overrides both. Choosing the view keyword at the length prompt sets kStateView and cancels
    // the wait; StepLength returns 1, yet the loop clears `interrupted` and runs the view step.
    for (;;) {
        const INT result = RunStep(input, flags);
        if (interrupted || finished) {
            const bool goOn = interrupted != 0;
            interrupted = 0;
            if (!goOn)
                break;
            continue;
        }
        if (result != 0)
            break;
    }
    // A run nested in the connection keeps the outer run's monitor for its further prompts.
    if (nested)
        monitor = outer;
    else
        monitor.Release();
    // The last answer decides the run: below zero is a cancel (1), while zero or a positive answer
    // is accepted (0).
    return m_lastInput < 0 ? 1 : 0;
}

INT trmCmd4Acad_Pipe::Wait(UINT promptId, DWORD filter, PipeGeometryItem& input) {
    return WaitPrompt(ResString(promptId), filter, input);
}

INT trmCmd4Acad_Pipe::WaitPrompt(const TrmStringW& prompt, DWORD filter, PipeGeometryItem& input) {
    // Kept in a member because BuildPromptTexts judges the whole run by the last answer after the
    // step has returned.
    m_lastInput = monitor->getInput(prompt, filter, &input, 0, nullptr);
    return m_lastInput;
}

void trmCmd4Acad_Pipe::SetMenu(INT flags, std::initializer_list<INT> items, INT prompt) {
    monitor->setKeywords(flags, KeywordText(prompt, items));
}

bool trmCmd4Acad_Pipe::FirstSegmentIsVertical() const {
    return segIndex == 1 && tools->m_Ends.startDir.isParallelTo(TmGeVector3d(0, 0, 1), gPipeTol);
}

INT trmCmd4Acad_Pipe::RunStep(PipeGeometryItem& input, PipeEndFlags& flags) {
    // The connect state shows no prompt of its own, so it needs no sink. For the other states the
    // flags depend on the state and are handed over again before each wait.
    if (state != kStateConnect) {
        flags.flag1 = state == kStateFitting || state == kStateConnectWay || state == kStateAlignLine ? 1 : 0;
        monitor->setSink(this, &flags);
    }
    switch (state) {
    case kStatePick: return WaitPrompt(u" ", kPickPoint, input) == 0 ? 0 : 1;
    case kStateLength: return StepLength(input);
    case kStateTurn: return StepTurn(input);
    case kStateRadius: {
        SetMenu(kMenuFlags, {}, 309);
        TrmStringW prompt;
        // The prompt shows the radius at the wall: with R 150 and m_Dn 100 it shows 100. A typed
        // 100 is turned back into 150 in TypedValue.
        prompt.Format(ResString(IDS_PROMPT_RADIUS), FormatNumberInWords(R - tools->m_Dn / 2, u"%.4f").GetString());
        WaitPrompt(prompt, kPickPoint, input);
        // Leaving the prompt without a value keeps R and goes back to the turn. A typed value has
        // already set the state itself.
        if (!interrupted)
            state = kStateTurn;
        return 0;
    }
    case kStateView:
        SetMenu(kViewMenuFlags, {kKeyViewFront, kKeyViewSection, kKeyViewFill}, 304);
        Wait(IDS_PROMPT_VIEW, kPickPoint, input);
        // A chosen view comes back with `interrupted` set, so the loop goes on in returnState in
        // spite of the 1 returned here.
        state = returnState;
        return 1;
    case kStateFitting:
        // Cleared before the wait, so that a part snapped at an earlier prompt cannot count for
        // this one. OnMonitorInput sets it again when the cursor snaps to a port.
        fittingPicked = 0;
        if (Wait(IDS_PROMPT_FITTING, kPickFitting, input) == 0 && fittingPicked)
            state = kStateConnectWay;
        else if (!interrupted)
            state = returnState;
        return 0;
    case kStateConnectWay:
        SetMenu(kMenuFlags, {kKeyWay3, kKeyWay5}, 310);
        // The way is chosen by keyword, which moves the state on to kStateConnect. A picked point
        // leaves the state alone and the prompt comes again; any other answer goes back to the
        // length or the turn.
        if (Wait(IDS_PROMPT_CONNECT_WAY, kPickPoint, input) != 0 && !interrupted)
            state = returnState;
        return 0;
    case kStateConnect: {
        // Zero means the connection is built and stored, which ends the loop. After a refusal
        // segIndex may index the full path, as PlanStart sets it so, and is put back to the end of
        // the plan path before drawing goes on.
        if (ConnectKits() == 0)
            return 1;
        segIndex = tools->m_PlanPathM2.GetSize() - 1;
        state = returnState;
        return 0;
    }
    case kStateAlignLine: return StepAlignLine(input);
    case kStateAlignDistance: return StepAlignDistance(input);
    // One wait is enough, whatever the answer: PlanEnd reads the direction from P2, which
    // OnMonitorInput kept up to date.
    case kStateConnectDirection: Wait(IDS_PROMPT_CONNECT_DIRECTION, kPickPoint, input); return 1;
    default: return 1;
    }
}

INT trmCmd4Acad_Pipe::StepLength(PipeGeometryItem& input) {
    // Remembered for the side steps (view, fitting, way), which come back here. PlanStart also
    // reads it to tell whether a bend is pending.
    returnState = kStateLength;
    // A first straight that starts along the z axis offers no connection keyword.
    if (FirstSegmentIsVertical())
        SetMenu(kMenuFlags, {kKeyView}, 301);
    else
        SetMenu(kMenuFlags, {kKeyConnect, kKeyView}, 301);
    const INT answer = Wait(IDS_PROMPT_SELECT_LENGTH, kPickPoint, input);
    // A keyword or a typed length has already done its work by now. Going on would reset the
    // straight to the minimum length.
    if (interrupted)
        return 1;
    if (answer == 0) {
        AcceptLength();
        return 0;
    }
    // Enter (or Esc) leaves the last straight at the minimum length.
    TrackLength(false, tools->m_MinStraight);
    return 1;
}

INT trmCmd4Acad_Pipe::StepTurn(PipeGeometryItem& input) {
    returnState = kStateTurn;
    SetMenu(kMenuFlags, {kKeyRadius, kKeyConnect, kKeyView}, 302);
    const INT answer = Wait(IDS_PROMPT_TURN_ANGLE, kPickPoint, input);
    if (interrupted)
        return 1;
    if (answer == 0) {
        AcceptTurn();
        return 0;
    }
    DropPendingBend();
    return 1;
}

void trmCmd4Acad_Pipe::DropPendingBend() {
    TrmArray<TmPathPointM2>& path = tools->m_PlanPathM2;
    // Index 0 is the start of the pipe and must stay, so there is nothing to drop below 1.
    if (segIndex < 1 || segIndex >= path.GetSize())
        return;
    path.RemoveAt(segIndex);
    --segIndex;
    // A bend's arc is kept in the entry where it starts, so removing the entry after it is not
    // enough. With three entries and segIndex 2, entry 2 goes and the arc data of entry 1 is
    // zeroed, which leaves the path ending in a straight.
    TmPathPointM2& last = path.GetData()[path.GetSize() - 1];
    last.radius = last.bulge = 0;
    last.cx = last.cy = last.cz = 0;
    Redraw();
}

INT trmCmd4Acad_Pipe::StepAlignLine(PipeGeometryItem& input) {
    CPipe2DModifyDialog* dialog = gPipe2DDialog;
    if (dialog)
        dialog->ShowWindow(SW_HIDE);
    const bool picked = Wait(IDS_PROMPT_ALIGN_LINE, kPickLine, input) == 0;
    if (!dialog)
        return 1;
    // An answer that is no line segment is treated like no pick: the dialog is shown again and
    // nothing changes.
    const TmGeLineSeg3d* line = picked && input.kind == kTrmGeomLineSeg ? input.geometry.AsLineSeg() : nullptr;
    // In mode 4 the dialog stays hidden after a good pick, because the distance prompt follows at
    // once and shows it again.
    if (!line || dialog->alignMode != 4)
        dialog->ShowWindow(SW_SHOW);
    if (!line)
        return 1;
    dialog->lineStart = line->startPoint();
    dialog->lineEnd = line->endPoint();
    // Taken before anything is recomputed. ApplyAlignDistance also goes back to this copy when
    // mode 4 fails at a later step.
    dialog->SavePath(dialog->undoPath);
    if (dialog->alignMode == 4) {
        state = kStateAlignDistance;
        return 0;
    }
    // RecomputePath returns 0 on success. Undo is offered only for a change that went through;
    // otherwise the saved path comes back.
    if (dialog->RecomputePath() == 0)
        dialog->EnableUndo(true);
    else
        dialog->RestorePath(dialog->undoPath);
    return 1;
}

INT trmCmd4Acad_Pipe::StepAlignDistance(PipeGeometryItem& input) {
    SetMenu(kMenuFlags, {}, 313);
    if (gPipe2DDialog)
        gPipe2DDialog->ShowWindow(SW_HIDE);
    const INT answer = Wait(IDS_PROMPT_ALIGN_DISTANCE, kPickPoint, input);
    if (gPipe2DDialog)
        gPipe2DDialog->ShowWindow(SW_SHOW);
    // A picked point arrives here as P5. A typed distance has already been applied by TypedValue
    // during the wait, so it must not be applied a second time.
    if (answer == 0)
        ApplyAlignDistance(0, &P5);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Inputs and keywords

HRESULT trmCmd4Acad_Pipe::OnMonitorInput(PipeGeometryItem* input, BYTE* accept, void*) {
    // Markers of the previous cursor position go first, so a null input leaves none behind.
    ClearMarkers();
    if (!input)
        return S_OK;
    P2 = Flat(input->cursorPoint);
    P5 = Flat(input->pickPoint);
    switch (state) {
    case kStateLength: TrackLength(true, 0); return S_OK;
    case kStateTurn: TrackTurn(true, 0); return S_OK;
    case kStateFitting: {
        // Ports may lie above the drawing plane, so here the picked point replaces the flattened
        // cursor point.
        P2 = input->pickPoint;
        fittingPicked = 0;
        if (IsNullObjectId(input->objectId))
            return S_OK;
        bool snapped = false;
        const HRESULT result = tools->SnapToPart(*input, snapped);
        // Tells the monitor whether the object under the cursor can be taken: a part without a
        // snapped port is turned down.
        if (accept)
            *accept = snapped ? 1 : 0;
        if (result != S_OK || !snapped)
            return result;
        fittingPicked = 1;
        return AddMarker(tools->m_SnapPoint, tools->m_SnapDir);
    }
    // The marker runs from the cursor towards P4, the vertical port that PlanEnd stored before it
    // asked for the direction.
    case kStateConnectDirection: return AddMarker(P2, (P4 - P2).normal());
    default: return ClearMarkers();
    }
}

bool trmCmd4Acad_Pipe::onKeyword(INT itemId, LPCWSTR text) {
    if (!text || !*text)
        return true;
    bool handled = true;
    switch (itemId) {
    case kKeyConnect: state = kStateFitting; break;
    case kKeyView: state = kStateView; break;
    case kKeyRadius: state = kStateRadius; break;
    case kKeyViewFront:
    case kKeyViewSection:
    case kKeyViewFill: {
        static const LPCWSTR kViewNames[] = {u"Front", u"Section view", u"Fill"};
        // The ids 306, 307 and 308 give the modes 0, 1 and 2, which also index kViewNames. The ids
        // must stay consecutive and in the order of the names.
        tools->m_ViewMode = itemId - kKeyViewFront;
        tools->m_pObject->viewName = kViewNames[tools->m_ViewMode];
        tools->m_pObject->flags |= kPartChanged;
        break;
    }
    case kKeyWay3:
    case kKeyWay5:
        connectWay = itemId == kKeyWay3 ? 3 : 5;
        state = kStateConnect;
        break;
    case kKeyTyped:
        // A value that is no finite number, or one below its limit, is refused with a word: the
        // prompt stays. An alignment distance that is none is not taken at all.
        if (!TypedValue(text))
            return state != kStateAlignDistance;
        // This case returns before the common tail, so `interrupted` stays as TypedValue left it:
        // set after a length, a turn or a radius, not after an alignment distance.
        if (monitor)
            monitor->cancelInput();
        return true;
    default: handled = false;
    }
    if (handled) {
        // Set before the wait is cancelled, so that the step sees the keyword as soon as its wait
        // returns.
        interrupted = 1;
        if (monitor)
            monitor->cancelInput();
    }
    return true;
}

namespace {

// A typed number the pipe cannot take: the person is told why, and the prompt asks again.
bool RefuseTyped(UINT id, const TrmStringW& text, double limit) {
    TrmStringW message;
    message.Format(ResString(id), text.GetString(), limit);
    gpTmContext->showMessage(message);
    return false;
}

}  // namespace

// The quantity a prompt reads: a straight, a turn, a bend radius at the wall or a distance.
TypedLimits trmCmd4Acad_Pipe::TypedOf(INT prompt) const {
    switch (prompt) {
    case kStateLength: return {TypedQuantity::kStraight, tools->m_MinStraight};
    case kStateTurn: return {TypedQuantity::kAngle};
    // The limit is the least radius at the wall, the same measure in which the value is typed.
    case kStateRadius: return {TypedQuantity::kRadius, tools->m_MinBendExcess};
    default: return {TypedQuantity::kCoordinate};
    }
}

// A typed value by state: a length, a turn angle, a radius or an alignment distance; true
// when it was taken. Only these prompts read a value: elsewhere a typed text is passed over.
bool trmCmd4Acad_Pipe::TypedValue(const TrmStringW& text) {
    if (state != kStateLength && state != kStateTurn && state != kStateRadius && state != kStateAlignDistance)
        return false;
    // A turn of any size is brought into one; a length, a radius or a distance is bounded.
    double value = 0;
    if (!TakeTypedValue(TypedOf(state), text, value))
        return false;
    switch (state) {
    case kStateLength:
        // The same two calls serve a picked point, here with the typed value in place of the
        // cursor. `interrupted` keeps StepLength from then setting the minimum length.
        TrackLength(false, value);
        AcceptLength();
        interrupted = 1;
        return true;
    case kStateTurn:
        // Nonzero means that the turn cannot be made. The state is unchanged and the wait is not
        // cancelled, so the user can type another angle.
        if (TrackTurn(false, value) != 0)
            return RefuseTyped(IDS_TYPED_TURN_NOT_TAKEN, text, 0);
        AcceptTurn();
        interrupted = 1;
        return true;
    case kStateRadius:
        // From the wall back to the axis, the reverse of what the prompt shows.
        R = value + tools->m_Dn / 2;
        state = kStateTurn;
        interrupted = 1;
        return true;
    default:
        // `interrupted` is not set here: StepAlignDistance then returns 1 and the loop ends, as an
        // alignment is a single action.
        ApplyAlignDistance(value, nullptr);
        return true;
    }
}

// The preview of the pipe and its redraw.
void trmCmd4Acad_Pipe::Redraw() {
    tools->BuildGraphics(1);
    // A monitor of its own is used for the refresh, so the one the prompts are waiting on is not
    // touched.
    TComPtr<IEntityMonitor> own;
    if (SUCCEEDED(trmCreateEntityMonitor(tools->m_pObject, &own.p)) && own)
        own->refresh();
    if (gpTmNativeGate)
        gpTmNativeGate->redrawObject(tools->m_pObject->getWorkID(), 1);
}

HRESULT trmCmd4Acad_Pipe::ApplyAlignDistance(double distance, const TmGePoint3d* point) {
    CPipe2DModifyDialog* dialog = gPipe2DDialog;
    if (!dialog)
        return E_POINTER;
    dialog->alignDistance = distance;
    dialog->alignPoint = point ? *point : TmGePoint3d();
    // A null point means that the distance was typed. alignPointGiven tells the two cases apart,
    // since the default point could also be a picked one.
    dialog->alignPointGiven = point != nullptr;
    // The path is recomputed three times, in modes 3, 4 and 3 again, each on the result of the one
    // before. The first failure puts back the path saved by StepAlignLine, so no half-done
    // alignment stays.
    for (INT mode : {3, 4, 3}) {
        dialog->alignMode = mode;
        const INT result = dialog->RecomputePath();
        if (result != 0) {
            dialog->RestorePath(dialog->undoPath);
            return result;
        }
    }
    dialog->EnableUndo(true);
    return S_OK;
}
