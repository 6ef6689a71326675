// The project-interaction object, recorded.
#include "tmtyp/projectlink.h"

#include <string>

#include "tmtyp/objmanager.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace {

// The one entity shared by SetProjectSpecificationEntity, getSpecificationEntity and the reset
// hook. As a function's static it is constructed on first use, whatever the order of static
// initialization.
trmWorkID& ProjectEntity() {
    static trmWorkID entity;
    return entity;
}

void Log(const std::string& text) {
    trm::LogEvent("project", text);
}

std::string IdText(const trmWorkID& id) {
    return trm::ToUtf8(id.ToString().GetString());
}

class TmProjectInteraction final : public ITmSpcProjectInteract {
public:
    TmProjectInteraction() { addInterface(IID_ITmSpcProjectInteract, static_cast<ITmSpcProjectInteract*>(this)); }

    const CLSID* getClassID() override { return &CLSID_TmProjectInteraction; }

    HRESULT getSpecificationEntity(trmWorkID& entityId, INT flags) override {
        Log("getSpecificationEntity " + std::to_string(flags));
        entityId = ProjectEntity();
        // S_FALSE is still a success code, so a caller has to look at it, or at the null ID, to
        // learn that no entity is set.
        return entityId.IsNull() ? S_FALSE : S_OK;
    }

    // The notifications from here down only write a line to the event log and keep no state.
    HRESULT recordAdded(const trmWorkID& ownerId, INT recordId) override {
        Log("recordAdded " + IdText(ownerId) + " " + std::to_string(recordId));
        return S_OK;
    }

    HRESULT recordRemoved(const trmWorkID& ownerId, INT recordId) override {
        Log("recordRemoved " + IdText(ownerId) + " " + std::to_string(recordId));
        return S_OK;
    }

    HRESULT recordChanged(const trmWorkID& ownerId, INT recordId, INT fieldId) override {
        Log("recordChanged " + IdText(ownerId) + " " + std::to_string(recordId) + " " + std::to_string(fieldId));
        return S_OK;
    }

    HRESULT OnLeaderCreated(const trmWorkID& leaderId, const trmWorkID& attachedId) override {
        Log("leaderCreated " + IdText(leaderId) + " " + IdText(attachedId));
        return S_OK;
    }

    // Static, so that its address can serve as the class's creation function.
    static HRESULT Create(ITmObject** out) {
        *out = new TmProjectInteraction;
        return S_OK;
    }
};

const bool gRegistered = [] {
    // The entity outlives every object, so a reset has to clear it explicitly.
    trm::AddResetHook([] { ProjectEntity().setNull(); });
    trm::RegisterPlatformClass(CLSID_TmProjectInteraction, &TmProjectInteraction::Create, u"Project interaction");
    return true;
}();

}  // namespace

namespace trm {

// Passing a null ID makes getSpecificationEntity answer S_FALSE again.
void SetProjectSpecificationEntity(const trmWorkID& entityId) {
    ProjectEntity() = entityId;
}

}  // namespace trm
