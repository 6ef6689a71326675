// Wall thickness and diameter changes: the built parts of a route follow new pipeline sizes
// without the route being built again. Fittings that cannot take a new size are listed in the
// route's problem lists and reported through the route header's bit 0x80000000.
#include "fitcatalog.h"
#include "routing/routecmd.h"
#include "tmtyp/objmanager.h"

namespace {

using FitPart = trmCmdPiping::FitPart;

constexpr DWORD kPathChangedFlags = 0x2001;
constexpr INT kInsertJoint = 3;
constexpr double kSizeTol = 1e-4;

void Trace(INT line) {
    TrmTraceW(u"ERRBREAK : ", kTrmKindError, kTrmColourError, __FILE__, line);
}

FitPart PartOf(const trmWorkID& id) {
    if (id.IsNull())
        return FitPart();
    return FitPart(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
}

bool IsBuiltByItsOwnBuilder(INT category) {
    return category >= kCategoryAssembledBend && category <= 41;
}

// Sets a number the list already holds; true when its value changed.
bool ChangeNumber(TmParamList& params, const TrmStringW& name, double value) {
    TmParamItem item;
    if (!params.Find(name, item) || IsInRange(item.number, value, kSizeTol))
        return false;
    params.SetDouble(name, value);
    return true;
}

// A tube takes its new sizes, is made again by its script and named after its reference pipe.
void ResizeTube(trmCmdPiping& command, FitPart& tube, const double* diameter, double wall) {
    TmParamItem item;
    if (diameter) {
        item.SetName(u"Dn");
        item.SetDouble(*diameter);
        tube->setParam(item);
        // The outside diameter follows, as a tube built at the route's size has it.
        const PipelineSettings& settings = command.Route().GetPipelineSettings();
        item.SetName(u"D");
        item.SetDouble(command.GetReferenceTubeDiameter(settings.kind, settings.B));
        tube->setParam(item);
    }
    item.SetName(u"s");
    item.SetDouble(wall);
    tube->setParam(item);
    tube->flags |= kPathChangedFlags;
    tube->runScriptEvent(u"OnMakeParameters", nullptr);
    tube->RefreshGeometry();
    const TrmStringW name = command.GetReferencePipeName(tube);
    if (!name.IsEmpty())
        SetObjectName(tube, name);
}

TrmArray<RouteTube> RouteTubes(TmRouteManager& route) {
    TrmArray<RouteTube> tubes;
    ForEachEntry(route.GetReferences().tubes, [&](const TrmStringW&, const RouteTube& tube) { tubes.Add(tube); });
    return tubes;
}

TrmArray<FittingPlacement> Placements(TmRouteManager& route) {
    TrmArray<FittingPlacement> placements;
    ForEachEntry(route.GetReferences().fittings, [&](INT, const FittingPlacement& p) { placements.Add(p); });
    return placements;
}

// The keys "rS1".."rSn" of a weld-joint fitting take the new wall.
void SetFittingWalls(trmCmdPiping& command, const FittingPlacement& placement, double wall) {
    FitPart part = PartOf(placement.objectId);
    if (!part)
        return;
    TmParamList params;
    part->getParameters(params, 1);
    bool changed = false;
    TrmStringW key;
    for (INT k = 1; k <= FittingPortCount(command.Catalogue(), placement.category); ++k) {
        key.Format(u"%s%d", u"rS", k);
        changed |= ChangeNumber(params, key, wall);
    }
    if (changed)
        part->setParameters(params, 1);
}

// The part of a section: a bend of several sections in a host sub-assembly names the section's
// occurrence first, which holds no parameters, and the part it shows second.
FitPart SectionPart(const BendPiece& piece) {
    FitPart part = PartOf(piece.partId);
    return part ? part : PartOf(piece.secondId);
}

void SetBendWalls(TmRouteManager& route, AssembledBendSettings& bend, double wall) {
    if (IsInRange(bend.wallThickness, wall, kSizeTol))
        return;
    bend.wallThickness = wall;
    route.SetAssembledBend(bend.pointId, bend);
    for (INT i = 0; i < bend.sections.GetSize(); ++i) {
        FitPart section = SectionPart(bend.sections.GetAt(i));
        if (!section)
            continue;
        TmParamList params;
        section->getParameters(params, 1);
        ChangeNumber(params, u"rS1", wall);
        ChangeNumber(params, u"rS2", wall);
        section->setParameters(params, 1);
    }
}

void SetJointWalls(TmRouteManager& route, TubeJointParams& joint, double main, double wall) {
    joint.liningThickness = wall;
    route.SetTubeJoint(joint.pointId, joint);
    if (joint.jointType != kInsertJoint)
        return;
    FitPart lining = PartOf(joint.partId);
    if (!lining)
        return;
    TmParamItem item;
    item.SetName(u"Dn");
    item.SetDouble(main - 2 * wall);
    lining->setParam(item);
}

}  // namespace

bool trmCmdPiping::ApplyWallThickness() {
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    const double main = settings.GetMainSize(), wall = settings.s;
    TrmArray<RouteTube> tubes = RouteTubes(m_route);
    for (INT i = 0; i < tubes.GetSize(); ++i) {
        FitPart tube = PartOf(tubes.GetAt(i).objectId);
        TmParamList params;
        if (!tube || !SUCCEEDED(tube->getParameters(params, 1)))
            continue;
        TmParamItem s;
        if (params.Find(u"s", s) && !IsInRange(s.number, wall, kSizeTol))
            ResizeTube(*this, tube, nullptr, wall);
    }
    if (settings.kind == kWeldJoint) {
        TrmArray<FittingPlacement> placements = Placements(m_route);
        for (INT i = 0; i < placements.GetSize(); ++i)
            if (placements.GetAt(i).category != kCategoryAssembledBend && placements.GetAt(i).category != 39)
                SetFittingWalls(*this, placements.GetAt(i), wall);
        TrmArray<AssembledBendSettings> bends;
        ForEachEntry(m_route.GetReferences().bends, [&](INT, const AssembledBendSettings& b) { bends.Add(b); });
        for (INT i = 0; i < bends.GetSize(); ++i)
            SetBendWalls(m_route, bends.ElementAt(i), wall);
        TrmArray<TubeJointParams> joints;
        ForEachEntry(m_route.GetReferences().joints, [&](INT, const TubeJointParams& j) { joints.Add(j); });
        for (INT i = 0; i < joints.GetSize(); ++i)
            SetJointWalls(m_route, joints.ElementAt(i), main, wall);
    }
    gpTmObjManager->regenAll();
    return true;
}

// Moves the fitting back onto its point, or turns it anew when it no longer fits as it stands.
bool trmCmdPiping::ReplaceFittingOnPoint(const FittingPlacement& placement, bool applySizes) {
    FitPart part = PartOf(placement.objectId);
    if (!part) {
        Trace(__LINE__);
        return false;
    }
    TmParamList params;
    part->getParameters(params, 1);
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    if (!m_route.GetPointWithSegments(placement.pointId, point, segments) || segments.GetSize() == 0) {
        Trace(__LINE__);
        return false;
    }
    if (applySizes && !(ApplyPipelineParameters(part, params, placement.category, 1) &&
                        ApplyPipelineParameters(part, params, placement.category, 2))) {
        Trace(__LINE__);
        return false;
    }
    TrmArray<trmGeomEnt> curves;
    for (INT i = 0; i < segments.GetSize(); ++i)
        curves.Add(segments.GetAt(i).geometry);
    if (RepositionFitting(part, params, placement.category, curves, point.Position()) ||
        OrientFitting(part, params, placement.category, curves, point.Position()))
        return true;
    Trace(__LINE__);
    return false;
}

// Bends, joints and work-plane fittings of a weld-joint pipeline are rebuilt with the new size.
void trmCmdPiping::RebuildWeldFittings(double main, double wall) {
    TrmArray<AssembledBendSettings> bends;
    ForEachEntry(m_route.GetReferences().bends, [&](INT, const AssembledBendSettings& b) { bends.Add(b); });
    for (INT i = 0; i < bends.GetSize(); ++i) {
        AssembledBendSettings bend = bends.GetAt(i), fresh = bend;
        fresh.outerDiameter = main;
        bend.outerDiameter = main;
        if (UpdateAssembledBend(bend, fresh))
            m_route.SetAssembledBend(bend.pointId, bend);
    }
    TrmArray<TubeJointParams> joints;
    ForEachEntry(m_route.GetReferences().joints, [&](INT, const TubeJointParams& j) { joints.Add(j); });
    for (INT i = 0; i < joints.GetSize(); ++i) {
        TubeJointParams joint = joints.GetAt(i);
        joint.tubeDiameter = main;
        joint.tubeWallThickness = wall;
        if (UpdateTubeJoint(joint, joint))
            m_route.SetTubeJoint(joint.pointId, joint);
    }
    TrmArray<RoutePartPlacement> flanges;
    ForEachEntry(m_route.GetReferences().partPlacements, [&](INT, const RoutePartPlacement& f) { flanges.Add(f); });
    for (INT i = 0; i < flanges.GetSize(); ++i) {
        RoutePartPlacement current = flanges.GetAt(i), fresh = current;
        fresh.placement.diameter = main;
        fresh.placement.wall = wall;
        if (UpdatePlaneFitting(current, fresh))
            m_route.SetPlaneFitting(current.locationA, current);
    }
}

// Accessories at the fittings' ports whose catalogue part does not fit the new size.
void trmCmdPiping::ListMisfitAccessories() {
    if (m_partChoices.GetSize() == 0)
        LoadPartChoices();
    CheckFittingCategories(true);
    TrmArray<RouteObjectEntry>& misfits = m_route.GetProblemParts().diameterPortParts;
    TrmArray<FittingPlacement> placements = Placements(m_route);
    for (INT i = 0; i < placements.GetSize(); ++i) {
        if (!PartOf(placements.GetAt(i).objectId))
            continue;
        for (const RoutePort& port : placements.GetAt(i).ports) {
            for (INT a = 0; a < port.attachedObjects.GetSize(); ++a) {
                FitPart accessory = PartOf(port.attachedObjects.GetAt(a).objectId);
                PartChoice choice;
                if (accessory && m_partChoices.GetAt(m_partChoices.IndexOf(accessory->elementKey), choice) &&
                    !choice.fits)
                    misfits.Add(port.attachedObjects.GetAt(a));
            }
        }
    }
}

bool trmCmdPiping::ApplyNewDiameter(bool checkOnly) {
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    const double main = settings.GetMainSize(), wall = settings.s;
    RouteProblemLists& problems = m_route.GetProblemParts();
    problems.diameterFittings.RemoveAll();
    problems.diameterPortParts.RemoveAll();
    // The host constraints go before the fittings move.
    DeleteRouteConstraints();
    TrmArray<FittingPlacement> placements = Placements(m_route);
    for (INT i = 0; i < placements.GetSize(); ++i) {
        const FittingPlacement& placement = placements.GetAt(i);
        if (IsBuiltByItsOwnBuilder(placement.category) || ReplaceFittingOnPoint(placement, true))
            continue;
        RouteObjectEntry problem;
        problem.objectId = placement.objectId;
        problem.code = placement.category;
        problems.diameterFittings.Add(problem);
    }
    const TrmArray<RouteConnectionLink>& links = m_route.GetReferences().links;
    for (INT i = 0; i < links.GetSize(); ++i) {
        TmParamList params;
        FitPart linked = PartOf(links.GetAt(i).objectId);
        if (linked && !ApplyPipelineParameters(linked, params, links.GetAt(i).kind, 2))
            Trace(__LINE__);
    }
    if (settings.kind == kWeldJoint)
        RebuildWeldFittings(main, wall);
    bool taken = problems.diameterFittings.GetSize() == 0;
    TrmArray<RouteTube> tubes = RouteTubes(m_route);
    for (INT i = 0; i < tubes.GetSize(); ++i) {
        FitPart tube = PartOf(tubes.GetAt(i).objectId);
        if (!tube)
            continue;
        ResizeTube(*this, tube, &main, wall);
        // A fitting of the new size reaches its ports elsewhere along its lines: the tube ends
        // follow them, judged as the route's check judges them.
        UpdateTubePath(tubes.GetAt(i).KeyText());
        // The check reads back the size that was written: the passage on a threaded pipeline.
        TmParamList params;
        tube->getParameters(params, 1);
        TmParamItem dn;
        taken = taken && params.Find(u"Dn", dn) && IsInRange(dn.number, main, kSizeTol);
    }
    gpTmObjManager->regenAll();
    if (settings.kind == kWeldJoint)
        LinkTubes();
    if (checkOnly)
        return taken;
    UINT& state = m_route.GetHeader().state;
    if (taken) {
        state &= ~kRouteStateBadDiameter;
        return true;
    }
    state |= kRouteStateBadDiameter;
    ListMisfitAccessories();
    return true;
}

bool trmCmdPiping::RepositionAllFittings() {
    // The host constraints go before the fittings move.
    DeleteRouteConstraints();
    bool ok = true;
    TrmArray<FittingPlacement> placements = Placements(m_route);
    for (INT i = 0; i < placements.GetSize(); ++i)
        ok = ReplaceFittingOnPoint(placements.GetAt(i), false) && ok;
    gpTmObjManager->regenAll();
    return ok;
}

// The pipeline's current parameters written again into every fitting, accessory and tube; what
// does not take them is reported once, in one group.
bool trmCmdPiping::ApplyParametersToFittings() {
    JoinedPipesWatch joined(*this);
    TrmArray<RoutePartRef> parts;
    m_route.ListParts(parts);
    for (INT i = 0; i < parts.GetSize(); ++i) {
        const RoutePartRef& ref = parts.GetAt(i);
        FitPart part = PartOf(ref.objectId);
        if (!part || IsBuiltByItsOwnBuilder(ref.category))
            continue;
        TmParamList params;
        if (!ApplyPipelineParameters(part, params, ref.category, 1))
            Trace(__LINE__);
    }
    ApplyNewDiameter(false);
    ApplyWallThickness();
    ReportBuildProblem(kRouteStateBadDiameter);
    return (m_route.GetHeader().state & kRouteStateBadDiameter) == 0;
}
