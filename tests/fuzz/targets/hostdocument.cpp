// A document file opened as trmhost opens it: a new session each time (a reset platform, the
// three plug-ins loaded), the document read, a step played, the document saved. A file is
// refused, or its save opens again and saves the same bytes: a document settles on its first
// save.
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

// One trmhost session on the document with the script; whether it went through.
bool Session(const std::string& script) {
    KeepPluginsMapped();
    trm::ResetPlatform();
    // Saved headers carry the time: a fixed one keeps a save and its repeat alike.
    trm::SetFixedTime(SYSTEMTIME{2026, 1, 0, 5, 10, 20, 30, 400});
    trm::host::HostOptions options;
    options.host = trm::kInventorHost;
    options.document = Document();
    options.script = Folder() + "/session.trms";
    std::ofstream(options.script, std::ios::trunc) << script;
    std::istringstream in;
    std::ostringstream out, err;
    trm::host::Host host(options, in, out, err);
    trm::host::PlatformSession platform;
    platform.Attach(host);
    return host.Run() == trm::host::kExitOk;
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
