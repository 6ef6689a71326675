// A document file opened as trmhost opens it: a new session each time (a reset platform, the
// three plug-ins loaded), the document read, a step played, the document saved. A file is
// refused, or its save opens again and saves the same bytes: a document settles on its first
// save. And the first save keeps every object the open found: the same objects in the same
// order, each with the bytes it came with, unless its class reads those bytes to their end
// (a record that does not read as its class is never rewritten as that class).
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "../fuzztarget.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "trmhost/host.h"
#include "trmhost/platformsession.h"
#include "win/eventlog.h"
#include "win/module.h"
#include "win/time.h"

namespace {

// The bits of the catalogue's spur and bevel gear parts.
constexpr ULONGLONG kGearParts[] = {0x42B1800000000100, 0x42B1800000000200};

std::string Folder() {
    static const std::string folder = [] {
        const std::string made = trm::fuzz::ScratchDir() + "/hostdocument";
        std::filesystem::create_directories(made + "/settings");
        setenv("TRM_SETTINGS_DIR", (made + "/settings").c_str(), 1);
        return made;
    }();
    return folder;
}

std::string Document() {
    return Folder() + "/document.trmdoc";
}

trm::fuzz::Bytes FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return trm::fuzz::Bytes(std::istreambuf_iterator<char>(file), {});
}

// libFuzzer counts the coverage of every module it saw loaded, for the whole run: the plug-ins
// stay mapped (one more reference each), while each session still starts and stops them.
void KeepPluginsMapped() {
#ifdef TRM_LIBFUZZER
    static const bool kept = [] {
        for (const char16_t* name : {u"TrmPipe.dll", u"Bomsheet.dll", u"Involca.dll"})
            LoadLibraryW(name);
        return true;
    }();
    (void)kept;
#endif
}

// One trmhost session with the script, on the document unless `document` is false, with the
// host's commands and those of `extra`; whether it went through.
bool Session(const std::string& script, bool document = true, trm::host::ICommandDispatcher* extra = nullptr) {
    KeepPluginsMapped();
    trm::ResetPlatform();
    // Saved headers carry the time: a fixed one keeps a save and its repeat alike.
    trm::SetFixedTime(SYSTEMTIME{2026, 1, 0, 5, 10, 20, 30, 400});
    trm::host::HostOptions options;
    options.host = trm::kInventorHost;
    options.document = document ? Document() : std::string();
    options.script = Folder() + "/session.trms";
    std::ofstream(options.script, std::ios::trunc) << script;
    std::istringstream in;
    std::ostringstream out, err;
    trm::host::Host host(options, in, out, err);
    trm::host::PlatformSession platform;
    platform.Attach(host);
    if (extra)
        host.AddDispatcher(*extra);
    return host.Run() == trm::host::kExitOk;
}

// An object of a document file as the file holds it.
struct StoredObject {
    GUID classId{};
    trmWorkID id;
    trm::fuzz::Bytes data;
};

// The objects of a document file in file order; none when the file does not read as one.
std::optional<std::vector<StoredObject>> StoredObjects(const trm::fuzz::Bytes& file) {
    TObjPtr<ITrmStream> stream = trm::fuzz::StreamOf(file.data(), file.size());
    WORD major = 0, minor = 0, reserved = 0;
    TrmStringW magic;
    trmWorkID id;
    INT count = 0;
    if (FAILED(stream->readBlockHeader(major, minor, reserved)) || FAILED(stream->readString(magic)) ||
        FAILED(stream->readWorkID(id)) || FAILED(stream->readInt(count)) || count < 0)
        return std::nullopt;
    std::vector<StoredObject> objects;
    for (INT i = 0; i < count; ++i) {
        StoredObject object;
        TObjPtr<ITrmStream> data = trm::fuzz::NewStream();
        INT params = 0;
        if (FAILED(stream->readGuid(object.classId)) || FAILED(stream->readWorkID(object.id)) ||
            FAILED(stream->readStream(data)) || (minor >= 1 && FAILED(stream->readInt(params))))
            return std::nullopt;
        for (INT p = 0; p < params; ++p) {
            INT param = 0;
            TRMVariant value;
            if (FAILED(stream->readInt(param)) || FAILED(stream->readVariant(value)))
                return std::nullopt;
        }
        object.data = trm::fuzz::BytesOf(data);
        objects.push_back(std::move(object));
    }
    return objects;
}

bool SameObjects(const std::vector<StoredObject>& a, const std::vector<StoredObject>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const StoredObject& x, const StoredObject& y) {
        return x.classId == y.classId && x.id == y.id;
    });
}

// Whether the object's class, as the plug-ins register it, reads its bytes to their end: the
// entity read alone, in a document of its own.
bool ClassReadsWhole(const StoredObject& object) {
    TmClassInfo info;
    if (!gpTmObjManager->findClass(object.classId, info) || !info.factory)
        return false;
    ITmObject* made = nullptr;
    info.factory(&made);
    TComPtr<ITmObject> held(made);
    if (made)
        made->Release();
    auto* entity = dynamic_cast<ITmEntity*>(made);
    if (!entity)
        return object.data.empty();
    TComPtr<ITmDocument> scratch(new ITmDocument(trmWorkID().Generate()));
    scratch->Release();
    scratch->addObject(entity, object.id);
    TObjPtr<ITrmStream> data = trm::fuzz::StreamOf(object.data.data(), object.data.size());
    const HRESULT read = entity->Load(data);
    ULONGLONG position = 0;
    data->getPosition(position);
    scratch->dropObject(object.id);
    return (SUCCEEDED(read) || read == E_NOTIMPL) && position == object.data.size();
}

// Asks ClassReadsWhole of each object in a session of their own, the plug-ins loaded.
class ReadWholeCheck final : public trm::host::ICommandDispatcher {
public:
    explicit ReadWholeCheck(const std::vector<StoredObject>& objects) : m_objects(objects) {}
    std::optional<HRESULT> Run(const std::u16string& name, const std::vector<std::u16string>&) override {
        if (name != u"readwhole")
            return std::nullopt;
        m_all = std::all_of(m_objects.begin(), m_objects.end(), ClassReadsWhole);
        return S_OK;
    }
    bool All() const { return m_all; }

private:
    const std::vector<StoredObject>& m_objects;
    bool m_all = false;
};

// Every object the open found is in the first save; one whose bytes changed was read whole.
bool KeepsEveryObject(const trm::fuzz::Bytes& opened, const trm::fuzz::Bytes& saved) {
    const auto before = StoredObjects(opened);
    const auto after = StoredObjects(saved);
    if (!before || !after || !SameObjects(*before, *after))
        return false;
    std::vector<StoredObject> changed;
    for (std::size_t i = 0; i < before->size(); ++i) {
        if ((*before)[i].data != (*after)[i].data)
            changed.push_back((*before)[i]);
    }
    if (changed.empty())
        return true;
    ReadWholeCheck check(changed);
    return Session("command readwhole\n", false, &check) && check.All();
}

// The saved document, or none when the session refused the file.
std::optional<trm::fuzz::Bytes> Saved(const std::string& script) {
    if (!Session(script))
        return std::nullopt;
    return FileBytes(Document());
}

std::optional<trm::fuzz::Bytes> Made(const std::string& script) {
    std::filesystem::remove(Document());
    return Saved(script);
}

}  // namespace

TRM_FUZZ_TARGET(hostdocument) {
    const std::string path = Document();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::optional<trm::fuzz::Bytes> first = Saved("clock +1\n");
    if (!first)
        return trm::fuzz::Refused();
    const std::optional<trm::fuzz::Bytes> second = Saved("clock +1\n");
    TRM_FUZZ_CHECK(second && *second == *first);
    TRM_FUZZ_CHECK(KeepsEveryObject(trm::fuzz::Bytes(data, data + size), *first));
    return trm::fuzz::Took();
}

// Documents trmhost writes: a new one, and one holding the two gear parts of the catalogue.
TRM_FUZZ_SEEDS(hostdocument) {
    std::string parts;
    for (ULONGLONG bits : kGearParts) {
        char key[40];
        std::snprintf(key, sizeof key, "%.17g", std::bit_cast<double>(bits));
        parts += std::string("command insertPart ") + key + " 10,20,0\n";
    }
    std::vector<trm::fuzz::Seed> seeds;
    for (const auto& [name, script] : {std::pair<const char*, std::string>{"empty", "clock +1\n"},
                                       {"gear-parts", parts + "command documentProperty Designation AB.001\n"}}) {
        if (const std::optional<trm::fuzz::Bytes> made = Made(script))
            seeds.push_back({name, *made});
    }
    return seeds;
}
