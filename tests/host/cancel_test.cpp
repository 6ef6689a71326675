// Every command a person can cancel, played by trmhost to its cancel points on a stored
// document: the document saved after the cancel is byte for byte the one saved before, and a
// new document stays empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tmtyp/document.h"
#include "trmhost/host.h"
#include "trmhost/platformsession.h"
#include "trmtest/fixture.h"
#include "win/eventlog.h"

#include "examplesession.h"

namespace {

struct CancelCase {
    const char* what;
    trm::HostIdentity host;
    // The example that makes the stored document; null for a new document.
    const char* example;
    // Actions played before the cancelled command, and kept (a part to edit).
    const char* prepare;
    const char* cancelled;
};

// A part of the catalogue: the pipe with internal cones.
#define INTERNAL_CONE_PIPE "command insertPart 19075000000003.0 0,0,0\n"
// An angle of the catalogue at the origin, a 2D pipe drawn to it, a spur gear part.
#define ANGLE_AT_ORIGIN "command insertPart 19075000000001.0 0,0,0\n"
#define PIPE_2D \
    "command pipe\npick -400,150,0\npick -300,150,0\ntype \"100\"\ntype \"-90\"\nkeyword C\npick object last-1\n" \
    "keyword 3\nanswer 57714 yes\n"
#define SPUR_GEAR "command insertPart 19241453486081.0 0,300,0\n"

const CancelCase kCases[] = {
    {"route edit: another pipeline kind, Next, Cancel", trm::kInventorHost, "route.trms", "",
     "edit object 1\nanswer 57872 ok\ndialog 1118\n  press 1266 1673\n  press 1266 1673\n  press 1266 1673\n"
     "  choose 1240 2\n  press 1266 1671\n  press 1266 1674\nend\n"},
    {"new route: fittings built, Cancel", trm::kInventorHost, "route.trms", "",
     "command route\npick 0,-300,0\ndialog 1118\n  press 1266 1671\nend\npick 300,-300,0\ndialog 1118\n  press 1005 1064\nend\npick 300,-500,0\n"
     "dialog 1118\n  press 1266 1671\n  press 1266 1671\n  press 1277 1694\n  press 1266 1674\nend\n"},
    {"new route: the start prompt escaped", trm::kInventorHost, "route.trms", "", "command route\nesc\n"},
    {"new route: Cancel on the pipeline settings", trm::kInventorHost, nullptr, "",
     "command route\npick 0,0,0\ndialog 1118\n  press 1266 1674\nend\n"},
    {"catalogue pipe with internal cones: kit choice cancelled", trm::kDwgHost, nullptr, "",
     INTERNAL_CONE_PIPE "dialog 1103\n  click cancel\nend\n"},
    {"catalogue pipe with internal cones: create dialog cancelled", trm::kInventorHost, nullptr, "",
     INTERNAL_CONE_PIPE "dialog 1103\n  click ok\nend\ndialog 1006\n  click cancel\nend\n"},
    {"2D pipe: Escape in its prompts", trm::kDwgHost, nullptr, ANGLE_AT_ORIGIN,
     "command pipe\npick -400,150,0\npick -300,150,0\nesc\n"},
    {"2D pipe: the modify dialog cancelled", trm::kDwgHost, nullptr, ANGLE_AT_ORIGIN PIPE_2D,
     "command pipe\npick object last-2\ndialog 1090\n  set 1095 \"60\"\n  click cancel\nend\n"},
    {"2D pipe: a double click on it, its dialog cancelled", trm::kDwgHost, nullptr, ANGLE_AT_ORIGIN PIPE_2D,
     "edit object last-2\ndialog 1090\n  set 1095 \"60\"\n  click cancel\nend\n"},
    {"2D pipe: a double click on it, Escape in its dialog", trm::kDwgHost, nullptr, ANGLE_AT_ORIGIN PIPE_2D,
     "edit object last-2\ndialog 1090\n  set 1095 \"60\"\n  key escape\nend\n"},
    {"3D pipe: the create dialog cancelled", trm::kInventorHost, nullptr,
     ANGLE_AT_ORIGIN "command insertPart 19075000000001.0 -400,150,0\n",
     "command pipe\npick object last\npick -300,150,0\ndialog 1006\n  set 1025 \"100\"\n  click cancel\nend\n"},
    {"3D pipe: Escape in the create dialog, then at the prompt", trm::kInventorHost, nullptr,
     ANGLE_AT_ORIGIN "command insertPart 19075000000001.0 -400,150,0\n",
     "command pipe\npick object last\npick -300,150,0\ndialog 1006\n  focus 1025\n  set 1025 \"100\"\n  key enter\n"
     "  key escape\nend\nesc\n"},
    {"3D pipe: the modify dialog cancelled", trm::kInventorHost, "pipe3d.trms", "",
     "command pipe\npick object last-4\ndialog 1000\n  click cancel\nend\n"},
    {"3D pipe: a point inserted in the modify dialog, Escape at the prompt", trm::kInventorHost, "pipe3d.trms", "",
     "command pipe\npick object last-4\ndialog 1000\n  rclick 1238 1 2\n  menu 1057\nend\nesc\n"},
    {"3D pipe: a double click on it, Escape in its dialog", trm::kInventorHost, "pipe3d.trms", "",
     "edit object last-4\ndialog 1000\n  key escape\nend\n"},
    {"gear part: its dialog cancelled", trm::kDwgHost, "gearparts.trms", SPUR_GEAR,
     "edit object last\ndialog 215\n  set 1303 \"31\"\n  click cancel\nend\n"},
    {"gear part: its table's placement escaped", trm::kDwgHost, "gearparts.trms", SPUR_GEAR,
     "edit object last\ndialog 215\n  choose 1431 \"Mixer drive check\"\n  click 1301\n  click 1424\n"
     "  dialog 171\n    click ok\n  end\n  esc\n  click cancel\nend\n"},
    {"gear analysis: its dialog cancelled", trm::kDwgHost, nullptr, "",
     "command analysis 44F3F69FF83E4F54\ndialog 211\n  choose 1606 1\n  set 1607 \"12\"\n  click cancel\nend\n"},
    // The specification editor and the leader's dialog have no Cancel: every way out keeps what
    // was typed. Their commands are given up in the prompts before.
    {"position: Escape in the prompt for the part", trm::kInventorHost, "route.trms", "", "command Position\nesc\n"},
    {"position: Escape in the prompt for the shelf", trm::kInventorHost, "route.trms", "",
     "command Position\npick object 1\nesc\n"},
    {"style editor: cancelled", trm::kInventorHost, "route.trms", "",
     "command specsettings\ndialog 27718\n  tab 27708 1\n  click 27700\n  dialog 27732\n    set 30039 \"Kits\"\n"
     "    click ok\n  end\n  click cancel\nend\n"},
};

class CancelSession : public ExampleSession {
protected:
    // Plays the actions on the document as a new trmhost process does; the host's exit code.
    int Play(const std::string& actions, trm::HostIdentity host) {
        NewProcess();
        return PlayText(actions, host, "cancel.trmdoc");
    }

    std::string Document() { return TempDir() + "/cancel.trmdoc"; }

    std::string Saved() {
        std::ifstream file(Document(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
};

// The cases are played in groups, each on the documents of one example or on new ones, on one
// host kind: a group makes its example's document once, and the groups run side by side.
struct CancelGroup {
    const char* name;
    const char* example;
    trm::HostIdentity host;
};

const CancelGroup kGroups[] = {
    {"RouteExample", "route.trms", trm::kInventorHost},
    {"Pipe3dExample", "pipe3d.trms", trm::kInventorHost},
    {"GearPartsExample", "gearparts.trms", trm::kDwgHost},
    {"NewDocumentsOnTheInventorHost", nullptr, trm::kInventorHost},
    {"NewDocumentsOnTheDwgHost", nullptr, trm::kDwgHost},
};

bool SameExample(const char* a, const char* b) {
    return a == b || (a && b && std::string(a) == b);
}

bool InGroup(const CancelCase& cancel, const CancelGroup& group) {
    return cancel.host == group.host && SameExample(cancel.example, group.example);
}

class CancelGroupSession : public CancelSession, public testing::WithParamInterface<CancelGroup> {};

TEST_P(CancelGroupSession, ACancelledCommandLeavesTheDocumentAsItWas) {
    const CancelGroup& group = GetParam();
    // The document the group's example made, played once: the plug-in keeps the pipeline
    // settings of one route run for the next route of the test's process, where route.trms would
    // meet another least bend radius than in a trmhost of its own.
    std::string made;
    int played = 0;
    for (const CancelCase& cancel : kCases) {
        ASSERT_TRUE(std::any_of(std::begin(kGroups), std::end(kGroups),
                                [&](const CancelGroup& any) { return InGroup(cancel, any); }))
            << cancel.what << " is in no group";
        if (!InGroup(cancel, group))
            continue;
        ++played;
        std::filesystem::remove(Document());
        std::string prepare = cancel.prepare;
        if (cancel.example)
            prepare = "play \"" + std::string(TRM_EXAMPLES_DIR) + "/" + cancel.example + "\"\n" + prepare;
        // An empty script saves nothing: a new document is stored by a session that only waits.
        if (prepare.empty())
            prepare = "clock +1\n";
        const bool exampleAlone = cancel.example && !*cancel.prepare;
        if (exampleAlone && !made.empty()) {
            std::ofstream(Document(), std::ios::binary) << made;
        } else {
            ASSERT_EQ(Play(prepare, cancel.host), trm::host::kExitOk) << cancel.what << "\n" << m_err.str();
            if (exampleAlone)
                made = Saved();
        }
        const std::string before = Saved();
        ASSERT_EQ(Play(cancel.cancelled, cancel.host), trm::host::kExitOk) << cancel.what << "\n" << m_err.str();
        EXPECT_EQ(Saved().size(), before.size()) << cancel.what;
        EXPECT_TRUE(Saved() == before) << cancel.what;
    }
    EXPECT_GT(played, 0);
}

INSTANTIATE_TEST_SUITE_P(Groups, CancelGroupSession, testing::ValuesIn(kGroups),
                         [](const testing::TestParamInfo<CancelGroup>& info) { return std::string(info.param.name); });

// The example's three listings of the document (before, after the cancelled edit, after the
// cancelled new route) are the same: the route and its tube.
TEST_F(CancelSession, TheRouteCancelExampleListsTheSameObjectsEachTime) {
    ASSERT_EQ(Play("play \"" + std::string(TRM_EXAMPLES_DIR) + "/route.trms\"\n", trm::kInventorHost), trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(Play("play \"" + std::string(TRM_EXAMPLES_DIR) + "/routecancel.trms\"\n", trm::kInventorHost),
              trm::host::kExitOk)
        << m_err.str();
    const std::vector<std::string> listed = trm::EventsOf("objects");
    ASSERT_EQ(listed.size() % 3, 0u);
    ASSERT_GT(listed.size(), 3u);
    const auto third = static_cast<std::ptrdiff_t>(listed.size() / 3);
    EXPECT_TRUE(std::equal(listed.begin(), listed.begin() + third, listed.begin() + third));
    EXPECT_TRUE(std::equal(listed.begin(), listed.begin() + third, listed.begin() + 2 * third));
}

}  // namespace
