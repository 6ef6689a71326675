// The readers of dialog, menu and tool bar templates: every input is read by all three, each
// reading it whole or refusing it without reading past its end.
#include "../fuzztarget.h"

#include <filesystem>

#include "../rcscripts.h"
#include "win/resource.h"

namespace {

constexpr std::uint16_t kMenuType = 4;
constexpr std::uint16_t kDialogType = 5;
constexpr std::uint16_t kToolbarType = 241;

}  // namespace

TRM_FUZZ_TARGET(restemplate) {
    trm::DialogTemplate dialog;
    const bool isDialog = trm::ReadDialogTemplate(data, size, dialog);
    std::vector<trm::MenuTemplateItem> menu;
    const bool isMenu = trm::ReadMenuTemplate(data, size, menu);
    trm::ToolbarTemplate toolbar;
    const bool isToolbar = trm::ReadToolbarTemplate(data, size, toolbar);
    return isDialog || isMenu || isToolbar ? trm::fuzz::Took() : trm::fuzz::Refused();
}

// The templates the resource compiler makes of the project's scripts.
TRM_FUZZ_SEEDS(restemplate) {
    std::vector<trm::fuzz::Seed> seeds;
    for (const std::string& script : trm::fuzz::SampleScripts()) {
        std::vector<rc::Resource> resources;
        std::string message;
        TRM_FUZZ_CHECK(trm::fuzz::CompileScript(trm::fuzz::SourcePath(script), resources, message));
        for (const rc::Resource& resource : resources) {
            const std::uint16_t type = resource.type.isText ? 0 : resource.type.ordinal;
            if (type != kMenuType && type != kDialogType && type != kToolbarType)
                continue;
            const std::string name = std::filesystem::path(script).stem().string() + "-" + std::to_string(type) + "-" +
                                     std::to_string(resource.name.ordinal) + "-" + std::to_string(resource.language);
            seeds.push_back({name, resource.data});
        }
    }
    return seeds;
}
