// The fitting builders behind the piping command: pipeline types and part choices from the
// fitting catalogue, the route display settings, the pipeline's parameters written into the
// standard fittings placed along the route, standard fittings, assembled bends, joints of tubes,
// work-plane fittings and cutting-ins built at route points as the user asks for them. Also the
// command's re-derivation of the part choices and the check that through-pass fittings keep one
// diameter on all ports.
#include "fittings/fitcatalog.h"
#include "fittings/fitsettings.h"
#include "routecmd.h"
#include "tmtyp/objmanager.h"

namespace {

constexpr UINT kRebuildChoices = 0x40;
constexpr UINT kRederiveChoices = 0x80;
constexpr UINT kCheckThroughPass = 0x400;
constexpr UINT kNoThroughPass = 0x8000000;
constexpr INT kChoiceDefault = 1;
constexpr INT kChoiceForExchange = 2;
constexpr double kPortTolerance = 1e-4;
// The categories whose ports must all take one diameter.
constexpr INT kThroughPassCategories[] = {2, 3, 4, 5, 6, 26};

using FitPart = trmCmdPiping::FitPart;

class CatalogueFittingBuilders final : public IPipingFittings {
public:
    HRESULT LoadPipelineTypes(trmCmdPiping& command, TrmArray<PipelineSettings>& types) override {
        return command.Catalogue().Load(&types);
    }
    bool ReloadRouteSettings() override { return ::ReloadRouteSettings(); }
    // The choices are derived for the new size first, so that a fitting placed afterwards fits.
    // Parts that cannot take the size are reported through the route's problem lists.
    bool ApplyNewDiameter(trmCmdPiping& command) override {
        command.CheckFittingCategories(true);
        command.ApplyWallThickness();
        return command.ApplyNewDiameter(false);
    }
    void ReapplyPipelineParameters(trmCmdPiping& command) override { command.ApplyParametersToFittings(); }
    void SetRoutePartsState(trmCmdPiping& command, INT state) override { command.SetPartsActive(state != 0); }
    bool BuildTubes(trmCmdPiping& command) override { return command.BuildTubes(); }
    void UpdateAfterChange(trmCmdPiping& command) override { command.UpdateAfterChange(); }
    bool PlaceStandardFitting(trmCmdPiping& command, INT pointId, INT code, double key) override {
        if (command.LoadPartChoice(key, code, true) < 0)
            return false;
        return command.PlaceStandardFitting(key, code, pointId, true);
    }
    // The user's own fittings at a point: each asks through its dialog or the host's placement.
    bool BuildAssembledBend(trmCmdPiping& command, INT pointId) override {
        return command.BuildAssembledBend(pointId, nullptr, nullptr, false);
    }
    bool BuildTubeJoint(trmCmdPiping& command, INT pointId) override {
        return command.BuildTubeJoint(pointId, nullptr, nullptr, false);
    }
    bool BuildWorkPlaneFitting(trmCmdPiping& command, INT pointId) override {
        return command.BuildPlaneFitting(pointId, nullptr, nullptr);
    }
    bool InsertCuttingIn(trmCmdPiping& command, INT pointId) override {
        return command.InsertCuttingIn(pointId, nullptr);
    }
};

double PortDiameter(const TmParamList& list, const TrmStringW& prefix, INT port) {
    TrmStringW name;
    name.Format(u"%s%d", prefix.GetString(), port);
    TmParamItem item;
    return list.Find(name, item) ? item.number : 0.0;
}

// A part passes when every port from 2 on has a diameter parameter equal to that of port 1 (an
// absent first port counts as 0).
bool PortsAgree(const TmParamList& list, const TrmStringW& prefix, INT ports) {
    const double first = PortDiameter(list, prefix, 1);
    TrmStringW name;
    for (INT port = 2; port <= ports; ++port) {
        name.Format(u"%s%d", prefix.GetString(), port);
        TmParamItem item;
        if (!list.Find(name, item) || !IsInRange(item.number, first, kPortTolerance))
            return false;
    }
    return true;
}

bool IsThroughPassChecked(INT code) {
    for (const INT checked : kThroughPassCategories)
        if (checked == code)
            return true;
    return false;
}

}  // namespace

bool trmCmdPiping::UpdateFittingParameters() {
    UINT& state = m_route.GetHeader().state;
    INT missing = 0;
    if (m_partChoices.GetSize() == 0 || (state & kRebuildChoices)) {
        LoadPartChoices();
        missing = CheckFittingCategories(true);
        state &= ~(kRebuildChoices | kRederiveChoices);
        if (m_wizard)
            m_wizard->ReloadFittingChoices(true);
    } else if (!(state & kRederiveChoices)) {
        missing = CheckFittingCategories(false);
        if (m_wizard)
            m_wizard->ReloadFittingChoices(false);
    } else {
        missing = CheckFittingCategories(true);
        state &= ~(kRebuildChoices | kRederiveChoices);
        if (m_wizard)
            m_wizard->ReloadFittingChoices(true);
    }
    if (m_wizard)
        m_wizard->UpdateWarningButton();
    return missing == 0;
}

bool trmCmdPiping::CheckThroughPassFittings() {
    UINT& state = m_route.GetHeader().state;
    TrmArray<INT>& failed = m_route.GetProblemParts().blockedPoints;
    state &= ~kNoThroughPass;
    failed.RemoveAll();
    if (!(state & kCheckThroughPass))
        return true;
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    TrmStringW prefix;
    FittingDiameterParam(m_catalogue, prefix, settings.kind);
    for (INT c = 0; c < settings.categories.GetSize(); ++c) {
        const FittingCategory& category = settings.categories.GetAt(c);
        if (!IsThroughPassChecked(category.code))
            continue;
        const INT ports = FittingPortCount(m_catalogue, category.code);
        bool passes = false;
        for (INT r = 0; r < category.references.GetSize() && !passes; ++r) {
            const FittingReference& row = category.references.GetAt(r);
            PartChoice choice;
            if ((row.kind == kChoiceDefault || row.kind == kChoiceForExchange) &&
                m_partChoices.GetAt(m_partChoices.IndexOf(row.value), choice))
                passes = PortsAgree(choice.parameters, prefix, ports);
        }
        if (!passes)
            failed.Add(category.code);
    }
    if (failed.GetSize() == 0) {
        state &= ~kCheckThroughPass;
        return true;
    }
    state |= kNoThroughPass;
    ReportBuildProblem(kNoThroughPass);
    return false;
}

IPipingFittings* CatalogueFittings() {
    static CatalogueFittingBuilders builders;
    return &builders;
}
