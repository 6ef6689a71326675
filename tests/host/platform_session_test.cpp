#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "otheruser.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/stream.h"
#include "trmhost/host.h"
#include "trmhost/platformsession.h"
#include "trmtest/fixture.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/userdriver.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using trm::host::HostOptions;
using Strings = std::vector<std::string>;

Strings gCalls;

void RecordCall(TRMVariant* argument) {
    gCalls.push_back(argument ? trm::ToUtf8(trm::View(argument->ToText())) : "(none)");
}

void AskAndRecord(TRMVariant*) {
    gCalls.push_back(gpTmContext->askUser(u"Continue?", 36) == IDYES ? "yes" : "no");
}

class PlatformSessionTest : public trm::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gCalls.clear();
    }

    int RunScript(const std::string& text, const std::string& document = "") {
        const std::string script = TempDir() + "/session.trms";
        std::ofstream(script) << text;
        return RunScriptFile(script, document);
    }
    int RunScriptFile(const std::string& script, const std::string& document, trm::HostIdentity kind = trm::kDwgHost,
                      trm::host::Language language = trm::host::Language::English) {
        HostOptions options;
        options.script = script;
        options.document = document;
        options.host = kind;
        options.language = language;
        options.check = m_check;
        return RunHost(options);
    }
    // The actions typed at the terminal.
    int RunTerminal(const std::string& typed, const std::string& document, trm::HostIdentity kind) {
        m_in.clear();
        m_in.str(typed);
        HostOptions options;
        options.document = document;
        options.host = kind;
        options.check = m_check;
        return RunHost(options);
    }
    // Whether the sessions check what the document's objects must be: on in every build.
    bool m_check = true;

    int RunHost(const HostOptions& options) {
        trm::host::Host host(options, m_in, m_out, m_err);
        trm::host::PlatformSession platform;
        platform.Attach(host);
        return host.Run();
    }

    // A script of the Inventor-type host that places a leader with a record "F" on no part.
    std::string LeaderScript() {
        const std::string script = TempDir() + "/leader.trms";
        std::ofstream(script) << "command Position\npick 10,10,0\nmove 40,25,0\npick 30,20,0\n"
                                 "dialog 3000\ncell 3004 0 5\nkey enter\nkey shift+f\nkey enter\nclose\nend\n";
        return script;
    }

    // The count of objects the document's file holds, as "objects" lists them.
    int ObjectsIn(const std::string& document, trm::HostIdentity kind) {
        const std::string script = TempDir() + "/count.trms";
        std::ofstream(script) << "command objects\n";
        EXPECT_EQ(RunScriptFile(script, document, kind), trm::host::kExitOk) << m_err.str();
        const Strings lines = EventsOf("objects");
        int count = -1;
        for (const std::string& line : lines)
            std::sscanf(line.c_str(), "the document holds %d objects", &count);
        return count;
    }

    static std::string Resource(const std::string& name) { return std::string(TRM_HOST_RESOURCES_DIR) + "/" + name; }

    // A copy of a resource in the test's folder, which the test may write.
    std::string CopyOf(const std::string& name) {
        const std::string copy = TempDir() + "/" + name;
        std::filesystem::copy_file(Resource(name), copy);
        std::filesystem::permissions(copy, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
        return copy;
    }

    static std::string FileText(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::istringstream m_in;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

TEST_F(PlatformSessionTest, ScriptCommandsRunTheRegisteredCommands) {
    gpTmContext->registerCommand(trmCmd(RecordCall, u"record", 0));
    gpTmContext->registerCommand(trmCmd(AskAndRecord, u"ask", 0));
    EXPECT_EQ(RunScript("command record\ncommand record 12\ncommand ask\nanswer \"Continue\" no\n"),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(gCalls, (Strings{"(none)", "12", "no"}));

    // A name nothing registers is found before anything plays.
    EXPECT_EQ(RunScript("command record\ncommand nosuch\n"), trm::host::kExitFailed);
    EXPECT_EQ(m_err.str(), "trmhost: line 2: unknown command \"nosuch\" (\"command help\" lists the commands)\n");
    EXPECT_EQ(gCalls.size(), 3u);
}

TEST_F(PlatformSessionTest, HelpListsTheCommandsOfHostAndPluginsAndTheActions) {
    EXPECT_EQ(RunScript("command help\n"), trm::host::kExitOk) << m_err.str();
    const std::string help = m_out.str();
    for (const char* expected : {"  insertPart KEY [X,Y,Z [XAXIS YAXIS]]\n", "  analysis NAME\n", "  route\n      registered by TrmPipe.dll (on the Inventor-type host only: --host inventor)\n",
                                 "  Specification\n      registered by Bomsheet.dll\n", "  pick object N|last|last-N",
                                 "  dialog ID|\"Caption\" ... end\n"})
        EXPECT_NE(help.find(expected), std::string::npos) << expected << " missing from\n" << help;
}

// A typed parameter value is read by the kind the parameter takes, whatever it held before and
// the blanks around it aside; a refusal names the kind and the range, cuts a long value, and the
// parameter keeps what it held. Each refusal fails its line.
TEST_F(PlatformSessionTest, AParameterValueIsReadByTheKindItTakes) {
    struct Case {
        std::string typed;
        std::string said;
    };
    const std::string takesSwitch = "(it takes 0 or 1 (true or false)): it keeps 0";
    const std::string longText(1000, 'x');
    const Case cases[] = {
        {"16007 \" 7 \"", "parameter 16007 is 7"},
        {"16022 \" 7 \"", "parameter 16022 is 7"},
        {"14154 2", "parameter 14154 is 2"},
        {"14154 2.5", "parameter 14154 is 2.5"},
        {"14155 abc", "parameter 14155 refused abc " + takesSwitch},
        {"14155 -5", "parameter 14155 refused -5 " + takesSwitch},
        {"14155 0.5", "parameter 14155 refused 0.5 " + takesSwitch},
        {"14155 1e999", "parameter 14155 refused 1e999 " + takesSwitch},
        {"14155 TRUE", "parameter 14155 is 1"},
        {"22604 0", "parameter 22604 is 0"},
        {"16003 0xFFFFFF", "parameter 16003 is 16777215"},
        {"5045 0xFF0000", "parameter 5045 is 16711680"},
        {"5045 -1", "parameter 5045 refused -1 (it takes a colour word from 0 to 4294967295 (or "
                    "hexadecimal, 0xFFFFFF)): it keeps 16711680"},
        {"5059 2", "parameter 5059 is 2"},
        {"5057 2", "parameter 5057 refused 2 (it is out of its range: it takes a whole number from 0 to 1): it keeps 0"},
        {"16022 0x10", "parameter 16022 refused 0x10 (it takes a whole number from 1 to 255): it keeps 7"},
        {"5051 " + longText, "parameter 5051 is " + longText.substr(0, 200) + "... (1000 characters)"},
        {"16022 " + std::string(1000, '9'), "parameter 16022 refused " + std::string(200, '9') +
                                                "... (1000 characters) (it takes a whole number from 1 to 255): it keeps 7"},
    };
    std::string script, failed;
    Strings said;
    for (const Case& c : cases) {
        script += "command setParameter " + c.typed + "\n";
        said.push_back(c.said);
        if (c.said.find(" refused ") != std::string::npos)
            failed += "trmhost: command \"setParameter\" failed: " + c.said + "\n";
    }
    EXPECT_EQ(RunScript(script), trm::host::kExitFailed);
    EXPECT_EQ(EventsOf("parameters"), said);
    EXPECT_EQ(m_err.str().rfind(failed, 0), 0u) << m_err.str();
}

TEST_F(PlatformSessionTest, AHostCommandThatRefusesItsArgumentsSaysWhatItNeeds) {
    EXPECT_EQ(RunScript("command analysis\n"), trm::host::kExitFailed);
    const std::string error = m_err.str();
    EXPECT_EQ(error.rfind("trmhost: command \"analysis\" failed: its arguments are not what it takes (analysis NAME): "
                          "analysis needs the name of a gear analysis: \"", 0),
              0u)
        << error;

    // In Russian every word of it is Russian, the names of the analyses in that language.
    const std::string script = TempDir() + "/noname.trms";
    std::ofstream(script) << "command analysis\n";
    m_err.str("");
    EXPECT_EQ(RunScriptFile(script, "", trm::kDwgHost, trm::host::Language::Russian), trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("analysis нужно: название расчёта зубчатой передачи: \"Расчёт на прочность "
                               "одноступенчатой конической зубчатой передачи\""),
              std::string::npos)
        << m_err.str();
}

// Every calculator of the catalogue starts by its name in the session's language: the spur
// calculators, registered without one, by the kind of analysis they give. The refusal lists
// every name; a part of a name is no name, and a name with a word past it is refused too.
TEST_F(PlatformSessionTest, EveryAnalysisStartsByItsNameInTheSessionsLanguage) {
    for (const char* typed : {"\"One-stage spur gear transmission analysis\" 2", "44F3F69FF83E4F54 spur"}) {
        m_err.str("");
        EXPECT_EQ(RunScript(std::string("command analysis ") + typed + "\n", TempDir() + "/extra.tdoc"),
                  trm::host::kExitFailed)
            << typed;
        EXPECT_NE(m_err.str().find("its arguments are not what it takes (analysis NAME)"), std::string::npos)
            << typed << "\n" << m_err.str();
    }
    m_err.str("");
    EXPECT_EQ(RunScript("command analysis \"Spur\"\n"), trm::host::kExitFailed);
    for (const char* name : {"One-stage bevel gear transmission strength analysis",
                             "One-stage bevel gear transmission geometric analysis",
                             "One-stage spur gear transmission analysis",
                             "Validation test analysis by strength of one-stage spur gear transmission"})
        EXPECT_NE(m_err.str().find(std::string("\"") + name + "\""), std::string::npos) << name << "\n" << m_err.str();
    const struct {
        trm::host::Language language;
        const char* name;
        int dialog;
    } cases[] = {
        {trm::host::Language::English, "One-stage spur gear transmission analysis", 211},
        {trm::host::Language::English, "Validation test analysis by strength of one-stage spur gear transmission", 213},
        {trm::host::Language::Russian, "Расчёт одноступенчатой цилиндрической зубчатой передачи", 211},
        {trm::host::Language::Russian, "Расчёт на прочность одноступенчатой конической зубчатой передачи", 193},
        // As a person types them: any case, blanks to spare, "е" for "ё", the id in small letters.
        {trm::host::Language::English, "  one-stage SPUR gear   transmission analysis ", 211},
        {trm::host::Language::English, "52ddafc1e7d12e47", 213},
        {trm::host::Language::Russian, "расчет на прочность одноступенчатой КОНИЧЕСКОЙ зубчатой передачи", 193},
    };
    for (const auto& c : cases) {
        const std::string script = TempDir() + "/named.trms";
        std::ofstream(script) << "command analysis \"" << c.name << "\"\ndialog " << c.dialog << "\n  click cancel\nend\n";
        m_err.str("");
        EXPECT_EQ(RunScriptFile(script, TempDir() + "/named.tdoc", trm::kDwgHost, c.language), trm::host::kExitOk)
            << c.name << "\n" << m_err.str();
    }
    // Without a document to keep it, an analysis is refused before its dialogs are filled.
    m_err.str("");
    EXPECT_EQ(RunScript("command analysis 44F3F69FF83E4F54\n"), trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("command \"analysis\" failed: it needs a document, and none is open"), std::string::npos)
        << m_err.str();
    EXPECT_EQ(m_err.str().find("unanswered"), std::string::npos) << m_err.str();
}

void RecordLastAngleLength(TRMVariant*) {
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    auto* part = document ? dynamic_cast<ITmIfaceEB98CA4F*>(document->objectByNumber(-1)) : nullptr;
    TmParamItem item;
    gCalls.push_back(part && part->parameters.Find(u"rLE1", item) ? std::to_string(item.number) : "none");
}

// The verbs of a person's mouse: a property set in the host's list reaches the part; a grip
// the part does not answer and an object the document lacks fail their commands.
TEST_F(PlatformSessionTest, PropertyAndGripVerbsReachTheObject) {
    gpTmContext->registerCommand(trmCmd(RecordLastAngleLength, u"record", 0));
    const std::string path = TempDir() + "/parts.tdoc";
    EXPECT_EQ(RunScript("command insertPart 19075000000001.0 0,0,0\ncommand property last rLE1 25\ncommand record\n",
                        path),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(gCalls, (Strings{"25.000000"}));
    m_err.str("");
    EXPECT_EQ(RunScript("command grip last 0 1,0,0\n", path), trm::host::kExitFailed);
    EXPECT_EQ(m_err.str(), "trmhost: command \"grip\" failed: \"0\" is out of range: the object has no grips\n"
                           "trmhost: the document was not saved: line 1 failed\n");
    m_err.str("");
    EXPECT_EQ(RunScript("command property last-5 rLE1 1\n", path), trm::host::kExitFailed);
    EXPECT_EQ(m_err.str(), "trmhost: command \"property\" failed: \"last-5\" is not an object of the document (a number, "
                           "last or last-N; \"command objects\" lists them)\n"
                           "trmhost: the document was not saved: line 1 failed\n");
}

TEST_F(PlatformSessionTest, TheDocumentIsOpenedAtTheStartAndSavedAtTheEnd) {
    const std::string path = TempDir() + "/work.tdoc";
    EXPECT_EQ(RunScript("clock +1\n", path), trm::host::kExitOk) << m_err.str();
    ASSERT_TRUE(std::filesystem::exists(path));
    const std::string saved = FileText(path);

    // The saved file opens again and is written back as it was read.
    EXPECT_EQ(RunScript("clock +1\n", path), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(FileText(path), saved);

    // The document is closed before the plug-ins whose objects it holds are unloaded.
    EXPECT_EQ(gpTmDocManager->documentCount(), 0);

    // A failed session leaves the file alone.
    EXPECT_EQ(RunScript("command nosuch\n", path + ".new"), trm::host::kExitFailed);
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

void RecordDesignation(TRMVariant*) {
    TRMVariant value;
    gpTmDocManager->getActiveDocument()->getProperty(u"Designation", value);
    gCalls.push_back(trm::ToUtf8(trm::View(value.ToText())));
}

// A document property typed in one session is the document's when it is opened again.
TEST_F(PlatformSessionTest, ADocumentPropertyIsKeptWithTheDocument) {
    gpTmContext->registerCommand(trmCmd(RecordDesignation, u"record", 0));
    const std::string path = TempDir() + "/titled.tdoc";
    EXPECT_EQ(RunScript("command documentProperty Designation \"АБВГ.001 СБ\"\n", path), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(RunScript("command record\n", path), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(gCalls, (Strings{"АБВГ.001 СБ"}));
    EXPECT_EQ(RunScript("command documentProperty Designation\n", path), trm::host::kExitFailed);
}

// The file-link examples as the demo plays them (DWG-type host), from a folder where their
// pictures go: a leader's record linked to a drawing with a sheet format, the drawing deleted,
// and the next edit of the leader asked to break the link, after which it asks no more.
TEST_F(PlatformSessionTest, TheLinkExamplesAskToBreakTheLinkOfADeletedDrawing) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::create_directories(TempDir() + "/build/demo");
    std::filesystem::current_path(TempDir());
    // The link script chooses the drawing by its name beside the document.
    const std::string shaft = TempDir() + "/shaft.trmdoc", links = TempDir() + "/links.trmdoc";
    const std::string examples = TRM_EXAMPLES_DIR;
    EXPECT_EQ(RunScriptFile(LeaderScript(), links, trm::kInventorHost), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(RunScriptFile(examples + "/shaftsheet.trms", shaft), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(RunScriptFile(examples + "/speclink.trms", links), trm::host::kExitOk) << m_err.str();
    std::filesystem::remove(shaft);
    EXPECT_EQ(RunScriptFile(examples + "/speclinkbroken.trms", links), trm::host::kExitOk) << m_err.str();
    m_err.str("");
    EXPECT_EQ(RunScriptFile(examples + "/speclinkbroken.trms", links), trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("dialog 27738: nothing waits for this action"), std::string::npos) << m_err.str();
    std::filesystem::current_path(before);
}

// The erased-part example as the demo plays it (DWG-type host): the part added to a leader is
// erased, the next edit asks to remove its record, and the leader is left with its own item.
TEST_F(PlatformSessionTest, TheLostPartExampleRemovesTheRecordOfAnErasedPart) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::create_directories(TempDir() + "/build/demo");
    std::filesystem::current_path(TempDir());
    const std::string lost = TempDir() + "/lost.trmdoc";
    EXPECT_EQ(RunScriptFile(LeaderScript(), lost, trm::kInventorHost), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(RunScriptFile(std::string(TRM_EXAMPLES_DIR) + "/speclost.trms", lost), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(RunScript("property last\n", lost), trm::host::kExitOk) << m_err.str();
    Strings items;
    for (const std::string& line : EventsOf("properties")) {
        if (line.find("TmPropLeaderPos") != std::string::npos)
            items.push_back(line);
    }
    EXPECT_EQ(items.size(), 1u) << "the leader keeps its own item only";
    std::filesystem::current_path(before);
}

TEST_F(PlatformSessionTest, AFileThatIsNoDocumentIsRefusedAndKept) {
    const std::string path = TempDir() + "/broken.tdoc";
    std::ofstream(path, std::ios::binary) << "not a document";
    gpTmContext->registerCommand(trmCmd(RecordCall, u"record", 0));
    EXPECT_EQ(RunScript("command record\n", path), trm::host::kExitFailed);
    EXPECT_EQ(m_err.str(), "trmhost: " + path + " is not a document of this program\n");
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(FileText(path), "not a document");
}

// A folder, or a document cut short, is refused in words that say what is wrong with it; the
// file stays as it was.
TEST_F(PlatformSessionTest, AFolderOrACutDocumentIsRefusedInWords) {
    const std::string folder = TempDir() + "/folder.tdoc";
    std::filesystem::create_directory(folder);
    EXPECT_EQ(RunScript("clock +1\n", folder), trm::host::kExitFailed);
    EXPECT_EQ(m_err.str(), "trmhost: cannot open the document " + folder + ": it is a folder, not a document\n");

    const std::string path = TempDir() + "/whole.tdoc";
    gpTmContext->registerCommand(trmCmd(RecordCall, u"record", 0));
    ASSERT_EQ(RunScript("command record \"a record\"\n", path), trm::host::kExitOk) << m_err.str();
    const std::string whole = FileText(path);
    const std::string cut = whole.substr(0, whole.size() / 2);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << cut;
    m_err.str("");
    EXPECT_EQ(RunScript("clock +1\n", path), trm::host::kExitFailed);
    EXPECT_EQ(m_err.str(), "trmhost: cannot open the document " + path +
                               ": it is cut short or damaged, or no document of this program at all (a text, say)\n");
    EXPECT_EQ(FileText(path), cut);
    // A short text is no whole document either, and is said so in words alone.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "hi\n";
    m_err.str("");
    EXPECT_EQ(RunScript("clock +1\n", path), trm::host::kExitFailed);
    EXPECT_EQ(m_err.str().find("0x"), std::string::npos) << m_err.str();

    // Streams refuse a folder too, whoever asks.
    TObjPtr<ITrmStream> stream;
    EXPECT_EQ(trmCreateFileStream(&stream.p, trm::FromUtf8(folder).c_str(), kTrmFileRead),
              HRESULT_FROM_WIN32(ERROR_DIRECTORY));
}

TEST_F(PlatformSessionTest, InsertPartPlacesALibraryPart) {
    ITmDocument* document = gpTmDocManager->newDocument();
    ASSERT_NE(document, nullptr);
    // The two-cone angle of the catalogue at (0, 5, 0).
    EXPECT_EQ(RunScript("command insertPart 19075000000001.0 0,5,0\n"), trm::host::kExitOk) << m_err.str();
    ASSERT_EQ(document->objectCount(), 1);
    auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document->findObject(document->objectIds().GetData()[0]));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->name, u"2ExtCone");
    EXPECT_TRUE(part->origin.isEqualTo(TmGePoint3d(0, 5, 0)));

    for (const char* bad : {"command insertPart\n", "command insertPart 1.5\n", "command insertPart 19075000000001.0 x\n",
                            "command insertPart 19075000000001.0 0,0,0 0,0,1\n",
                            "command insertPart 19075000000001.0 0,0,0 0,0,1 0,1,1\n",
                            "command insertPart 19075000000001.0 0,0,0 0,0,0 0,1,0\n"})
        EXPECT_EQ(RunScript(bad), trm::host::kExitFailed) << bad;
    EXPECT_EQ(document->objectCount(), 1);
}

// The width and height a PNG file declares in its header; 0 by 0 for a file that is none.
std::pair<int, int> PngSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return {0, 0};
    auto number = [&bytes](std::size_t at) {
        int value = 0;
        for (std::size_t i = at; i < at + 4; ++i)
            value = value * 256 + static_cast<unsigned char>(bytes[i]);
        return value;
    };
    return {number(16), number(20)};
}

// The object appended last is drawn in the view asked for (by default the sheet, at its own
// scale): a part lying in the XY plane is tall seen from above and flat seen from the front.
TEST_F(PlatformSessionTest, ThePictureOfTheLastObjectIsTakenInItsView) {
    const std::string parts = TempDir() + "/lastview.tdoc";
    ASSERT_EQ(RunScript("command insertPart 19075000000001.0 0,0,0\n", parts), trm::host::kExitOk) << m_err.str();
    std::map<std::string, std::pair<int, int>> sizes;
    for (const char* view : {"", "plan", "front", "iso"}) {
        const std::string picture = TempDir() + "/last" + view + ".png";
        ASSERT_EQ(RunScript("command drawingPicture \"" + picture + "\" last " + view + "\n", parts), trm::host::kExitOk)
            << view << ": " << m_err.str();
        sizes[view] = PngSize(picture);
        EXPECT_GT(sizes[view].first, 0) << view;
    }
    EXPECT_LT(sizes["front"].second, sizes["plan"].second / 2) << "seen from the front the part is flat";
    EXPECT_NE(sizes["iso"], sizes["plan"]);
    EXPECT_LT(sizes[""].first, sizes["plan"].first) << "by default the sheet, at its scale";
    // A view it does not know is named in the session's language, with the views it knows.
    const std::string script = TempDir() + "/viewru.trms";
    std::ofstream(script) << "command drawingPicture \"" << TempDir() << "/ru.png\" last top\n";
    m_err.str("");
    EXPECT_EQ(RunScriptFile(script, parts, trm::kDwgHost, trm::host::Language::Russian), trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("\"top\" — ни last, ни вид: sheet, plan, front, side или iso"), std::string::npos)
        << m_err.str();
    // What the command takes is said whole in the session's language.
    std::ofstream(script) << "command drawingPicture\n";
    m_err.str("");
    EXPECT_EQ(RunScriptFile(script, parts, trm::kDwgHost, trm::host::Language::Russian), trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find(": drawingPicture нужен файл PNG для записи, затем last, чтобы нарисовать только последний "
                               "объект, затем вид: sheet, plan, front, side или iso\n"),
              std::string::npos)
        << m_err.str();
    EXPECT_EQ(m_err.str().find("the PNG"), std::string::npos) << m_err.str();
}

// The element's work points (its ports: WP1 at its origin looking along -X, WP2 at (20,20,0)
// looking along +Y) go with the part to where it is put and turn with it.
TEST_F(PlatformSessionTest, AnInsertedPartTakesItsPortsAlong) {
    ITmDocument* document = gpTmDocManager->newDocument();
    ASSERT_NE(document, nullptr);
    struct Case {
        const char* script;
        TmGePoint3d wp1, wp2;
        TmGeVector3d dir1, dir2;
    };
    const Case cases[] = {
        {"command insertPart 19075000000001.0 0,0,50\n", TmGePoint3d(0, 0, 50), TmGePoint3d(20, 20, 50),
         TmGeVector3d(-1, 0, 0), TmGeVector3d(0, 1, 0)},
        {"command insertPart 19075000000001.0 0,600,0 0,0,-2 0,1,0\n", TmGePoint3d(0, 600, 0),
         TmGePoint3d(0, 620, -20), TmGeVector3d(0, 0, 1), TmGeVector3d(0, 1, 0)},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RunScript(c.script), trm::host::kExitOk) << c.script << m_err.str();
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document->objectAt(document->objectCount() - 1));
        ASSERT_NE(part, nullptr) << c.script;
        TmParamItem wp1, wp2;
        ASSERT_TRUE(part->parameters.Find(u"WP1", wp1) && part->parameters.Find(u"WP2", wp2)) << c.script;
        EXPECT_TRUE(wp1.point.isEqualTo(c.wp1)) << c.script << wp1.point.x << "," << wp1.point.y << "," << wp1.point.z;
        EXPECT_TRUE(wp2.point.isEqualTo(c.wp2)) << c.script << wp2.point.x << "," << wp2.point.y << "," << wp2.point.z;
        EXPECT_TRUE(wp1.vector.isEqualTo(c.dir1)) << c.script;
        EXPECT_TRUE(wp2.vector.isEqualTo(c.dir2)) << c.script;
        EXPECT_TRUE(part->origin.isEqualTo(c.wp1)) << c.script;
    }
}

// A command typed into a prompt of a command at the terminal is not run behind it, which would
// drop the command waiting there: it is said to be no answer and the prompt asks again. Escape
// at the drawing-table export's place prompt then cancels the export whole: no half-made table
// is left, and the export is no step of the undo.
TEST_F(PlatformSessionTest, ALineThatIsNoAnswerToAPromptIsRefusedAndTheCommandWaits) {
    const std::string document = TempDir() + "/prompt.trmdoc";
    const std::string typed = "command insertPart 19075000000001.0 0,0,0\n"
                              "command specexport 0 19075000000012.0 19075000000013.0 place\n"
                              "command erase 1\n"
                              "esc\n"
                              "command objects\n"
                              "command undo\n"
                              "command objects\n";
    RunTerminal(typed, document, trm::kDwgHost);
    EXPECT_NE(m_out.str().find("\"command erase 1\" is no answer to the monitor input"), std::string::npos) << m_out.str();
    EXPECT_EQ(EventsOf("objects"), (Strings{"the document holds 1 objects", "  1 2ExtCone", "the document holds 0 objects"}));
}

// A person at the terminal places two parts and mistypes an erase in between: the mistake is
// reported, the session goes on, and the document keeps both parts.
TEST_F(PlatformSessionTest, AMistakeAtTheTerminalCostsNoWork) {
    const std::string document = CopyOf("hostdocument-route-small.trmdoc");
    const int before = ObjectsIn(document, trm::kInventorHost);
    std::ifstream typed(Resource("trmhost-terminal-one-mistake.txt"));
    std::ostringstream text;
    text << typed.rdbuf();
    m_err.str("");
    EXPECT_EQ(RunTerminal(text.str(), document, trm::kInventorHost), trm::host::kExitFailed);
    EXPECT_EQ(m_err.str(), "trmhost: command \"erase\" failed: \"99\" is not an object of the document (a number, "
                           "last or last-N; \"command objects\" lists them)\n");
    EXPECT_EQ(ObjectsIn(document, trm::kInventorHost), before + 2);
}

// At the terminal a command that fails after it changed the document leaves it as it was.
TEST_F(PlatformSessionTest, AFailedCommandAtTheTerminalIsUndone) {
    gpTmContext->registerCommand(trmCmd(
        [](TRMVariant*) {
            gpTmDocManager->getActiveDocument()->setProperty(u"Designation", TRMVariant(u"half done"));
            trm::GetUserDriver().ReportFailure("the command broke half way");
        },
        u"halfway", 0));
    gpTmContext->registerCommand(trmCmd(RecordDesignation, u"record", 0));
    const std::string document = TempDir() + "/undone.tdoc";
    EXPECT_EQ(RunTerminal("command documentProperty Designation kept\ncommand halfway\ncommand record\n", document,
                          trm::kDwgHost),
              trm::host::kExitFailed);
    EXPECT_EQ(gCalls, Strings{"kept"});
}

// A mistyped erase at the terminal leaves the host's undo with the erase before it: the person
// takes that back as if the mistake had not been typed.
TEST_F(PlatformSessionTest, AMistakeAtTheTerminalKeepsTheUndoOfTheCommandBefore) {
    const std::string document = TempDir() + "/undo.tdoc";
    EXPECT_EQ(RunTerminal("command insertPart 19075000000001.0 0,0,0\n"
                          "command insertPart 19075000000001.0 0,500,0\n"
                          "command erase 1\n"
                          "command erase 99\n"
                          "command undo\n",
                          document, trm::kDwgHost),
              trm::host::kExitFailed);
    EXPECT_EQ(ObjectsIn(document, trm::kDwgHost), 2);
}

// A hang-up or a termination ends the session as the end of its input does: at the terminal the
// document keeps what was done before it and is saved; a script, all or nothing, stops there and
// leaves the document unsaved. Either way it is said, and the exit status is not 0.
TEST_F(PlatformSessionTest, ASignalEndsTheSessionAndKeepsTheWork) {
    gpTmContext->registerCommand(trmCmd([](TRMVariant*) { std::raise(SIGHUP); }, u"hangup", 0));
    gpTmContext->registerCommand(trmCmd([](TRMVariant*) { std::raise(SIGTERM); }, u"terminate", 0));
    const std::string place = "command insertPart 19075000000001.0 0,0,0\n";
    struct Case {
        std::string signal;
        bool typed;
        std::string said;
        int objects;  // in the file afterwards; -1: no file
    };
    const Case cases[] = {
        {"hangup", true, "trmhost: SIGHUP ends the session; the document keeps what was done\n", 1},
        {"terminate", true, "trmhost: SIGTERM ends the session; the document keeps what was done\n", 1},
        {"terminate", false,
         "trmhost: SIGTERM stopped the script after line 2\n"
         "trmhost: the document was not saved: the script was stopped by SIGTERM\n",
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal + (c.typed ? " typed" : " in a script"));
        const std::string document = TempDir() + "/signal.trmdoc";
        std::filesystem::remove(document);
        const std::string actions = place + "command " + c.signal + "\n" + place;
        m_err.str("");
        EXPECT_EQ(c.typed ? RunTerminal(actions, document, trm::kDwgHost) : RunScript(actions, document),
                  trm::host::kExitFailed);
        EXPECT_EQ(m_err.str(), "trmhost: a new document " + document + " is made\n" + c.said);
        if (c.objects < 0)
            EXPECT_FALSE(std::filesystem::exists(document));
        else
            EXPECT_EQ(ObjectsIn(document, trm::kDwgHost), c.objects);
    }
}

// The platform's document manager, except that its save is interrupted: the person presses
// Ctrl+C again and the system terminates the process while the file is being written.
class SignalledSave final : public ITmDocManager {
public:
    explicit SignalledSave(ITmDocManager& inner) : m_inner(inner) {}
    ITmDocument* getActiveDocument() override { return m_inner.getActiveDocument(); }
    ITmDocument* getCurrentDocument() override { return m_inner.getCurrentDocument(); }
    ITmDocument* getDocument() override { return m_inner.getDocument(); }
    ITmDocument* getDocumentOf(const trmWorkID& id) override { return m_inner.getDocumentOf(id); }
    HRESULT openDocument(ITmDocument** out, LPCWSTR path, INT reserved, INT activate) override {
        return m_inner.openDocument(out, path, reserved, activate);
    }
    HRESULT chooseFile(TrmStringW& path, const TmChooseFileOptions& options) override {
        return m_inner.chooseFile(path, options);
    }
    ITmDocument* newDocument() override { return m_inner.newDocument(); }
    HRESULT claimFile(ITmDocument* document, LPCWSTR path) override { return m_inner.claimFile(document, path); }
    HRESULT saveDocument(ITmDocument* document, LPCWSTR path) override {
        std::raise(SIGINT);
        std::raise(SIGTERM);
        return m_inner.saveDocument(document, path);
    }
    HRESULT closeDocument(ITmDocument* document) override { return m_inner.closeDocument(document); }
    void setActiveDocument(ITmDocument* document) override { m_inner.setActiveDocument(document); }
    INT documentCount() override { return m_inner.documentCount(); }
    ITmDocument* documentAt(INT index) override { return m_inner.documentAt(index); }

private:
    ITmDocManager& m_inner;
};

// Signals that come while the session's end saves the document wait for the save: the work is
// written whole, and the session ends as for the one signal that ended it.
TEST_F(PlatformSessionTest, SignalsDuringTheEndingSaveDoNotLoseTheWork) {
    gpTmContext->registerCommand(trmCmd([](TRMVariant*) { std::raise(SIGTERM); }, u"terminate", 0));
    const std::string document = TempDir() + "/signalled.trmdoc";
    ITmDocManager* platform = gpTmDocManager;
    SignalledSave signalled(*platform);
    gpTmDocManager = &signalled;
    const int exit = RunTerminal("command insertPart 19075000000001.0 0,0,0\ncommand terminate\n", document,
                                 trm::kDwgHost);
    gpTmDocManager = platform;
    EXPECT_EQ(exit, trm::host::kExitFailed);
    EXPECT_FALSE(std::filesystem::exists(document + ".partial"));
    EXPECT_EQ(ObjectsIn(document, trm::kDwgHost), 1);
}

// A name as long as the folder takes is saved, made new, saved again and reached through a short
// link: the save writes beside it under a name the folder can take.
TEST_F(PlatformSessionTest, ADocumentOfTheLongestNameIsSaved) {
    const long longest = pathconf(TempDir().c_str(), _PC_NAME_MAX);
    if (longest <= 0 || longest > 1000)
        GTEST_SKIP() << "the folder takes names of any length";
    const std::string name = std::string(static_cast<std::size_t>(longest) - 7, 'n') + ".trmdoc";
    const std::string document = TempDir() + "/" + name;
    const std::string link = TempDir() + "/short.trmdoc";
    std::filesystem::create_symlink(name, link);
    const std::string place = "command insertPart 19075000000001.0 0,0,0\n";
    EXPECT_EQ(RunScript(place, document), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(RunScript(place, document), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(RunScript(place, link), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(ObjectsIn(document, trm::kDwgHost), 3);
    // Nothing is left beside it.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TempDir()))
        files += entry.path().filename().string().find("partial") != std::string::npos;
    EXPECT_EQ(files, 0u);
}

// A script is all or nothing: a failed line, its own or one of a script it plays, leaves the
// document unsaved, and trmhost says which line it was.
TEST_F(PlatformSessionTest, AFailedScriptSaysTheDocumentWasNotSaved) {
    const std::string inner = TempDir() + "/inner.trms";
    std::ofstream(inner) << "command objects\ncommand sheetFormat A9\n";
    struct Case {
        std::string script;
        std::string last;
    };
    const Case cases[] = {
        {"command insertPart 19075000000001.0 0,0,0\ncommand erase 99\ncommand objects\n",
         "trmhost: the document was not saved: line 2 failed\n"},
        {"command objects\nplay \"inner.trms\"\n", "trmhost: the document was not saved: line 2 of " + inner + " failed\n"},
        // Found before anything plays: the document is not even opened.
        {"command objects\ncommand nosuch\n", "trmhost: line 2: unknown command \"nosuch\" (\"command help\" lists the commands)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        m_err.str("");
        const std::string document = TempDir() + "/unsaved.tdoc";
        EXPECT_EQ(RunScript(c.script, document), trm::host::kExitFailed);
        const std::string error = m_err.str();
        EXPECT_EQ(error.substr(error.size() - std::min(error.size(), c.last.size())), c.last) << error;
        EXPECT_FALSE(std::filesystem::exists(document));
    }
}

// The file of --doc is looked at before anything runs: a new one is said to be made, and one
// that cannot be a document, or a new one that could not be saved where it is named, is
// refused with the reason.
TEST_F(PlatformSessionTest, TheDocumentFileIsLookedAtBeforeAnythingRuns) {
    gpTmContext->registerCommand(trmCmd(RecordCall, u"record", 0));
    const std::string fifo = TempDir() + "/pipe.trmdoc";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string locked = TempDir() + "/locked";
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::string plain = TempDir() + "/notes.txt";
    std::ofstream(plain) << "notes";
    const std::string dangling = TempDir() + "/dangling.trmdoc";
    std::filesystem::create_symlink("gone/work.trmdoc", dangling);
    struct Case {
        std::string document;
        std::string error;
    };
    std::vector<Case> cases = {
        {TempDir() + "/none/work.trmdoc",
         "trmhost: cannot make the new document " + TempDir() + "/none/work.trmdoc: its folder " + TempDir() +
             "/none does not exist\n"},
        {fifo, "trmhost: cannot open the document " + fifo + ": it is a pipe or a device, not a document\n"},
        // A file named as the folder, as when the script is typed where the document goes.
        {plain + "/work.trmdoc", "trmhost: cannot make the new document " + plain + "/work.trmdoc: " + plain +
                                     " is a file, not a folder\n"},
        {"/dev/null", "trmhost: cannot open the document /dev/null: it is a pipe or a device, not a document\n"},
        // A link to a file in a folder that does not exist: the document would be made there.
        {dangling, "trmhost: cannot make the new document " + dangling + ": its folder " + TempDir() +
                       "/gone does not exist\n"},
    };
    // The mode is read as the save reads it: a superuser's session is refused at the start too,
    // not only once the work is done.
    cases.push_back({locked + "/work.trmdoc", "trmhost: cannot make the new document " + locked +
                                                  "/work.trmdoc: its folder " + locked + " cannot be written\n"});
    // A name the folder cannot take.
    const long longest = pathconf(TempDir().c_str(), _PC_NAME_MAX);
    const std::string tooLong = TempDir() + "/" + std::string(300, 'n') + ".trmdoc";
    if (longest > 0 && longest < 300)
        cases.push_back({tooLong, "trmhost: cannot make the new document " + tooLong +
                                      ": its file name is too long (307 bytes; this folder takes at most " +
                                      std::to_string(longest) + ")\n"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        m_err.str("");
        EXPECT_EQ(RunScript("command record\n", c.document), trm::host::kExitFailed);
        EXPECT_EQ(m_err.str(), c.error);
    }
    EXPECT_TRUE(gCalls.empty());

    const std::string fresh = TempDir() + "/fresh.trmdoc";
    m_err.str("");
    EXPECT_EQ(RunScript("command record\n", fresh), trm::host::kExitOk);
    EXPECT_EQ(m_err.str(), "trmhost: a new document " + fresh + " is made\n");
    EXPECT_TRUE(std::filesystem::exists(fresh));

    // A link to a file not yet there is a new document too, made where the link points.
    const std::string linked = TempDir() + "/linked.trmdoc";
    std::filesystem::create_symlink("fresh-target.trmdoc", linked);
    m_err.str("");
    EXPECT_EQ(RunScript("command record\n", linked), trm::host::kExitOk);
    EXPECT_EQ(m_err.str(), "trmhost: a new document " + linked + " is made\n");
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/fresh-target.trmdoc"));
}

// Another program's file is told by the document's own mark, not by what its first bytes would
// be as a version or a length: a ZIP package, a PNG picture.
TEST_F(PlatformSessionTest, AnotherProgramsFileIsNotADocumentOfThisProgram) {
    const std::string png = TempDir() + "/picture.trmdoc";
    static const char kPngStart[] = "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0";
    std::ofstream(png, std::ios::binary) << std::string(kPngStart, sizeof kPngStart - 1);
    for (const std::string& document : {CopyOf("hostdocument-zip-archive.trmdoc"), png}) {
        SCOPED_TRACE(document);
        const std::string bytes = FileText(document);
        m_err.str("");
        EXPECT_EQ(RunScript("clock +1\n", document), trm::host::kExitFailed);
        EXPECT_EQ(m_err.str(), "trmhost: " + document + " is not a document of this program\n");
        EXPECT_EQ(FileText(document), bytes);
    }
}

// A Russian session says in Russian why the file of --doc or --script cannot be taken.
TEST_F(PlatformSessionTest, AFileThatCannotBeTakenIsRefusedInRussian) {
    const LANGID language = trm::UiLanguage();
    const std::string folder = TempDir() + "/folder.trmdoc";
    std::filesystem::create_directory(folder);
    const std::string script = TempDir() + "/session.trms";
    std::ofstream(script) << "clock +1\n";
    struct Case {
        std::string script;
        std::string document;
        std::string error;
    };
    const Case cases[] = {
        {script, folder, "trmhost: не удалось открыть документ " + folder + ": это папка, а не документ\n"},
        {script, "/dev/null", "trmhost: не удалось открыть документ /dev/null: это канал или устройство, а не документ\n"},
        {folder, "", "trmhost: не удалось прочитать сценарий " + folder + ": это папка, а не сценарий\n"},
        {TempDir() + "/absent.trms", "",
         "trmhost: не удалось прочитать сценарий " + TempDir() + "/absent.trms: такого файла нет, или его нельзя прочитать\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + " " + c.document);
        m_err.str("");
        EXPECT_NE(RunScriptFile(c.script, c.document, trm::kDwgHost, trm::host::Language::Russian), trm::host::kExitOk);
        EXPECT_EQ(m_err.str(), c.error);
    }
    trm::SetUiLanguage(language);
}

// A document this user may not read is refused as such at the start, not as "no such file".
// Played as another user, since the superuser reads any file.
TEST_F(PlatformSessionTest, ADocumentThisUserMayNotReadIsSaidSo) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to play another user";
    const std::string route = CopyOf("hostdocument-route-small.trmdoc");
    ASSERT_EQ(chmod(route.c_str(), 0600), 0);
    ASSERT_EQ(chmod(TempDir().c_str(), 0755), 0);
    const std::string script = TempDir() + "/session.trms";
    std::ofstream(script) << "clock +1\n";
    const std::string expected = "trmhost: cannot open the document " + route + ": this session may not read its file\n";
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        if (!trm::test::PluginsReachable())
            _exit(trm::test::kPluginsOutOfReach);
        const int exit = RunScriptFile(script, route);
        const std::string error = m_err.str();
        const bool said = exit == trm::host::kExitFailed && error.size() >= expected.size() &&
                          error.compare(error.size() - expected.size(), expected.size(), expected) == 0;
        if (!said)
            std::fputs(error.c_str(), stderr);
        _exit(said ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == trm::test::kPluginsOutOfReach)
        GTEST_SKIP() << trm::test::kPluginsOutOfReachWhy;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's words are above: " << expected;
}

// A command name of a megabyte, mistyped, is shown by its start.
TEST_F(PlatformSessionTest, AnUnknownCommandIsNamedByItsStart) {
    EXPECT_EQ(RunScript("command " + std::string(1 << 20, 'y') + "\n"), trm::host::kExitFailed);
    EXPECT_LT(m_err.str().size(), 400u) << m_err.str().substr(0, 400);
    EXPECT_EQ(m_err.str().rfind("trmhost: line 1: unknown command \"yyy", 0), 0u) << m_err.str().substr(0, 400);
    EXPECT_NE(m_err.str().find("... (1048576 characters)\""), std::string::npos) << m_err.str().substr(0, 400);
}

// Without --doc a command that works on the document says that it needs one.
TEST_F(PlatformSessionTest, WithoutADocumentCommandsSayTheyNeedOne) {
    // The Inventor-type host, which offers each of them.
    EXPECT_EQ(RunScriptFile(Resource("trmhost-no-document.trms"), "", trm::kInventorHost), trm::host::kExitFailed);
    const std::string error = m_err.str();
    for (const char* command : {"objects", "insertPart", "drawingPicture", "route"})
        EXPECT_NE(error.find("trmhost: command \"" + std::string(command) +
                             "\" failed: it needs a document, and none is open (start trmhost with --doc FILE)\n"),
                  std::string::npos)
            << command << " in\n" << error;
    EXPECT_FALSE(std::filesystem::exists("nodoc.png"));
    // A Russian session names the option as its usage does.
    m_err.str("");
    EXPECT_EQ(RunScriptFile(Resource("trmhost-no-document.trms"), "", trm::kInventorHost, trm::host::Language::Russian),
              trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("trmhost: команда \"route\" не выполнена: ей нужен документ, а он не открыт (запустите "
                               "trmhost с --doc ФАЙЛ)\n"),
              std::string::npos)
        << m_err.str();

    // The host's own commands on the drawing, an object named or not.
    for (const char* command : {"edit object 1", "edit", "update", "matchProperties"}) {
        SCOPED_TRACE(command);
        m_err.str("");
        EXPECT_EQ(RunScript("command " + std::string(command) + "\n"), trm::host::kExitFailed);
        EXPECT_NE(m_err.str().find("failed: it needs a document, and none is open"), std::string::npos) << m_err.str();
    }
}

// Values that are not finite numbers, or not of the kind asked for, are refused in words that
// name them; the document keeps what it held and is not saved.
TEST_F(PlatformSessionTest, ValuesThatCannotBeTakenAreRefusedInWords) {
    const std::string route = CopyOf("hostdocument-route-small.trmdoc");
    const std::string bytes = FileText(route);
    EXPECT_EQ(RunScriptFile(Resource("trmhost-nan-coordinates.trms"), route, trm::kInventorHost), trm::host::kExitFailed);
    const std::string error = m_err.str();
    for (const char* refusal : {
             "trmhost: command \"move\" failed: \"nan,0,0\" is not a move dx,dy,dz of three finite numbers (none "
             "larger than 1e9 in size)\n",
             "trmhost: command \"insertPart\" failed: \"nan,0,0\" is not an origin x,y,z of three finite numbers (none "
             "larger than 1e9 in size)\n",
             "trmhost: command \"sheetFormat\" failed: \"A9\" is not a sheet size: A0, A1, A2, A3 or A4\n",
             "trmhost: the document was not saved: line 3 failed\n"})
        EXPECT_NE(error.find(refusal), std::string::npos) << refusal << " in\n" << error;
    EXPECT_EQ(FileText(route), bytes);

    const std::string parts = TempDir() + "/parts.tdoc";
    const std::string empty = TempDir() + "/empty.tdoc";
    ASSERT_EQ(RunScript("command insertPart 19075000000001.0 0,0,0\n", parts), trm::host::kExitOk) << m_err.str();
    ASSERT_EQ(RunScript("clock +1\n", empty), trm::host::kExitOk) << m_err.str();
    // A picture into a pipe would wait for ever.
    const std::string fifo = TempDir() + "/picture.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A sheet format appended last draws nothing of its own in a view of the model.
    const std::string format = TempDir() + "/format.tdoc";
    ASSERT_EQ(RunScript("command insertPart 19075000000001.0 0,0,0\ncommand sheetFormat A4\n", format), trm::host::kExitOk)
        << m_err.str();
    // The mode bits keep a picture out, as they keep out the document's save, for root too.
    const std::string kept = TempDir() + "/kept.png";
    std::ofstream(kept) << "picture";
    ASSERT_EQ(chmod(kept.c_str(), 0444), 0);
    const std::string shut = TempDir() + "/shut";
    ASSERT_EQ(mkdir(shut.c_str(), 0555), 0);
    struct Case {
        std::string command;
        const std::string& document;
        std::string refusal;
    };
    const Case cases[] = {
        {"move 1 1e300,0,0", parts, "\"1e300,0,0\" is not a move dx,dy,dz of three finite numbers (none larger than 1e9 in size)"},
        {"insertPart 1.5 0,0,0", parts, "the parts library has no element of the key \"1.5\""},
        {"insertPart 19075000000001.0 0,0,0 1,0,0 1,0,0", parts,
         "\"1,0,0 1,0,0\" are no X and Y axes: the two must be given, each as x,y,z of finite numbers, not of length 0, "
         "and square to each other"},
        {"insertPart 19075000000001.0 0,0,0 nan,0,0", parts,
         "\"nan,0,0\" are no X and Y axes: the two must be given, each as x,y,z of finite numbers, not of length 0, "
         "and square to each other"},
        {"insertPart inf", parts, "\"inf\" is not the key of a library element (a number such as 19075000000001.0)"},
        {"property 1 rLE1 abc", parts, "\"abc\" is not a value of rLE1, which takes a finite number; it keeps 20"},
        {"property 1 NoSuch 5", parts,
         "\"NoSuch\" is not a property of the object (the action \"property N\" lists an object's properties)"},
        {"property 1 rLE1 nan", parts, "\"nan\" is not a value of rLE1, which takes a finite number; it keeps 20"},
        {"property 2 Format A5", format, "\"A5\" is not a value Format takes (A0, A1, A2, A3 or A4); it keeps A4"},
        // The part keeps a value it sets itself: the grid goes on past it, the command fails.
        {"property 2 strTheName Foo", route,
         "property strTheName refused \"Foo\" (strTheName is read-only: the part sets it itself): it keeps Pipe"},
        {"drawingPicture \"" + TempDir() + "/none/part.png\"", parts, "the folder " + TempDir() + "/none of the picture does not exist"},
        {"drawingPicture \"" + kept + "/part.png\"", parts,
         kept + ", named as the folder of the picture, is a file, not a folder"},
        {"drawingPicture \"" + TempDir() + "/empty.png\"", empty, "the document holds no object: there is nothing to draw"},
        {"drawingPicture \"\"", parts, "the picture needs a file name"},
        {"drawingPicture \"" + TempDir() + "\"", parts, "\"" + TempDir() + "\" is a folder, not a picture file"},
        {"drawingPicture \"" + fifo + "\"", parts, "\"" + fifo + "\" is a pipe or a device, not a picture file"},
        {"drawingPicture /dev/null", parts, "\"/dev/null\" is a pipe or a device, not a picture file"},
        // The open document's own file would be replaced by the picture.
        {"drawingPicture \"" + parts + "\"", parts, "\"" + parts + "\" is the document's own file: the picture would take its place"},
        {"grip 1 1e99 1,0,0", parts,
         "\"1e99\" is out of range: a grip's index is a whole number, and the object's grips are numbered 0 or more"},
        {"grip 1 2.5 1,0,0", parts,
         "\"2.5\" is not a whole number: a grip's index is a whole number, and the object's grips are numbered 0 or more"},
        {"grip 1 -1 1,0,0", parts, "\"-1\" is out of range: the object has no grips"},
        {"sheetFormat A4 Designaton X", parts,
         "\"Designaton\" is not a title-block field; the fields are DrawingName, Designation, Format, Mass, Material, "
         "Author, Control, TechControl, NormControl, Add.subject, Approve, Add.text, Enterprise, First use, "
         "Author(date), Control(date), TechControl(date), NormControl(date), Add.subject(date), Approve(date), "
         "Original#, Sign&date 1, Instead#, Duplicate#, Sign&date 2, Reference#"},
        {"sheetFormat A3 Format A1", parts, "the field Format is the sheet size, given first"},
        {"documentProperty designation X", parts,
         "\"designation\" is not a title-block field; the fields are DrawingName, Designation, Format, Mass, Material, "
         "Author, Control, TechControl, NormControl, Add.subject, Approve, Add.text, Enterprise, First use, "
         "Author(date), Control(date), TechControl(date), NormControl(date), Add.subject(date), Approve(date), "
         "Original#, Sign&date 1, Instead#, Duplicate#, Sign&date 2, Reference#"},
        {"edit 1", parts,
         "its arguments are not what it takes (edit [object N|last|last-N]): edit needs nothing, or the word object "
         "and an object of the document (a number, last, last-N)"},
        {"setParameter 1e3 5", parts, "\"1e3\" is not the id of a platform parameter (a whole number such as 16002)"},
        {"editParameter 16002x", parts, "\"16002x\" is not the id of a platform parameter (a whole number such as 16002)"},
        {"setParameter 7777 5", parts, "the platform's options have no parameter 7777: no plug-in reads it"},
        {"editParameter 16004", parts, "the platform's options have no parameter 16004: no plug-in reads it"},
        {"editParameter 16022", parts, "parameter 16022 has no editor: type its value with setParameter"},
        {"objects all", parts, "objects takes nothing after its name"},
        {"notification \"no such line\"", parts, "no line of the notification list holds \"no such line\""},
        {"drawingPicture \"" + TempDir() + "/top.png\" last top", parts,
         "\"top\" is neither last nor a view: sheet, plan, front, side or iso"},
        {"drawingPicture \"" + TempDir() + "/two.png\" front iso", parts, "\"iso\" is a second view: a picture takes one"},
        {"drawingPicture", parts,
         "drawingPicture needs the PNG file to write, then last for the last object only, then a view: sheet, plan, "
         "front, side or iso"},
        {"drawingPicture last iso", parts,
         "\"last\" is no file name: the picture's file name comes first, then last and the view"},
        {"drawingPicture iso", parts, "\"iso\" is no file name: the picture's file name comes first, then last and the view"},
        {"drawingPicture \"" + TempDir() + "/twice.png\" last last", parts, "last is given twice"},
        {"drawingPicture \"" + TempDir() + "/format.png\" last iso", format,
         "the last object of the document draws nothing: there is nothing to draw"},
        {"drawingPicture \"" + kept + "\"", parts, "\"" + kept + "\" is read-only: the picture would take its place"},
        {"drawingPicture \"" + shut + "/part.png\"", parts,
         "the folder " + shut + " of the picture cannot be written (Permission denied)"},
        // An object the document does not have is no argument of the wrong form.
        {"edit object 99", parts, "\"99\" is not an object of the document (a number, last or last-N; \"command objects\" lists them)"},
        // A line the notification list does not hold is no argument of the wrong form either.
        {"notification \"was removed\"", parts, "no line of the notification list holds \"was removed\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        m_err.str("");
        const std::string saved = FileText(c.document);
        EXPECT_EQ(RunScript("command " + c.command + "\n", c.document), trm::host::kExitFailed);
        const std::string name = c.command.substr(0, c.command.find(' '));
        EXPECT_EQ(m_err.str(), "trmhost: command \"" + name + "\" failed: " + c.refusal +
                                   "\ntrmhost: the document was not saved: line 1 failed\n");
        EXPECT_EQ(FileText(c.document), saved);
    }
}

// A command name nothing registers is found when the script is read through, once the plug-ins
// are loaded and before anything plays: a mistake on the last line leaves no document made and no
// export written, and names the command likely meant. The script mended plays.
TEST_F(PlatformSessionTest, AMistypedCommandOnTheLastLinePlaysNothing) {
    struct Case {
        const char* last;
        const char* said;
        trm::HostIdentity host = trm::kDwgHost;
    };
    const Case cases[] = {
        {"command undoo", "line 2: unknown command \"undoo\" (did you mean \"undo\"? \"command help\" lists the commands)"},
        {"command specexprot 1", "line 2: unknown command \"specexprot\" (did you mean \"specexport\"? \"command help\" "
                                 "lists the commands)"},
        {"command frobnicate", "line 2: unknown command \"frobnicate\" (\"command help\" lists the commands)"},
        // A command of the other host kind is no mistyping, and a mistyping may mean one.
        {"command exportBendingData", "line 2: \"exportBendingData\" is no command of the Inventor-type host: it writes "
                                      "the bending data of a pipe of the DWG-type host's drawing (--host dwg)",
         trm::kInventorHost},
        {"command specsettings", "line 2: \"specsettings\" is no command of the DWG-type host (--host inventor offers it)"},
        {"command exportBendingDta", "line 2: unknown command \"exportBendingDta\" (did you mean \"exportBendingData\" of "
                                     "--host dwg?)", trm::kInventorHost},
        {"command route", "line 2: \"route\" is no command of the DWG-type host: it lays out a route in a 3D model, "
                          "which only the Inventor-type host offers (--host inventor)"},
        {"command rout", "line 2: unknown command \"rout\" (did you mean \"route\"? \"command help\" lists the commands)",
         trm::kInventorHost},
    };
    const std::string document = TempDir() + "/made.trmdoc";
    const std::string script = TempDir() + "/session.trms";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        m_err.str("");
        std::ofstream(script) << "command insertPart 19075000000001.0 0,0,0\n" << c.last << "\n";
        EXPECT_EQ(RunScriptFile(script, document, c.host), trm::host::kExitFailed);
        EXPECT_EQ(m_err.str(), "trmhost: " + std::string(c.said) + "\n");
        EXPECT_FALSE(std::filesystem::exists(document));
    }
    m_err.str("");
    EXPECT_EQ(RunScript("command insertPart 19075000000001.0 0,0,0\ncommand undo\n", document), trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(ObjectsIn(document, trm::kDwgHost), 0);
}

// A failure inside a dialog block is told at its own line, and the last word names that line,
// not the block's.
TEST_F(PlatformSessionTest, AFailureInADialogBlockIsNamedByOneLine) {
    const std::string document = TempDir() + "/gear.trmdoc";
    EXPECT_EQ(RunScript("command analysis 44F3F69FF83E4F54\ndialog 211\n  set 9999 \"x\"\n  click cancel\nend\n", document),
              trm::host::kExitFailed);
    const std::string error = m_err.str();
    EXPECT_NE(error.find("trmhost: line 3: set 9999 \"x\": "), std::string::npos) << error;
    EXPECT_NE(error.find("trmhost: the document was not saved: line 3 failed\n"), std::string::npos) << error;
    EXPECT_EQ(error.find("line 2"), std::string::npos) << error;
}

// The plug-ins' commands are all listed by --help, those of one host kind only with the host they
// need: the specification's settings and the route on the Inventor-type host, the bending data on
// the DWG-type host; a Russian session's help is in Russian.
TEST_F(PlatformSessionTest, HelpListsTheCommandsOfEitherHostKind) {
    for (const trm::HostIdentity kind : {trm::kDwgHost, trm::kInventorHost}) {
        HostOptions options;
        options.help = true;
        options.host = kind;
        m_out.str("");
        EXPECT_EQ(RunHost(options), trm::host::kExitOk) << m_err.str();
        const std::string help = m_out.str();
        for (const char* command : {"Specification", "specexport", "specsettings", "Position", "route", "analysis"})
            EXPECT_NE(help.find("\n  " + std::string(command)), std::string::npos) << command << " in\n" << help;
        const bool dwg = kind == trm::kDwgHost;
        for (const char* marked : {"  specsettings\n      registered by Bomsheet.dll (on the Inventor-type host only: --host inventor)",
                                   "  route\n      registered by TrmPipe.dll (on the Inventor-type host only: --host inventor)"})
            EXPECT_EQ(help.find(marked) != std::string::npos, dwg) << marked << " in\n" << help;
        EXPECT_EQ(help.find("exportBendingData\n      registered by TrmPipe.dll (on the DWG-type host only: --host dwg)") !=
                      std::string::npos,
                  !dwg)
            << help;
    }
    HostOptions options;
    options.help = true;
    options.language = trm::host::Language::Russian;
    m_out.str("");
    EXPECT_EQ(RunHost(options), trm::host::kExitOk) << m_err.str();
    const std::string help = m_out.str();
    for (const char* said : {"Команды (", "  undo\n      отмена хоста", "  route\n      зарегистрирована модулем TrmPipe.dll",
                             "Действия сценария:\n  command NAME [ARGS]\n      выполнить команду хоста"})
        EXPECT_NE(help.find(said), std::string::npos) << said << " in\n" << help;
    EXPECT_EQ(help.find("registered by"), std::string::npos) << help;
}

// A drawing of objects that draw nothing (a gear part) has no picture, said as for an empty
// document, in either language; a part that draws placed beside it is pictured.
TEST_F(PlatformSessionTest, APictureOfObjectsThatDrawNothingSaysSo) {
    const std::string document = TempDir() + "/gear.trmdoc";
    const std::string picture = TempDir() + "/F.png";
    const std::string script = "command insertPart 19241453486081.0 0,0,0\ncommand drawingPicture \"" + picture + "\"\n";
    EXPECT_EQ(RunScript(script, document), trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("the objects of the document draw nothing: there is nothing to draw"), std::string::npos)
        << m_err.str();
    m_err.str("");
    const std::string file = TempDir() + "/session.trms";
    std::ofstream(file) << script;
    EXPECT_EQ(RunScriptFile(file, document, trm::kDwgHost, trm::host::Language::Russian), trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("объекты документа ничего не рисуют: рисовать нечего"), std::string::npos) << m_err.str();
    EXPECT_FALSE(std::filesystem::exists(picture));

    m_err.str("");
    EXPECT_EQ(RunScript("command insertPart 19241453486081.0 0,0,0\ncommand insertPart 19075000000001.0 200,0,0\n"
                        "command drawingPicture \"" + picture + "\"\n",
                        document),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_TRUE(std::filesystem::exists(picture));
}

}  // namespace
