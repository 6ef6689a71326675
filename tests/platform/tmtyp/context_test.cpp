/*
 * Checks the host context behind gpTmContext: commands, event sinks, questions, host identity,
 * typed measurements, dialogs and the call log. SetUp registers a string table for the test
 * program and empties gCalls, the shared list that the command callbacks write and the tests read.
 * Input comes from Script lines or registered callbacks, and results are read from return codes,
 * gCalls, a sink's own list or the lines EventsOf gives. Tests that add a sink remove it before it
 * goes out of scope, and some call trm::ResetPlatform midway to see what a reset clears.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/document.h"
#include "tmtyp/events.h"
#include "tmtyp/objmanager.h"
#include "testentity.h"
#include "trmtest/fixture.h"
#include "win/files.h"
#include "win/hostidentity.h"
#include "win/module.h"
#include "win/msgbox.h"
#include "win/resource.h"
#include "win/resourcetable.h"
#include "win/strings.h"
#include "win/text.h"
#include "win/window.h"

namespace {

using Strings = std::vector<std::string>;

// Fixes the block and the slot of the string: 57703 / 16 + 1 = 3607 is the block and 57703 % 16 =
// 7 the slot. The script's "answer 57703" lines use the same number.
constexpr UINT kQuestionId = 57703;
constexpr const WCHAR* kQuestion = u"Insert the node into the pipe?";

// Stands for the program by its address alone: registration and the module look-up take &gAnchor,
// and its value is not read.
const char gAnchor = 0;

// The test program plays the module "ContextTest.dll" whose string table holds the question,
// so that a question this program asks carries its string id. Another test may have made the
// program another module first (a question is the first module's of its address): the table
// goes to whichever module the program is, each time a test starts.
void RegisterTestStrings() {
    // The lambda runs on the first call only. Its block, entry and table are static because the
    // table points to the entry and the entry to the block's words, and these must outlive each
    // registration.
    static const trm::ResourceTable& table = *[] {
        static std::vector<WORD> block;
        // A string block holds 16 counted strings, each a length word followed by its UTF-16 units
        // without a terminator. An empty slot is a single zero word, so seven zeros come before
        // the question and eight after it.
        for (UINT index = 0; index < 16; ++index) {
            const std::u16string text = index == kQuestionId % 16 ? kQuestion : u"";
            block.push_back(static_cast<WORD>(text.size()));
            block.insert(block.end(), text.begin(), text.end());
        }
        // The data pointer is taken after the loop, because push_back and insert may move the
        // vector's storage. The size is in bytes, hence the factor sizeof(WORD).
        static const trm::ResourceEntry entry{nullptr, 6, nullptr, kQuestionId / 16 + 1, 0x0409,
                                              reinterpret_cast<const unsigned char*>(block.data()),
                                              static_cast<std::uint32_t>(block.size() * sizeof(WORD))};
        static const trm::ResourceTable strings{1, &entry};
        trm::RegisterPlatformModule(u"ContextTest.dll", &gAnchor, {});
        return &strings;
    }();
    trm::RegisterModuleResources(trm::ModuleName(trm::ModuleFromAddress(&gAnchor)).c_str(), &table);
}

// What the command callbacks were given.
Strings gCalls;

// Notes the variant's type number beside its text, as in "9:120.5", so a test sees the choice of
// type as well as the value. A null argument becomes "(none)".
void Record(TRMVariant* argument) {
    if (!argument) {
        gCalls.push_back("(none)");
        return;
    }
    std::string call = std::to_string(argument->GetType()) + ":" + trm::ToUtf8(trm::View(argument->ToText()));
    gCalls.push_back(call);
}

// Reads the list from inside the callback, while its own command still counts as running; after
// the return that name is gone from the list.
void RecordRunning(TRMVariant*) {
    const TrmArray<TrmStringW> names = gpTmContext->getRunningCommands();
    for (INT i = 0; i < names.GetSize(); ++i)
        gCalls.push_back(trm::ToUtf8(trm::View(names.ElementAt(i))));
}

// Counts the commands the host reports to its sinks.
class CommandSink : public ITmEventsSink {
public:
    INT onCommand(const WCHAR* command, bool flag) override {
        heard.push_back(trm::ToUtf8(trm::View(command)) + (flag ? " true" : " false"));
        return 0;
    }
    Strings heard;
};

// An entity whose edit operation notes whether it was shown selected and the commands the
// sinks had heard by then.
class EditedEntity : public TestEntity {
public:
    // The entity keeps a reference, so the sink must outlive it.
    explicit EditedEntity(const CommandSink& sink) : m_sink(sink) {}
    // Takes copies at the moment of the call: the highlight goes once the edit is over, and the
    // sink's list may grow later.
    HRESULT onEdit(const TmGePoint3d&, DWORD) override {
        selected = gpTmObjManager->isHighlighted(getWorkID());
        heardBefore = m_sink.heard;
        ++edits;
        return S_OK;
    }
    bool selected = false;
    Strings heardBefore;
    int edits = 0;

private:
    const CommandSink& m_sink;
};

class ContextTest : public trm::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        RegisterTestStrings();
        // gCalls outlives a test, so calls left by an earlier one would otherwise show up in the
        // next.
        gCalls.clear();
    }

    // Bound while the fixture is constructed, before SetUp runs. Tests go on using it after
    // trm::ResetPlatform, so they rely on a reset keeping the context object in place.
    ITmContext& m_context = *gpTmContext;
};

TEST_F(ContextTest, CommandsRegisteredByNameRunWithTheirArgument) {
    {
        // The braces end the life of this object before the first run, so the runs below can only
        // work from the copy.
        trmCmd record(Record, u"inshnode", 0);  // the context keeps a copy
        EXPECT_EQ(m_context.registerCommand(record), S_OK);
    }
    m_context.registerCommand(trmCmd(RecordRunning, u"route", 0));
    // The name is registered with no callback. Running it gives E_NOTIMPL, which differs from the
    // std::nullopt of a name that is not registered.
    m_context.registerCommand(trmCmd(static_cast<trmCmd::Callback>(nullptr), u"empty", 0));

    // No words give a null argument, one word gives type 9 with its text, and several give type 7
    // joined by semicolons: {"a", "b c"} becomes "a;b c", the inner space untouched.
    EXPECT_EQ(trm::RunRegisteredCommand(u"inshnode", {}), S_OK);
    EXPECT_EQ(trm::RunRegisteredCommand(u"inshnode", {u"120.5"}), S_OK);
    EXPECT_EQ(trm::RunRegisteredCommand(u"inshnode", {u"a", u"b c"}), S_OK);
    // The host's own running commands come first in the list, so RecordRunning sees "tmipedit" and
    // then "route".
    trm::SetHostCommandsRunning({u"tmipedit"});
    EXPECT_EQ(m_context.runCommand(u"route", 1, 0, 0, 0), S_OK);
    EXPECT_EQ(gCalls, (Strings{"(none)", "9:120.5", "7:a;b c", "tmipedit", "route"}));
    // "route" left the list when it returned, and only the host's "tmipedit" remains.
    EXPECT_EQ(m_context.getRunningCommands().GetSize(), 1);

    EXPECT_EQ(trm::RunRegisteredCommand(u"empty", {}), E_NOTIMPL);
    EXPECT_EQ(trm::RunRegisteredCommand(u"nosuch", {}), std::nullopt);
    EXPECT_EQ(m_context.runCommand(u"nosuch", 1, 0, 0, 0), E_INVALIDARG);
    EXPECT_EQ(m_context.registerCommand(trmCmd(Record, u"", 0)), E_INVALIDARG);

    // A later record of the same name takes the name over; a reset forgets them all.
    m_context.registerCommand(trmCmd(RecordRunning, u"inshnode", 0));
    // Cleared so that the next lines come from the new callback alone. Record would have written
    // "(none)"; RecordRunning writes the running names, "tmipedit" still among them.
    gCalls.clear();
    trm::RunRegisteredCommand(u"inshnode", {});
    EXPECT_EQ(gCalls, (Strings{"tmipedit", "inshnode"}));
    trm::ResetPlatform();
    EXPECT_EQ(trm::RunRegisteredCommand(u"inshnode", {}), std::nullopt);
}

TEST_F(ContextTest, SinksHearOfEveryCommandTheHostRuns) {
    CommandSink sink;
    EXPECT_EQ(m_context.addEventsSink(&sink, 0, TrmAllEventsMask(0)), S_OK);
    m_context.registerCommand(trmCmd(Record, u"route", 0));
    // "update" and "edit" have no callback registered here and still give S_OK and reach the sink.
    // Only "route" adds to gCalls.
    EXPECT_EQ(m_context.runCommand(u"update", 1, 0, 0, 0), S_OK);
    EXPECT_EQ(trm::RunRegisteredCommand(u"edit", {}), S_OK);
    EXPECT_EQ(trm::RunRegisteredCommand(u"route", {}), S_OK);
    EXPECT_EQ(sink.heard, (Strings{"update false", "edit false", "route false"}));
    EXPECT_EQ(gCalls, Strings{"(none)"});

    EXPECT_EQ(m_context.removeEventsSink(&sink, 0), S_OK);
    m_context.runCommand(u"update", 1, 0, 0, 0);
    EXPECT_EQ(sink.heard.size(), 3u);
}

TEST_F(ContextTest, QuestionsAndMessagesAreAnsweredByScript) {
    // An answer names its box by string id or by a piece of its text. The two answers for 57703
    // are used up in turn, so the same question gets yes and then no.
    Script(
        "answer 57703 yes\n"
        "answer 57703 no\n"
        "answer \"Table\" no\n"
        "answer \"saved\" ok\n"
        "answer \"newer version\" ok\n");
    // 36 is MB_YESNO | MB_ICONQUESTION, 4 + 32, logged below as style 0x24.
    EXPECT_EQ(m_context.askUser(kQuestion, 36), IDYES);
    EXPECT_EQ(m_context.askUser(kQuestion, 36), IDNO);
    EXPECT_EQ(m_context.messageBox(u"Table... is not available", MB_YESNO | MB_ICONWARNING), IDNO);
    m_context.showMessage(u"The route is saved");
    // The version is packed with the major number in the high word and the minor in the low one,
    // so this value reads as 5.2 in the message.
    m_context.reportNewerVersion(u"Route", (5 << 16) | 2);

    const Strings boxes = EventsOf("msgbox");
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0], "\"Insert the node into the pipe?\" caption \"TRM Host\" style 0x24 -> Yes");
    EXPECT_EQ(boxes[3], "\"The route is saved\" caption \"TRM Host\" style 0x0 -> OK");
    EXPECT_EQ(boxes[4],
              "\"\"Route\" was saved by a newer version of the program (5.2) and cannot be read.\" caption "
              "\"TRM Host\" style 0x30 -> OK");
}

TEST_F(ContextTest, HostKindAndFlavourFollowTheHostProgram) {
    struct Case {
        trm::HostIdentity host;
        LONG kind;
        LONG flavour;
    };
    for (const Case& c : {Case{trm::kDwgHost, 1, 0x1000}, Case{trm::kInventorHost, 1, 0x2000}, Case{{16, 0}, 16, 0}}) {
        trm::SetCurrentHost(c.host);
        EXPECT_EQ(m_context.getHostKind(), c.kind);
        EXPECT_EQ(m_context.getHostFlavour(), c.flavour);
    }
    trm::SetFlagsWord(0x400000);
    trm::SetDisplayMode(2);
    EXPECT_EQ(m_context.getFlagsWord(), 0x400000u);
    EXPECT_EQ(m_context.getDisplayMode(), 2);

    // The reset brings back kind 1 and flavour 0x1000, the pair kDwgHost gave above, and sets the
    // flags word and the display mode to 0.
    trm::ResetPlatform();
    EXPECT_EQ(m_context.getHostKind(), 1);
    EXPECT_EQ(m_context.getHostFlavour(), 0x1000);
    EXPECT_EQ(m_context.getFlagsWord(), 0u);
    EXPECT_EQ(m_context.getDisplayMode(), 0);
}

TEST_F(ContextTest, MeasuringTakesATypedValue) {
    // A comma is taken as the decimal sign, and an angle is typed in degrees but returned in
    // radians: 90 gives pi / 2. The escape gives E_ABORT and leaves the earlier value untouched.
    Script("type \"12,5\"\ntype \"90\"\nesc\n");
    double value = 0;
    EXPECT_EQ(m_context.measureValue(value, u"Measure distance", kTmMeasureDistance, -1), S_OK);
    EXPECT_DOUBLE_EQ(value, 12.5);
    EXPECT_EQ(m_context.measureValue(value, u"Measure angle", kTmMeasureAngle, -1), S_OK);
    EXPECT_DOUBLE_EQ(value, std::numbers::pi / 2);
    EXPECT_EQ(m_context.measureValue(value, u"Measure angle", kTmMeasureAngle, -1), E_ABORT);
    EXPECT_DOUBLE_EQ(value, std::numbers::pi / 2);
}

TEST_F(ContextTest, DialogsHelpTextsIconsAndTheDatabase) {
    m_context.enterDialog(0);
    m_context.enterDialog(0);
    m_context.leaveDialog();
    EXPECT_EQ(trm::OpenDialogCount(), 1);
    m_context.leaveDialog();
    m_context.leaveDialog();  // one too many: the count stays at 0
    EXPECT_EQ(trm::OpenDialogCount(), 0);

    m_context.showHelp(u"TRM_HELP_SPECIFICATION", nullptr);
    m_context.showHelp(u"TRM_HELP_GEARS_SPURGEAR");
    EXPECT_EQ(EventsOf("help"), (Strings{"TRM_HELP_SPECIFICATION", "TRM_HELP_GEARS_SPURGEAR"}));

    const std::string names = trm::ToUtf8(trm::View(m_context.getPlatformText(42)));
    EXPECT_NE(names.find("docnames.txt"), std::string::npos) << names;
    for (INT number : {34, 35, 36, 102})
        EXPECT_NE(trm::ToUtf8(trm::View(m_context.getPlatformText(number))).find(".xlsx"), std::string::npos);
    EXPECT_EQ(m_context.getPlatformText(7), nullptr);

    EXPECT_NE(m_context.getIcon(101), nullptr);
    // Repeated calls give the same handle, not a new icon each time.
    EXPECT_EQ(m_context.getIcon(101), m_context.getIcon(101));
    EXPECT_EQ(m_context.getIcon(102), nullptr);

    ITmDatabase* database = m_context.getDatabase();
    ASSERT_NE(database, nullptr);
    // getDatabase hands out a reference that the caller has to release.
    database->Release();
    const HWND main = m_context.getMainWindow();
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(m_context.getMainWindow(), main);
}

// The names file of text 42 is in the host's ANSI page, one name a line.
TEST_F(ContextTest, DocumentNamesFileHoldsTheSixteenDocumentKinds) {
    // Opened in binary mode so that the bytes arrive unchanged. A carriage return at a line's end
    // would stay in the name and fail the comparisons below.
    std::ifstream file(trm::ToPosixPath(trm::View(m_context.getPlatformText(42))), std::ios::binary);
    ASSERT_TRUE(file.is_open());
    std::vector<std::string> names;
    for (std::string line; std::getline(file, line);)
        names.push_back(trm::ToUtf8(trm::FromCodePage(1251, line)));
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names.front(), "Ведомость держателей подлинников");
    EXPECT_EQ(names[9], "Сборочный чертеж");
    EXPECT_EQ(names.back(), "Электромонтажный чертеж");
}

TEST_F(ContextTest, EveryCallIsLoggedInOrder) {
    m_context.registerCommand(trmCmd(Record, u"Specification", 4));
    m_context.getHostFlavour();
    m_context.enterDialog(0);
    ITmProgress* progress = m_context.createProgress(0, 0);
    progress->setRange(0, 3);
    progress->setPos(1);
    progress->end();
    m_context.leaveDialog();
    // Leaves two lines in the log: the call with its numbers, then the "run" line of the command
    // itself.
    m_context.runCommand(u"Specification", 1, 0, 0, 0);
    m_context.writeValueList(u"Specification", u"Name", u"Bolt", 1, 20);
    EXPECT_EQ(EventsOf("context"), (Strings{
                                       "registerCommand \"Specification\" 4",
                                       "getHostFlavour",
                                       "enterDialog",
                                       "createProgress 0 0",
                                       "progress range 0 3",
                                       "progress position 1",
                                       "progress end",
                                       "leaveDialog",
                                       "runCommand \"Specification\" 1 0 0 0",
                                       "run \"Specification\"",
                                       "writeValueList \"Specification\" \"Name\" \"Bolt\" 1 20",
                                   }));
}

}  // namespace

namespace {

// "edit object N" does what a double click does: the object is selected, the sinks hear the
// host's "edit" command, and the object's edit operation runs; the selection goes afterwards.
TEST_F(ContextTest, EditObjectSelectsTheObjectAndRunsItsEdit) {
    std::vector<std::string> failures;
    // Collects the driver's complaints so that their number can be checked at the end.
    Driver().SetFailureHandler([&failures](const std::string& text) { failures.push_back(text); });
    ITmDocument* document = gpTmDocManager->newDocument();
    ASSERT_NE(document, nullptr);
    CommandSink sink;
    EXPECT_EQ(m_context.addEventsSink(&sink, 0, TrmAllEventsMask(0)), S_OK);
    // Each smart pointer takes a reference of its own, so the two Release calls drop the ones the
    // objects were created with.
    TComPtr<EditedEntity> first(new EditedEntity(sink)), last(new EditedEntity(sink));
    first->Release();
    last->Release();
    ASSERT_EQ(gpTmObjManager->appendObject(first.Get()), S_OK);
    ASSERT_EQ(gpTmObjManager->appendObject(last.Get()), S_OK);

    // Positions count back from the newest object: with two objects "last-1" is the first one.
    EXPECT_EQ(trm::RunRegisteredCommand(u"edit", {u"object", u"last-1"}), S_OK);
    EXPECT_EQ(first->edits, 1);
    EXPECT_EQ(last->edits, 0);
    EXPECT_TRUE(first->selected);
    EXPECT_EQ(first->heardBefore, Strings{"edit false"});
    EXPECT_FALSE(gpTmObjManager->isHighlighted(first->getWorkID()));

    // "last-5" reaches back past the first object and "many" is no position. Both give
    // E_INVALIDARG, but the failure handler hears just once.
    EXPECT_EQ(trm::RunRegisteredCommand(u"edit", {u"object", u"last-5"}), E_INVALIDARG);
    EXPECT_EQ(trm::RunRegisteredCommand(u"edit", {u"object", u"many"}), E_INVALIDARG);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(m_context.removeEventsSink(&sink, 0), S_OK);
}

}  // namespace
