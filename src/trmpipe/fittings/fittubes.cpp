// Tubes held at assembled bends and joints: the trims of the tubes by a bend's two trimming
// planes and the fixes (three host constraints each) of tubes to bends, sections and linings,
// made and removed through the host sketch gate; the pass that links them all after a build;
// and the touch test that tells what pipeline an object at the route's start or end belongs to.
#include "fitcatalog.h"
#include "pipe/pipetools.h"
#include "routing/routecmd.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/sketchgate.h"

namespace {

using FitPart = trmCmdPiping::FitPart;

constexpr INT kTrimmingOfTubes = 3;
constexpr INT kFixSize = 3;
constexpr double kPipeElementKey = 8.667547593518002e+108;

void Trace(LPCWSTR text, INT line) {
    TrmTraceW(text, kTrmKindError, kTrmColourError, __FILE__, line);
}

// A fix list counts as made once its first constraint id is set.
bool IsFixMade(const trmWorkIDArray& ids) {
    return ids.GetSize() > 0 && !ids.GetAt(0).IsNull();
}

void MakeFixList(trmWorkIDArray& ids) {
    if (ids.GetSize() != kFixSize)
        ids.SetSize(kFixSize);
}

void Fix(IRouteSketchGate* gate, const trmWorkID& first, const trmWorkID& second, trmWorkIDArray& ids, INT line) {
    if (IsFixMade(ids))
        return;
    if (!gate || FAILED(gate->fixObjects(first, second, ids)))
        Trace(u"FixObjects Failed!", line);
}

// A list made three long for a fix that was never made holds no constraints to remove.
void Unfix(IRouteSketchGate* gate, trmWorkIDArray& ids) {
    if (ids.GetSize() == kFixSize && IsFixMade(ids) && (!gate || FAILED(gate->removeFix(ids))))
        Trace(u"UnFixObjects Failed!", __LINE__);
    ids.RemoveAll();
}

// The id a section is fixed by: its occurrence in the bend's sub-assembly, or for a bend of one
// section without one, its part.
trmWorkID SectionFixId(const AssembledBendSettings& bend, INT index) {
    const BendPiece& piece = bend.sections.GetData()[index];
    return bend.sections.GetSize() == 1 && piece.partId.IsNull() ? piece.secondId : piece.partId;
}

bool Number(const TmParamList& list, LPCWSTR name, double& value) {
    TmParamItem item;
    if (!list.Find(name, item))
        return false;
    value = item.number;
    return true;
}

// Connection types that join one another: cutting rings, clamp rings and conic nipples; every
// other type only itself.
bool TypesJoin(INT a, INT b) {
    auto family = [](INT type) { return type == 5 || type == 6 || type == 8; };
    return a == b || (family(a) && family(b));
}

// The library's parts declare their ports as work points ("WP" and the port's number: a point
// with the direction a pipe leaves it) and leave the touch event unanswered: the nearest port
// within the tolerance of the point is the one touched.
bool FindTouchedPort(const trmWorkID& objectId, const TmGePoint3d& point, double tolerance, TouchResult& touch) {
    auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(objectId));
    TmParamList parameters;
    if (!part || part->getParameters(parameters, 0) < 0)
        return false;
    double nearest = tolerance;
    bool found = false;
    for (const INT first : {1, 11}) {
        for (INT number = first; number < first + 4; ++number) {
            TrmStringW name;
            name.Format(u"WP%d", number);
            TmParamItem port;
            if (!parameters.Find(name, port) || port.kind != kTmParamPointVector || port.vector.isZeroLength() ||
                port.point.distanceTo(point) > nearest)
                continue;
            nearest = port.point.distanceTo(point);
            touch.point = port.point;
            touch.direction = port.vector.normal();
            touch.portIndex = number;
            found = true;
        }
    }
    return found;
}

}  // namespace

bool trmCmdPiping::TrimTubeAtFitting(AssembledBendSettings* bend, bool trim) {
    if (!bend)
        return false;
    FittingPlacement placement;
    if (!m_route.GetFittingPlacement(bend->pointId, placement)) {
        TrmReportHResult(static_cast<DWORD>(E_FAIL), u"LOGERR vodor", __FILE__, __LINE__);
        return false;
    }
    IRouteSketchGate* gate = m_sketchGate;
    if (!trim) {
        for (trmWorkID* trimId : {&bend->firstObjectId, &bend->secondObjectId})
            if (!trimId->IsNull() && (!gate || FAILED(gate->removeTrim(*trimId))))
                Trace(u"UnTrimPipeByPlane Failed!", __LINE__);
        Unfix(gate, bend->idList0);
        Unfix(gate, bend->idList1);
        bend->firstObjectId = trmWorkID();
        bend->secondObjectId = trmWorkID();
        return true;
    }
    const trmWorkID& tube0 = placement.ports[0].tubeObjectId;
    const trmWorkID& tube1 = placement.ports[1].tubeObjectId;
    const bool firstAtPort0 = bend->segmentId1 == placement.ports[0].portSegmentId;
    const struct {
        double angle;
        const trmWorkID& tube;
        trmWorkID& trimId;
        const TmGePlane& plane;
    } cuts[] = {{bend->trimAngle1, firstAtPort0 ? tube0 : tube1, bend->firstObjectId, bend->plane0},
                {bend->trimAngle2, firstAtPort0 ? tube1 : tube0, bend->secondObjectId, bend->plane1}};
    for (const auto& cut : cuts) {
        if (IsInRange(cut.angle, 0.0, 1e-4) || cut.tube.IsNull() || !cut.trimId.IsNull())
            continue;
        if (!gate || FAILED(gate->trimByPlane(cut.tube, cut.trimId, cut.plane)))
            Trace(u"TrimPipeByPlane Failed!", __LINE__);
    }
    MakeFixList(bend->idList0);
    MakeFixList(bend->idList1);
    if (bend->bendType == kTrimmingOfTubes) {
        Fix(gate, tube0, tube1, bend->idList0, __LINE__);
    } else if (bend->sections.GetSize() > 0) {
        Fix(gate, tube0, SectionFixId(*bend, 0), bend->idList0, __LINE__);
        Fix(gate, tube1, SectionFixId(*bend, bend->sections.GetSize() - 1), bend->idList1, __LINE__);
    }
    return true;
}

bool trmCmdPiping::FixTubesAtJoint(TubeJointParams* joint, bool fix) {
    if (!joint)
        return false;
    FittingPlacement placement;
    if (!m_route.GetFittingPlacement(joint->pointId, placement)) {
        TrmReportHResult(static_cast<DWORD>(E_FAIL), u"LOGERR vodor", __FILE__, __LINE__);
        return false;
    }
    IRouteSketchGate* gate = m_sketchGate;
    if (!fix) {
        Unfix(gate, joint->partIds);
        Unfix(gate, joint->extraIds);
        return true;
    }
    MakeFixList(joint->partIds);
    MakeFixList(joint->extraIds);
    const trmWorkID& tube0 = placement.ports[0].tubeObjectId;
    const trmWorkID& tube1 = placement.ports[1].tubeObjectId;
    // A butt strap or an insert holds both tubes; the other joints hold them to each other.
    if (joint->jointType == 2 || joint->jointType == 3) {
        Fix(gate, tube0, joint->partId, joint->partIds, __LINE__);
        Fix(gate, tube1, joint->partId, joint->extraIds, __LINE__);
    } else if (joint->jointType == 1 || joint->jointType == 4 || joint->jointType == 5) {
        Fix(gate, tube0, tube1, joint->partIds, __LINE__);
    }
    return true;
}

bool trmCmdPiping::LinkTubes() {
    RouteReferences& references = m_route.GetReferences();
    TrmArray<INT> bendPoints, jointPoints;
    ForEachEntry(references.bends, [&](INT pointId, const AssembledBendSettings&) { bendPoints.Add(pointId); });
    ForEachEntry(references.joints, [&](INT pointId, const TubeJointParams&) { jointPoints.Add(pointId); });
    for (INT i = 0; i < bendPoints.GetSize(); ++i) {
        AssembledBendSettings bend;
        if (m_route.GetAssembledBend(bendPoints.GetAt(i), bend) && TrimTubeAtFitting(&bend, true))
            m_route.SetAssembledBend(bend.pointId, bend);
    }
    for (INT i = 0; i < jointPoints.GetSize(); ++i) {
        TubeJointParams joint;
        if (m_route.GetTubeJoint(jointPoints.GetAt(i), joint) && FixTubesAtJoint(&joint, true))
            m_route.SetTubeJoint(joint.pointId, joint);
    }
    return true;
}

bool trmCmdPiping::TestTouch(const trmWorkID& objectId, const TmGePoint3d& point) {
    const INT mode = m_editState.mode;
    if (mode != kModeRouteStart && mode != kModeBuildToPoint)
        return false;
    TouchResult& touch = mode == kModeRouteStart ? m_startTouch : m_targetTouch;
    touch.objectId = trmWorkID();
    if (objectId.IsNull() || !gpTmObjManager->getObject(objectId))
        return false;
    if (!m_touchProbe &&
        FAILED(CreateParametricPart(kPipeElementKey, point, TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0), nullptr,
                                    m_touchProbe, 0))) {
        Trace(u"ERRBREAK : ", __LINE__);
        return false;
    }
    trmWorkIDArray links;
    links.Add(objectId);
    m_touchProbe->setLinkedIds(links);
    TmParamList list;
    m_touchProbe->getParameters(list, 1);
    TmParamItem test;
    test.SetName(u"pntTestForTouch");
    test.SetPoint(point);
    m_touchProbe->setParam(test);
    if (!list.SetPoint(u"pntTestForTouch", point))
        list.Add(test);
    if (FAILED(m_touchProbe->fireEvent(u"OnTouchObject", &list)))
        Trace(u"ERRBREAK : ", __LINE__);
    double kind = 0.0, size = 0.0, wall = 0.0, item = 0.0;
    Number(list, u"typePipelineTouch", kind);
    Number(list, u"rDnTouch", size);
    const INT type = static_cast<INT>(kind);
    if (type == 0)
        return mode == kModeRouteStart && TouchPort(objectId, point);
    Number(list, u"rWtTouch", wall);
    Number(list, u"rTouchIOItem", item);
    TmParamItem at;
    touch.passage = type == kCylinderThread ? size : 0.0;
    touch.B = type == kCylinderThread ? 0.0 : size;
    touch.s = wall;
    touch.portIndex = static_cast<INT>(item);
    if (list.Find(u"pntTouch", at))
        touch.point = at.point;
    if (list.Find(u"vecTouch", at))
        touch.direction = at.vector;
    touch.objectId = objectId;
    touch.pipelineKind = type;
    if (mode == kModeRouteStart)
        return true;
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    return TypesJoin(type, settings.kind) && IsInRange(size, settings.GetMainSize(), 1e-5);
}

// A route started at a part that names no pipeline of its own starts at the part's port and
// keeps its own kind and sizes.
bool trmCmdPiping::TouchPort(const trmWorkID& objectId, const TmGePoint3d& point) {
    TouchResult& touch = m_startTouch;
    if (!FindTouchedPort(objectId, point, m_route.GetConnectionTolerance(), touch))
        return false;
    touch.objectId = objectId;
    touch.pipelineKind = m_route.GetPipelineSettings().kind;
    touch.B = touch.passage = touch.s = 0.0;
    return true;
}
