// Platform transactions: an aborted one puts the active document back as it was at its start
// (objects made, erased or changed, in place and order, and the document's own values), an
// ended one keeps the changes; nested ones roll back to their own start.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/testfixture.h"
#include "tmtyp/transactions.h"
#include "testentity.h"
#include "win/text.h"

namespace {

using Part = TComQIPtr<ITmIfaceEB98CA4F>;

Part NewPart(double x) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    Part part(object.Get());
    part->origin = TmGePoint3d(x, 0, 0);
    gpTmObjManager->appendObject(part);
    return part;
}

class TransactionTest : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        m_first = NewPart(1);
        m_second = NewPart(2);
        TmParamItem size;
        size.SetName(u"rSize");
        size.SetDouble(10);
        m_first->setParam(size);
        m_first->linkTo(Ids(m_second->getWorkID()), 0, nullptr);
        m_first->exData.Add(7);
        Document()->setProperty(u"Title", TRMVariant(u"before"));
    }

    static trmWorkIDArray Ids(const trmWorkID& id) {
        trmWorkIDArray ids;
        ids.Add(id);
        return ids;
    }

    // The document as its file holds it.
    std::string Saved() {
        ITrmStream* stream = nullptr;
        EXPECT_EQ(trmCreateStream(&stream, 0), S_OK);
        TrmStringW text;
        EXPECT_EQ(Document()->save(stream), S_OK);
        stream->toText(text);
        stream->Release();
        return trm::ToUtf8(trm::View(text.GetString()));
    }

    Part Held(const Part& part) { return Part(Document()->findObject(part->getWorkID())); }

    Part m_first;
    Part m_second;
};

// The part as the document holds it now (looked up, as every command reaches it).
Part Held(ITmDocument& document, const Part& part) {
    return Part(document.findObject(part->getWorkID()));
}

struct Change {
    const char* what;
    std::function<void(ITmDocument&, const Part&, const Part&)> apply;
};

const Change kChanges[] = {
    {"an object made", [](ITmDocument&, const Part&, const Part&) { NewPart(3); }},
    {"the first object erased", [](ITmDocument&, const Part& first, const Part&) { gpTmObjManager->removeObject(first->getWorkID()); }},
    {"the first object erased and made again", [](ITmDocument& document, const Part& first, const Part&) {
         const trmWorkID id = first->getWorkID();
         gpTmObjManager->removeObject(id);
         document.addObject(first, id);
     }},
    {"a parameter", [](ITmDocument& document, const Part& first, const Part&) {
         TmParamItem size;
         size.SetName(u"rSize");
         size.SetDouble(20);
         Held(document, first)->setParam(size);
     }},
    {"a link dropped", [](ITmDocument& document, const Part& first, const Part& second) { Held(document, first)->unlink(second->getWorkID()); }},
    {"ex-data", [](ITmDocument& document, const Part& first, const Part&) { Held(document, first)->exData.SetAt(0, 9); }},
    {"the placement", [](ITmDocument& document, const Part&, const Part& second) { Held(document, second)->origin.x = 5; }},
    {"an entity value", [](ITmDocument& document, const Part& first, const Part&) { Held(document, first)->getParams()->setInt(3, 4); }},
    {"a document item, property and value", [](ITmDocument& document, const Part&, const Part&) {
         ITrmStream* stream = nullptr;
         trmCreateStream(&stream, 0);
         stream->writeInt(1);
         document.writeItem(u"Notes", stream, 0);
         stream->Release();
         document.setProperty(u"Title", TRMVariant(u"after"));
         document.getParams()->setValue(501, TRMVariant(2));
     }},
};

TEST_F(TransactionTest, AnAbortPutsTheDocumentBackAndAnEndKeepsTheChange) {
    for (const Change& change : kChanges) {
        const std::string before = Saved();
        const INT count = Document()->objectCount();
        ASSERT_EQ(gpTmTransManager->startTransaction(), S_OK);
        change.apply(*Document(), m_first, m_second);
        EXPECT_TRUE(Saved() != before) << change.what;
        EXPECT_EQ(gpTmTransManager->abortTransaction(), S_OK);
        EXPECT_TRUE(Saved() == before) << change.what;
        EXPECT_EQ(Document()->objectCount(), count) << change.what;
        // Scripts pick objects by number: the objects are back under theirs.
        EXPECT_EQ(Part(Document()->objectByNumber(1))->getWorkID(), m_first->getWorkID()) << change.what;
        EXPECT_EQ(Part(Document()->objectByNumber(2))->getWorkID(), m_second->getWorkID()) << change.what;

        gpTmTransManager->startTransaction();
        change.apply(*Document(), m_first, m_second);
        EXPECT_EQ(gpTmTransManager->endTransaction(), S_OK);
        const std::string kept = Saved();
        EXPECT_TRUE(kept != before) << change.what;
        gpTmTransManager->startTransaction();
        EXPECT_EQ(gpTmTransManager->abortTransaction(), S_OK);
        EXPECT_TRUE(Saved() == kept) << change.what;
        // The next change starts from the fixture's document again.
        TearDown();
        SetUp();
    }
}

// The host asks after each command whether it changed the document, to leave a command that
// changed nothing out of its undo: the answer is whether the file would hold the same.
TEST_F(TransactionTest, ACommandChangedNothingExactlyWhenTheDocumentWouldSaveTheSame) {
    const Change kNoChanges[] = {
        {"nothing", [](ITmDocument&, const Part&, const Part&) {}},
        {"objects looked up", [](ITmDocument& document, const Part& first, const Part& second) {
             ::Held(document, first);
             ::Held(document, second);
         }},
        {"the placement changed and put back", [](ITmDocument& document, const Part&, const Part& second) {
             ::Held(document, second)->origin.x = 5;
             ::Held(document, second)->origin.x = 2;
         }},
        {"an object made and erased", [](ITmDocument&, const Part&, const Part&) {
             gpTmObjManager->removeObject(NewPart(3)->getWorkID());
         }},
        {"a property set as it was", [](ITmDocument& document, const Part&, const Part&) {
             document.setProperty(u"Title", TRMVariant(u"before"));
         }},
        {"an object made in a transaction aborted", [](ITmDocument&, const Part&, const Part&) {
             gpTmTransManager->startTransaction();
             NewPart(3);
             gpTmTransManager->abortTransaction();
         }},
    };
    const auto changedNothing = [&](const Change& change) {
        gpTmTransManager->beginCommand();
        change.apply(*Document(), m_first, m_second);
        gpTmTransManager->endCommand();
        return gpTmTransManager->commandChangedNothing();
    };
    for (const Change& change : kNoChanges) {
        const std::string before = Saved();
        EXPECT_TRUE(changedNothing(change)) << change.what;
        EXPECT_EQ(Saved(), before) << change.what;
    }
    for (const Change& change : kChanges) {
        EXPECT_FALSE(changedNothing(change)) << change.what;
        TearDown();
        SetUp();
    }
    // Asked while the command runs, or with no command, nothing is known to be unchanged.
    gpTmTransManager->beginCommand();
    EXPECT_FALSE(gpTmTransManager->commandChangedNothing());
    gpTmTransManager->endCommand();
    gpTmDocManager->closeDocument(Document());
    EXPECT_FALSE(gpTmTransManager->commandChangedNothing());
}

// An entity that counts how often it is written.
class CountedEntity : public TestEntity {
public:
    HRESULT Save(ITrmStream* stream) override {
        ++saves;
        return TestEntity::Save(stream);
    }
    static inline int saves = 0;
};

// The answer costs what the command touched, not the document: a command on one object of
// many writes that object alone (once as it was, once as it is).
TEST_F(TransactionTest, TellingACommandChangedNothingWritesOnlyWhatItTouched) {
    std::vector<TComPtr<CountedEntity>> entities;
    for (int i = 0; i < 50; ++i) {
        entities.emplace_back(new CountedEntity);
        entities.back()->Release();
        ASSERT_EQ(gpTmObjManager->appendObject(entities.back().Get()), S_OK);
    }
    CountedEntity::saves = 0;
    gpTmTransManager->beginCommand();
    dynamic_cast<CountedEntity&>(*Document()->findObject(entities[7]->getWorkID())).number = 7;
    gpTmTransManager->endCommand();
    EXPECT_FALSE(gpTmTransManager->commandChangedNothing());
    EXPECT_EQ(CountedEntity::saves, 2);
}

// An entity that cannot be written while it is broken, as a specification that cannot be.
class BrokenEntity : public TestEntity {
public:
    HRESULT Save(ITrmStream* stream) override { return broken ? E_FAIL : TestEntity::Save(stream); }
    bool broken = true;
};

// A document that could not be written before the command is not known to be unchanged: the
// command that mends the entity is a step of the undo, as is one that leaves it broken.
TEST_F(TransactionTest, ACommandOnAnEntityThatCouldNotBeWrittenIsNoCommandThatChangedNothing) {
    for (const bool mended : {true, false}) {
        TComPtr<BrokenEntity> entity(new BrokenEntity);
        entity->Release();
        ASSERT_EQ(gpTmObjManager->appendObject(entity.Get()), S_OK);
        gpTmTransManager->beginCommand();
        dynamic_cast<BrokenEntity&>(*Document()->findObject(entity->getWorkID())).broken = !mended;
        gpTmTransManager->endCommand();
        EXPECT_FALSE(gpTmTransManager->commandChangedNothing()) << "mended " << mended;
        gpTmObjManager->removeObject(entity->getWorkID());
    }
}

TEST_F(TransactionTest, NestedTransactionsRollBackToTheirOwnStart) {
    const std::string start = Saved();
    gpTmTransManager->startTransaction();
    Held(m_first)->origin.x = 3;
    const std::string outer = Saved();
    gpTmTransManager->startTransaction();
    EXPECT_EQ(gpTmTransManager->depth(), 2);
    Held(m_first)->origin.x = 4;
    gpTmObjManager->removeObject(m_second->getWorkID());
    NewPart(6);
    EXPECT_EQ(gpTmTransManager->abortTransaction(), S_OK);
    EXPECT_EQ(Saved(), outer);
    // An inner transaction ended is rolled back with the outer one.
    gpTmTransManager->startTransaction();
    NewPart(7);
    Held(m_second)->origin.x = 8;
    EXPECT_EQ(gpTmTransManager->endTransaction(), S_OK);
    EXPECT_EQ(gpTmTransManager->abortTransaction(), S_OK);
    EXPECT_EQ(Saved(), start);
    EXPECT_EQ(gpTmTransManager->depth(), 0);
    EXPECT_EQ(gpTmTransManager->abortTransaction(), S_FALSE);
}

TEST_F(TransactionTest, AnAbortAfterASaveStillPutsTheDocumentBack) {
    const std::string start = Saved();
    gpTmTransManager->startTransaction();
    Held(m_first)->origin.x = 3;
    NewPart(4);
    const std::string path = ::testing::TempDir() + "transaction.trmdoc";
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), trm::FromUtf8(path).c_str()), S_OK);
    EXPECT_EQ(gpTmTransManager->abortTransaction(), S_OK);
    EXPECT_EQ(Saved(), start);
    std::remove(path.c_str());
}

TEST_F(TransactionTest, AnUndoGroupAndATransactionKeepOneStateEach) {
    const std::string start = Saved();
    gpTmTransManager->startTransaction();
    Held(m_first)->origin.x = 3;
    const std::string changed = Saved();
    TComQIPtr<ITmIface00000013> group(gpTmObjManager->createObject(IID_ITmIface00000013));
    ASSERT_EQ(group->begin(), S_OK);
    Held(m_first)->origin.x = 4;
    NewPart(5);
    EXPECT_EQ(group->cancel(true), S_OK);
    EXPECT_EQ(Saved(), changed);
    EXPECT_EQ(gpTmTransManager->abortTransaction(), S_OK);
    EXPECT_EQ(Saved(), start);
}

// The host's undo takes back its last command once, whatever transactions inside it ended or
// aborted; a closed document's command is forgotten.
TEST_F(TransactionTest, TheHostUndoesItsLastCommandOnce) {
    EXPECT_EQ(gpTmTransManager->undoCommand(), S_FALSE);
    const std::string start = Saved();
    ASSERT_EQ(gpTmTransManager->beginCommand(), S_OK);
    gpTmTransManager->startTransaction();
    Held(m_first)->origin.x = 3;
    gpTmTransManager->endTransaction();
    gpTmTransManager->startTransaction();
    NewPart(4);
    gpTmTransManager->abortTransaction();
    gpTmObjManager->removeObject(m_second->getWorkID());
    NewPart(5);
    ASSERT_EQ(gpTmTransManager->endCommand(), S_OK);
    ASSERT_EQ(gpTmTransManager->undoCommand(), S_OK);
    EXPECT_EQ(Saved(), start);
    EXPECT_EQ(Part(Document()->objectByNumber(2))->getWorkID(), m_second->getWorkID());
    EXPECT_EQ(gpTmTransManager->undoCommand(), S_FALSE);

    gpTmTransManager->beginCommand();
    Held(m_first)->origin.x = 6;
    gpTmTransManager->endCommand();
    gpTmDocManager->closeDocument(Document());
    EXPECT_EQ(gpTmTransManager->undoCommand(), S_FALSE);
}

}  // namespace
