// trmCmdPiping: one run of the piping command that builds or edits a pipeline route. It owns the
// route model, the edit state with its undo history of edit steps, the preview of the next step,
// the record of what was last written into the host 3D sketch, and talks to its route wizard
// through IPipingWizard. The command's parts live in routecmd*.cpp: the run (routecmd.cpp), the
// edit history and edit operations (routecmdhistory.cpp, routecmdbend.cpp), loading and the host
// sketch (routecmdsketch.cpp), tracking and the preview (routecmdtrack.cpp), finishing
// (routecmdfinish.cpp) and the mode loop (routecmdloop.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "compassstates.h"
#include "route/routemgr.h"
#include "tmtyp/monitor.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/tempdisplay.h"

// Where the record of `id` is, or would go, among records sorted by id (taken as unsigned). The
// route deals out its ids in order, so that in a long list a record's place is first guessed
// from its id and then found by galloping from the guess: a few reads near one place instead of
// the cache misses of a binary search over the whole list.
template <class Record>
const Record* LowerBoundOfId(const Record* first, const Record* last, INT id) {
    const auto key = static_cast<UINT>(id);
    const auto idAt = [&](std::ptrdiff_t i) { return static_cast<UINT>(first[i].elementId); };
    const auto before = [&](const Record& record, UINT value) { return static_cast<UINT>(record.elementId) < value; };
    const std::ptrdiff_t size = last - first;
    if (size == 0 || key <= idAt(0))
        return first;
    if (key > idAt(size - 1))
        return last;
    // idAt(0) < key <= idAt(size - 1): the guess lies within the list.
    const std::uint64_t span = idAt(size - 1) - idAt(0);
    const auto guess = static_cast<std::ptrdiff_t>((key - idAt(0)) * static_cast<std::uint64_t>(size - 1) / span);
    std::ptrdiff_t low = guess, high = guess, step = 1;
    if (idAt(guess) < key) {
        while (high < size - 1 && idAt(high) < key) {
            low = high;
            high = std::min(size - 1, high + step);
            step *= 2;
        }
    } else {
        while (low > 0 && idAt(low) >= key) {
            high = low;
            low = std::max<std::ptrdiff_t>(0, low - step);
            step *= 2;
        }
    }
    return std::lower_bound(first + low, first + high + 1, key, before);
}

// The record of `id` among sketch records sorted by id; none when there is none.
template <class Record>
const Record* FindSketchRecord(const TrmArray<Record>& records, INT id) {
    const Record* end = records.GetData() + records.GetSize();
    const Record* found = LowerBoundOfId(records.GetData(), end, id);
    return found != end && found->elementId == id ? found : nullptr;
}

template <class Record>
Record* FindSketchRecord(TrmArray<Record>& records, INT id) {
    return const_cast<Record*>(FindSketchRecord(std::as_const(records), id));
}

// Editing modes of the piping command.
enum PipingMode : INT {
    kModeIdle = 0,
    kModeArmatureStep = 3,
    kModePlaceFittingsStep = 4,
    kModeRouteStart = 5,
    kModeSerialBuilding = 6,
    kModeBuildToPoint = 7,
    kModeMoveAlongAxis = 8,
    kModePlanePick = 9,
    kModePlaneOffset = 10,
    kModeBuildToPlane = 11,
    kModeTurnAngle = 12,
    kModeBranchSegment = 13,
    kModeBranchDirection = 14,
    kModeContinueFromPoint = 15,
    kModeEraseSubroute = 16,
    kModeLockSubroute = 17,
    kModeUnlockSubroute = 18,
    kModeMakeBending = 19,
    kModeRemoveBending = 20,
    kModeCombineCollinear = 21,
    kModeSeparateSegment = 22,
    kModeImportSketch3D = 23,
    kModeCoilSegment = 24,
    kModeUcsPlane = 25,
    kModeUcsXAxis = 26,
    kModeUcsFromPoint = 27,
    kModeEditDimensions = 28,
    kModeUpdateFittingMarkers = 29,
    kModeInsertPointFitting = 30,
    kModeInsertAssembledBend = 31,
    kModeInsertTubeJoint = 32,
    kModeInsertFlangeJoint = 33,
    kModeInsertCuttingIn = 34,
    kModeSelectPointFitting = 35,
};

// The items of the preview display, in the order they are created.
enum PreviewItem : INT {
    kItemPreviewLines,
    kItemPreviewArcs,
    kItemStartArrow,
    kItemStartMarker,
    kItemCompassX,
    kItemCompassY,
    kItemCompassZ,
    kItemPatchXY,
    kItemPatchXZ,
    kItemPatchYZ,
    kItemReferenceSphere,
    kItemGuideMarkerX,
    kItemGuideMarkerY,
    kItemGuideMarkerZ,
    kItemGuideLine1,
    kItemGuideLine2,
    kItemGuideLine3,
    kItemTargetPlane,
    kItemDialRing,
    kItemDialTicks,
    kItemDialLabels,
    kItemHandleLines,
    kItemHandleArrows,
    kItemHandlePoint,
    kItemValueLines,
    kItemValueArcs,
    kItemValuePoints,
    kItemPlaneFitting,
    kPreviewItemCount
};

// The ids and option bytes of the edit state by their meaning.
enum CompassId : INT {
    kCurrentPoint = 0,
    kCurrentSegment = 1,
    kPickedPoint = 2,
    kPickedSegment = 3,
    kPreviousSegment = 4,
    kTargetPoint = 5,
};
enum CompassOption : INT {
    kOrthogonalInput = 0,
    kPolarInput = 1,
    kBendingEnabled = 2,
    kShowAllUcs = 3,
    kShowAllDimensions = 4,
    kMeasureFromStart = 5,
};

// The lock buttons of the routing page's typed coordinates (X, Y, Z; distance and angle).
enum RoutingLock : INT {
    kLockX = 1285,
    kLockY = 1286,
    kLockZ = 1287,
    kLockDistance = 1288,
    kLockAngle = 1289,
};

// What a touched object answered: its connection point and direction, port and sizes.
struct TouchResult {
    trmWorkID objectId;
    TmGePoint3d testPoint;
    INT pipelineKind = 0;
    double B = 0.0;
    double passage = 0.0;
    double s = 0.0;
    TmGePoint3d point;
    TmGeVector3d direction{1.0, 0.0, 0.0};
    INT portIndex = -1;
};

// The plane of a picked face: the platform delivers it as the plane kind with its plane, or as
// plane geometry. Null for anything else.
const TmGePlane* PickedPlane(const PipeGeometryItem& input);

// Whether objects under the cursor show their names as tips (a route display setting).
bool HoverTipsOn();

// A typed number with "." or "," as the decimal separator; 0 for text that is no number.
double ReadTypedNumber(const TrmStringW& text);

// What the piping command asks of its route wizard: whether its window is shown, the window,
// the step it shows, and the refreshes of its buttons and routing page.
class IPipingWizard {
public:
    virtual ~IPipingWizard() = default;

    virtual bool IsVisible() = 0;
    virtual HWND Window() = 0;
    virtual INT CurrentStep() = 0;
    // Shows the warning button while the route has a problem; whether it is shown.
    virtual bool UpdateWarningButton() = 0;
    // The Undo and Redo buttons of the routing page.
    virtual void RefreshHistoryButtons(bool canUndo, bool canRedo) = 0;
    // The routing page's tools and toggles for the mode.
    virtual void RefreshRoutingPage(INT mode) = 0;
    // A pick in the drawing takes the focus from the routing page, as a click in the host's
    // window does: a bend radius left typed there is checked as leaving its edit checks it.
    virtual void LeaveRoutingPageEdits() {}
    // True while the lock button is pressed, with the text of its edit field (empty when the
    // field is disabled).
    virtual bool LockedText(INT lockButton, TrmStringW& text) = 0;
    // The routing page's fields show the tracked point: compass coordinates X, Y, Z, and the
    // distance and angle (degrees) of polar input; the fields of the other input show 0.
    virtual void ShowTrackedValues(const TmGeVector3d& /*coordinates*/, double /*distance*/, double /*angle*/) {}
    // Shows the wizard at a step, and ends it with the run.
    virtual void Show(INT step) = 0;
    virtual void Destroy() = 0;
    // A keyword of the mode prompt that is not the command's own; true when taken.
    virtual bool OnKeyword(INT /*id*/, LPCWSTR /*text*/) { return false; }
    // The routing page's plane (1061-1063) and axis (1064-1066) tool buttons: enabled, pressed,
    // whether the bar of a first button is a check group, and a press with its handler.
    virtual bool ToolEnabled(INT /*id*/) { return true; }
    virtual bool ToolPressed(INT /*id*/) { return false; }
    virtual bool ToolsGrouped(INT /*firstId*/) { return false; }
    virtual void PressTool(INT /*id*/, bool /*pressed*/) {}
    virtual void RunTool(INT /*id*/) {}
    // The value panel: shows a text (false when it could not be shown), or hides.
    virtual bool ShowValueText(const TrmStringW& /*text*/) { return false; }
    // The value of an element just picked: the panel is shown anew for it (its buttons follow
    // what the element allows) and then takes the text.
    virtual bool ShowValueOfPick(const TrmStringW& text) { return ShowValueText(text); }
    virtual void HideValuePanel() {}
    virtual HWND ValuePanelWindow() const { return nullptr; }
    // The place-fittings page: the fitting chosen for a route point (category code and
    // reference key; false for none), and the return to mode 4 with or without a selection.
    virtual bool ChoosePointFitting(INT /*pointId*/, INT& /*code*/, INT& /*key*/) { return false; }
    virtual void EndFittingSelection(bool /*selected*/) {}
    // The same choice with the full 64-bit element key (a double); by default the choice above.
    virtual bool ChoosePointFittingKey(INT pointId, INT& code, double& key) {
        INT shortKey = 0;
        if (!ChoosePointFitting(pointId, code, shortKey))
            return false;
        key = shortKey;
        return true;
    }
    // The fitting choice page reloads its lists after the part choices were derived again: all of
    // them with the first tree item selected, or only the two lists of the chosen parts.
    virtual void ReloadFittingChoices(bool /*all*/) {}
};

// Puts the piping command behind the route command (at start-up).
void InstallPipingCommand();

// While one lives, the route end searches share one index of the document's parts, which takes in
// only the parts appended since the last search: building many routes one after another then looks
// at each part once, not once per route. For work that moves no part already in the document.
class SharedEndSearch {
public:
    SharedEndSearch();
    ~SharedEndSearch();
    SharedEndSearch(const SharedEndSearch&) = delete;
    SharedEndSearch& operator=(const SharedEndSearch&) = delete;
};

class trmCmdPiping;
class ITmTextStyle;
class AssembledBendDialog;
class CManipulationTools;
struct FittingUpdateReport;
// An end of a person's pipe joined to a fitting of the route, as it was before an edit: where it
// lay from its port, along the port's axis and off it.
struct JoinedPipeEnd {
    trmWorkID pipeId;
    trmWorkID partId;
    bool atEnd = false;  // the pipe's end, else its start
    TrmStringW partName;
    INT partNumber = 0;
    TmGePoint3d end;
    double inset = 0.0;
    double off = 0.0;
};
struct BendCorner;
struct RunLine;
class RunJoints;
struct BendLayout;

// What the piping command asks of the fitting and tube builders: the pipeline types of the
// database, the route display settings, and the builds along the route.
class IPipingFittings {
public:
    virtual ~IPipingFittings() = default;

    // Fills the command's fitting catalogue and `types` from the pipeline database.
    virtual HRESULT LoadPipelineTypes(trmCmdPiping& command, TrmArray<PipelineSettings>& types) = 0;
    virtual bool ReloadRouteSettings() = 0;
    // Propagates a changed B (and s) to the route's fittings and tubes.
    virtual bool ApplyNewDiameter(trmCmdPiping& command) = 0;
    virtual void ReapplyPipelineParameters(trmCmdPiping& command) = 0;
    virtual void SetRoutePartsState(trmCmdPiping& command, INT state) = 0;
    virtual bool BuildTubes(trmCmdPiping& command) = 0;
    virtual void UpdateAfterChange(trmCmdPiping& command) = 0;
    // The fittings inserted at a route point by the fitting modes; false when nothing was built.
    virtual bool BuildAssembledBend(trmCmdPiping& /*command*/, INT /*pointId*/) { return false; }
    virtual bool BuildTubeJoint(trmCmdPiping& /*command*/, INT /*pointId*/) { return false; }
    virtual bool BuildWorkPlaneFitting(trmCmdPiping& /*command*/, INT /*pointId*/) { return false; }
    virtual bool InsertCuttingIn(trmCmdPiping& /*command*/, INT /*pointId*/) { return false; }
    virtual bool PlaceStandardFitting(trmCmdPiping& /*command*/, INT /*pointId*/, INT /*code*/, double /*key*/) {
        return false;
    }
};

// The builders of the fitting catalogue and the standard fittings (routecmdfittings.cpp); the
// piping command uses them unless another set was installed.
IPipingFittings* CatalogueFittings();

// The "Name" of an object of the document (a route entity, a part).
HRESULT GetObjectName(ITmObject* object, TrmStringW& name);
HRESULT SetObjectName(ITmObject* object, const TrmStringW& name);

// The builders the piping command uses; none: no pipeline types, nothing built.
void SetPipingFittings(IPipingFittings* fittings);
IPipingFittings* PipingFittings();

// A pipe diameter changed from outside (the route event sink's request).
struct DiameterChangeRequest {
    trmWorkID routeId;
    UINT flags = 0;
    double B = 0.0;
    double s = 0.0;
    double passage = 0.0;
};

// Which groups of the preview the current mode shows.
struct PreviewVisibility {
    bool segmentHandles = false;
    bool guideMarkers = false;
    bool axisGuides = false;
    bool planeTargets = false;
    bool segmentPreview = false;
    bool compass = false;
    bool dial = false;
    bool startMarker = false;
};

// The work-plane fitting its placement previews: size B and wall s, the route point and the
// route's direction there, the number of work planes (1 or 2) and whether it is flipped.
struct PlaneFittingPreview {
    double size = 0.0;
    double wall = 0.0;
    TmGePoint3d point;
    TmGeVector3d direction{1.0, 0.0, 0.0};
    INT planes = 0;
    BYTE flipped = 0;
};

// A corner to be replaced by a bend; the point, radius and minimum length go in.
struct BendRequest {
    INT pointId = -1;
    double radius = 0.0;
    double minLength = 0.0;
    INT lineIds[2] = {-1, -1};
    INT farEndIds[2] = {-1, -1};
    TmGePoint3d farEnds[2];
    TmGePoint3d tangents[2];
    TmGeCircArc3d arc;
};

// A bend to be replaced by its corner; the arc id goes in, line ids -1 are looked up.
struct UnbendRequest {
    INT arcId = -1;
    INT lineIds[2] = {-1, -1};
    INT arcEndIds[2] = {-1, -1};
    INT farEndIds[2] = {-1, -1};
    TmGePoint3d farEnds[2];
    TmGePoint3d arcEnds[2];
    TmGePoint3d corner;
};

class trmCmdPiping : public IUniEntMonitorSink {
public:
    trmCmdPiping();
    trmCmdPiping(const trmCmdPiping&) = delete;
    trmCmdPiping& operator=(const trmCmdPiping&) = delete;
    ~trmCmdPiping();

    // The run: request kinds 1 (new or edit), 2 (straight route), 3 (new from parameters).
    HRESULT Start(const PipingStartArgs* request);
    HRESULT ApplyOutsideDiameterChange(const DiameterChangeRequest& change);
    HRESULT LoadPipelineTables();
    // The parameter set of a pipeline table (`kind`) for a nominal diameter, the key of its
    // database element, read through `part` into `target`: the route's cached set, else the part
    // data of the diameter's pipeline entry, which joins the cache.
    bool LoadPipelineParameters(double diameter, INT kind, ITmIfaceEB98CA4F* part, TmParamList& target);
    HRESULT NotInThisDocument();
    HRESULT RunInteractive();
    HRESULT BuildStraightRoute();
    void SetUpTextStyle();
    void ApplyTubeBendRadius();
    // Set by the wizard: the run ends, and is committed.
    void RequestFinish(bool commit) {
        m_finishRequested = 1;
        m_commitRequested = commit ? 1 : m_commitRequested;
    }
    bool CommitRequested() const { return m_commitRequested != 0; }
    // Writes the five streams, the drawable geometry and the caption into the route entity.
    HRESULT CommitRun();
    // The entity a commit writes into (a run finds or creates its own); null for none.
    void AttachRouteEntity(ITmObject* object);
    // The route entity of the run (null before it found or made one).
    ITmObject* RouteEntityObject() const { return m_entityObject; }
    // The pipeline types LoadPipelineTables read, and the caption a commit names the entity by.
    const TrmArray<PipelineSettings>& PipelineTypes() const { return m_pipelineTypes; }
    // The place of the pipeline type of `kind` among them; -1 for none.
    INT PipelineTypeIndex(INT kind) const;
    void SetCaption(const TrmStringW& caption) { m_caption = caption; }

    // IUniEntMonitorSink: the cursor tracked in the current mode.
    HRESULT OnMonitorInput(PipeGeometryItem* input, BYTE* accept, void* reserved) override;
    // The keywords of the prompt: the two display toggles are the command's, the rest the
    // wizard's.
    bool onKeyword(INT itemId, LPCWSTR text) override;
    // The routing page's mode switch: a one-shot mode never becomes the mode to return to.
    void SwitchMode(INT mode);
    // A window changed the mode or state while a prompt waits: the loop prompts again.
    void Interrupt();
    void ToggleBending();
    // A value typed in the value panel for the current mode.
    bool ApplyTypedValue(double value);
    // The value the segment or dimension being edited holds, as the value panel shows it; false
    // outside dimension editing or with nothing picked.
    bool EditedValueText(TrmStringW& text);

    // Finishing.
    bool RefusesRouteOfNoLine();
    bool FinishEditing();
    HRESULT CancelEditing();
    bool ApplySettingChanges();
    bool RebuildChangedRoute(bool force);
    bool ClearFittingKeyChange();
    bool UpdateChangedParts();
    bool SaveSettingsSnapshot();
    // The part choices derived again for the pipeline; true when no required category is left
    // without a choice.
    bool UpdateFittingParameters();
    // False when a through-pass category has no chosen part with one diameter on all ports.
    bool CheckThroughPassFittings();
    void ReportBuildProblems();
    void ReportBuildProblem(UINT bit);
    const TrmArray<RouteProblemItem>& ProblemItems() const { return m_problemItems; }

    // The wizard the command reports to; none: every edit operation refuses.
    void SetWizard(IPipingWizard* wizard) { m_wizard = wizard; }
    TmRouteManager& Route() { return m_route; }
    CompassState& EditState() { return m_editState; }
    // The records and lists of the last commit, to change (the next commit then diffs the whole
    // route) or only to read.
    SketchDiff& Sketch();
    const SketchDiff& SketchRecords() {
        RestoreNewRecords();
        return m_sketchDiff;
    }
    // Whether the next commit may diff the elements written since the last one alone.
    bool CommitsEditsAlone() const { return m_sketchBaseline; }
    // Whether the last commit did: it made and diffed the records of the edited elements only.
    bool CommittedEditsAlone() const { return m_editsAloneCommitted; }
    PipingStartArgs& Request() { return m_request; }
    void SetBendRadius(double radius) { m_bendRadius = radius; }
    // The state last set on all route parts by the fitting builders.
    void SetPartsActive(bool active) { m_partsActive = active ? 1 : 0; }

    // Edit history.
    INT GetHistoryCount();
    INT GetHistoryPosition();
    // The edit states the history keeps for its steps.
    INT GetHistoryStateCount() const { return m_historyStates.GetSize(); }
    bool BeginEdit();
    bool CommitEdit();
    bool CancelEdit();
    bool Undo();
    bool Redo();
    bool ClearEditHistory();
    // Forgets every step of the run and the states they restore, whether or not the wizard is
    // shown.
    void DropEditHistory();
    bool ApplyEditState();

    // Edit operations, each one undoable step.
    bool SetDimensionValue(double value);
    bool EraseSubroute(const TrmArray<INT>& pointIds, const TrmArray<INT>& segmentIds);
    bool LockSubroute(bool lock, const TrmArray<INT>& pointIds, const TrmArray<INT>& segmentIds);
    bool SetDirection();
    bool SetCompassFrame(const TmGePoint3d& origin, const TmGeVector3d& x, const TmGeVector3d& y,
                         const TmGeVector3d& z);
    bool MakeBending(INT pointId);
    bool RemoveBending(INT arcId);
    bool CombineCollinearSegments(INT pointId);
    bool SeparateSegment(INT segmentId, const TmGePoint3d& splitPoint, bool dial);
    bool ImportSketch3D();
    bool PrepareBending(BendRequest& request);
    bool PrepareUnbending(UnbendRequest& request);

    // Tracking and the preview of the next step.
    void UpdateSegmentPreview();
    bool TrackPoint(const TmGePoint3d& cursor, const TmGeVector3d& view, const trmWorkID& picked);
    void ShowTrackedValues(const TmGePoint3d& t);
    bool BuildSegmentPreview(const TmGePoint3d& p, TmGePoint3d& q);
    void ProjectOnConstraint(bool first, const TmGePoint3d& p, TmGePoint3d& q) const;
    bool GetSegmentEnd(TmGePoint3d& point, TmGeVector3d& direction) const;
    bool CheckPreviewLimits();
    bool ApplyPreviewToRoute();
    bool ApplyTrackedStep();
    TrmArray<trmGeomEnt>& PreviewLines() { return m_previewLines; }
    TrmArray<trmGeomEnt>& PreviewArcs() { return m_previewArcs; }
    const TmGePoint3d& StartPoint() const { return m_startPoint; }
    const TmGeVector3d& StartDirection() const { return m_startDirection; }
    void SetStartTouch(const TouchResult& touch) { m_startTouch = touch; }
    const TouchResult& StartTouch() const { return m_startTouch; }

    // The preview: the groups the mode shows, and the rotation dial.
    void ApplyModeVisibility();
    const PreviewVisibility& PreviewShown() const { return m_previewShown; }
    void BuildDial(bool update = false);
    void ToggleDial(bool toggle, bool update = false);
    const TrmArray<trmGeomEnt>& DialLabels() const { return m_dialLabels; }

    // The preview display in the platform's temporary display (routecmdgraphics.cpp).
    HRESULT CreateGraphics();
    HRESULT ClearGraphics();
    HRESULT ReattachGraphics();
    HRESULT InitSegmentHandles();
    HRESULT ShowAllGraphics(bool show);
    HRESULT ShowSegmentPreview(bool show, bool update);
    HRESULT ShowCompass(bool show, bool update);
    HRESULT ShowStartMarker(bool show, bool update);
    HRESULT ShowDial(bool show, bool update);
    HRESULT ShowAxisGuides(bool show, bool update);
    HRESULT ShowPlaneTargets(bool show, bool update);
    HRESULT ShowGuideMarkers(bool show, bool update);
    HRESULT ShowSegmentHandles(bool show, bool update);
    HRESULT ShowValuePreview(bool show, bool update);
    HRESULT UpdateCompass(bool update);
    HRESULT SetTargetPlane(double offset, bool update);
    // The route display settings page (the routing page's button), then the new colours and dial.
    void EditDisplaySettings();
    // The work-plane fitting set by its placement, built and shown (or hidden).
    PlaneFittingPreview& PlaneFitting() { return m_planeFitting; }
    HRESULT ShowPlaneFittingPreview(bool show, bool update);
    HRESULT ApplyColours();
    HRESULT ApplyHandleColours();
    HRESULT SetGuidesPickable(bool pickable);
    HRESULT SetHandlesPickable(bool pickable);
    ITmTempDisplayItem* PreviewItem(INT item) const { return m_items[item]; }
    ITmTempDisplay* PreviewDisplay() const { return m_display; }
    // The item (compass arrow or plane patch) whose object has that id; -1 for none.
    INT CompassHandleOf(const trmWorkID& id) const;

    // The compass moved onto the route, a route point, or a picked plane and line.
    bool AlignCompassToSegment(bool update);
    bool AlignCompassToPoint(bool usePointPosition);
    bool AlignCompassToPlaneAndLine();
    // A pick on a hovered compass handle switches the routing page's plane or axis.
    bool HandleCompassPick();
    // The value panel's trial of a typed dimension value, and its side switch.
    bool PreviewTypedValue(double value);
    bool ReverseTypedValue();
    // The routing page's typed coordinates, applied as a step.
    bool ApplyTypedCoordinates(double x, double y, double z, double distance, double angle);
    void SetPickedPlane(const TmGePlane& plane, const _trmBoundBlock& bounds) {
        m_pickedPlane = plane;
        m_pickedBounds = bounds;
        m_planePicked = 1;
    }
    // The face normal picked in mode 25 and the edge direction picked in mode 26.
    void SetPickedFrame(const TmGeVector3d& normal, const TmGeVector3d& xAxis) {
        m_newPlaneNormal = normal;
        m_newXAxis = xAxis;
    }
    const TmGePlane& PreviewPlane() const { return m_previewPlane; }
    INT MarkerUnderCursor() const { return m_markerUnderCursor; }
    INT SelectedFittingPoint() const { return m_selectedFittingPoint; }

    // Loading and the host sketch.
    HRESULT LoadRoute(ITrmStream* header, ITrmStream* geometry, ITrmStream* settings, ITrmStream* model,
                      ITrmStream* references);
    bool SyncPipelineType();
    // The route's tube becomes the reference of the request's Dn; false when none fits.
    bool SelectReferenceForDn();
    HRESULT CommitToSketch();
    bool DiffSketchRecords();
    // The ids of the points and segments an edit wrote since the last commit, sorted.
    struct SketchEdits {
        std::vector<INT> points;
        std::vector<INT> segments;
    };
    bool DiffSketchRecords(SketchDiff& diff, const SketchEdits* edits);
    static void ScaleSketchRecords(const TmGeMatrix3d& matrix, TrmArray<RouteSketchPoint>& points,
                                   TrmArray<RouteSketchSegment>& segments);
    // The records scaled into sketch units and sorted by element id, as the diff reads them.
    static void PrepareSketchRecords(const TmGeMatrix3d& matrix, TrmArray<RouteSketchPoint>& points,
                                     TrmArray<RouteSketchSegment>& segments);

private:
    // Edit history helpers.
    bool WizardShown();
    void RefreshHistoryButtons();
    void ResetPendingStep();
    void NoteShownSwitches();
    bool ReplayEntry(INT index, bool undo);
    // The place of `state` in the history's states: the last one kept when it is the same.
    INT KeepHistoryState(const CompassState& state);
    // Drops the steps from `position` on, and the states only they kept.
    void DropStepsFrom(INT position);
    bool FinishStep(bool ok);
    void ClearCurrentPointIf(INT pointId);
    bool TakeCurrentFromRoute();
    void CancelKeepingValuePanel();
    // Writes the axes of the edit state into the current point.
    void StoreCurrentAxes();
    bool RebuildLine(INT lineId, INT farEndId, const TmGePoint3d& farEnd, const TmGePoint3d& newEnd);
    bool SeparateSteps(INT segmentId, const TmGePoint3d& splitPoint, TmGePoint3d& oldEnd);
    void PrepareSplitDial(const TmGePoint3d& splitPoint, const TmGePoint3d& oldEnd);
    bool ImportSketchSteps();
    bool MakeBendingSteps(const BendRequest& request);
    bool RemoveBendingSteps(const UnbendRequest& request);
    bool CombineSteps(INT pointId);

    // Loop helpers.
    HRESULT StartMonitor();
    HRESULT PromptRouteStart();
    INT Prompt(LPCWSTR text, DWORD filter);
    INT PromptAndAct();
    void BeforePrompt(INT mode);
    void ActOnPick(INT mode);
    void ActOnCancel(INT mode);
    void ActOnInterrupt(INT mode);
    void GoBack(INT promptedMode);
    void CorrectPreviousMode();
    void SplitAtPick(INT mode);
    void ContinueFromPickedPoint();
    INT SelectSubroute(INT mode);
    bool FindSketchElement(const trmWorkID& sketchId, RouteElementRef& element);
    void SyncMonitorOption(INT mode);
    void TakeTouchedSizes();
    bool RouteElementUnder(const PipeGeometryItem& input, RouteElementRef* element);
    void TrackRouteStart(const PipeGeometryItem& input, const TmGeVector3d& view);
    bool StartFromGeometry(const PipeGeometryItem& input, const TmGeVector3d& view);
    bool TrackSplitPoint(const PipeGeometryItem& input, const TmGeVector3d& view);
    double DistanceAlongUnderCursor(const TmGePoint3d& s, const TmGeVector3d& u, const TmGePoint3d& cursor,
                                    const TmGeVector3d& view) const;
    void ShowSplitHandles(const TmGePoint3d& s, const TmGePoint3d& e, const TmGeVector3d& view);
    void ShowMoveDimension(const TmGePoint3d& from, const TmGePoint3d& to, const TmGeVector3d& offset,
                           const TrmStringW& text, const TmGeVector3d& view);
    bool AcceptPoint(const PipeGeometryItem& input);
    bool AcceptArc(const PipeGeometryItem& input);

    // Finishing helpers.
    HRESULT StopMonitor();
    bool ApplySettingConsequences(bool dropBends);
    ULONGLONG Notify(const TrmStringW& text, INT level, ULONGLONG parent);
    void AddProblemItem(ULONGLONG handle, UINT bit, INT code, const trmWorkID& objectId);
    TrmStringW PartText(const trmWorkID& objectId, bool idWhenGone);
    void ReportDiameterProblems();
    TrmStringW CategoryName(INT code);

    // Tracking helpers.
    bool MakePlaceholderBend(trmGeomEnt& value) const;
    bool FitBend(const TmGePoint3d& a, const TmGePoint3d& corner, const TmGePoint3d& b, bool atLeast,
                 trmGeomEnt& bend);
    bool RefusesDirection(const TmGeVector3d& d, const TmGePoint3d& p, TmGePoint3d& q);
    bool RunsBackAlongRoute(const TmGeVector3d& d) const;
    bool BuildTypedStep(const TmGePoint3d& point);
    bool BuildTwoLinePreview(const TmGePoint3d& p, TmGePoint3d& q);
    bool BuildOneLinePreview(const TmGePoint3d& p);
    bool RefuseLimit(UINT textId, double value, double limit);
    TmRoutePoint NewPointAt(const TmGePoint3d& position, UINT flags) const;
    bool StartRouteFromPreview();
    void AddConnectionLink(const TouchResult& touch, INT pointId, INT segmentId);
    bool AppendSegment(const trmGeomEnt& geometry, const TmGePoint3d& end, UINT flags);
    bool AppendSegmentTo(const trmGeomEnt& geometry, INT endId, UINT flags);
    bool AppendBend(const TmGeCircArc3d& bend, UINT flags);
    bool FinishAppliedPreview();
    void DropEmptyGuideLine();
    bool StepEndsAtTarget(INT lines, INT arcs);
    bool AppendPreviewLine(INT i, bool toTarget, UINT flags);
    void LinkTouchedTarget();
    // The object under the cursor answers the touch test: the start or target takes its
    // connection point and direction.
    bool TakeStartTouch(const PipeGeometryItem& input, bool found);
    bool TakeTargetTouch(const PipeGeometryItem& input);
    bool TrackOnConstraint(const TmGePoint3d& cursor, const TmGeVector3d& view, TmGePoint3d& t);
    bool ReprojectOnView(const TmGePoint3d& cursor, const TmGeVector3d& view, TmGePoint3d& t) const;
    TmGePoint3d OnDial(const TmGePoint3d& t) const;
    void ApplyInputLocks(TmGePoint3d& t) const;
    bool LockedValue(INT lockButton, double& value) const;

    // Run helpers.
    void TakeRequest(const PipingStartArgs* request, TmStreamHolder (&streams)[5]);
    void FetchEntityStreams(TmStreamHolder (&streams)[5]);
    HRESULT PrepareExistingRoute(bool& sketchHidden);
    HRESULT CreateRouteEntity();
    HRESULT RunRequest();
    HRESULT RunStart(const PipingStartArgs* request, bool& committed);
    void DropNewEntity();
    HRESULT RememberSettings();
    HRESULT UpdateSuppression();
    HRESULT CollectSuppressedParts(trmWorkIDArray& linkIds, trmWorkIDArray& tubeIds);
    HRESULT ApplyNewSizes(const DiameterChangeRequest& change);

    // Loading and sketch helpers.
    void TakeRequestSettings();
    void PlaceEditStateAtLoad();
    void CheckSketchAtLoad();
    void KeepLoadedRecords();
    static void CarryChoices(const TrmArray<FittingCategory>& old, TrmArray<FittingCategory>& fresh);
    bool CollectSketchRecords(TrmArray<RouteSketchPoint>& points, TrmArray<RouteSketchSegment>& segments);
    void DiffPoints(SketchDiff& diff, const std::vector<INT>* ids);
    void DiffSegments(SketchDiff& diff, const std::vector<INT>* ids);
    bool CanCommitEdits() const;
    void RefreshEditedRecords(SketchEdits& edits);
    template <class Record, class Scale>
    void RefreshRecords(TrmArray<Record>& records, const std::vector<INT>& ids, Scale&& scale) const;
    void WriteEditedRecords(const SketchEdits& edits);
    void KeepMarkedIds();
    void WriteAllRecords();
    void DiffAgainstWrittenRecords();
    void CheckEditedRecords();
    void StoreAddedSketchIds();
    // A commit moves the new records into the written ones rather than copying them; before
    // they are read or replaced outside a commit, the new records become that copy again.
    void RestoreNewRecords();

    // Preview helpers used by the edit operations.
    bool FirstPreviewLine(TmGeLineSeg3d& line) const;

    // Display helpers.
    HRESULT CreateItems();
    void InitItemGeometry();
    HRESULT ShowItems(std::initializer_list<INT> items, bool show);
    HRESULT Redraw(bool update);
    void SetItemColour(INT item, UINT colour);
    void PlaceSphere(INT item, const TmGePoint3d& centre, double radius);
    void LayLine(INT item, const TmGePoint3d& from, const TmGePoint3d& to);
    bool IsPickableItem(INT item) const;

    // Monitor input of the target, plane, frame, dimension and fitting modes.
    void TrackTarget(const PipeGeometryItem& input, BYTE& accept);
    bool TargetFromGeometry(const PipeGeometryItem& input, TmGePoint3d& target, TmGeVector3d& axis);
    void ShowTarget(bool onRoutePoint);
    void TrackMoveAlongAxis(const PipeGeometryItem& input, const TmGeVector3d& view, BYTE& accept);
    void TrackPlaneOffset(const PipeGeometryItem& input);
    void TrackBuildToPlane(const PipeGeometryItem& input, const TmGeVector3d& view, BYTE& accept);
    bool AcceptAnyPoint(const PipeGeometryItem& input);
    bool AcceptDimension(const PipeGeometryItem& input);
    bool AcceptFittingMarker(const PipeGeometryItem& input);
    bool AcceptPointFitting(const PipeGeometryItem& input);
    trmWorkID RecordPart(const RoutePartRef& part, const trmWorkID& picked) const;
    bool LookupPickedPart(const trmWorkID& picked, RoutePartRef& part);
    bool SnapToGuide(const trmWorkID& picked, TmGePoint3d& t);
    void ActOnFramePick(INT mode);
    void ApplyTypedMove(double value);
    void ActOnMovePick();
    bool EndsOnTouchedObject();
    void ActOnPlanePick();
    bool ActOnDimensionPick(bool picked);
    bool ShowPickedValue();
    bool ValueText(INT segmentId, const RouteDimensionKey& key, TrmStringW& text);
    void InsertFittingAt(INT mode);
    bool SetFrameFromPoint();
    // The name of the object under the cursor as a tip (modes 3 and 4, hover tips on).
    void TrackHoverTip(const PipeGeometryItem& input);

    IPipingWizard* m_wizard = nullptr;
    UINT m_hostKind = 0;
    UINT m_hostFlavour = 0;
    TmRouteManager m_route;
    TComQIPtr<ITmRouteEntity> m_routeEntity;
    // The entity's object interface (its "Name"); held by the document while the run lasts.
    ITmObject* m_entityObject = nullptr;
    BYTE m_startCancelled = 0;
    BYTE m_finishRequested = 0;
    BYTE m_commitRequested = 0;
    BYTE m_suppressedAtStart = 0;
    BYTE m_partsActive = 1;
    TComQIPtr<IRouteSketchGate> m_sketchGate;
    // The pipeline commander and the cutting-in object the fitting operations work through.
    TComPtr<ITmObject> m_commander;
    TComPtr<ITmObject> m_cuttingInObject;
    // The style of the dimension texts (the style manager's own).
    ITmTextStyle* m_textStyle = nullptr;
    BYTE m_newRoute = 1;
    SketchDiff m_sketchDiff;
    // The last commit moved the new records into the written ones.
    BYTE m_newRecordsMoved = 0;
    // The written records stand for the route as it was when the last commit took the route's
    // notes of written elements, and the new ones are equal to them but for the marks of the
    // last diff (held by the records of `m_marked*`): the next commit may diff edits alone.
    bool m_sketchBaseline = false;
    bool m_editsAloneCommitted = false;
    std::vector<INT> m_markedPoints;
    std::vector<INT> m_markedSegments;
    PipingStartArgs m_request;
    TrmStringW m_caption;
    CompassState m_editState;
    double m_bendRadius = 0.0;
    BYTE m_interrupted = 0;
    IdListPair m_selectionLists;
    TrmArray<PipelineSettings> m_pipelineTypes;
    IEntityMonitor* m_monitor = nullptr;
    PipeEndFlags m_monitorOptions;
    PipeGeometryItem m_inputResult;
    BYTE m_valueAccepted = 0;
    // Set while a refused typed value keeps the value panel up: the pass that the cancel's
    // interrupt ends leaves the panel and its label as they are, and the next pass keeps the
    // label as the one a typed value goes to.
    BYTE m_valuePanelKept = 0;
    BYTE m_splitValid = 0;
    TmGePoint3d m_startPoint;
    TmGeVector3d m_startDirection{1.0, 0.0, 0.0};
    BYTE m_startDirectionKnown = 0;
    PipelineSettings m_snapshot;
    double m_snapshotKey = 0.0;
    TrmArray<RouteProblemItem> m_problemItems;
    BYTE m_onTargetSphere = 0;
    TouchResult m_startTouch;
    // The segment preview: its lines and arcs.
    TrmArray<trmGeomEnt> m_previewLines;
    TrmArray<trmGeomEnt> m_previewArcs;
    PreviewVisibility m_previewShown;
    TrmArray<trmGeomEnt> m_dialLabels;

    // The preview display: the temporary display, the drawing space it is attached to, its
    // items and the ids that find them again in a display that survived.
    TComQIPtr<ITmTempDisplay> m_display;
    TComQIPtr<ITmGraphicsContainer> m_drawingSpace;
    TComQIPtr<ITmTempDisplayItem> m_items[kPreviewItemCount];
    trmWorkID m_itemIds[kPreviewItemCount];
    trmWorkID m_displayId;
    trmWorkID m_documentId;
    trmWorkID m_hoveredHandle;

    // The target, plane and frame modes.
    TmGePoint3d m_targetPoint;
    TmGeVector3d m_targetAxes[3];
    BYTE m_targetValid = 0;
    BYTE m_targetIsRoutePoint = 0;
    TouchResult m_targetTouch;
    INT m_moveAxis = -1;
    TmGeVector3d m_moveDirection{1.0, 0.0, 0.0};
    BYTE m_planePicked = 0;
    TmGePlane m_pickedPlane;
    TmGePlane m_previewPlane;
    _trmBoundBlock m_pickedBounds{false};
    TmGeVector3d m_newPlaneNormal{0.0, 0.0, 1.0};
    TmGeVector3d m_newXAxis{1.0, 0.0, 0.0};
    BYTE m_targetPending = 0;
    BYTE m_typedValueActive = 0;
    double m_nearestDistance = 1e308;
    INT m_markerUnderCursor = -1;
    INT m_selectedFittingPoint = -1;
    trmWorkID m_hoveredFitting;
    PlaneFittingPreview m_planeFitting;
    trmWorkID m_tooltipObject;
    TrmStringW m_tooltipText;
    BYTE m_hoverTooltips = 0;

    // Edit history.
    TrmArray<CompassStep> m_history;
    CompassStateList m_historyStates;
    INT m_historyPosition = 0;
    CompassChange m_pendingStep;
    BYTE m_stepOpen = 0;
    BYTE m_replaying = 0;
    BYTE m_shownAllUcs = 0;
    BYTE m_shownAllDimensions = 0;

    // ---- Fittings and tubes along the route (fit*.cpp): the fitting catalogue, the pipeline
    // entries of the tube elements, the part choices of the fittings, fitting ports and their
    // orientation, standard fittings at route points, and the trims, fixes and touch test.
public:
    using FitPart = TComQIPtr<ITmIfaceEB98CA4F>;

    FittingCatalogue& Catalogue() { return m_catalogue; }
    PartSelectionTable& PipelineEntries() { return m_pipelineEntries; }
    double GetPipelineKey();
    INT FindPipelineEntry(double key);
    bool ApplyTubeParameters(PartSelection& entry);
    bool ReadTubeParameters(PartSelection& entry);
    bool GetEntryPassages(double key, TrmArray<double>& out);
    bool GetEntryDiameters(double key, TrmArray<double>& out);
    bool GetEntryWallThicknesses(double key, TrmArray<double>& out);
    double GetReferenceTubeDiameter(INT type, double dn);
    // The catalogue's element of the pipeline's tubes, with a reference for the caller; null when
    // the database has none.
    IDBElement* FetchPipeElement();
    // A tube of the pipeline at the point; `pipe`, when given, is the element FetchPipeElement
    // read for a build of many tubes.
    bool CreatePipelineTube(const TmGePoint3d& point, const TmGeVector3d& direction, FitPart& part,
                            IDBElement* pipe = nullptr);
    bool CreateReferencePipe(double key, TObjPtr<IDBElement>& element, FitPart& part, INT type, INT tubeType,
                             INT tubeSeries, double B, double s, double passage, TmParamList& params);
    TrmStringW GetReferencePipeName(FitPart part);

    bool GetFittingPorts(const TmParamList& params, INT category, TrmArray<TmGePoint3d>& points,
                         TrmArray<TmGeVector3d>& directions);
    bool GetPortSizes(const TmParamList& params, INT category, TrmArray<double>& diameters, TrmArray<double>& walls);
    // Turns a new fitting so that every segment at the point leaves through a port of the
    // pipeline's size; RepositionFitting only moves a fitting back onto its point.
    bool OrientFitting(FitPart part, TmParamList& params, INT category, const TrmArray<trmGeomEnt>& curves,
                       const TmGePoint3d& point);
    bool RepositionFitting(FitPart part, TmParamList& params, INT category, const TrmArray<trmGeomEnt>& curves,
                           const TmGePoint3d& point);
    bool SizeMatches(double diameter, double wall);
    bool SetBendAngle(FitPart part, TmParamList& params, const TrmArray<trmGeomEnt>& curves, const TmGePoint3d& point);
    // Set when no orientation with matching port sizes exists; the placement reads and clears it.
    static bool s_sizeMismatch;

    PartChoiceTable& PartChoices() { return m_partChoices; }
    INT LoadPartChoices();
    INT LoadPartChoice(double key, INT category, bool check);
    bool CheckPartChoiceFit(PartChoice& choice);
    bool SelectCategoryDefault(FittingCategory& category);
    INT CheckFittingCategories(bool update);

    bool PlaceStandardFitting(double partId, INT category, INT pointId, bool interactive);
    bool FitsPoint(INT category, INT pointId, double partId);
    bool ApplyPipelineParameters(FitPart part, TmParamList& params, INT category, INT pass);
    bool RemoveTubesAtPoint(INT pointId);

    // Trims the tubes at an assembled bend and fixes them to it (or undoes both); fixes the tubes
    // at a joint; does both for every bend and joint of the route.
    bool TrimTubeAtFitting(AssembledBendSettings* bend, bool trim);
    bool FixTubesAtJoint(TubeJointParams* joint, bool fix);
    bool LinkTubes();
    // Point fittings built from a record: with both placement and record given they are rebuilt
    // and the results written back; otherwise the route records them. A joint or bend that is
    // not `automatic` asks the user through its dialog.
    bool BuildAssembledBend(INT pointId, FittingPlacement* placement, AssembledBendSettings* settings, bool automatic);
    bool BuildTubeJoint(INT pointId, FittingPlacement* placement, TubeJointParams* params, bool automatic);
    bool BuildPlaneFitting(INT pointId, FittingPlacement* placement, RoutePartPlacement* record);
    bool InsertCuttingIn(INT pointId, RoutePartLink* link);
    // What pipeline the object touched at the route's start (mode 5) or end (mode 7) belongs
    // to; at the end, whether it can join the route.
    bool TestTouch(const trmWorkID& objectId, const TmGePoint3d& point);
    bool TouchPort(const trmWorkID& objectId, const TmGePoint3d& point);
    const RouteConnectionLink* TouchedLinkAt(const TrmArray<RouteConnectionLink>& kept, INT pointId) const;

    // ---- Building the pipes of the whole route (fitbuild.cpp, fitroutetubes.cpp, fitendlinks.cpp):
    // the long runs divided, the fittings placed, the accessories at ports and tube ends, the tubes.
    bool BuildPipes();
    bool AutoBuildPointFittings();
    // The fittings of the points that have none; the points whose tubes the placement took away,
    // for they were laid without the fitting, are returned.
    std::vector<INT> PlacePointFittings();
    // One pass of the division of the long runs over the whole route: each run cut once at most.
    bool SplitLongTubePaths(INT& cuts);
    // What a division of the long runs took: its cuts, its passes, and those that walked the
    // whole route.
    struct DivisionPasses {
        INT cuts = 0;
        INT passes = 0;
        INT whole = 0;
    };
    // The passes of the division until one cuts nothing, as the build runs them; false when a run
    // is left undivided.
    bool DivideLongRuns(DivisionPasses& passes);
    bool BuildJointsAtCuts();
    void LayErasedJoints();
    // Only the runs whose tube would have one of `keys` when they are given.
    bool BuildTubes(const TrmArray<TrmStringW>* keys = nullptr);
    bool BuildTubesAtPoints(const std::vector<INT>& pointIds);
    bool DeleteRouteConstraints();
    bool FindEndConnections();
    bool BuildPortAccessories();
    bool BuildTubeEndAccessories();

private:
    // What placing one accessory part came to.
    enum AccessoryOutcome : INT { kAccessoryNotMade, kAccessoryUnbound, kAccessoryBound };
    // Links the end to the first facing port of a part near it (in document order) that is no
    // part of this route.
    bool LinkEndToFitting(const TmRoutePoint& end, const TmGeLineSeg3d& line, const trmWorkIDArray& nearby,
                          RouteConnectionLink& link);
    bool IsTemplatePart(const trmWorkID& id);
    INT OutsidePartCategory(FitPart part, const TmParamList& params);
    bool FindFacingPort(FitPart part, const TmGeLineSeg3d& line, RouteConnectionLink& link);
    void WalkAllAccessoryChains(bool atTubes, INT first);
    bool WalkPortChain(bool atTubes, INT first, INT fittingCategory, const trmWorkID& fittingId, RoutePort& port);
    INT PlaceAccessory(INT category, const trmWorkID& boundTo, RoutePort& port, trmWorkID& made);

    // One tube build: how tubes meet fittings, and the route entity's id text.
    struct TubeBuild {
        bool direct = true;
        INT before = 0;
        TrmStringW routeId;
        // Read at the build's first tube for every tube after it: nothing writes the catalogue
        // while it builds.
        mutable TObjPtr<IDBElement> pipe;
    };
    // One end of a run's tube: where it lies, what it is bound to and where its id is recorded.
    struct TubeEnd {
        INT pointId = -1;
        TmGePoint3d point;
        TmGeVector3d direction{1.0, 0.0, 0.0};
        trmWorkID object;
        INT port = -1;
        INT jointKind = 0;
        double flareLength = 0.0;
        bool atPlacement = false;
        INT link = -1;
    };
    bool ReadRun(const RoutePath& run, TrmArray<TmRoutePoint>& points, TrmArray<TmRouteSegment>& segments);
    void BuildRunTube(const TubeBuild& build, const RoutePath& run, const TrmArray<TrmStringW>* keys);
    bool StartTubeBuild(TubeBuild& build);
    bool ResolveTubeEnd(const TubeBuild& build, const TmRoutePoint& point, const TmRouteSegment& segment,
                        TubeEnd& end);
    bool ResolvePlacementEnd(const TubeBuild& build, const TmRoutePoint& point, const TmRouteSegment& segment,
                             TubeEnd& end);
    static void TakePort(const FittingPlacement& placement, INT port, TubeEnd& end);
    bool ResolveJointEnd(const TmRoutePoint& point, const TmRouteSegment& segment, TubeEnd& end);
    void ResolveLinkEnd(const TubeBuild& build, const TmRoutePoint& point, TubeEnd& end);
    bool PlaceRunTube(const TubeBuild& build, const TrmArray<TmRoutePoint>& points,
                      const TrmArray<TmRouteSegment>& segments, TubeEnd& start, const TubeEnd& end, FitPart& part);
    bool BindTubeStart(FitPart& part, TObjPtr<CManipulationTools>& tools, TubeEnd& start, const TubeEnd& end);
    static void BuildRunPath(CManipulationTools& tools, const TrmArray<TmRoutePoint>& points,
                             const TrmArray<TmRouteSegment>& segments, const TmGePoint3d& start,
                             const TmGePoint3d& end);
    void FinishRunTube(FitPart& part, const TubeEnd& start, const TubeEnd& end);
    void RecordRunTube(const RouteTube& tube, const TubeEnd& start, const TubeEnd& end);
    // The long runs: a cut of one run or of the line before a bend, a run reported as too long,
    // and the joint bit at a point.
    bool CutRun(const RoutePath& run, bool& cut);
    // The run's line or bend `i` with the points it goes from and to; false when one is not read.
    bool ReadRunStep(const RoutePath& run, INT i, TmRouteSegment& segment, TmRoutePoint& from, TmRoutePoint& to);
    // What the limit reached in a bend did: a line cut, a joint marked, the run reported, nothing.
    enum class BendLimit { kCut, kJoint, kTooLong, kNone };
    BendLimit DivideBeforeBend(const RoutePath& run, const RunJoints* joints, INT i, double& length, bool beyond,
                               bool& cut);
    BendLimit CutFallbackBeforeBend(const RoutePath& run, const RunJoints* joints, double tubeStart,
                                    const RunLine& halved, const RunLine& shortLead,
                                    double shortAt, bool beyond, bool& cut);
    double CutBeforeBend(const RunLine& line, double bend);
    double CutAheadOfBend(const RoutePath& run, INT i, double before, double u, double v);
    double NextLineLength(const RoutePath& run, INT i);
    bool NextIsBend(const RoutePath& run, INT i);
    double TooLongBendLead();
    void ReportLongRun(const RoutePath& run);
    void ReportLongTube(const TrmStringW& key);
    void ReportJointGapsTheLegsCannotHold();
    // The joints not built at their points, each with the values it was to have, under the header.
    void ReportJointsNotBuilt(UINT headerId, const std::vector<std::pair<INT, TubeJointParams>>& refused);
    bool JointGapHeld(INT pointId, const TubeJointParams& joint, TmGePoint3d& at, double& bound);
    void MarkJointPoint(INT pointId);
    bool CutLine(INT segmentId, const TmGePoint3d& at);
    bool PlaceRunJoint(const RoutePath& run, const RunJoints* joints, double from, const RunLine& line, double along,
                       bool& cut);
    bool JoinNearest(const RoutePath& run, const RunJoints& joints, double from, double wanted);
    bool PlaceFittingAt(INT pointId);
    // A fitting the automatic placement refused at a point, for a leg of it would reach `reach`
    // along a segment that has `room` of straight beside the point; and what stands there instead.
    struct FittingRefusal {
        INT pointId = -1;
        TrmStringW name;
        double reach = 0.0;
        double room = 0.0;
        bool mitred = false;  // the tubes trimmed to each other, else they end there without a part
    };
    bool LegsHoldFitting(const TmRoutePoint& point, const TrmArray<TmRouteSegment>& segments,
                         const FittingPlacement& placement);
    bool PlaceFittingInstead(const TmRoutePoint& point, FittingRefusal& refused);
    void ReleaseStandIns();
    bool PlaceCatalogueFitting(const TmRoutePoint& point);
    void MeasureFittingLegs();
    double FittingLegTowards(INT pointId, const TmGePoint3d& toward) const;
    void RunEndLegs(const RoutePath& run, double& lead, double& trail) const;
    void ReportFittingsRefused();
    void ReportSegmentsWithoutTube();

    // The runs of the last tube build.
    TrmArray<RoutePath> m_tubeRuns;
    // The last fitting refused for its legs, and those of the last placement of point fittings.
    FittingRefusal m_fittingRefused;
    std::vector<FittingRefusal> m_fittingsRefused;
    // The legs of the fittings the build will place, by point, while the long runs are divided:
    // each leg's direction from its point and its length.
    std::map<INT, std::vector<std::pair<TmGeVector3d, double>>> m_fittingLegs;

    // A line the division split: the point made on it and the line added from there.
    struct RunSplit {
        INT segmentId = -1;
        INT pointId = -1;
        INT addedId = -1;
    };
    // What the passes of a division leave the next. A run a pass looked at and left as it was
    // comes to the same at every later look, and is not looked at again. A pass that changed the
    // runs of one run of the route alone, on a route that is one tree walked from one of its ends,
    // lets the next look at the pieces of what it changed alone, without a walk of the route:
    // walked from the same start, every other run is walked as before, and the pieces of one run
    // follow each other in the walk. A cut in a long run thus costs what its piece costs.
    struct RunDivision {
        RouteWalkStart start;  // where the walk of the last pass over the whole route started
        INT oneTree = -1;      // whether the route is one tree; -1 not known yet
        bool quick = false;    // whether the next pass looks at `next` alone
        std::vector<RoutePath> next;
        // Whether each run looked at and left as it was divides, by its points and segments.
        std::map<std::vector<INT>, bool> settled;
        INT settledUndivided = 0;
        // The lines split and the points that took a joint in the pass under way.
        std::vector<RunSplit> splits;
        std::vector<INT> marked;
        // On a route that is one chain, its two ends (`chain` -1 not known yet, 0 no chain), the
        // end the last pass over the whole route met its runs from, and whether the pass under
        // way looks first at the run at the other end (`next` keeps the runs in the chain's order
        // from `walkedFrom`).
        INT chain = -1;
        INT chainEnds[2] = {-1, -1};
        INT walkedFrom = -1;
        bool farFirst = false;
    };
    RunDivision m_division;
    bool DivideWholeRoute(INT& cuts);
    bool CollectRunsToDivide(TrmArray<RoutePath>& runs, RouteWalkStart* start);
    bool DivideChangedRuns(INT& cuts);
    bool CutRuns(const RoutePath* runs, INT count, bool whole, INT& cuts);
    void AppendRunPieces(const RoutePath& run, size_t firstSplit, std::vector<RoutePath>& pieces);
    bool SplitsKnown() const;
    bool DivisionStartHolds();
    bool WholeWalkFollowed(INT changed);
    bool OnOneChain();
    bool NextWalkKnown();
    bool MeetsChainFrom(const RouteWalkStart& start, INT& from, bool& farFirst) const;
    bool ChainWalkKnown();
    bool WalkedFromAnEnd();
    void CheckChangedRuns(const std::vector<RoutePath>& pieces);

public:

private:
    INT AddPipelineEntry(const PartSelection& entry);
    bool ReadEntrySizes(PartSelection& entry);
    bool AdoptCachedEntry(double key, INT& index);
    FitPart& ReferenceTube(INT type);
    bool AdoptCachedChoice(double key, INT category, INT& index);
    bool FillPlacement(const FitPart& part, INT category, const TmRoutePoint& point,
                       const TrmArray<TmRouteSegment>& segments, FittingPlacement& placement);
    bool FillPorts(const FitPart& part, INT category, const TrmArray<TmRouteSegment>& segments,
                   FittingPlacement& placement);
    bool CreateJointLining(const TmGePoint3d& at, const TmGeVector3d& d0, TubeJointParams& joint);
    bool AskJointParameters(TubeJointParams& joint, const TmGePoint3d& at, const TmGeVector3d& d0, bool silent);
    bool ChooseBendConstruction(AssembledBendSettings& bend, const TmGePoint3d& corner, const TmGeVector3d& a,
                                const TmGeVector3d& b, bool given, bool automatic);
    INT RunBendDialog(AssembledBendDialog& dialog, const TmGePoint3d& corner, const TmGeVector3d& a,
                      const TmGeVector3d& b);
    bool PlaceBendParts(AssembledBendSettings& bend, const BendCorner& c, BendLayout& layout, trmWorkID& bendId);
    void TieBendOccurrences(AssembledBendSettings& bend, const BendLayout& layout, trmWorkID& bendId);
    void RecordBend(AssembledBendSettings& bend, const BendCorner& c, const BendLayout& layout,
                    const trmWorkID& bendId, FittingPlacement* placement, AssembledBendSettings* settings);

    FittingCatalogue m_catalogue;
    // The catalogue element of an assembled bend's straight section, fetched once.
    TObjPtr<IDBElement> m_bendSection;
    PartSelectionTable m_pipelineEntries;
    PartChoiceTable m_partChoices;
    FitPart m_referenceTubes[2];
    FitPart m_touchProbe;

    // ---- Keeping built parts in step with the route (fitrethread.cpp, fitrebuild.cpp, fitwall.cpp,
    // fiterase.cpp, fitupdate.cpp): tube paths re-threaded, bends, joints and work-plane fittings
    // rebuilt in place, size changes, erasing and editing parts, the update after a route edit.
public:
    // Gives the tube stored under the key its path from the route; the port point where a tube
    // along a segment meets the point's fitting.
    bool UpdateTubePath(const TrmStringW& key);
    bool GetFittingPortPoint(INT pointId, INT segmentId, TmGePoint3d& point);
    // Rebuild a placed fitting with the new record's values (the record is changed in place).
    bool UpdateAssembledBend(AssembledBendSettings& bend, const AssembledBendSettings& fresh);
    bool UpdateTubeJoint(TubeJointParams& joint, const TubeJointParams& fresh);
    bool UpdatePlaneFitting(RoutePartPlacement& current, const RoutePartPlacement& fresh);
    // The parts follow a new wall thickness or pipeline size.
    bool ApplyWallThickness();
    bool ApplyNewDiameter(bool checkOnly);
    bool RepositionAllFittings();
    // The place-fittings page's erase and edit buttons.
    bool EraseStaleParts(bool refresh);
    bool EraseRouteParts(bool refresh);
    bool EraseRouteTubes();
    bool SetRoutePartsState(bool active);
    bool ChangeFittingPlacement();
    bool EditPointFitting();
    bool RegisterBendPieces() { return RegisterBendPieces(m_route); }
    // The parts of the sectioned bends of `route` asked of the host again (any route of the
    // document, not only the edited one).
    bool RegisterBendPieces(TmRouteManager& route);
    void TakeOutBrokenBends();
    // After a commit of route changes: the fittings and tubes follow the new geometry.
    bool UpdateAfterChange();
    // The current pipeline parameters written again into every fitting and tube.
    bool ApplyParametersToFittings();
    // The fitting the user selected (a null part id: none; the hovered fitting stands in).
    void SetCurrentPart(const RoutePartRef& part) { m_currentPart = part; }
    RoutePartRef CurrentPart() const;
    void SelectFittingPoint(INT pointId) { m_selectedFittingPoint = pointId; }

private:
    bool ReplaceFittingOnPoint(const FittingPlacement& placement, bool applySizes);
    void RebuildWeldFittings(double main, double wall);
    void ListMisfitAccessories();
    void AfterPartsErased(bool refresh);
    bool ReportReadOnlyPart(const trmWorkIDArray& objects);
    bool EditAssembledBend(INT pointId);
    bool EditTubeJoint(INT pointId);
    bool EditPlaneFitting(INT pointId);
    bool EditStandardFitting(const RoutePartRef& ref);
    void ReportChangedFitting(FittingUpdateReport& report, const TrmStringW& was, const TrmStringW& now);
    void ReportMisplacedFitting(FittingUpdateReport& report, const TrmStringW& name, const RoutePartRef& part);
    void DropRemovedPoints();
    void RemoveTubesAlong(const TrmArray<INT>& segmentIds, FittingUpdateReport* report = nullptr);
    void UpdateTouchedPoint(const RouteSketchPoint& now, FittingUpdateReport& report);
    void ReplaceFitting(const FittingPlacement& placement, const TmRoutePoint& point,
                        const TrmArray<TmRouteSegment>& segments, FittingUpdateReport& report);
    void ReplaceAssembledBend(const FittingPlacement& placement, const TmRoutePoint& point,
                              FittingUpdateReport& report);
    void ReplaceStandardFitting(const FittingPlacement& placement, const TmRoutePoint& point,
                                const TrmArray<TmRouteSegment>& segments, FittingUpdateReport& report);
    bool FindReplacementPart(INT category, const TmRoutePoint& point, const TrmArray<TmRouteSegment>& segments,
                             FitPart& found);
    bool MoveFittingInPlace(const FittingPlacement& placement, FitPart& part, const TmRoutePoint& point,
                            const TrmArray<TmRouteSegment>& segments);
    void InheritPortObjects(const FittingPlacement& old, FittingPlacement& made);
    void GiveWay(const FittingPlacement& placement, const TmRoutePoint& point, FittingUpdateReport& report);
    void TubesWhereFittingsGaveWay(FittingUpdateReport& report);
    bool HasAllPorts(FitPart& part, INT category);
    void KeepMisplaced(const FittingPlacement& placement, FitPart& old, const TrmStringW& name,
                       FittingUpdateReport& report);
    void TakeReplacement(const FittingPlacement& placement, FitPart& old, FitPart& fresh, INT category,
                         const TmRoutePoint& point, const TrmArray<TmRouteSegment>& segments);
    void ReconnectPartner(const trmWorkID& id, const FittingPlacement& placement, FitPart& fresh);
    // The person's pipes joined to the route's fittings (fitjoinedpipes.cpp).
    std::vector<ITmIfaceEB98CA4F*> PersonsPipesOn(const ITmIfaceEB98CA4F& part) const;
    std::vector<JoinedPipeEnd> JoinedPipeEnds();
    void FollowReplacement(ITmIfaceEB98CA4F& old, ITmIfaceEB98CA4F& fresh);
    void NameJoinedPipesLeft(const std::vector<JoinedPipeEnd>& ends);
    void RethreadChangedTubes(const TrmArray<INT>& legs);
    void ThreadDroppedTubes(FittingUpdateReport& report);

    RoutePartRef m_currentPart;

    friend class PipingCommandInspector;
    friend class JoinedPipesWatch;
    friend struct FittingUpdateReport;
    friend class RouteWizard;
    friend struct ValuePanel;
    friend struct PipelineTypePage;
    friend struct DesignPage;
    friend struct ManualControlPage;
};

// Watches, while a step of the command moves or replaces the route's fittings, the ends of the
// person's pipes joined to them: when the step ends, an end that did not follow its fitting is
// set free and named in the notification list (fitjoinedpipes.cpp).
class JoinedPipesWatch {
public:
    explicit JoinedPipesWatch(trmCmdPiping& command) : m_command(command), m_ends(command.JoinedPipeEnds()) {}
    ~JoinedPipesWatch() { m_command.NameJoinedPipesLeft(m_ends); }
    JoinedPipesWatch(const JoinedPipesWatch&) = delete;
    JoinedPipesWatch& operator=(const JoinedPipesWatch&) = delete;

private:
    trmCmdPiping& m_command;
    std::vector<JoinedPipeEnd> m_ends;
};
