// The route side of platform events: the queue of tube changes made outside the piping command
// (filled by the tubes' parser functions, applied when the host's edit command ends), the
// handlers of the route event sink, and the notification reactor that shows the part or the
// route segments of a clicked problem line.
#pragma once

#include <3droute/routetypes.h>

#include "tmtyp/objbase.h"
#include "trmgeometry.h"

// What a queued change of a tube carries.
enum RouteChangeBits : UINT {
    kRouteChangeSizes = 0x1,  // Dn or passage
    kRouteChangeStart = 0x2,
    kRouteChangeEnd = 0x4,
    kRouteChangeWall = 0x8,
};

// One change of a route tube made outside the piping command.
struct RouteChangeRequest {
    trmWorkID routeId;
    trmWorkID objectId;
    UINT changes = 0;
    double Dn = 0.0;
    double s = 0.0;
    double Passage = 0.0;
    TmGePoint3d startPoint;
    TmGeVector3d startDirection;
    TmGePoint3d endPoint;
    TmGeVector3d endDirection;
};

// The queued changes, one per tube: a later change of a queued tube replaces its sizes and ends
// and adds its change bits, so that the route gets what the tube already holds.
extern TrmArray<RouteChangeRequest> gRouteChangeRequests;
void QueueRouteChange(const RouteChangeRequest& request);

// The route event sink's handlers (installed into TmRouteEvents at start-up).
HRESULT OnRouteObjectErased(ITmObject* object, INT_PTR a, INT_PTR b);
HRESULT OnRouteDocumentEvent(INT code);
INT OnRouteCommand(const WCHAR* command, bool flag);
void InstallRouteEventHandlers();
// The host's "update" on an Inventor-type host: the host constraints of every route of the
// active document are built again where the host lost them.
INT RestoreRouteConstraints();

// The reactor of the lines the piping command's problem report posts.
class TmRouteNotificationReactor : public ITmNotifyReactor {
public:
    void ClearItems() { m_items.RemoveAll(); }
    INT AddItem(const RouteProblemItem& item) { return m_items.Add(item); }
    const TrmArray<RouteProblemItem>& Items() const { return m_items; }

    bool OnNotification(ULONGLONG handle) override;
    bool _reactor6(ULONGLONG) override { return false; }
    bool _reactor10(ULONGLONG) override { return false; }

private:
    void FlashLongTubePath(const RouteProblemItem& item);

    TrmArray<RouteProblemItem> m_items;
};

// The parts of a problem line as the report stores them: the line handle, and the problem
// group's route state bit in the low half of the second word.
inline ULONGLONG ProblemHandle(const RouteProblemItem& item) {
    return item.word0;
}
inline UINT ProblemKind(const RouteProblemItem& item) {
    return static_cast<UINT>(item.word1 & 0xFFFFFFFFu);
}
