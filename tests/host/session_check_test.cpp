// The check of what the document's objects must be, run by trmhost after every command: a break
// fails the script's line (at the terminal the command, which is undone, the session going on),
// naming the object, the invariant and the values; a document broken as it was opened is said at
// the start and only what a command breaks anew fails it; without the check nothing is judged.
// And the pipe's own invariants, each fault planted on the pipes pipechains.trms draws.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "examplesession.h"
#include "tmtyp/invariants.h"
#include "tmtyp/objmanager.h"

namespace {

constexpr const char* kAngle = "19075000000001.0";

// The test's own rule of the parts of no checked kind (an angle): it stands right of the axis.
void RightOfTheAxis(ITmObject& object, TmInvariantReport& report) {
    auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(&object);
    if (part && part->origin.x < 0)
        report.Broken("it stands right of the axis", "x " + trm::InvariantNumber(part->origin.x));
}

class CheckSession : public ExampleSession {
protected:
    void SetUp() override {
        ExampleSession::SetUp();
        trm::RegisterObjectCheck(CLSID_TmParametricPart, RightOfTheAxis);
    }

    // The actions as a script (or typed at the terminal), the check on or off.
    int Session(const std::string& actions, bool check, bool typed = false,
                std::function<void(ITmDocument&)> inspect = nullptr) {
        gInspect = std::move(inspect);
        HostOptions options;
        options.host = trm::kDwgHost;
        options.document = TempDir() + "/check.trmdoc";
        options.check = check;
        const std::string text = actions + "command inspect\n";
        if (typed) {
            m_in.clear();
            m_in.str(text);
        } else {
            options.script = TempDir() + "/check.trms";
            std::ofstream(options.script) << text;
        }
        m_err.str("");
        trm::host::Host session(options, m_in, m_out, m_err);
        trm::host::PlatformSession platform;
        platform.Attach(session);
        return session.Run();
    }

    static std::string Insert(const char* at) { return std::string("command insertPart ") + kAngle + " " + at + "\n"; }

    bool Said(const std::string& text) const { return m_err.str().find(text) != std::string::npos; }
};

TEST(CheckOption, TheCheckIsAskedForByItsOptionAndOnInDebugBuilds) {
    trm::host::HostOptions options;
    std::string error;
    ASSERT_TRUE(trm::host::ParseArguments({"--check"}, options, error)) << error;
    EXPECT_TRUE(options.check);
    for (const trm::host::Language language : {trm::host::Language::English, trm::host::Language::Russian})
        EXPECT_NE(trm::host::Usage(language).find("--check:"), std::string::npos);
#ifdef NDEBUG
    EXPECT_FALSE(trm::host::HostOptions().check);
#else
    EXPECT_TRUE(trm::host::HostOptions().check);
#endif
}

TEST_F(CheckSession, ABreakFailsTheScriptsLineNamingTheObjectTheInvariantAndTheValues) {
    EXPECT_EQ(Session(Insert("10,0,0") + "command move last -30,0,0\n", true), trm::host::kExitFailed);
    EXPECT_TRUE(Said("trmhost: command \"move\" broke an invariant of the document: object 1 (")) << m_err.str();
    EXPECT_TRUE(Said("): it stands right of the axis (x -20)\n")) << m_err.str();
    EXPECT_TRUE(Said("the document was not saved: line 2 failed")) << m_err.str();

    std::filesystem::remove(TempDir() + "/check.trmdoc");
    EXPECT_EQ(Session(Insert("10,0,0") + "command move last -30,0,0\n", false), trm::host::kExitOk) << m_err.str();
}

TEST_F(CheckSession, AtTheTerminalTheBreakingCommandIsUndoneAndTheSessionGoesOn) {
    double x = 0;
    EXPECT_EQ(Session(Insert("10,0,0") + "command move 1 -30,0,0\ncommand move 1 5,0,0\n", true, true,
                      [&](ITmDocument& document) { x = dynamic_cast<ITmIfaceEB98CA4F*>(document.objectAt(0))->origin.x; }),
              trm::host::kExitFailed);
    EXPECT_TRUE(Said("command \"move\" broke an invariant of the document: object 1")) << m_err.str();
    EXPECT_DOUBLE_EQ(x, 15);
}

TEST_F(CheckSession, ADocumentBrokenAsItWasOpenedIsSaidAtTheStartAndOnlyNewBreaksFail) {
    ASSERT_EQ(Session(Insert("-20,0,0"), false), trm::host::kExitOk) << m_err.str();

    EXPECT_EQ(Session(Insert("10,0,0"), true), trm::host::kExitOk) << m_err.str();
    EXPECT_TRUE(Said("breaks, as it was opened, what its objects must be: object 1 (")) << m_err.str();
    EXPECT_TRUE(Said("it stands right of the axis (x -20); this is said once")) << m_err.str();

    EXPECT_EQ(Session("command move 1 -5,0,0\ncommand move 2 -30,0,0\n", true), trm::host::kExitFailed);
    EXPECT_FALSE(Said("broke an invariant of the document: object 1")) << m_err.str();
    EXPECT_TRUE(Said("command \"move\" broke an invariant of the document: object 2 (")) << m_err.str();
    EXPECT_TRUE(Said("line 2 failed")) << m_err.str();
}

using PipeCheckSession = ExampleSession;

// Each fault is planted on the pipe pipechains.trms joins to the raised port, as the fault leaves
// a pipe, and taken back: the check names what the fault adds to what the pipe breaks already.
TEST_F(PipeCheckSession, EachPlantedPipeFaultIsNamedByItsInvariant) {
    std::vector<std::string> planted;
    const auto breaks = [](ITmDocument& document) {
        std::vector<std::string> texts;
        for (const TmBrokenInvariant& broken : trm::CheckDocumentInvariants(document))
            texts.push_back(broken.Text());
        return texts;
    };
    const auto plant = [&](ITmDocument& document, const std::function<void()>& fault, const std::function<void()>& mend) {
        const std::vector<std::string> before = breaks(document);
        fault();
        std::string added = "nothing";
        for (const std::string& found : breaks(document)) {
            if (std::find(before.begin(), before.end(), found) == before.end())
                added = found;
        }
        planted.push_back(added);
        mend();
        EXPECT_EQ(breaks(document), before);
    };
    ASSERT_EQ(Play("pipechains.trms", trm::kDwgHost, "pipechains.trmdoc",
                   [&](ITmDocument& document) {
                       ITmIfaceEB98CA4F* pipe = PartsNamed(document, u"Pipe with external cone").at(0);
                       // A reopened pipe: its drawing is not kept in the file, and it shows its axis sketch.
                       const trmGeomEntArray drawing = pipe->drawGeometry;
                       plant(document, [&] { pipe->drawGeometry.RemoveAll(); }, [&] { pipe->drawGeometry = drawing; });
                       TmParamItem length;
                       ASSERT_TRUE(pipe->parameters.Find(u"rPipeLen", length));
                       const TmParamItem kept = length;
                       length.SetDouble(length.number + 40);
                       plant(document, [&] { pipe->setParam(length); }, [&] { pipe->setParam(kept); });
                       // The angle moved while its pipe stayed: its port left the pipe's end.
                       auto* angle = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(pipe->links.GetAt(1)));
                       ASSERT_NE(angle, nullptr);
                       TmParamItem which, port;
                       ASSERT_TRUE(pipe->parameters.Find(u"rIOitem2", which));
                       TrmStringW name;
                       name.Format(u"WP%d", static_cast<INT>(which.number));
                       ASSERT_TRUE(angle->parameters.Find(name, port));
                       const TmParamItem there = port;
                       port.point = port.point + TmGeVector3d(0, 40, 0);
                       plant(document, [&] { angle->setParam(port); }, [&] { angle->setParam(there); });
                       // A join made past the pipe's two ends, as a start joined after its end once was.
                       plant(document, [&] { pipe->links.Add(angle->getWorkID()); }, [&] { pipe->links.RemoveAt(2); });
                   }),
              trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(planted.size(), 4u);
    EXPECT_EQ(planted[0].rfind("object 2 (Pipe with external cone): its drawing is its path (drawn in ", 0), 0u)
        << planted[0];
    EXPECT_EQ(planted[1].rfind("object 2 (Pipe with external cone): its rPipeLen is its path's length (rPipeLen ", 0), 0u)
        << planted[1];
    EXPECT_EQ(planted[2].rfind("object 2 (Pipe with external cone): a joined end lies on its part's port (its end (", 0), 0u)
        << planted[2];
    EXPECT_EQ(planted[3].rfind("object 2 (Pipe with external cone): a pipe is joined at its start and its end only (it "
                               "holds 3 joins, the third to object ",
                               0),
              0u)
        << planted[3];
}

}  // namespace
