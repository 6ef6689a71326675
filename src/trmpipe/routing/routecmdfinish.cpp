// Finishing a run of the piping command: the settings changed in the wizard are applied to the
// parts along the route, a changed route that is already stored goes into the host sketch, the
// position is kept in the route header, and the build problems left are reported in the
// platform's notification list.
#include <algorithm>
#include <bit>

#include "fittings/fitpoint.h"
#include "fittings/jointdlg.h"
#include "pipe/pipevalues.h"
#include "resource.h"
#include "routecmd.h"
#include "route/routeobj.h"
#include "pipestartup.h"
#include "routesink.h"
#include "tmtyp/context.h"
#include "tmtyp/notificator.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/objmanager.h"

namespace {

constexpr double kTolerance = 1e-4;
constexpr UINT kKindChanged = 0x1;
constexpr UINT kKeyChanged = 0x2;
constexpr UINT kLimitChanged = 0x4;
constexpr UINT kSizeChanged = 0x8;
constexpr UINT kWallChanged = 0x10;
constexpr UINT kIntegersChanged = 0x20;
constexpr UINT kRederiveAll = 0x4C0;
constexpr UINT kRederive = 0x480;
constexpr UINT kCheckThroughPass = 0x400;
constexpr UINT kPartsPlaced = 0x200;
constexpr UINT kPartsErased = 0x800;
constexpr UINT kNoThroughPass = 0x8000000;
constexpr UINT kNotATube = 0x20000000;
constexpr UINT kSelectionStale = 0x40000000;
constexpr UINT kFirstProblemBit = 0x4000000;
constexpr INT kLevelInfo = 1;
constexpr INT kLevelError = 4;
constexpr INT kLevelGroup = -1;
constexpr INT kSettingsStep = 1;

// The catalogue's names of the categories the route analyses report.
struct CategoryText {
    INT code;
    LPCWSTR name;
};
constexpr CategoryText kCategoryTexts[] = {
    {2, u"Cross tees"}, {3, u"T-Joints"}, {4, u"90 Angles"},  {5, u"135 Angles"},
    {6, u"Adaptors"},   {25, u"Increasers"}, {26, u"Bends"}, {27, u"Virtual fitting (Breaking of pipes)"},
};

bool Differs(double a, double b) {
    return IsNotEqualTol(a, b, kTolerance);
}

}  // namespace

// A route of no line is no route: the wizard's OK is refused in words and the wizard stays, for
// the person to draw a line or to cancel. Stored, it would be a route nothing draws.
bool trmCmdPiping::RefusesRouteOfNoLine() {
    if (!m_route.GetGeometry().segments.IsEmpty())
        return false;
    TrmStringW text;
    LoadResString(text, IDS_ROUTE_HAS_NO_LINE);
    gpTmContext->showMessage(text);
    return true;
}

bool trmCmdPiping::FinishEditing() {
    bool ok = ApplySettingChanges();
    if (ok)
        ok = RebuildChangedRoute(false);
    if (ok)
        ok = ClearFittingKeyChange() && UpdateChangedParts();
    const bool problems = (m_route.GetHeader().state & ~(kFirstProblemBit - 1)) != 0;
    if (m_wizard)
        m_wizard->UpdateWarningButton();
    if (!ok || problems)
        ReportBuildProblems();
    RouteHeader& header = m_route.GetHeader();
    if (m_wizard)
        header.wizardPage = m_wizard->CurrentStep();
    header.activePointId = m_editState.currentIds[kCurrentPoint];
    header.activeSegmentId = m_editState.currentIds[kCurrentSegment];
    m_finishRequested = 1;
    m_commitRequested = 1;
    StopMonitor();
    return true;
}

HRESULT trmCmdPiping::CancelEditing() {
    m_finishRequested = 1;
    return StopMonitor();
}

HRESULT trmCmdPiping::StopMonitor() {
    return m_monitor ? m_monitor->abortInput() : S_FALSE;
}

bool trmCmdPiping::SaveSettingsSnapshot() {
    m_snapshot = m_route.GetPipelineSettings();
    m_snapshotKey = GetPipelineKey();
    return true;
}

bool trmCmdPiping::ApplySettingChanges() {
    UINT& state = m_route.GetHeader().state;
    const PipelineSettings& now = m_route.GetPipelineSettings();
    if (m_wizard && m_wizard->CurrentStep() == kSettingsStep) {
        if (state & kNotATube)
            return false;
        if (!IsLessTol(now.minBendRadius, m_bendRadius, kTolerance) || m_route.IsEmpty())
            m_bendRadius = now.minBendRadius;
    }
    const PipelineSettings& was = m_snapshot;
    if (now.kind != was.kind)
        state |= kKindChanged;
    if (now.IsTubeBlockNotEqual(was))
        state |= kIntegersChanged;
    if (std::bit_cast<ULONGLONG>(GetPipelineKey()) != std::bit_cast<ULONGLONG>(m_snapshotKey))
        state |= kKeyChanged;
    if (Differs(now.B, was.B))
        state |= kSizeChanged;
    if (Differs(now.s, was.s))
        state |= kWallChanged;
    if (Differs(now.l_min, was.l_min) || Differs(now.Lmax, was.Lmax) || Differs(now.minBendRadius, was.minBendRadius) ||
        Differs(now.minSegmentLength, was.minSegmentLength))
        state |= kLimitChanged;
    const bool drop = IsGreaterTol(was.minBendRadius, 0.0, kTolerance) && IsEqualTol(now.minBendRadius, 0.0, kTolerance);
    if (state & kKindChanged)
        state |= kRederiveAll;
    else if (state & (kLimitChanged | kSizeChanged | kIntegersChanged))
        state |= kRederive;
    if (state & kCheckThroughPass)
        state &= ~kNoThroughPass;
    if (!ApplySettingConsequences(drop))
        return false;
    return SaveSettingsSnapshot();
}

// The consequences of the change bits, each bit cleared once its consequence went through.
bool trmCmdPiping::ApplySettingConsequences(bool dropBends) {
    UINT& state = m_route.GetHeader().state;
    if (state & kKindChanged) {
        ClearEditHistory();
        // The parts of the old kind fit no fitting of the new one; they are built again.
        EraseRouteParts(false);
        // A kind without bends keeps the route joined: each bend gives way to its corner.
        if (dropBends)
            m_route.EraseArcSegments();
        state &= ~kKindChanged;
    }
    state &= ~kKeyChanged;
    if (state & kSizeChanged) {
        if (PipingFittings() && !PipingFittings()->ApplyNewDiameter(*this))
            return false;
        state &= ~kSizeChanged;
    }
    if (state & kWallChanged) {
        if (!ApplyParametersToFittings())
            return false;
        state &= ~kWallChanged;
    }
    if (state & kLimitChanged) {
        m_route.ResetPendingLists(m_selectionLists);
        state &= ~(kLimitChanged | kSelectionStale);
    }
    state &= ~kIntegersChanged;
    return true;
}

bool trmCmdPiping::RebuildChangedRoute(bool force) {
    UINT& state = m_route.GetHeader().state;
    const bool changed = (state & kRouteStateGeometryChanged) != 0;
    const bool stored = !m_route.GetHeader().objectId.IsNull();
    if (!changed && (!force || stored))
        return true;
    // A route opened in another session has lost its sketch but not its parts: the change goes
    // into a new sketch, so that they follow it.
    const bool built = m_route.HasReferences() || m_route.HasLinks();
    if (force || stored || built) {
        m_route.ResetPendingLists(m_selectionLists);
        if (FAILED(CommitToSketch()))
            return false;
    }
    state &= ~kRouteStateGeometryChanged;
    return true;
}

bool trmCmdPiping::ClearFittingKeyChange() {
    m_route.GetHeader().state &= ~kKeyChanged;
    return true;
}

bool trmCmdPiping::UpdateChangedParts() {
    UINT& state = m_route.GetHeader().state;
    if (!(state & (kPartsPlaced | kPartsErased)))
        return true;
    m_sketchBaseline = false;
    // Records a commit moved stand for the new ones too: refreshed once, they are both.
    if (m_newRecordsMoved) {
        m_route.RefreshPointFlags(m_sketchDiff.writtenPoints);
    } else {
        m_route.RefreshPointFlags(m_sketchDiff.newPoints);
        m_sketchDiff.writtenPoints = m_sketchDiff.newPoints;
    }
    state &= ~(kPartsPlaced | kPartsErased);
    return true;
}

// The lines that can be clicked go to the route reactor, which shows their parts. The route's
// earlier lines go first: the reactor forgets them, so a click on one would show nothing.
void trmCmdPiping::ReportBuildProblems() {
    m_problemItems.RemoveAll();
    if (gpTmNotificator && gRouteReactor.Get())
        gpTmNotificator->clearReactor(gRouteReactor.Get());
    for (const UINT bit : {0x80000000u, 0x40000000u, 0x20000000u, 0x10000000u, 0x8000000u, 0x4000000u})
        ReportBuildProblem(bit);
    if (!gRouteReactor.Get())
        return;
    gRouteReactor->ClearItems();
    for (INT i = 0; i < m_problemItems.GetSize(); ++i)
        gRouteReactor->AddItem(m_problemItems.GetAt(i));
}

ULONGLONG trmCmdPiping::Notify(const TrmStringW& text, INT level, ULONGLONG parent) {
    return gpTmNotificator ? gpTmNotificator->notify(text, level, parent, gRouteReactor.Get(), 0) : 0;
}

void trmCmdPiping::AddProblemItem(ULONGLONG handle, UINT bit, INT code, const trmWorkID& objectId) {
    RouteProblemItem item;
    item.word0 = handle;
    item.word1 = (static_cast<ULONGLONG>(static_cast<UINT>(code)) << 32) | bit;
    item.objectId = objectId;
    m_problemItems.Add(item);
}

// The text of a part: its name, or the text form of its id when the object is gone.
TrmStringW trmCmdPiping::PartText(const trmWorkID& objectId, bool idWhenGone) {
    ITmObject* object = gpTmObjManager ? gpTmObjManager->getObject(objectId) : nullptr;
    TrmStringW name;
    if (object && SUCCEEDED(GetObjectName(object, name)))
        return name;
    if (!idWhenGone)
        return TrmStringW();
    TrmStringW text;
    text.Format(u"%llX-%llX-%d", objectId.part1, objectId.part2, objectId.index);
    return text;
}

void trmCmdPiping::ReportBuildProblem(UINT bit) {
    const UINT state = m_route.GetHeader().state;
    if (!(state & bit))
        return;
    RouteProblemLists& problems = m_route.GetProblemParts();
    switch (bit) {
    case 0x80000000u: ReportDiameterProblems(); break;
    case kNotATube: Notify(ResString(IDS_NOT_A_TUBE), kLevelError, 0); break;
    case 0x10000000u: {
        const ULONGLONG header = Notify(ResString(IDS_MISPLACED_FITTINGS), kLevelError, 0);
        for (INT i = 0; i < problems.misplacedParts.GetSize(); ++i) {
            const RouteObjectEntry& part = problems.misplacedParts.GetData()[i];
            const TrmStringW name = PartText(part.objectId, false);
            if (name.IsEmpty())
                continue;
            AddProblemItem(Notify(name, kLevelError, header), bit, part.code, part.objectId);
        }
        break;
    }
    case kNoThroughPass: {
        const ULONGLONG header = Notify(ResString(IDS_NO_THROUGH_PASS), kLevelInfo, 0);
        for (INT i = 0; i < problems.blockedPoints.GetSize(); ++i) {
            TrmStringW line = ResString(IDS_NO_THROUGH_PASS_IN_CATEGORY);
            line += u" [";
            line += CategoryName(problems.blockedPoints.GetAt(i));
            line += u"].";
            Notify(line, kLevelInfo, header);
        }
        break;
    }
    case 0x4000000u: {
        const ULONGLONG header = Notify(ResString(IDS_LONG_TUBE_PATHS), kLevelInfo, 0);
        for (INT i = 0; i < problems.longPaths.GetSize(); ++i) {
            TrmStringW line = ResString(IDS_LONG_TUBE_PATH), number;
            number.Format(u" %d", i + 1);
            line += number;
            const ULONGLONG handle = Notify(line, kLevelInfo, header);
            AddProblemItem(handle, bit, 0, trmWorkID());
            m_problemItems.ElementAt(m_problemItems.GetSize() - 1).ids = problems.longPaths.GetAt(i);
        }
        break;
    }
    default: break;
    }
}

// One group line per category code under the header, however many of its parts are listed.
void trmCmdPiping::ReportDiameterProblems() {
    RouteProblemLists& problems = m_route.GetProblemParts();
    const ULONGLONG header = Notify(ResString(IDS_DIAMETER_NOT_SUPPORTED), kLevelError, 0);
    TrmArray<INT> codes;
    TrmArray<ULONGLONG> groups;
    for (const TrmArray<RouteObjectEntry>* list : {&problems.diameterFittings, &problems.diameterPortParts}) {
        for (INT i = 0; i < list->GetSize(); ++i) {
            const RouteObjectEntry& part = list->GetAt(i);
            INT at = -1;
            if (!codes.Find(part.code, at)) {
                at = codes.Add(part.code);
                groups.Add(Notify(CategoryName(part.code), kLevelGroup, header));
            }
            const ULONGLONG line = Notify(PartText(part.objectId, true), kLevelInfo, groups.GetAt(at));
            AddProblemItem(line, 0x80000000u, part.code, part.objectId);
        }
    }
}

// The name of a category in the pipeline settings, else its catalogue text.
TrmStringW trmCmdPiping::CategoryName(INT code) {
    const TrmArray<FittingCategory>& categories = m_route.GetPipelineSettings().categories;
    for (INT i = 0; i < categories.GetSize(); ++i)
        if (categories.GetAt(i).code == code)
            return categories.GetAt(i).name;
    TrmStringW text(u"Code");
    for (const CategoryText& known : kCategoryTexts)
        if (known.code == code) {
            text += u" = ";
            text += known.name;
        }
    return text;
}

// Whether the legs at the point hold the joint's gap; `at` is the point and `bound` the widest gap
// they hold. A joint at no straight point of two legs, or of no gap, is taken as held.
bool trmCmdPiping::JointGapHeld(INT pointId, const TubeJointParams& joint, TmGePoint3d& at, double& bound) {
    fitpoint::Legs legs;
    if (joint.gapLength <= 0 || !fitpoint::ReadLegs(m_route, pointId, legs) || legs.count != 2)
        return true;
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    TubeJointParams held = joint;
    SetJointBounds(held, settings.GetMainSize(), settings.s, std::min(legs.free[0], legs.free[1]),
                   settings.minSegmentLength);
    at = legs.at;
    bound = std::max(JointGapBound(held), 0.0);
    return JointValueOk(held, kJointRowGap);
}

// A joint's gap is held to its legs when it is typed; fittings placed next to it later take their
// part of a leg, and a gap that fitted before may leave the tube between shorter than Lmin or none
// at all. Each such joint is reported with the gap the legs now hold.
void trmCmdPiping::ReportJointGapsTheLegsCannotHold() {
    ULONGLONG header = 0;
    ForEachEntry(m_route.GetReferences().joints, [&](INT pointId, const TubeJointParams& stored) {
        TmGePoint3d at;
        double bound = 0;
        if (JointGapHeld(pointId, stored, at, bound))
            return;
        m_route.NamePoint(pointId);
        if (header == 0)
            header = Notify(ResString(IDS_JOINT_GAPS_NOT_HELD), kLevelError, 0);
        TrmStringW line;
        line.Format(ResString(IDS_JOINT_GAP_NOT_HELD), PointInWords(at).GetString(),
                    FormatNumberInWords(stored.gapLength).GetString(), FormatNumberInWords(bound).GetString());
        Notify(line, kLevelError, header);
    });
}

// The joints a build asked for that could not be built, most often for a gap wider than the legs
// there hold.
void trmCmdPiping::ReportJointsNotBuilt(UINT headerId, const std::vector<std::pair<INT, TubeJointParams>>& refused) {
    ULONGLONG header = 0;
    for (const auto& [pointId, joint] : refused) {
        TmRoutePoint point;
        if (!m_route.GetPoint(pointId, point))
            continue;
        m_route.NamePoint(pointId);
        if (header == 0)
            header = Notify(ResString(headerId), kLevelError, 0);
        TmGePoint3d at = point.Position();
        double bound = 0;
        TrmStringW line;
        if (JointGapHeld(pointId, joint, at, bound))
            line.Format(ResString(IDS_JOINT_AT_CUT_NOT_BUILT), PointInWords(at).GetString());
        else
            line.Format(ResString(IDS_JOINT_GAP_NOT_HELD), PointInWords(at).GetString(),
                        FormatNumberInWords(joint.gapLength).GetString(), FormatNumberInWords(bound).GetString());
        Notify(line, kLevelError, header);
    }
}
