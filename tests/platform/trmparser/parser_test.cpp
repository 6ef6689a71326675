/*
 * Checks how script functions and constants are registered with the parser and found again.
 * CountItems is exported from a made-up module, Scripted.dll, which the fixture registers before
 * each test. Some tests reach the parser by export name through the module table, as a plug-in
 * does, and others call it directly; both then look at what the platform holds and at the
 * "trmparser" event log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trmparser/parser.h"
#include "trmtest/fixture.h"
#include "win/eventlog.h"
#include "win/module.h"

namespace {

using Strings = std::vector<std::string>;

// A script function: reports how many items it was given and which object called.
int CountItems(int* count, TmParamItem** items, const trmWorkID* objectId, void*) {
    // Only tests the pointers and never follows them, so callers may pass any non-null address; -1
    // means one was missing.
    return items && objectId ? *count : -1;
}

// The module whose export the tests register, standing in for a plug-in.
void RegisterScriptModule() {
    // The static makes the registration happen once per process, however many tests call this.
    static const HMODULE module = trm::RegisterPlatformModule(u"Scripted.dll", reinterpret_cast<const void*>(&CountItems),
        {{"CountItems", 0, reinterpret_cast<void*>(&CountItems)}});
    (void)module;
}

// The parser's exports as a plug-in reaches them: by name in the module table.
template <typename Function>
Function ParserExport(const char* name) {
    // A module that cannot be found gives a null function, which the hidden-module test depends
    // on.
    const HMODULE parser = GetModuleHandleW(u"trmparser.dll");
    return parser ? trm::ProcAs<Function>(GetProcAddress(parser, name)) : nullptr;
}

class ParserTest : public trm::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        RegisterScriptModule();
    }
};

TEST_F(ParserTest, RegisteredFunctionIsCalledWithTheItemArray) {
    const auto registerFunction = ParserExport<RegisterStdFunctionProc>("RegisterStdFunction");
    ASSERT_NE(registerFunction, nullptr);
    // The module was registered as "Scripted.dll", so its name is matched without regard to case,
    // while the log keeps the spelling given.
    EXPECT_EQ(registerFunction(u"Count", u"CountItems", u"SCRIPTED.DLL"), &CountItems);

    const StdFunctionProc function = trm::FindStdFunction(u"Count");
    ASSERT_EQ(function, &CountItems);
    // Raw aligned bytes stand in for the item and the id, since only their address matters.
    alignas(8) unsigned char storage[64] = {};
    auto* items = reinterpret_cast<TmParamItem*>(storage);
    int count = 3;
    EXPECT_EQ(function(&count, &items, reinterpret_cast<const trmWorkID*>(storage), nullptr), 3);
    EXPECT_EQ(EventsOf("trmparser"), Strings{"RegisterStdFunction Count SCRIPTED.DLL!CountItems"});
}

TEST_F(ParserTest, FunctionOfAnAbsentModuleOrSymbolIsNotRegistered) {
    struct Case {
        const char16_t* symbol;
        const char16_t* module;
        const char* event;
    };
    const Case cases[] = {
        {u"CountItems", u"Absent.dll", "RegisterStdFunction F Absent.dll!CountItems not found"},
        {u"Missing", u"Scripted.dll", "RegisterStdFunction F Scripted.dll!Missing not found"},
    };
    for (const auto& c : cases) {
        // Clearing first means each log comparison sees its own case's event alone.
        trm::ClearEvents();
        EXPECT_EQ(RegisterStdFunction(u"F", c.symbol, c.module), nullptr);
        EXPECT_EQ(trm::FindStdFunction(u"F"), nullptr);
        EXPECT_EQ(EventsOf("trmparser"), Strings{c.event});
    }
    EXPECT_EQ(RegisterStdFunction(nullptr, u"CountItems", u"Scripted.dll"), nullptr);
}

TEST_F(ParserTest, ConstantOutlivesTheParserThatDefinedIt) {
    const auto createParser = ParserExport<CreateIParserProc>("CreateIParser");
    ASSERT_NE(createParser, nullptr);
    IParser* parser = nullptr;
    ASSERT_EQ(createParser(&parser), S_OK);
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->defineConstant(u"TRMCLC_UNDEFINED", -7777777.0), S_OK);
    EXPECT_EQ(parser->defineConstant(nullptr, 1.0), E_INVALIDARG);
    // Zero shows this was the last reference, so the lookups below run with no parser left.
    EXPECT_EQ(parser->Release(), 0u);

    EXPECT_EQ(trm::FindParserConstant(u"TRMCLC_UNDEFINED"), -7777777.0);
    // Constant names are case-sensitive, unlike module names.
    EXPECT_EQ(trm::FindParserConstant(u"trmclc_undefined"), std::nullopt);
    EXPECT_EQ(EventsOf("trmparser"), Strings{"defineConstant TRMCLC_UNDEFINED = -7777777"});
    EXPECT_EQ(createParser(nullptr), E_POINTER);
}

TEST_F(ParserTest, FreshPlatformForgetsFunctionsAndConstants) {
    RegisterStdFunction(u"Count", u"CountItems", u"Scripted.dll");
    IParser* parser = nullptr;
    CreateIParser(&parser);
    parser->defineConstant(u"C", 1.0);
    parser->Release();
    // The reset must drop entries made through a parser that is already released.
    trm::ResetPlatform();
    EXPECT_EQ(trm::FindStdFunction(u"Count"), nullptr);
    EXPECT_EQ(trm::FindParserConstant(u"C"), std::nullopt);
}

TEST_F(ParserTest, HiddenParserModuleIsNotFound) {
    ASSERT_TRUE(trm::HideModule(u"trmparser.dll"));
    EXPECT_EQ(ParserExport<RegisterStdFunctionProc>("RegisterStdFunction"), nullptr);
    // The module is put back so that lookups by name work again.
    trm::RestoreModule(u"trmparser.dll");
    EXPECT_NE(ParserExport<RegisterStdFunctionProc>("RegisterStdFunction"), nullptr);
}

}  // namespace
