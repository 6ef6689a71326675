// A small entity of the object tests: a number and a name, saved in a version block of its own.
#pragma once

#include "tmtyp/objmanager.h"
#include "tmtyp/stream.h"

// Gives the object tests a class that the object manager can make by its id and that writes itself
// to a stream. Register hands Create to the manager under this id, so the tests call it before
// createObject. Save and Load go through the same fields in the same order, number then name,
// inside one block; the two changed fields only record the last notification and are not written.
inline constexpr CLSID kTestEntityClass = trmMakeClassId(0x77, 0x0099);

class TestEntity : public ITmEntity {
public:
    const CLSID* getClassID() override { return &kTestEntityClass; }

    HRESULT Save(ITrmStream* stream) override {
        HRESULT result = stream->beginBlock(1, 0, 0);
        if (SUCCEEDED(result))
            result = stream->writeInt(number);
        if (SUCCEEDED(result))
            result = stream->writeString(name);
        if (SUCCEEDED(result))
            result = stream->endBlock();
        return result;
    }

    HRESULT Load(ITrmStream* stream) override {
        WORD major = 0;
        WORD minor = 0;
        WORD reserved = 0;
        HRESULT result = stream->readBlockHeader(major, minor, reserved);
        // Save writes major 1, so a block of major 2 or higher is refused before number or name is
        // touched.
        if (SUCCEEDED(result) && major > 1)
            return static_cast<HRESULT>(0x8004BA10);
        if (SUCCEEDED(result))
            result = stream->readInt(number);
        if (SUCCEEDED(result))
            result = stream->readString(name);
        // Moves past whatever else the block holds after the name, so the next read starts behind
        // it.
        if (SUCCEEDED(result))
            result = stream->seek(0, kTrmSeekBlockEnd);
        return result;
    }

    HRESULT OnObjectChanged(ITmObject* object, INT kind) override {
        // A notification without an object leaves an empty id here instead of dereferencing null.
        changedBy = object ? object->getWorkID() : trmWorkID();
        changedKind = kind;
        return S_OK;
    }

    static HRESULT Create(ITmObject** out) {
        *out = new TestEntity;
        return S_OK;
    }

    static void Register() {
        gpTmObjManager->registerClass(kTestEntityClass, &TestEntity::Create, u"Test entity", -1, u"TestEntity", 0);
    }

    INT number = 0;
    TrmStringW name;
    trmWorkID changedBy;
    INT changedKind = 0;
};

// A new test entity appended to the active document, held by the answer.
inline TComPtr<ITmObject> AppendTestEntity(INT number, LPCWSTR name) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(kTestEntityClass, 0);
    // A failed creation and an object of another class both end as null here, and the caller gets
    // an empty pointer with nothing appended.
    auto* entity = dynamic_cast<TestEntity*>(object.Get());
    if (!entity)
        return {};
    entity->number = number;
    entity->name = name;
    gpTmObjManager->appendObject(object.Get());
    return object;
}
