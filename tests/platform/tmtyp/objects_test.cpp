// Base objects, event sinks and the object manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testentity.h"
#include "tmtyp/events.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/testfixture.h"
#include "tmtyp/transactions.h"
#include "utb/memtracker.h"
#include "win/text.h"
#include "win/userdriver.h"

namespace {

using trm::test::DocumentTest;

// ---------------------------------------------------------------------------------------------
// Base objects: the default answers of every slot, reached through base pointers.

TEST(BaseObjects, EventSinkAnswersOneFirstThenNotImplemented) {
    // The sink overrides nothing, so each answer below comes from the base class itself.
    struct Sink : ITmEventsSink {
    } sink;
    // Calls go through a base reference, the way the code that fires events reaches a sink.
    ITmEventsSink& base = sink;
    EXPECT_EQ(base.m_flag, 1);
    EXPECT_EQ(base._event1(), 1);
    TRMVariant value(5);
    // 7 is neither a success nor an error code used here, so the check at the end shows that the
    // default onParamValidate leaves the caller's verdict alone.
    INT verdict = 7;
    const std::vector<HRESULT> answers = {
        base.onObjectAppended(nullptr), base.onObjectErased(nullptr, 0, 0), base.onObjectAdded(trmWorkID()),
        base.onObjectErasing(trmWorkID(), 0, 0), base._event6(), base.onCommand(u"route", false),
        base._event8(), base._event18(), base.onDocumentEvent(13, nullptr, nullptr), base._event23(),
        base.onParamValidate(0, TmParamKey{16022}, 0, &verdict, value), base.onParamChanged(0, TmParamKey{1}, value),
        base._event29()};
    // E_NOTIMPL tells a caller that the sink has no opinion, which differs from the S_OK a sink
    // returns once it has handled an event. _event1 is the exception and answers 1.
    for (HRESULT answer : answers)
        EXPECT_EQ(answer, E_NOTIMPL);
    EXPECT_EQ(verdict, 7);
}

TEST(BaseObjects, MonitorSinkAndReactorDefaults) {
    struct Sink : IUniEntMonitorSink {
    } sink;
    IUniEntMonitorSink& monitor = sink;
    // 5 is neither TRUE nor FALSE, so a default that wrote either one into the flag would show up.
    BYTE accept = 5;
    EXPECT_EQ(monitor.OnMonitorInput(nullptr, &accept, nullptr), S_OK);
    EXPECT_EQ(accept, 5);
    EXPECT_FALSE(monitor.onKeyword(-1, u"1.5"));
    EXPECT_EQ(monitor._monitor4(), 0);
    EXPECT_EQ(monitor._monitor5(), E_NOTIMPL);
    EXPECT_TRUE(monitor._monitor7());
    EXPECT_TRUE(monitor._monitor8());

    // OnNotification is given an answer that depends on the handle, so the calls below prove that
    // the override is reached through the base pointer: 42 gives true, 43 would give false.
    struct Reactor : ITmNotifyReactor {
        bool OnNotification(ULONGLONG handle) override { return handle == 42; }
    };
    // The reactor counts its references, so it is made with new and starts at one. It is given up
    // by the last Release of the test and not by delete.
    ITmNotifyReactor* reactor = new Reactor;
    INT flag = 0;
    EXPECT_TRUE(reactor->_reactor4(1, &flag));
    EXPECT_EQ(flag, 1);
    // The flag is cleared again so that the 1 seen after _reactor8 is its own and not left over
    // from _reactor4.
    flag = 0;
    EXPECT_TRUE(reactor->_reactor8(1, 0, &flag));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(reactor->OnNotification(42));
    // The chain stops at the first slot that answers true, so it is false just when all five slots
    // answer false.
    EXPECT_FALSE(reactor->_reactor6(1) || reactor->_reactor7(1) || reactor->_reactor9(1) || reactor->_reactor10(1) ||
                 reactor->_reactor11(1));
    // AddRef and Release return the count after the change: 1 becomes 2, then 1 again, and the
    // final Release takes the last reference.
    EXPECT_EQ(reactor->RefCount(), 1);
    EXPECT_EQ(reactor->AddRef(), 2u);
    EXPECT_EQ(reactor->Release(), 1u);
    reactor->Release();
}

TEST(BaseObjects, CountedObjectsComeFromTheTrackedAllocatorUnderTrmtypes1323) {
    // The payload makes the derived object larger than its base, so the block counted is one for a
    // class the allocator has not been told about.
    struct Command : ITObject {
        int payload[8] = {};
    };
    auto& tracker = TrmMemTracker::Instance();
    // The usage is compared with a reading taken here, because other live objects may already be
    // counted under the same module and tag. With 3 blocks before, 4 are expected while the
    // command lives and 3 after.
    const TrmMemUsage before = tracker.Usage("trmtypes", 1323);
    ITObject* command = new Command;
    EXPECT_EQ(tracker.Usage("trmtypes", 1323).blocks, before.blocks + 1);
    // The command was made with a count of one, so this Release is the last and must give the
    // block back to the tracker.
    command->Release();
    EXPECT_EQ(tracker.Usage("trmtypes", 1323).blocks, before.blocks);
}

TEST(BaseObjects, EntityDefaultsAndQueryChain) {
    // The three names reach one object with a single reference, which the Release at the end of
    // the test gives up. The query chain in between has to leave that count as it found it.
    auto* entity = new TestEntity;
    ITmEntity& base = *entity;
    ITmObject& object = *entity;
    EXPECT_EQ(*base.getEntityType(), IID_ITmIface00000002);
    EXPECT_EQ(*object.getClassID(), kTestEntityClass);
    EXPECT_TRUE(object.getWorkID().IsNull());
    // The default says yes even to a freshly generated id that nobody has added, so a true answer
    // here is no proof of a real dependent.
    EXPECT_TRUE(base.hasDependent(trmWorkID().Generate()));
    EXPECT_DOUBLE_EQ(base.GetScale(), 1.0);
    EXPECT_DOUBLE_EQ(base.getDisplayFactor(), 1.0);
    EXPECT_EQ(base.getPartRefCount(), 1);
    EXPECT_EQ(base.getOwnerDocument(), nullptr);
    EXPECT_FALSE(base.isReadOnly());
    // objectFlags hands out a reference to the flags, so setting the bit through ITmObject is seen
    // by isReadOnly on the ITmEntity side. Both look at the same state.
    object.objectFlags() |= kTmObjectReadOnly;
    EXPECT_TRUE(base.isReadOnly());

    // The variant starts with a value so that the check below can tell a cleared result from an
    // untouched one: the default refuses the request and still empties the output.
    TRMVariant value(3);
    EXPECT_EQ(base.getProperty(u"Name", value), E_NOTIMPL);
    EXPECT_TRUE(value.IsEmpty());
    // As with the variant, the list is filled first. The refused call must leave it empty, so a
    // caller that ignores the answer does not read stale names.
    TrmArray<TrmStringW> names;
    names.Add(TrmStringW(u"x"));
    EXPECT_EQ(base.GetPropertyNames(names), E_NOTIMPL);
    EXPECT_EQ(names.GetSize(), 0);
    EXPECT_EQ(base.SetProperty(u"Name", value), E_NOTIMPL);
    EXPECT_EQ(base._entity13(), E_NOTIMPL);
    EXPECT_EQ(base._entity49(), E_NOTIMPL);
    EXPECT_FALSE(base.doesDependOn(trmWorkID()));

    // Each successful QueryInterface adds a reference that the caller has to release, which is
    // done here through the interface that was asked for.
    void* answer = nullptr;
    EXPECT_EQ(object.QueryInterface(IID_ITmEntity, &answer), S_OK);
    // An object with several bases can have a different address for each of them, so the pointer
    // is compared with the exact base that was requested, not with the entity's own address.
    EXPECT_EQ(answer, static_cast<void*>(&base));
    static_cast<ITmEntity*>(answer)->Release();
    EXPECT_EQ(object.QueryInterface(IID_IUnknown, &answer), S_OK);
    EXPECT_EQ(answer, static_cast<void*>(static_cast<IUnknown*>(entity)));
    static_cast<IUnknown*>(answer)->Release();
    // The variable still holds the pointer of the previous query. A refused query must overwrite
    // it with null, or a caller could go on using an interface it holds no reference to.
    EXPECT_EQ(object.QueryInterface(IID_ITmEntityPart, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
    // Two queries succeeded and two releases followed, so the count is back at the one reference
    // from new.
    EXPECT_EQ(object.refCount(), 1);
    object.Release();
}

// A monitor that asks the entity back: the in-request mark stops the round trip.
TEST(BaseObjects, EntityPassesUnknownIdsOnceToItsMonitor) {
    // An interface id that the entity does not answer for itself, so the request has to travel on
    // to the monitor.
    static constexpr IID kOther = trmMakeClassId(0x55, 0x0099);
    // The monitor answers for kOther, but first sends the same question back to the entity.
    // Without a guard in the entity the two would call each other until the stack ran out.
    struct Monitor : ITmObject {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
            ++asked;
            // Other ids take the normal route and make no round trip.
            if (iid != kOther)
                return ITmObject::QueryInterface(iid, object);
            void* back = nullptr;
            // The entity is still in the middle of the outer request, so it must answer
            // E_NOINTERFACE at once and not ask the monitor a second time.
            backAnswer = entity->QueryInterface(iid, &back);
            *object = static_cast<ITmObject*>(this);
            // The pointer handed out counts as a reference of the caller, as QueryInterface
            // requires.
            AddRef();
            return S_OK;
        }
        // A plain pointer that holds no reference. It is read only while the entity's own request
        // is running, when the entity is sure to be alive.
        ITmEntity* entity = nullptr;
        int asked = 0;
        HRESULT backAnswer = S_OK;
    };
    auto* monitor = new Monitor;
    auto* entity = new TestEntity;
    monitor->entity = entity;
    entity->setMonitor(monitor);
    void* answer = nullptr;
    EXPECT_EQ(entity->QueryInterface(kOther, &answer), S_OK);
    EXPECT_EQ(answer, static_cast<void*>(static_cast<ITmObject*>(monitor)));
    EXPECT_EQ(monitor->asked, 1);
    EXPECT_EQ(monitor->backAnswer, E_NOINTERFACE);
    // The mark has to be gone after the request, or every later unknown id would be refused
    // without the monitor being asked.
    EXPECT_EQ(entity->objectFlags() & kTmObjectInRequest, 0u);
    // The test holds two references to the monitor, one from new and one from the answer. This
    // gives up the first of them, and the other is kept until the entity is gone, so the monitor
    // outlives the entity that refers to it.
    monitor->Release();
    entity->Release();
    monitor->Release();
}

TEST(BaseObjects, ObjectHoldersCheckTheClassAtRunTime) {
    auto* entity = new TestEntity;
    // An object of a class that is no ITmEntity, used to see the holder turn something away.
    auto* group = new ITmIface00000013;
    TObjPtr<ITmEntity> holder;
    // Both assignments pass an ITmObject pointer, so the compiler cannot tell the classes apart.
    // The holder has to check the object itself, and stays null when the class does not fit.
    holder = static_cast<ITmObject*>(group);
    EXPECT_EQ(holder.Get(), nullptr);
    holder = static_cast<ITmObject*>(entity);
    EXPECT_EQ(holder.Get(), static_cast<ITmEntity*>(entity));
    // One reference from new and one taken by the holder. The holder's Release must give back just
    // its own, leaving the last to the explicit Release below.
    EXPECT_EQ(entity->refCount(), 2);
    holder.Release();
    entity->Release();
    group->Release();
}

// ---------------------------------------------------------------------------------------------
// Event sinks

struct RecordingSink : ITmEventsSink {
    // The log is kept by reference, so several sinks can write into one list and the test can read
    // the order in which they were called. The list must outlive the sinks.
    RecordingSink(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}

    HRESULT onObjectAppended(ITmObject*) override { return Note("appended"); }
    HRESULT onObjectErased(ITmObject*, INT_PTR, INT_PTR) override { return Note("erased"); }
    HRESULT onObjectAdded(const trmWorkID&) override { return Note("added"); }
    HRESULT onObjectErasing(const trmWorkID&, INT, INT) override { return Note("erasing"); }
    HRESULT onParamValidate(INT, const TmParamKey& key, INT, INT* verdict, const TRMVariant& value) override {
        Note("validate");
        // Ids other than 16022 pass without the verdict being touched. For 16022 a refusal is
        // written first and replaced by 0 only at the end, so each early return leaves the refusal
        // standing: 255 ends with verdict 0, 256 with E_FAIL.
        if (key.id != 16022)
            return S_OK;
        *verdict = E_FAIL;
        // The type is checked before the range, so ToInt is not relied on for a text or a floating
        // number.
        if (value.GetType() != TRMVT_INT)
            return E_INVALIDARG;
        if (value.ToInt() < 1 || value.ToInt() > 255)
            return E_FAIL;
        *verdict = 0;
        return S_OK;
    }
    HRESULT onParamChanged(INT, const TmParamKey& key, const TRMVariant&) override {
        return Note("changed " + std::to_string(key.id));
    }

    // Returns S_OK so that a handler can record the event and answer it in one statement.
    HRESULT Note(const std::string& what) {
        log.push_back(name + " " + what);
        return S_OK;
    }

    std::vector<std::string>& log;
    std::string name;
};

class EventsTest : public DocumentTest {
protected:
    void SetUp() override {
        // The base fixture comes first. Registering the test class then lets the manager create
        // objects of kTestEntityClass by id.
        DocumentTest::SetUp();
        TestEntity::Register();
    }
    std::vector<std::string> m_log;
};

TEST_F(EventsTest, SinksHearEventsInRegistrationOrderByMask) {
    RecordingSink all(m_log, "all");
    RecordingSink erasures(m_log, "erasures");
    RecordingSink late(m_log, "late");
    EXPECT_EQ(TmAddEventsSink(&all, 0, TrmAllEventsMask(0)), S_OK);
    // This sink asks for two events only, so it must stay silent while the object is appended and
    // added.
    TmAddEventsSink(&erasures, 0, TmEventBit(kTmEventObjectErasing) | TmEventBit(kTmEventObjectErased));
    TmAddEventsSink(&late, 0, TrmAllEventsMask(0));
    // A second registration of the same sink is answered S_FALSE and has no effect. Otherwise each
    // line of \"all\" would be in the log twice.
    EXPECT_EQ(TmAddEventsSink(&all, 0, TrmAllEventsMask(0)), S_FALSE);

    TComPtr<ITmObject> object = AppendTestEntity(1, u"a");
    // The sink leaves between the append and the erase, so it is heard in the first two events and
    // missing from the last two.
    EXPECT_EQ(TmRemoveEventsSink(&late, 0), S_OK);
    gpTmObjManager->eraseObject(object.Get());
    EXPECT_EQ(TmRemoveEventsSink(&late, 0), S_FALSE);

    // The log goes event by event and, within an event, sink by sink in order of registration:
    // every listener hears \"appended\" before the first one hears \"added\".
    const std::vector<std::string> expected = {"all appended",      "late appended",  "all added",
                                               "late added",        "all erasing",    "erasures erasing",
                                               "all erased",        "erasures erased"};
    EXPECT_EQ(m_log, expected);
    // The sinks are local variables registered by address, so they have to be taken out before
    // they go out of scope.
    TmRemoveEventsSink(&all, 0);
    TmRemoveEventsSink(&erasures, 0);
}

TEST_F(EventsTest, SinkRemovedWhileAnEventIsFiredHearsNoMore) {
    // The first sink takes the second one out in the middle of an event. The order of registration
    // matters: the remover must have its turn before the victim.
    struct Remover : ITmEventsSink {
        HRESULT onObjectAdded(const trmWorkID&) override {
            TmRemoveEventsSink(other, 0);
            return S_OK;
        }
        ITmEventsSink* other = nullptr;
    } remover;
    RecordingSink victim(m_log, "victim");
    remover.other = &victim;
    TmAddEventsSink(&remover, 0, TrmAllEventsMask(0));
    TmAddEventsSink(&victim, 0, TrmAllEventsMask(0));
    AppendTestEntity(1, u"a");
    // \"appended\" was fired before the remover acted, so the victim heard it. \"added\" was
    // already under way when the victim was removed, and its turn must be skipped.
    EXPECT_EQ(m_log, std::vector<std::string>{"victim appended"});
    TmRemoveEventsSink(&remover, 0);
}

// ---------------------------------------------------------------------------------------------
// The object manager

TEST_F(EventsTest, ObjectsAreCreatedAppendedGotUpdatedAndErasedWithCountsAndLog) {
    TmClassInfo info;
    ASSERT_TRUE(gpTmObjManager->findClass(kTestEntityClass, info));
    EXPECT_EQ(info.displayName, u"Test entity");
    EXPECT_EQ(info.internalName, u"TestEntity");
    // Starts the event log afresh, so that the exact list of calls compared at the end begins with
    // the first createObject.
    trm::ClearEvents();

    ITmObject* raw = nullptr;
    ASSERT_EQ(gpTmObjManager->createObject(&raw, kTestEntityClass, 0), S_OK);
    TComPtr<ITmObject> first(raw);
    // createObject returned a reference of its own and the smart pointer took another. Releasing
    // the raw one leaves the smart pointer as the test's only owner.
    raw->Release();
    EXPECT_EQ(gpTmObjManager->appendObject(first.Get()), S_OK);
    EXPECT_EQ(gpTmObjManager->appendObject(first.Get()), S_FALSE);
    // The id is copied because erasing the object clears the id it carries, and the test still
    // needs it to ask for the erased object.
    const trmWorkID id = first->getWorkID();
    ASSERT_FALSE(id.IsNull());
    EXPECT_EQ(gpTmObjManager->getObject(id), first.Get());
    EXPECT_EQ(gpTmDocManager->getDocumentOf(id), Document());
    EXPECT_TRUE(gpTmObjManager->isObjectOfClass(id, kTestEntityClass, 0));

    TComPtr<ITmObject> second = gpTmObjManager->createObject(kTestEntityClass, 0);
    EXPECT_EQ(gpTmObjManager->updateObject(second.Get(), 0), S_OK);  // a new object is handed to the document
    EXPECT_FALSE(second->getWorkID().IsNull());
    EXPECT_EQ(gpTmObjManager->regenAll(), S_OK);
    EXPECT_EQ(gpTmObjManager->eraseObject(first.Get()), S_OK);
    EXPECT_EQ(gpTmObjManager->getObject(id), nullptr);
    EXPECT_TRUE(first->getWorkID().IsNull());
    // The object left the document with eraseObject, so its old id no longer names anything and
    // the removal is refused.
    EXPECT_EQ(gpTmObjManager->removeObject(id), E_INVALIDARG);
    EXPECT_EQ(gpTmObjManager->eraseObjectById(second->getWorkID()), S_OK);

    const TmObjectCounters& counts = gpTmObjManager->counters();
    // The counters follow what took effect: the refused second append and the refused removal are
    // left out. Two appends are counted, one from appendObject and one from the updateObject that
    // took in a new object.
    EXPECT_EQ(counts.created, 2);
    EXPECT_EQ(counts.appended, 2);
    EXPECT_EQ(counts.updated, 1);
    EXPECT_EQ(counts.regens, 1);
    EXPECT_EQ(counts.erased, 2);

    const auto log = EventsOf("objmgr");
    std::vector<std::string> verbs;
    // Keeps the word before the first space. A line without a space is kept whole, since find then
    // returns npos.
    for (const std::string& line : log)
        verbs.push_back(line.substr(0, line.find(' ')));
    // The log follows the calls, refused ones included, so appendObject stands here twice for the
    // same object. The append made inside updateObject has no line of its own, and eraseObjectById
    // shows up as the last removeObject.
    const std::vector<std::string> expected = {"createObject", "appendObject", "appendObject", "getObject",
                                               "isObjectOfClass", "createObject", "updateObject", "regenAll",
                                               "eraseObject", "getObject", "removeObject", "removeObject"};
    EXPECT_EQ(verbs, expected);
}

// Objects dropped at the start, in the middle and at the end, and one dropped and put back by an
// aborted transaction: the others keep their order and are found under their numbers, a dropped
// one is found under neither its id nor its number, and dropping it again is refused.
TEST_F(EventsTest, DroppedObjectsLeaveTheOthersFoundByNumberAndInOrder) {
    std::vector<TComPtr<ITmObject>> objects;
    std::vector<INT> numbers;
    for (INT i = 0; i < 7; ++i) {
        objects.push_back(AppendTestEntity(i, u"o"));
        numbers.push_back(objects.back()->platformPart()->number());
    }
    // Ids and numbers are collected before anything is dropped, so the checks do not depend on
    // what a dropped object still says about itself.
    std::vector<trmWorkID> ids;
    for (const auto& object : objects)
        ids.push_back(object->getWorkID());
    // Object 2 is dropped and brought back by the abort, so it belongs to the kept ones below and
    // must be back between 1 and 4.
    gpTmTransManager->startTransaction();
    EXPECT_TRUE(Document()->dropObject(ids[2]));
    gpTmTransManager->abortTransaction();
    for (const size_t dropped : {0, 3, 6})
        EXPECT_TRUE(Document()->dropObject(ids[dropped])) << dropped;
    EXPECT_FALSE(Document()->dropObject(ids[3]));

    const std::vector<size_t> kept = {1, 2, 4, 5};
    ASSERT_EQ(Document()->objectCount(), static_cast<INT>(kept.size()));
    // objectAt counts without gaps while objectByNumber keeps the number given at the append.
    // Object 4 is now at position 2, yet is still found under numbers[4].
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(kept[i]);
        EXPECT_EQ(Document()->objectAt(static_cast<INT>(i))->getWorkID(), ids[kept[i]]);
        EXPECT_EQ(Document()->objectByNumber(numbers[kept[i]])->getWorkID(), ids[kept[i]]);
    }
    for (const size_t dropped : {0, 3, 6}) {
        EXPECT_EQ(Document()->findObject(ids[dropped]), nullptr) << dropped;
        EXPECT_EQ(Document()->objectByNumber(numbers[dropped]), nullptr) << dropped;
    }
}

// A large route's drawn objects are erased one by one in no order of the list: the list keeps its
// order through every mix of drops, reads, appends and a rollback between them.
TEST_F(EventsTest, ObjectsDroppedInAnyOrderLeaveTheListWhole) {
    constexpr INT kCount = 600;
    std::vector<trmWorkID> ids;
    std::vector<INT> numbers;
    for (INT i = 0; i < kCount; ++i) {
        const TComPtr<ITmObject> object = AppendTestEntity(i, u"o");
        ids.push_back(object->getWorkID());
        numbers.push_back(object->platformPart()->number());
    }
    // Every third object from the middle outwards; the last one of all, and those before it.
    std::vector<INT> dropped;
    // Each step adds one index above the middle and one below: 300 and 299, then 303 and 296, up
    // to 597 and 2. That makes 200 indices without a repeat. A repeat would fail the test, since a
    // second drop of the same object is refused.
    for (INT step = 0; step < kCount / 2; step += 3)
        dropped.insert(dropped.end(), {kCount / 2 + step, kCount / 2 - 1 - step});
    // With 597 already in the list, these three make 596 to 599 all dropped, so the list has to
    // cope with a whole run missing at its end. The last one kept is 595.
    dropped.insert(dropped.end(), {kCount - 1, kCount - 2, kCount - 4});
    const auto isDropped = [&](INT i) { return std::find(dropped.begin(), dropped.end(), i) != dropped.end(); };

    gpTmTransManager->startTransaction();
    for (size_t d = 0; d < dropped.size(); ++d) {
        EXPECT_TRUE(Document()->dropObject(ids[dropped[d]]));
        // One lookup by number in the middle of the drops, so that reads are mixed with a list
        // that has holes. Of the 203 drops this is the one at index 101, object 149.
        if (d == dropped.size() / 2) {
            EXPECT_EQ(Document()->objectByNumber(numbers[dropped[d]]), nullptr);
        }
    }
    gpTmTransManager->abortTransaction();
    // The abort must bring back all 600 before the same objects are dropped again, this time for
    // good.
    ASSERT_EQ(Document()->objectCount(), kCount);

    for (const INT d : dropped)
        EXPECT_TRUE(Document()->dropObject(ids[d]));
    // Appended while the end of the old list is missing. The new object must go behind all the
    // kept ones and not into a hole.
    const TComPtr<ITmObject> appended = AppendTestEntity(kCount, u"o");
    std::vector<trmWorkID> expected;
    for (INT i = 0; i < kCount; ++i)
        if (!isDropped(i))
            expected.push_back(ids[i]);
    expected.push_back(appended->getWorkID());
    // 600 objects less 203 dropped, plus the one appended: 398.
    ASSERT_EQ(Document()->objectCount(), static_cast<INT>(expected.size()));
    const trmWorkIDArray listed = Document()->objectIds();
    ASSERT_EQ(listed.GetSize(), static_cast<INT>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(listed.GetAt(static_cast<INT>(i)), expected[i]) << i;
        EXPECT_EQ(Document()->objectAt(static_cast<INT>(i))->getWorkID(), expected[i]) << i;
    }
    for (INT i = 0; i < kCount; ++i) {
        ITmObject* found = Document()->objectByNumber(numbers[i]);
        // An object not found and an object expected to be gone both turn into the null id, so one
        // comparison covers kept and dropped numbers.
        EXPECT_EQ(found ? found->getWorkID() : trmWorkID(), isDropped(i) ? trmWorkID() : ids[i]) << i;
    }
    // Counting back from the last object must skip the holes: the last is the new object, and one
    // before it is object 595, the last one kept.
    EXPECT_EQ(Document()->objectByNumber(trm::MonitorAnswer::kLastObject - 1)->getWorkID(), expected[expected.size() - 2]);
}

// An entity whose record names the objects of its document beside it, as a list of what it
// shows would: kept for an undo as it is dropped, it reads the list in the midst of the drop.
class ListingEntity : public TestEntity {
public:
    HRESULT Save(ITrmStream* stream) override {
        // Save may run more than once, so the list holds what the latest call saw and does not
        // grow.
        listed.clear();
        const trmWorkIDArray ids = platformPart()->getDocument()->objectIds();
        for (INT i = 0; i < ids.GetSize(); ++i)
            listed.push_back(ids.GetAt(i));
        return TestEntity::Save(stream);
    }
    std::vector<trmWorkID> listed;
};

// The list read while an object is being dropped is the whole list of before, with no gap, and
// the drop takes the object it was asked for, whether or not an earlier drop left a hole.
TEST_F(EventsTest, ListReadWhileAnObjectIsDroppedIsWhole) {
    // The second round runs with a hole already in the list, where the position of an object and
    // its place in the storage may differ.
    for (const bool earlierHole : {false, true}) {
        SCOPED_TRACE(earlierHole ? "after a hole" : "no hole");
        std::vector<TComPtr<ITmObject>> others;
        for (INT i = 0; i < 4; ++i)
            others.push_back(AppendTestEntity(i, u"o"));
        TComPtr<ListingEntity> listing(new ListingEntity);
        // The smart pointer took its own reference, so the one from new is given back here.
        listing->Release();
        ASSERT_EQ(gpTmObjManager->appendObject(listing.Get()), S_OK);
        // An object behind the listing one, so that the drop leaves a gap inside the list and not
        // just a shorter end.
        const TComPtr<ITmObject> after = AppendTestEntity(9, u"after");
        if (earlierHole) {
            EXPECT_TRUE(Document()->dropObject(others[1]->getWorkID()));
        }
        const trmWorkIDArray before = Document()->objectIds();

        // The drop has to be inside a transaction, because it is the record kept for the undo that
        // calls Save while the object is leaving.
        gpTmTransManager->startTransaction();
        ASSERT_TRUE(Document()->dropObject(listing->getWorkID()));
        const std::vector<trmWorkID>& seen = listing->listed;
        // The object being dropped still counts itself: six ids in the first round, five in the
        // second.
        ASSERT_EQ(static_cast<INT>(seen.size()), before.GetSize());
        for (INT i = 0; i < before.GetSize(); ++i)
            EXPECT_EQ(seen[static_cast<size_t>(i)], before.GetAt(i)) << i;
        EXPECT_EQ(Document()->findObject(listing->getWorkID()), nullptr);
        EXPECT_EQ(Document()->objectCount(), before.GetSize() - 1);
        EXPECT_EQ(Document()->objectAt(Document()->objectCount() - 1), after.Get());
        gpTmTransManager->abortTransaction();

        // The undo must put the object back in its old place and not at the end, so the ids are
        // compared one by one.
        const trmWorkIDArray restored = Document()->objectIds();
        ASSERT_EQ(restored.GetSize(), before.GetSize());
        for (INT i = 0; i < before.GetSize(); ++i)
            EXPECT_EQ(restored.GetAt(i), before.GetAt(i)) << i;
        // Empties the document for the next round, from the end, so that a drop does not shift the
        // positions still to be visited.
        for (INT i = Document()->objectCount(); i > 0; --i)
            Document()->dropObject(Document()->objectAt(i - 1)->getWorkID());
    }
}

TEST_F(EventsTest, CreationFailures) {
    // A pointer that is not null to begin with, so the check shows that a failed creation clears
    // the output.
    ITmObject* raw = reinterpret_cast<ITmObject*>(1);
    EXPECT_EQ(gpTmObjManager->createObject(&raw, trmMakeClassId(0x1234, 0x0099), 0), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(raw, nullptr);
    // Makes the next creation fail and only that one: the call after it succeeds again.
    trm::FailNthObjectCreation(1);
    EXPECT_EQ(gpTmObjManager->createObject(&raw, kTestEntityClass, 0), E_OUTOFMEMORY);
    EXPECT_EQ(gpTmObjManager->createObject(kTestEntityClass).Get() != nullptr, true);
    EXPECT_EQ(gpTmObjManager->appendObject(nullptr), E_POINTER);
}

TEST_F(EventsTest, QueriesByClassAndDependentsAreTold) {
    TComPtr<ITmObject> watched = AppendTestEntity(1, u"sheet");
    TComPtr<ITmObject> watcher = AppendTestEntity(2, u"spec");
    // An object of another class in the same document, which the query for test entities must
    // leave out.
    TComPtr<ITmObject> group = gpTmObjManager->createObject(IID_ITmIface00000013);
    gpTmObjManager->appendObject(group.Get());

    trmWorkIDArray ids;
    gpTmObjManager->getObjectsByClass(DocViewRequest(kDocViewDrawing, kTestEntityClass), ids);
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids.GetAt(0), watched->getWorkID());
    DocViewRequest ofDocument(kDocViewDocument, IID_ITmIface00000013);
    ofDocument.objectIds.Add(Document()->getId());
    gpTmObjManager->getObjectsByClass(ofDocument, ids);
    // The array still held two ids from the first query. One id now means the answer replaces the
    // contents and is not added to them.
    EXPECT_EQ(ids.GetSize(), 1);

    // The update of the watched object must reach the watcher with the id of what changed and the
    // kind given here, 1.
    watched->platformPart()->addDependent(watcher->getWorkID(), 1);
    gpTmObjManager->updateObject(watched.Get(), 0);
    auto* entity = dynamic_cast<TestEntity*>(watcher.Get());
    EXPECT_EQ(entity->changedBy, watched->getWorkID());
    EXPECT_EQ(entity->changedKind, 1);
}

// A search box around a route end finds the parts whose origin or grip points lie in it.
TEST_F(EventsTest, BoxQueryKeepsThePartsInTheBox) {
    // Makes a part at the given origin, with one grip point if asked, and appends it. Origin and
    // grips are set before the append, so the part is complete when the document gets it.
    auto place = [](const TmGePoint3d& origin, const TmGePoint3d* grip) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
        part->origin = origin;
        if (grip)
            part->gripPoints.Add(*grip);
        gpTmObjManager->appendObject(object.Get());
        return object->getWorkID();
    };
    // This grip lies within 20 of the zero point while its part's origin is 300 away, so the part
    // can be found only by its grip.
    const TmGePoint3d farGrip(5, 5, 5);
    const trmWorkID inside = place(TmGePoint3d(10, 0, 0), nullptr);
    const trmWorkID byGrip = place(TmGePoint3d(300, 0, 0), &farGrip);
    place(TmGePoint3d(100, 0, 0), nullptr);
    AppendTestEntity(1, u"no part");

    DocViewRequest request(kDocViewActiveInBox, CLSID_TmParametricPart);
    trmWorkIDArray ids;
    gpTmObjManager->getObjectsByClass(request, ids);
    EXPECT_EQ(ids.GetSize(), 3) << "an empty box keeps every part";
    request.bounds.set(TmGePoint3d(-20, -20, -20), TmGePoint3d(20, 20, 20));
    gpTmObjManager->getObjectsByClass(request, ids);
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids.GetAt(0), inside);
    EXPECT_EQ(ids.GetAt(1), byGrip);
    // The box stays set in the request, so getting all three parts back is due to the code alone.
    request.code = kDocViewDrawing;
    gpTmObjManager->getObjectsByClass(request, ids);
    EXPECT_EQ(ids.GetSize(), 3) << "only code 19 applies the box";

    ITmView* view = Document()->getActiveView();
    EXPECT_EQ(view, Document()->getActiveView());
    EXPECT_EQ(view->zoomToObject(inside, 0.4), S_OK);
    EXPECT_EQ(view->zoomedObject(), inside);
    EXPECT_EQ(view->zoomFactor(), 0.4);
    EXPECT_EQ(view->zoomToObject(trmWorkID(999, 0), 0.4), E_INVALIDARG);
}

TEST_F(EventsTest, SelectionIsAnsweredByPicksOfTheDriver) {
    TComPtr<ITmObject> first = AppendTestEntity(1, u"a");
    TComPtr<ITmObject> group = gpTmObjManager->createObject(IID_ITmIface00000013);
    gpTmObjManager->appendObject(group.Get());
    TComPtr<ITmObject> third = AppendTestEntity(3, u"c");

    // Object 2 is no test entity: refused, and the pick is asked again.
    Script("pick object 2\npick object 3\n");
    trmWorkIDArray result;
    TmSelectFilter filter{kTestEntityClass};
    // With a limit of 1 the selection ends at the first accepted pick, so the script needs no
    // \"enter\".
    EXPECT_EQ(gpTmObjManager->selectObject(result, 1, u"Select", filter), S_OK);
    ASSERT_EQ(result.GetSize(), 1);
    EXPECT_EQ(result.GetAt(0), third->getWorkID());

    Script("pick object 1\npick object 3\nenter\n");
    // With a limit of 0 the prompt goes on taking picks until \"enter\".
    EXPECT_EQ(gpTmObjManager->selectObject(result, 0, u"Select", filter), S_OK);
    EXPECT_EQ(result.GetSize(), 2);

    // "last" counts back from the object appended last, as for a pick in the monitor. An object
    // the document lacks is the script's mistake, said as the monitor says it; one the prompt
    // does not take (object 1 below) is passed over without a word.
    std::vector<std::string> failures;
    Driver().SetFailureHandler([&failures](const std::string& text) { failures.push_back(text); });
    // With three objects, \"last\" is object 3 and \"last-2\" is object 1, while \"last-3\" would
    // come before the first and names nothing.
    Script("pick object last\npick object last-2\npick object last-3\nenter\n");
    EXPECT_EQ(gpTmObjManager->selectObject(result, 0, u"Select", filter), S_OK);
    ASSERT_EQ(result.GetSize(), 2) << "last-3 names no object";
    EXPECT_EQ(result.GetAt(0), third->getWorkID());
    EXPECT_EQ(result.GetAt(1), first->getWorkID());

    Script("pick object 1\npick object 9\nesc\n");
    TrmHashsetEx<trmWorkID> allowed;
    // Only the third object is allowed, so the pick of object 1 is passed over although its class
    // would do.
    allowed.SetAt(third->getWorkID(), third->getWorkID());
    EXPECT_EQ(gpTmObjManager->selectWithFilter(result, u"Select", &allowed), S_FALSE);
    // \"esc\" gives the selection up: S_FALSE, and the two ids left from the selection before are
    // gone.
    EXPECT_EQ(result.GetSize(), 0);
    EXPECT_EQ(failures, (std::vector<std::string>{"pick object last-3: the active document has no such object",
                                                  "pick object 9: the active document has no such object"}));

    EXPECT_EQ(gpTmObjManager->highlightObject(first->getWorkID(), 0xFF0000), S_OK);
    COLORREF colour = 0;
    EXPECT_TRUE(gpTmObjManager->isHighlighted(first->getWorkID(), &colour));
    EXPECT_EQ(colour, 0xFF0000u);
    gpTmObjManager->unhighlightAll();
    EXPECT_FALSE(gpTmObjManager->isHighlighted(first->getWorkID()));
}

TEST_F(EventsTest, UndoGroupAndTransactionsAreRecorded) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(IID_ITmIface00000013);
    // Asks the object for the interface and is left null when the object does not offer it, hence
    // the check before its first use.
    TComQIPtr<ITmIface00000013> group(object.Get());
    ASSERT_TRUE(group.p);
    EXPECT_EQ(group->begin(), S_OK);
    // A group that is open cannot be begun again. Once cancel has closed it, end has nothing to
    // finish and answers S_FALSE.
    EXPECT_EQ(group->begin(), E_UNEXPECTED);
    EXPECT_EQ(group->cancel(true), S_OK);
    EXPECT_EQ(group->end(), S_FALSE);
    EXPECT_EQ(gpTmTransManager->endTransaction(), S_FALSE);
    gpTmTransManager->startTransaction();
    EXPECT_EQ(gpTmTransManager->endTransaction(), S_OK);
    // Refused calls are recorded as well: the second \"undo begin\" and the endTransaction with
    // nothing open both have their line.
    const std::vector<std::string> expected = {"undo begin", "undo begin", "undo cancel undo", "undo end",
                                               "endTransaction 0", "startTransaction 1", "endTransaction 1"};
    EXPECT_EQ(EventsOf("trans"), expected);
}

}  // namespace
