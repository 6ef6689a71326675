// The specification entity: its stream, title texts passed to the parent record and to the
// format object, watched objects, and erasing with children and leaders.
#include <gtest/gtest.h>

#include "bomsheettest.h"
#include "specification/specentity.h"
#include "tmtyp/objmanager.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

std::string Utf8(const TrmStringW& text) { return trm::ToUtf8(text.GetString()); }

// A sheet format of the drawing: an entity with named properties.
class FakeFormat : public ITmEntity {
public:
    HRESULT GetProperty(LPCWSTR name, TRMVariant& value) override {
        // A name that was never set answers E_FAIL and leaves the caller's value untouched, which
        // keeps a missing property distinct from one set to an empty text.
        auto found = m_values.find(Utf8(name));
        if (found == m_values.end())
            return E_FAIL;
        value = found->second;
        return S_OK;
    }
    HRESULT SetProperty(LPCWSTR name, const TRMVariant& value) override {
        m_values[Utf8(name)] = value;
        return S_OK;
    }
    std::map<std::string, TRMVariant> m_values;
};

// Builds entities and fake formats that live in the object manager. The helpers hand out borrowed
// pointers, while a specification taken from an entity with GetSpecification carries a reference
// that the test has to release.
class EntityTest : public SpecTest {
protected:
    void SetUp() override {
        SpecTest::SetUp();
        gpTmObjManager->registerClass(CLSID_SpcEntity, CreateSpcEntityObject, u"Specification entity", -1, u"SpcEntity", 0);
    }
    // The manager keeps the appended object, so the creator's reference is given back here and the
    // returned pointer stays usable without being owned. EXPECT is used because gtest's ASSERT
    // macros need a function returning void.
    CTmSpecificationObject* NewEntity() {
        ITmObject* object = nullptr;
        CreateSpcEntityObject(&object);
        EXPECT_EQ(gpTmObjManager->appendObject(object), S_OK);
        object->Release();
        return dynamic_cast<CTmSpecificationObject*>(object);
    }
    // As with NewEntity, the manager is left holding the format, and callers must not release the
    // pointer.
    FakeFormat* NewFormat() {
        auto* format = new FakeFormat;
        gpTmObjManager->appendObject(format);
        format->Release();
        return format;
    }
    TObjPtr<ITrmStream> Saved(CTmSpecificationObject* entity) {
        TObjPtr<ITrmStream> stream;
        trmCreateStream(&stream.p, 0);
        EXPECT_EQ(entity->Save(stream), S_OK);
        // Saving leaves the position at the end of what was written, so the stream is rewound for
        // Load to start at the first block.
        stream->seek(0, kTrmSeekStart);
        return stream;
    }
    // Gives each field that Fields prints a value of its own, so that a field lost or swapped in
    // the stream shows up in the comparison.
    CTmSpecificationObject* Filled() {
        CTmSpecificationObject* entity = NewEntity();
        CSpecification* specification = entity->GetSpecification();
        // The style has to come first: an entity whose specification has no style refuses to save
        // with kSpcNoStyle.
        specification->CreateDefaultStyle(kSpcTypeSimple);
        Add(specification, {{5, TRMVariant(u"Bolt")}});
        specification->Release();
        entity->SetParentEntityId(trmWorkID(1, 2));
        entity->SetParentRecordId(4);
        entity->SetFlag(3);
        // In the three text setters the first flag passes the text to the parent record and the
        // second to the format object. Both are false here, so the values stay in the entity.
        entity->SetDesignation(u" АБВГ.001 СБ", false, false);
        entity->SetDrawingName(u"Frame", false, false);
        entity->SetFormat(u"A3,A4", false, false);
        entity->SetCount(2, false);
        entity->SetMass(1.5, false);
        entity->SetRecordObjectId(7, trmWorkID(9, 9), false);
        return entity;
    }
};

// Joins the entity's fields into one string, so that a single comparison covers them all and a
// failure prints both sides in full. Record 7 is the one that Filled ties to an object. The
// entity's own id is left out, as it differs between source and target.
std::string Fields(CTmSpecificationObject* e) {
    return Utf8(e->GetParentEntityId().ToString()) + " " + std::to_string(e->GetParentRecordId()) + " " +
           std::to_string(e->GetFlag()) + " " + Utf8(e->GetDesignation()) + "|" + Utf8(e->GetDrawingName()) + "|" +
           Utf8(e->GetFormat()) + " " + std::to_string(e->GetCount()) + " " + std::to_string(e->GetMass()) + " " +
           Utf8(e->GetRecordObjectId(7).ToString());
}

TEST_F(EntityTest, StreamRoundTripAndVersions) {
    CTmSpecificationObject* source = Filled();
    CTmSpecificationObject* target = NewEntity();
    ASSERT_EQ(target->Load(Saved(source)), S_OK);
    EXPECT_EQ(Fields(target), Fields(source));
    CSpecification* specification = target->GetSpecification();
    EXPECT_EQ(specification->GetRecordCount(), 1);
    // The owner id comes from the stream: the loaded specification still names the source entity,
    // not the target that read it.
    EXPECT_EQ(specification->GetOwnerId(), source->getWorkID());
    specification->Release();
    // A record without an object of its own answers the default id, and so does a negative record
    // id.
    EXPECT_EQ(target->GetRecordObjectId(-5), trmWorkID());

    // A specification block of version 7.5 carries no entity block.
    TObjPtr<ITrmStream> old = Saved(source);
    const BYTE minor[2] = {5, 0};
    old->seek(2, kTrmSeekStart);
    TObjPtr<ITrmStream> patched;
    trmCreateStream(&patched.p, 0);
    old->copyTo(patched);
    patched->seek(2, kTrmSeekStart);
    // Just this one byte of the version is changed; the rest of the copied data stays as it was
    // saved.
    patched->writeByte(minor[0]);
    patched->seek(0, kTrmSeekStart);
    CTmSpecificationObject* fresh = NewEntity();
    ASSERT_EQ(fresh->Load(patched), S_OK);
    // With no entity block to read, the fields keep the values of a new entity: -1 for the parent
    // record and an empty designation.
    EXPECT_EQ(fresh->GetParentRecordId(), -1);
    EXPECT_TRUE(fresh->GetDesignation().IsEmpty());

    // An entity block of a newer version is refused with the platform's message.
    TObjPtr<ITrmStream> newer;
    trmCreateStream(&newer.p, 0);
    // The first block is a valid specification written by the source, so the refusal must come
    // from the block that follows it.
    CSpecification* plain = source->GetSpecification();
    plain->Save(newer);
    plain->Release();
    newer->beginBlock(2, 0, 0);
    newer->endBlock();
    newer->seek(0, kTrmSeekStart);
    // The answer is queued before Load, because the message appears while Load is still running.
    Script("answer \"newer version\" ok\n");
    EXPECT_EQ(NewEntity()->Load(newer), static_cast<HRESULT>(0x8004BA10));
}

TEST_F(EntityTest, ASpecificationThatCannotBeSavedWritesNoEntityBlock) {
    CTmSpecificationObject* entity = NewEntity();
    TObjPtr<ITrmStream> stream;
    trmCreateStream(&stream.p, 0);
    // No style was created for this entity. The error comes back from Save before anything is
    // written, so the caller is not left with half a record in the stream.
    EXPECT_EQ(entity->Save(stream), kSpcNoStyle);
    EXPECT_TRUE(stream->isEmpty());
}

TEST_F(EntityTest, DesignationToTheParentRecord) {
    struct Case {
        const char16_t* text;
        const char* mark;
    };
    // The ending "СБ" is dropped only where it stands last after a space: "А.СБ.1 СБ" gives
    // "А.СБ.1". The same letters at the start, in the middle or as the whole text stay, and an
    // empty text stays empty.
    for (const Case& c : {Case{u"АБВГ.001 СБ", "АБВГ.001"}, Case{u"СБ.001", "СБ.001"}, Case{u"А.СБ.1", "А.СБ.1"},
                          Case{u"СБ", "СБ"}, Case{u"А.СБ.1 СБ", "А.СБ.1"}, Case{u"", ""}})
        EXPECT_EQ(Utf8(CTmSpecificationObject::MarkOfDesignation(c.text)), c.mark) << Utf8(c.text);

    CTmSpecificationObject* parent = NewEntity();
    CSpecification* parentSpec = parent->GetSpecification();
    parentSpec->CreateDefaultStyle(kSpcTypeSimple);
    const INT record = Add(parentSpec, {});
    CTmSpecificationObject* child = NewEntity();
    // The parent record is found by two values, the id of the parent entity and the record's id
    // within that entity's specification, so both are set before any text is passed on.
    child->SetParentEntityId(parent->getWorkID());
    child->SetParentRecordId(record);
    // The entity trims the trailing space but keeps "СБ", while the parent record gets the mark
    // without it.
    child->SetDesignation(u"АБВГ.001 СБ ", true, false);
    EXPECT_EQ(Utf8(child->GetDesignation()), "АБВГ.001 СБ");
    EXPECT_EQ(Utf8(Get(parentSpec, record, kSpcFieldMark).ToText()), "АБВГ.001");
    // Here the two sides differ in another way: the entity trims the leading space, and the record
    // receives the text exactly as it was passed.
    child->SetDrawingName(u" Frame", true, false);
    EXPECT_EQ(Utf8(child->GetDrawingName()), "Frame");
    EXPECT_EQ(Utf8(Get(parentSpec, record, kSpcFieldName).ToText()), " Frame");
    child->SetFormat(u"A1", true, false);
    EXPECT_EQ(Utf8(Get(parentSpec, record, kSpcFieldFormat).ToText()), "A1");
    FakeFormat* format = NewFormat();
    child->SetFormatObjectId(format->getWorkID(), false);
    // With a format object set and both flags true, the object receives the given "A1", while the
    // record ends up with "A4" and not with the text passed in.
    child->SetFormat(u"A1", true, true);
    EXPECT_EQ(Utf8(Get(parentSpec, record, kSpcFieldFormat).ToText()), "A4");
    EXPECT_EQ(Utf8(format->m_values["Format"].ToText()), "A1");

    // The refresh runs the other way, from record to entity. A count held as the double 2.0
    // becomes 2, whereas a mass held as an integer 3 is read as 0.0.
    parentSpec->GetRecord(record)->SetField(kSpcFieldCount, TRMVariant(2.0));
    parentSpec->GetRecord(record)->SetField(kSpcFieldMass, TRMVariant(3));
    child->RefreshFromParentRecord();
    EXPECT_EQ(child->GetCount(), 2);
    EXPECT_EQ(child->GetMass(), 0.0);
    // A count that is no number replaces the earlier 2 with 0; the old value is not kept.
    parentSpec->GetRecord(record)->SetField(kSpcFieldCount, TRMVariant(u"x"));
    child->RefreshFromParentRecord();
    EXPECT_EQ(child->GetCount(), 0);
    parentSpec->Release();
}

TEST_F(EntityTest, WatchedFormatObjects) {
    CTmSpecificationObject* entity = NewEntity();
    FakeFormat* format = NewFormat();
    format->m_values["Designation"] = TRMVariant(u"АБВГ.002");
    format->m_values["DrawingName"] = TRMVariant(u"Cover");
    // Passing true both starts the watch, which makes the entity the format's single dependent,
    // and reads the format's present texts at once.
    entity->SetFormatObjectId(format->getWorkID(), true);
    EXPECT_EQ(Utf8(entity->GetDesignation()), "АБВГ.002");
    EXPECT_EQ(format->platformPart()->dependents().GetSize(), 1);
    format->m_values["DrawingName"] = TRMVariant(u"Lid");
    // Change code 2 is declined and nothing is read, so the name is still "Cover" although the
    // format already says "Lid". Code 1 makes the entity read the format again.
    EXPECT_EQ(entity->OnObjectChanged(format, 2), E_NOTIMPL);
    EXPECT_EQ(Utf8(entity->GetDrawingName()), "Cover");
    EXPECT_EQ(entity->OnObjectChanged(format, 1), S_OK);
    EXPECT_EQ(Utf8(entity->GetDrawingName()), "Lid");

    CSpecification* specification = entity->GetSpecification();
    specification->CreateDefaultStyle(kSpcTypeSimple);
    const INT record = Add(specification, {{5, TRMVariant(u"Shaft")}, {4, TRMVariant(u"АБВГ.003")}});
    FakeFormat* sheet = NewFormat();
    gpTmDefParamManager->setDefaultValue(5061, TRMVariant(true));
    // For an object tied to a record the first transfer goes from the record to the sheet: its
    // name "Shaft" lands in the sheet's DrawingName. A later change notice carries the sheet's
    // designation back into the record.
    entity->SetRecordObjectId(record, sheet->getWorkID(), true);
    EXPECT_EQ(Utf8(sheet->m_values["DrawingName"].ToText()), "Shaft");
    sheet->m_values["Designation"] = TRMVariant(u"АБВГ.004");
    entity->OnObjectChanged(sheet, 1);
    EXPECT_EQ(Utf8(Get(specification, record, kSpcFieldMark).ToText()), "АБВГ.004");
    specification->Release();
    // A negative record id is not stored, so asking for it afterwards still gives the default id.
    entity->SetRecordObjectId(-1, sheet->getWorkID(), true);
    EXPECT_EQ(entity->GetRecordObjectId(-1), trmWorkID());
}

TEST_F(EntityTest, EraseWithChildrenAndLeaders) {
    CTmSpecificationObject* root = NewEntity();
    CTmSpecificationObject* child = NewEntity();
    CTmSpecificationObject* grandchild = NewEntity();
    CTmSpecificationObject* stranger = NewEntity();
    child->SetParentEntityId(root->getWorkID());
    // The grandchild hangs on the child and not on the root, so the test also proves that erasing
    // goes down more than one level.
    grandchild->SetParentEntityId(child->getWorkID());
    FakeFormat* leader = NewFormat();
    CSpecification* specification = root->GetSpecification();
    SpcRecordContent content;
    // The leader is tied to the root through the record content of its specification, not through
    // a parent id.
    content.LeaderId = TRMVariant(leader->getWorkID());
    specification->SetRecordContent(content);
    specification->Release();
    // The ids are collected before the erase, because the entity pointers must not be used once
    // the manager has dropped the objects.
    const trmWorkID ids[] = {root->getWorkID(), child->getWorkID(), grandchild->getWorkID(), leader->getWorkID(),
                             stranger->getWorkID()};
    EXPECT_EQ(root->Erase(true), S_OK);
    // Indexes 0 to 3 are the root, its two descendants and the leader; index 4 is the stranger,
    // which has no parent and must survive.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(gpTmObjManager->getObject(ids[i]), nullptr) << i;
    EXPECT_NE(gpTmObjManager->getObject(ids[4]), nullptr);
}

TEST_F(EntityTest, EditorAndNotifications) {
    CTmSpecificationObject* entity = NewEntity();
    INT calls = 0;
    // The hook takes the place of the editor window and counts its calls, so the test needs no
    // user. With the hook answering 1, ShowEditor reports S_OK.
    gEditBomsheet = [&](CSpecification*, SpcEditorParams* params, ISpcDlgReactor*) {
        ++calls;
        EXPECT_EQ(params->Mode, 0);
        return 1;
    };
    EXPECT_EQ(entity->ShowEditor(TRMVariant(), 0), S_OK);
    EXPECT_EQ(calls, 1);
    // Of the two codes tried, 256 is handled and 1 is declined with E_NOTIMPL.
    EXPECT_EQ(entity->OnNotify(256), S_OK);
    EXPECT_EQ(entity->OnNotify(1), E_NOTIMPL);
    EXPECT_FALSE(entity->AddLeaderForRecord(-1));
}

}  // namespace
}  // namespace bomsheet::test
