// The office XML DOM and the specification editor's names file; the first byte chooses which
// reads the rest. XML read from a file and from the same text gives the same document or the
// same failure (a reason, a line and a column); a document read saves a text that reads back and
// saves the same text. The names file gives document names of one line and 255 characters at
// the most, whatever its lines hold.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include <pugixml.hpp>

#include "../fuzztarget.h"
#include "styles/specgrid.h"
#include "tmtyp/context.h"
#include "win/files.h"
#include "xmldom.h"

namespace {

enum Reader : BYTE { kXml, kNamesFile, kReaders };

std::string Saved(const pugi::xml_document& document) {
    std::ostringstream text;
    document.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
    return text.str();
}

void ReadXml(const std::string& bytes) {
    const std::string path = trm::fuzz::ScratchDir() + "/input.xml";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const trm::office::ParsedXml fromFile = trm::office::LoadXmlFile(trm::ToWindowsPath(path));
    const trm::office::ParsedXml fromText = trm::office::ParseXmlText(bytes);
    TRM_FUZZ_CHECK(!fromFile.document == !fromText.document);
    if (!fromText.document) {
        const trm::office::ParseFailure& failure = fromText.failure;
        TRM_FUZZ_CHECK(failure.code != 0 && !failure.reason.empty() && failure.line >= 0 && failure.column >= 0);
        TRM_FUZZ_CHECK(fromFile.failure.reason == failure.reason && fromFile.failure.line == failure.line &&
                       fromFile.failure.column == failure.column);
        return;
    }
    const std::string saved = Saved(*fromText.document);
    TRM_FUZZ_CHECK(saved == Saved(*fromFile.document));
    const trm::office::ParsedXml again = trm::office::ParseXmlText(saved);
    TRM_FUZZ_CHECK(again.document && Saved(*again.document) == saved);
}

// Lines of the names file given to the reader: each name it registers rewrites the settings file
// whole, so that a file of thousands of lines takes seconds; what a line may hold is the question,
// and the shipped file has 16.
constexpr std::size_t kNamesFileLines = 20;

std::string FirstLines(const std::string& bytes, std::size_t count) {
    std::size_t next = 0;
    for (std::size_t line = 0; line < count; ++line) {
        next = bytes.find('\n', next);
        if (next == std::string::npos)
            return bytes;
        ++next;
    }
    return bytes.substr(0, next);
}

// The names file sits where the platform says, in a data folder of this process's own.
void ReadNamesFile(const std::string& bytes) {
    const std::string folder = trm::fuzz::ScratchDir() + "/data";
    std::filesystem::create_directories(folder + "/specification");
    std::ofstream(folder + "/specification/docnames.txt", std::ios::binary | std::ios::trunc)
        << FirstLines(bytes, kNamesFileLines);
    const char* kept = std::getenv("TRM_DATA_DIR");
    const std::string previous = kept ? kept : "";
    setenv("TRM_DATA_DIR", folder.c_str(), 1);
    CSpecificationTable::RegisterDocumentNames();
    if (kept)
        setenv("TRM_DATA_DIR", previous.c_str(), 1);
    else
        unsetenv("TRM_DATA_DIR");
    TrmArray<TrmStringW> names;
    gpTmContext->readValueList(u"Specification", u"NameДокументация", names);
    for (INT i = 0; i < names.GetSize(); ++i) {
        const TrmStringW& name = names.GetAt(i);
        TRM_FUZZ_CHECK(name.GetLength() <= 255 && std::u16string_view(name.GetString()).find(u'\n') == std::u16string_view::npos);
    }
}

trm::fuzz::Bytes Prefixed(Reader reader, const std::string& path) {
    std::ifstream file(std::string(TRM_SOURCE_DIR) + "/" + path, std::ios::binary);
    trm::fuzz::Bytes bytes = {reader};
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(file), {});
    return bytes;
}

}  // namespace

TRM_FUZZ_TARGET(xmldom) {
    if (size < 1)
        return trm::fuzz::Refused();
    trm::fuzz::EnsurePlatform();
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % kReaders == kXml)
        ReadXml(bytes);
    else
        ReadNamesFile(bytes);
    return trm::fuzz::Took();
}

// A file the platform's XML is read from, one in Windows-1251, and the shipped names file.
TRM_FUZZ_SEEDS(xmldom) {
    const std::string cyrillic = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Pipe name=\"\xD2\xF0\xF3\xE1\xE0\"/>";
    trm::fuzz::Bytes windows = {kXml};
    windows.insert(windows.end(), cyrillic.begin(), cyrillic.end());
    return {{"pdms-small", Prefixed(kXml, "data/examples/pdms_small.xml")},
            {"windows-1251", windows},
            {"names-file", Prefixed(kNamesFile, "data/specification/docnames.txt")}};
}
