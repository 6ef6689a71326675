// The settings file: any content is read or refused, and what is read writes a file that reads
// back and writes the same bytes.
#include "../fuzztarget.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tmtyp/settings.h"

namespace {

std::string Folder() {
    static const std::string folder = [] {
        const std::string made = trm::fuzz::ScratchDir() + "/settings";
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

std::string FilePath() { return Folder() + "/" + trm::kSettingsFileName; }

void WriteFile(const void* data, std::size_t size) {
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

trm::fuzz::Bytes ReadFile() {
    std::ifstream in(FilePath(), std::ios::binary);
    return trm::fuzz::Bytes(std::istreambuf_iterator<char>(in), {});
}

// Loads the file and, when it reads, has the store write it again (any change writes the file).
bool Rewrite() {
    trm::SettingsStore store;
    if (!store.Load(Folder()))
        return false;
    store.Write(u"Fuzz", u"Mark", u"1");
    return true;
}

}  // namespace

TRM_FUZZ_TARGET(settings) {
    WriteFile(data, size);
    if (!Rewrite())
        return trm::fuzz::Refused();
    const trm::fuzz::Bytes written = ReadFile();
    TRM_FUZZ_CHECK(Rewrite());
    TRM_FUZZ_CHECK(ReadFile() == written);
    return trm::fuzz::Took();
}

TRM_FUZZ_SEEDS(settings) {
    std::filesystem::remove(FilePath());
    trm::SettingsStore store;
    TRM_FUZZ_CHECK(store.Load(Folder()));
    store.Write(u"Route", u"Diameter", u"25");
    store.Write(u"Route", u"Name", u"Трубопровод \"A\"\t1\n");
    store.AddToList(u"Recent", u"Files", u"C:\\plant\\a.trmdoc", true, 5);
    store.AddToList(u"Recent", u"Files", u"C:\\plant\\b.trmdoc", true, 5);
    store.Write(u"Specification", u"Style", u"");
    return {{"values-and-lists", ReadFile()}};
}
