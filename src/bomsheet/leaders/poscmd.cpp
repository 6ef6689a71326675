// The "Position" command.
#include "poscmd.h"

#include "bomsheetmodule.h"
#include "specification/tmspecification.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/projectlink.h"
#include "trmspcleader.h"

namespace {

constexpr INT kPlaceNewLeader = 0;
constexpr INT kEditorNewLeader = 1;

// Opens the position editor at the new leader and keeps what it confirmed.
void EditNewLeader(const trmWorkID& leaderId) {
    CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
    if (!specification)
        return;
    // Mode 1: the leader is new, so an empty one starts on a new record row.
    if (specification->ShowEditor(TRMVariant(leaderId), kEditorNewLeader) == 0)
        specification->StoreInDocument(1);
    specification->Release();
}

void HandToProject(const trmWorkID& leaderId, const trmWorkID& attachedId) {
    ITmSpcProjectInteract* project = nullptr;
    if (gpTmObjManager) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmProjectInteraction);
        if (object)
            object->QueryInterface(IID_ITmSpcProjectInteract, reinterpret_cast<void**>(&project));
    }
    if (!project) {
        ReportLeaderError(u"Error: cant create specification project interact object.", __LINE__);
        return;
    }
    project->OnLeaderCreated(leaderId, attachedId);
    project->Release();
}

}  // namespace

void RunPositionCommand(TRMVariant*) {
    // A leader is a record of the specification: one the document holds but cannot read would
    // be left with a leader it never takes in, so nothing is picked.
    if (DocumentSpecificationRefused(nullptr))
        return;
    CSpcLeaderMaker maker{trmWorkID()};
    if (!maker.PlaceLeader(kPlaceNewLeader))
        return;
    const trmWorkID leaderId = maker.GetLeaderId();
    if (leaderId.IsNull())
        return;
    if (IsDocumentSpecificationMode())
        EditNewLeader(leaderId);
    else
        HandToProject(leaderId, maker.GetAttachedObjectId());
}
