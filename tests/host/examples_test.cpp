// The shipped example scripts of parametric parts played as trmhost plays them (the plug-ins
// loaded, the host of the script's kind, the document saved between sessions), and what they
// leave in the document: the parts' scripts reached their functions from the host's commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/parametricpart.h"
#include "trmhost/host.h"
#include "trmhost/platformsession.h"
#include "trmtest/fixture.h"
#include "win/eventlog.h"
#include "win/text.h"

#include "examplesession.h"

namespace {

// What the object draws, recorded.
std::vector<TmDrawnItem> Drawn(ITmObject* object) {
    auto* entity = dynamic_cast<ITmEntity*>(object);
    ITmGraphics* graphics = nullptr;
    if (!entity || FAILED(trm::CreateRecordingGraphics(&graphics)))
        return {};
    entity->Draw(graphics);
    std::vector<TmDrawnItem> drawn = graphics->drawn();
    graphics->Release();
    return drawn;
}

Strings Texts(const std::vector<TmDrawnItem>& drawn) {
    Strings texts;
    for (const TmDrawnItem& item : drawn) {
        if (!item.text.IsEmpty())
            texts.push_back(trm::ToUtf8(item.text.GetString()));
    }
    return texts;
}

bool Holds(const Strings& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

namespace {

// On the DWG-type host a new pipe is drawn and a picked one edited through the pipe's script
// (its create-pipe function runs the 2D pipe command), and a dragged grip of its path runs the
// grip function, then the redraw and the end's read-back as the host regenerates the pipe. Its
// bending data asked for with a pick beside it says that no pipe was picked.
TEST_F(ExampleSession, APipeIsDrawnEditedAndDraggedThroughItsScriptOnTheDwgHost) {
    // The bending data goes to the temporary folder: the test's own.
    const char* previous = std::getenv("TMPDIR");
    const std::string kept = previous ? previous : "";
    setenv("TMPDIR", TempDir().c_str(), 1);
    double endX = 0;
    const int exit = Play("pipe2d.trms", trm::kDwgHost, "pipe2d.trmdoc", [&](ITmDocument& document) {
        const auto pipes = PartsNamed(document, u"Pipe with external cone");
        ASSERT_EQ(pipes.size(), 1u);
        TmParamItem end;
        ASSERT_TRUE(pipes.front()->parameters.Find(u"pntEnd", end));
        endX = end.point.x;
    });
    previous ? setenv("TMPDIR", kept.c_str(), 1) : unsetenv("TMPDIR");
    EXPECT_EQ(exit, trm::host::kExitOk) << m_err.str();
    for (const char* call : {"insert ExecuteCreatePipeDialog 1", "edit ExecuteCreatePipeDialog 1",
                             "grip MovePipePathPoint 1", "regenerate UpdatePipeDraw 1", "regenerate GetPipeEnd 1"})
        EXPECT_TRUE(Called(call)) << call;
    // The end read back from the path: at the angle's port at the origin, set into its cone.
    EXPECT_NEAR(endX, 11.5565, 1e-3);
    // The bending data handed to the system to open, each file named with what it is.
    for (const std::string kind : {"a workbook", "a text file"}) {
        const std::string told = "trmhost: " + kind + " to look at: ";
        const std::size_t at = m_out.str().find(told);
        ASSERT_NE(at, std::string::npos) << kind << " in\n" << m_out.str();
        const std::size_t end = m_out.str().find('\n', at);
        EXPECT_TRUE(std::filesystem::is_regular_file(m_out.str().substr(at + told.size(), end - at - told.size())))
            << m_out.str().substr(at, end - at);
    }
    // Its bending data asked for with a pick beside the pipe says no pipe was picked and fails
    // the line, leaving the document's file as it was.
    const std::string drawn = FileBytes(TempDir() + "/pipe2d.trmdoc");
    NewProcess();
    EXPECT_EQ(Play("pipenotapipe.trms", trm::kDwgHost, "pipe2d.trmdoc"), trm::host::kExitFailed);
    const auto shown = trm::EventsOf("msgbox");
    const auto notAPipe = [](const std::string& e) {
        return e.find("The picked object is not a pipe") != std::string::npos;
    };
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), notAPipe), 1)
        << m_err.str();
    EXPECT_TRUE(FileBytes(TempDir() + "/pipe2d.trmdoc") == drawn);
    // A grip of the joined pipe dragged and the angle moved, each undone, the document opened
    // again and by the other kind of host: the pipe is drawn as its path each time.
    PlayNextSteps("command grip 2 1 0,20,0\ncommand undo\ncommand move 1 -40,0,0\ncommand undo\n", trm::kDwgHost,
                  "pipe2d.trmdoc");
}

// On the Inventor-type host the picked pipe's edit goes through its script to the 3D modify
// dialog; the redraw function is not the script's to call there.
TEST_F(ExampleSession, APipeIsEditedThroughItsScriptOnTheInventorHost) {
    EXPECT_EQ(Play("pipe3d.trms", trm::kInventorHost, "pipe3d.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_TRUE(Called("insert ExecuteCreatePipeDialog 1"));
    EXPECT_TRUE(Called("edit ExecuteCreatePipeDialog 1"));
    const Strings calls = ScriptCalls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
                  return call.find("UpdatePipeDraw") != std::string::npos;
              }),
              0);
}

}  // namespace

namespace {

// The pinion's part script opens its dialog: "Gearing" links it with the gear part, the
// analysis wizard opens the design analysis again, and "Table..." places the pinion's table
// of the validation test where it is picked (its right edge at the pick); OK writes the
// validation test's values into the pinion, linked to it and to the gear.
TEST_F(ExampleSession, TheGearPartsExampleLinksThePinionAndPlacesItsTable) {
    Strings table;
    double rightEdge = 0;
    double teeth = 0, pinion = 0;
    bool gearLinked = false;
    INT links = 0;
    const int exit = Play("gearparts.trms", trm::kDwgHost, "gearparts.trmdoc", [&](ITmDocument& document) {
        const auto gears = PartsNamed(document, u"Spur gear");
        ASSERT_EQ(gears.size(), 2u);
        ITmIfaceEB98CA4F& first = *gears[0];
        teeth = Number(first, u"z");
        pinion = Number(first, u"rPinion");
        links = first.links.GetSize();
        for (INT i = 0; i < links; ++i)
            gearLinked = gearLinked || first.links.GetAt(i) == gears[1]->getWorkID();
        for (INT i = 0; i < document.objectCount(); ++i) {
            const std::vector<TmDrawnItem> drawn = Drawn(document.objectAt(i));
            if (!Holds(Texts(drawn), "Normal initial contour"))
                continue;
            table = Texts(drawn);
            for (const TmDrawnItem& item : drawn) {
                if (item.kind == kDrawnLine)
                    rightEdge = std::max(rightEdge, std::max(item.points[0].x, item.points[1].x));
            }
        }
    });
    EXPECT_EQ(exit, trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(teeth, 20);
    EXPECT_EQ(pinion, 1);
    EXPECT_EQ(links, 2);  // the gear part and the validation test
    EXPECT_TRUE(gearLinked);
    for (const char* text : {"Pitch", "Number of teeth", "GOST 13755-81", "Pitch diameter"})
        EXPECT_TRUE(Holds(table, text)) << text;
    EXPECT_TRUE(Holds(table, "20"));  // the pinion's teeth
    EXPECT_TRUE(Holds(table, "40"));  // its pitch diameter
    EXPECT_DOUBLE_EQ(rightEdge, 180);
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/build/demo/gearpart_table.png"));
}

}  // namespace

namespace {

// A tube of the saved route resized in the host's property grid: its part's change handler
// queues the change, and the route's event sink applies it to the route when the edit ends
// (the route is opened again: on this host its sketch is reported lost).
TEST_F(ExampleSession, ATubeResizedThroughItsPartUpdatesItsRoute) {
    ASSERT_EQ(Play("route.trms", trm::kInventorHost, "routetube.trmdoc"), trm::host::kExitOk) << m_err.str();
    // The second session starts from a fresh platform, as a new trmhost does.
    NewProcess();
    double dn = 0, outside = 0, live = 0, reopened = 0;
    INT objects = 0;
    const int exit = Play("routetube.trms", trm::kInventorHost, "routetube.trmdoc", [&](ITmDocument& document) {
        const auto tubes = PartsNamed(document, u"Pipe");
        ASSERT_EQ(tubes.size(), 1u);
        dn = Number(*tubes.front(), u"Dn");
        outside = Number(*tubes.front(), u"D");
        live = Number(*tubes.front(), u"rPipeLen");
        objects = document.objectCount();
    });
    EXPECT_EQ(exit, trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(dn, 38);
    EXPECT_EQ(outside, 39);
    EXPECT_EQ(objects, 2) << "the route and its tube; the reference pipe looked up is not left behind";
    EXPECT_TRUE(Called("change URP_ChangeParametersEx 1"));
    const Strings asked = trm::EventsOf("context");
    EXPECT_NE(std::find(asked.begin(), asked.end(), "showMessage \"Sketch is lost!\" 0"), asked.end());
    // The tube runs the route's length: its four lines, 1100 at their corners, less at each of
    // the three quarter bends of radius 30 what the bend cuts off, live and in the next session.
    NewProcess();
    ASSERT_EQ(PlayText("clock +1\n", trm::kInventorHost, "routetube.trmdoc", [&](ITmDocument& document) {
                  const auto tubes = PartsNamed(document, u"Pipe");
                  ASSERT_EQ(tubes.size(), 1u);
                  reopened = Number(*tubes.front(), u"rPipeLen");
              }),
              trm::host::kExitOk);
    const double expected = 1100 - 3 * 30 * (2 - M_PI / 2);
    EXPECT_NEAR(live, expected, 1e-6);
    EXPECT_NEAR(reopened, expected, 1e-6);
}

// The gear materials: a table of the platform database, one steel a row, its grade in column 0.
constexpr ULONGLONG kGearMaterials = 0x42B1EA0DCFE18300;
constexpr ULONGLONG kStoredStyles = 0x4EB7C0045C6353C2;

// An element of the session's platform database by its key.
TObjPtr<IDBElement> PlatformElement(ULONGLONG key) {
    TObjPtr<ITmDatabase> database;
    database.Attach(trmPlatformDatabase());
    TObjPtr<IDBElement> element;
    element.Attach(database->getElement(0, std::bit_cast<double>(key), 0));
    return element;
}

TObjPtr<IDBTable> GearMaterials() {
    TObjPtr<IDBElement> element = PlatformElement(kGearMaterials);
    TObjPtr<IDBTable> table;
    if (element)
        table.Attach(element->getTable(0, 0, 0));
    return table;
}

bool HoldsSteel(const char16_t* grade) {
    TObjPtr<IDBTable> table = GearMaterials();
    for (LONG row = 0; table && row < table->getRowCount(); ++row) {
        TrmStringW text;
        if (SUCCEEDED(table->getText(row, 0, text)) && text == grade)
            return true;
    }
    return false;
}

bool HoldsStyle(const char16_t* name) {
    TObjPtr<IDBElement> styles = PlatformElement(kStoredStyles);
    TObjPtr<IDBElementList> children;
    if (styles)
        children.Attach(styles->getChildList(0, 0));
    for (LONG i = 0; children && i < children->getCount(); ++i) {
        TObjPtr<IDBElement> child;
        child.Attach(children->getAt(i));
        TrmStringW text;
        if (child && SUCCEEDED(child->getName(text)) && text == name)
            return true;
    }
    return false;
}

// What a person adds to the platform database in one trmhost session is there in the next: the
// style the style editor stored, and a steel added to the gear materials.
TEST_F(ExampleSession, TheDatabaseEditsOfOneSessionAreThereInTheNext) {
    const int first = Play("styleeditor.trms", trm::kInventorHost, "style.trmdoc", [](ITmDocument&) {
        TObjPtr<IDBTable> table = GearMaterials();
        ASSERT_TRUE(table && table->appendRow());
        ASSERT_EQ(table->setValue(table->getRowCount() - 1, 0, 0, u"40ХН2МА kept"), S_OK);
    });
    ASSERT_EQ(first, trm::host::kExitOk) << m_err.str();
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/platform.db"));
    NewProcess();
    EXPECT_FALSE(HoldsStyle(u"Plant kits")) << "a new process starts on the seed in memory";
    // Whether the session's database holds the steel and the style.
    bool steel = false, style = false;
    const auto look = [&](ITmDocument&) {
        steel = HoldsSteel(u"40ХН2МА kept");
        style = HoldsStyle(u"Plant kits");
    };
    EXPECT_EQ(PlayText("clock +1\n", trm::kInventorHost, "style.trmdoc", look), trm::host::kExitOk) << m_err.str();
    EXPECT_TRUE(steel);
    EXPECT_TRUE(style);

    // A damaged database is left as it is: the session says so and works on the seed.
    NewProcess();
    std::ofstream(TempDir() + "/platform.db", std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
    EXPECT_EQ(PlayText("clock +1\n", trm::kInventorHost, "style.trmdoc", look), trm::host::kExitOk);
    const std::string refused = "trmhost: database \"" + TempDir() + "/platform.db\" refused: damaged or not a database";
    EXPECT_NE(m_err.str().find(refused), std::string::npos)
        << m_err.str();
    EXPECT_NE(m_err.str().find("works on the seed database in memory"), std::string::npos) << m_err.str();
    EXPECT_FALSE(steel);
    EXPECT_FALSE(style);
    EXPECT_EQ(std::filesystem::file_size(TempDir() + "/platform.db"), 4096u);
}

}  // namespace

namespace {

// Mistakes typed at the terminal cost no work: each is refused in words naming what was typed,
// the session goes on, and the document keeps the two parts placed around them, saved. Mistakes
// typed into a pipe's prompts are said and asked again, not failures that undo the pipe.
TEST_F(ExampleSession, MistakesTypedAtTheTerminalAreRefusedAndTheWorkIsKept) {
    INT objects = 0;
    double length = 0;
    EXPECT_EQ(PlayTyped("typedmistakes.txt", trm::kDwgHost, "typed.trmdoc",
                        [&](ITmDocument& document) {
                            objects = document.objectCount();
                            const auto pipes = PartsNamed(document, u"Pipe with external cone");
                            if (pipes.size() == 1)
                                length = Number(*pipes.front(), u"rPipeLen");
                        }),
              trm::host::kExitFailed);
    EXPECT_EQ(objects, 3);
    // 200 and 150 and a quarter bend of radius 40 between them.
    EXPECT_NEAR(length, 350 + M_PI / 2 * 40, 1e-3);
    for (const char* said : {"line 31: keyword Q: the monitor input \"Select turn angle\"", "line 32: pick takes a point x,y,z"})
        EXPECT_NE(m_out.str().find(said), std::string::npos) << said;
    const std::string expected =
        "trmhost: a new document " + TempDir() + "/typed.trmdoc is made\n"
        "trmhost: command \"insertPart\" failed: \"nan,0,0\" is not an origin x,y,z of three finite numbers (none "
        "larger than 1e9 in size)\n"
        "trmhost: command \"insertPart\" failed: the parts library has no element of the key \"1.5\"\n"
        "trmhost: command \"insertPart\" failed: \"1,0,0 1,1,0\" are no X and Y axes: the two must be given, each as "
        "x,y,z of finite numbers, not of length 0, and square to each other\n"
        "trmhost: command \"erase\" failed: \"99\" is not an object of the document (a number, last or last-N; "
        "\"command objects\" lists them)\n"
        "trmhost: command \"move\" failed: \"1e999,0,0\" is not a move dx,dy,dz of three finite numbers (none larger "
        "than 1e9 in size)\n"
        "trmhost: command \"grip\" failed: \"1e99\" is out of range: a grip's index is a whole number, and the "
        "object's grips are numbered 0 or more\n"
        "trmhost: command \"sheetFormat\" failed: \"A9\" is not a sheet size: A0, A1, A2, A3 or A4\n"
        "trmhost: line 20: unknown action 'comand' (did you mean 'command'?)\n";
    EXPECT_EQ(m_err.str(), expected);

    // Saved with both parts, as a later session finds it.
    NewProcess();
    ASSERT_EQ(PlayText("clock +1\n", trm::kDwgHost, "typed.trmdoc",
                       [&](ITmDocument& document) { objects = document.objectCount(); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(objects, 3);
}

// Commands the DWG-type host lacks, or that lack their argument, typed at the terminal: each is
// refused on standard error with its reason, the line fails, the session goes on, and the part
// placed first is saved.
TEST_F(ExampleSession, CommandsThatCannotRunOnThisHostSayWhy) {
    INT objects = 0;
    EXPECT_EQ(PlayTyped("typedrefusals.txt", trm::kDwgHost, "refusals.trmdoc",
                        [&](ITmDocument& document) { objects = document.objectCount(); }),
              trm::host::kExitFailed);
    EXPECT_EQ(objects, 1);
    const std::string route = " is no command of the DWG-type host: it lays out a route in a 3D model, which only "
                               "the Inventor-type host offers (--host inventor)\n";
    const std::string kinds = "0 drawing tables, 1 workbook (Excel), 2 Kordapex, 3 DBF or 5 document tree\n";
    EXPECT_EQ(m_err.str(), "trmhost: a new document " + TempDir() + "/refusals.trmdoc is made\n"
                           "trmhost: command \"route\" failed: \"route\"" + route +
                           "trmhost: command \"testStartPL\" failed: \"testStartPL\"" + route +
                           "trmhost: command \"specexport\" failed: specexport needs the kind of export: " + kinds +
                           "trmhost: command \"specexport\" failed: \"zzz\" is not a kind of export: " + kinds +
                           "trmhost: command \"notification\" failed: no line of the notification list holds \"no "
                           "such line\"\n"
                           "trmhost: line 15: unknown action 'comand' (did you mean 'command'?)\n"
                           "trmhost: command \"analysis\" failed: its arguments are not what it takes (analysis NAME): "
                           "analysis needs the name of a gear analysis: \"One-stage bevel gear transmission strength "
                           "analysis\", \"One-stage bevel gear transmission geometric analysis\", \"One-stage spur gear "
                           "transmission analysis\", \"Validation test analysis by strength of one-stage spur gear "
                           "transmission\"\n");

    // The bending data are the DWG-type host's: the Inventor-type host says so, not "unknown".
    EXPECT_EQ(PlayText("command exportBendingData\n", trm::kInventorHost, "bending.trmdoc"), trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("\"exportBendingData\" is no command of the Inventor-type host: it writes the bending "
                               "data of a pipe of the DWG-type host's drawing (--host dwg)\n"),
              std::string::npos)
        << m_err.str();

    // The same in a script fails its line, and in Russian says it in Russian.
    m_language = trm::host::Language::Russian;
    for (const char* line : {"command route\n", "command specexport 4\n", "command specexport nan\n"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(PlayText(line, trm::kDwgHost, "refused.trmdoc"), trm::host::kExitFailed);
        EXPECT_NE(m_err.str().find(std::string(line).find("route") != std::string::npos ? "не команда хоста типа DWG"
                                                                                          : "не вид экспорта"),
                  std::string::npos)
            << m_err.str();
    }
}

// A Russian session refuses the host's commands in Russian and tells its undo and listing so.
TEST_F(ExampleSession, TheHostsRefusalsAreRussianInARussianSession) {
    struct Case {
        std::string line;
        int exit;
        std::string said;
    };
    const Case cases[] = {
        {"command erase 99\n", trm::host::kExitFailed, "\"99\" — не объект документа"},
        {"command undo x\n", trm::host::kExitFailed, "после undo ничего не указывается"},
        {"command grip 1\n", trm::host::kExitFailed, "её аргументы не те, что она принимает (grip OBJECT INDEX DX,DY,DZ)"},
        {"command undo\n", trm::host::kExitOk, "отменять нечего"},
        {"command objects\n", trm::host::kExitOk, "объектов в документе: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testing::internal::CaptureStdout();
        EXPECT_EQ(PlayText(c.line, trm::kDwgHost, "russian.trmdoc", nullptr, trm::host::Language::Russian), c.exit);
        const std::string said = m_err.str() + testing::internal::GetCapturedStdout();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

// An inspection that counts the document's objects and the pipe end parts among them.
std::function<void(ITmDocument&)> CountObjectsAndPipeEnds(INT& objects, std::size_t& parts) {
    return [&objects, &parts](ITmDocument& document) {
        objects = document.objectCount();
        parts = PartsNamed(document, u"2ExtCone").size();
    };
}

// Escape at the prompt behind the 3D create dialog gives the new pipe up: the two angles alone
// are left and no nipple question is asked (an unanswered one would fail the script).
TEST_F(ExampleSession, EscapeGivesUpANew3DPipe) {
    INT objects = 0;
    std::size_t parts = 0;
    EXPECT_EQ(Play("pipe3descape.trms", trm::kInventorHost, "pipe3descape.trmdoc", CountObjectsAndPipeEnds(objects, parts)),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(objects, 2);
    EXPECT_EQ(parts, 2u);
}

// Undo after a command whose dialog was cancelled: the cancelled edit changed nothing and is no
// step of the undo, so undo takes back the pipe drawn before it; the part stays.
TEST_F(ExampleSession, UndoPassesOverACancelledCommand) {
    INT objects = 0;
    std::size_t parts = 0;
    EXPECT_EQ(Play("undocancelled.trms", trm::kDwgHost, "undocancelled.trmdoc", CountObjectsAndPipeEnds(objects, parts)),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(objects, 1);
    EXPECT_EQ(parts, 1u);
}

// The grid's edit is a step of the undo of its own: undo takes back the bend radius typed, not
// the pipe drawn before it.
TEST_F(ExampleSession, UndoTakesBackTheGridEdit) {
    std::size_t pipes = 0;
    double radius = 0;
    EXPECT_EQ(Play("undogrid.trms", trm::kDwgHost, "undogrid.trmdoc",
                   [&](ITmDocument& document) {
                       const auto drawn = PartsNamed(document, u"Pipe with external cone");
                       pipes = drawn.size();
                       if (!drawn.empty())
                           radius = Number(*drawn.front(), u"rW");
                   }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(pipes, 1u);
    EXPECT_NE(radius, 3);
    EXPECT_GT(radius, 0);
}

// Exports that wrote nothing, a workbook export answered No and a DBF export whose file choice
// was cancelled, leave the document as it was: undo after them takes back the part placed before.
// A drawing-table export whose sheet's place is not given leaves no table and no undo step.
TEST_F(ExampleSession, UndoAfterExportsThatWroteNothingReachesTheCommandBefore) {
    const std::string folder = TempDir() + "/exportundo";
    std::filesystem::create_directories(folder);
    setenv("TRM_DOCUMENTS_DIR", folder.c_str(), 1);
    INT objects = 0;
    const int exit = Play("exportundo.trms", trm::kDwgHost, "exportundo.trmdoc",
                          [&](ITmDocument& document) { objects = document.objectCount(); });
    unsetenv("TRM_DOCUMENTS_DIR");
    EXPECT_EQ(exit, trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(objects, 1);
    const Strings onePart = {"the document holds 1 objects", "  1 2ExtCone"};
    Strings listed;
    for (int i = 0; i < 3; ++i)
        listed.insert(listed.end(), onePart.begin(), onePart.end());
    EXPECT_EQ(trm::EventsOf("objects"), listed);
}

// At the terminal a parameter no plug-in reads is refused by its id, a value by the kind and the
// range it takes; a question or a file choice is answered by its own words only: a command typed
// into it is said to be no answer and does not run, and it is asked again.
TEST_F(ExampleSession, AQuestionAtTheTerminalTakesAnAnswerAndRunsNoCommand) {
    const std::string folder = TempDir() + "/answers";
    std::filesystem::create_directories(folder);
    setenv("TRM_DOCUMENTS_DIR", folder.c_str(), 1);
    INT objects = 0;
    const int exit = PlayTyped("typedanswers.txt", trm::kDwgHost, "answers.trmdoc",
                               [&](ITmDocument& document) { objects = document.objectCount(); });
    unsetenv("TRM_DOCUMENTS_DIR");
    EXPECT_EQ(exit, trm::host::kExitFailed);
    EXPECT_EQ(objects, 1);
    const std::string takesSwitch = "(it takes 0 or 1 (true or false)): it keeps 0";
    // Each value refused is a failed command, said on standard error.
    std::string said = "trmhost: a new document " + TempDir() + "/answers.trmdoc is made\n"
                       "trmhost: command \"setParameter\" failed: the platform's options have no parameter 7777: "
                       "no plug-in reads it\n";
    for (const std::string& refused : Strings{
             "parameter 16022 refused 300 (it is out of its range: it takes a whole number from 1 to 255): it keeps 30",
          "parameter 16007 refused 0.5 (it takes a whole number from 1 to 180): it keeps 15",
          "parameter 14155 refused abc " + takesSwitch, "parameter 14155 refused 0.5 " + takesSwitch,
          "parameter 14155 refused 1e999 " + takesSwitch,
          "parameter 5045 refused -1 (it takes a colour word from 0 to 4294967295 (or hexadecimal, 0xFFFFFF)): it "
          "keeps 16711680",
          "parameter 5057 refused 2 (it is out of its range: it takes a whole number from 0 to 1): it keeps 0"})
        said += "trmhost: command \"setParameter\" failed: " + refused + "\n";
    said += "trmhost: command \"editParameter\" failed: parameter 16022 has no editor: type its value with setParameter\n";
    EXPECT_EQ(m_err.str(), said);
    const Strings parameters = {
        "parameter 16022 is 30",
        "parameter 16022 refused 300 (it is out of its range: it takes a whole number from 1 to 255): it keeps 30",
        "parameter 16007 refused 0.5 (it takes a whole number from 1 to 180): it keeps 15",
        "parameter 16007 is 7",
        "parameter 14154 is 2",
        "parameter 14154 is 2.5",
        "parameter 16022 is 7",
        "parameter 14155 refused abc " + takesSwitch,
        "parameter 14155 refused 0.5 " + takesSwitch,
        "parameter 14155 refused 1e999 " + takesSwitch,
        "parameter 14155 is 1",
        "parameter 16003 is 16777215",
        "parameter 5045 is 16711680",
        "parameter 5045 refused -1 (it takes a colour word from 0 to 4294967295 (or "
        "hexadecimal, 0xFFFFFF)): it keeps 16711680",
        "parameter 5059 is 2",
        "parameter 5057 refused 2 (it is out of its range: it takes a whole number from 0 to 1): it keeps 0",
    };
    EXPECT_EQ(trm::EventsOf("parameters"), parameters);
    EXPECT_NE(m_out.str().find("\"command erase 1\" is no answer to the message box: type yes, no; commands run once "
                               "it is answered"),
              std::string::npos)
        << m_out.str();
    EXPECT_NE(m_out.str().find("\"command erase 1\" is no answer to the save file dialog"), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find(": type file PATH or file cancel; commands run once it is answered"), std::string::npos)
        << m_out.str();
}

// In a Russian session every refusal typed at the terminal is said in Russian, the host's and
// the script reader's, and so are the script reader's reasons for a script that is no text.
TEST_F(ExampleSession, RefusalsOfARussianSessionAreInRussian) {
    m_language = trm::host::Language::Russian;
    EXPECT_EQ(PlayTyped("typedrussian.txt", trm::kDwgHost, "russian.trmdoc"), trm::host::kExitFailed);
    std::istringstream lines(m_err.str());
    int said = 0;
    for (std::string line; std::getline(lines, line); ++said)
        EXPECT_NE(line.find_first_of("\xD0\xD1"), std::string::npos) << "said in English: " << line;
    EXPECT_EQ(said, 20) << m_err.str();
    // The parameters refused are among those lines, and listed in the event log in Russian too; so
    // is what the session says of a command typed into the export's file choice.
    const Strings parameters = trm::EventsOf("parameters");
    EXPECT_NE(std::find(parameters.begin(), parameters.end(),
                        "параметр 14155: значение abc отклонено (параметр принимает 0 или 1 (true или false)); "
                        "параметр остаётся 0"),
              parameters.end());
    // A refused option keeps the value the pipes are drawn with, the plug-in's own where none was set.
    EXPECT_NE(std::find(parameters.begin(), parameters.end(),
                        "параметр 16007: значение 0.5 отклонено (параметр принимает целое число от 1 до 180); "
                        "параметр остаётся 15"),
              parameters.end());
    EXPECT_NE(m_out.str().find("\"command erase 1\" — не ответ (ожидается диалог сохранения файла"), std::string::npos)
        << m_out.str();
    // The property grid's own refusal, not only the host's words around it.
    EXPECT_NE(m_err.str().find("\"abc\" — не значение rLE1, оно принимает конечное число; остаётся 20"), std::string::npos);
    struct Case {
        std::string script;
        const char* reason;
    };
    const Case cases[] = {
        {"clock +1\rclock +1\n", "строка 1: возврат каретки (CR) в столбце 9 не завершает строку"},
        {"clock +1\ncl\xFFock +1\n", "строка 2: строка не в кодировке UTF-8 (байт 0xFF в столбце 3)"},
        {"clock +1\n\xEF\xBB\xBF" "clock +1\n", "строка 2: строка начинается с метки порядка байтов (U+FEFF)"},
        {"clock +1\nanswer \"open\n", "строка 2: текст в кавычках не закрыт"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_NE(PlayText(c.script, trm::kDwgHost, "reader.trmdoc"), trm::host::kExitOk);
        EXPECT_NE(m_err.str().find(c.reason), std::string::npos) << m_err.str();
    }
}

// At the terminal of a Russian session the script reader refuses each mistyped line in Russian,
// whatever is wrong with it, and asks again.
TEST_F(ExampleSession, TheScriptReaderRefusesEveryLineInRussian) {
    m_language = trm::host::Language::Russian;
    EXPECT_EQ(PlayTyped("typedrussianlines.txt", trm::kDwgHost, "readerlines.trmdoc"), trm::host::kExitFailed);
    std::istringstream lines(m_err.str());
    int refused = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("trmhost: строка ", 0) != 0)
            continue;
        ++refused;
        EXPECT_NE(line.find_first_of("\xD0\xD1", line.find(": ", 9)), std::string::npos) << "said in English: " << line;
    }
    EXPECT_EQ(refused, 28) << m_err.str();
    EXPECT_NE(m_err.str().find("строка 5: неизвестное действие 'frobnicate'"), std::string::npos) << m_err.str();
    EXPECT_NE(m_err.str().find("строка 21: enter: нужно аргументов: 0"), std::string::npos) << m_err.str();
    // Asked again each time, the session runs the last line.
    const Strings listed = trm::EventsOf("objects");
    EXPECT_EQ(listed, Strings{"объектов в документе: 0"});
}

// A workbook export that meets a file of its name asks before it replaces it: No keeps the
// file's bytes, Yes replaces it; each written workbook is named.
TEST_F(ExampleSession, AWorkbookExportAsksBeforeItReplacesAFile) {
    const std::string folder = TempDir() + "/workbooks";
    std::filesystem::create_directories(folder);
    setenv("TRM_DOCUMENTS_DIR", folder.c_str(), 1);
    const int exit = Play("workbookreplace.trms", trm::kDwgHost, "workbook.trmdoc");
    const std::string written = "trmhost: a workbook to look at: " + folder + "/spc_simple1.xlsx\n";
    EXPECT_EQ(exit, trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(m_out.str(), written + written);

    // A file of the person's own under that name is kept when the answer is No.
    const std::string own = folder + "/spc_simple1.xlsx";
    std::ofstream(own) << "the person's own";
    NewProcess();
    EXPECT_EQ(PlayText("command specexport 1\nanswer * no\n", trm::kDwgHost, "workbook.trmdoc"), trm::host::kExitOk)
        << m_err.str();

    // A read-only file in a Russian session: the refusal and its caption are Russian, the file
    // keeps its bytes.
    std::filesystem::permissions(own, std::filesystem::perms::owner_read);
    NewProcess();
    trm::ClearEvents();
    EXPECT_EQ(PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/workbookreadonly.trms\"\n", trm::kDwgHost,
                       "workbook.trmdoc", nullptr, trm::host::Language::Russian),
              trm::host::kExitOk)
        << m_err.str();
    std::filesystem::permissions(own, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    const Strings boxes = trm::EventsOf("msgbox");
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const std::string& box) {
        return box.find("нельзя создать: файл только для чтения.\" caption \"Ошибка\"") != std::string::npos;
    })) << ::testing::PrintToString(boxes);
    unsetenv("TRM_DOCUMENTS_DIR");
    std::ifstream kept(own);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the person's own");
}

// No script crashes the driver: the style editor's pages go with it when it is cancelled, and a
// later block naming a window that is not open is said with its line, after the message box left
// unanswered; nothing is saved (the export had written its file). Played again with the boxes
// answered and no such block, it goes through.
TEST_F(ExampleSession, AWindowTheScriptNamesThatIsGoneIsSaid) {
    EXPECT_EQ(Play("windowgone.trms", trm::kInventorHost, "gone.trmdoc"), trm::host::kExitFailed);
    const std::string error = m_err.str();
    EXPECT_NE(error.find("unanswered: "), std::string::npos) << error;
    EXPECT_NE(error.find("line 11: dialog 3001: nothing waits for this action"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(TempDir() + "/gone.trmdoc"));

    NewProcess();
    EXPECT_EQ(PlayText("command specsettings\ndialog 27718\n  click cancel\nend\ncommand specexport 3\n"
                       "file \"build/demo/windowgone.dbf\"\nanswer \"replace it\" yes\nanswer * ok\n",
                       trm::kInventorHost, "gone.trmdoc"),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/build/demo/windowgone.dbf"));
}

// A command mistyped on the last line of a played example is found before anything plays.
TEST_F(ExampleSession, AMistypedLastCommandIsFoundBeforeAnythingPlays) {
    EXPECT_EQ(Play("mistypedlast.trms", trm::kDwgHost, "mistyped.trmdoc"), trm::host::kExitFailed);
    EXPECT_EQ(m_err.str(), "trmhost: line 6 of " + std::string(TRM_EXAMPLES_DIR) +
                               "/mistypedlast.trms: unknown command \"undoo\" (did you mean \"undo\"? \"command help\" "
                               "lists the commands)\n");
    EXPECT_FALSE(std::filesystem::exists(TempDir() + "/mistyped.trmdoc"));
}

// Typed at the terminal: the gear part alone draws nothing and is said so; beside a pipe part the
// picture is written, and both parts are saved.
TEST_F(ExampleSession, APictureOfAGearPartAloneSaysThereIsNothingToDraw) {
    INT objects = 0;
    EXPECT_EQ(PlayTyped("gearpicture.txt", trm::kDwgHost, "gearpicture.trmdoc",
                        [&](ITmDocument& document) { objects = document.objectCount(); }),
              trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("command \"drawingPicture\" failed: the objects of the document draw nothing: there is "
                               "nothing to draw\n"),
              std::string::npos)
        << m_err.str();
    EXPECT_EQ(objects, 2);
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/build/demo/gearpicture.png"));
}

// The README's getting-started jobs, each as it says: its example on a new document, on the host
// kind it names, in the language it names; each output named on standard output.
TEST_F(ExampleSession, TheGettingStartedJobsPlayAsTheReadmeSays) {
    struct Job {
        const char* example;
        trm::HostIdentity host;
        trm::host::Language language;
        std::string output;  // a file the job names on standard output
    };
    const char* const tmpdir = std::getenv("TMPDIR");
    const std::string temporary = tmpdir && *tmpdir ? tmpdir : "/tmp";
    const Job jobs[] = {
        {"pipe2d.trms", trm::kDwgHost, trm::host::Language::English, "a text file to look at: " + temporary + "/BMD"},
        {"specexecutions.trms", trm::kInventorHost, trm::host::Language::English, ""},
        {"gears.trms", trm::kDwgHost, trm::host::Language::English, ""},
        {"gearmesh_ru.trms", trm::kDwgHost, trm::host::Language::Russian, ""},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.example);
        NewProcess();
        m_out.str("");
        EXPECT_EQ(PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/" + job.example + "\"\n", job.host,
                           std::string(job.example) + ".trmdoc", nullptr, job.language),
                  trm::host::kExitOk)
            << m_err.str();
        EXPECT_NE(m_out.str().find(job.output), std::string::npos) << m_out.str();
    }
}

}  // namespace
