// Standard fittings at route points: a catalogue part copied from its part choice, sized for the
// pipeline, turned onto the segments that meet at the point and recorded as the point's fitting
// placement with its ports; the test whether a bend fits a point; the pipeline's parameters
// written into a part; and the removal of the tubes through a point.
#include <algorithm>

#include "fitcatalog.h"
#include "fitpoint.h"
#include "pipe/pipetools.h"
#include "resource.h"
#include "routing/routecmd.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/sketchgate.h"
#include "route/routegeom.h"

namespace {

using routegeom::CurveEnds;
using routegeom::CurveDirection;

using namespace fitpoint;

constexpr UINT kPointCatalogueFitting = 0x800;
constexpr UINT kPointVirtualFitting = 0x40;
constexpr DWORD kChangedPartFlags = 0x2003;
constexpr INT kTrimmingOfTubes = 3;
constexpr double kAnyAngle = 360.0;
// A tube shorter than this between a port and the next fitting is none.
constexpr double kPortTol = 1e-4;

void Trace(LPCWSTR text, INT line) {
    TrmTraceW(text, kTrmKindError, kTrmColourError, __FILE__, line);
}

// The angle the route turns by at a point of two segments, in degrees (0 for a straight run).
double BendAngleAt(const TrmArray<TmRouteSegment>& segments, const TmGePoint3d& point) {
    TmGeVector3d leaving[2];
    for (INT i = 0; i < 2; ++i) {
        TmGePoint3d start, end;
        CurveEnds(segments.GetData()[i].geometry, start, end);
        leaving[i] = start.isEqualTo(point) ? end - start : start - end;
    }
    return 180.0 - leaving[0].angleTo(leaving[1]) * 180.0 / M_PI;
}

// Whether a port at `at` going `direction` serves the segment: a route end's port lies on the
// segment's end and runs along it; at a joining point the port lies inside the segment.
bool PortServesSegment(const TmGePoint3d& at, const TmGeVector3d& direction, const TmRouteSegment& segment,
                       INT segmentCount) {
    TmGePoint3d start, end;
    if (!CurveEnds(segment.geometry, start, end))
        return false;
    if (at.isEqualTo(start, kModuleTol) || at.isEqualTo(end, kModuleTol))
        return segmentCount == 1 && direction.isParallelTo(end - start);
    const TmGeVector3d fromStart = at - start, fromEnd = at - end;
    return segmentCount >= 2 && fromStart.isParallelTo(fromEnd) && fromStart.dotProduct(fromEnd) < 0.0;
}

void ShowSizeMismatch(const PartChoice& choice) {
    TrmStringW pattern, name, text;
    LoadResString(pattern, IDS_FITTING_DIFFERING_DIAMETERS);
    IDBElement* element = choice.element;
    element->getName(name);
    text.Format(pattern, name.GetString());
    gpTmContext->showMessage(text, 0);
}

TmParamItem* NamedItem(TmParamList& list, LPCWSTR name) {
    INT index = -1;
    return list.FindIndex(index, name) ? &list.items.ElementAt(index) : nullptr;
}

// Sets an integer parameter when it is there and holds another value; true when it changed.
bool SetIntegerParameter(TmParamList& list, LPCWSTR name, INT value) {
    TmParamItem* item = NamedItem(list, name);
    if (!item || static_cast<INT>(item->number) == value)
        return false;
    item->SetDouble(value);
    return true;
}

}  // namespace

bool trmCmdPiping::ApplyPipelineParameters(FitPart part, TmParamList& params, INT category, INT pass) {
    if (!part)
        return false;
    if (params.items.GetSize() == 0)
        part->getParameters(params, 1);
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    bool changed = false;
    if (pass == 1) {
        if (category == 12 || category == 17 || category == 18 || category == 21) {
            TmParamItem* notified = NamedItem(part->stateList, u"bNotified");
            if (notified && !IsInRange(notified->number, 1.0, 1e-4)) {
                notified->SetDouble(1.0);
                changed = true;
            }
        }
        if (settings.kind >= 5 && settings.kind <= 8)
            changed |= SetIntegerParameter(params, u"Grup", settings.tubeInt5);
        if (settings.kind == 5)
            changed |= SetIntegerParameter(params, u"mount", settings.tubeInt2);
        if (settings.kind == 8 && category == 35)
            changed |= SetIntegerParameter(params, u"Tip_k", 2);
        if (settings.kind == 8 && category == 33)
            changed |= SetIntegerParameter(params, u"Type", 2);
        if (settings.kind == kCylinderThread)
            changed |= SetIntegerParameter(params, u"Isp", settings.tubeInt6);
    } else if (pass == 2) {
        TrmStringW prefix, key;
        FittingDiameterParam(m_catalogue, prefix, settings.kind);
        const INT ports = FittingPortCount(m_catalogue, category);
        if (!prefix.IsEmpty() && ports > 0) {
            for (INT i = 1; i <= ports; ++i) {
                key.Format(u"%s%d", prefix.GetString(), i);
                params.SetDouble(key, settings.GetMainSize());
            }
            // Written back even when the part has none of the keys, as callers have always had it.
            changed = true;
        }
    }
    if (!changed)
        return true;
    part->flags |= kChangedPartFlags;
    const HRESULT result = part->setParameters(params, 1);
    params.items.RemoveAll();
    part->getParameters(params, 1);
    return SUCCEEDED(result);
}

bool trmCmdPiping::FitsPoint(INT category, INT pointId, double partId) {
    if (category != kCategoryBends)
        return true;
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    if (!m_route.GetPointWithSegments(pointId, point, segments))
        return false;
    if (segments.GetSize() == 1)
        return true;
    if (segments.GetSize() != 2)
        return false;
    const double angle = BendAngleAt(segments, point.Position());
    PartChoice choice;
    if (!m_partChoices.GetAt(m_partChoices.IndexOf(partId), choice))
        return false;
    if (choice.angles.GetSize() == 1 && IsInRange(choice.angles.GetAt(0), kAnyAngle, 1e-4))
        return true;
    for (INT i = 0; i < choice.angles.GetSize(); ++i)
        if (IsInRange(choice.angles.GetAt(i), angle, 1e-4))
            return true;
    return false;
}

// Steps 10 to 13 of the placement: the host constraints, then the ports of the placed part with
// the segments they serve.
bool trmCmdPiping::FillPlacement(const FitPart& part, INT category, const TmRoutePoint& point,
                                 const TrmArray<TmRouteSegment>& segments, FittingPlacement& placement) {
    placement.objectId = part->getWorkID();
    placement.pointId = point.id;
    placement.category = category;
    if (m_sketchGate) {
        TrmArray<RouteSketchSegment> records;
        for (INT i = 0; i < segments.GetSize(); ++i) {
            RouteSketchSegment& record = records.ElementAt(records.Add(RouteSketchSegment()));
            record.elementId = segments.GetAt(i).id;
            record.sketchIdA = segments.GetAt(i).sketchIdA;
            record.sketchIdB = segments.GetAt(i).sketchIdB;
            record.geometry = segments.GetAt(i).geometry;
        }
        if (m_sketchGate->buildFittingConstraints(placement.objectId, point.id, m_route.GetHeader().objectId, records,
                                                  placement.objectIds) != 0)
            Trace(u"Building constraints failed...", __LINE__);
    }
    return FillPorts(part, category, segments, placement);
}

// The ports of the part as it stands, each with the segment it serves.
bool trmCmdPiping::FillPorts(const FitPart& part, INT category, const TrmArray<TmRouteSegment>& segments,
                             FittingPlacement& placement) {
    TmParamList params;
    part->getParameters(params, 1);
    TrmArray<TmGePoint3d> points;
    TrmArray<TmGeVector3d> directions;
    TrmArray<double> diameters, walls;
    const INT count = FittingPortCount(m_catalogue, category);
    if (!GetFittingPorts(params, category, points, directions) || !GetPortSizes(params, category, diameters, walls) ||
        points.GetSize() != count || directions.GetSize() != count || diameters.GetSize() != count) {
        Trace(u"ERRBREAK : ", __LINE__);
        return false;
    }
    for (INT i = 0; i < count && i < kFittingPortSlots; ++i) {
        RoutePort& port = placement.ports[i];
        port.portDiameter = diameters.GetAt(i);
        port.position = points.GetAt(i);
        port.direction = directions.GetAt(i);
        port.portSegmentId = -1;
        for (INT s = 0; s < segments.GetSize() && port.portSegmentId < 0; ++s)
            if (PortServesSegment(port.position, port.direction, segments.GetAt(s), segments.GetSize()))
                port.portSegmentId = segments.GetAt(s).id;
    }
    // An internal-cone adaptor is bound the other way round.
    if (m_route.GetPipelineSettings().kind == 2 && category == 6 && count == 2 && placement.ports[0].portSegmentId >= 0 &&
        placement.ports[1].portSegmentId >= 0)
        std::swap(placement.ports[0].portSegmentId, placement.ports[1].portSegmentId);
    return true;
}

bool trmCmdPiping::PlaceStandardFitting(double partId, INT category, INT pointId, bool interactive) {
    ClearEditHistory();
    s_sizeMismatch = false;
    if (category == kCategoryVirtual) {
        TmRoutePoint point;
        if (!m_route.GetPoint(pointId, point))
            return false;
        SetPointBits(m_route, pointId, kPointVirtualFitting);
        if (interactive) {
            m_route.RefreshPointMarkers(true, true, 1);
            RemoveTubesAtPoint(pointId);
        }
        return true;
    }
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    PartChoice choice;
    if (!m_route.GetPointWithSegments(pointId, point, segments) || segments.GetSize() == 0 ||
        !m_partChoices.GetAt(m_partChoices.IndexOf(partId), choice) || !choice.element.p)
        return false;
    TrmArray<trmGeomEnt> curves;
    for (INT i = 0; i < segments.GetSize(); ++i)
        curves.Add(segments.GetAt(i).geometry);
    const TmGeVector3d x = CurveDirection(curves.GetAt(0));
    const TmGeVector3d y = segments.GetSize() >= 2 ? CurveDirection(curves.GetAt(1)) : x.perpVector();
    FitPart part;
    TmParamList params;
    FittingPlacement placement;
    bool placed = SUCCEEDED(CopyParametricPart(FitPart(static_cast<IUnknown*>(choice.part.p)), point.Position(), x, y,
                                               part));
    if (!placed)
        Trace(u"ERRBREAK : ", __LINE__);
    placed = placed && ApplyPipelineParameters(part, params, category, 1) &&
             ApplyPipelineParameters(part, params, category, 2);
    placed = placed && OrientFitting(part, params, category, curves, point.Position());
    if (!placed && s_sizeMismatch) {
        s_sizeMismatch = false;
        ShowSizeMismatch(choice);
    }
    placed = placed && SUCCEEDED(gpTmObjManager->updateObject(part)) && SUCCEEDED(part->RefreshGeometry());
    if (placed)
        m_route.GetHeader().state |= kRouteStatePartsChanged;
    placed = placed && FillPlacement(part, category, point, segments, placement);
    // An automatic placement takes no part whose legs leave a segment at the point without its tube.
    placed = placed && (interactive || LegsHoldFitting(point, segments, placement));
    if (!placed && m_fittingRefused.pointId == pointId && m_fittingRefused.name.IsEmpty())
        choice.element->getName(m_fittingRefused.name);
    if (!placed) {
        // A half-made part is never left behind: nothing would record it, interactive or not.
        if (part)
            gpTmObjManager->removeObject(part->getWorkID());
        return false;
    }
    m_route.AddFittingPlacement(placement);
    AddPartRef(m_route, placement.objectId, category, pointId);
    SetPointBits(m_route, pointId, kPointCatalogueFitting);
    if (interactive) {
        m_route.RefreshPointMarkers(true, true, 1);
        RemoveTubesAtPoint(pointId);
    }
    return true;
}

// Whether every segment at the point keeps a tube beside the placed part: a port serves it, and
// the port leaves at least the least straight (Lmin) before the fitting at the segment's far end
// or the segment's end. A port reaching past its line into the bend beyond serves no segment, and
// the run through that bend would be left without a tube; a port that leaves less would leave a
// sliver of a tube. The build and the update after an edit both judge a fitting by this rule. The
// first leg that does not hold the part is kept in `m_fittingRefused`, its name left to the caller.
bool trmCmdPiping::LegsHoldFitting(const TmRoutePoint& point, const TrmArray<TmRouteSegment>& segments,
                                   const FittingPlacement& placement) {
    if (segments.GetSize() < 2)
        return true;
    // A tube of Lmin within the tolerance is taken; without a least straight, any tube longer than it.
    const double lmin = m_route.GetPipelineSettings().minSegmentLength;
    const double least = lmin > 2 * kPortTol ? lmin - kPortTol : kPortTol;
    Legs legs;
    const bool twoLegs = ReadLegs(m_route, point.id, legs) && legs.count == 2;
    const TmGePoint3d at = point.Position();
    for (INT s = 0; s < segments.GetSize(); ++s) {
        const TmRouteSegment& segment = segments.GetAt(s);
        TmGePoint3d start, end;
        if (!segment.geometry.AsLineSeg() || !CurveEnds(segment.geometry, start, end))
            continue;
        const TmGePoint3d far = start.isEqualTo(at, kModuleTol) ? end : start;
        const TmGeVector3d along = (far - at).normal();
        double room = far.distanceTo(at);
        if (twoLegs)
            room = legs.ids[0] == segment.id ? legs.free[0] : legs.free[1];
        // The port that serves the segment, else the one facing along it.
        double reach = -1;
        bool served = false;
        for (const RoutePort& port : placement.ports) {
            const double ahead = (port.position - at).dotProduct(along);
            if (port.portSegmentId == segment.id) {
                reach = ahead;
                served = true;
                break;
            }
            if (port.portSegmentId < 0 && port.direction.dotProduct(along) > 0.99 && ahead > reach)
                reach = ahead;
        }
        if (served && reach < room - least)
            continue;
        m_fittingRefused = FittingRefusal{point.id, TrmStringW(), std::max(reach, 0.0), room, false};
        return false;
    }
    return true;
}

bool trmCmdPiping::RemoveTubesAtPoint(INT pointId) {
    if (m_route.GetReferences().tubes.GetCount() == 0)
        return true;
    TmRoutePoint point;
    if (!m_route.GetPoint(pointId, point))
        return false;
    TrmArray<INT> segmentIds;
    for (INT i = 0; i < point.startingSegments.GetSize(); ++i)
        segmentIds.Add(point.startingSegments.GetAt(i));
    for (INT i = 0; i < point.endingSegments.GetSize(); ++i)
        segmentIds.Add(point.endingSegments.GetAt(i));
    TrmArray<TrmStringW> keys;
    m_route.FindTubesBySegments(segmentIds, keys);
    for (INT i = 0; i < keys.GetSize(); ++i) {
        RouteTubeKey key;
        ParseLinkKey(keys.GetAt(i), key);
        m_route.RemoveTube(keys.GetAt(i));
        const INT* v = key.values;
        if (v[0] != -1 && v[4] != -1)
            m_route.ClearPortObjects(v[0], v[4]);
        if (v[1] != -1 && v[5] != -1)
            m_route.ClearPortObjects(v[1], v[5]);
        for (const INT end : {v[0], v[1]}) {
            AssembledBendSettings bend;
            if (m_route.GetAssembledBend(end, bend) && bend.bendType == kTrimmingOfTubes &&
                TrimTubeAtFitting(&bend, false))
                m_route.SetAssembledBend(end, bend);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// What the builders of fittings at a point share.

namespace fitpoint {

const TmGeTol kModuleTol(1e-4, 1e-4);

namespace {

// The port a fitting at the segment's far end gives it marks where that fitting's body starts.
double FreeLength(const TmRouteManager& route, const TmRouteSegment& segment, INT pointId, const TmGePoint3d& at,
                  const TmGeVector3d& direction, double length) {
    const INT farId = segment.startPointId == pointId ? segment.endPointId : segment.startPointId;
    FittingPlacement fitting;
    if (farId < 0 || !route.GetFittingPlacement(farId, fitting))
        return length;
    for (const RoutePort& port : fitting.ports) {
        if (port.portSegmentId == segment.id)
            return std::clamp((port.position - at).dotProduct(direction), 0.0, length);
    }
    return length;
}

}  // namespace

bool ReadLegs(TmRouteManager& route, INT pointId, Legs& legs) {
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    if (!route.GetPointWithSegments(pointId, point, segments) || segments.GetSize() > 2)
        return false;
    legs.at = point.Position();
    legs.count = segments.GetSize();
    for (INT i = 0; i < legs.count; ++i) {
        TmGePoint3d start, end;
        if (!CurveEnds(segments.GetAt(i).geometry, start, end))
            return false;
        const TmGePoint3d far = start.isEqualTo(legs.at, kModuleTol) ? end : start;
        legs.ids[i] = segments.GetAt(i).id;
        legs.lengths[i] = far.distanceTo(legs.at);
        legs.directions[i] = (far - legs.at).normal();
        legs.free[i] = FreeLength(route, segments.GetAt(i), pointId, legs.at, legs.directions[i], legs.lengths[i]);
    }
    return true;
}

void SetPointBits(TmRouteManager& route, INT pointId, UINT bits) {
    TmRoutePoint point;
    if (!route.GetPoint(pointId, point))
        return;
    point.flags = (point.flags & ~kRoutePointFittingBits) | bits;
    route.UpdatePoint(pointId, point);
}

void AddPartRef(TmRouteManager& route, const trmWorkID& id, INT category, INT pointId) {
    RoutePartRef reference;
    reference.objectId = id;
    reference.category = category;
    reference.pointId = pointId;
    route.AddPart(reference);
}

void SetNumber(const FitPart& part, LPCWSTR name, double value) {
    TmParamItem item;
    item.SetName(name);
    item.SetDouble(value);
    part->setParam(item);
}

}  // namespace fitpoint
