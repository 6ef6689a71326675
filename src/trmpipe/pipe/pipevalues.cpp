// Checks of a single pipe's sizes set from outside its dialogs.
#include "pipevalues.h"

#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "commands.h"
#include "pipecheck.h"
#include "pipeexdata.h"
#include "pipetools.h"
#include "resource.h"
#include "route/routeobj.h"
#include "route/routestart.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parttransform.h"
#include "tmtyp/propertygrid.h"

namespace {

// Radii are compared at the tolerance the toolkit builds bends at.
constexpr double kRadiusTolerance = 1e-4;

// The sizes of the two pipes: the catalogue's (Dn, its wall s, its outside B, its cone D) and
// the ones the pipe is drawn with (rDn, its wall rW, its cone rD).
constexpr LPCWSTR kSizes[] = {u"Dn", u"s", u"B", u"D", u"rDn", u"rW", u"rD"};
constexpr LPCWSTR kDrawnDiameter = u"rDn";
// What the pipe sets itself: its kind (a pipe named otherwise is no pipe its tools know), the
// developed length of its path and its dialog's outcome.
// The parts its ends are joined to (rIOitem1, rIOitem2) are the pipe's own too: a pipe given
// others is one its dialogs no longer open.
constexpr LPCWSTR kOwnValues[] = {u"strTheName", u"strTheType", u"strTheSubType", u"rPipeLen",
                                  u"rEditResult", u"rIOitem1",   u"rIOitem2"};
// The sizes of the fittings a pipe joins (angles, tees, crosses: rDnE1.., rLE1..; nipples, nuts
// and rings: rDn): the pipe built on them takes their diameters.
constexpr LPCWSTR kFittingSizePrefixes[] = {u"rDnE", u"rLE"};
constexpr LPCWSTR kFittingDiameter = u"rDn";

struct SizePair {
    LPCWSTR first;
    LPCWSTR second;
};
// A wall and the diameter it must leave a bore in.
constexpr SizePair kWalls[] = {{u"s", u"Dn"}, {u"s", u"B"}, {u"rW", u"rDn"}};
// A cone's diameter and the pipe's diameter the cone widens from.
constexpr SizePair kCones[] = {{u"D", u"Dn"}, {u"rD", u"rDn"}};

bool Is(LPCWSTR name, LPCWSTR known) {
    return lstrcmpW(name, known) == 0;
}

bool IsSize(LPCWSTR name) {
    for (LPCWSTR size : kSizes) {
        if (Is(name, size))
            return true;
    }
    return false;
}

// A value of the pipe's own given another value.
bool ChangesOwnValue(const ITmIfaceEB98CA4F& part, const TmParamList& proposed) {
    for (INT i = 0; i < proposed.items.GetSize(); ++i) {
        const TmParamItem& item = proposed.items.GetData()[i];
        TmParamItem held;
        for (LPCWSTR own : kOwnValues) {
            if (Is(item.name, own) && part.parameters.Find(own, held) &&
                (held.kind == kTmParamText ? held.text != item.text : held.number != item.number))
                return true;
        }
    }
    return false;
}

bool HoldsValue(const ITmIfaceEB98CA4F& part, const TmParamItem& item) {
    TmParamItem held;
    return part.parameters.Find(item.name, held) && held.kind == item.kind && held.number == item.number;
}

}  // namespace

bool IsSinglePipe(const ITmIfaceEB98CA4F& part) {
    TmParamItem name;
    return part.parameters.Find(u"strTheName", name) &&
           (name.text == u"PipeWithExternalCone" || name.text == u"PipeWithInternalCone");
}

namespace {

TrmStringW Number(double value) {
    return FormatNumberInWords(value, u"%.10g");
}

// The proposed value as the person typed it in the property grid, else as the number it holds.
TrmStringW Quoted(const TmParamItem& item) {
    if (LPCWSTR typed = trm::TypedPropertyText(item.name))
        return TrmStringW(typed);
    return Number(item.number);
}

// The pipe's value of the name once the proposed values are in.
std::optional<double> Proposed(const ITmIfaceEB98CA4F& part, const TmParamList& proposed, LPCWSTR name) {
    TmParamItem item;
    if (proposed.Find(name, item) || part.parameters.Find(name, item))
        return item.number;
    return std::nullopt;
}

// The refusal of the proposed item, told with the reason and the value the pipe keeps.
HRESULT Refuse(const ITmIfaceEB98CA4F& part, const TmParamItem& item, const TrmStringW& reason) {
    TmParamItem kept;
    part.parameters.Find(item.name, kept);
    TrmStringW message;
    message.Format(ResString(IDS_PIPE_VALUE_REFUSED), item.name.GetString(), Quoted(item).GetString(),
                   reason.GetString(), Number(kept.number).GetString());
    gpTmContext->showMessage(message, MB_ICONWARNING);
    return E_INVALIDARG;
}

TrmStringW Reason(UINT id, LPCWSTR first, double firstValue, LPCWSTR second, double secondValue) {
    TrmStringW reason;
    reason.Format(ResString(id), first, Number(firstValue).GetString(), second, Number(secondValue).GetString());
    return reason;
}

// The proposed item of the pair, when one of them is proposed: the one the refusal names.
const TmParamItem* ProposedOf(const TmParamList& proposed, const SizePair& pair) {
    for (INT i = 0; i < proposed.items.GetSize(); ++i) {
        const TmParamItem& item = proposed.items.GetData()[i];
        if (Is(item.name, pair.first) || Is(item.name, pair.second))
            return &item;
    }
    return nullptr;
}

HRESULT CheckRange(const ITmIfaceEB98CA4F& part, const TmParamItem& item) {
    if (IsPipeSize(item.number))
        return S_OK;
    TrmStringW reason;
    reason.Format(ResString(IDS_PIPE_SIZE_RANGE), Number(kLargestPipeSize).GetString());
    return Refuse(part, item, reason);
}

// Each pair with a member proposed and both known holds: the wall below half its diameter
// (walls), the cone not narrower than the pipe (cones).
HRESULT CheckPairs(const ITmIfaceEB98CA4F& part, const TmParamList& proposed) {
    for (bool walls : {true, false}) {
        for (const SizePair& pair : walls ? std::span<const SizePair>(kWalls) : std::span<const SizePair>(kCones)) {
            const TmParamItem* item = ProposedOf(proposed, pair);
            const std::optional<double> first = Proposed(part, proposed, pair.first);
            const std::optional<double> second = Proposed(part, proposed, pair.second);
            if (!item || !first || !second)
                continue;
            const bool holds = walls ? 2 * *first < *second : *first >= *second;
            if (!holds)
                return Refuse(part, *item,
                              Reason(walls ? IDS_PIPE_WALL_NO_BORE : IDS_PIPE_CONE_NARROW, pair.first, *first,
                                     pair.second, *second));
        }
    }
    return S_OK;
}

// A pipe whose path record does not read cannot be edited: its double click names the damaged
// record, and so does the grid, which would otherwise size a pipe whose path it cannot check.
// A record of the first version keeps no path to read.
HRESULT CheckPathRecord(ITmIfaceEB98CA4F& part, const TmParamItem& item) {
    if (part.exData.GetSize() == 0)
        return S_OK;
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(PipePart(&part)));
    INT version = -1;
    bool reads = tools->m_pExDataMgr &&
                 tools->m_pExDataMgr->SetExDataPtr(part.exData, kExDataDetectLayout) == S_OK &&
                 tools->m_pExDataMgr->GetVersion(version) == S_OK;
    if (reads && version != 1) {
        tools->InitCoordSystem();
        reads = FAILED(tools->LoadPipeParameters(0.0, 0.0, 0.0)) || SUCCEEDED(tools->ReadPath());
    }
    return reads ? S_OK : Refuse(part, item, ResString(IDS_PIPE_RECORD_DAMAGED));
}

// A diameter the pipe's bends are too tight for: every bend of its path keeps at least the
// least radius a pipe of that diameter bends at.
HRESULT CheckBends(ITmIfaceEB98CA4F& part, const TmParamList& proposed) {
    TmParamItem diameter;
    if (!proposed.Find(kDrawnDiameter, diameter) || part.exData.GetSize() == 0)
        return S_OK;
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(PipePart(&part)));
    tools->InitCoordSystem();
    // A path that cannot be read has no bends to keep.
    if (FAILED(tools->LoadPipeParameters(diameter.number)) || FAILED(tools->ReadPath()))
        return S_OK;
    double tightest = 0;
    const auto take = [&tightest](double radius) {
        if (radius > 0 && (tightest == 0 || radius < tightest))
            tightest = radius;
    };
    for (INT i = 0; i < tools->m_PathM2.GetSize(); ++i)
        take(tools->m_PathM2.GetData()[i].radius);
    for (INT i = 0; i < tools->m_PathM1.GetSize(); ++i)
        take(tools->m_PathM1.GetData()[i].radius);
    const double least = tools->m_MinBendRadius;
    if (tightest == 0 || tightest >= least - kRadiusTolerance)
        return S_OK;
    TrmStringW reason;
    reason.Format(ResString(IDS_PIPE_BEND_TOO_TIGHT), Number(tightest).GetString(),
                  Number(diameter.number).GetString(), Number(least).GetString());
    return Refuse(part, diameter, reason);
}

bool IsFittingSize(LPCWSTR name) {
    if (Is(name, kFittingDiameter))
        return true;
    for (LPCWSTR prefix : kFittingSizePrefixes) {
        const std::u16string_view text(name), start(prefix);
        if (text.size() > start.size() && text.substr(0, start.size()) == start)
            return true;
    }
    return false;
}

HRESULT RefuseFittingSize(const ITmIfaceEB98CA4F& part, const TmParamItem& item) {
    TmParamItem kept, kind;
    part.parameters.Find(item.name, kept);
    part.parameters.Find(u"strTheName", kind);
    TrmStringW reason, message;
    reason.Format(ResString(IDS_FITTING_SIZE_RANGE), Number(kLargestPipeSize).GetString());
    message.Format(ResString(IDS_FITTING_VALUE_REFUSED), kind.text.GetString(), item.name.GetString(),
                   Quoted(item).GetString(), reason.GetString(), Number(kept.number).GetString());
    gpTmContext->showMessage(message, MB_ICONWARNING);
    return E_INVALIDARG;
}

// A part a route lays along its lines (a tube, a fitting) keeps its place: moved by hand it
// would no longer meet the route's other parts, while the route still holds it where it was.
// The piping command places the parts of its own route.
HRESULT KeepRoutePartInPlace(ITmIfaceEB98CA4F& part) {
    if (IsPipingCommandRunning())
        return S_FALSE;
    ITmObject* route = RouteLayingPart(part.getWorkID());
    if (!route)
        return S_FALSE;
    const TmObjectPart* own = part.platformPart();
    const TmObjectPart* routes = route->platformPart();
    TrmStringW message;
    message.Format(ResString(IDS_ROUTE_PART_KEEPS_PLACE), part.name.GetString(), own ? own->number() : 0,
                   routes ? routes->number() : 0);
    gpTmContext->showMessage(message, MB_ICONWARNING);
    return E_ACCESSDENIED;
}

bool IsTransform(LPCWSTR event) {
    return event && Is(event, u"Transform");
}

INT NumberOf(ITmObject& object) {
    const TmObjectPart* own = object.platformPart();
    return own ? own->number() : 0;
}

// A pipe's end joined to a part keeps to that part's port: moved alone, the pipe would take the
// end off the port it is still joined at. Moving the part moves the pipe's joined end with it. A
// pipe joined at both ends is refused naming both parts.
HRESULT KeepJoinedPipeInPlace(ITmIfaceEB98CA4F& pipe) {
    if (!IsSinglePipe(pipe))
        return S_FALSE;
    TrmStringW partName[2];
    INT partNumber[2] = {0, 0};
    bool joinedAt[2] = {false, false};
    for (const bool atEnd : {false, true}) {
        TmParamItem port;
        trmWorkID partId;
        if (!JoinedPort(pipe, atEnd, port, partId))
            continue;
        ITmObject* joined = gpTmObjManager->getObject(partId);
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(joined);
        joinedAt[atEnd] = true;
        partName[atEnd] = part ? part->name : TrmStringW();
        partNumber[atEnd] = NumberOf(*joined);
    }
    if (!joinedAt[0] && !joinedAt[1])
        return S_FALSE;
    TrmStringW message;
    if (joinedAt[0] && joinedAt[1])
        message.Format(ResString(IDS_PIPE_BOTH_JOINED_KEEP_PLACE), pipe.name.GetString(), NumberOf(pipe),
                       partName[0].GetString(), partNumber[0], partName[1].GetString(), partNumber[1]);
    else
        message.Format(ResString(joinedAt[1] ? IDS_PIPE_END_JOINED_KEEPS_PLACE : IDS_PIPE_START_JOINED_KEEPS_PLACE),
                       pipe.name.GetString(), NumberOf(pipe), partName[joinedAt[1]].GetString(),
                       partNumber[joinedAt[1]]);
    gpTmContext->showMessage(message, MB_ICONWARNING);
    return E_ACCESSDENIED;
}

// A copy of a joined pipe lies off the ports the original is joined at, and a port joins one
// pipe: the copy's ends are free.
HRESULT FreeCopiedPipe(ITmIfaceEB98CA4F& pipe) {
    if (!IsSinglePipe(pipe))
        return S_FALSE;
    pipe.releaseConnections();
    for (LPCWSTR joinedPort : {u"rIOitem1", u"rIOitem2"}) {
        INT index = -1;
        if (pipe.parameters.FindIndex(index, joinedPort))
            pipe.parameters.items.RemoveAt(index);
    }
    return S_OK;
}

// The kit parts at the pipe's ends: the nipples fitted to it, the internal-cone nipples its ends
// are joined to, and the rings and nuts on those.
std::vector<ITmIfaceEB98CA4F*> KitsAtEnds(ITmIfaceEB98CA4F& pipe) {
    std::vector<ITmIfaceEB98CA4F*> kits;
    std::vector<ITmIfaceEB98CA4F*> near = DependentParts(pipe);
    for (INT i = 0; i < pipe.links.GetSize(); ++i) {
        if (auto* linked = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(pipe.links.GetData()[i])))
            near.push_back(linked);
    }
    for (ITmIfaceEB98CA4F* each : near) {
        if (IsKitPart(*each) && PipeFittedWith(*each) == &pipe)
            kits.push_back(each);
    }
    return kits;
}

// A pipe carrying a nipple at an end that is joined nowhere (its part erased), or joined to an
// internal-cone nipple, keeps its place as a joined one does: moved alone, it would leave the
// nipple off its end.
HRESULT KeepFittedPipeInPlace(ITmIfaceEB98CA4F& pipe) {
    const std::vector<ITmIfaceEB98CA4F*> fittings = KitsAtEnds(pipe);
    if (fittings.empty())
        return S_FALSE;
    TrmStringW message;
    message.Format(ResString(IDS_PIPE_FITTED_KEEPS_PLACE), pipe.name.GetString(), NumberOf(pipe),
                   fittings[0]->name.GetString(), NumberOf(*fittings[0]));
    gpTmContext->showMessage(message, MB_ICONWARNING);
    return E_ACCESSDENIED;
}

// Set while the fittings at a pipe's end are taken along with it: their own move is then no
// move of the person's.
bool gFittingsFollow = false;

// A nipple or nut sits on the end of the pipe it is fitted to: moved alone it would leave that
// end, so the move is refused in words, as a joined pipe's is. It moves with the pipe's end.
HRESULT KeepFittingOnPipeEnd(ITmIfaceEB98CA4F& fitting) {
    // A copy not yet in a document is no fitting of the pipe (it is freed once it is in).
    ITmIfaceEB98CA4F* pipe = gFittingsFollow || !fitting.platformPart() ? nullptr : PipeFittedWith(fitting);
    if (!pipe)
        return S_FALSE;
    TrmStringW message;
    message.Format(ResString(IDS_FITTING_KEEPS_PIPE_END), fitting.name.GetString(), NumberOf(fitting),
                   pipe->name.GetString(), NumberOf(*pipe));
    gpTmContext->showMessage(message, MB_ICONWARNING);
    return E_ACCESSDENIED;
}

// A copy of a nipple, a ring or a nut lies where no pipe's end and no port is: it is fitted to
// nothing, and no part's move takes it along.
HRESULT FreeCopiedFitting(ITmIfaceEB98CA4F& fitting) {
    if (fitting.links.GetSize() == 0)
        return S_FALSE;
    fitting.releaseConnections();
    return S_OK;
}

// Moves the fitting and the fittings on it by the matrix, as the pipe's end moved.
void TakeAlong(ITmIfaceEB98CA4F& fitting, const TmGeMatrix3d& matrix) {
    const std::vector<ITmIfaceEB98CA4F*> on = FittingsOn(fitting);
    fitting.TransformBy(matrix);
    for (ITmIfaceEB98CA4F* each : on)
        TakeAlong(*each, matrix);
}

// Only a person's move is refused for the pipes joined to the part: the route moves and removes its
// own fittings and tubes, and threads its tubes after them.
HRESULT KeepPartForJoinedPipes(ITmIfaceEB98CA4F& part, const TmGeMatrix3d& move) {
    return IsPipingCommandRunning() ? S_FALSE : KeepPartWherePipesCannotFollow(part, move);
}

// The platform moves the part's origin and axes; the pipe's ends, kept in parameters of its own,
// move along, so that the redraw after the move finds its end where the moved path ends (a pipe
// taken back onto the drawing's plane got a raised end's chain built to its old height), and a
// part joined at its start tells it where that start went.
void MoveEndsAlong(ITmIfaceEB98CA4F& pipe, const TmGeMatrix3d& move) {
    TmParamItem point, direction;
    if (pipe.parameters.Find(u"pntEnd", point) && pipe.parameters.Find(u"vecEnd", direction) &&
        !direction.vector.isZeroLength())
        SetPipeEndParams(pipe, point.point.transformBy(move), direction.vector.transformBy(move));
    if (pipe.parameters.Find(u"pntStart", point) && pipe.parameters.Find(u"vecStart", direction))
        SetPipeStartParams(pipe, TmGePoint3d(pipe.origin).transformBy(move), TmGeVector3d(pipe.xAxis).transformBy(move));
}


// A copy of a pipe whose bend an older build left broken would be one more damaged pipe: it is
// refused, naming the bend as the document's check names it.
HRESULT KeepBrokenBendUncopied(ITmIfaceEB98CA4F& pipe) {
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(PipePart(&pipe)));
    if (!KeptInDrawingPlane(tools->m_Version))
        return S_FALSE;
    tools->InitCoordSystem();
    BrokenBend bend;
    if (FAILED(tools->LoadPipeParameters()) || FAILED(tools->ReadPath()) || !FindBrokenBend(*tools, bend))
        return S_FALSE;
    TrmStringW message;
    message.Format(ResString(IDS_PIPE_COPY_OF_BROKEN_BEND), pipe.name.GetString(), bend.number,
                   PointInWords(bend.start).GetString(), PointInWords(bend.end).GetString(),
                   Number(bend.radius).GetString(), PointInWords(bend.centre).GetString());
    gpTmContext->showMessage(message, MB_ICONWARNING);
    return E_ACCESSDENIED;
}

// A copy not yet in a document has no place of its own to keep (its joins are dropped once it is
// in): only the drawing's plane holds it, and a broken bend is not copied.
HRESULT TransformedPipe(ITmIfaceEB98CA4F& pipe, const TmParamList* list) {
    if (pipe.platformPart()) {
        const HRESULT route = KeepRoutePartInPlace(pipe);
        HRESULT kept = route == S_FALSE ? KeepJoinedPipeInPlace(pipe) : route;
        if (kept == S_FALSE && IsSinglePipe(pipe))
            kept = KeepFittedPipeInPlace(pipe);
        if (kept != S_FALSE)
            return kept;
    }
    TmGeMatrix3d move;
    if (!IsSinglePipe(pipe) || !trm::TransformOf(list, move))
        return S_FALSE;
    if (!pipe.platformPart()) {
        if (const HRESULT bends = KeepBrokenBendUncopied(pipe); bends != S_FALSE)
            return bends;
    }
    const HRESULT plane = KeepPipeInDrawingPlane(pipe, move);
    const HRESULT kept = plane == S_FALSE ? KeepPartForJoinedPipes(pipe, move) : plane;
    if (kept == S_FALSE)
        MoveEndsAlong(pipe, move);
    return kept;
}

// The internal-cone nipples seated on a fitting's ports, with their rings and nuts, go with the
// fitting; each pipe joined to such a nipple then follows it, as one joined to the port does.
void TakeSeatedKitsAlong(ITmIfaceEB98CA4F& part, const TmGeMatrix3d& move) {
    const bool following = gFittingsFollow;
    gFittingsFollow = true;
    for (ITmIfaceEB98CA4F* kit : FittingsOn(part))
        TakeAlong(*kit, move);
    gFittingsFollow = following;
}

HRESULT TransformedFitting(ITmIfaceEB98CA4F& part, const TmParamList* list) {
    if (!part.platformPart())
        return S_FALSE;
    HRESULT route = KeepRoutePartInPlace(part);
    if (route == S_FALSE && IsKitPart(part))
        route = KeepFittingOnPipeEnd(part);
    TmGeMatrix3d move;
    if (route != S_FALSE || !trm::TransformOf(list, move))
        return route;
    const HRESULT kept = KeepPartForJoinedPipes(part, move);
    // A kit part takes its own rings and nuts along where it is itself taken along.
    if (kept == S_FALSE && !IsKitPart(part))
        TakeSeatedKitsAlong(part, move);
    return kept;
}

}  // namespace

TrmStringW PointInWords(const TmGePoint3d& point, LPCWSTR format) {
    TrmStringW text;
    text.Format(ResString(IDS_POINT_IN_WORDS), FormatNumberInWords(point.x, format).GetString(),
                FormatNumberInWords(point.y, format).GetString(), FormatNumberInWords(point.z, format).GetString());
    return text;
}

bool IsKitPart(const ITmIfaceEB98CA4F& part) {
    return part.behaviour == u"kit";
}

std::vector<ITmIfaceEB98CA4F*> FittingsOn(ITmIfaceEB98CA4F& part) {
    std::vector<ITmIfaceEB98CA4F*> fittings;
    for (ITmIfaceEB98CA4F* fitting : DependentParts(part)) {
        if (IsKitPart(*fitting) && fitting->links.GetSize() > 0 && fitting->links.GetData()[0] == part.getWorkID())
            fittings.push_back(fitting);
    }
    return fittings;
}

namespace {

// The pipe whose end is joined to the kit part: an internal-cone nipple sits on the port of the
// part at the pipe's end, and the pipe's end is joined to the nipple.
ITmIfaceEB98CA4F* PipeJoinedTo(ITmIfaceEB98CA4F& kit) {
    for (ITmIfaceEB98CA4F* each : DependentParts(kit)) {
        if (!IsSinglePipe(*each))
            continue;
        for (INT i = 0; i < each->links.GetSize() && i < 2; ++i) {
            if (each->links.GetData()[i] == kit.getWorkID())
                return each;
        }
    }
    return nullptr;
}

// The pipe joined at a port of the part whose end the kit part sits on: a ring or a nut left on
// the port once its internal-cone nipple was erased.
ITmIfaceEB98CA4F* PipeJoinedAtPortUnder(const ITmIfaceEB98CA4F& kit, ITmIfaceEB98CA4F& part) {
    for (ITmIfaceEB98CA4F* each : DependentParts(part)) {
        if (!IsSinglePipe(*each))
            continue;
        for (const bool atEnd : {false, true}) {
            TmParamItem port;
            trmWorkID partId;
            TmGePoint3d point;
            TmGeVector3d direction;
            if (!JoinedPort(*each, atEnd, port, partId) || !(partId == part.getWorkID()))
                continue;
            PipeEndPlace(*each, atEnd, point, direction);
            if (SitsOnEnd(kit, point, direction))
                return each;
        }
    }
    return nullptr;
}

// A fitting has four ports at most.
constexpr INT kMostPorts = 4;

// The work point ("WP<n>") of the part nearest the point: the port a kit part sits on; 0 for a
// part with no port.
INT NearestPort(const ITmIfaceEB98CA4F& part, const TmGePoint3d& point) {
    INT nearest = 0;
    double best = 0;
    for (INT number = 1; number <= kMostPorts; ++number) {
        TmParamItem port;
        TrmStringW name;
        name.Format(u"WP%d", number);
        if (!part.parameters.Find(name, port) || port.kind != kTmParamPointVector)
            continue;
        const double distance = point.distanceTo(port.point);
        if (nearest == 0 || distance < best) {
            nearest = number;
            best = distance;
        }
    }
    return nearest;
}

// The part's link to `from` made a link to `to`, its dependents following.
void Relink(ITmIfaceEB98CA4F& part, const trmWorkID& from, const trmWorkID& to) {
    trmWorkIDArray links = part.links;
    for (INT i = 0; i < links.GetSize(); ++i) {
        if (links.GetData()[i] == from)
            links.GetData()[i] = to;
    }
    part.setLinkedIds(links);
}

// The pipe's end joined to the internal-cone nipple is joined to the port of the part the nipple
// sat on, as an external-cone pipe's end is joined there.
void JoinAtPortUnder(ITmIfaceEB98CA4F& pipe, ITmIfaceEB98CA4F& nipple, ITmIfaceEB98CA4F& under) {
    const INT port = NearestPort(under, nipple.origin);
    if (port == 0)
        return;
    for (INT i = 0; i < pipe.links.GetSize() && i < 2; ++i) {
        if (!(pipe.links.GetData()[i] == nipple.getWorkID()))
            continue;
        TmParamItem item;
        item.SetName(i == 0 ? u"rIOitem1" : u"rIOitem2");
        item.SetDouble(port);
        pipe.setParam(item);
    }
    Relink(pipe, nipple.getWorkID(), under.getWorkID());
}

}  // namespace

void HandOverErasedKit(const trmWorkID& id) {
    auto* kit = IsPipingCommandRunning() ? nullptr : dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(id));
    if (!kit || !IsKitPart(*kit) || kit->links.GetSize() == 0 || kit->links.GetData()[0].IsNull())
        return;
    auto* under = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(kit->links.GetData()[0]));
    if (!under)
        return;
    if (ITmIfaceEB98CA4F* pipe = PipeJoinedTo(*kit))
        JoinAtPortUnder(*pipe, *kit, *under);
    for (ITmIfaceEB98CA4F* on : FittingsOn(*kit))
        Relink(*on, id, under->getWorkID());
}

ITmIfaceEB98CA4F* PipeFittedWith(const ITmIfaceEB98CA4F& fitting) {
    // The walk reads the parts; the pipe found is handed out to be moved or named.
    ITmIfaceEB98CA4F* part = const_cast<ITmIfaceEB98CA4F*>(&fitting);
    // A nut sits on a ring or a nipple, a ring on a nipple, and the nipple on the pipe's end (an
    // external cone's is fitted to the pipe, an internal cone's is where the pipe is joined): a
    // chain of a few kit parts at most.
    for (INT depth = 0; depth < 4 && part && IsKitPart(*part); ++depth) {
        if (ITmIfaceEB98CA4F* joined = PipeJoinedTo(*part))
            return joined;
        if (part->links.GetSize() == 0)
            return nullptr;
        const trmWorkID& to = part->links.GetData()[0];
        part = to.IsNull() ? nullptr : dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(to));
        if (part && IsSinglePipe(*part))
            return part;
        if (part && !IsKitPart(*part))
            return PipeJoinedAtPortUnder(fitting, *part);
    }
    return nullptr;
}

bool SitsOnEnd(const ITmIfaceEB98CA4F& fitting, const TmGePoint3d& point, const TmGeVector3d& direction) {
    const TmGeVector3d offset = fitting.origin - point;
    if (direction.isZeroLength())
        return offset.length() <= kFittingOnEnd;
    const TmGeVector3d axis = direction.normal();
    return (offset - axis * offset.dotProduct(axis)).length() <= kFittingOnEnd;
}

void PipeEndPlace(const ITmIfaceEB98CA4F& pipe, bool atEnd, TmGePoint3d& point, TmGeVector3d& direction) {
    point = pipe.origin;
    direction = pipe.xAxis;
    TmParamItem end, endDirection;
    if (atEnd && pipe.parameters.Find(u"pntEnd", end) && pipe.parameters.Find(u"vecEnd", endDirection)) {
        point = end.point;
        direction = endDirection.vector;
    }
}

void TakeFittingsAlong(ITmIfaceEB98CA4F& pipe, const TmGePoint3d& from, const TmGeVector3d& fromDirection,
                       const TmGePoint3d& to, const TmGeVector3d& toDirection) {
    const TmGeVector3d fromY = fromDirection.perpVector(), toY = toDirection.perpVector();
    const TmGeMatrix3d matrix =
        TmGeMatrix3d::alignCoordSys(from, fromDirection, fromY, fromDirection.crossProduct(fromY), to, toDirection,
                                    toY, toDirection.crossProduct(toY));
    const bool following = gFittingsFollow;
    gFittingsFollow = true;
    for (ITmIfaceEB98CA4F* fitting : FittingsOnEnd(pipe, from, fromDirection))
        TakeAlong(*fitting, matrix);
    gFittingsFollow = following;
}

std::vector<ITmIfaceEB98CA4F*> FittingsOnEnd(ITmIfaceEB98CA4F& pipe, const TmGePoint3d& point,
                                             const TmGeVector3d& direction) {
    std::vector<ITmIfaceEB98CA4F*> fittings = FittingsOn(pipe);
    std::erase_if(fittings, [&](ITmIfaceEB98CA4F* fitting) { return !SitsOnEnd(*fitting, point, direction); });
    return fittings;
}

void RefitFitting(ITmIfaceEB98CA4F& fitting, const trmWorkID& from, const trmWorkID& to) {
    Relink(fitting, from, to);
}

int PipeResetPathEndWithFittings(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra) {
    PipePart pipe(objectId ? gpTmObjManager->getObject(*objectId) : nullptr);
    const INT which = count && *count > 0 && items && *items ? static_cast<INT>((*items)[0].number) : 0;
    TmGePoint3d from, to;
    TmGeVector3d fromDirection, toDirection;
    if (pipe)
        PipeEndPlace(*pipe, which == 2, from, fromDirection);
    const int result = PipeResetPathEnd(count, items, objectId, extra);
    // Handled (1): the end was refitted to its part's port, and its nipple and nut go with it.
    if (!pipe || (which != 1 && which != 2) || result != 1)
        return result;
    PipeEndPlace(*pipe, which == 2, to, toDirection);
    TakeFittingsAlong(*pipe, from, fromDirection, to, toDirection);
    return result;
}

namespace {

// The parameters the part's element gives a new part of its kind, read from its script.
bool ElementParameters(double key, TmParamList& parameters) {
    TComPtr<ITmDatabase> database;
    database.p = gpTmContext ? gpTmContext->getDatabase() : nullptr;
    TObjPtr<IDBElement> element;
    if (database)
        element.Attach(database->getElement(0, key, kDbLoadFull));
    TrmStringW script, behaviour;
    return element.p && SUCCEEDED(element->getScript(script)) && trm::ParsePartScript(script, parameters, behaviour);
}

// Older builds gave an internal-cone kit's nipple, ring and nut the pipe's texts with its sizes
// (strTheName "PipeWithInternalCone"), so that everything reading a part's kind took them for
// pipes. Read from its file, such a part gets its own element's texts back, and the person is
// told which part was mended and what it had been named.
HRESULT RepairKitKind(ITmIfaceEB98CA4F& part) {
    TmParamList own;
    TmParamItem name;
    if (!part.parameters.Find(u"strTheName", name) || !ElementParameters(part.elementKey, own))
        return S_FALSE;
    bool repaired = false;
    for (INT i = 0; i < own.items.GetSize(); ++i) {
        const TmParamItem& text = own.items.GetData()[i];
        INT index = -1;
        if (text.kind != kTmParamText || !part.parameters.FindIndex(index, text.name.GetString()) ||
            part.parameters.items.GetData()[index].text == text.text)
            continue;
        part.parameters.items.ElementAt(index).text = text.text;
        repaired = true;
    }
    if (!repaired)
        return S_FALSE;
    TmParamItem kind;
    part.parameters.Find(u"strTheName", kind);
    TrmStringW message;
    message.Format(ResString(IDS_KIT_READ_AS_OWN_KIND), part.name.GetString(), NumberOf(part), name.text.GetString(),
                   kind.text.GetString());
    gpTmContext->showMessage(message, MB_ICONWARNING);
    return S_FALSE;
}

}  // namespace

HRESULT FittingSizeBehaviour(ITmIfaceEB98CA4F& part, LPCWSTR event, TmParamList* list) {
    if (IsTransform(event))
        return TransformedFitting(part, list);
    if (event && Is(event, u"Read") && IsKitPart(part))
        return RepairKitKind(part);
    if (event && Is(event, u"Copied") && IsKitPart(part))
        return FreeCopiedFitting(part);
    if (!event || !list || !Is(event, u"SetParameters"))
        return S_FALSE;
    for (INT i = 0; i < list->items.GetSize(); ++i) {
        const TmParamItem& item = list->items.GetData()[i];
        if (item.kind != kTmParamNumber || !IsFittingSize(item.name))
            continue;
        if (!IsPipeSize(item.number))
            return RefuseFittingSize(part, item);
    }
    return S_FALSE;
}

HRESULT PipeSizeBehaviour(ITmIfaceEB98CA4F& part, LPCWSTR event, TmParamList* list) {
    if (!event || !list || !Is(event, u"SetParameters") || !IsSinglePipe(part))
        return S_FALSE;
    const TmParamItem* sizes = nullptr;
    for (INT i = 0; i < list->items.GetSize(); ++i) {
        const TmParamItem& item = list->items.GetData()[i];
        // A size given the value the pipe holds changes nothing: a pipe is never refused its own.
        if (!IsSize(item.name) || HoldsValue(part, item))
            continue;
        if (!sizes)
            sizes = &item;
        if (const HRESULT range = CheckRange(part, item); FAILED(range))
            return range;
    }
    if (sizes) {
        if (const HRESULT record = CheckPathRecord(part, *sizes); FAILED(record))
            return record;
        if (const HRESULT pairs = CheckPairs(part, *list); FAILED(pairs))
            return pairs;
        if (const HRESULT bends = CheckBends(part, *list); FAILED(bends))
            return bends;
    }
    return ChangesOwnValue(part, *list) ? kTmPropertyNotTaken : S_FALSE;
}

HRESULT PipeBehaviour(ITmIfaceEB98CA4F& part, LPCWSTR event, TmParamList* list) {
    if (IsTransform(event))
        return TransformedPipe(part, list);
    if (event && Is(event, u"Copied"))
        return FreeCopiedPipe(part);
    if (event && Is(event, u"Loaded"))
        return IsSinglePipe(part) ? DrawLoadedPipe(part) : S_FALSE;
    if (event && Is(event, u"ParametersSet"))
        return IsSinglePipe(part) ? RedrawPipe(part) : S_FALSE;
    return PipeSizeBehaviour(part, event, list);
}

void RegisterPipeSizeCheck(bool on) {
    trm::RegisterPartBehaviour(u"pipe", on ? TmPartBehaviour(PipeBehaviour) : TmPartBehaviour());
    for (LPCWSTR fitting : {u"node", u"kit"})
        trm::RegisterPartBehaviour(fitting, on ? TmPartBehaviour(FittingSizeBehaviour) : TmPartBehaviour());
}
