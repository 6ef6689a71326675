// Point fittings on a straight stretch of the route: the joint of two tubes (with a butt strap or
// insert as a lining tube, or a flared end), the flange joint between two work planes, and the
// cutting-in, which needs a host service this system is not given.
#include <algorithm>
#include <cmath>

#include "fitcatalog.h"
#include "fitpoint.h"
#include "jointdlg.h"
#include "pipe/pipetools.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/placement.h"

namespace {

using namespace fitpoint;

constexpr UINT kPointJoint = 0x400;
constexpr UINT kPointJointWithLining = 0x1000;
constexpr UINT kPointFlangeJoint = 0x2000;

void Trace(LPCWSTR text, INT line) {
    TrmTraceW(text, kTrmKindError, kTrmColourError, __FILE__, line);
}

// Two segments running on in a straight line through the point.
bool Collinear(const Legs& legs) {
    return legs.count == 2 && std::fabs(legs.directions[0].angleTo(legs.directions[1]) - M_PI) <= 1e-4;
}

void SetPointParam(const FitPart& part, const TmParamList& own, LPCWSTR name, const TmGePoint3d& point) {
    TmParamItem item;
    if (!own.Find(name, item))
        return;
    item.SetPoint(point);
    part->setParam(item);
}

// The ports of a flange joint lie on the flanges' work planes: "WP1" of a flat or pipe flange,
// "WP2" of any other.
bool PlaneFittingPlacement(const FittingCatalogue& catalogue, const RoutePartPlacement& flange, const Legs& legs,
                           FittingPlacement& made) {
    made.objectId = flange.placement.objectIds[0];
    made.category = kCategoryFlangeJoint;
    made.pointId = flange.locationA;
    for (INT i = 0; i < 2; ++i) {
        TComQIPtr<ITmIfaceEB98CA4F> part(gpTmObjManager->getObject(flange.placement.objectIds[i]));
        TmParamList params;
        if (!part || FAILED(part->getParameters(params, 1)))
            return false;
        TmParamItem plane;
        if (!params.Find(IsFlangeFitting(catalogue, params) ? u"WP1" : u"WP2", plane))
            return false;
        RoutePort& port = made.ports[i];
        port.position = plane.point;
        port.direction = legs.directions[i];
        port.portDiameter = flange.placement.diameter;
        port.portSegmentId = legs.ids[i];
    }
    return true;
}

}  // namespace

// The butt strap or insert: a tube of the lining's size centred on the joint point.
bool trmCmdPiping::CreateJointLining(const TmGePoint3d& at, const TmGeVector3d& d0, TubeJointParams& joint) {
    const TmGePoint3d start = at - d0 * (joint.liningLength / 2);
    const TmGePoint3d end = start + d0 * joint.liningLength;
    FitPart part;
    const bool made = CreatePipelineTube(start, d0, part);
    if (!made) {
        Trace(u"ERRBREAK : ", __LINE__);
        if (part)
            gpTmObjManager->removeObject(part->getWorkID());
        return false;
    }
    const double dn = joint.jointType == kJointButtStrap ? joint.tubeDiameter + 2 * joint.liningThickness
                                                         : joint.tubeDiameter - 2 * joint.tubeWallThickness;
    SetNumber(part, u"Dn", dn);
    SetNumber(part, u"s", joint.liningThickness);
    TmParamList own;
    part->getParameters(own, 1);
    SetPointParam(part, own, u"pntEnd", end);
    SetPointParam(part, own, u"vecEnd", TmGePoint3d() + d0);
    TObjPtr<CManipulationTools> tools;
    if (FAILED(OpenTubeTools(part, tools, start, d0, end)) || FAILED(WriteStraightTubePath(*tools, start, end)) ||
        FAILED(part->fireEvent(u"OnMakeParameters", nullptr)) || FAILED(gpTmObjManager->updateObject(part))) {
        Trace(u"ERRBREAK : ", __LINE__);
        gpTmObjManager->removeObject(part->getWorkID());
        return false;
    }
    joint.partId = part->getWorkID();
    return true;
}

bool trmCmdPiping::BuildTubeJoint(INT pointId, FittingPlacement* placement, TubeJointParams* params, bool automatic) {
    ClearEditHistory();
    s_sizeMismatch = false;
    Legs legs;
    if (!ReadLegs(m_route, pointId, legs) || !Collinear(legs))
        return false;
    const bool rebuilding = placement && params;
    TubeJointParams joint;
    if (rebuilding) {
        joint = *params;
    } else if (params) {
        joint.jointType = params->jointType;
        joint.liningThickness = params->liningThickness;
        joint.gapLength = params->gapLength;
        joint.liningLength = params->liningLength;
    }
    joint.pointId = pointId;
    joint.segmentId1 = legs.ids[0];
    joint.segmentId2 = legs.ids[1];
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    SetJointBounds(joint, settings.GetMainSize(), settings.s, std::min(legs.free[0], legs.free[1]),
                   settings.minSegmentLength);
    if (!AskJointParameters(joint, legs.at, legs.directions[0], automatic || rebuilding))
        return false;
    // A butt strap or insert of no length, or one longer than the legs, is no lining at all.
    if (!JointParametersOk(joint)) {
        Trace(u"ERRBREAK : ", __LINE__);
        return false;
    }
    joint.partId = trmWorkID();
    if ((joint.jointType == kJointButtStrap || joint.jointType == kJointInsert) &&
        !CreateJointLining(legs.at, legs.directions[0], joint))
        return false;
    FittingPlacement made;
    made.objectId = joint.partId;
    made.category = kCategoryTubeJoints;
    made.pointId = pointId;
    double offsets[2];
    JointPortOffsets(joint, offsets[0], offsets[1]);
    for (INT i = 0; i < 2; ++i) {
        RoutePort& port = made.ports[i];
        port.portDiameter = joint.tubeDiameter;
        port.direction = legs.directions[i];
        port.portSegmentId = legs.ids[i];
        port.position = legs.at + legs.directions[i] * offsets[i];
    }
    const bool lined = joint.jointType == kJointButtStrap || joint.jointType == kJointInsert;
    SetPointBits(m_route, pointId, lined ? kPointJointWithLining : kPointJoint);
    AddPartRef(m_route, joint.partId, kCategoryTubeJoints, pointId);
    if (rebuilding) {
        *params = joint;
        *placement = made;
    } else {
        m_route.AddFittingPlacement(made);
        FixTubesAtJoint(&joint, true);
        m_route.AddTubeJoint(joint);
        m_route.RefreshPointMarkers(true, true, 1);
        RemoveTubesAtPoint(pointId);
    }
    m_route.GetHeader().state |= kRouteStatePartsChanged;
    return true;
}

bool trmCmdPiping::BuildPlaneFitting(INT pointId, FittingPlacement* placement, RoutePartPlacement* record) {
    ClearEditHistory();
    s_sizeMismatch = false;
    Legs legs;
    if (!ReadLegs(m_route, pointId, legs) || legs.count == 0 || (legs.count == 2 && !Collinear(legs)))
        return false;
    if (legs.count == 1)
        legs.directions[1] = -legs.directions[0];
    // The flange object is the host's; a host without one offers no flange joints.
    TComQIPtr<ITmPlacementService> flanges(gpTmObjManager->createObject(CLSID_TmPlacementService).Get());
    if (!flanges)
        return false;
    const bool rebuilding = placement && record;
    RoutePartPlacement flange;
    if (rebuilding)
        flange = *record;
    flange.locationA = pointId;
    flange.locationB = legs.ids[0];
    flange.locationC = legs.ids[1];
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    flange.placement.origin = legs.at;
    flange.placement.direction = legs.directions[0];
    flange.placement.diameter = settings.GetMainSize();
    flange.placement.wall = settings.s;
    m_route.HighlightPoint(pointId, true);
    const HRESULT placed = flanges->doPlacement(flange.placement, legs.count == 1, m_wizard ? m_wizard->Window() : nullptr);
    m_route.HighlightPoint(pointId, false);
    FittingPlacement made;
    if (FAILED(placed) || !PlaneFittingPlacement(m_catalogue, flange, legs, made))
        return false;
    SetPointBits(m_route, pointId, kPointFlangeJoint);
    for (INT i = 0; i < 2; ++i)
        AddPartRef(m_route, flange.placement.objectIds[i], kCategoryFlangeJoint, pointId);
    m_route.GetHeader().state |= kRouteStatePartsChanged;
    if (rebuilding) {
        *record = flange;
        *placement = made;
        return true;
    }
    m_route.AddFittingPlacement(made);
    m_route.AddPlaneFitting(flange);
    m_route.RefreshPointMarkers(true, true, 1);
    RemoveTubesAtPoint(pointId);
    return true;
}

bool trmCmdPiping::InsertCuttingIn(INT pointId, RoutePartLink* /*link*/) {
    ClearEditHistory();
    s_sizeMismatch = false;
    Legs legs;
    if (!ReadLegs(m_route, pointId, legs) || !Collinear(legs))
        return false;
    // The cut into the tube and the branch route are the work of a host cutting-in service; the
    // piping command is given none, so nothing changes.
    return false;
}

// Automatic and rebuilt joints take the record as it is; the user's joint is asked for in the
// joint dialog.
bool trmCmdPiping::AskJointParameters(TubeJointParams& joint, const TmGePoint3d& at, const TmGeVector3d& d0,
                                      bool silent) {
    TubeJointDialog dialog;
    if (!silent) {
        joint.jointType = kJointSimple;
        dialog.SetParameters(joint);
        dialog.SetPlacement(m_route.GetDrawContext(), at, d0);
        m_route.HighlightPoint(joint.pointId, true);
        const INT result = dialog.Run(m_wizard ? m_wizard->Window() : nullptr, nullptr);
        m_route.HighlightPoint(joint.pointId, false);
        if (result != 1)
            return false;
    } else {
        dialog.SetParameters(joint);
    }
    dialog.GetParameters(joint);
    return true;
}
