// TRMPipe's start-up and shut-down: what is registered on each host kind and in which order,
// a repeated start-up, the caches and sinks it creates and frees, and the small pipe helpers.
#include <string>
#include <vector>

#include "pipe/commands.h"
#include "pipe/pipe_test_support.h"
#include "pipestartup.h"
#include "route/pipeoptions.h"
#include "tmtyp/events.h"
#include "trmparser/parser.h"
#include "win/hostidentity.h"
#include "win/module.h"

using namespace pipetest;

namespace {

// Only the address matters: it is handed over as the anchor of the registered module.
const char gAnchor = 0;

int NotConcerned(int*, TmParamItem**, const trmWorkID*, void*) {
    return 0;
}

class PipeStartUp : public PipeTest {
protected:
    void SetUp() override {
        PipeTest::SetUp();
        // These are the names that Expected lists as "fn" entries. They are exported before any
        // test starts the module up, and the event log is cleared last so that it holds nothing
        // from this preparation.
        std::vector<trm::ModuleExport> exports;
        for (const char* name : {"ExecuteCreatePipeDialog", "ResetPipePathEnd", "GetPipeEnd", "ChooseICEquipmentKit",
                                 "UpdatePipeDraw", "MovePipePathPoint", "URP_ChangeParametersEx",
                                 "URP_MakeParameters", "URP_IsExternalCone", "URP_ModifyRoute"})
            exports.push_back({name, 0, reinterpret_cast<void*>(&NotConcerned)});
        trm::RegisterPlatformModule(u"TrmPipe.dll", &gAnchor, exports);
        trm::ClearEvents();
    }
    // Shut-down also runs after tests that have already shut the module down, so PipeModuleUnInit
    // must bear a second call in a row.
    void TearDown() override {
        PipeModuleUnInit();
        PipeTest::TearDown();
    }

    // The registrations in the order they were made, in short.
    static std::vector<std::string> Registrations() {
        // Reduces the event log to short lines and drops events of other kinds. The numbers 20 and
        // 16 are the lengths of the prefixes. A function keeps just its name, up to the next
        // space; a command keeps its whole rest, the trailing number included; a class keeps its
        // name with both quotes, so an empty name gives class "".
        std::vector<std::string> out;
        for (const trm::Event& event : Events()) {
            const std::string& t = event.text;
            if (event.source == "trmparser" && t.rfind("RegisterStdFunction ", 0) == 0)
                out.push_back("fn " + t.substr(20, t.find(' ', 20) - 20));
            else if (event.source == "context" && t.rfind("registerCommand ", 0) == 0)
                out.push_back("cmd " + t.substr(16));
            else if (event.source == "context" && t.rfind("addEventsSink", 0) == 0)
                out.push_back("sink");
            else if (event.source == "objmgr" && t.rfind("registerClass ", 0) == 0)
                out.push_back("class " + t.substr(t.find('"'), t.find('"', t.find('"') + 1) - t.find('"') + 1));
        }
        return out;
    }
};

// Builds the list in start-up order, which the tests compare entry by entry. "dwg" adds
// UpdatePipeDraw and exportBendingData, "parser" the two groups of functions, and "sinks" the
// event sinks, which are missing when the module is already running.
std::vector<std::string> Expected(bool dwg, bool parser, bool sinks) {
    std::vector<std::string> out;
    if (parser) {
        for (const char* name :
             {"ExecuteCreatePipeDialog", "ResetPipePathEnd", "GetPipeEnd", "ChooseICEquipmentKit", "MovePipePathPoint"})
            out.push_back(std::string("fn ") + name);
        if (dwg)
            out.push_back("fn UpdatePipeDraw");
    }
    // Two sinks follow the first group of functions; the third comes only after the second group.
    if (sinks)
        out.insert(out.end(), {"sink", "sink"});
    out.insert(out.end(), {"cmd \"inshnode\" 0", "class \"Route\"", "cmd \"route\" 0", "cmd \"testStartPL\" 16777216",
                           "cmd \"ImportPDMStubes\" 0", "class \"\""});
    if (parser) {
        for (const char* name : {"URP_ChangeParametersEx", "URP_MakeParameters", "URP_IsExternalCone",
                                 "URP_ModifyRoute"})
            out.push_back(std::string("fn ") + name);
    }
    if (sinks)
        out.push_back("sink");
    if (dwg)
        out.insert(out.end(), {"cmd \"pipe\" 0", "cmd \"exportBendingData\" 0"});
    else
        out.push_back("cmd \"pipe\" 0");
    return out;
}

TEST_F(PipeStartUp, RegistersInOrderPerHostKind) {
    struct Case {
        const char* name;
        trm::HostIdentity host;
        bool dwg;
    };
    // Host kind 1 alone does not decide: 0x1000 and 0x4000 count as DWG, 0x2000 does not.
    const Case cases[] = {{"DWG 0x1000", {1, 0x1000}, true},
                          {"DWG 0x4000", {1, 0x4000}, true},
                          {"Inventor 0x2000", {1, 0x2000}, false},
                          {"kind 16", {16, 0}, false}};
    for (const Case& c : cases) {
        trm::SetCurrentHost(c.host);
        // The log grows across the cases, so without this the second case would also see the
        // registrations of the first.
        trm::ClearEvents();
        PipeModuleInit();
        EXPECT_EQ(Registrations(), Expected(c.dwg, true, true)) << c.name;
        EXPECT_EQ(trm::FindStdFunction(u"GetPipeEnd") != nullptr, true);
        // The module must be down before the next case, because a start-up on a running module
        // adds no sinks and the expected list would not match.
        PipeModuleUnInit();
    }
}

// A repeated start-up registers functions, commands and classes again, but no sink twice, and
// keeps its caches.
TEST_F(PipeStartUp, ARepeatedStartUpRegistersNoSinkTwice) {
    PipeModuleInit();
    // The addresses are kept to show that the second start-up leaves these objects in place; new
    // ones would strand whoever still holds the old pointers.
    PartChoiceTable* choices = gPartChoices;
    TmRouteEvents* routeEvents = gRouteEvents;
    TmRouteNotificationReactor* reactor = gRouteReactor.Get();
    ASSERT_NE(choices, nullptr);
    ASSERT_NE(gConnectionTypes, nullptr);
    ASSERT_NE(gPartSelections, nullptr);
    ASSERT_NE(reactor, nullptr);
    trm::ClearEvents();
    PipeModuleInit();
    // The fixture's host is not changed here, and it counts as DWG.
    EXPECT_EQ(Registrations(), Expected(true, true, false));
    EXPECT_EQ(gPartChoices, choices);
    EXPECT_EQ(gRouteEvents, routeEvents);
    EXPECT_EQ(gRouteReactor.Get(), reactor);

    // An option change is reported once.
    INT calls = 0;
    // The event is offered to every registered sink and only visits to the pipe reactor are
    // counted, so a double registration would give 2.
    TmFireEvent(kTmEventParamChanged, [&](ITmEventsSink& sink) { calls += &sink == &gPipeParamReactor ? 1 : 0; });
    EXPECT_EQ(calls, 1);

    PipeModuleUnInit();
    EXPECT_EQ(gPartChoices, nullptr);
    EXPECT_EQ(gConnectionTypes, nullptr);
    EXPECT_EQ(gRouteEvents, nullptr);
    EXPECT_EQ(gRouteReactor.Get(), nullptr);
    EXPECT_EQ(gPipeGraphics, nullptr);
    EXPECT_FALSE(TmIsEventsSinkRegistered(&gPipeParamReactor));
    EXPECT_FALSE(TmIsEventsSinkRegistered(&gInvPipeCommandSink));
    // The kit chooser goes with the module: a later call answers "cancelled" without a dialog.
    std::vector<TmParamItem> items(4);
    int count = 4;
    // The chooser takes the address of a pointer to the items, hence this separate variable.
    TmParamItem* first = items.data();
    const trmWorkID id(1, 1);
    EXPECT_EQ(PipeChooseICEquipmentKit(&count, &first, &id, nullptr), 1);
    EXPECT_EQ(items[0].number, 2.0);
}

TEST_F(PipeStartUp, WithoutTheParserEverythingElseIsRegistered) {
    // The parser must be hidden before the start-up looks for it. It is restored straight
    // afterwards, so the shut-down in TearDown runs with it present.
    ASSERT_TRUE(trm::HideModule(u"trmparser.dll"));
    PipeModuleInit();
    trm::RestoreModule(u"trmparser.dll");
    // Both groups of functions are gone, while sinks, commands and classes keep their order.
    EXPECT_EQ(Registrations(), Expected(true, false, true));
}

// The plain forms are narrower than the general ones: a name with a hole suffix such as
// "2IntCone1HoleCone" is an internal-cone kit but not a plain one, whereas the angle suffix in
// "2ExtCone45" is allowed. A nipple pair depends on both names together: "Choke" goes with
// "1IntCone" but not with the half-sphere nipple.
TEST(PipeHelpers, KitNamesAreCaseSensitive) {
    EXPECT_TRUE(IsExtConeKitName(u"1ExtCone"));
    EXPECT_TRUE(IsExtConeKitName(u"2ExtCone1HoleCylinder"));
    EXPECT_FALSE(IsExtConeKitName(u"1extcone"));
    EXPECT_FALSE(IsPlainExtConeKitName(u"1ExtCone1HoleCone"));
    EXPECT_TRUE(IsPlainExtConeKitName(u"2ExtCone45"));
    EXPECT_TRUE(IsIntConeKitName(u"2IntCone1HoleCone"));
    EXPECT_FALSE(IsPlainIntConeKitName(u"2IntCone1HoleCone"));
    EXPECT_TRUE(IsIntConeNipplePair(u"Nipple", u"Nipple IntCone HalfSphere"));
    EXPECT_TRUE(IsIntConeNipplePair(u"Choke", u"1IntCone"));
    EXPECT_FALSE(IsIntConeNipplePair(u"Choke", u"Nipple IntCone HalfSphere"));
    EXPECT_TRUE(IsAngleKitType(u"3Angle"));
    EXPECT_FALSE(IsAngleKitType(u"5Angle"));
    EXPECT_TRUE(IsUniversalAdapterType(u"Hole2Universal"));
    EXPECT_FALSE(IsUniversalAdapterType(u"hole2pipe"));
    const P p(1, 2, 3);
    EXPECT_TRUE(MidPoint(p, p).isEqualTo(p));
}

}  // namespace
