// Values a person types for a pipe and pipe edits that cannot go through, played as trmhost
// plays them: texts that are no finite number refused and asked again, a length the 2D dialog
// cannot give refused with its reason, a pipe whose diameter is no number and one whose path
// record is damaged, each named and left as it was.
#include <cmath>
#include <cstring>
#include <numbers>

#include "examplesession.h"

namespace {

class PipeValuesSession : public ExampleSession {};

bool Shown(const std::string& text) {
    const Strings shown = trm::EventsOf("msgbox");
    return std::any_of(shown.begin(), shown.end(), [&](const std::string& e) { return e.find(text) != std::string::npos; });
}

// On the DWG-type host: "abc", "1e999" and "nan" are named and asked again, 3690 degrees are a
// quarter turn; in the 2D dialog 300 cannot be given to the first straight and says why; the
// double click given up leaves the pipe as drawn. Options no pipe can be built with are refused.
TEST_F(PipeValuesSession, TypedValuesAreRefusedWithAWordThenTakenOnTheDwgHost) {
    double length = 0, outcome = -1;
    ASSERT_EQ(Play("pipetyped.trms", trm::kDwgHost, "pipetyped.trmdoc",
                   [&](ITmDocument& document) {
                       const auto pipes = PartsNamed(document, u"Pipe with external cone");
                       ASSERT_EQ(pipes.size(), 1u);
                       length = Number(*pipes.front(), u"rPipeLen");
                       outcome = Number(*pipes.front(), u"rEditResult");
                   }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_NEAR(length, 350 + std::numbers::pi / 2 * 40, 1e-3);
    EXPECT_EQ(outcome, 0);
    for (const char* text : {"The text \"abc\" is not a finite number", "The text \"1e999\" is not a finite number",
                             "The text \"nan\" is not a finite number", "The value \"1e300\" is too large",
                             "The text \"200abc\" is not a finite number", "The text \"1e-400\" is too small to tell from 0",
                             "The length \"-100\" is not taken", "The turn \"720\" is not taken", "cannot be made 300.000 long", "The bend cannot be given the radius 500.000",
                             // the pipe's ends are joined to nothing: the dialog keeps them where they are
                             "cannot be fitted to that length within the pipe's least straight and least bend radius while both its ends stay"})
        EXPECT_TRUE(Shown(text)) << text;
    const Strings expected = {
        "parameter 16001 is 3",
        "parameter 16001 is 2.5",
    };
    EXPECT_EQ(trm::EventsOf("parameters"), expected);
}

// On the Inventor-type host the create dialog refuses a length that is no number instead of
// taking the model's origin as the next point; the pipe is drawn with the length typed after.
TEST_F(PipeValuesSession, TheCreateDialogRefusesALengthThatIsNoNumber) {
    double length = 0;
    ASSERT_EQ(Play("pipetyped3d.trms", trm::kInventorHost, "pipetyped3d.trmdoc",
                   [&](ITmDocument& document) {
                       const auto pipes = PartsNamed(document, u"Pipe with external cone");
                       ASSERT_EQ(pipes.size(), 1u);
                       length = Number(*pipes.front(), u"rPipeLen");
                   }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_TRUE(Shown("The text \"abc\" is not a finite number"));
    EXPECT_TRUE(Shown("The text \"1e999\" is not a finite number"));
    EXPECT_TRUE(Shown("The value \"1e300\" is too large"));
    // The path of pipe3d.trms: a first straight of 100 and two bends onto the angle's port.
    EXPECT_NEAR(length, 449.972, 1e-3);
}

// The shipped damaged documents: a pipe whose diameter is no number or 0 (OK in the 2D dialog
// names the cause) and one whose bend radius in its path record is no number (the edits name the
// damaged record). The bending export writes no file for either, and each document is saved as
// it was read.
TEST_F(PipeValuesSession, DamagedPipesAreNamedAndNothingIsWritten) {
    const struct {
        const char* name;
        const char* shown;
        bool typed;  // at the terminal: its refused values are failed lines
    } cases[] = {{"pipenandiameter", "The pipe's diameter is not a number", false},
                 {"pipezerodiameter", "The pipe's diameter 0 is no size a pipe can have", false},
                 {"piperecorddamaged", "so no bending data can be made of it", true}};
    for (const auto& c : cases) {
        NewProcess();
        const std::string name = c.name;
        const std::string document = TempDir() + "/" + name + ".trmdoc";
        std::filesystem::copy_file(std::string(TRM_EXAMPLES_DIR) + "/" + name + ".trmdoc", document);
        const std::string before = FileBytes(document);
        const char* previous = std::getenv("TMPDIR");
        const std::string kept = previous ? previous : "";
        setenv("TMPDIR", TempDir().c_str(), 1);
        const int exit = c.typed ? PlayTyped(name + ".txt", trm::kDwgHost, name + ".trmdoc")
                                 : Play(name + ".trms", trm::kDwgHost, name + ".trmdoc");
        previous ? setenv("TMPDIR", kept.c_str(), 1) : unsetenv("TMPDIR");
        // The refused export fails its line, at the terminal as in a script.
        ASSERT_EQ(exit, trm::host::kExitFailed) << name << m_err.str();
        for (const auto& entry : std::filesystem::directory_iterator(TempDir()))
            EXPECT_NE(entry.path().filename().string().rfind("BMD", 0), 0u) << entry.path();
        EXPECT_TRUE(Shown(c.shown)) << name;
        EXPECT_TRUE(trm::EventsOf("shell").empty()) << name;
        EXPECT_TRUE(FileBytes(document) == before) << name;
    }
}

// A pipe drawn on one kind of host, opened on the other: its path is in the form the other host
// keeps (a drawing-plane polyline, or 3D corners), which this host's dialogs do not draw. A
// double click and the pipe command name that and open nothing; the pipe keeps its length and
// the document is saved as it was read. The Inventor-type dialog once read before an empty path
// and stopped; the 2D dialog opened on no path and stored a length of 0.
TEST_F(PipeValuesSession, APipeOfTheOtherKindOfHostIsNamedAndKept) {
    const struct {
        const char* drawing;
        trm::HostIdentity drawn, opened;
    } cases[] = {{"pipetyped.trms", trm::kDwgHost, trm::kInventorHost},
                 {"pipetyped3d.trms", trm::kInventorHost, trm::kDwgHost}};
    const auto length = [](double& into) {
        return [&into](ITmDocument& document) {
            const auto pipes = PartsNamed(document, u"Pipe with external cone");
            ASSERT_EQ(pipes.size(), 1u);
            into = Number(*pipes.front(), u"rPipeLen");
        };
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawing);
        const std::string document = std::string(c.drawing) + ".trmdoc";
        NewProcess();
        double drawn = 0, kept = 0;
        ASSERT_EQ(Play(c.drawing, c.drawn, document, length(drawn)), trm::host::kExitOk) << m_err.str();
        const std::string before = FileBytes(TempDir() + "/" + document);
        NewProcess();
        ASSERT_EQ(Play("pipeotherhost.trms", c.opened, document, length(kept)), trm::host::kExitOk) << m_err.str();
        EXPECT_EQ(kept, drawn);
        EXPECT_TRUE(Shown("The pipe's path was stored by the other kind of host"));
        EXPECT_TRUE(FileBytes(TempDir() + "/" + document) == before);
    }
}

// A pipe whose saved wall is no number: OK in its 2D dialog names the wall as the reason its
// path cannot be stored, where it once said only that it could not; the document is saved as
// it was read.
TEST_F(PipeValuesSession, AWallThePathRecordCannotKeepIsNamed) {
    const std::string document = TempDir() + "/pipenanwall.trmdoc";
    std::filesystem::copy_file(std::string(TRM_EXAMPLES_DIR) + "/pipenanwall.trmdoc", document);
    const std::string before = FileBytes(document);
    ASSERT_EQ(Play("pipenanwall.trms", trm::kDwgHost, "pipenanwall.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_TRUE(Shown("The pipe's wall thickness nan is no wall a pipe can have"));
    EXPECT_FALSE(Shown("The pipe's path could not be stored."));
    EXPECT_TRUE(FileBytes(document) == before);
}

// A pipe whose saved diameter is 0, typed at the terminal: its move and its grip's drag are
// refused with the diameter named, where they once failed without a word; the diameter typed
// as 16 mends it, and it moves.
TEST_F(PipeValuesSession, AMoveOfAPipeWithADiameterOfZeroSaysWhy) {
    std::filesystem::copy_file(std::string(TRM_EXAMPLES_DIR) + "/pipezerodiameter.trmdoc",
                               TempDir() + "/pipezerodiametermoved.trmdoc");
    double diameter = 0;
    EXPECT_EQ(PlayTyped("pipezerodiametertyped.txt", trm::kDwgHost, "pipezerodiametermoved.trmdoc",
                        [&](ITmDocument& document) {
                            diameter = Number(*PartsNamed(document, u"Pipe with external cone").front(), u"rDn");
                        }),
              trm::host::kExitFailed);
    const Strings shown = trm::EventsOf("msgbox");
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& e) { return e.find("The pipe's diameter 0 is no size") != std::string::npos; }),
              2)
        << m_err.str();
    EXPECT_EQ(m_err.str().find("failed: Pipe with external cone refused a move by 10,0,0"),
              m_err.str().rfind("failed: Pipe with external cone refused a move by 10,0,0"))
        << "the move after the mend is refused too: " << m_err.str();
    EXPECT_EQ(diameter, 16);
}

// A pipe whose stored path record was damaged (cut short, or a bend radius that is no number):
// the pipe command and a double click name the damaged record, open no dialog and keep the
// pipe's length and ends; the bending export names it too and writes nothing.
TEST_F(PipeValuesSession, ADamagedPathRecordIsNamedAndThePipesValuesKept) {
    const std::string draw =
        "command pipe\npick -400,150,0\npick -300,150,0\ntype \"100\"\ntype \"-90\"\ntype \"150\"\nenter\n";
    const std::string edits = "command pipe\npick object last\nanswer 57981 ok\n"
                              "edit object last\nanswer 57981 ok\n"
                              "command exportBendingData\npick object last\nanswer \"so no bending data can be made of it\" ok\n";
    const struct {
        const char* what;
        void (*damage)(TrmArray<unsigned char>& record);
    } damages[] = {
        {"cut short", [](TrmArray<unsigned char>& record) { record.SetSize(record.GetSize() - 8); }},
        // the radius of the second entry of the bends' layout: its header of 52 bytes, entries of 68
        {"a bend radius that is no number",
         [](TrmArray<unsigned char>& record) {
             const double nan = std::nan("");
             std::memcpy(record.GetData() + 52 + 68 + 24, &nan, sizeof nan);
         }},
    };
    for (const auto& d : damages) {
        const std::string document = std::string(d.what) + ".trmdoc";
        NewProcess();
        double drawn = 0;
        ASSERT_EQ(PlayText(draw, trm::kDwgHost, document,
                           [&](ITmDocument& document) {
                               const auto pipes = PartsNamed(document, u"Pipe with external cone");
                               ASSERT_EQ(pipes.size(), 1u);
                               drawn = Number(*pipes.front(), u"rPipeLen");
                               d.damage(pipes.front()->exData);
                           }),
                  trm::host::kExitOk)
            << d.what << m_err.str();
        NewProcess();
        // The refused export fails its line; the document opened again keeps the pipe's length.
        ASSERT_EQ(PlayText(edits, trm::kDwgHost, document), trm::host::kExitFailed) << d.what << m_err.str();
        EXPECT_TRUE(Shown("The pipe's path record is damaged and cannot be read, so the pipe cannot")) << d.what;
        EXPECT_TRUE(Shown("so no bending data can be made of it")) << d.what;
        EXPECT_TRUE(trm::EventsOf("shell").empty()) << d.what;
        NewProcess();
        double length = 0;
        ASSERT_EQ(PlayText("command objects\n", trm::kDwgHost, document,
                           [&](ITmDocument& document) {
                               length = Number(*PartsNamed(document, u"Pipe with external cone").front(), u"rPipeLen");
                           }),
                  trm::host::kExitOk)
            << d.what << m_err.str();
        EXPECT_EQ(length, drawn) << d.what;
    }
}

// A straight pipe has no grips: a grip of it is refused in words naming the index, in either
// language, as an index past a bent pipe's grips is (the drag once failed "could not carry it
// out" with no word why), and no status code is shown. The pipe then moves and its undo is whole.
TEST_F(PipeValuesSession, AGripDragThePipeCannotTakeIsSaidInWords) {
    const std::string pipe = "command insertPart 19075000000001.0 0,0,0\ncommand pipe\npick -400,150,0\n"
                             "pick -300,150,0\ntype \"200\"\nenter\n";
    const struct {
        trm::host::Language language;
        const char* said;
    } cases[] = {
        {trm::host::Language::English, "command \"grip\" failed: \"0\" is out of range: the object has no grips"},
        {trm::host::Language::Russian, "команда \"grip\" не выполнена: \"0\" вне диапазона: у объекта нет ручек"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(PlayText(pipe + "command grip 2 0 1,0,0\n", trm::kDwgHost, "grip.trmdoc", nullptr, c.language),
                  trm::host::kExitFailed);
        EXPECT_NE(m_err.str().find(c.said), std::string::npos) << m_err.str();
        EXPECT_EQ(m_err.str().find("0x"), std::string::npos) << m_err.str();
    }
    ASSERT_EQ(PlayText(pipe, trm::kDwgHost, "grip.trmdoc"), trm::host::kExitOk) << m_err.str();
    PlayNextSteps("command move 2 0,30,0\ncommand undo\n", trm::kDwgHost, "grip.trmdoc");
}

}  // namespace
