// The position leader fixture: leaders, parts and specification entities in the active document.
#include "leadertest.h"

#include "specification/specentity.h"
#include "specification/specevents.h"
#include "specification/tmspecification.h"
#include "tmtyp/objmanager.h"
#include "trmspecification/spcentity.h"
#include "tmtyp/parametricpart.h"
#include "win/text.h"

namespace bomsheet::test {

std::string Utf8(const TrmStringW& text) {
    return trm::ToUtf8(text.GetString());
}

SpcLeaderItem Item(INT recordId, INT position, LPCWSTR text) {
    SpcLeaderItem item;
    item.RecordId = recordId;
    item.Position = position;
    item.Label = text;
    return item;
}

// Both resets run here and again in TearDown, so a test neither starts with document
// specifications or leader bookkeeping from the one before nor leaves its own behind.
void LeaderTest::SetUp() {
    SpecTest::SetUp();
    ResetDocumentSpecifications();
    ResetLeaderBookkeeping();
    gpTmObjManager->registerClass(CLSID_SpcLeader, CreateSpcLeaderObject, u"Specification leader", 240, u"SpcLeader", 0);
}

// The fixture clears its own state before the base class takes its part down, the reverse of the
// order in SetUp.
void LeaderTest::TearDown() {
    ResetDocumentSpecifications();
    ResetLeaderBookkeeping();
    InPlaceEditItems().RemoveAll();
    SpecTest::TearDown();
}

// The items go in before the leader joins the document. Item() supplies position -1 and an empty
// text for each record id.
CTmSpcLeader* LeaderTest::NewLeader(std::initializer_list<INT> recordIds) {
    ITmObject* object = nullptr;
    CreateSpcLeaderObject(&object);
    auto* leader = dynamic_cast<CTmSpcLeader*>(object);
    for (INT id : recordIds)
        leader->AddItem(Item(id));
    gpTmObjManager->appendObject(object);
    // This gives up the reference from creation. The pointer returned stays valid because the
    // document holds the leader.
    object->Release();
    return leader;
}

ITmIfaceEB98CA4F* LeaderTest::NewPart(LPCWSTR name) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
    part->name = name;
    gpTmObjManager->appendObject(part);
    return part;
}

CTmSpecificationObject* LeaderTest::NewEntity() {
    ITmObject* object = nullptr;
    CreateSpcEntityObject(&object);
    gpTmObjManager->appendObject(object);
    object->Release();
    auto* entity = dynamic_cast<CTmSpecificationObject*>(object);
    CSpecification* specification = entity->GetSpecification();
    specification->CreateDefaultStyle(kSpcTypeSimple);
    // GetSpecification hands out a reference that has to be given back; the entity itself is
    // borrowed from the document, as in NewLeader.
    specification->Release();
    return entity;
}

// Record 5 at position 2 with text "a", followed by record 6 at position -1 without text, gives
// "2/5/a -1/6/". A leader without items gives an empty string.
std::string LeaderTest::Items(CTmSpcLeader* leader) {
    std::string text;
    for (INT i = 0; i < leader->GetItemCount(); ++i) {
        SpcLeaderItem item;
        leader->GetItem(i, item);
        text += (text.empty() ? "" : " ") + std::to_string(item.Position) + "/" + std::to_string(item.RecordId) + "/" +
                Utf8(item.Label);
    }
    return text;
}

}  // namespace bomsheet::test
