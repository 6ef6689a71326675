// The piping command behind the route command: one command per request, run with its route
// wizard, through which the user chooses the pipeline, builds and edits the route and finishes.
#include "routecmd.h"

#include "route/routestart.h"
#include "routewiz.h"

namespace {

// The wizard holds a pointer to the command and the command one to the wizard. Both are locals, so
// the wizard, declared second, is destroyed first, while its command still exists.
void RunPipingBody(PipingStartArgs& request) {
    trmCmdPiping command;
    RouteWizard wizard(&command);
    command.SetWizard(&wizard);
    {
        // The inner braces end this scope object as soon as Start returns, before the ids are
        // copied back.
        const ActivePipingScope active(command);
        command.Start(&request);
    }
    // These three ids are the only fields this function itself copies back, and they must be read
    // before the command goes out of scope.
    request.nextRouteId = command.Request().nextRouteId;
    request.tubeObjectId = command.Request().tubeObjectId;
    request.routeEntityId = command.Request().routeEntityId;
}

// A piping command that only loads a route and works on it, for the pipeline commander.
class CommandSession final : public IPipingSession {
public:
    TmRouteManager& RouteManager() override { return m_command.Route(); }
    CompassState& Compass() override { return m_command.EditState(); }
    HRESULT LoadRoute(ITrmStream* header, ITrmStream* geometry, ITrmStream* settings, ITrmStream* model,
                      ITrmStream* references) override {
        return m_command.LoadRoute(header, geometry, settings, model, references);
    }
    HRESULT LoadPipelineTables() override { return m_command.LoadPipelineTables(); }
    bool RefreshPipelineSettings() override { return m_command.SyncPipelineType(); }
    double GetPipelineKey() override { return m_command.GetPipelineKey(); }
    INT FindPipelineEntry(double key) override { return m_command.FindPipelineEntry(key); }
    // The records are read into the command's own SketchDiff, so they outlast this call. If
    // reading fails, the scale step is skipped.
    bool PrepareSketchLists(const TmGeMatrix3d& scale) override {
        SketchDiff& diff = m_command.Sketch();
        if (!m_command.Route().GetSketchRecords(diff.writtenPoints, diff.writtenSegments))
            return false;
        trmCmdPiping::PrepareSketchRecords(scale, diff.writtenPoints, diff.writtenSegments);
        return true;
    }
    HRESULT CommitToSketch() override { return m_command.CommitToSketch(); }
    bool ApplySegmentValue(INT segmentId, double value) override {
        return m_command.Route().ApplySegmentValue(segmentId, value);
    }
    bool RebuildPointLinks() override { return m_command.Route().RebuildPointLinks(); }
    // With no fittings installed there is nothing to build, which counts as success.
    bool BuildTubes() override { return !PipingFittings() || PipingFittings()->BuildTubes(m_command); }
    void LinkTubes() override { m_command.LinkTubes(); }
    // The flag is ignored: true and false take the same path.
    void ApplyNewDiameter(bool) override {
        if (PipingFittings())
            PipingFittings()->ApplyNewDiameter(m_command);
    }
    void ApplyParametersToFittings() override {
        if (PipingFittings())
            PipingFittings()->ReapplyPipelineParameters(m_command);
    }

private:
    // SetWizard is not called on this command, so methods reached through the session must work
    // without a wizard, as LockedValue does by returning false.
    trmCmdPiping m_command;
};

IPipingSession* NewCommandSession() {
    // No pointer is kept here, so the receiver owns the session and the command inside it.
    return new CommandSession();
}

}  // namespace

void InstallPipingCommand() {
    // Fittings installed earlier are kept, whereas the body and the factory below are set on every
    // call.
    if (!PipingFittings())
        SetPipingFittings(CatalogueFittings());
    SetPipingCommandBody(RunPipingBody);
    SetPipingSessionFactory(NewCommandSession);
}
