// Every dialog template of the three plug-ins, shown as it is laid out (as the demo's pictures
// show it) in English and in Russian: what a person reads in it is drawn whole inside its control.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "trmtest/dialogpicture.h"
#include "trmtest/fixture.h"
#include "win/dialog.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/window.h"

namespace {

using PluginDialogs = trm::test::PlatformTest;
using Strings = std::vector<std::string>;

// The dialog templates the module carries, in any language.
std::set<WORD> DialogTemplates(HMODULE module) {
    std::set<WORD> ids;
    auto table = reinterpret_cast<TrmModuleResourcesProc>(
        reinterpret_cast<void*>(GetProcAddress(module, TRM_MODULE_RESOURCES_SYMBOL)));
    if (!table)
        return ids;
    const trm::ResourceTable* resources = table();
    for (std::uint32_t i = 0; i < resources->count; ++i) {
        const trm::ResourceEntry& entry = resources->entries[i];
        if (!entry.typeName && entry.typeId == 5 && !entry.name)  // RT_DIALOG named by number
            ids.insert(entry.nameId);
    }
    return ids;
}

// Bomsheet's specification editor keeps its splitter line and its warning where its list
// stands (it shows one or the other); its dialogs are held to the labels' fit only.
trm::test::FitChecks ChecksOf(const char16_t* plugin) {
    return std::u16string_view(plugin) == u"Bomsheet.dll" ? trm::test::FitChecks::Labels : trm::test::FitChecks::All;
}

TEST_F(PluginDialogs, EveryTextFitsItsControlInBothLanguages) {
    for (const char16_t* plugin : {u"TrmPipe.dll", u"Bomsheet.dll", u"Involca.dll"}) {
        HMODULE module = LoadLibraryW(plugin);
        ASSERT_TRUE(module) << trm::ToUtf8(plugin);
        const std::set<WORD> templates = DialogTemplates(module);
        EXPECT_FALSE(templates.empty()) << trm::ToUtf8(plugin);
        for (LANGID language : {0x0409, 0x0419}) {
            trm::SetUiLanguage(language);
            for (WORD id : templates) {
                const std::string name = trm::ToUtf8(plugin) + " dialog " + std::to_string(id) +
                                         (language == 0x0419 ? " (ru)" : " (en)");
                trm::DialogTemplate layout;
                ASSERT_TRUE(trm::LoadDialogTemplate(module, MAKEINTRESOURCEW(id), layout)) << name;
                // A page is shown in a window of its own, as its sheet or its dialog holds it.
                HWND holder = (layout.style & WS_CHILD) ? CreateWindowExW(0, WC_DIALOG, u"", WS_POPUP, 0, 0, 1600, 1200,
                                                                          nullptr, nullptr, nullptr, nullptr)
                                                        : nullptr;
                HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(id), holder, nullptr, 0);
                EXPECT_TRUE(dialog) << name << " cannot be shown";
                for (const std::string& fault : dialog ? trm::test::TextFitFaults(dialog, ChecksOf(plugin)) : Strings{})
                    ADD_FAILURE() << name << ": " << fault;
                if (dialog)
                    DestroyWindow(dialog);
                if (holder)
                    DestroyWindow(holder);
            }
        }
        FreeLibrary(module);
    }
    trm::SetUiLanguage(0x0409);
}

}  // namespace
