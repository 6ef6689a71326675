// The person's pipes joined to the route's fittings, through an edit of the route: each joined
// end is noted before the update moves or replaces its fitting; afterwards an end whose fitting
// was replaced is joined to the new part and refitted to its port, and an end that did not follow
// its port (its path cannot be refitted there, or its fitting gave way) is set free and named in
// the notification list. No message box is shown in the middle of the command.
#include <cmath>

#include "pipe/commands.h"
#include "pipe/pipecheck.h"
#include "pipe/pipetools.h"
#include "pipe/pipevalues.h"
#include "resource.h"
#include "route/routeobj.h"
#include "routing/routecmd.h"
#include "tmtyp/objmanager.h"

namespace {

constexpr INT kLevelPipeLeft = 4;
// A joined end keeps its place at its port to a ten-thousandth, as the pipe's check judges it.
constexpr double kSameEndPlace = 1e-4;

ITmIfaceEB98CA4F* JoinedPartOf(const trmWorkID& id) {
    return id.IsNull() ? nullptr : dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(id));
}

INT NumberInDocument(const ITmObject& object) {
    const TmObjectPart* own = object.platformPart();
    return own ? own->number() : 0;
}

// The end's kept place (its point and its direction along the pipe), as a part's move hands it on.
bool KeptEnd(const ITmIfaceEB98CA4F& pipe, bool atEnd, TmGePoint3d& point, TmGeVector3d& direction) {
    TmParamItem p, d;
    if (!pipe.parameters.Find(atEnd ? u"pntEnd" : u"pntStart", p) ||
        !pipe.parameters.Find(atEnd ? u"vecEnd" : u"vecStart", d))
        return false;
    point = p.point;
    direction = d.vector;
    return true;
}

// Where the end lies from its port: along the port's axis (a cone's inset) and off it.
void PlaceAtPort(const TmGePoint3d& end, const TmParamItem& port, double& along, double& off) {
    const TmGeVector3d offset = end - port.point;
    const TmGeVector3d axis = port.vector.isZeroLength() ? TmGeVector3d() : port.vector.normal();
    along = offset.dotProduct(axis);
    off = (offset - axis * along).length();
}

// The work point of the part nearest the point.
bool NearestPort(const ITmIfaceEB98CA4F& part, const TmGePoint3d& point, TmParamItem& port) {
    bool found = false;
    for (INT i = 0; i < part.parameters.items.GetSize(); ++i) {
        const TmParamItem& item = part.parameters.items.GetData()[i];
        const std::u16string_view name(item.name.GetString());
        if (item.kind != kTmParamPointVector || !name.starts_with(u"WP"))
            continue;
        if (!found || item.point.distanceTo(point) < port.point.distanceTo(point))
            port = item;
        found = true;
    }
    return found;
}

// The pipe's links with the joined end's place (0 the start, 1 the end) taken by `id`; a null id
// sets the end free. Null places left at the back are dropped, as a free pipe has no links.
void SetEndLink(ITmIfaceEB98CA4F& pipe, INT place, const trmWorkID& id) {
    trmWorkIDArray links;
    pipe.getLinkedIds(links);
    while (links.GetSize() <= place)
        links.Add(trmWorkID());
    links.SetAt(place, id);
    while (links.GetSize() > 0 && links.GetAt(links.GetSize() - 1).IsNull())
        links.RemoveAt(links.GetSize() - 1);
    pipe.setLinkedIds(links);
}

// The pipe's end joined to the new part and refitted to its port that stands nearest the port it
// was joined at: the end keeps its place at the port (its inset), moved and turned as the port.
void RefitToReplacement(ITmIfaceEB98CA4F& pipe, bool atEnd, ITmIfaceEB98CA4F& fresh) {
    TmParamItem was, port;
    trmWorkID partId;
    TmGePoint3d end;
    TmGeVector3d direction;
    if (!JoinedPort(pipe, atEnd, was, partId) || !NearestPort(fresh, was.point, port) ||
        !KeptEnd(pipe, atEnd, end, direction) || was.vector.isZeroLength() || port.vector.isZeroLength())
        return;
    const TmGeVector3d from = was.vector.normal(), to = port.vector.normal();
    const TmGeVector3d fromY = from.perpVector(), toY = to.perpVector();
    const TmGeMatrix3d move = TmGeMatrix3d::alignCoordSys(was.point, from, fromY, from.crossProduct(fromY), port.point,
                                                          to, toY, to.crossProduct(toY));
    SetEndLink(pipe, atEnd ? 1 : 0, fresh.getWorkID());
    // The port the end is joined at is that of the new part.
    LinkWithCone(pipe, fresh.getWorkID(), atEnd ? 1 : 0, port.point);
    TmParamItem items[3];
    items[0].SetDouble(atEnd ? 2 : 1);
    items[1].SetPoint(TmGePoint3d(end).transformBy(move));
    items[2].vector = TmGeVector3d(direction).transformBy(move);
    TmParamItem* list = items;
    int count = 3;
    const trmWorkID pipeId = pipe.getWorkID();
    PipeResetPathEndWithFittings(&count, &list, &pipeId, nullptr);
}

}  // namespace

// The route's own tubes are threaded by the route; a person's pipe keeps a path of its own.
std::vector<ITmIfaceEB98CA4F*> trmCmdPiping::PersonsPipesOn(const ITmIfaceEB98CA4F& part) const {
    std::vector<ITmIfaceEB98CA4F*> pipes;
    for (ITmIfaceEB98CA4F* pipe : DependentParts(part)) {
        TrmStringW key;
        if (pipe->exData.GetSize() > 0 && !m_route.GetTubeKey(pipe->getWorkID(), key))
            pipes.push_back(pipe);
    }
    return pipes;
}

void trmCmdPiping::FollowReplacement(ITmIfaceEB98CA4F& old, ITmIfaceEB98CA4F& fresh) {
    for (ITmIfaceEB98CA4F* pipe : PersonsPipesOn(old))
        for (const bool atEnd : {false, true}) {
            TmParamItem port;
            trmWorkID partId;
            if (JoinedPort(*pipe, atEnd, port, partId) && partId == old.getWorkID())
                RefitToReplacement(*pipe, atEnd, fresh);
        }
}

std::vector<JoinedPipeEnd> trmCmdPiping::JoinedPipeEnds() {
    std::vector<JoinedPipeEnd> ends;
    TrmArray<INT> ids;
    m_route.GetPointIds(ids);
    for (INT i = 0; i < ids.GetSize(); ++i) {
        FittingPlacement placement;
        ITmIfaceEB98CA4F* part =
            m_route.GetFittingPlacement(ids.GetAt(i), placement) ? JoinedPartOf(placement.objectId) : nullptr;
        if (!part)
            continue;
        for (ITmIfaceEB98CA4F* pipe : PersonsPipesOn(*part)) {
            for (const bool atEnd : {false, true}) {
                JoinedPipeEnd joined;
                joined.pipeId = pipe->getWorkID();
                joined.partId = part->getWorkID();
                joined.atEnd = atEnd;
                joined.partName = part->name;
                joined.partNumber = NumberInDocument(*part);
                TmParamItem port;
                trmWorkID partId;
                TmGePoint3d end;
                TmGeVector3d direction;
                if (!JoinedPort(*pipe, atEnd, port, partId) || !(partId == joined.partId) ||
                    !KeptEnd(*pipe, atEnd, end, direction))
                    continue;
                joined.end = end;
                PlaceAtPort(end, port, joined.inset, joined.off);
                ends.push_back(joined);
            }
        }
    }
    return ends;
}

void trmCmdPiping::NameJoinedPipesLeft(const std::vector<JoinedPipeEnd>& ends) {
    ULONGLONG header = 0;
    for (const JoinedPipeEnd& joined : ends) {
        ITmIfaceEB98CA4F* pipe = JoinedPartOf(joined.pipeId);
        if (!pipe)
            continue;
        TmParamItem port;
        trmWorkID partId;
        TmGePoint3d end = joined.end;
        TmGeVector3d direction;
        double along = 0.0, off = 0.0;
        bool follows = KeptEnd(*pipe, joined.atEnd, end, direction) && JoinedPort(*pipe, joined.atEnd, port, partId);
        if (follows) {
            PlaceAtPort(end, port, along, off);
            follows = std::fabs(along - joined.inset) <= kSameEndPlace && std::fabs(off - joined.off) <= kSameEndPlace;
        }
        if (follows)
            continue;
        // Left where it was: free at that end, not joined to a port it no longer meets.
        SetEndLink(*pipe, joined.atEnd ? 1 : 0, trmWorkID());
        if (!header)
            header = Notify(ResString(IDS_JOINED_PIPES_LEFT), kLevelPipeLeft, 0);
        TrmStringW line;
        line.Format(ResString(joined.atEnd ? IDS_JOINED_PIPE_END_LEFT : IDS_JOINED_PIPE_START_LEFT),
                    pipe->name.GetString(), NumberInDocument(*pipe), PointInWords(end, u"%g").GetString(),
                    joined.partName.GetString(),
                    joined.partNumber);
        Notify(line, kLevelPipeLeft, header);
    }
}
