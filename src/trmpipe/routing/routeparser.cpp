// The route tube's parser functions. A tube part is one made from the route tube element and
// carries the parameters that tie it to its route ("widRoute", the reference pipe and its
// sizes, its work points). A change of its sizes is checked against the reference pipe of the
// catalogue before anything is written, so a refused change leaves the tube as it was; a change
// made while no piping command runs is queued per tube for the route event sink.
#include "routeparser.h"

#include <cmath>

#include "pipe/pipeexdata.h"
#include "pipe/pipetools.h"
#include "resource.h"
#include "route/routeobj.h"
#include "route/routestart.h"
#include "routecmd.h"
#include "routesink.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"

namespace {

constexpr double kRouteTubeElement = 8.667547593518002e108;
constexpr double kTol = 1e-4;
constexpr DWORD kFlagsEndWritten = 0x2000;
constexpr DWORD kFlagsSizesChanged = 0x2001;
constexpr DWORD kFlagsEndsMoved = 0x2003;
constexpr INT kChangeItemCount = 7;
constexpr INT kWeldJointType = 4;
constexpr double kPi = 3.14159265358979323846;

void TraceBreak(INT line) {
    TrmTraceW(u"ERRBREAK : ", kTrmKindError, kTrmColourError, __FILE__, line);
}

PipePart RouteTubeOf(const trmWorkID& objectId, void* extra) {
    if (IsNullObjectId(objectId) || !gpTmObjManager)
        return PipePart();
    PipePart part(gpTmObjManager->getObject(objectId, static_cast<INT>(reinterpret_cast<INT_PTR>(extra))));
    if (!part || !IsEqualTol(part->elementKey, kRouteTubeElement, kTol))
        return PipePart();
    return part;
}

void WriteNumber(ITmIfaceEB98CA4F& part, LPCWSTR name, double value) {
    TmParamItem item;
    item.name = name;
    item.SetDouble(value);
    part.setParam(item);
}

void WriteEnd(ITmIfaceEB98CA4F& part, const TmGePoint3d& point, const TmGeVector3d& direction) {
    TmParamItem item;
    item.name = u"pntEnd";
    item.SetPoint(point);
    part.setParam(item);
    item = TmParamItem();
    item.name = u"vecEnd";
    item.vector = direction;
    item.kind = kTmParamVector;
    part.setParam(item);
}

// The pipe toolkit on a tube's path record, ready to read or move the path, and the record's
// version; null (traced) when a step fails.
TObjPtr<CManipulationTools> OpenPath(PipePart part, INT* stored = nullptr) {
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(part));
    INT version = -1;
    if (!tools->m_pExDataMgr || part->exData.GetSize() == 0 ||
        tools->m_pExDataMgr->SetExDataPtr(part->exData, kExDataDetectLayout) != S_OK ||
        tools->m_pExDataMgr->GetVersion(version) != S_OK) {
        TraceBreak(__LINE__);
        return TObjPtr<CManipulationTools>();
    }
    if (stored)
        *stored = version;
    tools->InitCoordSystem();
    if (FAILED(tools->LoadPipeParameters())) {
        TraceBreak(__LINE__);
        return TObjPtr<CManipulationTools>();
    }
    return tools;
}

// ---------------------------------------------------------------------------------------------
// The change of a tube

struct TubeSizes {
    double Dn = 0.0;
    double s = 0.0;
    double D = 0.0;
    double Passage = 0.0;
};

// The tube's own parameters that a change reads.
struct TubeState {
    TrmStringW route;
    double referencePipe = 0.0;
    INT type = 0;
    INT tubeType = 0;
    INT tubeSeries = 0;
    TubeSizes sizes;
    TmGePoint3d startPoint, endPoint;
    TmGeVector3d startDirection, endDirection;
};

// What the script asks for.
struct TubeChange {
    TmGePoint3d startPoint, endPoint;
    TmGeVector3d startDirection, endDirection;
    TubeSizes sizes;
    bool dnChanged = false;
    bool passageChanged = false;
    bool wallChanged = false;
    bool startMoved = false;
    bool endMoved = false;

    bool SizeChanged() const { return dnChanged || passageChanged; }
    bool AnySize() const { return SizeChanged() || wallChanged; }
    bool AnyMove() const { return startMoved || endMoved; }
};

bool ReadNumber(const TmParamList& list, LPCWSTR name, double& value) {
    TmParamItem item;
    if (!list.Find(name, item))
        return false;
    value = item.number;
    return true;
}

bool ReadTubeState(ITmIfaceEB98CA4F& part, TubeState& state) {
    TmParamList list;
    part.getParameters(list, 1);
    TmParamItem route, end, direction, wp1, wp2;
    double type = 0, tubeType = 0, tubeSeries = 0;
    if (!list.Find(u"widRoute", route) || !ReadNumber(list, u"uidReferencePipe", state.referencePipe) ||
        !ReadNumber(list, u"PipelineType", type) || !ReadNumber(list, u"Tube_Type", tubeType) ||
        !ReadNumber(list, u"Tube_Series", tubeSeries) || !ReadNumber(list, u"Dn", state.sizes.Dn) ||
        !ReadNumber(list, u"s", state.sizes.s) || !ReadNumber(list, u"D", state.sizes.D) ||
        !ReadNumber(list, u"Passage", state.sizes.Passage) || !list.Find(u"pntEnd", end) ||
        !list.Find(u"vecEnd", direction) || !list.Find(u"WP1", wp1) || !list.Find(u"WP2", wp2))
        return false;
    state.route = route.text;
    state.type = static_cast<INT>(type);
    state.tubeType = static_cast<INT>(tubeType);
    state.tubeSeries = static_cast<INT>(tubeSeries);
    state.startPoint = wp1.point;
    state.startDirection = wp1.vector;
    state.endPoint = wp2.point;
    state.endDirection = wp2.vector;
    return true;
}

TubeChange ReadChange(const TmParamItem* items, const TubeState& state) {
    TubeChange change;
    change.startPoint = items[0].point;
    change.startDirection = items[1].vector;
    change.endPoint = items[2].point;
    change.endDirection = items[3].vector;
    change.sizes.Dn = items[4].number;
    change.sizes.s = items[5].number;
    change.sizes.Passage = items[6].number;
    change.sizes.D = state.sizes.D;
    change.dnChanged = !IsEqualTol(change.sizes.Dn, state.sizes.Dn, kTol);
    change.passageChanged = !IsEqualTol(change.sizes.Passage, state.sizes.Passage, kTol);
    change.wallChanged = !IsEqualTol(change.sizes.s, state.sizes.s, kTol);
    change.startMoved = !change.startPoint.isEqualTo(state.startPoint) ||
                        !change.startDirection.isEqualTo(state.startDirection);
    change.endMoved = !change.endPoint.isEqualTo(state.endPoint) || !change.endDirection.isEqualTo(state.endDirection);
    return change;
}

// No tube of a route is wider, or has a thicker wall, than 10 m: the bound the pipes keep.
constexpr double kLargestTubeSize = 10000.0;
// A bore narrower than this is no passage a tube of any series has.
constexpr double kLeastBore = 1.0;

TrmStringW TubeNumber(double value) {
    TrmStringW text;
    text.Format(u"%.10g", value);
    return text;
}

// Why no tube is a ring of these sizes, in words; empty when one is. A diameter or wall of 0 or
// below, beyond 10 m or no number, would be looked up as it stands where no reference pipe says
// otherwise, and reach the route; so would a wall that leaves next to no bore.
TrmStringW TubeSizesFault(const TubeSizes& sizes) {
    TrmStringW reason;
    const auto inRange = [](double size, double least) {
        return std::isfinite(size) && size >= least && size <= kLargestTubeSize;
    };
    if (!inRange(sizes.Dn, 0) || sizes.Dn == 0 || !inRange(sizes.s, 0) || sizes.s == 0 || !inRange(sizes.Passage, 0)) {
        reason.Format(ResString(IDS_TUBE_SIZE_RANGE), TubeNumber(kLargestTubeSize).GetString(),
                      TubeNumber(kLargestTubeSize).GetString());
        return reason;
    }
    const double bore = sizes.Dn - 2 * sizes.s;
    if (bore < kLeastBore)
        reason.Format(ResString(IDS_TUBE_BORE_TOO_SMALL), TubeNumber(bore).GetString(), TubeNumber(kLeastBore).GetString());
    return reason;
}

// A change typed outside the route command is the person's: its refusal is told, naming the
// sizes asked for, the reason and the sizes the tube keeps.
void TellTubeRefusal(const TubeState& state, const TubeChange& change, const TrmStringW& reason) {
    if (gpActivePiping || !gpTmContext)
        return;
    TrmStringW message;
    message.Format(ResString(IDS_TUBE_SIZES_REFUSED), TubeNumber(change.sizes.Dn).GetString(),
                   TubeNumber(change.sizes.s).GetString(), reason.GetString(), TubeNumber(state.sizes.Dn).GetString(),
                   TubeNumber(state.sizes.s).GetString());
    gpTmContext->showMessage(message, MB_ICONWARNING);
}

// How far a cone end sits back from the tube's work point.
double ConeOffset(const TubeSizes& sizes) {
    return (sizes.D - std::sin(57.0 * kPi / 180.0) * 1.54 * sizes.s) * 0.5 * std::tan(53.0 * kPi / 180.0);
}

void ApplyConeOffset(INT type, const TubeSizes& sizes, TubeChange& change) {
    if (!IsExternalConeKind(type))
        return;
    const double offset = ConeOffset(sizes);
    change.startPoint = change.startPoint - change.startDirection * offset;
    change.endPoint = change.endPoint - change.endDirection * offset;
}

// The catalogue's reference pipe for the requested sizes, and the sizes it has.
bool FindReferenceSizes(trmCmdPiping& command, const TubeState& state, const TubeSizes& requested, TubeSizes& found,
                        TrmStringW& name) {
    TObjPtr<IDBElement> element;
    trmCmdPiping::FitPart pipe;
    TmParamList params;
    const bool made = command.CreateReferencePipe(state.referencePipe, element, pipe, state.type, state.tubeType,
                                                  state.tubeSeries, requested.Dn, requested.s, requested.Passage, params);
    name = pipe ? pipe->designation : TrmStringW();
    // The pipe is made only to be read: it does not stay in the document.
    if (pipe && pipe->platformPart())
        gpTmObjManager->eraseObject(pipe);
    if (!made)
        return false;
    found.Dn = requested.Dn;
    found.s = requested.s;
    found.Passage = requested.Passage;
    ReadNumber(params, u"B", found.Dn);
    ReadNumber(params, u"s", found.s);
    ReadNumber(params, u"Passage", found.Passage);
    if (!ReadNumber(params, u"D", found.D)) {
        trmCmdPiping other;
        found.D = other.GetReferenceTubeDiameter(state.type, found.Dn);
    }
    return true;
}

// Every test of the found sizes; false refuses the change.
bool SizesAccepted(const TubeState& state, const TubeChange& change, const TubeSizes& found, bool commandRuns) {
    bool dnOk = !change.dnChanged || IsEqualTol(found.Dn, change.sizes.Dn, kTol);
    bool wallOk = !change.wallChanged || IsEqualTol(found.s, change.sizes.s, kTol);
    const bool passageOk = !change.passageChanged || IsEqualTol(found.Passage, change.sizes.Passage, kTol);
    if (state.type == kWeldJointType) {
        const bool overlap = IsOverlapTol(change.sizes.Dn, change.sizes.s, found.Dn, found.s);
        dnOk = overlap;
        if (commandRuns)
            wallOk = overlap;
        // Kept as the tubes' scripts expect: a size change alone must move off the old ring.
        else if (!change.AnyMove() && IsOverlapTol(state.sizes.Dn, state.sizes.s, found.Dn, found.s))
            return false;
    }
    return dnOk && wallOk && passageOk;
}

void WriteSizes(ITmIfaceEB98CA4F& part, const TubeSizes& sizes, const TrmStringW& name) {
    WriteNumber(part, u"Dn", sizes.Dn);
    WriteNumber(part, u"s", sizes.s);
    WriteNumber(part, u"D", sizes.D);
    WriteNumber(part, u"Passage", sizes.Passage);
    part.designation = name;
    part.flags |= kFlagsSizesChanged;
}

// The sizes of a change, tested; the tube is written only when all tests passed.
bool ChangeSizes(ITmIfaceEB98CA4F& part, const TubeState& state, TubeChange& change, bool commandRuns) {
    if (!change.AnySize())
        return true;
    TubeSizes requested = change.sizes;
    if (commandRuns && state.type == kWeldJointType) {
        const PipelineSettings& settings = gpActivePiping->Route().GetPipelineSettings();
        requested.Dn = settings.B;
        requested.s = settings.s;
        change.sizes.Dn = settings.B;
        change.sizes.s = settings.s;
    }
    trmCmdPiping temporary;
    trmCmdPiping& command = commandRuns ? *gpActivePiping : temporary;
    TubeSizes found;
    TrmStringW name;
    if (!FindReferenceSizes(command, state, requested, found, name) ||
        !SizesAccepted(state, change, found, commandRuns)) {
        TellTubeRefusal(state, change, ResString(IDS_TUBE_NOT_IN_SERIES));
        return false;
    }
    WriteSizes(part, found, name);
    change.sizes = found;
    return true;
}

bool MoveEnds(PipePart part, const TubeChange& change) {
    TObjPtr<CManipulationTools> tools = OpenPath(part);
    if (!tools)
        return false;
    if (FAILED(tools->MovePathEnds(change.startMoved, change.startPoint, change.startDirection, change.endMoved,
                                   change.endPoint))) {
        TraceBreak(__LINE__);
        return false;
    }
    if (change.startMoved) {
        part->origin = change.startPoint;
        part->xAxis = change.startDirection;
    }
    if (change.endMoved)
        WriteEnd(*part, change.endPoint, change.endDirection);
    part->flags |= kFlagsEndsMoved;
    return true;
}

bool IsRunningRoute(const TubeState& state) {
    ITmObject* entity = gpActivePiping->RouteEntityObject();
    trmWorkID routeId;
    return entity && routeId.FromString(state.route) && routeId == entity->getWorkID();
}

// What the tube was before a change that may still fail on its path.
struct TubeSnapshot {
    explicit TubeSnapshot(const ITmIfaceEB98CA4F& part)
        : parameters(part.parameters), designation(part.designation), flags(part.flags), exData(part.exData),
          origin(part.origin), xAxis(part.xAxis) {}
    void Restore(ITmIfaceEB98CA4F& part) const {
        part.parameters = parameters;
        part.designation = designation;
        part.flags = flags;
        part.exData = exData;
        part.origin = origin;
        part.xAxis = xAxis;
    }
    TmParamList parameters;
    TrmStringW designation;
    DWORD flags;
    TrmArray<unsigned char> exData;
    TmGePoint3d origin;
    TmGeVector3d xAxis;
};

int ChangeWithCommand(PipePart part, const TubeState& state, TubeChange& change) {
    if (!IsRunningRoute(state))
        return -1;
    const TubeSnapshot before(*part);
    if (!ChangeSizes(*part, state, change, true))
        return -1;
    ApplyConeOffset(state.type, change.sizes, change);
    if (change.AnyMove() && !MoveEnds(part, change)) {
        before.Restore(*part);
        return -1;
    }
    return 1;
}

int QueueChange(PipePart part, const trmWorkID& objectId, const TubeState& state, TubeChange& change) {
    if (!ChangeSizes(*part, state, change, false))
        return -1;
    ApplyConeOffset(state.type, change.sizes, change);
    RouteChangeRequest request;
    request.routeId.FromString(state.route);
    request.objectId = objectId;
    request.changes = (change.SizeChanged() ? UINT{kRouteChangeSizes} : 0u) |
                      (change.wallChanged ? UINT{kRouteChangeWall} : 0u) |
                      (change.startMoved ? UINT{kRouteChangeStart} : 0u) | (change.endMoved ? UINT{kRouteChangeEnd} : 0u);
    request.Dn = change.sizes.Dn;
    request.s = change.sizes.s;
    request.Passage = change.sizes.Passage;
    request.startPoint = change.startPoint;
    request.startDirection = change.startDirection;
    request.endPoint = change.endPoint;
    request.endDirection = change.endDirection;
    QueueRouteChange(request);
    return 1;
}

}  // namespace

int RouteModifyRoute(int*, TmParamItem**, const trmWorkID* objectId, void* extra) {
    if (!objectId)
        return 0;
    if (IsPipingCommandRunning())
        return 0;
    PipePart part = RouteTubeOf(*objectId, extra);
    if (!part)
        return -1;
    TmParamItem route;
    PipingStartArgs request;
    if (!part->parameters.Find(u"widRoute", route) || !request.routeId.FromString(route.text) ||
        request.routeId.IsNull())
        return -1;
    request.kind = kPipingNewOrEdit;
    StartPipingCommand(request);
    part->flags |= kFlagsSizesChanged;
    return 1;
}

int RouteMakeParameters(int*, TmParamItem**, const trmWorkID* objectId, void* extra) {
    if (!objectId)
        return 0;
    PipePart part = RouteTubeOf(*objectId, extra);
    if (!part)
        return -1;
    if (part->exData.GetSize() == 0)
        return 0;
    INT version = -1;
    TObjPtr<CManipulationTools> tools = OpenPath(part, &version);
    if (!tools)
        return -1;
    // A path the other kind of host stored is not in the form this host reads: an end and a
    // length read from it would be another tube's. The tube keeps those its route wrote.
    if (StoredByOtherHostKind(version))
        return 0;
    TmGePoint3d end;
    TmGeVector3d direction;
    double length = 0.0;
    if (FAILED(tools->MakeUrpParameters(end, direction, length))) {
        TraceBreak(__LINE__);
        return -1;
    }
    WriteEnd(*part, end, direction);
    WriteNumber(*part, u"rPipeLen", length);
    part->flags |= kFlagsEndWritten;
    return 1;
}

int RouteIsExternalCone(int* count, TmParamItem** items, const trmWorkID*, void*) {
    if (!count || !items || !*items || *count != 1)
        return 0;
    return IsExternalConeKind(static_cast<INT>((*items)[0].number)) ? 1 : 0;
}

int RouteChangeParameters(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra) {
    if (!count || !items || !*items || !objectId)
        return 0;
    if (IsNullObjectId(*objectId) || *count < kChangeItemCount)
        return -1;
    PipePart part = RouteTubeOf(*objectId, extra);
    TubeState state;
    if (!part || !ReadTubeState(*part, state))
        return -1;
    TubeChange change = ReadChange(*items, state);
    if (!change.AnySize() && !change.AnyMove())
        return 1;
    if (change.AnySize()) {
        if (const TrmStringW fault = TubeSizesFault(change.sizes); !fault.IsEmpty()) {
            TellTubeRefusal(state, change, fault);
            return -1;
        }
    }
    if (gpActivePiping)
        return ChangeWithCommand(part, state, change);
    return QueueChange(part, *objectId, state, change);
}
