// The editor entry: brings the specification in step with the drawing, shows the position dialog
// (in a loop, for standard parts) or the editor window, and writes the edits back.
#include "editbomsheet.h"

#include <memory>

#include "bomsheetmodule.h"
#include "editorwnd.h"
#include "specification/spcleaders.h"
#include "tmtyp/context.h"
#include "trmspecification/spcentity.h"
#include "trmspecification/spcservices.h"

namespace {

// These equal IDOK (1) and IDCANCEL (2), so update results and dialog results can share one
// variable in EditBomsheet.
constexpr INT kEditedOk = 1;
constexpr INT kUpdateCancelled = 2;
constexpr DWORD kDraftingFlags = 0x400000;

PositionDialogFactory gPositionDialogFactory = CreateModulePositionDialog;

CWnd* MainWindow() {
    return gpTmContext ? CWnd::FromHandle(gpTmContext->getMainWindow()) : nullptr;
}

// The owning entity brings its specification in step with the drawing; false without one.
bool UpdateThroughOwner(CSpecification* specification) {
    // The entity comes with a reference, released once the update is done.
    ITmSpecificationObject* owner = specification ? GetSpcEntity(specification->GetOwnerId()) : nullptr;
    if (!owner)
        return false;
    owner->UpdateFromDrawing(0);
    owner->Release();
    return true;
}

INT UpdateBeforeEdit(CSpecification* specification, SpcEditorParams* params) {
    // Zero from the update means the person cancelled; EditBomsheet then returns before any dialog
    // is shown.
    const INT result = specification->UpdateFromDrawing(1) == 0 ? kUpdateCancelled : kEditedOk;
    if (params && params->Mode)
        specification->UpdateLeaderItems(params->LeaderId);
    // Sorting comes before renumbering so that the numbers can follow the new order. The modified
    // flag is cleared last, once both steps have dealt with the change.
    if (PlatformFlagsWord() == kDraftingFlags && result == kEditedOk && specification->GetModifiedFlag()) {
        specification->SortAll();
        specification->Renumber();
        specification->SetModifiedFlag(0);
    }
    return result;
}

// The defaults stand when no dialog can be made: the outcome is a cancel and the editor is not
// opened.
struct PositionOutcome {
    INT result = IDCANCEL;
    bool openEditor = false;
};

// Needs non-null params; EditBomsheet comes here only when they name a leader. Each turn builds a
// new dialog over the same specification, and the loop goes on only while standard parts are
// requested.
PositionOutcome RunPositionDialog(CSpecification* specification, SpcEditorParams* params, ISpcDlgReactor* reactor) {
    PositionOutcome outcome;
    while (gPositionDialogFactory) {
        std::unique_ptr<IPositionDialog> dialog(gPositionDialogFactory(MainWindow()));
        if (!dialog)
            break;
        dialog->Grid().SetSpecification(specification);
        dialog->Grid().SetEditorParams(params);
        dialog->Grid().SetReactor(reactor);
        outcome.result = static_cast<INT>(dialog->DoModal());
        // The mode applies to the first dialog alone; a dialog shown again after adding standard
        // parts starts with 0.
        params->Mode = 0;
        if (!dialog->AddStandardPartsRequested()) {
            outcome.openEditor = dialog->OpenEditorRequested();
            break;
        }
        // The parts are added between two dialogs, after the old one has closed, so the next one
        // opens on the changed specification. Without the flag or a reactor the dialog is simply
        // shown again.
        if (params->Flag && reactor)
            reactor->AddStandardParts(specification, dialog->ContentLeaderId());
    }
    return outcome;
}

INT RunEditorWindow(CSpecification* specification, SpcEditorParams* params, ISpcDlgReactor* reactor) {
    CBomsheet window(MainWindow());
    window.Grid().SetSpecification(specification);
    if (params) {
        // The window shows the whole specification, not the leader's records.
        params->LeaderId.SetEmpty();
        window.Grid().SetEditorParams(params);
    }
    window.Grid().SetReactor(reactor);
    const INT result = static_cast<INT>(window.DoModal());
    // Runs whatever the dialog's result was, and takes the specification from the grid rather than
    // from the argument.
    if (!IsDocumentSpecificationMode())
        UpdateThroughOwner(window.Grid().GetSpecification());
    return result;
}

void SyncEditedLeader(CSpecification* specification, const TRMVariant& leaderId) {
    ITmSpcLeader* leader = GetSpcLeader(leaderId.ToWorkID());
    if (!leader)
        return;
    // The leader takes over the specification's data first, so that the graphics are rebuilt from
    // the new content.
    leader->SyncWithSpecification(specification, 0);
    leader->UpdateGraphics();
    leader->Release();
}

}  // namespace

void SetPositionDialogFactory(PositionDialogFactory factory) {
    // Null brings back the module's own dialog, so the factory is never left empty.
    gPositionDialogFactory = factory ? factory : CreateModulePositionDialog;
}

INT EditBomsheet(CSpecification* specification, SpcEditorParams* params, ISpcDlgReactor* reactor) {
    BomsheetResourceScope resources;
    INT result = kEditedOk;
    if (specification) {
        result = UpdateBeforeEdit(specification, params);
        if (result == kUpdateCancelled)
            return result;
    }
    bool openEditor = !params || params->LeaderId.IsEmpty();
    // A copy is needed: RunEditorWindow empties params->LeaderId, while the zones below still need
    // the leader.
    const TRMVariant leaderId = params ? params->LeaderId : TRMVariant();
    // Taken before the dialog, because records removed from the leader there can no longer be
    // found through it afterwards.
    SpcIdList leaderRecords = specification && !openEditor ? specification->LeaderRecordIds(leaderId) : SpcIdList();
    if (!openEditor) {
        const PositionOutcome outcome = RunPositionDialog(specification, params, reactor);
        result = outcome.result;
        openEditor = outcome.openEditor;
    }
    // Reached directly without a leader, or from the position dialog on request; the window's
    // result then replaces the dialog's.
    if (openEditor)
        result = RunEditorWindow(specification, params, reactor);
    // UpdateThroughOwner does its work inside the condition, and only after OK. The direct update
    // is for a specification with no owner id; one whose owner id is set but finds no entity is
    // not updated here.
    if (result == kEditedOk && specification && !UpdateThroughOwner(specification) && specification->GetOwnerId().IsNull())
        specification->UpdateFromDrawing(0);
    // The records the leader named before and names now show the zones of the leaders they are on.
    if (specification && !leaderId.IsEmpty()) {
        const SpcIdList now = specification->LeaderRecordIds(leaderId);
        for (INT i = 0; i < now.GetSize(); ++i)
            leaderRecords.AddUnique(now.GetAt(i));
        // The list is the union of both states: with A and B before and B and C now, zones are
        // applied to A, B and C.
        specification->ApplyLeaderZones(leaderRecords);
    }
    // Once the editor window has been shown the id is empty, so this sync happens only when the
    // position dialog was the last step.
    if (params && !params->LeaderId.IsEmpty())
        SyncEditedLeader(specification, params->LeaderId);
    return result;
}
