// Tests of the PDMS import's routes: every branch with tubes saved as a weld-joint route entity
// named after it, with its points, tubes and bends; a branch of mixed sizes built with its first
// size; an import that fails part-way leaving no route behind; and a plant of many branches
// built with the catalogue its first branch read.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "fittings/fit_test_support.h"
#include "route/routeobj.h"
#include "pdms/routepdms.h"
#include "pipestartup.h"
#include "tmtyp/notificator.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/transactions.h"
#include "win/files.h"

namespace {

// What a one-tube branch after the first looks up in the database: its tube, tee and bend choices
// checked against their elements, and the tube's element read for each part made of it (twice).
// Were the catalogue read again, every row of it would be looked up as well.
constexpr size_t kLookUpsPerFurtherBranch = 5;

// The catalogue's pipeline types, as often as asked; after that, none.
class RationedFittings : public IPipingFittings {
public:
    explicit RationedFittings(IPipingFittings& real) : m_real(real) {}
    HRESULT LoadPipelineTypes(trmCmdPiping& command, TrmArray<PipelineSettings>& types) override {
        return loads-- > 0 ? m_real.LoadPipelineTypes(command, types) : S_OK;
    }
    bool ReloadRouteSettings() override { return false; }
    bool ApplyNewDiameter(trmCmdPiping&) override { return true; }
    void ReapplyPipelineParameters(trmCmdPiping&) override {}
    void SetRoutePartsState(trmCmdPiping&, INT) override {}
    bool BuildTubes(trmCmdPiping&) override { return true; }
    void UpdateAfterChange(trmCmdPiping&) override {}

    int loads = 1000;

private:
    IPipingFittings& m_real;
};

class PdmsBuild : public fittest::FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        // The built tubes get paths written through the module's ex-data export.
        fittest::RegisterModuleWithPipeRecords();
        SetPipingFittings(&m_fittings);
    }
    void TearDown() override {
        SetPipingFittings(nullptr);
        fittest::ForgetPipeRecords();
        FittingCommandTest::TearDown();
    }

    INT ImportFile(const std::string& path) {
        m_tool.fileName = trm::ToWindowsPath(path).c_str();
        EXPECT_EQ(m_tool.Parse(), 1);
        return m_tool.BuildRoutes();
    }
    INT Import(const std::string& xml) {
        const std::string path = TempDir() + "/pdms.xml";
        std::ofstream(path, std::ios::binary) << xml;
        return ImportFile(path);
    }
    // As the host runs it: one command, which its undo takes back.
    INT ImportAsCommand(const std::string& xml) {
        EXPECT_EQ(gpTmTransManager->beginCommand(), S_OK);
        const INT built = Import(xml);
        EXPECT_EQ(gpTmTransManager->endCommand(), S_OK);
        return built;
    }

    static trmWorkIDArray RouteIds() {
        DocViewRequest query(kDocViewDrawing, CLSID_TmRouteEntity);
        trmWorkIDArray ids;
        gpTmObjManager->getObjectsByClass(query, ids);
        return ids;
    }
    // The route the entity holds, with its name.
    static void LoadStored(const trmWorkID& id, TmRouteManager& route, TrmStringW& name) {
        ITmObject* object = gpTmObjManager->getObject(id);
        ASSERT_NE(object, nullptr);
        TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(object));
        TmStreamHolder stream;
        ASSERT_EQ(route.LoadHeader(entity->GetHeaderStream(stream)), S_OK);
        ASSERT_EQ(route.LoadGeometry(entity->GetGeometryStream(stream)), S_OK);
        ASSERT_EQ(route.LoadSettings(entity->GetSettingsStream(stream)), S_OK);
        ASSERT_EQ(GetObjectName(object, name), S_OK);
    }
    // A plant of one-tube branches of these names, one per 100 along Y.
    static std::string Plant(const std::vector<std::string>& names) {
        std::string xml = "<?xml version=\"1.0\"?><Pipe>";
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string y = std::to_string(100 * i);
            xml += "<Branch name=\"" + names[i] + "\"><element type=\"TUBI\"><start X=\"0\" Y=\"" + y +
                   "\" Z=\"0\"/><end X=\"1000\" Y=\"" + y + "\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/></element></Branch>";
        }
        return xml + "</Pipe>";
    }
    static size_t CountDatabaseEvents(const std::string& start) {
        const std::vector<std::string> events = trm::EventsOf("database");
        return std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.find(start) == 0; });
    }
    // The object creations logged, in order, but those of a class nobody registered: the ones
    // FailNthObjectCreation counts.
    static std::vector<std::string> Creations() {
        const std::string unregistered = " -> " + std::to_string(REGDB_E_CLASSNOTREG);
        std::vector<std::string> made;
        for (const std::string& event : trm::EventsOf("objmgr"))
            if (event.find("createObject ") == 0 && !event.ends_with(unregistered))
                made.push_back(event);
        return made;
    }
    static INT Count(const TmRouteManager& route, bool points) {
        TrmArray<INT> ids;
        points ? route.GetPointIds(ids) : route.GetSegmentIds(ids);
        return ids.GetSize();
    }

    RationedFittings m_fittings{*CatalogueFittings()};
    CTmPDMSTool m_tool;
};

TEST_F(PdmsBuild, TheSmallExampleBecomesTwoSavedWeldJointRoutes) {
    ASSERT_EQ(ImportFile(std::string(TRM_SOURCE_DIR) + "/data/examples/pdms_small.xml"), 2);
    const trmWorkIDArray ids = RouteIds();
    ASSERT_EQ(ids.GetSize(), 2);
    const struct {
        const char* name;
        double B, s;
        INT points, segments;
    } expected[] = {{"/PL-100/B1", 57, 3, 9, 5}, {"/PL-100/B2", 89, 3.5, 6, 3}};
    for (INT i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TmRouteManager route;
        TrmStringW name;
        LoadStored(ids.GetAt(i), route, name);
        EXPECT_EQ(trm::ToUtf8(name.GetString()), expected[i].name);
        const PipelineSettings& settings = route.GetPipelineSettings();
        EXPECT_EQ(settings.kind, 4);
        // The second branch has a reducer to 57: it is built with its first size all the same.
        EXPECT_EQ(settings.B, expected[i].B);
        EXPECT_EQ(settings.s, expected[i].s);
        EXPECT_EQ(Count(route, true), expected[i].points);
        EXPECT_EQ(Count(route, false), expected[i].segments);
    }
}

TEST_F(PdmsBuild, BranchesWithoutTubesAndOtherRootsBuildNothing) {
    EXPECT_EQ(Import("<?xml version=\"1.0\"?><Pipe><Branch name=\"V\"><element type=\"VALVE\"><start X=\"0\" Y=\"0\" "
                     "Z=\"0\"/><end X=\"10\" Y=\"0\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/></element></Branch></Pipe>"),
              0);
    EXPECT_EQ(Import("<Pipes><Branch name=\"B\"><element type=\"TUBI\"><start X=\"0\" Y=\"0\" Z=\"0\"/><end X=\"10\" "
                     "Y=\"0\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/></element></Branch></Pipes>"),
              0);
    EXPECT_EQ(RouteIds().GetSize(), 0);
}

// A catalogue without a weld joint builds no branch.
TEST_F(PdmsBuild, NoWeldJointInTheCatalogueBuildsNothing) {
    m_fittings.loads = 0;
    EXPECT_EQ(ImportFile(std::string(TRM_SOURCE_DIR) + "/data/examples/pdms_small.xml"), 0);
    EXPECT_EQ(RouteIds().GetSize(), 0);
}

// The second branch's route entity cannot be made: the first branch's route goes too. The same
// file then imports whole.
TEST_F(PdmsBuild, AFailedBranchTakesBackTheWholeImport) {
    const std::string plant = Plant({"FIRST", "SECOND"});
    ASSERT_EQ(Import(plant), 2);
    // What the same import makes again, now that the catalogue's parts are at hand.
    trm::ClearEvents();
    ASSERT_EQ(Import(plant), 2);
    const std::vector<std::string> made = Creations();
    const std::string entity = "createObject " + trm::ToUtf8(trmWorkID(CLSID_TmRouteEntity).ToString().GetString());
    std::vector<int> entities;
    for (size_t i = 0; i < made.size(); ++i)
        if (made[i].find(entity) == 0)
            entities.push_back(static_cast<int>(i) + 1);
    ASSERT_EQ(entities.size(), 2u);

    trm::FailNthObjectCreation(entities[1]);
    EXPECT_EQ(Import(plant), 0);
    EXPECT_EQ(RouteIds().GetSize(), 4);
    EXPECT_EQ(Import(plant), 2);
    EXPECT_EQ(RouteIds().GetSize(), 6);
}

// Every branch of a plant is built with the catalogue as the first branch read it: a branch
// looks up only the few elements its route is built with, not the catalogue's every row, and
// branches of one name become routes of that name each. Undone, the import takes every route
// back; done again it builds them again.
TEST_F(PdmsBuild, APlantOfManyBranchesReadsTheCatalogueOnce) {
    ASSERT_EQ(Import(Plant({"WARM"})), 1);
    trm::ClearEvents();
    ASSERT_EQ(Import(Plant({"ONE"})), 1);
    const size_t oneBranch = CountDatabaseEvents("getElement");
    const std::vector<std::string> names = {"/P/A", "/P/A", "/P/B", "/P/A", "/P/C", "/P/C", "/P/D", "/P/A"};
    trm::ClearEvents();
    ASSERT_EQ(ImportAsCommand(Plant(names)), static_cast<INT>(names.size()));
    const size_t plant = CountDatabaseEvents("getElement");
    ASSERT_GE(plant, oneBranch);
    EXPECT_LE(plant - oneBranch, (names.size() - 1) * kLookUpsPerFurtherBranch);

    const trmWorkIDArray ids = RouteIds();
    ASSERT_EQ(ids.GetSize(), static_cast<INT>(names.size()) + 2);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        TmRouteManager route;
        TrmStringW name;
        LoadStored(ids.GetAt(static_cast<INT>(i) + 2), route, name);
        EXPECT_EQ(trm::ToUtf8(name.GetString()), names[i]);
        EXPECT_EQ(route.GetPipelineSettings().kind, 4);
        EXPECT_EQ(route.GetPipelineSettings().B, 57);
        EXPECT_EQ(Count(route, false), 1);
    }
    ASSERT_EQ(gpTmTransManager->undoCommand(), S_OK);
    EXPECT_EQ(RouteIds().GetSize(), 2);
    ASSERT_EQ(ImportAsCommand(Plant(names)), static_cast<INT>(names.size()));
    EXPECT_EQ(RouteIds().GetSize(), static_cast<INT>(names.size()) + 2);
}

// The shipped example as the host command plays it: the file dialog answered by the script.
TEST_F(PdmsBuild, TheExampleSessionImportsTheSmallFile) {
    std::ifstream file(std::string(TRM_SOURCE_DIR) + "/data/examples/pdmsimport.trms");
    std::ostringstream actions;
    std::string line;
    bool started = false;
    while (std::getline(file, line)) {
        if (line.rfind("command ", 0) == 0) {
            if (started)
                break;
            started = line == "command ImportPDMStubes";
            continue;
        }
        // The example names its file from the project's top folder.
        if (started && line.rfind("file \"", 0) == 0)
            line = "file \"" + std::string(TRM_SOURCE_DIR) + "/" + line.substr(6);
        if (started)
            actions << line << "\n";
    }
    ASSERT_TRUE(started);
    Script(actions.str());
    RunImportPdms(TRMVariant());
    EXPECT_EQ(RouteIds().GetSize(), 2);

    // A cancelled dialog imports nothing.
    Script("file cancel");
    RunImportPdms(TRMVariant());
    EXPECT_EQ(RouteIds().GetSize(), 2);
}

// A branch with a part whose value is no finite number, or beyond any pipe's size or coordinate
// (a tube whose length no double holds), is not imported: the person is told the branch, the part
// and the value, and the other branches are built.
TEST_F(PdmsBuild, BranchesWithValuesNoPipeCanHaveAreNamedAndNotBuilt) {
    const auto branch = [](const char* name, const char* endX, const char* d = "57") {
        return std::string("<Branch name=\"") + name +
               "\"><element type=\"TUBI\"><start X=\"0\" Y=\"0\" Z=\"0\"/><end X=\"10\" Y=\"0\" Z=\"0\"/>"
               "<dia d=\"57\"/><thk s=\"3\"/></element><element type=\"TUBI\"><start X=\"10\" Y=\"0\" Z=\"0\"/>"
               "<end X=\"" + endX + "\" Y=\"0\" Z=\"0\"/><dia d=\"" + d + "\"/><thk s=\"3\"/></element></Branch>";
    };
    const std::string path = TempDir() + "/values.xml";
    std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\"?><Pipe>" + branch("Huge", "1e400") +
                                                 branch("Far", "-1.7e308") + branch("Wide", "500", "2e9") +
                                                 branch("Good", "500") + "</Pipe>";
    const std::string named[] = {
        R"(The branch Huge was not imported: its part TUBI (element 2) has the value end X=\"1e400\", which is no finite number.)",
        R"(The branch Far was not imported: its part TUBI (element 2) has the value end X=\"-1.7e308\")",
        R"(The branch Wide was not imported: its part TUBI (element 2) has the value dia d=\"2e9\")"};
    Script("file \"" + path + "\"\nanswer \"" + named[0] + "\" ok\nanswer \"" + named[1] + "\" ok\nanswer \"" +
           named[2] + "\" ok");
    RunImportPdms(TRMVariant());
    const trmWorkIDArray ids = RouteIds();
    ASSERT_EQ(ids.GetSize(), 1);
    TmRouteManager route;
    TrmStringW name;
    LoadStored(ids.GetAt(0), route, name);
    EXPECT_EQ(trm::ToUtf8(name.GetString()), "Good");
}

// A bend whose radius or corner no pipe can have, or whose radius and corner do not fit its ends,
// a tube longer than any pipe, and a branch without a name refuse their branch in words, the
// value quoted as the file writes it; a value too small to tell from 0 reads as 0 and its branch
// is built.
TEST_F(PdmsBuild, BendsLengthsAndNamesNoPipeCanHaveRefuseTheirBranch) {
    const auto bend = [](const char* name, const char* radius, const char* cornerX = "1085.5") {
        return std::string("<Branch name=\"") + name +
               "\"><element type=\"TUBI\"><start X=\"0\" Y=\"0\" Z=\"0\"/><end X=\"1000\" Y=\"0\" Z=\"0\"/>"
               "<dia d=\"57\"/><thk s=\"3\"/></element><element type=\"BEND\"><start X=\"1000\" Y=\"0\" Z=\"0\"/>"
               "<end X=\"1085.5\" Y=\"85.5\" Z=\"0\"/><Pos X=\"" + cornerX + "\" Y=\"0\" Z=\"0\"/><dia d=\"57\"/>"
               "<thk s=\"3\"/><radi R=\"" + radius + "\"/></element></Branch>";
    };
    const auto tube = [](const char* name, const char* from, const char* to) {
        return std::string("<Branch name=\"") + name + "\"><element type=\"TUBI\"><start X=\"" + from + "\" Y=\"" +
               from + "\" Z=\"" + from + "\"/><end X=\"" + to + "\" Y=\"" + to + "\" Z=\"" + to +
               "\"/><dia d=\"57\"/><thk s=\"3\"/></element></Branch>";
    };
    const std::string path = TempDir() + "/bends.xml";
    std::ofstream(path, std::ios::binary)
        << "<?xml version=\"1.0\"?><Pipe>" + bend("Wide", "1.5e9") + bend("Flat", "0") + bend("Back", "-85.5") +
               bend("Far", "85.5", "1.000001e9") + bend("Loose", "1e9") + bend("Off", "85.5", "1200") + tube("Long", "-1e9", "1e9") + tube("", "1e400", "10") +
               "<Branch><element type=\"TUBI\"/></Branch>" + tube("Tiny", "1e-400", "10") + bend("Good", "85.5") +
               "</Pipe>";
    const std::string named[] = {
        R"(The branch Wide was not imported: its part BEND (element 2) has the value radi R=\"1.5e9\")",
        R"(The branch Flat was not imported: its part BEND (element 2) has the value radi R=\"0\", and a bend's radius must be greater than 0.)",
        R"(The branch Back was not imported: its part BEND (element 2) has the value radi R=\"-85.5\")",
        R"(The branch Far was not imported: its part BEND (element 2) has the value Pos X=\"1.000001e9\")",
        R"(The branch Loose was not imported: its part BEND (element 2) has the value radi R=\"1e9\", and no bend of that radius runs from its start to its end about its corner (Pos).)",
        R"(The branch Off was not imported: its part BEND (element 2) has the value radi R=\"85.5\", and no bend)",
        R"(The branch Long was not imported: its part TUBI (element 1) is 3464101615 long)",
        R"(The branch without a name was not imported)",
        R"(A branch without a name was not imported: its <Branch> element has no name attribute.)"};
    std::string script = "file \"" + path + "\"";
    for (const std::string& text : named)
        script += "\nanswer \"" + text + "\" ok";
    Script(script);
    RunImportPdms(TRMVariant());
    const trmWorkIDArray ids = RouteIds();
    std::vector<std::string> built;
    for (INT i = 0; i < ids.GetSize(); ++i) {
        TmRouteManager route;
        TrmStringW name;
        LoadStored(ids.GetAt(i), route, name);
        built.push_back(trm::ToUtf8(name.GetString()));
    }
    std::sort(built.begin(), built.end());
    EXPECT_EQ(built, (std::vector<std::string>{"Good", "Tiny"}));
}

// Sizes no part can have, a diameter or wall not above 0 or a wall that leaves no bore, refuse
// their branch in words naming the part and the value, as a value that is no number does; the
// sound branch beside them is built.
TEST_F(PdmsBuild, SizesNoPartCanHaveRefuseTheirBranch) {
    const struct {
        const char *name, *sizes, *shown;
    } cases[] = {
        {"NegDia", R"(<dia d="-57"/><thk s="3"/>)", R"(TUBI (element 2) has the value dia d=\"-57\", and a part's size)"},
        {"ZeroDia", R"(<dia d="0"/><thk s="3"/>)", R"(TUBI (element 2) has the value dia d=\"0\", and a part's size)"},
        {"ZeroWall", R"(<dia d="57"/><thk s="0"/>)", R"(TUBI (element 2) has the value thk s=\"0\", and a part's size)"},
        {"NegWall", R"(<dia d="57"/><thk s="-3"/>)", R"(TUBI (element 2) has the value thk s=\"-3\", and a part's size)"},
        {"Solid", R"(<dia d="57"/><thk s="100"/>)",
         R"(TUBI (element 2) has the value thk s=\"100\", and a wall must be under half the diameter (57).)"},
        {"Half", R"(<dia d="6"/><thk s="3"/>)", R"(TUBI (element 2) has the value thk s=\"3\", and a wall must be under half)"},
    };
    std::string file = "<?xml version=\"1.0\"?><Pipe>";
    std::string script = "file \"" + TempDir() + "/sizes.xml\"";
    for (const auto& c : cases) {
        file += std::string("<Branch name=\"") + c.name +
                "\"><element type=\"TUBI\"><start X=\"0\" Y=\"0\" Z=\"0\"/><end X=\"1000\" Y=\"0\" Z=\"0\"/>"
                "<dia d=\"57\"/><thk s=\"3\"/></element><element type=\"TUBI\"><start X=\"1000\" Y=\"0\" Z=\"0\"/>"
                "<end X=\"2000\" Y=\"0\" Z=\"0\"/>" + c.sizes + "</element></Branch>";
        script += std::string("\nanswer \"The branch ") + c.name + " was not imported: its part " + c.shown + "\" ok";
    }
    std::ofstream(TempDir() + "/sizes.xml", std::ios::binary)
        << file + "<Branch name=\"Good\"><element type=\"TUBI\"><start X=\"0\" Y=\"0\" Z=\"0\"/><end X=\"1000\" "
                  "Y=\"0\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/></element></Branch></Pipe>";
    Script(script);
    RunImportPdms(TRMVariant());
    const trmWorkIDArray ids = RouteIds();
    ASSERT_EQ(ids.GetSize(), 1);
    TmRouteManager route;
    TrmStringW name;
    LoadStored(ids.GetAt(0), route, name);
    EXPECT_EQ(trm::ToUtf8(name.GetString()), "Good");
}

// A file the import refuses is named to the person with the reason, and the document stays as
// it was: XML that breaks off (with the line of the fault) and XML of another kind.
TEST_F(PdmsBuild, RefusedFilesAreShownAndLeaveTheDocumentAlone) {
    const struct {
        const char* what;
        const char* xml;
        const char* shown;
    } cases[] = {
        {"malformed", "<?xml version=\"1.0\"?>\n<Pipe>\n<Branch name=\"B\">\n<element type=\"TUBI\">\n</Pipe>\n",
         "(line 5"},
        {"another kind", "<Pipes><Branch name=\"B\"/></Pipes>", "its document element is <Pipes>, not <Pipe>"},
        {"tags that differ, in a Russian session", "<Pipe>\n<Branch name=\"B\">\n</Pipe>\n",
         "\xD0\xB7\xD0\xB0\xD0\xBA\xD1\x80\xD1\x8B\xD0\xB2\xD0\xB0\xD1\x8E\xD1\x89\xD0\xB8\xD0\xB9 "
         "\xD1\x82\xD0\xB5\xD0\xB3"},  // "закрывающий тег"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool russian = std::string(c.what).find("Russian") != std::string::npos;
        trm::SetUiLanguage(russian ? 0x0419 : 0x0409);
        const std::string path = TempDir() + "/refused.xml";
        std::ofstream(path, std::ios::binary) << c.xml;
        const auto before = gpTmObjManager->counters();
        // "не импортирован"
        const std::string notImported = russian ? "\xD0\xBD\xD0\xB5 \xD0\xB8\xD0\xBC\xD0\xBF\xD0\xBE\xD1\x80\xD1\x82"
                                                  "\xD0\xB8\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB0\xD0\xBD"
                                                : "was not imported";
        Script("file \"" + path + "\"\nanswer \"" + notImported + "\" ok");
        RunImportPdms(TRMVariant());
        bool named = false;
        for (const std::string& event : trm::EventsOf("context"))
            named = named || (event.rfind("showMessage", 0) == 0 && event.find(c.shown) != std::string::npos);
        EXPECT_TRUE(named);
        EXPECT_EQ(gpTmObjManager->counters().created, before.created);
        EXPECT_EQ(gpTmObjManager->counters().appended, before.appended);
        EXPECT_EQ(RouteIds().GetSize(), 0);
    }
    trm::SetUiLanguage(0x0409);
}

// Every part of a branch comes in as written or the branch is refused in words: a part missing a
// child or a value of one, and a tube of no length, refuse their branch naming the part and what
// it lacks (in the session's language); a branch of mixed sizes is built at its first size and
// says so in the notification list; a branch that starts or ends with a bend is built, and the
// bend's length, which no tube takes, is named there.
TEST_F(PdmsBuild, IncompleteDegenerateAndMixedPartsAreRefusedOrSaid) {
    const auto tube = [](double x0, double x1, const std::string& end = "", const std::string& sizes = "") {
        return "<element type=\"TUBI\"><start X=\"" + std::to_string(x0) + "\" Y=\"0\" Z=\"0\"/>" +
               (end.empty() ? "<end X=\"" + std::to_string(x1) + "\" Y=\"0\" Z=\"0\"/>" : end) +
               (sizes.empty() ? std::string("<dia d=\"57\"/><thk s=\"3\"/>") : sizes) + "</element>";
    };
    // A quarter bend of radius 85.5 from (1000,0,0) up to (1085.5,85.5,0); `drop` leaves a child out.
    const auto bend = [](const std::string& drop = "") {
        std::string children = "<start X=\"1000\" Y=\"0\" Z=\"0\"/><end X=\"1085.5\" Y=\"85.5\" Z=\"0\"/>"
                               "<Pos X=\"1085.5\" Y=\"0\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/><radi R=\"85.5\"/>";
        if (!drop.empty()) {
            const size_t at = children.find("<" + drop + " ");
            children.erase(at, children.find("/>", at) + 2 - at);
        }
        return "<element type=\"BEND\">" + children + "</element>";
    };
    const std::string up = "<element type=\"TUBI\"><start X=\"1085.5\" Y=\"85.5\" Z=\"0\"/><end X=\"1085.5\" "
                           "Y=\"685.5\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/></element>";
    const struct {
        const char* name;
        std::string parts;
        const char* shown;  // the refusal; empty for a branch built
    } cases[] = {
        {"NoRadius", tube(0, 1000) + bend("radi") + up, "BEND (element 2) has no child <radi>"},
        {"NoCorner", tube(0, 1000) + bend("Pos") + up, "BEND (element 2) has no child <Pos>"},
        {"NoWallOfBend", tube(0, 1000) + bend("thk") + up, "BEND (element 2) has no child <thk>"},
        {"NoY", tube(0, 1000) + tube(1000, 0, "<end X=\"1600\" Z=\"0\"/>"),
         "TUBI (element 2) has its child <end> without the value Y"},
        {"NoWall", tube(0, 1000) + tube(1000, 1600, "", "<dia d=\"57\"/>"), "TUBI (element 2) has no child <thk>"},
        {"NoStart", "<element type=\"TUBI\"><end X=\"10\" Y=\"0\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/></element>",
         "TUBI (element 1) has no child <start>"},
        {"NoCapSize", tube(0, 1000) + "<element type=\"CAP\"><start X=\"1000\" Y=\"0\" Z=\"0\"/><end X=\"1010\" "
                                      "Y=\"0\" Z=\"0\"/></element>",
         "CAP (element 2) has no child <dia>"},
        // An element that does not say what part it is would leave its length out of the branch.
        {"NoType", "<element><start X=\"0\" Y=\"0\" Z=\"0\"/><end X=\"1000\" Y=\"0\" Z=\"0\"/></element>" +
                       tube(1000, 1600),
         "(element 1) has no attribute type"},
        {"BlankType", tube(0, 1000) + "<element type=\"\"><start X=\"1000\" Y=\"0\" Z=\"0\"/><end X=\"1600\" "
                                       "Y=\"0\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/></element>",
         "(element 2) has no attribute type"},
        {"Zero", tube(0, 1000) + tube(1000, 1000) + tube(1000, 1600),
         "TUBI (element 2) ends where it starts (1000, 0, 0), so it has no length."},
        {"Tiny", tube(0, 1000) + tube(1000, 0, "<end X=\"1000\" Y=\"1e-400\" Z=\"0\"/>") + tube(1000, 1600),
         "TUBI (element 2) ends where it starts"},
        {"Mixed", tube(0, 1000) + tube(1000, 1600, "", "<dia d=\"89\"/><thk s=\"4\"/>"), ""},
        {"BendFirst", bend() + up, ""},
        {"BendLast", tube(400, 1000) + bend(), ""},
        {"BendOnly", bend(), ""},
    };
    std::string file = "<?xml version=\"1.0\"?><Pipe>";
    std::string script = "file \"" + TempDir() + "/parts.xml\"";
    for (const auto& c : cases) {
        file += std::string("<Branch name=\"") + c.name + "\">" + c.parts + "</Branch>";
        if (*c.shown)
            script += std::string("\nanswer \"The branch ") + c.name + " was not imported: its part " + c.shown + "\" ok";
    }
    std::ofstream(TempDir() + "/parts.xml", std::ios::binary) << file + "</Pipe>";
    Script(script);
    RunImportPdms(TRMVariant());
    std::vector<std::string> built;
    const trmWorkIDArray ids = RouteIds();
    for (INT i = 0; i < ids.GetSize(); ++i) {
        TmRouteManager route;
        TrmStringW name;
        LoadStored(ids.GetAt(i), route, name);
        built.push_back(trm::ToUtf8(name.GetString()));
    }
    std::sort(built.begin(), built.end());
    EXPECT_EQ(built, (std::vector<std::string>{"BendFirst", "BendLast", "Mixed"}));
    std::vector<std::string> texts;
    for (const TmNotificationLine& line : gpTmNotificator->lines())
        texts.push_back(trm::ToUtf8(trm::View(line.text)));
    const auto said = [&](const std::string& text) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(said("The branch Mixed holds parts of more than one size (57 x 3 and 89 x 4); its route was built at 57 x 3 "
                     "throughout."));
    // A branch of a bend alone is no route, but its pipe is not lost without a word.
    EXPECT_TRUE(said("The branch BendOnly holds no tube, only 1 bend(s): it was not imported"));
    // The bend at either end: its quarter of radius 85.5, which no tube takes, is named.
    const std::string bendSaid =
        "the bend from (1000, 0, 0) to (1085.5, 85.5, 0), 134.303 long: it begins or ends its run, and a tube begins "
        "and ends straight";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), bendSaid), 2) << "BendFirst and BendLast";
}

// The numbers and points of an import's words are written as the session writes numbers: with a
// comma in Russian, and in full far from the origin (printf's 1.234e+06 named another point); the
// same file imported again in English says them with a point.
TEST_F(PdmsBuild, AnImportSaysItsNumbersAsTheSessionsLanguageWritesThem) {
    const auto tube = [](const std::string& from, const std::string& to, const std::string& sizes) {
        return "<element type=\"TUBI\"><start " + from + "/><end " + to + "/>" + sizes + "</element>";
    };
    const std::string small = "<dia d=\"57\"/><thk s=\"3.5\"/>";
    const std::string file =
        "<Pipe><Branch name=\"Mixed\">" +
        tube("X=\"0\" Y=\"0\" Z=\"0\"", "X=\"1000\" Y=\"0\" Z=\"0\"", small) +
        tube("X=\"1000\" Y=\"0\" Z=\"0\"", "X=\"1600\" Y=\"0\" Z=\"0\"", "<dia d=\"89.5\"/><thk s=\"4\"/>") +
        "</Branch><Branch name=\"Far\"><element type=\"BEND\"><start X=\"1234000\" Y=\"5000\" Z=\"0\"/>"
        "<end X=\"1234085.5\" Y=\"5085.5\" Z=\"0\"/><Pos X=\"1234085.5\" Y=\"5000\" Z=\"0\"/>" + small +
        "<radi R=\"85.5\"/></element>" +
        tube("X=\"1234085.5\" Y=\"5085.5\" Z=\"0\"", "X=\"1234085.5\" Y=\"5685.5\" Z=\"0\"", small) +
        "</Branch><Branch name=\"Zero\">" +
        tube("X=\"0\" Y=\"3000.25\" Z=\"0\"", "X=\"1000.5\" Y=\"3000.25\" Z=\"0\"", small) +
        tube("X=\"1000.5\" Y=\"3000.25\" Z=\"0\"", "X=\"1000.5\" Y=\"3000.25\" Z=\"0\"", small) +
        "</Branch></Pipe>";
    std::ofstream(TempDir() + "/numbers.xml", std::ios::binary) << file;
    const auto said = [](const std::string& text) {
        const auto& lines = gpTmNotificator->lines();
        return std::any_of(lines.begin(), lines.end(), [&](const TmNotificationLine& line) {
            return trm::ToUtf8(trm::View(line.text)).find(text) != std::string::npos;
        });
    };
    const struct {
        LANGID language;
        std::string zero, mixed, bend;
    } sessions[] = {
        {0x0419,
         "Ветвь Zero не импортирована: её деталь TUBI (элемент 2) кончается там же, где начинается (1000,5; "
         "3000,25; 0), и не имеет длины.",
         "(57 x 3,5 и 89,5 x 4); её трасса построена целиком с размером 57 x 3,5.",
         "гиб от (1234000; 5000; 0) до (1234085,5; 5085,5; 0), длина 134,303:"},
        {0x0409,
         "The branch Zero was not imported: its part TUBI (element 2) ends where it starts (1000.5, 3000.25, 0), so "
         "it has no length.",
         "(57 x 3.5 and 89.5 x 4); its route was built at 57 x 3.5 throughout.",
         "the bend from (1234000, 5000, 0) to (1234085.5, 5085.5, 0), 134.303 long:"},
    };
    for (const auto& session : sessions) {
        trm::SetUiLanguage(session.language);
        Script("file \"" + TempDir() + "/numbers.xml\"\nanswer \"" + session.zero + "\" ok");
        RunImportPdms(TRMVariant());
        EXPECT_TRUE(said(session.mixed)) << session.language;
        EXPECT_TRUE(said(session.bend)) << session.language;
    }
    trm::SetUiLanguage(0x0409);
}

// The same refusal of a part that lacks a child, in a Russian session.
TEST_F(PdmsBuild, AnIncompletePartIsRefusedInRussian) {
    trm::SetUiLanguage(0x0419);
    std::ofstream(TempDir() + "/ru.xml", std::ios::binary)
        << "<Pipe><Branch name=\"B\"><element type=\"TUBI\"><start X=\"0\" Y=\"0\" Z=\"0\"/><end X=\"10\" Y=\"0\" "
           "Z=\"0\"/><dia d=\"57\"/></element></Branch></Pipe>";
    // "Ветвь B не импортирована: у её детали TUBI (элемент 1) нет дочернего элемента <thk>"
    Script("file \"" + TempDir() + "/ru.xml\"\nanswer \"\xD0\x92\xD0\xB5\xD1\x82\xD0\xB2\xD1\x8C B \xD0\xBD\xD0\xB5 "
           "\xD0\xB8\xD0\xBC\xD0\xBF\xD0\xBE\xD1\x80\xD1\x82\xD0\xB8\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xB0: "
           "\xD1\x83 \xD0\xB5\xD1\x91 \xD0\xB4\xD0\xB5\xD1\x82\xD0\xB0\xD0\xBB\xD0\xB8 TUBI (\xD1\x8D\xD0\xBB\xD0\xB5"
           "\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82 1) \xD0\xBD\xD0\xB5\xD1\x82 \xD0\xB4\xD0\xBE\xD1\x87\xD0\xB5\xD1\x80\xD0"
           "\xBD\xD0\xB5\xD0\xB3\xD0\xBE \xD1\x8D\xD0\xBB\xD0\xB5\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82\xD0\xB0 <thk>\" ok");
    RunImportPdms(TRMVariant());
    trm::SetUiLanguage(0x0409);
    EXPECT_EQ(RouteIds().GetSize(), 0);
}

}  // namespace
