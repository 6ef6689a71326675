// Transactions and undo groups, recorded; an undo group keeps what its document's objects were.
#include "tmtyp/transactions.h"

#include <string>
#include <vector>

#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/stream.h"
#include "win/eventlog.h"

// Every object of the document at the beginning of a group: the object itself (so that one
// removed meanwhile can come back) and what it wrote of itself then.
struct TmUndoSnapshot {
    struct Entry {
        TComPtr<ITmObject> object;
        trmWorkID id;
        TComPtr<ITrmStream> data;
    };
    std::vector<Entry> entries;
};

namespace {

ITmTransManager gTransManager;

void Log(const std::string& text) {
    trm::LogEvent("trans", text);
}

bool IsOpenDocument(ITmDocument* document) {
    for (INT i = 0; gpTmDocManager && i < gpTmDocManager->documentCount(); ++i) {
        if (gpTmDocManager->documentAt(i) == document)
            return true;
    }
    return false;
}

TmUndoSnapshot* TakeSnapshot(ITmDocument& document) {
    auto* snapshot = new TmUndoSnapshot;
    const trmWorkIDArray ids = document.objectIds();
    for (INT i = 0; i < ids.GetSize(); ++i) {
        TmUndoSnapshot::Entry entry;
        entry.object = document.findObject(ids.GetData()[i]);
        entry.id = ids.GetData()[i];
        auto* entity = dynamic_cast<ITmEntity*>(entry.object.Get());
        ITrmStream* stream = nullptr;
        if (entity && SUCCEEDED(trmCreateStream(&stream, 0))) {
            entry.data = stream;
            stream->Release();
            if (FAILED(entity->Save(stream)))
                entry.data.Release();
        }
        snapshot->entries.push_back(std::move(entry));
    }
    return snapshot;
}

bool InSnapshot(const TmUndoSnapshot& snapshot, const trmWorkID& id) {
    for (const TmUndoSnapshot::Entry& entry : snapshot.entries) {
        if (entry.id == id)
            return true;
    }
    return false;
}

// New objects go, removed ones come back under their ids, and each reads what it wrote then.
HRESULT RestoreSnapshot(ITmDocument& document, const TmUndoSnapshot& snapshot) {
    const trmWorkIDArray ids = document.objectIds();
    for (INT i = 0; i < ids.GetSize(); ++i) {
        if (!InSnapshot(snapshot, ids.GetData()[i]))
            document.dropObject(ids.GetData()[i]);
    }
    HRESULT result = S_OK;
    for (const TmUndoSnapshot::Entry& entry : snapshot.entries) {
        if (!document.findObject(entry.id) && !entry.object->platformPart())
            document.addObject(entry.object.Get(), entry.id);
        auto* entity = dynamic_cast<ITmEntity*>(entry.object.Get());
        if (!entity || !entry.data)
            continue;
        entry.data->seek(0, kTrmSeekStart);
        const HRESULT loaded = entity->Load(entry.data.Get());
        if (FAILED(loaded))
            result = loaded;
    }
    return result;
}

HRESULT CreateUndoGroup(ITmObject** out) {
    *out = new ITmIface00000013;
    return S_OK;
}

const bool gRegistered = [] {
    trm::AddResetHook([] {
        gTransManager.reset();
        gpTmTransManager = &gTransManager;
    });
    trm::RegisterPlatformClass(IID_ITmIface00000013, CreateUndoGroup, u"Undo group");
    return true;
}();

}  // namespace

ITmTransManager* gpTmTransManager = &gTransManager;

HRESULT ITmTransManager::startTransaction() {
    ++m_depth;
    Log("startTransaction " + std::to_string(m_depth));
    return S_OK;
}

HRESULT ITmTransManager::endTransaction() {
    Log("endTransaction " + std::to_string(m_depth));
    if (m_depth == 0)
        return S_FALSE;
    --m_depth;
    return S_OK;
}

HRESULT ITmTransManager::abortTransaction() {
    Log("abortTransaction " + std::to_string(m_depth));
    if (m_depth == 0)
        return S_FALSE;
    --m_depth;
    return S_OK;
}

ITmIface00000013::~ITmIface00000013() {
    delete m_snapshot;
}

HRESULT ITmIface00000013::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_ITmIface00000013) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return ITmObject::QueryInterface(iid, object);
}

const CLSID* ITmIface00000013::getClassID() {
    return &kIid;
}

HRESULT ITmIface00000013::begin() {
    Log("undo begin");
    if (m_open)
        return E_UNEXPECTED;
    m_open = true;
    m_document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    delete m_snapshot;
    m_snapshot = m_document ? TakeSnapshot(*m_document) : nullptr;
    return S_OK;
}

HRESULT ITmIface00000013::cancel(bool undo) {
    TmUndoSnapshot* snapshot = m_snapshot;
    m_snapshot = nullptr;
    HRESULT result = Close(undo ? "undo cancel undo" : "undo cancel");
    // Only a document still open is put back.
    if (undo && result == S_OK && snapshot && IsOpenDocument(m_document))
        result = RestoreSnapshot(*m_document, *snapshot);
    delete snapshot;
    return result;
}

HRESULT ITmIface00000013::end() {
    delete m_snapshot;
    m_snapshot = nullptr;
    return Close("undo end");
}

HRESULT ITmIface00000013::Close(const char* how) {
    Log(how);
    if (!m_open)
        return S_FALSE;
    m_open = false;
    return S_OK;
}
