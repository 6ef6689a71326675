// The resource compiler: any script compiles or is refused with "file:line: reason", and every
// dialog, menu and tool bar it compiles reads back with the platform's template readers.
#include "../fuzztarget.h"

#include <filesystem>
#include <fstream>

#include "../rcscripts.h"
#include "win/resource.h"

namespace {

constexpr std::uint16_t kMenuType = 4;
constexpr std::uint16_t kDialogType = 5;
constexpr std::uint16_t kToolbarType = 241;

// The folder and the files beside the script are written once, on the first call; later calls
// return the same path, so each input replaces the one script.rc.
const std::string& ScriptPath() {
    static const std::string path = [] {
        const std::string folder = trm::fuzz::ScratchDir() + "/rc";
        std::filesystem::create_directories(folder);
        trm::fuzz::WriteScriptFiles(folder);
        return folder + "/script.rc";
    }();
    return path;
}

bool ReadsBack(const rc::Resource& resource) {
    // A type named by text becomes 0, which equals none of the three constants, so such a resource
    // passes without a template reader.
    const std::uint16_t type = resource.type.isText ? 0 : resource.type.ordinal;
    const BYTE* bytes = resource.data.data();
    const std::size_t size = resource.data.size();
    if (type == kDialogType) {
        trm::DialogTemplate dialog;
        return trm::ReadDialogTemplate(bytes, size, dialog);
    }
    if (type == kMenuType) {
        std::vector<trm::MenuTemplateItem> menu;
        return trm::ReadMenuTemplate(bytes, size, menu);
    }
    if (type == kToolbarType) {
        trm::ToolbarTemplate toolbar;
        return trm::ReadToolbarTemplate(bytes, size, toolbar);
    }
    return true;
}

// "file:line: reason" on one line, the line a number.
bool IsFileLineReason(const std::string& message) {
    if (message.find('\n') != std::string::npos)
        return false;
    // Each colon is tried because the file part may hold colons itself: in "C:/a.rc:12: bad" the
    // first has no digits after it, the second is followed by "12" and ": ".
    for (std::size_t colon = message.find(':'); colon != std::string::npos; colon = message.find(':', colon + 1)) {
        std::size_t end = colon + 1;
        while (end < message.size() && message[end] >= '0' && message[end] <= '9')
            ++end;
        // File, number and reason must each be non-empty: ":3: bad" and "a.rc:3: " both fail. When
        // the digits end the message, end equals its size, which compare accepts and finds
        // unequal.
        if (colon > 0 && end > colon + 1 && message.compare(end, 2, ": ") == 0 && end + 2 < message.size())
            return true;
    }
    return false;
}

}  // namespace

TRM_FUZZ_TARGET(rc) {
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // CompileScript reads the path.
    std::ofstream(ScriptPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::vector<rc::Resource> resources;
    std::string message;
    if (!trm::fuzz::CompileScript(ScriptPath(), resources, message)) {
        TRM_FUZZ_CHECK(IsFileLineReason(message));
        return trm::fuzz::Refused();
    }
    for (const rc::Resource& resource : resources)
        TRM_FUZZ_CHECK(ReadsBack(resource));
    return trm::fuzz::Took();
}

TRM_FUZZ_SEEDS(rc) {
    std::vector<trm::fuzz::Seed> seeds;
    for (const std::string& script : trm::fuzz::SampleScripts()) {
        // The target compiles a seed from the scratch folder, not from its source folder, hence
        // the standalone text.
        const std::string text = trm::fuzz::StandaloneScript(trm::fuzz::SourcePath(script));
        std::string name = std::filesystem::path(script).filename().string();
        seeds.push_back({name, trm::fuzz::Bytes(text.begin(), text.end())});
    }
    return seeds;
}
