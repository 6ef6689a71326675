// How the route model starts the piping command and what it asks of a piping command of its
// own. The piping command itself belongs to the route editing code, which installs its body
// and its session factory at start-up; until then a run does nothing and no session is made.
#pragma once

#include "routemgr.h"
#include "tmtyp/values.h"

class trmCmdPiping;

// The piping command inside its run (null when none runs): every entry point that would start
// or disturb a piping command looks at it first.
extern trmCmdPiping* gpActivePiping;

// Sets gpActivePiping for as long as it lives, and clears it after.
class ActivePipingScope {
public:
    explicit ActivePipingScope(trmCmdPiping& command) { gpActivePiping = &command; }
    ~ActivePipingScope() { gpActivePiping = nullptr; }
    ActivePipingScope(const ActivePipingScope&) = delete;
    ActivePipingScope& operator=(const ActivePipingScope&) = delete;
};

// Whether a piping command runs (a run started through the route command, or gpActivePiping).
bool IsPipingCommandRunning();

// The callback of the host command "route": runs the piping command on a new route. It takes no
// argument: a value given on the command line or by a script is refused with a message, since
// a request of the library's own never travels through the host (E_ACCESSDENIED, the box shown).
HRESULT RunPipingCommand(TRMVariant argument);

// Runs the piping command on a request of the library's own (the route entity's edit, the
// pipeline commander). Does nothing while one runs; the request is copied at once and never
// written. A run that hands back a route to continue with runs again on it.
void StartPipingCommand(const PipingStartArgs& request);

// The body of one run: builds a piping command on its own copy of the request and runs it.
using PipingCommandBody = void (*)(PipingStartArgs& request);
void SetPipingCommandBody(PipingCommandBody body);

// A piping command built without running it, for the pipeline commander's operations.
class IPipingSession {
public:
    virtual ~IPipingSession() = default;

    virtual TmRouteManager& RouteManager() = 0;
    virtual CompassState& Compass() = 0;
    // Loads the five streams into the route manager and binds the host sketch.
    virtual HRESULT LoadRoute(ITrmStream* header, ITrmStream* geometry, ITrmStream* settings, ITrmStream* model,
                              ITrmStream* references) = 0;
    virtual HRESULT LoadPipelineTables() = 0;
    // Copies the catalogue's settings of the route's kind into the route; false without a kind.
    virtual bool RefreshPipelineSettings() = 0;
    virtual double GetPipelineKey() = 0;
    virtual INT FindPipelineEntry(double key) = 0;
    // Fills the sketch exchange lists from the route, scaled by the matrix and sorted by id.
    virtual bool PrepareSketchLists(const TmGeMatrix3d& scale) = 0;
    virtual HRESULT CommitToSketch() = 0;
    virtual bool ApplySegmentValue(INT segmentId, double value) = 0;
    virtual bool RebuildPointLinks() = 0;
    virtual bool BuildTubes() = 0;
    virtual void LinkTubes() = 0;
    virtual void ApplyNewDiameter(bool flag) = 0;
    virtual void ApplyParametersToFittings() = 0;
};

using PipingSessionFactory = IPipingSession* (*)();
void SetPipingSessionFactory(PipingSessionFactory factory);
// A new session owned by the caller; null while no factory is installed.
IPipingSession* CreatePipingSession();
