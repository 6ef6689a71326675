// The host's script reader (.trms): a text read whole, as trmhost reads --script, and line by
// line, as its terminal does, gives the same actions or the same refusal; a refusal names its
// line, and no message echoes a line of any length whole.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../fuzztarget.h"
#include "win/script.h"

namespace {

// Every action with the actions of its blocks, each with its line and kind.
std::string Outline(const std::vector<trm::ScriptAction>& actions) {
    std::string text;
    for (const trm::ScriptAction& action : actions) {
        text += std::to_string(action.line) + ":" + std::to_string(static_cast<int>(action.kind)) + "(" +
                Outline(action.body) + ")";
    }
    return text;
}

// The terminal's way: line by line, the complete actions taken as they come.
bool ReadLineByLine(const std::string& text, std::vector<trm::ScriptAction>& actions, std::string& error) {
    trm::ScriptParser parser;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (!parser.AddLine(text.substr(start, end - start), error))
            return false;
        for (trm::ScriptAction& action : parser.Take())
            actions.push_back(std::move(action));
        start = end + 1;
    }
    return parser.Finish(error);
}

}  // namespace

TRM_FUZZ_TARGET(hostscript) {
    trm::fuzz::EnsurePlatform();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<trm::ScriptAction> whole, lines;
    std::string wholeError, linesError;
    const bool read = trm::ParseScript(text, whole, wholeError);
    TRM_FUZZ_CHECK(ReadLineByLine(text, lines, linesError) == read);
    if (!read) {
        TRM_FUZZ_CHECK(wholeError.starts_with("line ") && wholeError == linesError);
        // A message shows a long line by its start; a play chain adds a name and a line a step.
        TRM_FUZZ_CHECK(wholeError.size() < 4096);
        return trm::fuzz::Refused();
    }
    TRM_FUZZ_CHECK(Outline(whole) == Outline(lines));
    return trm::fuzz::Took();
}

// The example scripts trmhost plays (the demo's own list plays the others by their paths).
TRM_FUZZ_SEEDS(hostscript) {
    std::vector<trm::fuzz::Seed> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TRM_SOURCE_DIR) + "/data/examples")) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != ".trms" || path.stem() == "demo")
            continue;
        std::ifstream file(path, std::ios::binary);
        seeds.push_back({path.stem().string(), trm::fuzz::Bytes(std::istreambuf_iterator<char>(file), {})});
    }
    std::sort(seeds.begin(), seeds.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return seeds;
}
