// The preview display of the piping command: one temporary display of the platform attached to
// the active document's drawing space, holding the segment preview, start marker, compass, guides,
// dial, segment handles and value preview as items; shown and hidden by mode, re-joined by id when
// the display outlives a run.
#include <cmath>

#include "route/pipegeom.h"
#include "route/pipeoptions.h"
#include "route/routecheck.h"
#include "routecmd.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/threed.h"
#include "win/module.h"

namespace {

// Lengths are compared with the first tolerance; the second, tighter one serves just for the test
// that a guide line is long enough to have a direction.
constexpr double kTolerance = 1e-4;
constexpr double kGuideTolerance = 1e-5;
// Half the length of a guide line: it runs this far to both sides of the reference point unless a
// marker lies farther out.
constexpr double kGuideReach = 5000.0;
constexpr double kMarkerRadius = 10.0;
constexpr double kArrowLength = 50.0;
constexpr double kPatchSize = 40.0;
constexpr double kStartArrowLength = 100.0;
constexpr INT kCompassProperty = 264;
// Red sits in the low byte, so 0xFF0000 is blue and 0xFFFF, red plus green, is yellow.
constexpr UINT kRed = 255, kGreen = 65280, kBlue = 0xFF0000, kYellow = 0xFFFF;
// These are setting ids to be looked up through Setting, unlike the literal colours above, which
// go to the items as they are.
constexpr INT kPreviewColour = 16011, kShortLineColour = 16012, kInactiveArrowColour = 16016;
constexpr INT kHandleColour = 16017, kGuideColour = 16020;
// Both tables run parallel to the items: UpdateCompass pairs entry i with kItemPatchXY + i and
// kItemCompassX + i, so an order changed here must change there too.
constexpr INT kPlaneTools[3] = {1061, 1062, 1063};
constexpr INT kAxisTools[3] = {1064, 1065, 1066};

// The kind goes both to createItem and to the geometry's init. A count of 1 or 2 lets later code
// write ElementAt(0) or ElementAt(1) without sizing the array; a count of 0 leaves the array to
// whoever fills it.
struct ItemLayout {
    INT kind;
    INT count;
};

// Kind and first element count of each item, in the order they are created.
constexpr ItemLayout kLayout[kPreviewItemCount] = {
    {kTrmGeomLineSeg, 1}, {kTrmGeomArc, 1},    {kTrmGeomArrow, 1},        {kTrmGeomPoint, 1},
    {kTrmGeomArrow, 1},   {kTrmGeomArrow, 1},  {kTrmGeomArrow, 1},        {kTrmGeomThreePoints, 2},
    {kTrmGeomThreePoints, 2}, {kTrmGeomThreePoints, 2}, {kTrmGeomSphere, 1}, {kTrmGeomSphere, 1},
    {kTrmGeomSphere, 1},  {kTrmGeomSphere, 1}, {kTrmGeomLineSeg, 1},      {kTrmGeomLineSeg, 1},
    {kTrmGeomLineSeg, 1}, {kTrmGeomThreePoints, 2}, {kTrmGeomTorus, 1},   {kTrmGeomCylinder, 0},
    {kTrmGeomText, 0},    {kTrmGeomLineSeg, 1}, {kTrmGeomDimArrow, 1},    {kTrmGeomPoint, 1},
    {kTrmGeomLineSeg, 1}, {kTrmGeomArc, 1},    {kTrmGeomPoint, 1},        {kTrmGeomThreePoints, 0},
};

// The plane fitting preview is made on first use, not with the others.
constexpr INT kCreatedItems = kItemPlaneFitting;

// The modes that show the compass, the segment preview and, when it is enabled, the dial.
// ShowSegmentPreview has a narrower list of its own for marking short lines, so a new building
// mode may have to go into both.
bool IsBuildingMode(INT mode) {
    return mode == kModeSerialBuilding || mode == kModeMoveAlongAxis || mode == kModeBuildToPlane ||
           mode == kModeTurnAngle;
}

UINT Setting(INT id) {
    return static_cast<UINT>(gRouteDisplay.Get(id));
}

ITmDocument* ActiveDocument() {
    return gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
}

// The kind is set before the block is fetched, because the block pointer is used without a null
// check.
void SetTriangle(trmGeomEnt& value, const TmGePoint3d& a, const TmGePoint3d& b, const TmGePoint3d& c) {
    value.Create(kTrmGeomThreePoints);
    ThreePointBlock* block = value.AsThreePoints();
    block->points[0] = a;
    block->points[1] = b;
    block->points[2] = c;
}

}  // namespace

// A false update lets a caller batch its changes: ApplyModeVisibility passes false to every Show
// method it calls, and UpdateCompass then redraws once. Having no display counts as success.
HRESULT trmCmdPiping::Redraw(bool update) {
    if (!update || !m_display)
        return S_OK;
    const HRESULT status = m_display->redraw(0, true);
    if (FAILED(status))
        ERRRET(status);
    return S_OK;
}

// A missing item ends the call with E_POINTER, but the items before it in the list have already
// been switched by then.
HRESULT trmCmdPiping::ShowItems(std::initializer_list<INT> items, bool show) {
    for (const INT item : items) {
        if (!m_items[item])
            ERRRET(E_POINTER);
        m_items[item]->show(show);
    }
    return S_OK;
}

// Unlike ShowItems, this passes over a missing item in silence, so colours can be applied to
// whatever items exist.
void trmCmdPiping::SetItemColour(INT item, UINT colour) {
    if (m_items[item])
        m_items[item]->setColor(colour);
}

// Resets the item to a single sphere, whatever it held before, and moves its anchor along with the
// centre. Visibility is left to the caller.
void trmCmdPiping::PlaceSphere(INT item, const TmGePoint3d& centre, double radius) {
    if (!m_items[item])
        return;
    trmGeomEntArray* geometry = m_items[item]->getGeometry(true);
    geometry->init(1, kTrmGeomSphere);
    geometry->ElementAt(0).AsSphere()->setData(centre, radius);
    m_items[item]->setAnchor(centre);
}

// Writes over the first element and adds one just when the array is empty, so laying the line
// again does not pile up segments.
void trmCmdPiping::LayLine(INT item, const TmGePoint3d& from, const TmGePoint3d& to) {
    if (!m_items[item])
        return;
    trmGeomEntArray* geometry = m_items[item]->getGeometry(true);
    if (geometry->GetSize() == 0)
        geometry->SetSize(1);
    geometry->ElementAt(0).SetLineSeg(TmGeLineSeg3d(from, to));
}

// The compass handles, spheres, guide lines and target plane marker: what a pick can hit.
bool trmCmdPiping::IsPickableItem(INT item) const {
    // The range counts on the item numbers between the two ends being consecutive.
    // InitItemGeometry registers items with the object manager by this test and ClearGraphics
    // erases them by the same one, so the two stay matched.
    return (item >= kItemCompassX && item <= kItemGuideLine3) || item == kItemTargetPlane;
}

// Gives the item number of the arrow or patch with this id, or -1 for a null id and for an id of
// anything else. An item matches by the id stored when it was created or by the one it reports
// now.
INT trmCmdPiping::CompassHandleOf(const trmWorkID& id) const {
    if (id.IsNull())
        return -1;
    for (INT item = kItemCompassX; item <= kItemPatchYZ; ++item)
        if (m_items[item] && (m_itemIds[item] == id || m_items[item]->getId() == id))
            return item;
    return -1;
}

// Keeps the present display when the active document's drawing space has the same key as before
// and ReattachGraphics finds the items again; their visibility is then left as it was. Otherwise
// the old display is cleared away and a new one is built with its items hidden.
HRESULT trmCmdPiping::CreateGraphics() {
    ITmDocument* document = ActiveDocument();
    ITmGraphicsContainer* space = document ? document->getDrawingSpace() : nullptr;
    if (!space)
        ERRRET(E_POINTER);
    if (m_drawingSpace && m_drawingSpace->getKey() == space->getKey() && ReattachGraphics() == S_OK)
        return S_OK;
    m_drawingSpace.Release();
    ClearGraphics();
    m_display = gpTmContext ? gpTmContext->createTempDisplay() : nullptr;
    if (!m_display)
        ERRRET(E_FAIL);
    ROUTE_CHECK(m_display->attach(space, -1, -1));
    // Kept only once the attach went through: after a failed one the space is still empty, so the
    // next call builds afresh instead of trying to re-join.
    m_drawingSpace = space;
    if (!m_displayId.IsNull()) {
        ROUTE_CHECK(ReattachGraphics());
        return ShowAllGraphics(false);
    }
    ROUTE_CHECK(CreateItems());
    // The route draws its own objects into this same display, which is why ClearGraphics has it
    // erase them before the display is released.
    m_route.SetDrawContext(m_display.p);
    m_documentId = document->getWorkID();
    // Stored before the registration below, since ClearGraphics needs this id to take the display
    // off the 3D server again.
    m_displayId = m_display->getWorkID();
    if (gp3dServer)
        gp3dServer->addTempGraphics(m_displayId);
    InitItemGeometry();
    return ShowAllGraphics(false);
}

// The ids kept here are what ReattachGraphics looks items up by and CompassHandleOf compares picks
// with. A failure midway leaves the earlier items in place, and ClearGraphics copes with such a
// partial set.
HRESULT trmCmdPiping::CreateItems() {
    for (INT item = 0; item < kCreatedItems; ++item) {
        m_items[item] = m_display->createItem(kLayout[item].kind);
        if (!m_items[item])
            ERRRET(E_FAIL);
        m_itemIds[item] = m_items[item]->getWorkID();
    }
    return S_OK;
}

// Uses the items without null checks, so it may run only after CreateItems has succeeded.
void trmCmdPiping::InitItemGeometry() {
    for (INT item = 0; item < kCreatedItems; ++item) {
        m_items[item]->getGeometry(true)->init(kLayout[item].count, kLayout[item].kind);
        m_items[item]->show(false);
    }
    // Sizes come before colours: ApplyColours writes into single elements, such as the first one
    // of a compass arrow, and these exist only once the geometry is initialised.
    InitSegmentHandles();
    ApplyColours();
    for (INT item = 0; item < kCreatedItems; ++item)
        if (IsPickableItem(item) && gpTmObjManager)
            gpTmObjManager->appendObject(TComQIPtr<ITmObject>(m_items[item].p));
    // The guides are registered above but start out unpickable; the arrows and patches get their
    // state from UpdateCompass.
    SetGuidesPickable(false);
}

// Never fails: the Inventor host layer's reactor is kept quiet while the items leave the document.
HRESULT trmCmdPiping::ClearGraphics() {
    // GetModuleHandleW finds the DLL only if the process has it loaded already and does not load
    // it, so under another host the pointer stays null and the flag is skipped. Nothing below
    // returns early; a return added before the reset would leave the reactor switched off.
    HMODULE layer = GetModuleHandleW(u"TRM4I.DLL");
    BYTE* reactorFlag = layer ? reinterpret_cast<BYTE*>(GetProcAddress(layer, "g_fInTransactionReactor")) : nullptr;
    if (reactorFlag)
        *reactorFlag = 1;
    if (gp3dServer && !m_displayId.IsNull())
        gp3dServer->removeTempGraphics(m_displayId);
    m_displayId = trmWorkID();
    m_documentId = trmWorkID();
    // Has to come before m_display is released, as the route's objects were drawn into that
    // display.
    m_route.EraseAllDrawnObjects();
    // Runs to kPreviewItemCount and not to kCreatedItems, so that the plane fitting preview made
    // on demand is released too. An item is erased from the object manager first, while its
    // pointer is still held.
    for (INT item = 0; item < kPreviewItemCount; ++item) {
        if (m_items[item] && IsPickableItem(item) && gpTmObjManager && m_items[item]->isAppended())
            gpTmObjManager->eraseObject(TComQIPtr<ITmObject>(m_items[item].p));
        m_items[item].Release();
    }
    m_display.Release();
    m_drawingSpace.Release();
    if (reactorFlag)
        *reactorFlag = 0;
    return S_OK;
}

// Failing here is an ordinary outcome: CreateGraphics takes any result but S_OK as a sign to build
// the display anew.
HRESULT trmCmdPiping::ReattachGraphics() {
    if (!m_display)
        return E_POINTER;
    if (!m_display->isAttached())
        return E_FAIL;
    bool missing = false;
    // The value preview items are not looked up again and keep the pointers they have. The loop
    // goes on after a miss, so the other pointers are refreshed in any case.
    for (INT item = 0; item < kCreatedItems; ++item) {
        if (item >= kItemValueLines && item <= kItemValuePoints)
            continue;
        m_items[item] = m_display->findItem(m_itemIds[item]);
        missing = missing || !m_items[item];
    }
    m_route.AttachDrawContext(m_display.p);
    return missing ? E_FAIL : S_OK;
}

// The element counts follow the mode at the time of the call, so a change of mode needs another
// call before the handles are laid out.
HRESULT trmCmdPiping::InitSegmentHandles() {
    if (!m_items[kItemHandleLines] || !m_items[kItemHandleArrows] || !m_items[kItemHandlePoint])
        ERRRET(E_POINTER);
    const INT mode = m_editState.mode;
    const bool split = mode == kModeBranchSegment || mode == kModeSeparateSegment;
    // Branching or separating a segment takes three lines and two arrows, moving along an axis two
    // lines and one arrow, and the remaining modes one of each.
    const INT lines = mode == kModeMoveAlongAxis ? 2 : split ? 3 : 1;
    m_items[kItemHandleLines]->getGeometry(true)->init(lines, kTrmGeomLineSeg);
    m_items[kItemHandleArrows]->getGeometry(true)->init(split ? 2 : 1, kTrmGeomDimArrow);
    m_items[kItemHandlePoint]->getGeometry(true)->init(1, kTrmGeomPoint);
    return S_OK;
}

// The show flag is passed as the update flag as well, so hiding everything costs one redraw, the
// one at the end.
HRESULT trmCmdPiping::ShowAllGraphics(bool show) {
    m_route.RedrawAllPoints(show);
    ROUTE_CHECK(ShowAxisGuides(show, show));
    ROUTE_CHECK(ShowPlaneTargets(show, show));
    ROUTE_CHECK(ShowSegmentPreview(show, show));
    ROUTE_CHECK(ShowCompass(show, show));
    ROUTE_CHECK(ShowStartMarker(show, show));
    ROUTE_CHECK(ShowSegmentHandles(show, show));
    ROUTE_CHECK(ShowDial(show, show));
    ROUTE_CHECK(ShowValuePreview(show, show));
    return Redraw(true);
}

// The preview arrays go into their items; a line short of Lmin is marked in the building modes
// whose pick would refuse it (a half turn keeps the preview colour).
HRESULT trmCmdPiping::ShowSegmentPreview(bool show, bool update) {
    if (!m_items[kItemPreviewLines] || !m_items[kItemPreviewArcs])
        ERRRET(E_POINTER);
    if (show) {
        // The arrays are copied over whatever the items held, so short-line marks from the
        // previous call vanish and are worked out again below.
        trmGeomEntArray* lines = m_items[kItemPreviewLines]->getGeometry(true);
        *lines = m_previewLines;
        *m_items[kItemPreviewArcs]->getGeometry(true) = m_previewArcs;
        SetItemColour(kItemPreviewLines, Setting(kPreviewColour));
        SetItemColour(kItemPreviewArcs, Setting(kPreviewColour));
        const INT mode = m_editState.mode;
        const double minLength = m_route.GetPipelineSettings().minSegmentLength;
        const bool marks = mode == kModeSerialBuilding || mode == kModeMoveAlongAxis || mode == kModeBuildToPlane;
        for (INT i = 0; marks && i < lines->GetSize(); ++i) {
            const TmGeLineSeg3d* line = lines->ElementAt(i).AsLineSeg();
            // A length within the tolerance of the minimum still passes: with a minimum of 100, a
            // line of 99.99995 keeps its colour and one of 99.9 is marked.
            if (line && IsLessTol(line->length(), minLength, kTolerance))
                lines->ElementAt(i).color = Setting(kShortLineColour);
        }
    }
    ROUTE_CHECK(ShowItems({kItemPreviewLines, kItemPreviewArcs}, show));
    return Redraw(update);
}

HRESULT trmCmdPiping::ShowCompass(bool show, bool update) {
    ROUTE_CHECK(ShowItems({kItemCompassX, kItemCompassY, kItemCompassZ, kItemPatchXY, kItemPatchXZ, kItemPatchYZ},
                          show));
    return Redraw(update);
}

HRESULT trmCmdPiping::ShowStartMarker(bool show, bool update) {
    if (!m_items[kItemStartMarker] || !m_items[kItemStartArrow])
        ERRRET(E_POINTER);
    // The direction is normalised first, so the arrow is 100 long whatever the length of the
    // vector. With no known direction the old arrow geometry stays but is hidden below.
    if (show) {
        m_items[kItemStartMarker]->getGeometry(true)->ElementAt(0).SetPoint(m_startPoint);
        if (m_startDirectionKnown) {
            const trmArrow arrow(m_startPoint, m_startDirection.normal() * kStartArrowLength);
            m_items[kItemStartArrow]->getGeometry(true)->ElementAt(0).SetArrow(arrow);
        }
    }
    m_items[kItemStartMarker]->show(show);
    m_items[kItemStartArrow]->show(show && m_startDirectionKnown);
    return Redraw(update);
}

HRESULT trmCmdPiping::ShowDial(bool show, bool update) {
    ROUTE_CHECK(ShowItems({kItemDialRing, kItemDialTicks}, show));
    // The labels are switched apart from the ring and ticks because they also depend on the
    // frame's text option; a dial without text still hides them.
    ROUTE_CHECK(ShowItems({kItemDialLabels}, show && m_editState.frameDisplay.showText));
    return Redraw(update);
}

HRESULT trmCmdPiping::ShowSegmentHandles(bool show, bool update) {
    ROUTE_CHECK(ShowItems({kItemHandleLines, kItemHandleArrows, kItemHandlePoint}, show));
    return Redraw(update);
}

HRESULT trmCmdPiping::ShowGuideMarkers(bool show, bool update) {
    ROUTE_CHECK(ShowItems({kItemGuideMarkerX, kItemGuideMarkerY, kItemGuideMarkerZ}, show));
    return Redraw(update);
}

HRESULT trmCmdPiping::ShowValuePreview(bool show, bool update) {
    // ApplyColours leaves these three items out, so they take their colour here on each showing.
    if (show)
        for (const INT item : {kItemValueLines, kItemValueArcs, kItemValuePoints})
            SetItemColour(item, Setting(kPreviewColour));
    ROUTE_CHECK(ShowItems({kItemValueLines, kItemValueArcs, kItemValuePoints}, show));
    return Redraw(update);
}

// The guide lines of mode 8 run through the reference sphere; where one crosses the base plane a
// marker shows the spot, and the lines reach at least as far as the farthest marker.
HRESULT trmCmdPiping::ShowAxisGuides(bool show, bool update) {
    for (const INT item : {kItemReferenceSphere, kItemGuideLine1, kItemGuideLine2, kItemGuideLine3})
        if (!m_items[item])
            ERRRET(E_POINTER);
    ROUTE_CHECK(ShowItems({kItemReferenceSphere, kItemGuideLine1, kItemGuideLine2, kItemGuideLine3}, show));
    if (!show)
        return Redraw(update);
    const CompassState& s = m_editState;
    // Geometry that is only read is fetched with false; the places that write to it pass true.
    trmGeomEntArray* sphere = m_items[kItemReferenceSphere]->getGeometry(false);
    const trmSphere* reference = sphere->GetSize() > 0 ? sphere->ElementAt(0).AsSphere() : nullptr;
    const TmGePoint3d p = reference ? reference->center() : s.origin;
    // Indexed by state3: 1 takes the plane across Z, 2 across Y and 3 across X. Entry 0 is a
    // filler, and the plane built from a zero normal is never intersected because hasPlane is then
    // false.
    const TmGeVector3d normals[4] = {TmGeVector3d(), s.axisZ, s.axisY, s.axisX};
    const bool hasPlane = s.state3 >= 1 && s.state3 <= 3;
    const TmGePlane plane(s.origin, hasPlane ? normals[s.state3] : TmGeVector3d());
    const bool singleAxis = s.state2 >= 1 && s.state2 <= 3;
    double reach = kGuideReach;
    TmGeVector3d directions[3];
    bool longEnough[3] = {false, false, false};
    for (INT i = 0; i < 3; ++i) {
        const INT marker = kItemGuideMarkerX + i;
        trmGeomEntArray* line = m_items[kItemGuideLine1 + i]->getGeometry(false);
        const TmGeLineSeg3d* segment = line->GetSize() > 0 ? line->ElementAt(0).AsLineSeg() : nullptr;
        // A segment of length 1 or less counts as not laid: it gives no dependable direction, gets
        // no marker, and the second and third lines are hidden in that case.
        longEnough[i] = segment && IsGreaterTol(segment->length(), 1.0, kGuideTolerance);
        TmGePoint3d hit;
        if (!longEnough[i] || !hasPlane || singleAxis) {
            m_items[marker]->show(false);
            if (!longEnough[i] && i > 0)
                m_items[kItemGuideLine1 + i]->show(false);
            continue;
        }
        directions[i] = (segment->endPoint() - segment->startPoint()).normal();
        // A line parallel to the base plane has no crossing; its marker is hidden, but the line
        // itself is still drawn.
        if (!plane.intersectWith(TmGeLine3d(segment->startPoint(), directions[i]), hit)) {
            m_items[marker]->show(false);
            continue;
        }
        PlaceSphere(marker, hit, kMarkerRadius);
        m_items[marker]->show(true);
        // With markers 3000 and 7200 away from the centre, the reach grows from 5000 to 7200 and
        // the lines become 14400 long.
        if (IsGreaterTol((hit - p).length(), reach, kTolerance))
            reach = (hit - p).length();
    }
    if (!hasPlane || singleAxis)
        reach = kGuideReach;
    // A second pass, because the reach is shared and is known only after the last marker is
    // placed. The direction is read from the line before LayLine overwrites it; directions[i] is
    // not filled for lines skipped above.
    for (INT i = 0; i < 3; ++i) {
        if (!longEnough[i])
            continue;
        const TmGeLineSeg3d* segment = m_items[kItemGuideLine1 + i]->getGeometry(false)->ElementAt(0).AsLineSeg();
        const TmGeVector3d u = (segment->endPoint() - segment->startPoint()).normal();
        LayLine(kItemGuideLine1 + i, p - u * reach, p + u * reach);
    }
    return Redraw(update);
}

// The target plane of mode 11 with a marker where each constrained compass axis meets it.
HRESULT trmCmdPiping::ShowPlaneTargets(bool show, bool update) {
    ROUTE_CHECK(ShowItems({kItemTargetPlane}, show));
    if (!show)
        return Redraw(update);
    const CompassState& s = m_editState;
    // Rows by state2: none, X, Y, Z, then the pairs XY, XZ and YZ. A value outside 0 to 6 falls
    // back to row 0 and places no marker.
    static constexpr bool kAxesOf[7][3] = {{false, false, false}, {true, false, false}, {false, true, false},
                                           {false, false, true},  {true, true, false},  {true, false, true},
                                           {false, true, true}};
    const INT direction = s.state2 >= 0 && s.state2 <= 6 ? s.state2 : 0;
    const TmGeVector3d axes[3] = {s.axisX, s.axisY, s.axisZ};
    for (INT i = 0; i < 3; ++i) {
        TmGePoint3d hit;
        if (!kAxesOf[direction][i] || !m_previewPlane.intersectWith(TmGeLine3d(s.origin, axes[i]), hit))
            continue;
        PlaceSphere(kItemGuideMarkerX + i, hit, kMarkerRadius);
        if (m_items[kItemGuideMarkerX + i])
            m_items[kItemGuideMarkerX + i]->show(true);
    }
    return Redraw(update);
}

// The compass: three arrows of 50 and three 40 by 40 plane patches at the current point; a
// handle can be picked only while its routing-page button is enabled.
HRESULT trmCmdPiping::UpdateCompass(bool update) {
    // All six handles are checked before one is touched, so a missing item does not leave the
    // compass half moved.
    for (INT item = kItemCompassX; item <= kItemPatchYZ; ++item)
        if (!m_items[item])
            ERRRET(E_POINTER);
    const CompassState& s = m_editState;
    const TmGePoint3d& o = s.origin;
    const TmGeVector3d axes[3] = {s.axisX, s.axisY, s.axisZ};
    for (INT i = 0; i < 3; ++i) {
        trmGeomEnt& arrow = m_items[kItemCompassX + i]->getGeometry(true)->ElementAt(0);
        arrow.SetArrow(trmArrow(o, axes[i] * kArrowLength, kArrowLength));
        arrow.SetIntProperty(kCompassProperty, 1);
    }
    const INT patchAxes[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (INT i = 0; i < 3; ++i) {
        // The sides come out 40 long and the arrows 50 because the axes are taken as unit vectors;
        // they are not normalised here.
        const TmGeVector3d a = axes[patchAxes[i][0]] * kPatchSize, b = axes[patchAxes[i][1]] * kPatchSize;
        trmGeomEntArray* patch = m_items[kItemPatchXY + i]->getGeometry(true);
        // The two triangles share the diagonal from the origin: for XY at zero they are (0,0),
        // (40,0), (40,40) and (0,0), (40,40), (0,40).
        SetTriangle(patch->ElementAt(0), o, o + a, o + a + b);
        SetTriangle(patch->ElementAt(1), o, o + a + b, o + b);
        patch->setColor(kYellow);
        m_items[kItemPatchXY + i]->setAnchor(o);
    }
    for (INT i = 0; i < 3; ++i) {
        // Without a wizard there are no buttons to ask, and the handles can all be picked.
        m_items[kItemPatchXY + i]->setPickable(!m_wizard || m_wizard->ToolEnabled(kPlaneTools[i]));
        m_items[kItemCompassX + i]->setPickable(!m_wizard || m_wizard->ToolEnabled(kAxisTools[i]));
    }
    // Shown first and then, in a mode without a compass, hidden again by ApplyModeVisibility.
    // Neither call asks for a redraw, so the state between is not drawn from here.
    ROUTE_CHECK(ShowCompass(true, false));
    ApplyModeVisibility();
    return Redraw(update);
}

// The target plane: the picked plane moved by the offset, marked by the picked object's bounds
// projected onto it as a rhombus about their diagonal.
HRESULT trmCmdPiping::SetTargetPlane(double offset, bool update) {
    if (!m_display || !m_items[kItemTargetPlane])
        ERRRET(E_POINTER);
    // Normalised so that the offset is a true distance; a negative one moves the plane against the
    // normal.
    const TmGeVector3d n = m_pickedPlane.normal().normal();
    m_previewPlane = TmGePlane(m_pickedPlane.pointOnPlane() + n * offset, n);
    // Drops a point along the normal onto the moved plane. With the normal along Z and the plane
    // at height 30, a point at height 100 has distance 70 and lands at 30. m_previewPlane must
    // therefore be set first.
    const auto project = [&](const TmGePoint3d& p) { return p - n * m_previewPlane.signedDistanceTo(p); };
    const TmGePoint3d a = project(m_pickedBounds.minPoint()), c = project(m_pickedBounds.maxPoint());
    const TmGeVector3d d = c - a;
    // The diagonal turned by 45 degrees both ways gives the sides. For a = (0,0) and c = (100,0)
    // they meet at b = (50,50) and e = (50,-50), and the two triangles below share the edge from b
    // to e.
    TmGeVector3d left = d, right = d;
    left.rotateBy(M_PI / 4, n);
    right.rotateBy(-M_PI / 4, n);
    TmGePoint3d b = a, e = c;
    IntersectLines(a, a + left, c, c - right, b, 0);
    IntersectLines(a, a + right, c, c - left, e, 0);
    trmGeomEntArray* marker = m_items[kItemTargetPlane]->getGeometry(true);
    marker->init(2, kTrmGeomThreePoints);
    SetTriangle(marker->ElementAt(0), a, b, e);
    SetTriangle(marker->ElementAt(1), c, b, e);
    marker->setColor(Setting(kGuideColour));
    return ShowPlaneTargets(true, update);
}

HRESULT trmCmdPiping::ApplyColours() {
    SetItemColour(kItemStartMarker, kBlue);
    SetItemColour(kItemStartArrow, kRed);
    const UINT arrowColours[3] = {kRed, kGreen, kBlue};
    for (INT i = 0; i < 3; ++i) {
        // An arrow's colour is set on its element, so the item must already hold one.
        if (m_items[kItemCompassX + i] && m_items[kItemCompassX + i]->getEntityCount() > 0)
            m_items[kItemCompassX + i]->getGeometry(true)->ElementAt(0).color = arrowColours[i];
        SetItemColour(kItemPatchXY + i, kYellow);
    }
    SetItemColour(kItemPreviewLines, Setting(kPreviewColour));
    SetItemColour(kItemPreviewArcs, Setting(kPreviewColour));
    // Counts on the markers, the guide lines and the target plane being numbered in one run, as
    // SetGuidesPickable does.
    for (INT item = kItemReferenceSphere; item <= kItemTargetPlane; ++item)
        SetItemColour(item, Setting(kGuideColour));
    for (const INT item : {kItemDialRing, kItemDialTicks, kItemDialLabels})
        SetItemColour(item, static_cast<UINT>(gPipeOptions.compassColor));
    return ApplyHandleColours();
}

// The handle arrow of the side the value panel edits takes the preview colour.
HRESULT trmCmdPiping::ApplyHandleColours() {
    // The common colour goes on first and single arrows are then set apart. When a segment is
    // separated, neither arrow is singled out and both keep it.
    for (const INT item : {kItemHandleLines, kItemHandleArrows, kItemHandlePoint})
        SetItemColour(item, Setting(kHandleColour));
    if (!m_items[kItemHandleArrows])
        return S_OK;
    trmGeomEntArray* arrows = m_items[kItemHandleArrows]->getGeometry(true);
    const INT mode = m_editState.mode;
    // The size is checked because the arrays may still have the count of an earlier mode.
    // Measuring from the start highlights arrow 0 and dims arrow 1; measuring from the end swaps
    // them.
    if (mode == kModeBranchSegment && arrows->GetSize() >= 2) {
        const bool fromStart = m_editState.options[kMeasureFromStart] != 0;
        arrows->ElementAt(0).color = Setting(fromStart ? kPreviewColour : kInactiveArrowColour);
        arrows->ElementAt(1).color = Setting(fromStart ? kInactiveArrowColour : kPreviewColour);
    } else if (mode == kModeMoveAlongAxis && arrows->GetSize() >= 1) {
        arrows->ElementAt(0).color = Setting(kPreviewColour);
    }
    const double size = gRouteDisplay.Get(kOptRouteTextHeight);
    for (INT i = 0; i < arrows->GetSize(); ++i)
        if (trmDimArrow* arrow = arrows->ElementAt(i).AsDimArrow())
            arrow->size = size;
    return S_OK;
}

// The compass arrows and plane patches; UpdateCompass gives them back by their buttons.
HRESULT trmCmdPiping::SetHandlesPickable(bool pickable) {
    for (INT item = kItemCompassX; item <= kItemPatchYZ; ++item)
        if (m_items[item])
            m_items[item]->setPickable(pickable);
    return S_OK;
}

HRESULT trmCmdPiping::SetGuidesPickable(bool pickable) {
    for (INT item = kItemReferenceSphere; item <= kItemTargetPlane; ++item)
        if (m_items[item])
            m_items[item]->setPickable(pickable);
    return S_OK;
}

void trmCmdPiping::ApplyModeVisibility() {
    // The flags are worked out before the display is checked, so m_previewShown follows the mode
    // even while nothing can be drawn.
    const INT m = m_editState.mode;
    PreviewVisibility& shown = m_previewShown;
    shown.segmentHandles = m == kModeBranchSegment || m == kModeSeparateSegment;
    shown.guideMarkers = false;
    shown.axisGuides = m == kModeMoveAlongAxis;
    shown.planeTargets = m == kModeBuildToPlane;
    shown.segmentPreview = IsBuildingMode(m);
    // The range of UCS modes shows the compass but no segment preview and no dial.
    shown.compass = IsBuildingMode(m) || (m >= kModeUcsPlane && m <= kModeUcsFromPoint);
    const bool dialOn = m_editState.frameDisplay.enabled != 0;
    // Branch direction is no building mode, yet it shows the dial; in both cases the dial must be
    // enabled.
    shown.dial = m == kModeBranchDirection ? dialOn : dialOn && IsBuildingMode(m);
    shown.startMarker = (m == 1 || m == 2) && m_route.IsEmpty();
    if (!m_display)
        return;
    // The results are dropped on purpose of order: a group with a missing item does not keep the
    // groups after it from being switched.
    ShowSegmentHandles(shown.segmentHandles, false);
    // The markers are shared by the axis guides and the plane targets, and neither hides them when
    // called with false. They are hidden first, and the group of the current mode then shows the
    // ones it places; moving this call down would hide those again.
    ShowGuideMarkers(false, false);
    ShowAxisGuides(shown.axisGuides, false);
    ShowPlaneTargets(shown.planeTargets, false);
    ShowSegmentPreview(shown.segmentPreview, false);
    ShowCompass(shown.compass, false);
    ShowDial(shown.dial, false);
    ShowStartMarker(shown.startMarker, false);
}
