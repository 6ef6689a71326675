// What a person reaches on the route's place-fittings step with the cutting-in, and the pipe
// options typed in the platform's options, played as trmhost plays the examples.
#include <numbers>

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
// prompt offers the new least radius and the bend is built with it. A refused text height leaves
// the value held, and each outcome is listed.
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
        "parameter 16022 refused 0 (it is out of its range: it takes a whole number from 1 to 255): it keeps 20",
        "parameter 16022 refused 2.5 (it takes a whole number from 1 to 255): it keeps 20",
        "parameter 16022 is 30",
        "parameter 16022 refused 300 (it is out of its range: it takes a whole number from 1 to 255): it keeps 30",
    };
    EXPECT_EQ(trm::EventsOf("parameters"), expected);
}

// Options typed wrong are refused in words that name the value and the kind it should be, the
// value held stays, and typed right they are taken; the new document is said to be made.
TEST_F(ExampleSession, OptionsTypedWrongAreRefusedAndTheValueHeldStays) {
    INT objects = 0;
    ASSERT_EQ(Play("mistakes.trms", trm::kDwgHost, "mistakes.trmdoc",
                   [&](ITmDocument& document) { objects = document.objectCount(); }),
              trm::host::kExitOk)
        << m_err.str();
    const Strings expected = {
        "parameter 16002 is 8",
        "parameter 16002 refused abc (it takes a finite number from 0 to 1000): it keeps 8",
        "parameter 16002 refused nan (it takes a finite number from 0 to 1000): it keeps 8",
        "parameter 16002 is 6",
        "parameter 16002 is 6.5",
        "parameter 16022 is 30",
        "parameter 16022 refused big (it takes a whole number from 1 to 255): it keeps 30",
        "parameter 16022 refused 1e999 (it takes a whole number from 1 to 255): it keeps 30",
        "parameter 16022 refused 300 (it is out of its range: it takes a whole number from 1 to 255): it keeps 30",
        "parameter 16022 is 12",
    };
    EXPECT_EQ(trm::EventsOf("parameters"), expected);
    EXPECT_EQ(objects, 1);
    EXPECT_EQ(m_err.str(), "trmhost: a new document " + TempDir() + "/mistakes.trmdoc is made\n");
}

}  // namespace
