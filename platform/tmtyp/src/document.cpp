// Documents: objects by id, items, properties, the parameter set, and the document file.
#include "tmtyp/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <span>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "tmtyp/events.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/tempdisplay.h"
#include "documentlock.h"
#include "tmtyp/transactions.h"
#include "win/errors.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/text.h"
#include "win/userdriver.h"

namespace {

constexpr const char16_t* kMagic = u"TRMDOC";

std::u16string Key(LPCWSTR name) {
    return std::u16string(trm::View(name));
}

std::string IdText(const trmWorkID& id) {
    return trm::ToUtf8(trm::View(id.ToString().GetString()));
}

void LogDocument(const std::string& text) {
    trm::LogEvent("document", text);
}

// Takes over the reference of a stream just made, when making it succeeded.
HRESULT Hold(HRESULT status, ITrmStream* stream, TComPtr<ITrmStream>& holder) {
    if (FAILED(status))
        return status;
    holder = stream;
    stream->Release();
    return status;
}

HRESULT NewMemoryStream(TComPtr<ITrmStream>& stream) {
    ITrmStream* made = nullptr;
    const HRESULT result = trmCreateStream(&made, 0);
    return Hold(result, made, stream);
}

// An object's data, which shares the bytes of a file being read rather than copying them.
HRESULT ReadNestedStream(ITrmStream* source, TComPtr<ITrmStream>& nested) {
    ITrmStream* made = nullptr;
    const HRESULT result = trmReadNestedStream(source, &made);
    return Hold(result, made, nested);
}

HRESULT OpenFileStream(LPCWSTR path, DWORD mode, TComPtr<ITrmStream>& stream) {
    ITrmStream* made = nullptr;
    const HRESULT result = trmCreateFileStream(&made, path, mode);
    return Hold(result, made, stream);
}

// A fresh memory stream holding a copy of `source` (whole content), rewound.
HRESULT CopyStream(ITrmStream* source, TComPtr<ITrmStream>& copy) {
    HRESULT result = NewMemoryStream(copy);
    if (FAILED(result))
        return result;
    result = source->copyTo(copy.Get());
    if (FAILED(result))
        return result;
    return copy->seek(0, kTrmSeekStart);
}

// Where a document written to a file empties its memory stream into the file: large enough for
// few calls, small enough to stay in the cache and never to need a block of the file's size.
constexpr std::size_t kFilePiece = std::size_t{1} << 20;

// Why writing the file failed, from the system's error: a full device and a name too long are
// named, so that the person is told; anything else is a write fault.
HRESULT WriteFault(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    case ENAMETOOLONG:
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    case EISDIR:
        return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
    default:
        return STG_E_WRITEFAULT;
    }
}

// Writes what the memory stream `piece` holds at the end of `file` and empties it.
HRESULT Flush(ITrmStream* piece, std::FILE* file) {
    const std::span<const BYTE> bytes = TrmMemStream::Of(piece)->Bytes();
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return WriteFault(errno);
    return piece->setSize(0);
}

// An object's data of a piece's size or more goes into the file right after its count rather
// than through the piece: copied there, a route of thousands of points took a block of its
// size, and the piece's growth around it, at every save. The bytes are those writeStream writes.
HRESULT WriteNestedToFile(ITrmStream* piece, ITrmStream* data, std::FILE* file) {
    TrmMemStream* source = TrmMemStream::Of(data);
    if (!source || source->Bytes().size() < kFilePiece)
        return piece->writeStream(data);
    const std::span<const BYTE> bytes = source->Bytes();
    HRESULT result = piece->writeUInt(static_cast<UINT>(bytes.size()));
    if (SUCCEEDED(result))
        result = Flush(piece, file);
    if (SUCCEEDED(result) && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        result = WriteFault(errno);
    return result;
}

HRESULT FlushWhenFull(ITrmStream* piece, std::FILE* file) {
    ULONGLONG size = 0;
    piece->getSize(size);
    return size < kFilePiece ? S_OK : Flush(piece, file);
}

// The length of the document's block, known once the rest is in the file, written over the
// place its header kept for it.
HRESULT WriteBlockLength(std::FILE* file) {
    constexpr long kLengthAt = 2 * sizeof(WORD);
    const long end = std::ftell(file);
    const long length = end - kLengthAt - static_cast<long>(sizeof(UINT));
    if (end < 0 || length < 0 || static_cast<unsigned long>(length) > UINT_MAX)
        return STG_E_WRITEFAULT;
    const auto stored = static_cast<UINT>(length);
    // Moving in the file writes out what it buffered: a full device fails here.
    if (std::fseek(file, kLengthAt, SEEK_SET) != 0 || std::fwrite(&stored, sizeof stored, 1, file) != 1)
        return WriteFault(errno);
    return std::fseek(file, 0, SEEK_END) == 0 ? S_OK : WriteFault(errno);
}

// The count of a list that follows; a negative count is a broken file.
HRESULT ReadCount(ITrmStream* stream, INT& count) {
    const HRESULT result = stream->readInt(count);
    return SUCCEEDED(result) && count < 0 ? STG_E_INVALIDHEADER : result;
}

// The values an entity set itself, by parameter id.
HRESULT SaveEntityParams(ITrmStream* stream, const std::map<INT, TRMVariant>& values) {
    HRESULT result = stream->writeInt(static_cast<INT>(values.size()));
    for (const auto& [id, value] : values) {
        if (SUCCEEDED(result))
            result = stream->writeInt(id);
        if (SUCCEEDED(result))
            result = stream->writeVariant(value);
    }
    return result;
}

// A counted list of (parameter id, value) pairs, each handed to `store` as it is read.
template <class Store>
HRESULT ReadParamValues(ITrmStream* stream, Store store) {
    INT count = 0;
    HRESULT result = ReadCount(stream, count);
    for (INT i = 0; SUCCEEDED(result) && i < count; ++i) {
        INT id = 0;
        TRMVariant value;
        result = stream->readInt(id);
        if (SUCCEEDED(result))
            result = stream->readVariant(value);
        if (SUCCEEDED(result))
            store(id, value);
    }
    return result;
}

// The set is made only for an object that has a value of its own.
HRESULT LoadEntityParams(ITrmStream* stream, TmObjectPart& part) {
    return ReadParamValues(stream, [&](INT id, const TRMVariant& value) { part.params().setValue(id, value); });
}

// An object whose class nobody registered: its class id and data as they were read, written
// back unchanged.
class TmUnknownObject final : public ITmObject {
public:
    TmUnknownObject(const CLSID& classId, ITrmStream* data) : m_classId(classId), m_data(data) {}

    const CLSID* getClassID() override { return &m_classId; }
    ITrmStream* data() const { return m_data.Get(); }

private:
    CLSID m_classId;
    TComPtr<ITrmStream> m_data;
};

// An empty memory stream in `scratch`: the one it holds, emptied, unless something else kept a
// reference to it, else a new one.
HRESULT EmptyScratch(TComPtr<ITrmStream>& scratch) {
    if (!scratch)
        return NewMemoryStream(scratch);
    scratch->AddRef();
    if (scratch->Release() > 1)
        return NewMemoryStream(scratch);
    return scratch->setSize(0);
}

// The stream holding what an object writes of itself: an unknown object's data as it was read,
// else what the object writes into `scratch`, which serves object after object.
HRESULT SaveObjectData(ITmObject* object, TComPtr<ITrmStream>& scratch, ITrmStream*& data) {
    data = nullptr;
    // The class is final: its dynamic type tells, without a cast search.
    if (typeid(*object) == typeid(TmUnknownObject)) {
        data = static_cast<TmUnknownObject*>(object)->data();
        return S_OK;
    }
    HRESULT result = EmptyScratch(scratch);
    if (FAILED(result))
        return result;
    data = scratch.Get();
    auto* entity = dynamic_cast<ITmEntity*>(object);
    if (!entity)
        return S_OK;
    result = entity->Save(data);
    return result == E_NOTIMPL ? S_OK : result;
}

constexpr std::uint64_t kDigestStart = 0xCBF29CE484222325ull;

// FNV-1a: tells one saved form from another without keeping it; `hash` carries on the digest of
// the bytes before these.
std::uint64_t DigestOf(std::span<const BYTE> bytes, std::uint64_t hash = kDigestStart) {
    for (const BYTE byte : bytes)
        hash = (hash ^ byte) * 0x100000001B3ull;
    return hash;
}

// A file of the C library that folds what is written to it into a digest instead of keeping it,
// in the order it is written: a save to it digests a plant's tens of megabytes piece by piece,
// as saveTo empties its memory stream, where holding them whole would take and copy a block of
// their size. Where the write goes is followed for the moves of saveTo (the length of the
// document's block, known only at the end, is written over its place last).
class DigestFile {
public:
    DigestFile() : m_file(fopencookie(this, "w", {nullptr, &Write, &Seek, nullptr})) {}
    DigestFile(const DigestFile&) = delete;
    DigestFile& operator=(const DigestFile&) = delete;
    ~DigestFile() {
        if (m_file)
            std::fclose(m_file);
    }

    std::FILE* file() const { return m_file; }
    // The digest of all written once what the file buffers is out; false when that failed.
    bool Finish(std::uint64_t& digest) {
        const bool flushed = m_file && std::fflush(m_file) == 0;
        digest = m_digest;
        return flushed;
    }

private:
    static ssize_t Write(void* cookie, const char* bytes, std::size_t count) {
        auto& self = *static_cast<DigestFile*>(cookie);
        self.m_digest = DigestOf({reinterpret_cast<const BYTE*>(bytes), count}, self.m_digest);
        self.m_at += static_cast<off64_t>(count);
        self.m_end = std::max(self.m_end, self.m_at);
        return static_cast<ssize_t>(count);
    }
    static int Seek(void* cookie, off64_t* offset, int whence) {
        auto& self = *static_cast<DigestFile*>(cookie);
        const off64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? self.m_at : self.m_end;
        if (from + *offset < 0)
            return -1;
        self.m_at = *offset = from + *offset;
        return 0;
    }

    std::FILE* m_file;
    std::uint64_t m_digest = kDigestStart;
    off64_t m_at = 0;
    off64_t m_end = 0;
};

// The digest of a stream's whole content; 0 for a stream that is not held in memory.
std::uint64_t DigestOf(ITrmStream* data) {
    const TrmMemStream* memory = data ? TrmMemStream::Of(data) : nullptr;
    return memory ? DigestOf(memory->Bytes()) : 0;
}

// Whether all of `data` has been read.
bool ReadToEnd(ITrmStream* data) {
    ULONGLONG position = 0;
    ULONGLONG size = 0;
    return SUCCEEDED(data->getPosition(position)) && SUCCEEDED(data->getSize(size)) && position >= size;
}

// Whether the new object of a registered class takes `data` as its own: an entity reads it to
// its end (a record it refuses, or reads only in part, is not a record of its class), an object
// that is no entity has none to take. The entity is in the document under its id while it reads
// itself, as entities expect of a load (their document, id and parameters are there); one that
// does not take its data leaves it again.
bool TakesData(ITmObject& object, ITrmStream* data, ITmDocument& document, const trmWorkID& id) {
    auto* entity = dynamic_cast<ITmEntity*>(&object);
    if (!entity)
        return ReadToEnd(data);
    document.addObject(entity, id);
    const HRESULT result = entity->Load(data);
    if ((SUCCEEDED(result) || result == E_NOTIMPL) && ReadToEnd(data))
        return true;
    document.dropObject(id);
    LogDocument("object " + IdText(id) + " data refused " + std::to_string(result) + ", kept as read");
    return false;
}

// A new object of the class loaded from its data. An unregistered class, or data that its class
// does not take (`unread`), keeps the data as it was. A registered creator that made nothing is
// out of memory: that fails the load.
HRESULT LoadObject(const CLSID& classId, ITrmStream* data, TComPtr<ITmObject>& object, ITmDocument& document,
                   const trmWorkID& id, bool& unread) {
    object.Release();
    unread = false;
    TmClassInfo info;
    if (gpTmObjManager && gpTmObjManager->findClass(classId, info) && info.factory) {
        ITmObject* made = nullptr;
        info.factory(&made);
        if (!made)
            return E_OUTOFMEMORY;
        object = made;
        made->Release();
        if (TakesData(*object.Get(), data, document, id))
            return S_OK;
        unread = true;
        object.Release();
        data->seek(0, kTrmSeekStart);
    }
    // The data may share the bytes of the file being read: the object keeps a copy of its own, so
    // that the document does not hold the whole file.
    TComPtr<ITrmStream> kept;
    if (HRESULT result = CopyStream(data, kept); FAILED(result))
        return result;
    auto* unknown = new TmUnknownObject(classId, kept.Get());
    if (!unknown)
        return E_OUTOFMEMORY;
    object = unknown;
    unknown->Release();
    return S_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ITmDocument

ITmDocument::ITmDocument(const trmWorkID& id) : m_params(gpTmDefParamManager) {
    attachPart(new TmObjectPart(*this, id, this, 0));
}

ITmDocument::~ITmDocument() {
    CloseHoles();
    for (auto& object : m_objects)
        object->detachPart();
}

void ITmDocument::CloseHoles() const {
    if (m_holes == 0)
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        if (!m_objects[i])
            continue;
        if (kept != i) {
            m_objects[kept] = m_objects[i];
            m_objects[i].Release();
        }
        m_numbers[kept++] = m_numbers[i];
    }
    m_objects.resize(kept);
    m_numbers.resize(kept);
    m_holes = 0;
}

// The objects lie in the order of their numbers, which grow with each one appended (an undo puts
// them back in that order), and a plant holds thousands.
INT ITmDocument::PlaceOfNumber(INT number) const {
    const auto found = std::lower_bound(m_numbers.begin(), m_numbers.end(), number);
    return found != m_numbers.end() && *found == number ? static_cast<INT>(found - m_numbers.begin()) : -1;
}

HRESULT ITmDocument::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_ITmDocument) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return ITmObject::QueryInterface(iid, object);
}

HRESULT ITmDocument::getPath(TrmStringW& path) {
    path = m_path;
    return S_OK;
}

HRESULT ITmDocument::close() {
    return gpTmDocManager ? gpTmDocManager->closeDocument(this) : E_POINTER;
}

bool ITmDocument::isModelDocument() {
    return m_model;
}

bool ITmDocument::acceptsRoutes() {
    return m_acceptsRoutes;
}

HRESULT ITmDocument::getItemNames(TrmArray<TrmStringW>& names, INT) {
    names.RemoveAll();
    for (const auto& item : m_items)
        names.Add(TrmStringW(item.first.c_str()));
    return S_OK;
}

HRESULT ITmDocument::readItem(LPCWSTR name, ITrmStream* stream, INT) {
    if (!name || !stream)
        return E_POINTER;
    auto found = m_items.find(Key(name));
    if (found == m_items.end())
        return S_FALSE;
    HRESULT result = stream->setSize(0);
    if (SUCCEEDED(result))
        result = stream->seek(0, kTrmSeekStart);
    if (SUCCEEDED(result))
        result = found->second->copyTo(stream);
    if (SUCCEEDED(result))
        result = stream->seek(0, kTrmSeekStart);
    return result;
}

HRESULT ITmDocument::writeItem(LPCWSTR name, ITrmStream* stream, INT) {
    if (!name)
        return E_POINTER;
    LogDocument("writeItem " + trm::ToUtf8(trm::View(name)) + (stream ? "" : " erase"));
    if (!stream)
        return m_items.erase(Key(name)) ? S_OK : S_FALSE;
    TComPtr<ITrmStream> copy;
    const HRESULT result = CopyStream(stream, copy);
    if (FAILED(result))
        return result;
    m_items[Key(name)] = copy;
    return S_OK;
}

HRESULT ITmDocument::getProperty(LPCWSTR name, TRMVariant& value, INT) {
    value.SetEmpty();
    if (!name)
        return E_POINTER;
    auto found = m_properties.find(Key(name));
    if (found == m_properties.end())
        return S_FALSE;
    value = found->second;
    return S_OK;
}

HRESULT ITmDocument::setProperty(LPCWSTR name, const TRMVariant& value, INT) {
    if (!name)
        return E_POINTER;
    m_properties[Key(name)] = value;
    return S_OK;
}

HRESULT ITmDocument::getPropertyNames(TrmArray<TrmStringW>& names, INT) {
    names.RemoveAll();
    for (const auto& property : m_properties)
        names.Add(TrmStringW(property.first.c_str()));
    return S_OK;
}

ITmDefParamManager* ITmDocument::getParams() {
    return &m_params;
}

IUnknown* ITmDocument::getGraphicsContainer() {
    // Every document has one; the display service makes it on first use.
    if (!m_graphicsContainer) {
        IUnknown* made = trmNewGraphicsContainer(this);
        m_graphicsContainer = made;
        if (made)
            made->Release();
    }
    return m_graphicsContainer.Get();
}

void ITmDocument::setGraphicsContainer(IUnknown* container) {
    m_graphicsContainer = container;
}

HRESULT ITmDocument::addObject(ITmObject* object, const trmWorkID& id) {
    if (!object)
        return E_POINTER;
    if (object->platformPart())
        return S_FALSE;
    trmWorkID newId = id;
    if (newId.IsNull())
        newId.Generate();
    if (m_index.count(newId))
        return E_INVALIDARG;
    object->attachPart(new TmObjectPart(*object, newId, this, m_nextNumber));
    m_objects.emplace_back(object);
    m_numbers.push_back(m_nextNumber++);
    m_index.emplace(newId, object);
    return S_OK;
}

bool ITmDocument::dropObject(const trmWorkID& id) {
    const auto held = m_index.find(id);
    if (held == m_index.end())
        return false;
    // The object may live on in other holders: it leaves the document with its part.
    TComPtr<ITmObject> keep = held->second;
    // Kept for an undo while it is still in the list: keeping it writes it, and what it writes
    // may read the list, which closes the holes and so moves the places.
    Note(keep.Get());
    const INT place = PlaceOfNumber(keep->platformPart()->number());
    if (place < 0 || !m_objects[static_cast<std::size_t>(place)])
        return false;
    m_objects[static_cast<std::size_t>(place)].Release();
    ++m_holes;
    // The last object, and the holes it leaves last, go at once.
    while (!m_objects.empty() && !m_objects.back()) {
        m_objects.pop_back();
        m_numbers.pop_back();
        --m_holes;
    }
    m_index.erase(id);
    keep->detachPart();
    return true;
}

ITmObject* ITmDocument::findObject(const trmWorkID& id) const {
    if (id.IsNull())
        return nullptr;
    const auto found = m_index.find(id);
    if (found == m_index.end())
        return nullptr;
    Note(found->second);
    return found->second;
}

ITmObject* ITmDocument::objectAt(INT index) const {
    if (index < 0 || index >= objectCount())
        return nullptr;
    ITmObject* object = m_objects[static_cast<size_t>(index)].Get();
    Note(object);
    return object;
}

ITmObject* ITmDocument::objectByNumber(INT number) const {
    // A script's "last" and "last-N" count back from the object appended last.
    if (number <= trm::MonitorAnswer::kLastObject) {
        const INT index = objectCount() - 1 - (trm::MonitorAnswer::kLastObject - number);
        return objectAt(index);
    }
    const INT place = PlaceOfNumber(number);
    ITmObject* object = place < 0 ? nullptr : m_objects[static_cast<std::size_t>(place)].Get();
    Note(object);
    return object;
}

trmWorkIDArray ITmDocument::objectIds() const {
    trmWorkIDArray ids;
    CloseHoles();
    for (const auto& object : m_objects)
        ids.Add(object->platformPart()->id());
    return ids;
}

// ---- the file

HRESULT ITmDocument::save(ITrmStream* stream) {
    if (!stream)
        return E_POINTER;
    HRESULT result = stream->beginBlock(kTmDocumentMajor, kTmDocumentMinor, 0);
    if (SUCCEEDED(result))
        result = SaveContent(stream, nullptr);
    if (SUCCEEDED(result))
        result = stream->endBlock();
    return result;
}

// A plant is tens of megabytes: written whole into one memory stream, it would take a block of
// that size in fresh pages and copy it as it grew. The memory stream is emptied into the file
// between objects instead, so its header is written here as a block's would be, and its length,
// known only at the end, goes over its place last.
HRESULT ITmDocument::saveTo(std::FILE* file) {
    if (!file)
        return E_POINTER;
    TComPtr<ITrmStream> piece;
    HRESULT result = NewMemoryStream(piece);
    if (SUCCEEDED(result))
        result = piece->writeUInt(static_cast<UINT>(kTmDocumentMajor | kTmDocumentMinor << 16));
    if (SUCCEEDED(result))
        result = piece->writeUInt(0);
    if (SUCCEEDED(result))
        result = SaveContent(piece.Get(), file);
    if (SUCCEEDED(result))
        result = Flush(piece.Get(), file);
    if (SUCCEEDED(result))
        result = WriteBlockLength(file);
    return result;
}

// What the document's block holds; with a file, the stream is emptied into it as it fills.
HRESULT ITmDocument::SaveContent(ITrmStream* stream, std::FILE* file) {
    HRESULT result = stream->writeText(kMagic, -1);
    if (SUCCEEDED(result))
        result = stream->writeWorkID(getWorkID());
    if (SUCCEEDED(result))
        result = SaveObjects(stream, file);
    if (SUCCEEDED(result))
        result = SaveItems(stream);
    if (SUCCEEDED(result))
        result = SaveValues(stream);
    return result;
}

HRESULT ITmDocument::SaveObjects(ITrmStream* stream, std::FILE* file) {
    HRESULT result = stream->writeInt(objectCount());
    TComPtr<ITrmStream> scratch;
    for (auto& object : m_objects) {
        ITrmStream* data = nullptr;
        if (SUCCEEDED(result))
            result = SaveObjectData(object.Get(), scratch, data);
        if (SUCCEEDED(result))
            result = stream->writeGuid(*object->getClassID());
        if (SUCCEEDED(result))
            result = stream->writeWorkID(object->getWorkID());
        if (SUCCEEDED(result))
            result = file ? WriteNestedToFile(stream, data, file) : stream->writeStream(data);
        if (SUCCEEDED(result))
            result = SaveEntityParams(stream, object->platformPart()->paramValues());
        if (SUCCEEDED(result) && file)
            result = FlushWhenFull(stream, file);
        if (FAILED(result)) {
            LogDocument("save refused: object " + IdText(object->getWorkID()) + " failed " + std::to_string(result));
            return result;
        }
    }
    return result;
}

HRESULT ITmDocument::SaveItems(ITrmStream* stream) {
    HRESULT result = stream->writeInt(static_cast<INT>(m_items.size()));
    for (auto& item : m_items) {
        if (SUCCEEDED(result))
            result = stream->writeText(item.first.c_str(), static_cast<INT>(item.first.size()));
        if (SUCCEEDED(result))
            result = stream->writeStream(item.second.Get());
    }
    return result;
}

HRESULT ITmDocument::SaveValues(ITrmStream* stream) {
    HRESULT result = stream->writeInt(static_cast<INT>(m_properties.size()));
    for (auto& property : m_properties) {
        if (SUCCEEDED(result))
            result = stream->writeText(property.first.c_str(), static_cast<INT>(property.first.size()));
        if (SUCCEEDED(result))
            result = stream->writeVariant(property.second);
    }
    if (SUCCEEDED(result))
        result = stream->writeInt(static_cast<INT>(m_params.values().size()));
    for (auto& parameter : m_params.values()) {
        if (SUCCEEDED(result))
            result = stream->writeInt(parameter.first);
        if (SUCCEEDED(result))
            result = stream->writeVariant(parameter.second);
    }
    return result;
}

namespace {

constexpr LONGLONG kBlockHeaderBytes = 8;

// Byte `at` of what follows a document's block header: its mark as a counted text, the count
// (four bytes) and then the UTF-16 units, low byte first.
BYTE MarkByte(std::size_t at) {
    const std::u16string_view mark(kMagic);
    if (at < sizeof(UINT))
        return static_cast<BYTE>(mark.size() >> (8 * at));
    const char16_t unit = mark[(at - sizeof(UINT)) / 2];
    return static_cast<BYTE>((at - sizeof(UINT)) % 2 ? unit >> 8 : unit);
}

// Whether the stream holds a document of this program, told by its mark before its version or
// lengths are believed: a ZIP package or a picture read as a document has a version and a
// length of sorts too. A file that ends before its mark is whole is cut short if what there is
// of the mark is right. The stream is put back where it was.
HRESULT CheckMark(ITrmStream* stream) {
    ULONGLONG start = 0;
    HRESULT result = stream->getPosition(start);
    if (SUCCEEDED(result))
        result = stream->seek(static_cast<LONGLONG>(start) + kBlockHeaderBytes, kTrmSeekStart);
    bool whole = SUCCEEDED(result);
    bool ours = true;
    const std::size_t markBytes = sizeof(UINT) + 2 * std::u16string_view(kMagic).size();
    for (std::size_t i = 0; whole && ours && i < markBytes; ++i) {
        BYTE byte = 0;
        whole = SUCCEEDED(stream->readByte(byte));
        ours = !whole || byte == MarkByte(i);
    }
    stream->seek(static_cast<LONGLONG>(start), kTrmSeekStart);
    if (!ours)
        return kTmNotADocument;
    return whole ? S_OK : STG_E_INVALIDHEADER;
}

}  // namespace

HRESULT ITmDocument::load(ITrmStream* stream, TComPtr<ITmDocument>& document) {
    document.Release();
    if (!stream)
        return E_POINTER;
    if (const HRESULT marked = CheckMark(stream); FAILED(marked))
        return marked;
    WORD major = 0;
    WORD minor = 0;
    WORD reserved = 0;
    HRESULT result = stream->readBlockHeader(major, minor, reserved);
    if (FAILED(result))
        return result;
    if (major > kTmDocumentMajor) {
        LogDocument("load refused: document version " + std::to_string(major) + "." + std::to_string(minor) +
                    " is newer than " + std::to_string(kTmDocumentMajor) + "." + std::to_string(kTmDocumentMinor));
        return kTmNewerVersion;
    }
    TrmStringW magic;
    result = stream->readString(magic);
    if (SUCCEEDED(result) && !(magic == kMagic))
        result = STG_E_INVALIDHEADER;
    trmWorkID id;
    if (SUCCEEDED(result))
        result = stream->readWorkID(id);
    if (FAILED(result))
        return result;
    TComPtr<ITmDocument> made;
    auto* fresh = new ITmDocument(id);
    if (!fresh)
        return E_OUTOFMEMORY;
    made = fresh;
    fresh->Release();
    result = made->LoadObjects(stream, minor);
    // Once every object is in: a part's links name objects read after it too.
    if (SUCCEEDED(result))
        trm::RestorePartDependents(*made.Get());
    if (SUCCEEDED(result))
        result = made->LoadItems(stream);
    if (SUCCEEDED(result))
        result = made->LoadValues(stream);
    if (SUCCEEDED(result))
        result = stream->readBlockEnd();
    if (FAILED(result))
        return result;
    document = made;
    return S_OK;
}

// Room for `count` more objects, as far as the rest of `stream` can hold them (a class id, an id
// and a data length each at the least), so that a damaged count asks for no more: a plant's
// tens of thousands of objects then go in without the index growing and rehashing on the way.
void ITmDocument::ReserveObjects(ITrmStream* stream, INT count) {
    constexpr ULONGLONG kLeastObjectBytes = 16 + 20 + sizeof(UINT);
    ULONGLONG size = 0;
    ULONGLONG position = 0;
    if (FAILED(stream->getSize(size)) || FAILED(stream->getPosition(position)) || position > size)
        return;
    const ULONGLONG room = (size - position) / kLeastObjectBytes;
    const auto fits = static_cast<std::size_t>(std::min(static_cast<ULONGLONG>(count), room));
    m_objects.reserve(m_objects.size() + fits);
    m_numbers.reserve(m_numbers.size() + fits);
    m_index.reserve(m_index.size() + fits);
}

HRESULT ITmDocument::LoadObjects(ITrmStream* stream, WORD minor) {
    INT count = 0;
    HRESULT result = ReadCount(stream, count);
    if (SUCCEEDED(result))
        ReserveObjects(stream, count);
    for (INT i = 0; SUCCEEDED(result) && i < count; ++i) {
        GUID classId{};
        trmWorkID id;
        TComPtr<ITrmStream> data;
        result = stream->readGuid(classId);
        if (SUCCEEDED(result))
            result = stream->readWorkID(id);
        if (SUCCEEDED(result))
            result = ReadNestedStream(stream, data);
        if (SUCCEEDED(result) && (id.IsNull() || findObject(id)))
            result = STG_E_INVALIDHEADER;
        if (FAILED(result))
            break;
        m_storedForms.emplace_back(id, DigestOf(data.Get()));
        TComPtr<ITmObject> object;
        bool unread = false;
        result = LoadObject(classId, data.Get(), object, *this, id, unread);
        if (SUCCEEDED(result))
            result = addObject(object.Get(), id);
        if (SUCCEEDED(result) && unread)
            m_unread.push_back(id);
        // Files of version 1.0 carry no entity parameters.
        if (SUCCEEDED(result) && minor >= 1)
            result = LoadEntityParams(stream, *object->platformPart());
    }
    return result;
}

void ITmDocument::noteRepairs() {
    TComPtr<ITrmStream> scratch;
    for (const auto& [id, stored] : m_storedForms) {
        ITmObject* object = findObject(id);
        ITrmStream* data = nullptr;
        if (object && SUCCEEDED(SaveObjectData(object, scratch, data)) && DigestOf(data) != stored)
            m_repaired.push_back(id);
    }
    m_storedForms = {};
}

HRESULT ITmDocument::LoadItems(ITrmStream* stream) {
    INT count = 0;
    HRESULT result = ReadCount(stream, count);
    for (INT i = 0; SUCCEEDED(result) && i < count; ++i) {
        TrmStringW name;
        TComPtr<ITrmStream> content;
        result = stream->readString(name);
        if (SUCCEEDED(result))
            result = NewMemoryStream(content);
        if (FAILED(result))
            break;
        result = stream->readStream(content.Get());
        if (SUCCEEDED(result))
            m_items[Key(name.GetString())] = content;
    }
    return result;
}

HRESULT ITmDocument::LoadValues(ITrmStream* stream) {
    INT count = 0;
    HRESULT result = ReadCount(stream, count);
    for (INT i = 0; SUCCEEDED(result) && i < count; ++i) {
        TrmStringW name;
        TRMVariant value;
        result = stream->readString(name);
        if (SUCCEEDED(result))
            result = stream->readVariant(value);
        if (SUCCEEDED(result))
            m_properties[Key(name.GetString())] = value;
    }
    if (FAILED(result))
        return result;
    return ReadParamValues(stream, [this](INT id, const TRMVariant& value) { m_params.setDefaultValue(id, value); });
}

// ---------------------------------------------------------------------------------------------
// The document manager

namespace {

// The file a save writes beside `target` before it takes the target's name, and that a new
// document's session holds: NAME.partial, or, where the folder cannot take a name that long, a
// short name made from the document's, so that any name a document can have can be saved.
std::string PartialOf(const std::string& target) {
    constexpr std::size_t kSuffix = sizeof ".partial" - 1;
    const std::filesystem::path path(target);
    const std::string name = path.filename().string();
    const std::string folder = path.parent_path().empty() ? "." : path.parent_path().string();
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0 || name.size() + kSuffix <= static_cast<std::size_t>(longest))
        return target + ".partial";
    // FNV-1a: the same name gives the same partial file in every session.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : name)
        hash = (hash ^ c) * 1099511628211ull;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return (path.parent_path() / (std::string(".") + digits + ".partial")).string();
}

class TmDocManager final : public ITmDocManager {
public:
    ITmDocument* getActiveDocument() override { return m_active; }

    ITmDocument* getCurrentDocument() override { return m_loading ? m_loading : m_active; }

    ITmDocument* getDocument() override { return m_active; }

    ITmDocument* getDocumentOf(const trmWorkID& id) override {
        for (auto& document : m_documents) {
            if (document->getWorkID() == id || document->findObject(id))
                return document.Get();
        }
        return nullptr;
    }

    HRESULT openDocument(ITmDocument** out, LPCWSTR path, INT, INT activate) override {
        if (out)
            *out = nullptr;
        if (!path)
            return E_POINTER;
        trm::LogEvent("document", "openDocument " + trm::ToUtf8(trm::View(path)));
        ITmDocument* open = FindByPath(path);
        if (open) {
            Hand(open, out, activate);
            return S_FALSE;
        }
        TmDocumentLock lock;
        const TmDocumentAccess access = TakeFile(trm::ToPosixPath(trm::View(path)), lock);
        TComPtr<ITmDocument> document;
        const HRESULT result = ReadFile(path, document);
        if (FAILED(result)) {
            trm::LogEvent("document", "open refused: " + trm::ToUtf8(trm::View(path)) + " " + std::to_string(result));
            return result;
        }
        document->setPath(path);
        document->setAccess(access);
        m_documents.push_back(document);
        m_locks[document.Get()] = std::move(lock);
        m_stamps[document.Get()] = StampOf(trm::FollowLinks(trm::ToPosixPath(trm::View(path))));
        Hand(document.Get(), out, activate);
        TellPartsRead(*document.Get());
        m_loading = document.Get();
        TmFireObjectAppended(document.Get());
        m_loading = nullptr;
        // What a save would write now, repairs of the reader and all: a save of the same tells
        // that the person changed nothing.
        document->noteRepairs();
        NoteAsRead(*document.Get());
        return S_OK;
    }

    HRESULT claimFile(ITmDocument* document, LPCWSTR path) override {
        if (!document || !path)
            return E_POINTER;
        document->setPath(path);
        const std::string partial = PartialOf(trm::FollowLinks(trm::ToPosixPath(trm::View(path))));
        // Not blocking: a pipe of that name would hold the session for ever.
        const int file = open(partial.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        // A file that cannot be made, or one that is no plain file, is left to the save, which
        // names why or keeps it aside.
        if (file < 0)
            return S_FALSE;
        struct stat found {};
        if (fstat(file, &found) != 0 || !S_ISREG(found.st_mode)) {
            close(file);
            trm::LogEvent("document", "claim left to the save: " + partial + " is no plain file");
            return S_FALSE;
        }
        if (!TmLockFile(file)) {
            close(file);
            document->setAccess(TmDocumentAccess::HeldElsewhere);
            NoteAsRead(*document);
            trm::LogEvent("document", "claim refused: " + partial + " is held by another session");
            return STG_E_LOCKVIOLATION;
        }
        m_claims[document] = {file, partial};
        return S_OK;
    }

    HRESULT chooseFile(TrmStringW& path, const TmChooseFileOptions& options) override {
        trm::FileDialogWait wait;
        wait.defaultName = trm::View(path.GetString());
        auto answer = trm::GetUserDriver().FileDialog(wait);
        trm::LogEvent("document", std::string("chooseFile -> ") + (answer ? trm::ToUtf8(*answer) : "cancel"));
        if (!answer)
            return S_FALSE;
        std::u16string chosen = *answer;
        const std::u16string base(trm::View(options.basePath.GetString()));
        if (options.relative && !base.empty() && chosen.size() > base.size() && chosen.compare(0, base.size(), base) == 0) {
            chosen.erase(0, base.size());
            if (!chosen.empty() && chosen[0] == u'\\')
                chosen.erase(0, 1);
        }
        path = chosen.c_str();
        return S_OK;
    }

    ITmDocument* newDocument() override {
        auto* document = new ITmDocument(trmWorkID().Generate());
        if (!document)
            return nullptr;
        m_documents.emplace_back(document);
        document->Release();
        m_active = document;
        trm::LogEvent("document", "newDocument " + IdText(document->getWorkID()));
        TmFireObjectAppended(document);
        return document;
    }

    HRESULT saveDocument(ITmDocument* document, LPCWSTR path) override {
        if (!document || !path)
            return E_POINTER;
        m_keptAside.erase(document);
        const HRESULT result = Save(*document, path);
        trm::LogEvent("document", "saveDocument " + trm::ToUtf8(trm::View(path)) + " -> " + std::to_string(result));
        if (result == S_OK || result == kTmPartialKeptAside || result == kTmChangedKeptAside) {
            document->setPath(path);
            document->setAccess(TmDocumentAccess::Writable);
        }
        return result;
    }

    std::string keptAside(ITmDocument* document) override {
        const auto kept = m_keptAside.find(document);
        return kept == m_keptAside.end() ? std::string() : kept->second;
    }

    HRESULT closeDocument(ITmDocument* document) override {
        auto found = std::find_if(m_documents.begin(), m_documents.end(),
                                  [document](const TComPtr<ITmDocument>& d) { return d.Get() == document; });
        if (found == m_documents.end())
            return S_FALSE;
        TComPtr<ITmDocument> keep = *found;
        m_documents.erase(found);
        m_locks.erase(document);
        m_stamps.erase(document);
        m_asRead.erase(document);
        m_keptAside.erase(document);
        LetClaimGo(document, true);
        if (gpTmTransManager)
            gpTmTransManager->forgetCommandOf(document);
        if (m_active == document)
            m_active = m_documents.empty() ? nullptr : m_documents.back().Get();
        trm::LogEvent("document", "closeDocument " + IdText(document->getWorkID()));
        TmFireObjectErased(document);
        return S_OK;
    }

    void setActiveDocument(ITmDocument* document) override { m_active = document; }

    INT documentCount() override { return static_cast<INT>(m_documents.size()); }

    ITmDocument* documentAt(INT index) override {
        return index >= 0 && index < documentCount() ? m_documents[static_cast<size_t>(index)].Get() : nullptr;
    }

    void Reset() {
        m_active = nullptr;
        m_loading = nullptr;
        m_locks.clear();
        m_stamps.clear();
        m_asRead.clear();
        m_keptAside.clear();
        while (!m_claims.empty())
            LetClaimGo(m_claims.begin()->first, true);
        m_documents.clear();
    }

private:
    ITmDocument* FindByPath(LPCWSTR path) {
        for (auto& document : m_documents) {
            TrmStringW held;
            document->getPath(held);
            if (!held.IsEmpty() && held == path)
                return document.Get();
        }
        return nullptr;
    }

    bool Holds(const ITmDocument& document) const {
        return std::any_of(m_documents.begin(), m_documents.end(),
                           [&document](const TComPtr<ITmDocument>& held) { return held.Get() == &document; });
    }

    void Hand(ITmDocument* document, ITmDocument** out, INT activate) {
        if (activate)
            m_active = document;
        if (out) {
            *out = document;
            document->AddRef();
        }
    }

    // A part read from its file, not an undo's reload, is told so once its document is open:
    // its plug-in names what it holds that no part of its kind takes, judged beside the objects
    // its links name, which may have been read after it.
    static void TellPartsRead(ITmDocument& document) {
        for (INT i = 0; i < document.objectCount(); ++i) {
            if (auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document.objectAt(i)))
                trm::TellPartRead(*part);
        }
    }

    static HRESULT ReadFile(LPCWSTR path, TComPtr<ITmDocument>& document) {
        TComPtr<ITrmStream> file;
        const HRESULT result = OpenFileStream(path, kTrmFileRead, file);
        if (FAILED(result))
            return result;
        return ITmDocument::load(file.Get(), document);
    }

    // A file that cannot be written, or whose folder cannot take the new file a save writes
    // first, opens read-only; any other is locked for this session, and one another session
    // holds opens read-only.
    static TmDocumentAccess TakeFile(const std::string& posixPath, TmDocumentLock& lock) {
        const std::string target = trm::FollowLinks(posixPath);
        if (trm::IsReadOnlyPath(target))
            return TmDocumentAccess::ReadOnlyFile;
        if (trm::IsReadOnlyPath(FolderOf(target)))
            return TmDocumentAccess::ReadOnlyFolder;
        return lock.Take(posixPath) == TmDocumentLock::Outcome::Held ? TmDocumentAccess::HeldElsewhere
                                                                      : TmDocumentAccess::Writable;
    }

    static std::string FolderOf(const std::string& posixPath) {
        const std::string folder = std::filesystem::path(posixPath).parent_path().string();
        return folder.empty() ? "." : folder;
    }

    // The document's own file is saved over only when the open found it free to write; another
    // file only when it and its folder can be written and no other session holds it. A save
    // through a link writes the file it leads to. A refused save of a document its file holds
    // already, as it is, loses nothing: S_FALSE.
    HRESULT Save(ITmDocument& document, LPCWSTR path) {
        const std::string target = trm::FollowLinks(trm::ToPosixPath(trm::View(path)));
        // A document the manager does not hold keeps no lock past its save.
        TmDocumentLock unheld;
        TmDocumentLock& held = Holds(document) ? m_locks[&document] : unheld;
        const bool ownFile = held.IsOn(target) || FindByPath(path) == &document;
        // Another session's file stays locked through the save.
        TmDocumentLock other;
        const Refusal refusal = Refused(document.access(), ownFile, target, held, other);
        if (refusal.status != S_OK) {
            std::vector<BYTE> bytes;
            if (!ownFile || !SavedBytes(document, bytes))
                return Refuse(path, refusal.status, refusal.reason);
            if (FileHolds(target, bytes))
                return Refuse(path, S_FALSE, std::string(refusal.reason) + "; it holds the document as it is");
            const auto read = m_asRead.find(&document);
            std::uint64_t digest = 0;
            if (read != m_asRead.end() && SavedDigest(document, digest) && read->second == digest)
                return Refuse(path, kTmRepairNotSaved, std::string(refusal.reason) + "; unchanged since the open");
            return Refuse(path, refusal.status, refusal.reason);
        }
        // A session that changed nothing writes nothing: a damaged file keeps its bytes, and a
        // repair the reader made is no change of the person's. A file removed meanwhile is
        // written again: the document is all that holds it now.
        std::uint64_t digest = 0;
        if (ownFile && StampOf(target) != FileStamp{} && !ChangedSinceRead(document, digest))
            return document.repairedObjects().empty() ? S_FALSE : kTmRepairNotSaved;
        // What another program wrote to the file meanwhile is its work too: kept, not saved over.
        std::string changed;
        if (ownFile && ChangedMeanwhile(document, target) && !KeepChanged(target, changed))
            return Refuse(path, STG_E_WRITEFAULT, "changed meanwhile by another program, and not kept aside");
        // The save writes and locks the partial file the claim held.
        LetClaimGo(&document, false);
        int locked = -1;
        std::string kept;
        const HRESULT result = WriteFile(document, target, locked, kept);
        if (SUCCEEDED(result))
            m_stamps[&document] = StampOf(target);
        // What the file holds now is what a later save compares with.
        if (SUCCEEDED(result) && digest != 0)
            m_asRead[&document] = digest;
        // A file saved in place stays the one whose lock the session holds.
        if (SUCCEEDED(result) && locked >= 0)
            held.Adopt(locked);
        else if (SUCCEEDED(result) && !held.IsOn(target))
            held = std::move(other);
        if (SUCCEEDED(result) && !changed.empty()) {
            m_keptAside[&document] = changed;
            return kTmChangedKeptAside;
        }
        if (FAILED(result) || kept.empty())
            return result;
        m_keptAside[&document] = kept;
        return kTmPartialKeptAside;
    }

    bool changedSinceOpen(ITmDocument* document) override {
        std::uint64_t digest = 0;
        return !document || ChangedSinceRead(*document, digest);
    }

    // Whether a save would write other than what the open read (or the last save wrote); the
    // digest of what it would write in `digest` (0 when it is not known).
    bool ChangedSinceRead(ITmDocument& document, std::uint64_t& digest) const {
        const auto read = m_asRead.find(&document);
        if (read == m_asRead.end() || !SavedDigest(document, digest)) {
            digest = 0;
            return true;
        }
        return digest != read->second;
    }

    // What a save would write now is what the file holds: a save of the same tells that the
    // person changed nothing.
    void NoteAsRead(ITmDocument& document) {
        std::uint64_t digest = 0;
        if (SavedDigest(document, digest))
            m_asRead[&document] = digest;
    }

    // What tells one content of a file from another without reading it: its identity, size and
    // time of its last write (all 0 for no file).
    struct FileStamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t written = 0;
        bool operator==(const FileStamp&) const = default;
    };

    static FileStamp StampOf(const std::string& target) {
        struct stat info {};
        if (stat(target.c_str(), &info) != 0)
            return {};
        return {info.st_dev, info.st_ino, info.st_size,
                static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    }

    // Whether the file the document was read from or last saved to holds another write since. A
    // file removed meanwhile holds nothing to keep.
    bool ChangedMeanwhile(ITmDocument& document, const std::string& target) const {
        const auto stamp = m_stamps.find(&document);
        const FileStamp now = StampOf(target);
        return stamp != m_stamps.end() && stamp->second != FileStamp{} && now != FileStamp{} && now != stamp->second;
    }

    // NAME.SUFFIX for the first try, NAME.SUFFIX-2 and on after it. Appended piece by piece: a
    // sum of temporaries inlined here makes g++ 12 warn of an overflow it cannot see through.
    static std::string NumberedName(const std::string& name, const char* suffix, int number) {
        std::string numbered = name;
        numbered += suffix;
        if (number > 1) {
            numbered += '-';
            numbered += std::to_string(number);
        }
        return numbered;
    }

    // Copies the file to a name of its own beside it that no file has yet: NAME.changed, then
    // NAME.changed-2 and on (`changed` names it). False when it could not be copied.
    static bool KeepChanged(const std::string& target, std::string& changed) {
        for (int number = 1; number < 1000; ++number) {
            changed = NumberedName(target, ".changed", number);
            std::error_code error;
            if (std::filesystem::copy_file(target, changed, std::filesystem::copy_options::none, error)) {
                trm::LogEvent("document", "changed meanwhile: " + target + " kept as " + changed);
                return true;
            }
            if (error != std::errc::file_exists)
                break;
        }
        changed.clear();
        return false;
    }

    // Lets the claim of a new document's file go; `unmade`: the save never made the file, and
    // the empty partial file the claim made goes too.
    void LetClaimGo(ITmDocument* document, bool unmade) {
        const auto claim = m_claims.find(document);
        if (claim == m_claims.end())
            return;
        struct stat held {};
        struct stat named {};
        if (unmade && fstat(claim->second.file, &held) == 0 && held.st_size == 0 &&
            lstat(claim->second.partial.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev)
            unlink(claim->second.partial.c_str());
        close(claim->second.file);
        m_claims.erase(claim);
    }

    struct Refusal {
        HRESULT status;
        const char* reason;
    };

    // Why the save may not write `target` (S_OK: it may).
    static Refusal Refused(TmDocumentAccess access, bool ownFile, const std::string& target, const TmDocumentLock& held,
                           TmDocumentLock& other) {
        if (ownFile && access == TmDocumentAccess::HeldElsewhere)
            return {STG_E_LOCKVIOLATION, "another session holds it"};
        if ((ownFile && access == TmDocumentAccess::ReadOnlyFile) || trm::IsReadOnlyPath(target))
            return {STG_E_ACCESSDENIED, "the file cannot be written"};
        if ((ownFile && access == TmDocumentAccess::ReadOnlyFolder) || trm::IsReadOnlyPath(FolderOf(target)))
            return {STG_E_ACCESSDENIED, "its folder cannot be written"};
        if (!held.IsOn(target) && other.Take(target) == TmDocumentLock::Outcome::Held)
            return {STG_E_LOCKVIOLATION, "another session holds it"};
        return {S_OK, ""};
    }

    // What saving the document would write.
    static bool SavedBytes(ITmDocument& document, std::vector<BYTE>& bytes) {
        TComPtr<ITrmStream> written;
        if (FAILED(NewMemoryStream(written)) || FAILED(document.save(written.Get())))
            return false;
        const std::span<const BYTE> saved = TrmMemStream::Of(written.Get())->Bytes();
        bytes.assign(saved.begin(), saved.end());
        return true;
    }

    // The digest of what saving the document would write, taken as it is written (DigestFile).
    static bool SavedDigest(ITmDocument& document, std::uint64_t& digest) {
        DigestFile digesting;
        return digesting.file() && SUCCEEDED(document.saveTo(digesting.file())) && digesting.Finish(digest);
    }

    // Whether the file at `target` holds `bytes`, byte for byte.
    static bool FileHolds(const std::string& target, const std::vector<BYTE>& bytes) {
        std::ifstream in(target, std::ios::binary | std::ios::ate);
        if (!in || static_cast<std::size_t>(in.tellg()) != bytes.size())
            return false;
        in.seekg(0);
        std::vector<char> stored(bytes.size());
        return in.read(stored.data(), static_cast<std::streamsize>(stored.size())) &&
               std::equal(stored.begin(), stored.end(), bytes.begin(),
                          [](char a, BYTE b) { return static_cast<BYTE>(a) == b; });
    }

    static HRESULT Refuse(LPCWSTR path, HRESULT status, const std::string& reason) {
        trm::LogEvent("document", "save refused: " + trm::ToUtf8(trm::View(path)) + ": " + reason);
        return status;
    }

    // Opens and locks the partial file a save writes; -1 with the status in `result`.
    static int OpenPartial(const std::string& partial, HRESULT& result) {
        // Not blocking: a pipe put there meanwhile would hold the save for ever.
        constexpr int kFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        int file = open(partial.c_str(), kFlags, 0666);
        // An empty file of that name this session may not write holds nothing: it gives way.
        struct stat stray {};
        if (file < 0 && errno == EACCES && lstat(partial.c_str(), &stray) == 0 && S_ISREG(stray.st_mode) &&
            stray.st_size == 0 && unlink(partial.c_str()) == 0)
            file = open(partial.c_str(), kFlags, 0666);
        if (file < 0) {
            result = WriteFault(errno);
            return -1;
        }
        struct stat found {};
        if (fstat(file, &found) != 0 || !S_ISREG(found.st_mode)) {
            close(file);
            result = STG_E_WRITEFAULT;
            return -1;
        }
        const int flags = fcntl(file, F_GETFL);
        if (flags >= 0)
            fcntl(file, F_SETFL, flags & ~O_NONBLOCK);
        // Emptied only once it is ours: another session may be writing it this moment.
        if (!TmLockFile(file)) {
            close(file);
            result = STG_E_LOCKVIOLATION;
            return -1;
        }
        return file;
    }

    // Gives the partial file a name of its own that no file has yet, beside it: NAME.kept, then
    // NAME.kept-2 and on. False when it could not be given one; the file keeps its name then.
    static bool KeepAside(const std::string& partial, std::string& kept) {
        for (int number = 1; number < 1000; ++number) {
            kept = NumberedName(partial, ".kept", number);
            if (link(partial.c_str(), kept.c_str()) != 0) {
                if (errno != EEXIST)
                    break;
                continue;
            }
            if (unlink(partial.c_str()) == 0)
                return true;
            unlink(kept.c_str());
            break;
        }
        kept.clear();
        return false;
    }

    // Written beside the file first and moved over it only when complete, so that a failed save
    // leaves the file as it was. The new file takes the old one's permissions, and is locked
    // (`locked`, this session's from then on) before it takes its name; a file of more than one
    // name, or one whose owner the new file could not take, takes the complete save in place and
    // keeps its lock (`locked` -1). A partial file that holds something when the save has it
    // locked is none of this save's: another program's, or what a save cut short left. It may be
    // someone's work, so it is kept aside (`kept` names it), and a save that cannot keep it is
    // refused rather than empty it.
    static HRESULT WriteFile(ITmDocument& document, const std::string& target, int& locked, std::string& kept) {
        const std::string partial = PartialOf(target);
        // A session writes its partial file itself: a link of that name (symbolic or a second
        // name of another file) is no one's, and would have the save write over the file it
        // leads to. A pipe or another special file of that name is someone's: it is kept aside
        // under a name of its own (the person is told), as a file that holds something is.
        struct stat found {};
        if (lstat(partial.c_str(), &found) == 0 && !S_ISDIR(found.st_mode)) {
            if (S_ISLNK(found.st_mode) || (S_ISREG(found.st_mode) && found.st_nlink > 1)) {
                unlink(partial.c_str());
            } else if (!S_ISREG(found.st_mode)) {
                if (!KeepAside(partial, kept)) {
                    trm::LogEvent("document", "save refused: " + partial + " is no plain file and cannot be kept aside");
                    return kTmPartialNotOurs;
                }
                trm::LogEvent("document", "kept aside: " + partial + " as " + kept);
            }
        }
        HRESULT opened = S_OK;
        int file = OpenPartial(partial, opened);
        if (file < 0)
            return opened;
        struct stat held {};
        if (fstat(file, &held) == 0 && held.st_size > 0) {
            const bool aside = KeepAside(partial, kept);
            close(file);
            if (!aside) {
                trm::LogEvent("document", "save refused: " + partial + " holds what this session did not write");
                return kTmPartialNotOurs;
            }
            trm::LogEvent("document", "kept aside: " + partial + " as " + kept);
            file = OpenPartial(partial, opened);
            if (file < 0)
                return opened;
        }
        KeepPermissions(target, file);
        locked = ftruncate(file, 0) == 0 ? dup(file) : -1;
        HRESULT result = STG_E_WRITEFAULT;
        if (locked >= 0)
            result = WritePartial(document, file);
        else
            close(file);
        if (SUCCEEDED(result) && (HasOtherNames(target) || !KeepsOwner(target, locked))) {
            if (CopyInPlace(locked, partial, target)) {
                unlink(partial.c_str());
                close(locked);
                locked = -1;
                return result;
            }
            trm::LogEvent("document", "could not be written in place: " + target + " takes the save alone");
        }
        if (SUCCEEDED(result) && std::rename(partial.c_str(), target.c_str()) != 0)
            result = WriteFault(errno);
        if (FAILED(result)) {
            unlink(partial.c_str());
            if (locked >= 0)
                close(locked);
            locked = -1;
        }
        return result;
    }

    // A file of more than one name (hard links) is saved in place, so that every name holds the
    // save, as a link to it does.
    static bool HasOtherNames(const std::string& target) {
        struct stat info {};
        return stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1;
    }

    // Whether the partial file (`locked`) took the owner and group of the file it replaces. One
    // that could not (another person's document this session may write) is saved in place: the
    // file stays its owner's, and a folder that lets only owners replace files (sticky, as /tmp)
    // takes the save too.
    static bool KeepsOwner(const std::string& target, int locked) {
        struct stat old {};
        struct stat written {};
        return stat(target.c_str(), &old) != 0 || fstat(locked, &written) != 0 ||
               (old.st_uid == written.st_uid && old.st_gid == written.st_gid);
    }

    // The bytes of the partial file this save wrote (`locked`, open for writing only, is how the
    // file is known).
    static bool ReadPartial(int locked, const std::string& partial, std::vector<char>& bytes) {
        const int file = open(partial.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (file < 0)
            return false;
        struct stat written {};
        struct stat found {};
        bool read = fstat(locked, &written) == 0 && fstat(file, &found) == 0 && written.st_dev == found.st_dev &&
                    written.st_ino == found.st_ino;
        bytes.resize(read ? static_cast<std::size_t>(found.st_size) : 0);
        for (std::size_t done = 0; read && done < bytes.size();) {
            const ssize_t got = pread(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            read = got > 0;
            done += read ? static_cast<std::size_t>(got) : 0;
        }
        close(file);
        return read;
    }

    // Copies the complete partial file into `target`. Its room is taken first, so that a full
    // device refuses before a byte of it changes; should a write fail after that, the partial
    // file still holds the whole save and takes the document's name instead.
    static bool CopyInPlace(int locked, const std::string& partial, const std::string& target) {
        std::vector<char> bytes;
        if (!ReadPartial(locked, partial, bytes))
            return false;
        const off_t size = static_cast<off_t>(bytes.size());
        const int file = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (file < 0)
            return false;
        bool written = size == 0 || posix_fallocate(file, 0, size) == 0;
        for (off_t done = 0; written && done < size;) {
            const ssize_t wrote = pwrite(file, bytes.data() + done, static_cast<std::size_t>(size - done), done);
            written = wrote > 0;
            done += written ? wrote : 0;
        }
        written = written && ftruncate(file, size) == 0 && fsync(file) == 0;
        return close(file) == 0 && written;
    }

    // The mode, and as far as this process may give them, the owner and group of the file saved
    // over.
    static void KeepPermissions(const std::string& target, int file) {
        struct stat old {};
        if (stat(target.c_str(), &old) != 0) {
            // A new document: the ordinary mode, whatever a stray partial file had.
            const mode_t mask = umask(0);
            umask(mask);
            fchmod(file, 0666 & ~mask);
            return;
        }
        if (!trm::TakeOwnership(file, old))
            trm::LogEvent("document", "save keeps its own owner: " + target);
        KeepAttributes(target, file);
    }

    // The names of a file's extended attributes, as `list` (listxattr of the file) gives them.
    static std::vector<std::string> AttributeNames(const std::function<ssize_t(char*, std::size_t)>& list) {
        std::string names(64, '\0');
        ssize_t size = list(names.data(), names.size());
        while (size < 0 && errno == ERANGE) {
            names.resize(names.size() * 4);
            size = list(names.data(), names.size());
        }
        std::vector<std::string> split;
        for (std::size_t at = 0; size > 0 && at < static_cast<std::size_t>(size);) {
            split.emplace_back(names.c_str() + at);
            at += split.back().size() + 1;
        }
        return split;
    }

    // The extended attributes of the file saved over (its access control list among them), in
    // place of any the partial file had, as far as this process may set them.
    static void KeepAttributes(const std::string& target, int file) {
        const auto own = [&](char* names, std::size_t size) { return flistxattr(file, names, size); };
        for (const std::string& name : AttributeNames(own))
            fremovexattr(file, name.c_str());
        const auto kept = [&](char* names, std::size_t size) { return listxattr(target.c_str(), names, size); };
        for (const std::string& name : AttributeNames(kept)) {
            const ssize_t size = getxattr(target.c_str(), name.c_str(), nullptr, 0);
            std::vector<char> value(size > 0 ? static_cast<std::size_t>(size) : 0);
            if (size < 0 || getxattr(target.c_str(), name.c_str(), value.data(), value.size()) != size ||
                fsetxattr(file, name.c_str(), value.data(), value.size(), 0) != 0)
                trm::LogEvent("document", "save keeps no attribute " + name + " of " + target);
        }
    }

    // Takes over `file` (closed in any case).
    static HRESULT WritePartial(ITmDocument& document, int file) {
        std::FILE* stream = fdopen(file, "wb");
        if (!stream) {
            close(file);
            return STG_E_WRITEFAULT;
        }
        const HRESULT result = document.saveTo(stream);
        const bool closed = std::fclose(stream) == 0;
        return SUCCEEDED(result) && !closed ? WriteFault(errno) : result;
    }

    std::vector<TComPtr<ITmDocument>> m_documents;
    // The files this session holds, by the document saved to them.
    std::unordered_map<ITmDocument*, TmDocumentLock> m_locks;
    // What each document's file held when it was read or last saved, to tell another program's
    // write since.
    std::unordered_map<ITmDocument*, FileStamp> m_stamps;
    // The digest of what a document this session may not save to its own file held as it was
    // opened (or, new, as it was made).
    std::unordered_map<ITmDocument*, std::uint64_t> m_asRead;
    // The file a document's last save kept aside.
    std::unordered_map<ITmDocument*, std::string> m_keptAside;
    // The partial files held for new documents until their first save.
    struct Claim {
        int file;
        std::string partial;
    };
    std::unordered_map<ITmDocument*, Claim> m_claims;
    ITmDocument* m_active = nullptr;
    ITmDocument* m_loading = nullptr;
};

TmDocManager gDocManager;

const bool gResetHooked = (trm::AddResetHook([] {
                               gDocManager.Reset();
                               gpTmDocManager = &gDocManager;
                           }),
                           true);

}  // namespace

ITmDocManager* gpTmDocManager = &gDocManager;
