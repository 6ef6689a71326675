// The route event sink's handlers and the route notification reactor: outside tube changes
// applied when the host's edit command ends, the preview removed with the running command's
// route entity, and the part or route segments of a clicked problem line shown.
#include "routesink.h"

#include "pipestartup.h"
#include "route/routeobj.h"
#include "route/routestart.h"
#include "routecmd.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/events.h"
#include "tmtyp/objmanager.h"
#include "win/strings.h"

TrmArray<RouteChangeRequest> gRouteChangeRequests;

namespace {

constexpr UINT kProblemNewDiameter = 0x80000000u;
constexpr UINT kProblemMisplacedFittings = 0x10000000u;
constexpr UINT kProblemLongTubePath = 0x4000000u;
constexpr UINT kSegmentHighlighted = 0x8;
constexpr double kZoomFactor = 0.4;
constexpr UINT kInventorFlavour = 0x2000;
// The flags of the piping command's outside change: new sizes, or its parameters again.
constexpr UINT kApplyNewSizes = 0x1;
constexpr UINT kReapplyParameters = 0x2;

INT FindQueuedTube(const trmWorkID& objectId) {
    for (INT i = 0; i < gRouteChangeRequests.GetSize(); ++i) {
        if (gRouteChangeRequests.ElementAt(i).objectId == objectId)
            return i;
    }
    return -1;
}

// A wall change is a size change for the route: the new wall goes to its fittings too.
DiameterChangeRequest ToDiameterChange(const RouteChangeRequest& request) {
    DiameterChangeRequest change;
    change.routeId = request.routeId;
    change.flags = (request.changes & (kRouteChangeSizes | kRouteChangeWall)) ? kApplyNewSizes : kReapplyParameters;
    change.B = request.Dn;
    change.s = request.s;
    change.passage = request.Passage;
    return change;
}

void ApplyQueuedChange(const RouteChangeRequest& request) {
    if (request.routeId.IsNull())
        return;
    trmCmdPiping command;
    const ActivePipingScope active(command);
    if (command.ApplyOutsideDiameterChange(ToDiameterChange(request)) < 0)
        TrmTraceW(u"ERRCONTINUE : ", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
}

// The count is read again after each request: applying one may queue more.
INT ApplyQueuedChanges() {
    for (INT i = 0; i < gRouteChangeRequests.GetSize(); ++i) {
        const RouteChangeRequest request = gRouteChangeRequests.ElementAt(i);
        ApplyQueuedChange(request);
    }
    gRouteChangeRequests.RemoveAll();
    return 0;
}

void ShowProblemPart(const trmWorkID& objectId) {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    if (ITmView* view = document ? document->getActiveView() : nullptr)
        view->zoomToObject(objectId, kZoomFactor);
    gpTmObjManager->highlightObject(objectId, 0);
}

}  // namespace

void QueueRouteChange(const RouteChangeRequest& request) {
    const INT queued = FindQueuedTube(request.objectId);
    if (queued < 0) {
        gRouteChangeRequests.Add(request);
        return;
    }
    RouteChangeRequest& merged = gRouteChangeRequests.ElementAt(queued);
    const UINT changes = merged.changes | request.changes;
    merged = request;
    merged.changes = changes;
}

HRESULT OnRouteObjectErased(ITmObject* object, INT_PTR, INT_PTR) {
    if (!gpActivePiping)
        return 1;
    if (!object)
        return E_INVALIDARG;
    ITmObject* entity = gpActivePiping->RouteEntityObject();
    if (entity && object->getWorkID() == entity->getWorkID())
        gpActivePiping->ClearGraphics();
    return 0;
}

INT OnRouteCommand(const WCHAR* command, bool flag) {
    if (IsPipingCommandRunning() || !command)
        return 1;
    if (flag)
        return 0;
    if (lstrcmpiW(command, u"edit") == 0 || lstrcmpiW(command, u"matchProperties") == 0)
        return ApplyQueuedChanges();
    if (lstrcmpiW(command, u"update") == 0 && gpTmContext->getHostFlavour() == kInventorFlavour)
        return RestoreRouteConstraints();
    return 0;
}

// The host's copy of a route's part is a free part: no route lays it (see FreeCopiedRouteParts).
HRESULT OnRouteDocumentEvent(INT code) {
    if (code == kTmDocumentEventObjectsCopied && !IsPipingCommandRunning())
        FreeCopiedRouteParts();
    return S_OK;
}

void InstallRouteEventHandlers() {
    TmRouteEvents::sOnErased = OnRouteObjectErased;
    TmRouteEvents::sOnCommand = OnRouteCommand;
    TmRouteEvents::sOnDocument = OnRouteDocumentEvent;
}

bool TmRouteNotificationReactor::OnNotification(ULONGLONG handle) {
    const RouteProblemItem* item = nullptr;
    for (INT i = 0; i < m_items.GetSize() && !item; ++i) {
        if (ProblemHandle(m_items.ElementAt(i)) == handle)
            item = &m_items.ElementAt(i);
    }
    if (!item || !gpTmObjManager)
        return true;
    gpTmObjManager->unhighlightAll();
    const UINT kind = ProblemKind(*item);
    if (kind == kProblemNewDiameter || kind == kProblemMisplacedFittings)
        ShowProblemPart(item->objectId);
    else if (kind == kProblemLongTubePath && gpActivePiping)
        FlashLongTubePath(*item);
    return true;
}

// The segments are drawn once in the edited-segment colour, then each gets its own state word
// back (a segment the user edited keeps its mark). Inside an open edit step the flash would
// become part of that step's undo record, so it is left out there.
void TmRouteNotificationReactor::FlashLongTubePath(const RouteProblemItem& item) {
    TmRouteManager& route = gpActivePiping->Route();
    if (route.IsInTransaction())
        return;
    TrmArray<TmRouteSegment> originals;
    for (INT i = 0; i < item.ids.GetSize(); ++i) {
        TmRouteSegment segment;
        if (!route.GetSegment(item.ids.ElementAt(i), segment))
            continue;
        originals.Add(segment);
        segment.flags |= kSegmentHighlighted;
        route.UpdateSegment(segment.id, segment);
    }
    route.RedrawAllPoints(true);
    if (ITmTempDisplay* display = gpActivePiping->PreviewDisplay())
        display->redraw(0, true);
    for (INT i = 0; i < originals.GetSize(); ++i)
        route.UpdateSegment(originals.ElementAt(i).id, originals.ElementAt(i));
}
