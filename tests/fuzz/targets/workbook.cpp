// The office workbook reader: an input that starts as a zip does is the package itself; any other
// is the workbook's parts (sheet, shared strings, styles, split at null bytes), packed with a
// fixed workbook part that names them. A workbook that is read writes a package that reads back
// and writes the same bytes.
#include <minizip/unzip.h>

#include <algorithm>
#include <memory>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "../fuzztarget.h"
#include "workbook.h"
#include "xlsxpackage.h"

namespace {

using trm::office::Workbook;

constexpr const char* kPartNames[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml"};

std::string PathOf(const char* name) {
    return trm::fuzz::ScratchDir() + "/" + name;
}

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The parts, each without the declaration the package writer puts first, in a package.
void PackParts(std::string_view parts, const std::string& path) {
    trm::office::PackageWriter package(path);
    TRM_FUZZ_CHECK(package.Opened());
    package.BeginPart("xl/workbook.xml");
    package.Put("<workbook><sheets><sheet name=\"Sheet1\" r:id=\"rId1\"/></sheets></workbook>");
    package.BeginPart("xl/_rels/workbook.xml.rels");
    package.Put("<Relationships>");
    for (std::size_t i = 0; i < std::size(kPartNames); ++i) {
        package.Put("<Relationship Id=\"rId");
        package.PutNumber(i + 1);
        package.Put(i == 0 ? "\" Type=\"t/worksheet\" Target=\"/" : i == 1 ? "\" Type=\"t/sharedStrings\" Target=\"/"
                                                                           : "\" Type=\"t/styles\" Target=\"/");
        package.Put(kPartNames[i]);
        package.Put("\"/>");
    }
    package.Put("</Relationships>");
    for (const char* name : kPartNames) {
        const std::size_t end = std::min(parts.find('\0'), parts.size());
        package.BeginPart(name);
        package.Put(parts.substr(0, end));
        parts.remove_prefix(std::min(end + 1, parts.size()));
    }
    TRM_FUZZ_CHECK(package.Close());
}

// The bytes of a package's part, without the declaration the package writer puts first.
std::string PartOf(const std::string& path, const char* name) {
    unzFile zip = unzOpen64(path.c_str());
    TRM_FUZZ_CHECK(zip && unzLocateFile(zip, name, 0) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK);
    std::string bytes;
    char chunk[4096];
    for (int read; (read = unzReadCurrentFile(zip, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(read));
    unzCloseCurrentFile(zip);
    unzClose(zip);
    return bytes.substr(bytes.find("?>\n") + 3);
}

Workbook SampleWorkbook() {
    Workbook book;
    auto sheet = std::make_shared<trm::office::Sheet>();
    sheet->name = u"Лист1";
    sheet->At(1, 1) = {trm::office::Cell::Kind::Text, 0, 0, u"Болт М12 & <шайба>"};
    trm::office::CellStyle bold;
    bold.fontStyle = u"Bold";
    bold.borders[3] = 1;
    bold.horizontalAlignment = trm::office::kAlignCenter;
    sheet->At(2, 3) = {trm::office::Cell::Kind::Number, book.Intern(bold), 2.5, {}};
    sheet->At(3, 16384) = {trm::office::Cell::Kind::Formula, 0, 0, u"=A1&\"!\""};
    sheet->columnWidths[2] = 20;
    sheet->merged.push_back({4, 1, 5, 3});
    book.sheets.push_back(sheet);
    return book;
}

}  // namespace

TRM_FUZZ_TARGET(workbook) {
    const std::string input = PathOf("input.xlsx");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.starts_with("PK"))
        std::ofstream(input, std::ios::binary | std::ios::trunc) << bytes;
    else
        PackParts(bytes, input);
    Workbook read;
    std::u16string reason;
    if (!trm::office::ReadWorkbook(input, read, reason)) {
        TRM_FUZZ_CHECK(!reason.empty());
        return trm::fuzz::Refused();
    }
    // A sheet name the writer refuses (one Excel would not take) ends the round here.
    const std::string written = PathOf("written.xlsx"), again = PathOf("again.xlsx");
    if (!trm::office::WriteWorkbook(read, written, reason))
        return trm::fuzz::Took();
    Workbook reread;
    TRM_FUZZ_CHECK(trm::office::ReadWorkbook(written, reread, reason));
    TRM_FUZZ_CHECK(trm::office::WriteWorkbook(reread, again, reason));
    TRM_FUZZ_CHECK(FileBytes(written) == FileBytes(again));
    return trm::fuzz::Took();
}

// A workbook as the writer saves it, as a package and as its parts, and a form template.
TRM_FUZZ_SEEDS(workbook) {
    const std::string path = PathOf("seed.xlsx");
    std::u16string reason;
    TRM_FUZZ_CHECK(trm::office::WriteWorkbook(SampleWorkbook(), path, reason));
    const std::string package = FileBytes(path);
    std::string parts;
    for (const char* name : kPartNames)
        parts += PartOf(path, name) + (name == kPartNames[std::size(kPartNames) - 1] ? "" : std::string(1, '\0'));
    const std::string form = FileBytes(std::string(TRM_SOURCE_DIR) + "/data/templates/spc_plaz.xlsx");
    return {{"package", trm::fuzz::Bytes(package.begin(), package.end())},
            {"parts", trm::fuzz::Bytes(parts.begin(), parts.end())},
            {"form-template", trm::fuzz::Bytes(form.begin(), form.end())}};
}
