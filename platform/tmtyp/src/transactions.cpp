// Transactions and undo groups: each keeps what its document's objects were before their first
// change, and puts them back when it is rolled back.
#include "tmtyp/transactions.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "tmtyp/document.h"
#include "tmtyp/notificator.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/stream.h"
#include "win/eventlog.h"

// A document as it was when a transaction or undo group opened. Objects are kept lazily: the
// document hands each one over on its first way out (a look-up or an erase), so that opening
// costs nothing per object and each change costs only the first time its object is touched.
// Objects numbered from `nextNumber` on were made meanwhile and go on a rollback.
struct TmUndoSnapshot {
    // An object as it was: its platform part (id, number, parameters, links, placement) and
    // what it wrote of itself; shared by every watcher that saw it first at the same moment.
    struct Entry {
        TComPtr<ITmObject> object;
        std::unique_ptr<TmObjectPart> part;
        TComPtr<ITrmStream> data;
        // Its Save failed (other than by writing nothing of its own): what the file would hold
        // then is not known, so no command that reached it is known to have changed nothing.
        bool unwritten = false;
    };

    explicit TmUndoSnapshot(ITmDocument& watched);
    ~TmUndoSnapshot();

    HRESULT Restore();
    bool Unchanged() const;
    void StopWatching();
    void RestoreObjects();
    HRESULT ReloadObjects();
    void RestoreValues();

    TComPtr<ITmDocument> document;
    INT nextNumber;
    std::unordered_map<ITmObject*, std::shared_ptr<const Entry>> objects;
    std::map<std::u16string, TComPtr<ITrmStream>> items;
    std::map<std::u16string, TRMVariant> properties;
    std::map<INT, TRMVariant> values;
    // The notification lines the host's command added: its undo takes them away with the rest.
    std::vector<ULONGLONG> addedLines;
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

std::vector<ULONGLONG> NotificationHandles() {
    std::vector<ULONGLONG> handles;
    if (gpTmNotificator) {
        for (const TmNotificationLine& line : gpTmNotificator->lines())
            handles.push_back(line.handle);
    }
    return handles;
}

TmUndoSnapshot* WatchActiveDocument() {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    return document ? new TmUndoSnapshot(*document) : nullptr;
}

std::shared_ptr<const TmUndoSnapshot::Entry> KeepObject(ITmObject* object) {
    auto entry = std::make_shared<TmUndoSnapshot::Entry>();
    entry->object = object;
    entry->part = std::make_unique<TmObjectPart>(*object->platformPart());
    auto* entity = dynamic_cast<ITmEntity*>(object);
    ITrmStream* stream = nullptr;
    if (!entity || FAILED(trmCreateStream(&stream, 0)))
        return entry;
    entry->data = stream;
    stream->Release();
    const HRESULT saved = entity->Save(stream);
    if (FAILED(saved))
        entry->data.Release();
    entry->unwritten = FAILED(saved) && saved != E_NOTIMPL;
    return entry;
}

INT NumberOf(const TComPtr<ITmObject>& object) {
    return object->platformPart()->number();
}

// The bytes `write` puts into a fresh memory stream; none when it fails.
template <class Write>
std::optional<std::string> Written(Write write) {
    TObjPtr<ITrmStream> stream;
    if (FAILED(trmCreateStream(&stream.p, 0)) || !stream || FAILED(write(stream.p)))
        return std::nullopt;
    const std::span<const BYTE> bytes = TrmMemStream::Of(stream)->Bytes();
    return std::string(bytes.begin(), bytes.end());
}

// What a stream holds; none for a stream the platform did not make.
std::optional<std::string> BytesOf(ITrmStream* stream) {
    const TrmMemStream* memory = TrmMemStream::Of(stream);
    if (!memory)
        return std::nullopt;
    return std::string(memory->Bytes().begin(), memory->Bytes().end());
}

// Values compare as the file holds them: a NaN stored twice is the same value.
template <class Key>
bool SameValues(const std::map<Key, TRMVariant>& a, const std::map<Key, TRMVariant>& b) {
    const auto same = [](const auto& x, const auto& y) {
        const auto bytes = [](const TRMVariant& value) {
            return Written([&](ITrmStream* stream) { return stream->writeVariant(value); });
        };
        if (x.first != y.first)
            return false;
        const std::optional<std::string> mine = bytes(x.second);
        return mine && mine == bytes(y.second);
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

bool SameItems(const std::map<std::u16string, TComPtr<ITrmStream>>& a,
               const std::map<std::u16string, TComPtr<ITrmStream>>& b) {
    const auto same = [](const auto& x, const auto& y) {
        if (x.first != y.first)
            return false;
        if (x.second.Get() == y.second.Get())
            return true;
        const std::optional<std::string> bytes = BytesOf(x.second.Get());
        return bytes && bytes == BytesOf(y.second.Get());
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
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

void trmNoteObject(const std::vector<TmUndoSnapshot*>& watchers, ITmObject* object) {
    const TmObjectPart* part = object->platformPart();
    if (!part)
        return;
    // Made since the watcher opened, or kept already: every later look-up ends here.
    const auto kept = [&](const TmUndoSnapshot* watcher) {
        return part->number() >= watcher->nextNumber || watcher->objects.count(object);
    };
    if (std::all_of(watchers.begin(), watchers.end(), kept))
        return;
    std::shared_ptr<const TmUndoSnapshot::Entry> entry;
    // A copy: keeping an entity may look up others, which notes them on the same watchers.
    const std::vector<TmUndoSnapshot*> open = watchers;
    for (TmUndoSnapshot* watcher : open) {
        if (kept(watcher))
            continue;
        if (!entry)
            entry = KeepObject(object);
        watcher->objects.try_emplace(object, entry);
    }
}

TmUndoSnapshot::TmUndoSnapshot(ITmDocument& watched)
    : document(&watched), nextNumber(watched.m_nextNumber), items(watched.m_items),
      properties(watched.m_properties), values(watched.m_params.values()) {
    watched.m_watchers.push_back(this);
}

TmUndoSnapshot::~TmUndoSnapshot() {
    StopWatching();
}

// Whether the document would be saved as it would have been when the snapshot opened: no object
// made since stays, and each object handed out since (every way to change one passes there),
// the items and the values are as they were. Costs what was touched, not the document.
bool TmUndoSnapshot::Unchanged() const {
    const ITmDocument& doc = *document;
    doc.CloseHoles();
    // Numbers are given in append order, and a rollback sorts the objects back by them.
    if (!doc.m_numbers.empty() && doc.m_numbers.back() >= nextNumber)
        return false;
    if (!SameItems(doc.m_items, items) || !SameValues(doc.m_properties, properties) ||
        !SameValues(doc.m_params.values(), values))
        return false;
    return std::all_of(objects.begin(), objects.end(), [&](const auto& kept) {
        const auto& [object, entry] = kept;
        TmObjectPart* part = object->platformPart();
        const auto held = part ? doc.m_index.find(part->id()) : doc.m_index.end();
        if (held == doc.m_index.end() || held->second != object ||
            !SameValues(part->paramValues(), entry->part->paramValues()))
            return false;
        auto* entity = dynamic_cast<ITmEntity*>(object);
        if (entity && entry->unwritten)
            return false;
        if (!entity || !entry->data)
            return true;
        const std::optional<std::string> now = Written([&](ITrmStream* stream) { return entity->Save(stream); });
        return now && now == BytesOf(entry->data.Get());
    });
}

// What the document does from now on is no longer kept; what was kept stays.
void TmUndoSnapshot::StopWatching() {
    auto& watchers = document->m_watchers;
    watchers.erase(std::remove(watchers.begin(), watchers.end(), this), watchers.end());
}

// Only a document still open is put back.
HRESULT TmUndoSnapshot::Restore() {
    StopWatching();
    if (!IsOpenDocument(document.Get()))
        return S_OK;
    RestoreObjects();
    RestoreValues();
    return ReloadObjects();
}

// Objects made meanwhile go, erased ones come back in their place and under their numbers, and
// every part kept takes its values back.
void TmUndoSnapshot::RestoreObjects() {
    ITmDocument& doc = *document;
    doc.CloseHoles();
    std::vector<TComPtr<ITmObject>> kept;
    for (TComPtr<ITmObject>& object : doc.m_objects) {
        if (NumberOf(object) < nextNumber) {
            kept.push_back(object);
            continue;
        }
        doc.m_index.erase(object->platformPart()->id());
        object->detachPart();
    }
    for (const auto& [object, entry] : objects) {
        if (object->platformPart()) {
            object->platformPart()->restoreFrom(*entry->part);
            continue;
        }
        object->attachPart(new TmObjectPart(*entry->part));
        doc.m_index.emplace(entry->part->id(), object);
        kept.push_back(entry->object);
    }
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return NumberOf(a) < NumberOf(b); });
    doc.m_objects = std::move(kept);
    doc.m_numbers.clear();
    for (const TComPtr<ITmObject>& object : doc.m_objects)
        doc.m_numbers.push_back(NumberOf(object));
    doc.m_nextNumber = nextNumber;
}

// Each entity reads what it wrote then, once every object is back where it was.
HRESULT TmUndoSnapshot::ReloadObjects() {
    HRESULT result = S_OK;
    for (const auto& [object, entry] : objects) {
        auto* entity = dynamic_cast<ITmEntity*>(object);
        if (!entity || !entry->data)
            continue;
        entry->data->seek(0, kTrmSeekStart);
        const HRESULT loaded = entity->Load(entry->data.Get());
        if (FAILED(loaded))
            result = loaded;
    }
    return result;
}

void TmUndoSnapshot::RestoreValues() {
    ITmDocument& doc = *document;
    doc.m_items = items;
    doc.m_properties = properties;
    doc.m_params.clear();
    for (const auto& [id, value] : values)
        doc.m_params.setDefaultValue(id, value);
}

// ---------------------------------------------------------------------------------------------
// The transaction manager

ITmTransManager* gpTmTransManager = &gTransManager;

ITmTransManager::~ITmTransManager() {
    reset();
}

void ITmTransManager::reset() {
    for (TmUndoSnapshot* snapshot : m_open)
        delete snapshot;
    m_open.clear();
    delete m_command;
    m_command = nullptr;
    delete m_before;
    m_before = nullptr;
    m_commandOpen = false;
}

HRESULT ITmTransManager::startTransaction() {
    m_open.push_back(WatchActiveDocument());
    Log("startTransaction " + std::to_string(depth()));
    return S_OK;
}

HRESULT ITmTransManager::endTransaction() {
    Log("endTransaction " + std::to_string(depth()));
    if (m_open.empty())
        return S_FALSE;
    delete m_open.back();
    m_open.pop_back();
    return S_OK;
}

HRESULT ITmTransManager::abortTransaction() {
    Log("abortTransaction " + std::to_string(depth()));
    if (m_open.empty())
        return S_FALSE;
    std::unique_ptr<TmUndoSnapshot> snapshot(m_open.back());
    m_open.pop_back();
    return snapshot ? snapshot->Restore() : S_OK;
}

// Only the last command is kept: a new one drops the one before.
HRESULT ITmTransManager::beginCommand() {
    Log("beginCommand");
    delete m_before;
    m_before = m_command;
    m_command = WatchActiveDocument();
    m_linesAtBegin = NotificationHandles();
    ++m_begun;
    m_commandOpen = true;
    return S_OK;
}

void ITmTransManager::discardCommand() {
    Log("discardCommand");
    // Discarded, it counts as not begun: the host discards a command once.
    --m_begun;
    delete m_command;
    m_command = m_before;
    m_before = nullptr;
}

// The document as it was stays kept; what later actions change is not the command's.
HRESULT ITmTransManager::endCommand() {
    Log("endCommand");
    m_commandOpen = false;
    if (!m_command)
        return S_OK;
    m_command->StopWatching();
    for (const ULONGLONG handle : NotificationHandles()) {
        if (std::find(m_linesAtBegin.begin(), m_linesAtBegin.end(), handle) == m_linesAtBegin.end())
            m_command->addedLines.push_back(handle);
    }
    return S_OK;
}

HRESULT ITmTransManager::undoCommand() {
    std::unique_ptr<TmUndoSnapshot> snapshot(m_command);
    m_command = nullptr;
    // Once: the command before it is not undone next.
    delete m_before;
    m_before = nullptr;
    Log(snapshot ? "undoCommand" : "undoCommand -> nothing");
    if (!snapshot)
        return S_FALSE;
    // A line left would let the person act on what the undo took away.
    for (const ULONGLONG handle : snapshot->addedLines) {
        if (gpTmNotificator)
            gpTmNotificator->withdraw(handle);
    }
    return snapshot->Restore();
}

// What the snapshot holds of the document's objects must not outlive the document (nor the
// plug-ins whose objects they are, which are unloaded after it).
void ITmTransManager::forgetCommandOf(ITmDocument* document) {
    for (TmUndoSnapshot** command : {&m_command, &m_before}) {
        if (!*command || (*command)->document.Get() != document)
            continue;
        delete *command;
        *command = nullptr;
    }
}

bool ITmTransManager::commandChangedNothing() const {
    return m_command && !m_commandOpen && IsOpenDocument(m_command->document.Get()) && m_command->Unchanged();
}


// ---------------------------------------------------------------------------------------------
// The undo group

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
    delete m_snapshot;
    m_snapshot = WatchActiveDocument();
    return S_OK;
}

HRESULT ITmIface00000013::cancel(bool undo) {
    std::unique_ptr<TmUndoSnapshot> snapshot(m_snapshot);
    m_snapshot = nullptr;
    HRESULT result = Close(undo ? "undo cancel undo" : "undo cancel");
    if (undo && result == S_OK && snapshot)
        result = snapshot->Restore();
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
