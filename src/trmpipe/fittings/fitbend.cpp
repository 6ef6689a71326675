// Assembled welded bends at a route corner: the welded sections laid out from the incoming leg
// and gathered in a sub-assembly, or, without sections, a plain mitre of the two tubes; the
// trimming planes of the tubes and the bend's ports.
#include <bit>
#include <cmath>

#include "bendassydlg.h"
#include "fitcatalog.h"
#include "fitpoint.h"
#include "fitsettings.h"
#include "pipe/pipetools.h"
#include "resource.h"
#include "route/pipegeom.h"
#include "route/routegeom.h"
#include "route/routeobj.h"
#include "routing/routecmd.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/sketchgate.h"

namespace {

using namespace fitpoint;

constexpr UINT kPointBendSections = 0x200;
constexpr UINT kPointTrimming = 0x100;
// The catalogue key is a double held as its bit pattern, so that bit_cast gives back exactly that
// key, with no rounding through decimal text.
constexpr ULONGLONG kSectionElementBits = 0x55B54AE73CF29752ull;

// The caller passes its own line, since __LINE__ written in here would name this function for each
// failure.
void Trace(LPCWSTR text, INT line) {
    TrmTraceW(text, kTrmKindError, kTrmColourError, __FILE__, line);
}

// Takes radians of either sign; the tolerance of 1e-4 is about 0.006 degrees.
bool IsZeroAngle(double angle) {
    return std::fabs(angle) <= 1e-4;
}

}  // namespace

// The corner S with the unit directions a, b to the far ends of its two segments.
struct BendCorner {
    // Index 0 is the incoming leg, trimmed by trimAngle1 and plane0, and index 1 the outgoing one;
    // ids and lengths follow the same order as a and b.
    TmGePoint3d at;
    TmGeVector3d a, b;
    INT ids[2] = {-1, -1};
    double lengths[2] = {0, 0};
};

namespace {

bool ReadCorner(TmRouteManager& route, INT pointId, BendCorner& corner) {
    // A bend joins exactly two tubes, so a point with one leg or with three is refused, and
    // `corner` then keeps its defaults.
    Legs legs;
    if (!ReadLegs(route, pointId, legs) || legs.count != 2)
        return false;
    corner.at = legs.at;
    corner.a = legs.directions[0];
    corner.b = legs.directions[1];
    for (INT i = 0; i < 2; ++i) {
        corner.ids[i] = legs.ids[i];
        corner.lengths[i] = legs.lengths[i];
    }
    return true;
}

// Rotates a copy, so `v` stays usable. The layout passes the axis -(a x b), about which a positive
// angle turns the incoming travel direction -a towards b.
TmGeVector3d Turned(const TmGeVector3d& v, double angle, const TmGeVector3d& axis) {
    return TmGeVector3d(v).rotateBy(angle, axis);
}

}  // namespace

// What laying out the sections gives: the parts, the planes the tubes are trimmed by and the
// points those planes pass through.
struct BendLayout {
    TrmArray<FitPart> parts;
    // The points lie on the incoming and the outgoing leg. firstY and lastY are the Y directions
    // of the first and last section, pointing to the outer side of the bend; the planes' normals
    // are worked out from them. All four stay unset for a plain mitre.
    TmGePoint3d plane1At, plane2At;
    TmGeVector3d firstY, lastY;
};

namespace {

// The section's parameters: diameter, wall, inner length and the two cut angles in degrees.
bool WriteSectionParameters(const FitPart& part, const AssembledBendSettings& bend, const BendPiece& piece) {
    // The record keeps the cuts in radians while the part takes degrees: 0.3927 is written as
    // 22.5. The event is fired last, once the five numbers are in place.
    SetNumber(part, u"Dn", bend.outerDiameter);
    SetNumber(part, u"S", bend.wallThickness);
    SetNumber(part, u"H", piece.length);
    SetNumber(part, u"ang1", piece.startCut * 180.0 / M_PI);
    SetNumber(part, u"ang2", piece.endCut * 180.0 / M_PI);
    return SUCCEEDED(part->fireEvent(u"OnMakeParameters", nullptr));
}

// A section joins the layout as soon as it exists, so that a later failure leaves the caller a
// full list of what to remove. `x` runs along the section, `y` across it.
bool CreateSection(IDBElement* element, const TmGePoint3d& at, const TmGeVector3d& x, const TmGeVector3d& y,
                   BendLayout& layout) {
    FitPart part;
    if (FAILED(CreateParametricPart(element, at, x, y, nullptr, part, 0)) || !part) {
        Trace(u"ERRBREAK : ", __LINE__);
        return false;
    }
    layout.parts.Add(part);
    return true;
}

// Moves every section by the same shift (failures traced, the others still moved).
void ShiftSections(BendLayout& layout, const TmGeVector3d& shift) {
    const TmGeMatrix3d move = TmGeMatrix3d::translation(shift);
    for (INT i = 0; i < layout.parts.GetSize(); ++i)
        if (FAILED(layout.parts.GetAt(i)->transformBy(move)))
            Trace(u"ERRCONTINUE : ", __LINE__);
}

// A one-section bend: the section between the two legs' mitres, slid until its ends sit on
// both legs.
bool LayOutOneSection(IDBElement* element, AssembledBendSettings& bend, const TmGePoint3d& corner,
                      const TmGeVector3d& a, const TmGeVector3d& b, BendLayout& layout) {
    // With a = (-1,0,0) and b = (0,1,0), n is (0,0,-1) and the axis (0,0,1). The legs must not be
    // parallel, as their cross product gives the plane of the bend.
    const TmGeVector3d n = a.crossProduct(b).normal();
    const TmGeVector3d axis = -n;
    const double h = bend.outerDiameter / 2;
    // How far each mitre runs along the tube between its centre line and its wall: for a diameter
    // of 100 and an angle of 22.5 degrees, 50 * 0.4142 = 20.71.
    const double g = h * std::tan(bend.trimAngle1), e = h * std::tan(bend.trimAngle2);
    // A mitre plane halves the turn between the two tubes it joins, so the section's direction V
    // turns by twice the trim angle: 22.5 degrees gives V = (0.707, 0.707, 0) for the legs above.
    // W is square to V, towards the outer side.
    TmGeVector3d V = Turned(-a, 2 * bend.trimAngle1, axis);
    TmGeVector3d W = Turned(Turned(-a, M_PI / 2, n), 2 * bend.trimAngle1, axis);
    const BendPiece& piece = bend.sections.GetData()[0];
    // The section's origin lies on its axis, level with the start of the longer outer wall; the
    // axis meets the mitre plane g further on, and the shorter inner wall starts at 2g.
    TmGePoint3d u = corner - V * g;
    TmGePoint3d Q = u + V * (g + piece.length + e);
    TmGePoint3d crossing;
    // Both lines are laid V*g short of the true ones, through the corner and through the section's
    // far end. The common offset cancels in the difference, so the shift comes out right.
    if (!IntersectLines(u, u + b, Q, Q + a, crossing, kIntersectLines)) {
        Trace(u"ERRBREAK : ", __LINE__);
        return false;
    }
    // The shift runs along the incoming leg, so the start stays on that leg while the far end
    // comes onto the other. With the numbers above and an inner length of 100, Q is (85.36,
    // 85.36), the crossing (-14.64, 85.36) and the shift (-100, 0).
    const TmGeVector3d shift = crossing - Q;
    u += shift;
    // Adds the g left out of Q before, which puts it on the outgoing leg: (0, 100) in the example,
    // with the first plane's point at (-100, 0).
    Q += shift + V * g;
    if (!CreateSection(element, u, V, W, layout))
        return false;
    const FitPart& part = layout.parts.GetAt(0);
    // The steps stop at the first that fails, but the layout goes on with the section as it then
    // stands.
    if (!WriteSectionParameters(part, bend, piece) || FAILED(gpTmObjManager->updateObject(part)) ||
        FAILED(part->RefreshGeometry()))
        Trace(u"ERRCONTINUE : ", __LINE__);
    layout.plane1At = corner + shift;
    layout.plane2At = Q;
    layout.firstY = layout.lastY = W;
    return true;
}

// Several sections, each placed where the previous one's end plane leaves off, then slid as one
// so that the last one ends on the outgoing leg.
bool LayOutSections(IDBElement* element, AssembledBendSettings& bend, const TmGePoint3d& corner,
                    const TmGeVector3d& a, const TmGeVector3d& b, BendLayout& layout) {
    const TmGeVector3d n = a.crossProduct(b).normal();
    const TmGeVector3d axis = -n;
    const double D = bend.outerDiameter, h = D / 2;
    const double g = h * std::tan(bend.trimAngle1), e = h * std::tan(bend.trimAngle2);
    TmGeVector3d V = Turned(-a, 2 * bend.trimAngle1, axis);
    TmGeVector3d W = Turned(Turned(-a, M_PI / 2, n), 2 * bend.trimAngle1, axis);
    // The first section starts as in the one-section case; u, V and W then move on from section to
    // section, and the parts are made before the final shift is known.
    TmGePoint3d u = corner - V * g;
    const INT count = bend.sectionCount;
    for (INT j = 0; j < count; ++j) {
        const BendPiece& piece = bend.sections.GetData()[j];
        // The sections made so far stay in the layout on failure, and BuildAssembledBend removes
        // them.
        if (!CreateSection(element, u, V, W, layout))
            return false;
        if (j == 0)
            layout.firstY = W;
        layout.lastY = W;
        if (!WriteSectionParameters(layout.parts.GetAt(j), bend, piece))
            Trace(u"ERRCONTINUE : ", __LINE__);
        // Leaves u, V and W at the last section, whose far end is worked out from them below.
        if (j == count - 1)
            break;
        // P is on the inner side, level with the end of the outer wall, which is longer than the
        // inner one by D times both tangents. For D = 100, an inner length of 50 and two cuts of
        // 15 degrees, that is 53.59 + 50 = 103.59 along V.
        const TmGePoint3d P = u - W * h + V * ((std::tan(piece.endCut) + std::tan(piece.startCut)) * D + piece.length);
        // T is the outer wall's end, the point this section shares with the next one.
        const TmGePoint3d T = P + W * D;
        u += V * (IsZeroAngle(piece.startCut) ? piece.length : piece.length + h * std::tan(piece.startCut));
        if (!IsZeroAngle(piece.endCut)) {
            // The direction turns by twice the cut, and the origin is then set so that the next
            // section's outer wall starts at T. The two faces match when the next section's start
            // cut equals this end cut.
            V = Turned(V, 2 * piece.endCut, axis);
            W = Turned(W, 2 * piece.endCut, axis);
            u = u + (T - (u + W * h));
        }
    }
    const BendPiece& last = bend.sections.GetData()[count - 1];
    // The centre of the last section's end face: the full start mitre, the inner length and half
    // of the end mitre from u.
    const TmGePoint3d Q = u + V * (std::tan(last.startCut) * D + last.length + e);
    TmGePoint3d crossing;
    // The second line runs along the incoming leg, so the shift moves the sections along that leg
    // and the first one stays on it. With the corner at the origin and Q at (70, 120), the
    // crossing is (0, 120) and the shift (-70, 0).
    if (!IntersectLines(corner, corner + b, Q, Q + a, crossing, kIntersectLines)) {
        Trace(u"ERRBREAK : ", __LINE__);
        return false;
    }
    ShiftSections(layout, crossing - Q);
    layout.plane1At = corner + (crossing - Q);
    layout.plane2At = crossing;
    return true;
}

// The planes the two tubes are trimmed by, both normals pointing out of the bend.
void SetTrimmingPlanes(AssembledBendSettings& bend, const BendCorner& c, const BendLayout& layout) {
    // Needs the finished layout, since with sections the planes pass through its shifted points.
    const TmGeVector3d axis = -c.a.crossProduct(c.b).normal();
    const double a1 = bend.trimAngle1, a2 = bend.trimAngle2;
    if (bend.sectionCount == 0) {
        // Each normal points away from its own tube. For the right angle above and 45 degrees at
        // both tubes, they are (0.707, 0.707, 0) and its opposite, so the two planes coincide at
        // the corner. A zero angle takes the leg's direction itself, a square cut.
        bend.plane0 = TmGePlane(c.at, IsZeroAngle(a1) ? -c.a : -Turned(c.a, a1, axis));
        bend.plane1 = TmGePlane(c.at, IsZeroAngle(a2) ? -c.b : -Turned(c.b, -a2, axis));
        return;
    }
    // Turning the outward Y back by a right angle and the trim angle gives the mitre's normal,
    // halfway between the leg and the section: at 22.5 degrees the first is (0.924, 0.383, 0).
    bend.plane0 = TmGePlane(layout.plane1At, IsZeroAngle(a1) ? -c.a : -Turned(layout.firstY, -(a1 + M_PI / 2), axis));
    bend.plane1 = TmGePlane(layout.plane2At, IsZeroAngle(a2) ? -c.b : -Turned(layout.lastY, a2 + M_PI / 2, axis));
}

// The holder the sections are gathered in, named after the first free numbered file.
bool MakeBendHolder(AssembledBendSettings& bend, const BendCorner& c, const BendLayout& layout, trmWorkID& holderId) {
    TComQIPtr<ITmIface00000012> holder(gpTmObjManager->createObject(CLSID_TmSubAssemblyHolder).Get());
    if (!holder || FAILED(gpTmObjManager->appendObject(holder))) {
        Trace(u"ERRBREAK : ", __LINE__);
        return false;
    }
    // Handed out before the steps that may still fail, so that the caller can remove the holder.
    holderId = holder->getWorkID();
    for (INT i = 0; i < layout.parts.GetSize(); ++i)
        holder->components.Add(layout.parts.GetAt(i)->getWorkID());
    holder->setPointProperty(kPartPropertyOrigin, c.at);
    TrmStringW base, name, text;
    LoadResString(base, IDS_ASSEMBLED_BEND);
    // The host fills the native object of the sub-assembly through this address.
    static void* nativeHolder = nullptr;
    // The numbered name is used as it comes; without one the record's own name is taken and gets
    // its extension here.
    if (MakeNumberedFileName(base, u"iam", name))
        text.Format(u"\"%s\" pSubAsmCO:%p", name.GetString(), static_cast<void*>(&nativeHolder));
    else
        text.Format(u"\"%s.iam\" pSubAsmCO:%p", bend.subAssemblyName.GetString(), static_cast<void*>(&nativeHolder));
    TmParamList list;
    TmParamItem item;
    item.SetName(u"subasm");
    item.SetText(text);
    list.items.Add(item);
    // A fresh item, so that the point does not carry the text of the one before.
    item = TmParamItem();
    item.SetName(u"pntOrigin");
    item.SetPoint(c.at);
    list.items.Add(item);
    if (FAILED(holder->setParameters(list, 3))) {
        Trace(u"ERRBREAK : ", __LINE__);
        return false;
    }
    return true;
}

}  // namespace

// Decides what to build: the automatic placement takes the record as the dialog object solves
// it; a rebuild takes the given record's type; otherwise the user chooses in the dialog.
bool trmCmdPiping::ChooseBendConstruction(AssembledBendSettings& bend, const TmGePoint3d& corner,
                                          const TmGeVector3d& a, const TmGeVector3d& b, bool given, bool automatic) {
    AssembledBendDialog dialog;
    if (automatic) {
        if (!given) {
            bend.bendType = kBendTrimming;
            bend.sectionCount = 0;
        }
        // The dialog object serves as the solver without being run: the record goes in and comes
        // back worked out.
        dialog.SetParameters(bend, true);
        dialog.GetParameters(bend);
        return true;
    }
    const double angle = bend.overallAngle;
    INT sections = 0;
    double standardAngle = 0.0;
    const bool standard = dialog.GetStandardBend(dialog.FindStandardBend(angle, -1), standardAngle, sections);
    if (given) {
        // Kept before the record is cleared, as they decide which branch below restores it.
        const INT type = bend.bendType, count = bend.sectionCount;
        bend.sections.RemoveAll();
        bend.sectionCount = 0;
        if (type == kBendTrimming) {
            bend.sectionCount = count;
        } else if (type == kBendCustom && count == 1) {
            bend.sectionCount = 1;
        } else {
            // Whatever is neither a plain trimming nor a custom bend of one section is rebuilt as
            // the standard bend for the corner's present angle, and refused where the catalogue of
            // standard bends has none.
            if (!standard)
                return false;
            bend.bendType = kBendStandard;
            bend.sectionCount = sections;
        }
        dialog.SetParameters(bend, true);
        dialog.GetParameters(bend);
        return true;
    }
    bend.bendType = standard ? kBendStandard : kBendCustom;
    // Without a standard bend the dialog opens with two sections up to a right angle and three
    // beyond it: 90 degrees gives 2, 120 gives 3. The 1e-5 keeps a right angle with rounding noise
    // at two.
    bend.sectionCount = standard ? -1 : angle > M_PI / 2 + 1e-5 ? 3 : 2;
    dialog.SetParameters(bend, true);
    m_route.HighlightPoint(bend.pointId, true);
    const INT result = RunBendDialog(dialog, corner, a, b);
    // Taken off before the result is looked at, so a cancelled dialog leaves no highlight behind.
    m_route.HighlightPoint(bend.pointId, false);
    if (result != 1)
        return false;
    dialog.GetParameters(bend);
    return true;
}

// With more than one section the host lists the sub-assembly's occurrences: each section takes
// the occurrence that shows it, the bend the sub-assembly's own.
void trmCmdPiping::TieBendOccurrences(AssembledBendSettings& bend, const BendLayout& layout, trmWorkID& bendId) {
    TrmArray<TmOccurrence> occurrences;
    // One occurrence is expected per section and one for the bend. With any other count the ids
    // set by PlaceBendParts stand.
    if (!m_sketchGate || FAILED(m_sketchGate->listOccurrences(bendId, occurrences)) ||
        occurrences.GetSize() != bend.sectionCount + 1)
        return;
    for (INT i = 0; i < bend.sectionCount; ++i) {
        const FitPart& part = layout.parts.GetAt(i);
        for (INT k = 0; k < occurrences.GetSize(); ++k) {
            // Sections are matched by place, so this has to come after the shift has moved them to
            // their final origins.
            if (!occurrences.GetAt(k).origin.isEqualTo(part->origin))
                continue;
            bend.sections.ElementAt(i).partId = occurrences.GetAt(k).occurrenceId;
            bend.sections.ElementAt(i).secondId = occurrences.GetAt(k).partId;
            break;
        }
    }
    // The last occurrence replaces `bendId`, while the two calls below still need the holder's own
    // id.
    const trmWorkID holderId = bendId;
    bendId = occurrences.GetAt(occurrences.GetSize() - 1).occurrenceId;
    m_sketchGate->setSubAssemblyName(holderId, bend.subAssemblyName);
    m_sketchGate->tieFirstOccurrence(holderId);
}

// Builds the bend on a local record: the caller's `settings` are written in RecordBend alone, and
// so stay as they were when the choice is cancelled or a part fails.
bool trmCmdPiping::BuildAssembledBend(INT pointId, FittingPlacement* placement, AssembledBendSettings* settings,
                                      bool automatic) {
    ClearEditHistory();
    s_sizeMismatch = false;
    // The section element is loaded on first use and kept for later bends.
    if (!m_bendSection && m_catalogue.database)
        m_bendSection.Attach(m_catalogue.database->getElement(0, std::bit_cast<double>(kSectionElementBits),
                                                              kDbLoadFull));
    BendCorner c;
    if (!m_bendSection || !ReadCorner(m_route, pointId, c))
        return false;
    AssembledBendSettings bend;
    if (settings)
        bend = *settings;
    const PipelineSettings& pipeline = m_route.GetPipelineSettings();
    bend.pointId = pointId;
    bend.segmentId1 = c.ids[0];
    bend.segmentId2 = c.ids[1];
    bend.outerDiameter = bend.radiusMin = bend.tubeDiameter = pipeline.GetMainSize();
    bend.wallThickness = bend.tubeWallThickness = pipeline.s;
    // The shorter leg has to keep a least straight: legs of 500 and 300 with a minimum of 50 give
    // 250.
    bend.radiusMax = std::min(c.lengths[0], c.lengths[1]) - pipeline.minSegmentLength;
    bend.bendRadius = 1.5 * bend.outerDiameter;
    // Both directions lead away from the corner, so a straight run has 180 degrees between them
    // and a bend angle of 0; legs 60 degrees apart make a bend of 120.
    bend.overallAngle = M_PI - c.a.angleTo(c.b);
    if (!ChooseBendConstruction(bend, c.at, c.a, c.b, settings != nullptr, automatic))
        return false;
    BendLayout layout;
    trmWorkID bendId;
    if (!PlaceBendParts(bend, c, layout, bendId)) {
        // Nothing is recorded in the route yet at this point, so removing the new objects is
        // enough to undo the attempt.
        for (INT i = 0; i < layout.parts.GetSize(); ++i)
            gpTmObjManager->removeObject(layout.parts.GetAt(i)->getWorkID());
        if (!bendId.IsNull())
            gpTmObjManager->removeObject(bendId);
        return false;
    }
    RecordBend(bend, c, layout, bendId, placement, settings);
    return true;
}

// Lays out the sections (when there are any), the trimming planes and, for several sections,
// the sub-assembly; `bendId` is what has to go again should a step fail.
bool trmCmdPiping::PlaceBendParts(AssembledBendSettings& bend, const BendCorner& c, BendLayout& layout,
                                  trmWorkID& bendId) {
    const INT n = bend.sectionCount;
    if (n == 1 && !LayOutOneSection(m_bendSection, bend, c.at, c.a, c.b, layout))
        return false;
    if (n > 1 && !LayOutSections(m_bendSection, bend, c.at, c.a, c.b, layout))
        return false;
    // Comes after the layout, whose points and Y directions it reads, and runs without sections
    // too.
    SetTrimmingPlanes(bend, c, layout);
    for (INT i = 0; i < layout.parts.GetSize(); ++i) {
        const trmWorkID id = layout.parts.GetAt(i)->getWorkID();
        bend.sections.ElementAt(i).secondId = id;
        // A single section is itself the bend, so it gets no separate part id; several start with
        // their own ids, which TieBendOccurrences may replace.
        bend.sections.ElementAt(i).partId = n == 1 ? trmWorkID() : id;
    }
    if (n == 1)
        bendId = layout.parts.GetAt(0)->getWorkID();
    if (n > 1) {
        if (!MakeBendHolder(bend, c, layout, bendId))
            return false;
        TieBendOccurrences(bend, layout, bendId);
    }
    return true;
}

// With both `placement` and `settings` the results go back to the caller; otherwise, also with
// `settings` alone as the automatic build passes them, they are stored in the route and the tubes
// are trimmed. The part references, point bits and changed state are set either way.
void trmCmdPiping::RecordBend(AssembledBendSettings& bend, const BendCorner& c, const BendLayout& layout,
                              const trmWorkID& bendId, FittingPlacement* placement, AssembledBendSettings* settings) {
    const double h = bend.outerDiameter / 2;
    FittingPlacement made;
    made.objectId = bendId;
    made.category = kCategoryAssembledBend;
    made.pointId = bend.pointId;
    const TmGePoint3d ends[2] = {bend.plane0.pointOnPlane(), bend.plane1.pointOnPlane()};
    const TmGeVector3d directions[2] = {c.a, c.b};
    const double setBack[2] = {h * std::tan(bend.trimAngle1), h * std::tan(bend.trimAngle2)};
    for (INT i = 0; i < 2; ++i) {
        RoutePort& port = made.ports[i];
        // The port lies the mitre's set-back nearer the corner than the plane's point: from (-100,
        // 0, 0) with a = (-1, 0, 0) and 20.71 it comes to (-79.29, 0, 0).
        port.position = ends[i] - directions[i] * setBack[i];
        port.direction = directions[i];
        port.portDiameter = bend.outerDiameter;
        port.portSegmentId = c.ids[i];
    }
    bend.partId = bendId;
    // A plain mitre has no parts of its own: its `bendId` is null, and the point is marked as
    // trimming instead.
    if (bend.sectionCount > 0) {
        AddPartRef(m_route, bendId, kCategoryAssembledBend, bend.pointId);
        for (INT i = 0; i < layout.parts.GetSize(); ++i)
            AddPartRef(m_route, layout.parts.GetAt(i)->getWorkID(), kCategoryAssembledBend, bend.pointId);
    }
    SetPointBits(m_route, bend.pointId, bend.sectionCount > 0 ? kPointBendSections : kPointTrimming);
    if (placement && settings) {
        *settings = bend;
        *placement = made;
    } else {
        m_route.AddFittingPlacement(made);
        TrimTubeAtFitting(&bend, true);
        m_route.AddAssembledBend(bend);
        m_route.RefreshPointMarkers(true, true, 1);
        RemoveTubesAtPoint(bend.pointId);
    }
    m_route.GetHeader().state |= kRouteStatePartsChanged;
}

// The user's bend, with the corner shown in the model while the dialog runs.
INT trmCmdPiping::RunBendDialog(AssembledBendDialog& dialog, const TmGePoint3d& corner, const TmGeVector3d& a,
                                const TmGeVector3d& b) {
    dialog.SetPlacement(m_route.GetDrawContext(), corner, a, b);
    // Without a wizard the dialog runs with no parent window.
    return dialog.Run(m_wizard ? m_wizard->Window() : nullptr, nullptr);
}
