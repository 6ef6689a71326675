// What every fuzz target shares: the target table, the platform the inputs meet, stream helpers
// and the report of a broken rule.
#include "fuzztarget.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bomsheetmodule.h"
#include "specification/specstyle.h"
#include "specification/stylestorage.h"
#include "tmtyp/document.h"
#include "trmspecification/specification.h"
#include "win/eventlog.h"
#include "win/module.h"
#include "win/script.h"
#include "win/time.h"
#include "win/userdriver.h"

namespace trm::fuzz {

namespace {

std::vector<Target>& TargetTable() {
    static std::vector<Target> table;
    return table;
}

int gAnchor;

ISpecificationStyle* CreateStyle() { return NewSpcStyle(); }
ISpecificationStyle* LoadStyle(LPCWSTR name) { return LoadStoredStyle(name); }
CRecord* CreateRecord() { return NewSpcRecord(); }

void RegisterBomsheet() {
    RegisterPlatformModule(u"Bomsheet.dll", &gAnchor,
                           {{"CreateSpcStyle", 0, reinterpret_cast<void*>(&CreateStyle)},
                            {"LoadStyle", 0, reinterpret_cast<void*>(&LoadStyle)},
                            {"CreateSpcRecord", 0, reinterpret_cast<void*>(&CreateRecord)}});
}

void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchDir(), ignored);
}

}  // namespace

namespace {

Target& TargetNamed(const char* name) {
    for (Target& target : TargetTable()) {
        if (target.name == name)
            return target;
    }
    TargetTable().push_back({name, nullptr, nullptr});
    return TargetTable().back();
}

}  // namespace

bool RegisterTarget(const char* name, TargetFn run) {
    TargetNamed(name).run = run;
    return true;
}

bool RegisterSeeds(const char* name, SeedFn seeds) {
    TargetNamed(name).seeds = seeds;
    return true;
}

const std::vector<Target>& Targets() { return TargetTable(); }

const std::string& ScratchDir() {
    // Kept past the static destructors: the folder is removed at exit, after them.
    static const std::string* dir = [] {
        // A memory file system where there is one: targets that keep settings write a file for
        // each value they store.
        std::error_code ignored;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "trmfuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            Broken("a scratch folder can be made", __FILE__, __LINE__);
        std::atexit(&RemoveScratch);
        return new std::string(pattern);
    }();
    return *dir;
}

void EnsurePlatform() {
    static const bool ready = [] {
        ResetPlatform();
        // Saved headers carry the time: a fixed one keeps a save and its repeat alike.
        SetFixedTime(SYSTEMTIME{2026, 1, 0, 5, 10, 20, 30, 400});
        // Inputs must never wait for a person: whatever a loader asks gets the driver's default.
        static ScriptDriver quiet;
        quiet.SetFailureHandler([](const std::string&) {});
        SetUserDriver(&quiet);
        setenv("TRM_SETTINGS_DIR", ScratchDir().c_str(), 1);
        RegisterBomsheet();
        return gpTmDocManager->newDocument() != nullptr;
    }();
    if (!ready)
        Broken("the platform starts", __FILE__, __LINE__);
}

TObjPtr<ITrmStream> NewStream() {
    TObjPtr<ITrmStream> stream;
    if (FAILED(trmCreateStream(&stream.p, 0)) || !stream)
        Broken("a memory stream can be made", __FILE__, __LINE__);
    return stream;
}

TObjPtr<ITrmStream> StreamOf(const void* data, std::size_t size) {
    // Counted bytes read back as a nested stream become that stream's whole content.
    TObjPtr<ITrmStream> counted = NewStream();
    TObjPtr<ITrmStream> plain = NewStream();
    if (FAILED(counted->writeBytes(data, static_cast<UINT>(size))))
        Broken("the input fits a stream", __FILE__, __LINE__);
    Rewind(counted);
    if (FAILED(counted->readStream(plain)))
        Broken("counted bytes read as a nested stream", __FILE__, __LINE__);
    return plain;
}

Bytes BytesOf(ITrmStream* stream) {
    TrmStringW text;
    if (FAILED(stream->toText(text, 0)))
        Broken("a stream renders as text", __FILE__, __LINE__);
    Bytes bytes(static_cast<std::size_t>(text.GetLength()) / 2);
    auto digit = [](WCHAR c) { return c <= u'9' ? c - u'0' : c - u'A' + 10; };
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(digit(text[static_cast<INT>(2 * i)]) * 16 + digit(text[static_cast<INT>(2 * i + 1)]));
    return bytes;
}

namespace {

bool gTaken = false;

}  // namespace

int Took() {
    gTaken = true;
    return 0;
}

int Refused() {
    gTaken = false;
    return 0;
}

bool LastTaken() { return gTaken; }

void Rewind(ITrmStream* stream) { stream->seek(0, kTrmSeekStart); }

void Broken(const char* rule, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, rule);
    std::abort();
}

}  // namespace trm::fuzz
