// The 2D pipe dialog: its opening (the automatic path of a new pipe linked at both ends), the
// segment steps, the tool bars, Enter and Escape, OK and Cancel, and the commands of its main
// tool bar. The typed values and the alignments are in pipe2dalign.cpp.
#include "pipe2ddlg.h"

#include <cmath>
#include <cstdio>

#include "pipeacadcmd.h"
#include "pipedialogs.h"
#include "pipestartup.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/nativegate.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/settings.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/window.h"

namespace {

// Edits the path of one pipe as a list of entries in which even-numbered segments are straights
// and odd ones are bends. Init builds or reads that list and keeps a copy in cancelPath;
// OnInitDialog then creates the bars and shows segment 0. The edit box with the segment number
// drives the rest: a step button only rewrites its text, and the change notification selects the
// segment, refreshes the fields and redraws the pipe. The working path is m_PlanPathM2 of the
// command's shared tools object, which AcceptSteps stores and DiscardSteps replaces with the copy.
constexpr UINT kSmallIconId = 101;
constexpr LPCWSTR kPlacementKey = u"Pipe2dModifyCreateDialog";
constexpr INT kImageHeight = 15;
constexpr INT kCopyFlags = 0x10100;

TBBUTTON Button(INT image, INT command) {
    TBBUTTON button{};
    button.iBitmap = image;
    button.idCommand = command;
    button.fsState = TBSTATE_ENABLED;
    return button;
}

TBBUTTON Separator() {
    TBBUTTON button{};
    button.fsStyle = TBSTYLE_SEP;
    return button;
}

TmGePoint3d PointOf(const TmPathPointM2& entry) {
    return TmGePoint3d(entry.x, entry.y, entry.z);
}

TmPathPointM2 EntryAt(const TmGePoint3d& p) {
    TmPathPointM2 entry;
    entry.x = p.x, entry.y = p.y, entry.z = p.z;
    return entry;
}

bool IsVertical(const TmGeVector3d& v) {
    return v.isParallelTo(TmGeVector3d(0, 0, 1), gPipeTol);
}

// Picks out a level end that lies off the plane z = 0: direction (1, 0, 0) at z = 300 gives true,
// while the same direction at z = 0, or a sloping one at z = 300, gives false.
bool IsRaised(const TmGeVector3d& v, const TmGePoint3d& p) {
    return std::fabs(v.normal().z) < 1e-4 && !IsEqualTol(p.z, 0.0, 1e-4);
}

void ShowText(UINT id) {
    TrmStringW text;
    LoadResString(text, id);
    gpTmContext->showMessage(text);
}

// The section comes back with a reference held, so the callers test it for null and call Release
// after use.
ITmSettingsSection* PipeSection() {
    return gpTmContext ? gpTmContext->getSettingsSection(u"TRM_TRMPipe") : nullptr;
}

}  // namespace

CPipe2DModifyDialog::CPipe2DModifyDialog(CWnd* parent) : CDialog(IDD_PIPE2D, parent) {}

// A tool bar control does not destroy the image list assigned to it, so the dialog frees its lists
// itself. A slot is still null if the bars were never created.
CPipe2DModifyDialog::~CPipe2DModifyDialog() {
    for (HIMAGELIST list : m_images) {
        if (list)
            ImageList_Destroy(list);
    }
}

// Path, selection and edit result belong to the running command, so gAcadPipeCommand.tools must be
// set before a method that uses this is called.
CManipulationTools& CPipe2DModifyDialog::Tools() const {
    return *gAcadPipeCommand.tools;
}

// Counts entries, not segments. Segment i runs from entry i to entry i + 1, so six entries give
// segments 0 to 4 and the last one is PathSize() - 2.
INT CPipe2DModifyDialog::PathSize() const {
    return Tools().m_PlanPathM2.GetSize();
}

bool CPipe2DModifyDialog::Init(const PipeEnds& ends, bool startLinked, bool endLinked) {
    CManipulationTools& tools = Tools();
    const bool hasExData = tools.m_pObject->exData.GetSize() > 0;
    if (!hasExData && startLinked && endLinked) {
        if (!BuildAutomaticPath(ends))
            return false;
    } else if (FAILED(tools.ReadPath())) {
        return false;
    } else {
        // The bends are re-fitted in the pipe's plane.
        tools.CalcPlaneNormal();
    }
    tools.m_SelCount = 1;
    // Taken before the first edit in the dialog, because DiscardSteps puts exactly this copy back.
    cancelPath = tools.m_PlanPathM2;
    return true;
}

// Two straights with a bend, or five with two, between the linked ends in the drawing plane.
bool CPipe2DModifyDialog::BuildAutomaticPath(const PipeEnds& ends) {
    CManipulationTools& tools = Tools();
    const double lmin = tools.m_MinStraight, r0 = tools.m_MinBendRadius;
    // The route is laid out flat, with z as its normal, so a vertical end has no direction in it
    // to start from.
    if (IsVertical(ends.startDir) || IsVertical(ends.endDir))
        return false;
    const bool startRaised = IsRaised(ends.startDir, ends.startPoint);
    const bool endRaised = IsRaised(ends.endDir, ends.endPoint);
    double c = lmin;
    PipeEndPair block;
    block.startDir = ends.startDir;
    block.endDir = ends.endDir;
    block.startPoint = ends.startPoint;
    block.endPoint = ends.endPoint;
    block.startRadius = block.endRadius = r0;
    if (startRaised || endRaised) {
        // A raised end asks for more room: with lmin 50 and r0 100 the limit grows from 50 to 3 *
        // 50 + 4 * 100 = 550. Both ends are laid out at z = 0, while `ends` keeps the real heights
        // for the first and last entry.
        c = 3 * lmin + 4 * r0;
        block.startPoint.z = block.endPoint.z = 0;
    }
    INT kind = 0;
    if (!block.BuildPath(c, true, kind))
        return false;
    tools.ClearPath();
    TrmArray<TmPathPointM2>& full = tools.m_PathM2;
    full.Add(EntryAt(ends.startPoint));
    const TmGeVector3d n(0, 0, 1);
    // Kind 1 adds no bend, so the path is just start and end. Their distance is measured with both
    // heights set to 0. With two raised ends the extra room counts twice, 550 + 550 = 1100 in the
    // example above.
    if (kind == 1) {
        if (startRaised && endRaised)
            c += 3 * lmin + 4 * r0;
        const TmGePoint3d s(ends.startPoint.x, ends.startPoint.y, 0), e(ends.endPoint.x, ends.endPoint.y, 0);
        if (c > s.distanceTo(e)) {
            ShowText(IDS_LINEAR_SEGMENT_TOO_SHORT);
            return false;
        }
    } else {
        // The corners lie on the end directions, at the lengths that block holds after BuildPath.
        // The run between them must reach c, and each corner must take a bend of radius r0.
        const TmGePoint3d c1 = block.startPoint + block.startDir * block.startLength;
        const TmGePoint3d c2 = block.endPoint + block.endDir * block.endLength;
        TmGeCircArc3d first, second;
        if (c > c1.distanceTo(c2) || !FilletTangentPoints(block.startPoint, c1, c2, r0, first) ||
            !FilletTangentPoints(c1, c2, block.endPoint, r0, second)) {
            ShowText(IDS_LINEAR_SEGMENT_TOO_SHORT);
            return false;
        }
        for (const TmGeCircArc3d* arc : {&first, &second}) {
            // The ends of an arc may come in either order. The one nearer the pipe's start is used
            // as the way in, so that the entries follow the pipe from start to end.
            const bool forward = arc->startPoint().distanceTo(block.startPoint) <= arc->endPoint().distanceTo(block.startPoint);
            const TmGePoint3d t1 = forward ? arc->startPoint() : arc->endPoint();
            const TmGePoint3d t2 = forward ? arc->endPoint() : arc->startPoint();
            // Each bend adds its arc entry and the point where the next straight begins. With both
            // end points that makes six entries: segments 0, 2 and 4 are straights, 1 and 3 are
            // bends, which is the parity UpdateControls relies on.
            full.Add(FilletArcEntry(*arc, t1, t2, n));
            full.Add(EntryAt(t2));
        }
    }
    full.Add(EntryAt(ends.endPoint));
    tools.BuildPlanPath();
    tools.BuildPathFromPlan();
    tools.CalcPlaneNormal();
    tools.BuildGraphics(0);
    return true;
}

BOOL CPipe2DModifyDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // The bars must exist before the number is set below: writing the edit sends EN_CHANGE, which
    // runs OnSegmentEdited and UpdateControls, and that one sends messages to m_toolbars[0].
    CreateToolbars();
    if (gpTmContext)
        SetIcon(gpTmContext->getIcon(kSmallIconId), FALSE);
    if (ITmSettingsSection* section = PipeSection()) {
        section->restoreWindowPlacement(kPlacementKey, m_hWnd);
        section->Release();
    }
    segment = 0;
    SetDlgItemText(IDC_P2D_NUMBER, u"0");
    TrmStringW title;
    LoadResString(title, IDS_P2D_TITLE);
    SetWindowText(title);
    const trmWorkIDArray& links = Tools().m_pObject->links;
    firstLinked = links.GetSize() > 0 && !IsNullObjectId(links.GetData()[0]);
    secondLinked = links.GetSize() == 2 && !IsNullObjectId(links.GetData()[1]);
    // Extending is offered only while the second end is free.
    extendAllowed = !secondLinked;
    SendMessageW(m_toolbars[3], TB_ENABLEBUTTON, ID_P2D_EXTEND, extendAllowed);
    CheckDlgButton(IDC_P2D_FIX_START, BST_CHECKED);
    EnableUndo(false);
    UpdateControls(true);
    // Picks in the drawing stay possible while the dialog is modal.
    if (gpTmContext && gpTmContext->getMainWindow())
        ::EnableWindow(gpTmContext->getMainWindow(), TRUE);
    return TRUE;
}

void CPipe2DModifyDialog::CreateToolbars() {
    const TBBUTTON align[] = {Button(0, ID_P2D_ALIGN_VERTICAL), Button(1, ID_P2D_ALIGN_HORIZONTAL),
                              Button(2, ID_P2D_ALIGN_PERPENDICULAR), Button(3, ID_P2D_ALIGN_PARALLEL),
                              Button(4, ID_P2D_ALIGN_DISTANCE), Separator(), Button(5, ID_P2D_UNDO)};
    const TBBUTTON previous[] = {Button(0, ID_P2D_PREVIOUS)};
    const TBBUTTON next[] = {Button(0, ID_P2D_NEXT)};
    const TBBUTTON main[] = {Button(0, ID_P2D_HELP), Separator(), Button(1, ID_P2D_BASE_PARAMETERS),
                             Button(2, ID_P2D_COPY_TO_FILE), Button(3, ID_P2D_EXTEND)};
    // The row order fixes the indices used elsewhere: m_toolbars[0] must hold the alignment
    // buttons and Undo, m_toolbars[3] must hold Extend.
    const struct {
        const TBBUTTON* buttons;
        INT count, placeholder, width;
        UINT bitmap;
    } bars[] = {{align, 7, IDC_P2D_ALIGNBAR, 16, IDB_P2D_ALIGN},
                {previous, 1, IDC_P2D_PREVBAR, 10, IDB_P2D_PREV},
                {next, 1, IDC_P2D_NEXTBAR, 10, IDB_P2D_NEXT},
                {main, 5, IDC_P2D_MAINBAR, 16, IDB_P2D_MAIN}};
    for (INT i = 0; i < 4; ++i) {
        m_images[i] = LoadToolbarImages(bars[i].bitmap, bars[i].width, kImageHeight);
        m_toolbars[i] = CreateDialogToolbar(m_hWnd, bars[i].buttons, bars[i].count, bars[i].placeholder, m_images[i],
                                            nullptr);
    }
}

void CPipe2DModifyDialog::EnableUndo(bool enable) {
    SendMessageW(m_toolbars[0], TB_ENABLEBUTTON, ID_P2D_UNDO, enable ? TRUE : FALSE);
}

void CPipe2DModifyDialog::SavePath(TrmArray<TmPathPointM2>& path) const {
    path = Tools().m_PlanPathM2;
}

void CPipe2DModifyDialog::RestorePath(const TrmArray<TmPathPointM2>& path) {
    Tools().m_PlanPathM2 = path;
}

// Without highlight, m_SelIndex stays as the caller left it; AcceptSteps and DiscardSteps set it
// to -1 first. The graphics are built before the monitor and the host redraw, which would
// otherwise show the former path.
void CPipe2DModifyDialog::Rebuild(bool highlight) {
    CManipulationTools& tools = Tools();
    if (highlight)
        tools.m_SelIndex = segment;
    tools.BuildGraphics(0);
    TComPtr<IEntityMonitor> own;
    if (SUCCEEDED(trmCreateEntityMonitor(tools.m_pObject, &own.p)) && own)
        own->refresh();
    if (gpTmNativeGate)
        gpTmNativeGate->redrawObject(tools.m_pObject->getWorkID(), 1);
}

void CPipe2DModifyDialog::UpdateControls(bool applyHighlight) {
    CManipulationTools& tools = Tools();
    const INT size = PathSize();
    // Aligning needs a neighbour on both sides, so the first and last segments are left out. With
    // six entries only segment 2 qualifies, as 1 and 3 are bends.
    const bool valid = segment != 0 && segment != size - 2;
    const bool straight = segment % 2 == 0;
    // The loop needs the alignment command ids to be consecutive, with perpendicular the lowest
    // and vertical the highest.
    for (INT command = ID_P2D_ALIGN_PERPENDICULAR; command <= ID_P2D_ALIGN_VERTICAL; ++command)
        SendMessageW(m_toolbars[0], TB_ENABLEBUTTON, static_cast<WPARAM>(command), valid && straight);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_P2D_FIX_START), valid && straight);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_P2D_FIX_END), valid && straight);
    const TmPathPointM2* path = tools.m_PlanPathM2.GetData();
    TrmStringW value;
    if (segment >= 0 && segment + 1 < size) {
        // A bend is shown as its stored radius less half of m_Dn: 150 with an m_Dn of 100 appears
        // as 100.000. The field of the other kind is blanked and disabled below.
        if (straight)
            value.Format(u"%.3f", PointOf(path[segment]).distanceTo(PointOf(path[segment + 1])));
        else
            value.Format(u"%.3f", path[segment].radius - tools.m_Dn / 2);
    }
    SetDlgItemText(straight ? IDC_P2D_LENGTH : IDC_P2D_RADIUS, value);
    SetDlgItemText(straight ? IDC_P2D_RADIUS : IDC_P2D_LENGTH, u"");
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_P2D_LENGTH), straight);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_P2D_RADIUS), !straight);
    if (applyHighlight)
        Rebuild(true);
}

void CPipe2DModifyDialog::OnSegmentStep(INT step) {
    // Only the text changes here; the EN_CHANGE it causes lets OnSegmentEdited wrap and select the
    // segment. If the box holds no number, the step counts from the current segment.
    WCHAR text[32] = {};
    ::GetDlgItemTextW(m_hWnd, IDC_P2D_NUMBER, text, 32);
    int number = 0;
    if (std::sscanf(trm::ToUtf8(text).c_str(), "%d", &number) != 1)
        number = segment;
    TrmStringW value;
    value.Format(u"%d", number + step);
    SetDlgItemText(IDC_P2D_NUMBER, value);
}

// A number past the last segment wraps to the first, a negative one to the last.
void CPipe2DModifyDialog::OnSegmentEdited() {
    WCHAR text[32] = {};
    ::GetDlgItemTextW(m_hWnd, IDC_P2D_NUMBER, text, 32);
    int number = 0;
    // Half-typed text, such as an empty box or a lone minus sign, leaves the segment alone.
    if (std::sscanf(trm::ToUtf8(text).c_str(), "%d", &number) != 1)
        return;
    // With six entries last is 4, so 5 becomes 0 and -1 becomes 4, and the step buttons go round
    // in a circle.
    const INT last = PathSize() - 2;
    if (number > last)
        number = 0;
    else if (number < 0)
        number = last;
    segment = number;
    // Writing the text raises EN_CHANGE and enters this method again. The comparison ends that:
    // once "07" has become "7", the nested call finds equal text and writes nothing.
    TrmStringW value;
    value.Format(u"%d", number);
    if (!(value == text))
        SetDlgItemText(IDC_P2D_NUMBER, value);
    UpdateControls(true);
}

BOOL CPipe2DModifyDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id == IDC_P2D_NUMBER && HIWORD(wParam) == EN_CHANGE) {
        OnSegmentEdited();
        return TRUE;
    }
    switch (id) {
    case ID_P2D_BASE_PARAMETERS: OnScriptDialog(); return TRUE;
    case ID_P2D_COPY_TO_FILE: OnCopyToFile(); return TRUE;
    case ID_P2D_EXTEND: OnExtend(); return TRUE;
    case ID_P2D_HELP: OnHelp(); return TRUE;
    case ID_P2D_ALIGN_VERTICAL: OnAlign(kAlignVertical); return TRUE;
    case ID_P2D_ALIGN_HORIZONTAL: OnAlign(kAlignHorizontal); return TRUE;
    case ID_P2D_ALIGN_PERPENDICULAR: OnAlign(kAlignPerpendicular); return TRUE;
    case ID_P2D_ALIGN_PARALLEL: OnAlign(kAlignParallel); return TRUE;
    case ID_P2D_ALIGN_DISTANCE: OnAlign(kAlignParallelAtDistance); return TRUE;
    case ID_P2D_PREVIOUS: OnSegmentStep(-1); return TRUE;
    case ID_P2D_NEXT: OnSegmentStep(1); return TRUE;
    case ID_P2D_UNDO: OnUndo(); return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}

// Enter applies the value of the edit it is pressed in and nothing more: the pipe is written
// only by OK. Escape gives the edit up as Cancel does: the path as it was, the dialog closed.
BOOL CPipe2DModifyDialog::PreTranslateMessage(MSG* msg) {
    // Enter never reaches the base class from here, not even when OnEnter returns false.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return OnEnter(::GetFocus()) ? TRUE : FALSE;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        OnCancel();
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        OnHelp();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

// Tool tips of the tool-bar buttons are the string-table texts of their commands.
LRESULT CPipe2DModifyDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && header->code == TTN_NEEDTEXTW)
            return ResTextHolder::Load(reinterpret_cast<NMTTDISPINFOW*>(lParam));
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// The accept steps; false (the dialog stays) when the path cannot be stored.
bool CPipe2DModifyDialog::AcceptSteps() {
    CManipulationTools& tools = Tools();
    if (ITmSettingsSection* section = PipeSection()) {
        section->saveWindowPlacement(kPlacementKey, m_hWnd);
        section->Release();
    }
    tools.m_SelIndex = -1;
    Rebuild(false);
    // Each step runs only if the one before it succeeded, and WritePath comes last so that it
    // stores the rebuilt path and normal.
    HRESULT result = tools.BuildPathFromPlan();
    if (SUCCEEDED(result))
        tools.TakeEndFromPath();
    if (SUCCEEDED(result))
        result = tools.CalcPlaneNormal();
    if (SUCCEEDED(result))
        result = tools.WritePath(kWritePathM2, kFormM2);
    if (FAILED(result)) {
        ShowPathNotStored(tools);
        return false;
    }
    // Reached only once the path is stored. After a failure m_EditAction keeps its old value, so
    // GiveUpUnanswered can still discard the steps.
    gAcadPipeCommand.finished = 1;
    tools.m_EditAction = 1;
    return true;
}

void CPipe2DModifyDialog::DiscardSteps() {
    CManipulationTools& tools = Tools();
    tools.m_PlanPathM2 = cancelPath;
    tools.m_SelIndex = -1;
    Rebuild(false);
    gAcadPipeCommand.finished = 1;
    tools.m_EditAction = 2;
}

void CPipe2DModifyDialog::OnOK() {
    if (AcceptSteps())
        CDialog::OnOK();
}

void CPipe2DModifyDialog::OnCancel() {
    DiscardSteps();
    CDialog::OnCancel();
}

void CPipe2DModifyDialog::GiveUpUnanswered() {
    // OK and Cancel leave 1 or 2 in m_EditAction, so nothing is discarded a second time. Leaving
    // to extend keeps the steps and is recognised by m_DialogExit.
    if (Tools().m_EditAction == 0 && Tools().m_DialogExit != kModeExtend)
        DiscardSteps();
}

void CPipe2DModifyDialog::OnExtend() {
    Tools().m_DialogExit = kModeExtend;
    // OnCancel is bypassed because it would discard the steps. The result is the same IDCANCEL, so
    // only m_DialogExit tells the two apart.
    EndDialog(IDCANCEL);
}

void CPipe2DModifyDialog::OnHelp() {
    if (gpTmContext)
        gpTmContext->showHelp(u"TRM_HELP_PIPENT_DLG", m_hWnd);
}

void CPipe2DModifyDialog::OnScriptDialog() {
    CManipulationTools& tools = Tools();
    // The event may change the pipe, so the coordinate system, parameters and path are loaded
    // again, and the selection is carried over the reload. cancelPath is not renewed: Cancel still
    // goes back to the path the dialog opened with.
    const INT selIndex = tools.m_SelIndex, selCount = tools.m_SelCount;
    tools.m_pObject->fireEvent(u"OnScriptDialog", nullptr);
    tools.InitCoordSystem();
    tools.LoadPipeParameters();
    tools.ReadPath();
    tools.m_pObject->flags |= kPartChanged;
    tools.m_SelIndex = selIndex;
    tools.m_SelCount = selCount;
    Rebuild(false);
    UpdateControls(true);
}

// The pipe, the parts its entries name (not its own nodes) and theirs, written to a file.
void CPipe2DModifyDialog::OnCopyToFile() {
    CManipulationTools& tools = Tools();
    const trmWorkID pipeId = tools.m_pObject->getWorkID();
    TrmArray<trmWorkID> exclude;
    exclude.Add(pipeId);
    exclude.Add(tools.m_StartPartId);
    exclude.Add(tools.m_EndPartId);
    TrmArray<trmWorkID> found;
    CollectEntryIds(tools.m_pObject->entries, exclude, found);
    trmWorkIDArray ids;
    ids.Add(pipeId);
    for (INT i = 0; i < found.GetSize(); ++i)
        ids.Add(found.GetData()[i]);
    // Only the first two parts found are followed, and only one level down. The same exclusions
    // apply, so the search does not lead back to the pipe or its end parts.
    for (INT i = 0; i < found.GetSize() && i < 2; ++i) {
        PipePart part(gpTmObjManager->getObject(found.GetData()[i]));
        TrmArray<trmWorkID> more;
        if (part && SUCCEEDED(CollectEntryIds(part->entries, exclude, more))) {
            for (INT j = 0; j < more.GetSize(); ++j)
                ids.Add(more.GetData()[j]);
        }
    }
    // The highlight is taken off for the writing and put back by the last Rebuild, even when there
    // is no gate and nothing is written.
    tools.m_SelIndex = -1;
    Rebuild(false);
    TmWriteObjectsOptions options;
    options.flags = kCopyFlags;
    if (gpTmNativeGate)
        gpTmNativeGate->writeObjects(ids, options);
    Rebuild(true);
}
