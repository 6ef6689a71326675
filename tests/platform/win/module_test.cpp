/*
 * Exercises module handling on the platform layer: look-up by name, load counts, exports, hiding,
 * file names and look-up by address. Two kinds of module serve as subjects: plug-in libraries,
 * found in the folder the fixture sets before each test, and a table of functions registered from
 * the test program itself. The plug-ins write their entry point calls to an event list, and the
 * tests compare that list to learn when a library really came or went. Modules are process-wide,
 * so a test that loads a plug-in frees it as often as it loaded it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "trmtest/fixture.h"
#include "win/debug.h"
#include "win/eventlog.h"
#include "win/module.h"
#include "win/text.h"
#include "win/unloads.h"

namespace {

using Strings = std::vector<std::string>;

// Different return values keep the bodies distinct, so a linker that folds identical functions
// cannot give two of them one address. The export tests compare addresses.
int Alpha() { return 1; }
int ByOrdinal() { return 2; }
int Both() { return 3; }

// A platform module of the test program, registered once for the whole run.
HMODULE OrdinalsModule() {
    // The local static registers on the first call and hands out the same handle afterwards. A
    // table entry is name, ordinal and address: ordinal 0 marks an export with a name only, a null
    // name one with an ordinal only.
    static const HMODULE module = trm::RegisterPlatformModule(u"Ordinals.DLL", reinterpret_cast<const void*>(&Alpha),
        {{"Alpha", 0, reinterpret_cast<void*>(&Alpha)},
         {nullptr, 552, reinterpret_cast<void*>(&ByOrdinal)},
         {"Both", 7, reinterpret_cast<void*>(&Both)}});
    return module;
}

std::u16string FileName(HMODULE module, DWORD size = 512) {
    std::u16string buffer(size, u'#');
    // When the path does not fit, the call returns the buffer size and the last unit holds the
    // terminator. With size 8 it returns 8, and 7 units are kept.
    const DWORD length = GetModuleFileNameW(module, buffer.data(), size);
    return buffer.substr(0, length < size ? length : size - 1);
}

class ModuleTest : public trm::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        trm::SetModuleFolder(TRM_TEST_PLUGIN_DIR);
    }
    void TearDown() override {
        trm::SetModuleFolder("");
        PlatformTest::TearDown();
    }
};

TEST_F(ModuleTest, AbsentModuleIsNeitherFoundNorLoaded) {
    EXPECT_EQ(GetModuleHandleW(u"Absent.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryW(u"Absent.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryW(u""), nullptr);
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
}

TEST_F(ModuleTest, GetModuleHandleNeverLoads) {
    // The plug-in does exist in the folder, as later tests load it by this name, so null here
    // means only that it is not loaded. The empty event list confirms that DllMain did not run.
    EXPECT_EQ(GetModuleHandleW(u"TestPlugin.dll"), nullptr);
    EXPECT_TRUE(EventsOf("testplugin").empty());
}

TEST_F(ModuleTest, EntryPointAttachesBeforeStartUpAndDetachesAfterShutDown) {
    const HMODULE module = LoadLibraryW(u"TestPlugin.dll");
    ASSERT_NE(module, nullptr);
    trm::ProcAs<void (*)()>(GetProcAddress(module, "TRMInit"))();
    trm::ProcAs<void (*)()>(GetProcAddress(module, "TRMUnInit"))();
    EXPECT_EQ(trm::ProcAs<HMODULE (*)()>(GetProcAddress(module, "PluginModule"))(), module);
    EXPECT_TRUE(FreeLibrary(module));
    // The loader itself contributes only attach and detach. The two calls between them are in the
    // list because the test made them through GetProcAddress.
    EXPECT_EQ(EventsOf("testplugin"), (Strings{"attach", "TRMInit", "TRMUnInit", "detach"}));
    EXPECT_EQ(GetModuleHandleW(u"TestPlugin.dll"), nullptr);
}

TEST_F(ModuleTest, NamesMatchWithoutCaseExtensionOrFolder) {
    const HMODULE module = LoadLibraryW(u"TestPlugin.dll");
    ASSERT_NE(module, nullptr);
    // Each pass adds one load to the same module, so the count goes from 1 to 5 and DllMain is not
    // called again.
    for (const char16_t* name : {u"TESTPLUGIN.DLL", u"testplugin", u"C:\\Program Files\\TRM\\TestPlugin.dll",
                                 u"../other/testplugin.Dll"}) {
        SCOPED_TRACE(trm::ToUtf8(name));
        EXPECT_EQ(GetModuleHandleW(name), module);
        EXPECT_EQ(LoadLibraryW(name), module);
    }
    EXPECT_EQ(trm::ModuleName(module), u"TestPlugin.dll");
    EXPECT_NE(trm::ModuleLibraryHandle(module), nullptr);
    // Four frees take the count from 5 to 1. The library stays attached until the fifth one below.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(EventsOf("testplugin"), Strings{"attach"});
    EXPECT_EQ(GetModuleHandleW(u"testplugin"), module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(EventsOf("testplugin"), (Strings{"attach", "detach"}));
    EXPECT_EQ(GetModuleHandleW(u"testplugin"), nullptr);
    // The handle is stale now, and one free too many must fail rather than succeed quietly.
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ModuleTest, PluginExportsOnlyWhatItMarksVisible) {
    const HMODULE module = LoadLibraryW(u"TestPlugin.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "PluginAddress"), nullptr);
    // PluginHidden has C linkage and so an undecorated name; what it lacks is TRM_EXPORT.
    EXPECT_EQ(GetProcAddress(module, "PluginHidden"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // A symbol of a library the plug-in depends on is not the plug-in's export.
    EXPECT_EQ(GetProcAddress(module, "LoadLibraryW"), nullptr);
    // Ordinals belong to the tables of registered modules; a plug-in library answers none.
    EXPECT_EQ(GetProcAddress(module, static_cast<WORD>(1)), nullptr);
    FreeLibrary(module);
}

TEST_F(ModuleTest, RefusedAttachDetachesAndUnloads) {
    EXPECT_EQ(LoadLibraryW(u"RefusingPlugin.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    // The entry point gets its detach call even though it refused the attach.
    EXPECT_EQ(EventsOf("refusingplugin"), (Strings{"attach", "detach"}));
    EXPECT_EQ(GetModuleHandleW(u"RefusingPlugin.dll"), nullptr);
}

TEST_F(ModuleTest, PlatformModuleExportsByNameAndOrdinal) {
    const HMODULE module = OrdinalsModule();
    struct Case {
        LPCSTR proc;
        void* expected;
    };
    // Both must give one address by either route. Ordinal 0 must find nothing, although 0 is what
    // Alpha's table entry carries for having no ordinal.
    const Case cases[] = {
        {"Alpha", reinterpret_cast<void*>(&Alpha)},
        {"Both", reinterpret_cast<void*>(&Both)},
        {MAKEINTRESOURCEA(552), reinterpret_cast<void*>(&ByOrdinal)},
        {MAKEINTRESOURCEA(7), reinterpret_cast<void*>(&Both)},
        {"alpha", nullptr},  // export names keep their case
        {"Missing", nullptr},
        {MAKEINTRESOURCEA(553), nullptr},
        {MAKEINTRESOURCEA(0), nullptr},
    };
    for (const auto& c : cases) {
        // An ordinal travels in the pointer's low 16 bits and points to no text, so it has to be
        // told apart before the value is read as a string.
        SCOPED_TRACE(IS_INTRESOURCE(c.proc) ? std::to_string(LOWORD(reinterpret_cast<ULONG_PTR>(c.proc))) : c.proc);
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, c.proc)), c.expected);
    }
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, static_cast<WORD>(552))), reinterpret_cast<void*>(&ByOrdinal));
    EXPECT_EQ(GetModuleHandleW(u"ordinals.dll"), module);
    // No loaded library stands behind a registered module, unlike TestPlugin, which has a library
    // handle.
    EXPECT_EQ(trm::ModuleLibraryHandle(module), nullptr);
    // A platform module is never unloaded.
    EXPECT_EQ(LoadLibraryW(u"ORDINALS.DLL"), module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleW(u"Ordinals.DLL"), module);
}

TEST_F(ModuleTest, HiddenModuleIsNotThereUntilRestored) {
    // The handle is taken before hiding, since look-ups by name fail afterwards.
    const HMODULE module = OrdinalsModule();
    EXPECT_TRUE(trm::HideModule(u"ordinals.dll"));
    EXPECT_EQ(GetModuleHandleW(u"Ordinals.DLL"), nullptr);
    EXPECT_EQ(LoadLibraryW(u"Ordinals.DLL"), nullptr);
    EXPECT_EQ(trm::ModuleFromAddress(reinterpret_cast<const void*>(&Alpha)), nullptr);
    EXPECT_NE(GetProcAddress(module, "Alpha"), nullptr);  // a handle held before stays usable
    EXPECT_FALSE(trm::HideModule(u"Ordinals.DLL"));
    EXPECT_TRUE(trm::RestoreModule(u"Ordinals.DLL"));
    EXPECT_FALSE(trm::RestoreModule(u"Ordinals.DLL"));
    EXPECT_EQ(GetModuleHandleW(u"Ordinals.DLL"), module);

    // Hidden once more to show that a platform reset brings the module back. The registration
    // itself survives the reset, which matters because it is made only once in a run.
    EXPECT_TRUE(trm::HideModule(u"Ordinals.DLL"));
    trm::ResetPlatform();
    EXPECT_EQ(GetModuleHandleW(u"Ordinals.DLL"), module);
}

TEST_F(ModuleTest, FileNameIsTheWindowsFormOfTheModulePath) {
    const HMODULE module = LoadLibraryW(u"testplugin.dll");
    ASSERT_NE(module, nullptr);
    // The Windows form is drive Z: plus the absolute path with its slashes turned: /opt/plugins
    // becomes Z:\opt\plugins.
    std::u16string folder = u"Z:" + trm::FromUtf8(TRM_TEST_PLUGIN_DIR);
    std::replace(folder.begin(), folder.end(), u'/', u'\\');
    const std::u16string expected = folder + u"\\TestPlugin.dll";
    EXPECT_EQ(FileName(module), expected);
    EXPECT_EQ(GetModuleFileNameW(module, std::u16string(512, u' ').data(), 512), expected.size());

    // A short buffer gets what fits, terminated; the call answers the buffer's size.
    std::u16string buffer(8, u'#');
    EXPECT_EQ(GetModuleFileNameW(module, buffer.data(), 8), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(buffer, expected.substr(0, 7) + u'\0');
    // One unit short: the path fits but its terminator does not. The result equals the full
    // length, yet the last character has given way to the terminator, so a result equal to the
    // buffer size always has to be read as truncated.
    std::u16string noRoomForEnd(expected.size(), u'#');
    EXPECT_EQ(GetModuleFileNameW(module, noRoomForEnd.data(), static_cast<DWORD>(expected.size())), expected.size());
    EXPECT_EQ(noRoomForEnd.back(), u'\0');
    EXPECT_EQ(GetModuleFileNameW(module, buffer.data(), 0), 0u);

    // A null handle asks for the running program.
    const std::u16string executable = FileName(nullptr);
    EXPECT_EQ(executable.substr(0, 3), u"Z:\\");
    EXPECT_EQ(executable.substr(executable.rfind(u'\\')), u"\\test_win");
    FreeLibrary(module);
    EXPECT_EQ(GetModuleFileNameW(module, buffer.data(), 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(ModuleTest, ModuleFromAddressFindsTheLibraryHoldingIt) {
    const HMODULE module = LoadLibraryW(u"TestPlugin.dll");
    ASSERT_NE(module, nullptr);
    // The plug-in returns the address of a variable, so the look-up has to cover a library's data
    // as well as its code.
    const void* inside = trm::ProcAs<const void* (*)()>(GetProcAddress(module, "PluginAddress"))();
    EXPECT_EQ(trm::ModuleFromAddress(inside), module);
    EXPECT_EQ(trm::ModuleFromAddress(reinterpret_cast<const void*>(&Alpha)), OrdinalsModule());
    const int onStack = 0;
    EXPECT_EQ(trm::ModuleFromAddress(&onStack), nullptr);
    EXPECT_EQ(trm::ModuleFromAddress(nullptr), nullptr);
    FreeLibrary(module);
}

// Look-ups by address remember libraries until one is unloaded; a load count dropped is not that.
TEST_F(ModuleTest, UnloadCountMovesWhenALibraryLeavesMemoryOnly) {
    // The counter runs on through the whole process, so only the difference from this starting
    // value means anything.
    const std::uint64_t before = trm::ModuleUnloadCount().load();
    const HMODULE module = LoadLibraryW(u"TestPlugin.dll");
    ASSERT_EQ(LoadLibraryW(u"TestPlugin.dll"), module);
    const void* inside = trm::ProcAs<const void* (*)()>(GetProcAddress(module, "PluginAddress"))();
    EXPECT_EQ(trm::ModuleFromAddress(inside), module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(trm::ModuleUnloadCount().load(), before);
    EXPECT_EQ(trm::ModuleFromAddress(inside), module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(trm::ModuleUnloadCount().load(), before + 1);
    // A load that finds no library must not move the counter either.
    EXPECT_EQ(LoadLibraryW(u"NoSuchPlugin.dll"), nullptr);
    EXPECT_EQ(trm::ModuleUnloadCount().load(), before + 1);
}

}  // namespace
