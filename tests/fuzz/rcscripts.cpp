// The project's resource scripts as fuzz seeds: compiled with the resource compiler's reader,
// or made to stand alone for the compiler's own target.
#include "rcscripts.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "files.h"
#include "preprocessor.h"

namespace trm::fuzz {

namespace {

constexpr const char* kPictureFile = "picture.bmp";
constexpr const char* kDataFile = "data.bin";

// A 2 x 2 bitmap file of 24-bit pixels: the file header, the info header, two padded rows.
std::string PictureBytes() {
    const unsigned char header[54] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                                      2,   0,   0,  0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0};
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    return bytes + std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 16);
}

// The quoted text after `keyword` on the line replaced by `replacement`; false when there is none.
bool ReplaceQuotedAfter(std::string& line, const std::string& keyword, const std::string& replacement) {
    const std::size_t at = line.find(keyword);
    const std::size_t open = at == std::string::npos ? at : line.find('"', at + keyword.size());
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos)
        return false;
    line.replace(open + 1, close - open - 1, replacement);
    return true;
}

// A header included from the script's folder in place of its #include line (headers include
// no further headers of their own); a named file replaced by the target's own.
std::string StandaloneLine(std::string line, const std::filesystem::path& folder) {
    const std::string include = "#include \"";
    if (line.rfind(include, 0) == 0) {
        const std::size_t close = line.find('"', include.size());
        std::string header;
        if (close != std::string::npos)
            rc::ReadWholeFile(folder / line.substr(include.size(), close - include.size()), header);
        return header;
    }
    if (ReplaceQuotedAfter(line, " BITMAP ", kPictureFile))
        return line;
    // Any other resource of a file (raw data, types of the script's own) at the top level.
    const std::size_t open = line.find('"');
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    const bool topLevel = !line.empty() && line[0] != ' ' && line[0] != '\t';
    if (topLevel && close != std::string::npos && line.substr(open, close - open).find('.') != std::string::npos)
        line.replace(open + 1, close - open - 1, kDataFile);
    return line;
}

}  // namespace

const std::vector<std::string>& SampleScripts() {
    static const std::vector<std::string> scripts = {
        "tests/platform/win/resources/restest_en.rc", "tests/platform/win/resources/sample.rc",
        "platform/uxctl/uxctl_ru.rc", "src/involca/involca_en.rc"};
    return scripts;
}

std::string SourcePath(const std::string& relative) { return std::string(TRM_SOURCE_DIR) + "/" + relative; }

bool CompileScript(const std::string& path, std::vector<rc::Resource>& resources, std::string& message) {
    rc::Diagnostics diagnostics;
    rc::Preprocessor preprocessor(diagnostics, {});
    rc::Compiler compiler(diagnostics, preprocessor.Files());
    std::vector<rc::Token> tokens;
    if (preprocessor.Run(path, tokens))
        compiler.Compile(tokens);
    if (!diagnostics.Failed())
        resources = compiler.Finish();
    message = diagnostics.Message();
    return !diagnostics.Failed();
}

std::string StandaloneScript(const std::string& path) {
    std::string script;
    if (!rc::ReadWholeFile(path, script))
        return script;
    std::istringstream lines(script);
    std::string out;
    for (std::string line; std::getline(lines, line);)
        out += StandaloneLine(line, std::filesystem::path(path).parent_path()) + "\n";
    return out;
}

void WriteScriptFiles(const std::string& folder) {
    std::ofstream(folder + "/" + kPictureFile, std::ios::binary) << PictureBytes();
    std::ofstream(folder + "/" + kDataFile, std::ios::binary) << "GIF89a";
}

}  // namespace trm::fuzz
