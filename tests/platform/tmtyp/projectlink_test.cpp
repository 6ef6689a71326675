// The project-interaction object: the project's specification entity, and every name callers
// give the record and leader notices reaching the one object, logged in order.
#include <gtest/gtest.h>

#include "tmtyp/objmanager.h"
#include "tmtyp/projectlink.h"
#include "trmtest/fixture.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace {

using ProjectLinkTest = trm::test::PlatformTest;

TEST_F(ProjectLinkTest, NamesTheProjectsSpecificationAndHearsOfRecordsAndLeaders) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmProjectInteraction);
    // QueryInterface adds a reference of its own for this pointer, given back by the Release
    // below; the smart pointer keeps the object itself alive.
    void* view = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_ITmSpcProjectInteract, &view), S_OK);
    auto* project = static_cast<ITmSpcProjectInteract*>(view);

    trmWorkID entity;
    // Without a specification the call answers S_FALSE, which is still a success code, and the id
    // stays null. Callers must test for S_OK or a null id.
    EXPECT_EQ(project->getSpecificationEntity(entity, 1), S_FALSE);
    EXPECT_TRUE(entity.IsNull());
    trmWorkID specification;
    specification.Generate();
    trm::SetProjectSpecificationEntity(specification);
    EXPECT_EQ(project->getSpecificationEntity(entity, 1), S_OK);
    EXPECT_EQ(entity, specification);

    trmWorkID leader;
    leader.Generate();
    // This call and OnRecordCreated must both log as recordAdded; the different numbers, 3 and 4,
    // tell them apart.
    project->recordAdded(specification, 3);
    project->OnRecordCreated(specification, 4);
    project->OnRecordFieldChanged(specification, 4, 5);
    project->OnRecordRemoved(specification, 3);
    project->OnLeaderCreated(leader, trmWorkID());
    project->Release();

    const std::string id = trm::ToUtf8(specification.ToString().GetString());
    // The whole log is compared, so order and count matter. The question answered with S_FALSE is
    // logged too, and the null second id of the leader prints as zeros.
    EXPECT_EQ(trm::EventsOf("project"),
              (std::vector<std::string>{"getSpecificationEntity 1", "getSpecificationEntity 1", "recordAdded " + id + " 3",
                                        "recordAdded " + id + " 4", "recordChanged " + id + " 4 5",
                                        "recordRemoved " + id + " 3",
                                        "leaderCreated " + trm::ToUtf8(leader.ToString().GetString()) +
                                            " {00000000-0000-0000-0000-000000000000}"}));
}

}  // namespace
