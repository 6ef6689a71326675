// The routes of an imported PDMS file: each branch with tubes becomes a weld-joint route of a
// piping command of its own (not run): its sizes and frame, its geometry, the import's tube,
// tee and bend chosen in the catalogue (read once for the whole import), fittings and tubes
// built, and the route entity saved. The whole import is one undo group, taken back when a
// branch fails.
#include "routepdms.h"

#include <optional>

#include "pipe/pipetools.h"
#include "resource.h"
#include "route/routecheck.h"
#include "route/routeobj.h"
#include "routing/routecmd.h"
#include "tmtyp/notificator.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/transactions.h"

namespace {

constexpr INT kWeldJointType = 4;
constexpr INT kTraceKindBranchWarning = 0x8040002;
constexpr INT kTraceColourBranchWarning = 0x64BE;
// The catalogue elements the import builds with.
constexpr double kPdmsTubeElement = 8.632695789596001e87;
constexpr double kPdmsTeeElement = 8.6326908146339995e40;
constexpr double kPdmsBendElement = 8.632687860634e71;
constexpr INT kCategoryTubes = 1;
constexpr INT kCategoryTees = 3;
constexpr INT kCategoryBends = 26;
constexpr INT kRowDefault = 1;
constexpr INT kRowUnusable = 4;

void TraceBranch(LPCWSTR format, const TrmStringW& name, INT kind, INT colour, INT line) {
    TrmStringW text;
    text.Format(format, u"Branch", name.GetString());
    TrmTraceW(text, kind, colour, __FILE__, line);
}

// A branch of parts of more than one size is built at its first: the person is told which sizes
// met and which was taken, for a route of the wrong size otherwise looks right.
void NotifyMixedSizes(const PdmsBranch& branch, const PdmsBranchSizes& sizes) {
    if (!gpTmNotificator)
        return;
    TrmStringW text;
    const TrmStringW diameter = FormatNumberInWords(sizes.diameter), wall = FormatNumberInWords(sizes.wall);
    text.Format(ResString(IDS_PDMS_MIXED_SIZES), branch.name.GetString(), diameter.GetString(), wall.GetString(),
                FormatNumberInWords(sizes.otherDiameter).GetString(), FormatNumberInWords(sizes.otherWall).GetString(),
                diameter.GetString(), wall.GetString());
    gpTmNotificator->notify(text, kNotifyError, 0, nullptr, 0);
}

// A branch without tubes makes no route; bends in it are pipe all the same, which the person is
// told goes missing.
void NotifyBendsWithoutTube(const PdmsBranch& branch) {
    if (!gpTmNotificator || branch.bends.GetSize() == 0)
        return;
    TrmStringW text;
    text.Format(ResString(IDS_PDMS_BENDS_WITHOUT_TUBE), branch.name.GetString(), branch.bends.GetSize());
    gpTmNotificator->notify(text, kNotifyError, 0, nullptr, 0);
}

// The row of the element becomes the category's only default; nothing changes without it.
bool MarkDefaultRow(FittingCategory& category, double element) {
    INT row = -1;
    for (INT i = 0; i < category.references.GetSize() && row < 0; ++i) {
        if (category.references.ElementAt(i).value == element)
            row = i;
    }
    if (row < 0)
        return false;
    for (INT i = 0; i < category.references.GetSize(); ++i)
        category.references.ElementAt(i).kind = i == row ? kRowDefault : kRowUnusable;
    return true;
}

void SelectPdmsFittings(trmCmdPiping& command) {
    command.PartChoices().Clear();
    TrmArray<FittingCategory>& categories = command.Route().GetPipelineSettings().categories;
    for (INT i = 0; i < categories.GetSize(); ++i) {
        FittingCategory& category = categories.ElementAt(i);
        if (category.code == kCategoryTubes && MarkDefaultRow(category, kPdmsTubeElement))
            command.FindPipelineEntry(kPdmsTubeElement);
        else if (category.code == kCategoryTees && MarkDefaultRow(category, kPdmsTeeElement))
            command.LoadPartChoice(kPdmsTeeElement, kCategoryTees, true);
        else if (category.code == kCategoryBends && MarkDefaultRow(category, kPdmsBendElement))
            command.LoadPartChoice(kPdmsBendElement, kCategoryBends, true);
    }
}

// The catalogue's first weld-joint pipeline becomes the route's; false when there is none.
bool TakeWeldJointSettings(trmCmdPiping& command) {
    if (FAILED(command.LoadPipelineTables()))
        return false;
    const TrmArray<PipelineSettings>& types = command.PipelineTypes();
    for (INT i = 0; i < types.GetSize(); ++i) {
        if (types.ElementAt(i).kind == kWeldJointType) {
            command.Route().GetPipelineSettings() = types.ElementAt(i);
            return true;
        }
    }
    return false;
}

// The weld-joint pipeline of the catalogue: read by the first branch's command and taken as read
// by every next one, for nothing writes the catalogue while the import builds. Read again for
// each branch, every row of the catalogue would be looked up in the database once a branch.
class WeldJointPipeline {
public:
    bool TakeInto(trmCmdPiping& command) {
        if (!m_settings) {
            if (!TakeWeldJointSettings(command))
                return false;
            m_settings = command.Route().GetPipelineSettings();
            return true;
        }
        if (FAILED(command.Catalogue().Open()))
            return false;
        command.Route().GetPipelineSettings() = *m_settings;
        return true;
    }

private:
    std::optional<PipelineSettings> m_settings;
};

HRESULT AttachNewRouteEntity(trmCmdPiping& command) {
    TComPtr<ITmObject> entity = gpTmObjManager->createObject(CLSID_TmRouteEntity);
    if (!entity || FAILED(gpTmObjManager->updateObject(entity, 0)))
        ERRRET(E_FAIL);
    command.AttachRouteEntity(entity);
    return S_OK;
}

HRESULT SavePdmsRoute(trmCmdPiping& command) {
    ROUTE_CHECK(command.CommitRun());
    ROUTE_CHECK(gpTmObjManager->updateObject(command.RouteEntityObject(), 0));
    return S_OK;
}

// S_FALSE for a branch without tubes; a failure stops the import.
HRESULT BuildBranchRoute(PdmsBranch& branch, const TmGeTol& tolerance, WeldJointPipeline& pipeline) {
    if (branch.tubes.GetSize() == 0) {
        TraceBranch(u"%s <%s> hasn't tubes!", branch.name, kTrmKindError, kTrmColourError, __LINE__);
        NotifyBendsWithoutTube(branch);
        return S_FALSE;
    }
    const PdmsBranchSizes sizes = CheckTubeSizes(branch);
    if (!sizes.uniform) {
        TraceBranch(u"%s <%s> contains fittings with different Diameter\\Thickness of tubes!", branch.name,
                    kTraceKindBranchWarning, kTraceColourBranchWarning, __LINE__);
        NotifyMixedSizes(branch, sizes);
    }
    trmCmdPiping command;
    if (!pipeline.TakeInto(command)) {
        TrmTraceW(u"WeldJoint Pipeline is not found in database!", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
        return E_FAIL;
    }
    PipelineSettings& settings = command.Route().GetPipelineSettings();
    settings.B = sizes.diameter;
    settings.s = sizes.wall;
    command.SetCaption(branch.name);
    const PdmsFrame frame = ComputeBranchFrame(branch, tolerance);
    command.Route().SetCoordinateSystem(frame.origin, frame.x, frame.y, frame.z);
    BuildBranchGeometry(branch, command.Route());
    ROUTE_CHECK(AttachNewRouteEntity(command));
    if (IsInventorHost())
        ROUTE_CHECK(command.CommitToSketch());
    SelectPdmsFittings(command);
    // A route whose pipes could not all be built is still a route: its problems are reported
    // with the build's own lines, and it is kept.
    if (!command.BuildPipes())
        TrmTraceW(u"ERRCONTINUE : ", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
    return SavePdmsRoute(command);
}

}  // namespace

INT CTmPDMSTool::BuildRoutes() {
    TComPtr<ITmObject> group = gpTmObjManager->createObject(IID_ITmIface00000013);
    TComQIPtr<ITmIface00000013> undo(group.Get());
    if (undo)
        undo->begin();
    INT built = 0;
    // A branch's parts stay where its route placed them while the next branches are built.
    const SharedEndSearch search;
    WeldJointPipeline pipeline;
    for (INT i = 0; i < branches.GetSize(); ++i) {
        // A branch with a value no pipe can have is named to the person after the import.
        if (static_cast<size_t>(i) < branchRefusals.size() && !branchRefusals[i].IsEmpty())
            continue;
        const HRESULT status = BuildBranchRoute(branches.ElementAt(i), tolerance, pipeline);
        if (FAILED(status)) {
            if (undo)
                undo->cancel(true);
            return 0;
        }
        built += status == S_OK ? 1 : 0;
    }
    if (undo)
        undo->end();
    return built;
}
