/*
 * Loads strings by id from a module's resource table and compares them as UTF-8. The tests share
 * one module handle, registered under "UtbTest.dll" with the table built into this program. That
 * registration lasts from test to test, so a test that takes the table away has to put it back
 * before it ends.
 */
#include <gtest/gtest.h>

#include "trmtest/fixture.h"
#include "utb/trmstring.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/text.h"

// This program's own table, compiled from resources/utbtest_*.rc.
extern "C" const trm::ResourceTable* TrmModuleResources();

namespace {

const char gAnchor = 0;

// The test program plays a module "UtbTest.dll" that carries the test strings.
HMODULE TestModule() {
    // The static's initialiser runs once, on the first call, so later fixtures get the same handle
    // without registering the module again.
    static const HMODULE module = [] {
        HMODULE handle = trm::RegisterPlatformModule(u"UtbTest.dll", &gAnchor, {});
        trm::RegisterModuleResources(u"UtbTest.dll", TrmModuleResources());
        return handle;
    }();
    return module;
}

std::string Utf8(const TrmStringW& text) {
    return trm::ToUtf8(trm::View(text));
}

class LoadStringTest : public trm::test::PlatformTest {
protected:
    HMODULE m_module = TestModule();
};

TEST_F(LoadStringTest, LoadsInTheUiLanguage) {
    EXPECT_EQ(Utf8(TrmStringW(57713, m_module)), "Enter the precision value");
    // 0x0419 is Russian: the same id and module now give the Russian text.
    trm::SetUiLanguage(0x0419);
    EXPECT_EQ(Utf8(TrmStringW(57713, m_module)), "Введите значение точности");

    TrmStringW message;
    EXPECT_TRUE(message.LoadString(1536, m_module));
    TrmStringW text;
    text.Format(message, 12.5);
    // The loaded message serves as the pattern; its four decimals turn 12.5 into 12.5000.
    EXPECT_EQ(Utf8(text), "Радиус гиба должен быть не меньше 12.5000 .");
}

TEST_F(LoadStringTest, MissingIdLeavesTheTextEmpty) {
    TrmStringW text(u"previous");
    // A failed load also drops the text held before, so "previous" must not survive.
    EXPECT_FALSE(text.LoadString(4242, m_module));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(TrmStringW(57713, nullptr).IsEmpty());
}

// Look-ups keep the table they found last: a table taken away or put back must be seen at once.
TEST_F(LoadStringTest, ATableRemovedOrRegisteredAgainIsSeenByTheNextLookUp) {
    EXPECT_EQ(Utf8(TrmStringW(57713, m_module)), "Enter the precision value");
    trm::UnregisterModuleResources(u"UtbTest.dll");
    EXPECT_TRUE(TrmStringW(57713, m_module).IsEmpty());
    trm::RegisterModuleResources(u"UtbTest.dll", TrmModuleResources());
    EXPECT_EQ(Utf8(TrmStringW(57713, m_module)), "Enter the precision value");
}

TEST_F(LoadStringTest, LoadsLongTextsWhole) {
    const TrmStringW text(57714, m_module);
    EXPECT_EQ(text.GetLength(), 611);
    EXPECT_EQ(Utf8(text).substr(601), "0123456789");
}

}  // namespace
