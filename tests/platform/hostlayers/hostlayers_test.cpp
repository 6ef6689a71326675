// The host layers found by name in the module folder: the Inventor layer's transaction-reactor
// byte as the 3D server sees it during a removal, and the requirements editor's free space.
#include <gtest/gtest.h>

#include "hostlayers/hostlayers.h"
#include "tmtyp/threed.h"
#include "trmtest/fixture.h"
#include "win/module.h"

namespace {

class HostLayersTest : public trm::test::PlatformTest {
protected:
    void TearDown() override {
        for (HMODULE module : m_loaded)
            FreeLibrary(module);
        PlatformTest::TearDown();
    }

    HMODULE Load(const WCHAR* name) {
        const HMODULE module = LoadLibraryW(name);
        if (module)
            m_loaded.push_back(module);
        return module;
    }

private:
    std::vector<HMODULE> m_loaded;
};

// The last removal the 3D server recorded.
std::string LastRemoval() {
    std::string last;
    for (const std::string& text : trm::EventsOf("3d")) {
        if (text.starts_with("removeTempGraphics"))
            last = text;
    }
    return last;
}

TEST_F(HostLayersTest, TransactionReactorIsQuietOnlyWhileTheByteIsSet) {
    const trmWorkID display(7, 0);
    const std::string removal = "removeTempGraphics {00000007-0000-0000-0000-000000000000}";
    EXPECT_EQ(GetModuleHandleW(kTrm4iModule), nullptr) << "looked up among the loaded modules only";
    gp3dServer->addTempGraphics(display);
    gp3dServer->removeTempGraphics(display);
    EXPECT_EQ(LastRemoval(), removal) << "no layer, nothing to react";

    ASSERT_NE(Load(kTrm4iModule), nullptr);
    BYTE* flag = trm::ProcAs<BYTE*>(GetProcAddress(GetModuleHandleW(u"trm4i.dll"), kInTransactionReactorExport));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(*flag, 0);
    // The sequence a plug-in plays around a removal: 1, remove, 0.
    *flag = 1;
    gp3dServer->addTempGraphics(display);
    gp3dServer->removeTempGraphics(display);
    EXPECT_EQ(LastRemoval(), removal + " (reactor quiet)");
    *flag = 0;
    gp3dServer->addTempGraphics(display);
    gp3dServer->removeTempGraphics(trmWorkIDArray());
    EXPECT_EQ(LastRemoval(), "removeTempGraphics set 0 (reactor reacts)");

    ASSERT_TRUE(trm::HideModule(kTrm4iModule));
    EXPECT_EQ(GetModuleHandleW(kTrm4iModule), nullptr);
    EXPECT_EQ(LoadLibraryW(kTrm4iModule), nullptr);
    gp3dServer->removeTempGraphics(display);
    EXPECT_EQ(LastRemoval(), removal);
    EXPECT_TRUE(trm::RestoreModule(kTrm4iModule));
}

TEST_F(HostLayersTest, FreeSpaceOfAColumnAreaIsAnsweredByTheRequirementsEditor) {
    const HMODULE reqedit = Load(kReqeditModule);
    ASSERT_NE(reqedit, nullptr);
    const auto calc = trm::ProcAs<CalcBottomFreeSpaceProc>(GetProcAddress(reqedit, kCalcBottomFreeSpaceExport));
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(GetProcAddress(reqedit, "g_fInTransactionReactor"), nullptr) << "each layer exports its own";
    // Corners in either order: the top is the upper one.
    const ReqeditFreeSpace space = calc(TmGePoint3d(230, 287, 0), TmGePoint3d(415, 55, 0), trmWorkID());
    EXPECT_DOUBLE_EQ(space.top, 287);
    EXPECT_DOUBLE_EQ(space.height, 232);
    EXPECT_EQ(EventsOf("reqedit"), std::vector<std::string>{"CalcBottomFreeSpace 230,287 415,55 {00000000-0000-0000-0000-000000000000}"});
}

}  // namespace
