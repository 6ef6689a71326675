// What a person reaches on the route's place-fittings step with the cutting-in, and the pipe
// options typed in the platform's options, played as trmhost plays the examples.
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

#include "examplesession.h"

namespace {

// The cutting-in tried with its tool and from the point's menu on a weld-joint route: the
// document lists the same route, elbow and tubes before and after.
TEST_F(ExampleSession, ACuttingInTriedOnAWeldRouteLeavesTheDocumentAsItWas) {
    INT objects = 0;
    ASSERT_EQ(Play("cuttingin.trms", trm::kInventorHost, "cuttingin.trmdoc",
                   [&](ITmDocument& document) { objects = document.objectCount(); }),
              trm::host::kExitOk)
        << m_err.str();
    const Strings listed = trm::EventsOf("objects");
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_EQ(listed.front(), "the document holds 4 objects");
    EXPECT_TRUE(std::equal(listed.begin(), listed.begin() + 5, listed.begin() + 5));
    EXPECT_EQ(objects, 4);
}

// Raised limits reach the next pipe: its too short first straight is not taken, the radius
// prompt offers the new least radius and the bend is built with it; each value taken is listed.
TEST_F(ExampleSession, PipeOptionsTypedInThePlatformReachTheNextPipe) {
    double length = 0;
    ASSERT_EQ(Play("pipeoptions.trms", trm::kDwgHost, "pipeoptions.trmdoc",
                   [&](ITmDocument& document) {
                       const auto pipes = PartsNamed(document, u"Pipe with external cone");
                       ASSERT_EQ(pipes.size(), 1u);
                       length = Number(*pipes.front(), u"rPipeLen");
                   }),
              trm::host::kExitOk)
        << m_err.str();
    // Straights of 200 and 150 and a quarter bend of radius 56 at the axis (40 by default).
    EXPECT_NEAR(length, 350 + std::numbers::pi / 2 * 56, 1e-3);
    const Strings prompts = trm::EventsOf("monitor");
    EXPECT_TRUE(std::any_of(prompts.begin(), prompts.end(), [](const std::string& event) {
        return event.find("Enter new fillet radius <R = 48.0000>") != std::string::npos;
    }));
    const Strings expected = {
        "parameter 16002 is 8",
        "parameter 16001 is 3",
        "parameter 16022 is 30",
    };
    EXPECT_EQ(trm::EventsOf("parameters"), expected);
}

// Options typed wrong at the terminal are failed commands, refused in words that name the value
// and the kind it should be; the value held stays, the session goes on, and typed right they are
// taken. The new document is said to be made and keeps the part placed; the session ends with 1.
TEST_F(ExampleSession, OptionsTypedWrongAreRefusedAndTheValueHeldStays) {
    INT objects = 0;
    ASSERT_EQ(PlayTyped("mistakes.txt", trm::kDwgHost, "mistakes.trmdoc",
                        [&](ITmDocument& document) { objects = document.objectCount(); }),
              trm::host::kExitFailed)
        << m_err.str();
    const Strings refused = {
        "parameter 16002 refused abc (it takes a finite number from 0 to 1000): it keeps 8",
        "parameter 16002 refused nan (it takes a finite number from 0 to 1000): it keeps 8",
        "parameter 16022 refused 0 (it is out of its range: it takes a whole number from 1 to 255): it keeps 20",
        "parameter 16022 refused 2.5 (it takes a whole number from 1 to 255): it keeps 20",
        "parameter 16022 refused big (it takes a whole number from 1 to 255): it keeps 30",
        "parameter 16022 refused 1e999 (it takes a whole number from 1 to 255): it keeps 30",
        "parameter 16022 refused 300 (it is out of its range: it takes a whole number from 1 to 255): it keeps 30",
        "parameter 16001 refused -5 (it is out of its range: it takes a finite number from 0 to 1000): it keeps 2",
        "parameter 16001 refused 1e300 (it is out of its range: it takes a finite number from 0 to 1000): it keeps 2",
        "parameter 16001 refused abc (it takes a finite number from 0 to 1000): it keeps 2",
        "parameter 16001 refused nan (it takes a finite number from 0 to 1000): it keeps 2",
    };
    const Strings expected = {
        "parameter 16002 is 8", refused[0], refused[1], "parameter 16002 is 6", "parameter 16002 is 6.5",
        refused[2], refused[3], "parameter 16022 is 30", refused[4], refused[5], refused[6], "parameter 16022 is 12",
        refused[7], refused[8], refused[9], refused[10],
    };
    EXPECT_EQ(trm::EventsOf("parameters"), expected);
    EXPECT_EQ(objects, 1);
    std::string said = "trmhost: a new document " + TempDir() + "/mistakes.trmdoc is made\n";
    for (const std::string& line : refused)
        said += "trmhost: command \"setParameter\" failed: " + line + "\n";
    EXPECT_EQ(m_err.str(), said);
    EXPECT_EQ(m_out.str().find("refused"), std::string::npos) << "a refusal is no output";
}

// A refused value fails its script line as any failed command does: the line is named, the
// document is not saved, and the script ends with 1.
TEST_F(ExampleSession, AValueRefusedInAScriptFailsItAndSavesNothing) {
    ASSERT_EQ(PlayText("clock +1\n", trm::kDwgHost, "refused.trmdoc"), trm::host::kExitOk) << m_err.str();
    const std::string path = TempDir() + "/refused.trmdoc";
    std::ifstream in(path, std::ios::binary);
    const std::string before(std::istreambuf_iterator<char>(in), {});
    NewProcess();
    EXPECT_EQ(Play("refusedline.trms", trm::kDwgHost, "refused.trmdoc"), trm::host::kExitFailed);
    EXPECT_EQ(m_err.str(),
              "trmhost: command \"setParameter\" failed: parameter 16002 refused abc (it takes a finite number from 0 to "
              "1000): it keeps 2\n"
              "trmhost: the document was not saved: line 6 of " TRM_EXAMPLES_DIR "/refusedline.trms failed\n");
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), before);
}

}  // namespace
