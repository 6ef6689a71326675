// The pipe examples played as trmhost plays them: the paths a person takes through the pipe
// commands on each host kind, and what they leave in the document.
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "examplesession.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/drawingpicture.h"
#include "tmtyp/occurrence.h"

namespace {

// The parts of the document whose "strTheName" is `name`, in the document's order.
std::vector<ITmIfaceEB98CA4F*> PartsOfKind(ITmDocument& document, const char16_t* name) {
    std::vector<ITmIfaceEB98CA4F*> parts;
    for (INT i = 0; i < document.objectCount(); ++i) {
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document.objectAt(i));
        TmParamItem item;
        if (part && part->parameters.Find(u"strTheName", item) && item.text == name)
            parts.push_back(part);
    }
    return parts;
}

// The ends of a part's path as its parameters show them.
TmGePoint3d PointOf(ITmIfaceEB98CA4F& part, const char16_t* name) {
    TmParamItem item;
    return part.parameters.Find(name, item) ? item.point : TmGePoint3d(-1, -1, -1);
}

// On the Inventor-type host the node is inserted into a 3D pipe picked by its body: the pipe
// ends at the node, a second pipe runs on from the node's other port to the old end, and the
// length each pipe shows is that of its own path.
TEST_F(ExampleSession, ANodeIsInsertedIntoA3dPipePickedByItsBody) {
    std::vector<double> lengths;
    std::vector<TmGePoint3d> ends;
    size_t nodes = 0;
    ASSERT_EQ(Play("insnode3d.trms", trm::kInventorHost, "insnode3d.trmdoc",
                   [&](ITmDocument& document) {
                       nodes = PartsOfKind(document, u"2ExtCone").size();
                       for (ITmIfaceEB98CA4F* pipe : PartsOfKind(document, u"PipeWithExternalCone")) {
                           lengths.push_back(Number(*pipe, u"rPipeLen"));
                           ends.push_back(PointOf(*pipe, u"pntEnd"));
                       }
                   }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(nodes, 1u);
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 200, 1e-6);
    EXPECT_TRUE(ends[0].isEqualTo(TmGePoint3d(-200, -200, 0))) << ends[0].x << "," << ends[0].y;
    // The rest of the old pipe, 200 long, starts again at the node's second port.
    EXPECT_NEAR(lengths[1], 200, 1e-6);
    EXPECT_NEAR(ends[1].distanceTo(TmGePoint3d(-180, -180, 0)), 200, 1e-6) << ends[1].x << "," << ends[1].y;
}

// On the DWG-type host a distance typed for the node that is no number, or that leaves no least
// straight on the segment, is named and asked again (the example answers each refusal, so one
// passed over in silence fails it); Cancel then keeps the picked distance, the middle.
TEST_F(ExampleSession, ANodeDistanceThePipeCannotTakeIsRefusedByName) {
    std::vector<double> lengths;
    ASSERT_EQ(Play("insnode.trms", trm::kDwgHost, "insnode.trmdoc",
                   [&](ITmDocument& document) {
                       for (ITmIfaceEB98CA4F* pipe : PartsOfKind(document, u"PipeWithExternalCone"))
                           lengths.push_back(Number(*pipe, u"rPipeLen"));
                   }),
              trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 200, 1e-6);
}

}  // namespace

namespace {

// On the DWG-type host a pipe joined to an angle's port follows the angle when the host moves
// it: the part's script hears of the move, its path is rebuilt to the port's new place. An
// internal-cone pipe from the library asks for its kit before it is drawn.
TEST_F(ExampleSession, APipeFollowsThePartItIsJoinedToAndAKitIsChosen) {
    TmGePoint3d joinedEnd(-1, -1, -1);
    double internalLength = -1;
    ASSERT_EQ(Play("pipelinks.trms", trm::kDwgHost, "pipelinks.trmdoc",
                   [&](ITmDocument& document) {
                       const auto pipes = PartsOfKind(document, u"PipeWithExternalCone");
                       if (!pipes.empty())
                           joinedEnd = PointOf(*pipes[0], u"pntEnd");
                       const auto internal = PartsOfKind(document, u"PipeWithInternalCone");
                       if (!internal.empty())
                           internalLength = Number(*internal[0], u"rPipeLen");
                   }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_TRUE(Called("link ResetPipePathEnd 1"));
    EXPECT_TRUE(Called("insert ChooseICEquipmentKit 1"));
    // The angle's port was at the origin, the pipe's end a nipple's length before it; the port
    // moved 40 along -X.
    EXPECT_NEAR(joinedEnd.x, 11.5565 - 40, 1e-3);
    EXPECT_NEAR(joinedEnd.y, 0, 1e-9);
    EXPECT_NEAR(internalLength, 300, 1e-6);
    // The angle moved back and the move undone, the document opened again and by the other kind
    // of host: the joined pipe is drawn as its path each time.
    PlayNextSteps("command move 1 0,-40,0\ncommand undo\n", trm::kDwgHost, "pipelinks.trmdoc");
}

}  // namespace

namespace {

// On the place-fittings step the angle built at a corner is turned round by "change placement":
// its ports swap legs, so its frame differs from the automatic build's and its ports still lie
// on the corner's legs. The cutting-in tool, whose work the host offers no service for, leaves
// the weld-joint route without a part.
TEST_F(ExampleSession, AFittingsPlacementIsChangedAndACuttingInLeavesTheRouteAsItWas) {
    std::vector<TmGePoint3d> origins;
    std::vector<TmGeVector3d> xAxes, yAxes;
    INT parts = 0;
    ASSERT_EQ(Play("fitplace.trms", trm::kInventorHost, "fitplace.trmdoc",
                   [&](ITmDocument& document) {
                       for (INT i = 0; i < document.objectCount(); ++i) {
                           auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document.objectAt(i));
                           if (!part)
                               continue;
                           ++parts;
                           origins.push_back(part->origin);
                           xAxes.push_back(part->xAxis);
                           yAxes.push_back(part->yAxis);
                       }
                   }),
              trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(parts, 1);
    // Built, the angle stood on the leg along Y at (300,20,0) facing the corner along -Y; turned,
    // it stands on the leg along X a port's length before the corner, facing it along +X.
    EXPECT_TRUE(origins[0].isEqualTo(TmGePoint3d(280, 0, 0))) << origins[0].x << "," << origins[0].y;
    EXPECT_TRUE(xAxes[0].normal().isEqualTo(TmGeVector3d(1, 0, 0))) << xAxes[0].x << "," << xAxes[0].y;
    EXPECT_TRUE(yAxes[0].normal().isEqualTo(TmGeVector3d(0, 1, 0))) << yAxes[0].x << "," << yAxes[0].y;
}

}  // namespace

namespace {

// The create dialog's extend-to-axis on the Inventor-type host: the first pipe is picked by its
// body, a point along its axis gives the direction, and the new pipe ends on that axis.
TEST_F(ExampleSession, ANewPipeIsExtendedToAnotherPipesAxis) {
    std::vector<TmGePoint3d> starts, ends;
    std::vector<double> lengths;
    ASSERT_EQ(Play("pipeaxis.trms", trm::kInventorHost, "pipeaxis.trmdoc",
                   [&](ITmDocument& document) {
                       for (ITmIfaceEB98CA4F* pipe : PartsOfKind(document, u"PipeWithExternalCone")) {
                           starts.push_back(PointOf(*pipe, u"pntStart"));
                           ends.push_back(PointOf(*pipe, u"pntEnd"));
                           lengths.push_back(Number(*pipe, u"rPipeLen"));
                       }
                   }),
              trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(ends.size(), 2u);
    // The first pipe's body follows its path: the pick at (-320,150,0) lies on its first straight,
    // along X at Y 150, not on its last one into the origin's angle at Y 0. The new pipe ends on
    // that axis at the picked X, its path two bends long.
    EXPECT_NEAR(ends[0].distanceTo(TmGePoint3d(11.5565, 0, 0)), 0, 1e-3) << ends[0].x << "," << ends[0].y;
    EXPECT_TRUE(starts[1].isEqualTo(TmGePoint3d(-400, -300, 0))) << starts[1].x << "," << starts[1].y;
    EXPECT_TRUE(ends[1].isEqualTo(TmGePoint3d(-320, 150, 0))) << ends[1].x << "," << ends[1].y << "," << ends[1].z;
    EXPECT_NEAR(lengths[1], 598.788, 1e-3);
}

}  // namespace

namespace {

// A bend longer than the maximal pipe length in a route that divides its long segments: the
// notification list reports the too long tube paths (the script clicks that line, which fails the
// play when there is none), said on standard output as the list shows it, and the rest of the
// route is built: only the bend's own tube is too long, the lines beside it are divided.
TEST_F(ExampleSession, ABendLongerThanAPipeMayBeIsReportedAsATooLongTubePath) {
    size_t tubes = 0;
    ASSERT_EQ(Play("longpaths.trms", trm::kInventorHost, "longpaths.trmdoc",
                   [&](ITmDocument& document) { tubes = PartsNamed(document, u"Pipe").size(); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_NE(m_out.str().find("trmhost: notification: There are too long tube paths\n"
                               "trmhost: notification:   Long tube path 1\n"),
              std::string::npos)
        << m_out.str();
    // 400 and 280 of each line, and the bend's own tube with 20 (Lmin) of each line.
    EXPECT_EQ(tubes, 5u);
}

// A line of the maximal pipe length, or a little shorter, runs into a bend: the automatic build
// cuts the line Lmin short of the bend and counts the bend's tube from there, so that the bend
// has its tube, no tube is longer than the limit and no short pieces are cut off the line. A
// straight run whose last tube would be shorter than Lmin lets its last two tubes share their
// length, or, with Lmax under twice Lmin, is divided evenly. The limit inside a bend after a line
// that comes from another bend cuts that line in two.
TEST_F(ExampleSession, TheLimitInsideABendCutsTheLineLminShortOfTheBend) {
    const double arc = 157.0796;
    const struct {
        const char* script;
        std::vector<double> lengths;  // sorted
    } cases[] = {
        // The host's pipeline has an Lmin of 20: the bend's tube starts 20 before the bend.
        {"longbend.trms", {arc + 20, 980, 1000, 1000}},
        {"longnear.trms", {300 - 100 - (250 - 20 - arc), 229, 250}},
        // Lmax 250 and Lmin 60 over two bends of radius 50 with a line of 60 between them: the
        // line between the bends is cut in two, for a joint at a bend's end joins no tubes.
        {"longbends.trms", {140, 140, 90 + M_PI * 25, 90 + M_PI * 25}},
        // Lmax 150 and Lmin 60, a line of 307 into a bend of radius 50 whose tube holds only
        // (150 - 78.54) / 2 of it: the second cut goes where that lead starts, no piece of 24
        // between; the line of 100 after the bend keeps the same lead.
        {"longlead.trms", {100 - (150 - M_PI * 25) / 2, 157 - (150 - M_PI * 25) / 2, 150, 150}},
        // Lmax 163 and Lmin 69, a line of 105 into a bend of radius 50 and 456 after it: every
        // tube at least 69, none of 62.8 left at the run's end. Listed before shortend.trms,
        // whose least straight of 600 the host keeps for the next route.
        {"longshort.trms", {69, 105 + M_PI * 25 + 456 - 69 - 3 * 163, 163, 163, 163}},
        {"shortend.trms", {505, 505, 670, 670, 670, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        std::vector<double> lengths;
        const std::string doc = std::string(c.script, std::strlen(c.script) - 5) + ".trmdoc";
        ASSERT_EQ(Play(c.script, trm::kInventorHost, doc.c_str(),
                       [&](ITmDocument& document) { AddTubeLengths(document, lengths); }),
                  trm::host::kExitOk)
            << m_err.str();
        std::sort(lengths.begin(), lengths.end());
        ASSERT_EQ(lengths.size(), c.lengths.size());
        for (size_t i = 0; i < lengths.size(); ++i)
            EXPECT_NEAR(lengths[i], c.lengths[i], 1e-3) << i;
    }
}

// Values typed into the point-fitting dialogs that no fitting can take are refused in words that
// name them (the script answers each message, which fails the play when there is none): a
// negative, hexadecimal or too wide gap of a flared joint, a radius of 1e9 or a negative one of a
// bend. The joint is built with the gap then typed, the bend with the radius it had. A backward
// flared joint's gap next to an elbow is held to what the elbow leaves of the leg; an elbow that
// would come after the joint and leave its leg no tube is not placed, and said.
TEST_F(ExampleSession, ValuesNoFittingCanTakeAreRefusedInWords) {
    ASSERT_EQ(Play("fitvalues.trms", trm::kInventorHost, "fitvalues.trmdoc"), trm::host::kExitOk) << m_err.str();
    ASSERT_EQ(Play("jointelbow.trms", trm::kInventorHost, "jointelbow.trmdoc"), trm::host::kExitOk) << m_err.str();
    // A gap taken before any elbow leaves the corner too little of the leg for one: the elbow is
    // not placed but named, and the tubes end at the corner.
    EXPECT_NE(m_out.str().find("trmhost: notification:   <Elbow 90> at (600, 300, 0): its leg reaches 86 along a "
                               "segment that has 50 of straight beside the point"),
              std::string::npos)
        << m_out.str();
}

// A run divided where the chosen joint's gap is wider than the legs hold: no joint is built, the
// notification list names each, and the tubes still end at the divisions, none past the limit.
TEST_F(ExampleSession, AJointTheLegsOfADivisionCannotHoldIsNamedAndTheTubesEndThere) {
    std::vector<double> lengths;
    ASSERT_EQ(Play("jointgap.trms", trm::kInventorHost, "jointgap.trmdoc",
                   [&](ITmDocument& document) { AddTubeLengths(document, lengths); }),
              trm::host::kExitOk)
        << m_err.str();
    std::sort(lengths.begin(), lengths.end());
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_NEAR(lengths[0], 500, 1e-3);
    EXPECT_NEAR(lengths[2], 1000, 1e-3);
    EXPECT_NE(m_out.str().find("trmhost: notification:   the joint at (2000, 0, 0): its gap 2000 is wider than the "
                               "480 its legs hold"),
              std::string::npos)
        << m_out.str();
}

// PDMS files refused whole: cut short, of an encoding the system cannot convert or whose bytes
// and declaration disagree, of a second document element, of a 0 character in UTF-16 followed by
// more, naming an attribute twice, or a named pipe nothing writes into. Each is refused in the
// words of its language (the script answers the box, which fails the play when there is none),
// its line fails, and the document of the sound import is left as it was, opened again whole.
TEST_F(ExampleSession, PdmsFilesRefusedWholeFailTheirLineInEitherLanguage) {
    std::filesystem::current_path(std::string(TRM_EXAMPLES_DIR) + "/../..");
    std::filesystem::create_directories("build/demo");
    std::filesystem::remove("build/demo/pdms-pipe.xml");
    ASSERT_EQ(mkfifo("build/demo/pdms-pipe.xml", 0666), 0);
    const auto tubes = [](size_t& into) {
        return [&into](ITmDocument& document) { into = PartsNamed(document, u"Pipe").size(); };
    };
    size_t imported = 0;
    ASSERT_EQ(Play("pdmsvalues.trms", trm::kDwgHost, "pdmsrefused.trmdoc", tubes(imported)), trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(imported, 1u);
    const std::string before = FileBytes(TempDir() + "/pdmsrefused.trmdoc");
    // Each script in English, and in Russian where it has a Russian twin (name_ru.trms).
    const struct {
        const char* name;
        bool russian;
    } refusals[] = {{"pdmscut", true},         {"pdmsrefused", true},     {"pdmsrefused1251", true},
                    {"pdmsrefusedroot", true}, {"pdmsrefusedzero", true}, {"pdmsrefusedpipe", true},
                    {"pdmsbom1251", false},    {"pdmstwice", false}};
    for (const auto& r : refusals)
        for (const bool russian : {false, true}) {
            if (russian && !r.russian)
                continue;
            const std::string script = std::string(r.name) + (russian ? "_ru" : "") + ".trms";
            SCOPED_TRACE(script);
            NewProcess();
            m_language = russian ? trm::host::Language::Russian : trm::host::Language::English;
            EXPECT_EQ(Play(script, trm::kDwgHost, "pdmsrefused.trmdoc"), trm::host::kExitFailed);
            EXPECT_TRUE(FileBytes(TempDir() + "/pdmsrefused.trmdoc") == before);
        }
    m_language = trm::host::Language::English;
    NewProcess();
    size_t kept = 0;
    ASSERT_EQ(PlayText("command objects\n", trm::kInventorHost, "pdmsrefused.trmdoc", tubes(kept)), trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(kept, 1u);
}

// A PDMS file whose branches hold a value that is no finite number, or a tube no double can
// measure, names each such branch with its part and value and builds only the sound branch (the
// script answers each message); the import made, its line passes.
TEST_F(ExampleSession, PdmsBranchesWithValuesNoPipeCanHaveAreNamedAndLeftOut) {
    // The example names its files from the project's top folder, as the demo plays it.
    std::filesystem::current_path(std::string(TRM_EXAMPLES_DIR) + "/../..");
    size_t tubes = 0;
    ASSERT_EQ(Play("pdmsvalues.trms", trm::kDwgHost, "pdmsvalues.trmdoc",
                   [&](ITmDocument& document) { tubes = PartsNamed(document, u"Pipe").size(); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(tubes, 1u);
}

// A plant of sixty one-tube branches, names shared three by three, becomes sixty routes and
// tubes on either host kind and in either language; the host's undo takes the import back
// whole, and the plant imported again is what the document keeps.
TEST_F(ExampleSession, APlantOfManyBranchesImportsEveryBranchAndUndoesWhole) {
    std::filesystem::current_path(std::string(TRM_EXAMPLES_DIR) + "/../..");
    const struct {
        trm::HostIdentity host;
        trm::host::Language language;
        const char* document;
    } cases[] = {
        {trm::kInventorHost, trm::host::Language::English, "pdmsplant.trmdoc"},
        {trm::kDwgHost, trm::host::Language::Russian, "pdmsplant_ru.trmdoc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        NewProcess();
        std::filesystem::current_path(std::string(TRM_EXAMPLES_DIR) + "/../..");
        m_language = c.language;
        size_t tubes = 0;
        ASSERT_EQ(Play("pdmsplant.trms", c.host, c.document,
                       [&](ITmDocument& document) { tubes = PartsNamed(document, u"Pipe").size(); }),
                  trm::host::kExitOk)
            << m_err.str();
        EXPECT_EQ(tubes, 60u);
        const Strings listed = trm::EventsOf("objects");
        ASSERT_EQ(listed.size(), 2u * 121 + 1);
        const std::string held = c.language == trm::host::Language::Russian ? "объектов в документе: " : "the document holds ";
        EXPECT_EQ(listed[121], held + (c.language == trm::host::Language::Russian ? "0" : "0 objects"));
        EXPECT_EQ(std::count(listed.begin(), listed.end(), listed[0]), 2);
        // Each listing of the plant: the sixty routes, each followed by its tube.
        for (const size_t first : {size_t{0}, size_t{122}}) {
            for (size_t i = first + 2; i < first + 121; i += 2)
                EXPECT_TRUE(listed[i].ends_with(" Pipe")) << listed[i];
        }
    }
}

// How many objects of each kind the document holds: the bend's sections, its sub-assembly, the
// occurrences that show them, and elbows.
struct BendParts {
    INT sections = 0, holders = 0, occurrences = 0, elbows = 0;
};

BendParts CountBendParts(ITmDocument& document) {
    BendParts parts;
    for (INT i = 0; i < document.objectCount(); ++i) {
        ITmObject* object = document.objectAt(i);
        const CLSID& kind = *object->getClassID();
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object);
        parts.holders += kind == CLSID_TmSubAssemblyHolder ? 1 : 0;
        parts.occurrences += kind == CLSID_TmOccurrence ? 1 : 0;
        parts.sections += part && part->name == u"Bend section" ? 1 : 0;
        parts.elbows += part && part->name == u"Elbow 90" ? 1 : 0;
    }
    return parts;
}

// The assembled bend of bends.trms in the document opened again, its corner moved: the standard
// bend that no bend of the new angle replaces is named in the notification list (the script
// clicks its line, which fails the play when there is none), and erasing all fittings takes every
// part of it before the tubes are laid anew.
TEST_F(ExampleSession, AReopenedBendWhoseCornerMovedIsNamedAndErasedWithAllFittings) {
    ASSERT_EQ(Play("bends.trms", trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << m_err.str();
    BendParts left;
    INT tubes = 0;
    NewProcess();
    ASSERT_EQ(Play("bendsmove.trms", trm::kInventorHost, "bends.trmdoc",
                   [&](ITmDocument& document) {
                       left = CountBendParts(document);
                       tubes = static_cast<INT>(PartsNamed(document, u"Pipe").size());
                   }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(left.sections + left.holders + left.occurrences, 0);
    EXPECT_EQ(tubes, 2);
}

// The assembled bend of bends.trms in the document opened again, its corner moved twice: the
// bend, which follows neither move, and the joint's butt strap left at its point are each named
// once in the route's problem report, not once a move.
TEST_F(ExampleSession, AReopenedBendLeftBehindByTwoMovesIsNamedOnce) {
    ASSERT_EQ(Play("bends.trms", trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << m_err.str();
    NewProcess();
    ASSERT_EQ(Play("bendsmovetwice.trms", trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << m_err.str();
    const std::string out = m_out.str();
    const auto told = [&](const std::string& line) {
        INT count = 0;
        for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(told("trmhost: notification: Some fittings have been stay at incorrect positiion:\n"), 1) << out;
    EXPECT_EQ(told("trmhost: notification:   Bend 25x2.5\n"), 1) << out;
    EXPECT_EQ(told("trmhost: notification:   Pipe\n"), 1) << out;
}

// A corner brought too near for its elbow on a route whose tubes were never built: the elbow gives
// way and no tube is laid beside it, which would leave the rest of the route's lines without one
// (the check holds after the edit); the document opens whole again on both host kinds.
TEST_F(ExampleSession, AnElbowGivingWayOnARouteNeverBuiltLaysNoTube) {
    for (const char* example : {"bends.trms", "bendsreopen.trms", "bendserase.trms"}) {
        ASSERT_EQ(Play(example, trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << example << m_err.str();
        NewProcess();
    }
    BendParts left;
    size_t pipes = 0;
    ASSERT_EQ(Play("bendsshortcorner.trms", trm::kInventorHost, "bends.trmdoc",
                   [&](ITmDocument& document) {
                       left = CountBendParts(document);
                       pipes = PartsNamed(document, u"Pipe").size();
                   }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(left.elbows, 0);
    // The joint's butt strap alone.
    EXPECT_EQ(pipes, 1u);
    NewProcess();
    PlayNextSteps("command objects\n", trm::kInventorHost, "bends.trmdoc");
}

// A corner brought too near for its elbow on a built route: the route removes its own elbow and
// tubes without refusing the move for the tube joined to it (the script has no answer for a
// message box), and the tube before the joint left at its point ends on the point, 299 long, not
// on the joint's port (the check holds after the edit); edited again and undone in a Russian
// session, the document opens whole on both host kinds.
TEST_F(ExampleSession, TubesOfABuiltRouteEndOnTheJointLeftBehindWhenTheElbowGivesWay) {
    for (const char* example : {"bends.trms", "bendsreopen.trms", "bendserase.trms", "bendsbuilt.trms"}) {
        ASSERT_EQ(Play(example, trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << example << m_err.str();
        NewProcess();
    }
    BendParts left;
    std::vector<double> lengths;
    ASSERT_EQ(Play("bendsbuiltshortcorner.trms", trm::kInventorHost, "bends.trmdoc",
                   [&](ITmDocument& document) {
                       left = CountBendParts(document);
                       AddTubeLengths(document, lengths);
                   }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(left.elbows, 0);
    for (const double length : {299.0, 50.0, 300.0})
        EXPECT_TRUE(std::any_of(lengths.begin(), lengths.end(), [&](double l) { return std::fabs(l - length) < 1e-6; }))
            << length;
    NewProcess();
    m_language = trm::host::Language::Russian;
    // Opened again, the route left with a misplaced fitting starts on its sketch: Enter commits it.
    PlayNextSteps("edit object 1\nanswer 57872 ok\nenter\ncommand undo\n", trm::kInventorHost, "bends.trmdoc");
}

// The built route given a new size in the property list (random session seed 93051): the flanges
// of the new size reach their work plane 1 further along the first line, and the tube there ends
// on it again, 298.75 long (it stayed 297.75, its end off the flanges' port, and the check failed);
// undone on the DWG-type host, the document opens whole on both host kinds.
TEST_F(ExampleSession, TubesOfABuiltRouteGivenANewSizeEndOnThePortsOfTheResizedParts) {
    for (const char* example : {"bends.trms", "bendsreopen.trms", "bendserase.trms", "bendsbuilt.trms"}) {
        ASSERT_EQ(Play(example, trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << example << m_err.str();
        NewProcess();
    }
    std::vector<double> lengths;
    ASSERT_EQ(Play("bendsbuiltdn.trms", trm::kInventorHost, "bends.trmdoc",
                   [&](ITmDocument& document) { AddTubeLengths(document, lengths); }),
              trm::host::kExitOk)
        << m_err.str();
    std::sort(lengths.begin(), lengths.end());
    ASSERT_EQ(lengths.size(), 4u);  // the butt strap, 80, and the three tubes
    EXPECT_NEAR(lengths[1], 212.75, 1e-6);
    EXPECT_NEAR(lengths[2], 214.0, 1e-6);
    EXPECT_NEAR(lengths[3], 298.75, 1e-6);
    NewProcess();
    PlayNextSteps("command undo\n", trm::kDwgHost, "bends.trmdoc");
}

// The route whose corner was moved twice, built: the bend and the joint's butt strap left at
// wrong places take no tube, whose ends stand on their points as the route's rules judge them (the
// check holds after the build), 299 and 450 long, not on the ports the fittings had; built again
// in a Russian session and undone, the document opens whole on both host kinds.
TEST_F(ExampleSession, TubesBuiltBesideFittingsLeftAtWrongPlacesEndOnTheirPoints) {
    ASSERT_EQ(Play("bends.trms", trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << m_err.str();
    NewProcess();
    ASSERT_EQ(Play("bendsmovetwice.trms", trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << m_err.str();
    NewProcess();
    std::vector<double> lengths;
    ASSERT_EQ(Play("bendsmovedbuild.trms", trm::kInventorHost, "bends.trmdoc",
                   [&](ITmDocument& document) { AddTubeLengths(document, lengths); }),
              trm::host::kExitOk)
        << m_err.str();
    for (const double length : {299.0, 450.0})
        EXPECT_TRUE(std::any_of(lengths.begin(), lengths.end(), [&](double l) { return std::fabs(l - length) < 1e-6; }))
            << length;
    NewProcess();
    m_language = trm::host::Language::Russian;
    PlayNextSteps("edit object 1\nanswer 57872 ok\ndialog 1118\n  press 1277 1694\n  press 1266 1675\nend\n"
                  "command undo\n",
                  trm::kInventorHost, "bends.trmdoc");
}

// The joint's butt strap left at a wrong place by the corner's moves, erased by a DWG-type host
// (random session seed 81020): the tubes built beside it end on the joint's point, and the strap's
// record kept as an erased fitting's ports no longer holds them elsewhere, so the check holds after
// the erase; built again in a Russian session and undone, the document opens whole.
TEST_F(ExampleSession, AMisplacedFittingTheHostErasedLeavesTheTubesOnItsPoint) {
    for (const char* example : {"bends.trms", "bendsmovetwice.trms", "bendsmovedbuild.trms"}) {
        ASSERT_EQ(Play(example, trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << example << m_err.str();
        NewProcess();
    }
    ASSERT_EQ(Play("bendsmovedstraperase.trms", trm::kDwgHost, "bends.trmdoc"), trm::host::kExitOk) << m_err.str();
    const Strings objects = trm::EventsOf("objects");
    EXPECT_EQ(std::count(objects.begin(), objects.end(), "  8 Pipe"), 1);
    NewProcess();
    m_language = trm::host::Language::Russian;
    PlayNextSteps("edit object 1\nanswer 57872 ok\ndialog 1118\n  press 1277 1694\n  press 1266 1675\nend\n"
                  "command undo\n",
                  trm::kInventorHost, "bends.trmdoc");
}

// That route built anew after the strap was erased (the route's record of the joint kept): the
// joint is laid again at its point with a new butt strap and the tubes end on its ports, 297.75
// and 448.75 long, as on the route whose joint was never erased (the build ran one tube of 749
// through the point, nothing said); undone on the DWG-type host, the document opens whole.
TEST_F(ExampleSession, ARouteBuiltAfterTheHostErasedItsJointsStrapLaysTheJointAnew) {
    for (const char* example : {"bends.trms", "bendsmovetwice.trms", "bendsmovedbuild.trms"}) {
        ASSERT_EQ(Play(example, trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << example << m_err.str();
        NewProcess();
    }
    ASSERT_EQ(Play("bendsmovedstraperase.trms", trm::kDwgHost, "bends.trmdoc"), trm::host::kExitOk) << m_err.str();
    NewProcess();
    std::vector<double> lengths;
    ASSERT_EQ(Play("bendsmovedstraprebuild.trms", trm::kInventorHost, "bends.trmdoc",
                   [&](ITmDocument& document) { AddTubeLengths(document, lengths); }),
              trm::host::kExitOk)
        << m_err.str();
    std::sort(lengths.begin(), lengths.end());
    ASSERT_EQ(lengths.size(), 4u);
    EXPECT_NEAR(lengths[0], 80.0, 1e-6);  // the new butt strap
    EXPECT_NEAR(lengths[1], 297.75, 1e-6);
    EXPECT_NEAR(lengths[2], 335.41, 1e-2);
    EXPECT_NEAR(lengths[3], 448.75, 1e-6);
    NewProcess();
    PlayNextSteps("command undo\n", trm::kDwgHost, "bends.trmdoc");
}

// The built route whose corner was brought too near for its elbow, built again in a Russian
// session: the tube re-threaded onto the joint's point after the edit still had the key of the
// joint's port, and the build laid a second tube along that line beside it; the one laid now takes
// its place, so each line lies in one tube (the check holds), and undone the document opens whole.
TEST_F(ExampleSession, ARouteBuiltAgainAfterAnElbowGaveWayLaysOneTubeAlongEachLine) {
    for (const char* example :
         {"bends.trms", "bendsreopen.trms", "bendserase.trms", "bendsbuilt.trms", "bendsbuiltshortcorner.trms"}) {
        ASSERT_EQ(Play(example, trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << example << m_err.str();
        NewProcess();
    }
    m_language = trm::host::Language::Russian;
    std::vector<double> lengths;
    ASSERT_EQ(Play("bendsbuiltagain.trms", trm::kInventorHost, "bends.trmdoc",
                   [&](ITmDocument& document) { AddTubeLengths(document, lengths); }),
              trm::host::kExitOk)
        << m_err.str();
    std::sort(lengths.begin(), lengths.end());
    ASSERT_EQ(lengths.size(), 4u);  // the butt strap, 80, and the three tubes
    EXPECT_NEAR(lengths[0], 50.0, 1e-6);
    EXPECT_NEAR(lengths[2], 299.0, 1e-6);
    EXPECT_NEAR(lengths[3], 300.0, 1e-6);
    NewProcess();
    PlayNextSteps("command undo\n", trm::kInventorHost, "bends.trmdoc");
}

// The route whose corner was moved twice and built, its corner then brought to 50 from the joint:
// the bend left at its old place stands elsewhere, so its legs take nothing of the short line (the
// legs rule judges a fitting left misplaced as the tube ends do); built again in a Russian session,
// the tube there runs 50 point to point, and undone the document opens whole on both host kinds.
TEST_F(ExampleSession, AFittingLeftMisplacedTakesNothingOfAShortLineAtItsPoint) {
    for (const char* example : {"bends.trms", "bendsmovetwice.trms", "bendsmovedbuild.trms", "bendsbuiltshortcorner.trms"}) {
        ASSERT_EQ(Play(example, trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << example << m_err.str();
        NewProcess();
    }
    m_language = trm::host::Language::Russian;
    std::vector<double> lengths;
    ASSERT_EQ(Play("bendsmovedrebuild.trms", trm::kInventorHost, "bends.trmdoc",
                   [&](ITmDocument& document) { AddTubeLengths(document, lengths); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_TRUE(std::any_of(lengths.begin(), lengths.end(), [](double l) { return std::fabs(l - 50.0) < 1e-6; }));
    NewProcess();
    PlayNextSteps("command undo\n", trm::kInventorHost, "bends.trmdoc");
}

// The assembled bend of bends.trms in the document opened again, in two more sessions: the
// automatic point fittings leave its corner to it, it is edited into a custom bend of three
// sections (its old parts leaving the document), and, opened once more, it is erased with every
// part of it, so that the automatic point fittings give the free corner an elbow.
TEST_F(ExampleSession, AReopenedBendIsEditedAndErasedWhole) {
    ASSERT_EQ(Play("bends.trms", trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << m_err.str();
    BendParts edited, erased;
    NewProcess();
    ASSERT_EQ(Play("bendsreopen.trms", trm::kInventorHost, "bends.trmdoc",
                   [&](ITmDocument& document) { edited = CountBendParts(document); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(edited.sections, 3);
    EXPECT_EQ(edited.holders, 1);
    EXPECT_EQ(edited.occurrences, 4);
    EXPECT_EQ(edited.elbows, 0);
    NewProcess();
    ASSERT_EQ(Play("bendserase.trms", trm::kInventorHost, "bends.trmdoc",
                   [&](ITmDocument& document) { erased = CountBendParts(document); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(erased.sections + erased.holders + erased.occurrences, 0);
    EXPECT_EQ(erased.elbows, 1);
}

// The assembled bend of bends.trms in the document opened again, picked by what the host shows
// of it: picked by its sub-assembly the bend's edit opens, picked by the occurrence of a section
// it is erased whole. A button left disabled fails the play.
TEST_F(ExampleSession, AReopenedBendIsPickedByItsSubAssemblyOrBySectionsOccurrence) {
    ASSERT_EQ(Play("bends.trms", trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << m_err.str();
    BendParts left;
    NewProcess();
    ASSERT_EQ(Play("bendspick.trms", trm::kInventorHost, "bends.trmdoc",
                   [&](ITmDocument& document) { left = CountBendParts(document); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(left.sections + left.holders + left.occurrences, 0);
}

// The document of bends.trms opened on the DWG-type host, which keeps no assemblies: opening the
// route leaves its bend whole, with no word of a section erased (a message the script does not
// answer fails the play), and the saved document still holds every part of it.
TEST_F(ExampleSession, ABendOpenedOnAHostWithoutAssembliesIsLeftWhole) {
    ASSERT_EQ(Play("bends.trms", trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << m_err.str();
    BendParts kept;
    NewProcess();
    ASSERT_EQ(Play("bendsdwg.trms", trm::kDwgHost, "bends.trmdoc",
                   [&](ITmDocument& document) { kept = CountBendParts(document); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(kept.sections, 2);
    EXPECT_EQ(kept.holders, 1);
    EXPECT_EQ(kept.occurrences, 3);
}

// The host's erase of the bend's sub-assembly takes its sections and their occurrences along, so
// that the automatic point fittings give the free corner one elbow with nothing left under it.
TEST_F(ExampleSession, TheHostsEraseOfABendsSubAssemblyTakesTheBendWhole) {
    ASSERT_EQ(Play("bends.trms", trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << m_err.str();
    BendParts left;
    NewProcess();
    ASSERT_EQ(Play("bendshosterase.trms", trm::kInventorHost, "bends.trmdoc",
                   [&](ITmDocument& document) { left = CountBendParts(document); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(left.sections + left.holders + left.occurrences, 0);
    EXPECT_EQ(left.elbows, 1);
}

// The host's erase of one section of the bend leaves no gap at the corner: the route opened
// again takes the bend out whole, says where, and the free corner gets one elbow.
TEST_F(ExampleSession, ABendThatLostASectionToTheHostsEraseIsTakenOutWholeAndTold) {
    ASSERT_EQ(Play("bends.trms", trm::kInventorHost, "bends.trmdoc"), trm::host::kExitOk) << m_err.str();
    BendParts left;
    NewProcess();
    ASSERT_EQ(Play("bendssection.trms", trm::kInventorHost, "bends.trmdoc",
                   [&](ITmDocument& document) { left = CountBendParts(document); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(left.sections + left.holders + left.occurrences, 0);
    EXPECT_EQ(left.elbows, 1);
    const std::string told = "showMessage \"A section of the assembled bend at (600.0, 0.0, 0.0)";
    const Strings said = trm::EventsOf("context");
    EXPECT_EQ(std::count_if(said.begin(), said.end(), [&](const std::string& line) { return line.find(told) == 0; }), 1);
}

// A built bend whose corner moves is worked out anew: the new bend takes the old one's place, so
// that the corner holds one bend of two sections, not the old bend beside the new.
TEST_F(ExampleSession, ABendReplacedAfterItsCornerMovedLeavesNoOldBendBehind) {
    BendParts parts;
    ASSERT_EQ(Play("routeupdate.trms", trm::kInventorHost, "routeupdate.trmdoc",
                   [&](ITmDocument& document) { parts = CountBendParts(document); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(parts.sections, 2);
    EXPECT_EQ(parts.holders, 1);
    EXPECT_EQ(parts.occurrences, 3);
}

}  // namespace

namespace {

// A weld-joint route given a new size in the property list makes its joint of tubes again around
// the larger tubes: the butt strap stays, at the new size.
TEST_F(ExampleSession, AJointKeepsItsButtStrapWhenTheRouteTakesANewSize) {
    std::vector<double> sizes;
    ASSERT_EQ(Play("jointdiameter.trms", trm::kInventorHost, "jointdiameter.trmdoc",
                   [&](ITmDocument& document) {
                       for (ITmIfaceEB98CA4F* pipe : PartsOfKind(document, u"Pipe"))
                           sizes.push_back(Number(*pipe, u"Dn"));
                   }),
              trm::host::kExitOk)
        << m_err.str();
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<double>{57, 57, 57 + 2 * 2.5}));
}

}  // namespace

namespace {

// The flanges of a flange joint: the parts that carry both work planes and no element's name.
std::vector<double> FlangeSizes(ITmDocument& document, const char16_t* name) {
    std::vector<double> sizes;
    for (INT i = 0; i < document.objectCount(); ++i) {
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document.objectAt(i));
        TmParamItem plane;
        if (part && part->name.IsEmpty() && part->parameters.Find(u"WP1", plane) && part->parameters.Find(u"WP2", plane))
            sizes.push_back(Number(*part, name));
    }
    return sizes;
}

// A weld-joint route with a flange joint given a new size, in the property list and, opened
// again, on its settings page: both flanges take each size and the tubes' wall, and keep them in
// the saved document.
TEST_F(ExampleSession, FlangesTakeTheRoutesNewSize) {
    std::vector<double> grid, walls, tubeWalls, kept, settings;
    ASSERT_EQ(Play("flangediameter.trms", trm::kInventorHost, "flangediameter.trmdoc",
                   [&](ITmDocument& document) {
                       grid = FlangeSizes(document, u"B");
                       walls = FlangeSizes(document, u"s");
                       for (ITmIfaceEB98CA4F* tube : PartsNamed(document, u"Pipe"))
                           tubeWalls.push_back(Number(*tube, u"s"));
                   }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(grid, (std::vector<double>{57, 57}));
    EXPECT_EQ(walls, tubeWalls);
    NewProcess();
    ASSERT_EQ(PlayText("command objects\n", trm::kInventorHost, "flangediameter.trmdoc",
                       [&](ITmDocument& document) { kept = FlangeSizes(document, u"B"); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(kept, (std::vector<double>{57, 57}));
    NewProcess();
    ASSERT_EQ(Play("flangereopen.trms", trm::kInventorHost, "flangediameter.trmdoc",
                   [&](ITmDocument& document) { settings = FlangeSizes(document, u"B"); }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(settings, (std::vector<double>{32, 32}));
}

}  // namespace

namespace {

using Drawings = std::vector<Strings>;

// A pipe's drawing as the host shows it: each line and arc with its ends, each other element by
// its kind, to a thousandth.
Strings DrawingOf(const ITmIfaceEB98CA4F& pipe) {
    const auto text = [](const TmGePoint3d& p) {
        char written[64];
        std::snprintf(written, sizeof written, "(%.3f,%.3f)", std::round(p.x * 1000) / 1000 + 0.0,
                      std::round(p.y * 1000) / 1000 + 0.0);
        return std::string(written);
    };
    Strings drawing;
    for (INT i = 0; i < pipe.drawGeometry.GetSize(); ++i) {
        const trmGeomEnt& element = pipe.drawGeometry.GetData()[i];
        if (const TmGeLineSeg3d* line = element.AsLineSeg())
            drawing.push_back("line " + text(line->startPoint()) + text(line->endPoint()));
        else if (const TmGeCircArc3d* arc = element.AsArc())
            drawing.push_back("arc " + text(arc->startPoint()) + text(arc->endPoint()));
        else
            drawing.push_back("kind " + std::to_string(element.GetKind()));
    }
    return drawing;
}

std::function<void(ITmDocument&)> DrawingsInto(Drawings& drawings) {
    return [&drawings](ITmDocument& document) {
        drawings.clear();
        for (ITmIfaceEB98CA4F* pipe : PartsOfKind(document, u"PipeWithExternalCone"))
            drawings.push_back(DrawingOf(*pipe));
    };
}

// On the DWG-type host a pipe's drawing is made of its path and is not saved with it: opened
// again, each pipe is drawn as it was drawn, not as the two stubs of its axis sketch; and each
// change of a path the host's undo takes back (the joined angle moved, a grip dragged, a bend's
// radius set in the 2D dialog) leaves the pipe drawn as its path is again, not as the change
// drew it. The example plays them one after the other on the reopened document.
TEST_F(ExampleSession, A2dPipeIsDrawnAsItsPathAfterAReopenAndAfterEachUndo) {
    Drawings drawn, played;
    ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, "pipejoined.trmdoc", DrawingsInto(drawn)), trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(drawn.size(), 2u);
    for (const Strings& drawing : drawn)
        EXPECT_GT(drawing.size(), 6u);
    const std::string radius = "edit object 5\ndialog 1090\n  press 1100 1599\n  focus 1096\n  set 1096 \"80\"\n"
                               "  key enter\n  click ok\nend\n";
    const struct {
        std::string steps;
        bool asDrawn;
    } cases[] = {
        {"", true},
        {"command move 1 -40,0,0\n", false},
        {"command move 1 -40,0,0\ncommand undo\n", true},
        {"command grip 5 1 0,5,0\ncommand undo\n", true},
        {radius, false},
        {radius + "command undo\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        std::filesystem::copy_file(TempDir() + "/pipejoined.trmdoc", TempDir() + "/reopened.trmdoc",
                                   std::filesystem::copy_options::overwrite_existing);
        NewProcess();
        ASSERT_EQ(PlayText(c.steps, trm::kDwgHost, "reopened.trmdoc", DrawingsInto(played)), trm::host::kExitOk)
            << m_err.str();
        EXPECT_EQ(played == drawn, c.asDrawn);
    }
    NewProcess();
    ASSERT_EQ(Play("pipejoinedreopen.trms", trm::kDwgHost, "pipejoined.trmdoc", DrawingsInto(played)),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(played, drawn);
}

// A pipe joined to an angle's port follows the angle moved after the document was opened again
// as it follows it in the session that drew it, on both kinds of host: its path is refitted to
// the port and its rPipeLen with it (the pipe's links are saved, the angle's list of the parts
// to tell is made again from them as the document is read). The example then undoes the move.
TEST_F(ExampleSession, AJoinedPipeFollowsItsPartAfterAReopenOnBothHosts) {
    const struct {
        trm::HostIdentity host;
        const char* drawn;
        const char* reopened;
        std::string document;
    } cases[] = {
        {trm::kDwgHost, "pipejoined.trms", "pipejoinedreopen.trms", "pipejoined"},
        {trm::kInventorHost, "pipejoined3d.trms", "pipejoined3dreopen.trms", "pipejoined3d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawn);
        double length = -1;
        TmGePoint3d end;
        const auto joined = [&](ITmDocument& document) {
            const auto pipes = PartsOfKind(document, u"PipeWithExternalCone");
            ASSERT_FALSE(pipes.empty());
            length = Number(*pipes[0], u"rPipeLen");
            end = PointOf(*pipes[0], u"pntEnd");
        };
        const std::string move = "command move 1 -40,0,0\n";
        NewProcess();
        ASSERT_EQ(PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/" + c.drawn + "\"\n" + move, c.host,
                           c.document + "-live.trmdoc", joined),
                  trm::host::kExitOk)
            << m_err.str();
        const double live = length;
        const TmGePoint3d liveEnd = end;
        NewProcess();
        ASSERT_EQ(Play(c.drawn, c.host, c.document + ".trmdoc", joined), trm::host::kExitOk) << m_err.str();
        const double drawn = length;
        EXPECT_GT(std::fabs(live - drawn), 1);
        std::filesystem::copy_file(TempDir() + "/" + c.document + ".trmdoc",
                                   TempDir() + "/" + c.document + "-moved.trmdoc");
        NewProcess();
        ASSERT_EQ(PlayText(move, c.host, c.document + "-moved.trmdoc", joined), trm::host::kExitOk) << m_err.str();
        EXPECT_NEAR(length, live, 1e-6);
        EXPECT_NEAR(end.distanceTo(liveEnd), 0, 1e-6) << end.x << "," << end.y;
        NewProcess();
        ASSERT_EQ(Play(c.reopened, c.host, c.document + ".trmdoc", joined), trm::host::kExitOk) << m_err.str();
        EXPECT_NEAR(length, drawn, 1e-6);
    }
}

// A pipe's start joined to a part follows each of the part's moves: the part's move is handed to
// the pipe from the start its parameters keep, and a refit of the start once left them where the
// pipe was drawn, so the next move refitted the start 141 off the port (random session 62196).
// Moved out of the plane and a little back, in one session or after a reopen, in either language,
// the start and its kept place stay on the port; another move and its undo, a reopen and the
// other host kind next.
TEST_F(ExampleSession, AJoinedStartFollowsEachMoveOfItsPart) {
    const struct {
        bool reopened;
        trm::host::Language language;
    } cases[] = {
        {false, trm::host::Language::English},
        {true, trm::host::Language::Russian},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reopened ? "reopened" : "one session");
        const std::string document = "joinedstart" + std::to_string(&c - cases) + ".trmdoc";
        TmGePoint3d start, kept, port;
        const auto look = [&](ITmDocument& document) {
            const auto pipes = PartsOfKind(document, u"PipeWithExternalCone");
            const auto angles = PartsNamed(document, u"2ExtCone");
            ASSERT_FALSE(pipes.empty());
            ASSERT_EQ(angles.size(), 2u);
            start = pipes[0]->origin;
            kept = PointOf(*pipes[0], u"pntStart");
            port = angles[1]->origin;
        };
        NewProcess();
        ASSERT_EQ(Play("pipejoined3d.trms", trm::kInventorHost, document), trm::host::kExitOk) << m_err.str();
        const std::string first = "command move 2 50,100,100\n", second = "command move 2 0.5,-25,-25\n";
        NewProcess();
        if (c.reopened) {
            ASSERT_EQ(PlayText(first, trm::kInventorHost, document, nullptr, c.language), trm::host::kExitOk)
                << m_err.str();
            NewProcess();
        }
        ASSERT_EQ(PlayText(c.reopened ? second : first + second, trm::kInventorHost, document, look, c.language),
                  trm::host::kExitOk)
            << m_err.str();
        EXPECT_NEAR(start.distanceTo(port), 0, 1e-6) << start.x << "," << start.y << "," << start.z;
        EXPECT_NEAR(kept.distanceTo(port), 0, 1e-6) << kept.x << "," << kept.y << "," << kept.z;
        PlayNextSteps(second + "command undo\n", trm::kInventorHost, document);
    }
}

// The angle at the 3D pipe's end moved away and back, in one session or with a reopen between the
// moves: the pipe comes back as it was drawn, whatever the distance. The undo then takes the move
// back out.
TEST_F(ExampleSession, AJoinedEndMovedAwayAndBackComesBackAsDrawn) {
    double length = -1;
    const auto pipe = [&](ITmDocument& document) {
        const auto pipes = PartsOfKind(document, u"PipeWithExternalCone");
        ASSERT_FALSE(pipes.empty());
        length = Number(*pipes[0], u"rPipeLen");
    };
    NewProcess();
    ASSERT_EQ(Play("pipejoined3d.trms", trm::kInventorHost, "awayback.trmdoc", pipe), trm::host::kExitOk)
        << m_err.str();
    const double drawn = length;
    for (const int shift : {200, 100, 250}) {
        SCOPED_TRACE(shift);
        const std::string away = "command move 1 " + std::to_string(-shift) + ",0,0\n";
        const std::string back = "command move 1 " + std::to_string(shift) + ",0,0\n";
        const std::string document = "awayback" + std::to_string(shift) + ".trmdoc";
        std::filesystem::copy_file(TempDir() + "/awayback.trmdoc", TempDir() + "/" + document);
        NewProcess();
        ASSERT_EQ(PlayText(away, trm::kInventorHost, document, pipe), trm::host::kExitOk) << m_err.str();
        const double moved = length;
        EXPECT_GT(std::fabs(moved - drawn), 1);
        NewProcess();
        ASSERT_EQ(PlayText(back, trm::kInventorHost, document, pipe), trm::host::kExitOk) << m_err.str();
        EXPECT_NEAR(length, drawn, 1e-6);
        NewProcess();
        ASSERT_EQ(PlayText(away + back, trm::kInventorHost, document, pipe), trm::host::kExitOk) << m_err.str();
        EXPECT_NEAR(length, drawn, 1e-6);
        NewProcess();
        ASSERT_EQ(PlayText(away + back + "command undo\n", trm::kInventorHost, document, pipe),
                  trm::host::kExitOk)
            << m_err.str();
        EXPECT_NEAR(length, moved, 1e-6);
    }
    NewProcess();
    ASSERT_EQ(Play("pipejoined3dback.trms", trm::kInventorHost, "awayback.trmdoc", pipe), trm::host::kExitOk)
        << m_err.str();
    PlayNextSteps("command move 1 -40,0,0\ncommand undo\n", trm::kInventorHost, "awayback.trmdoc");
}

// Whether any of the pipe's ends is still joined to a part.
bool JoinedAnywhere(const ITmIfaceEB98CA4F& pipe) {
    for (INT i = 0; i < pipe.links.GetSize(); ++i) {
        if (!pipe.links.GetData()[i].IsNull())
            return true;
    }
    return false;
}

// A joined pipe moved alone with the host's move would take its joined end off the port it is
// still joined at: on either host kind and in Russian the move is refused in words naming the
// pipe, its end and the part (both parts for a pipe joined at both ends), instead of breaking
// the check, and the pipe keeps its place and length. The part's move after it still takes the pipe along, and its undo brings it back.
TEST_F(ExampleSession, AJoinedPipeMovedAloneIsRefusedInWordsAndKeepsItsPlace) {
    const struct {
        trm::HostIdentity host;
        trm::host::Language language;
        const char* drawn;
        const char* pipe;
        const char* said;
    } cases[] = {
        {trm::kDwgHost, trm::host::Language::English, "pipejoined.trms", "2",
         "Pipe with external cone 2 is joined at its end to 2ExtCone 1: a joined end keeps to its part's port"},
        {trm::kInventorHost, trm::host::Language::English, "pipejoined3d.trms", "3",
         "Pipe with external cone 3 is joined at its start to 2ExtCone 2 and at its end to 2ExtCone 1: "},
        {trm::kDwgHost, trm::host::Language::Russian, "pipejoined.trms", "2",
         "Труба «Pipe with external cone» 2 присоединена концом к детали «2ExtCone» 1"},
        {trm::kInventorHost, trm::host::Language::Russian, "pipejoined3d.trms", "3",
         "Труба «Pipe with external cone» 3 присоединена началом к детали «2ExtCone» 2, а концом — к детали "
         "«2ExtCone» 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string document = "joinedmove" + std::to_string(&c - cases) + ".trmdoc";
        double length = -1;
        TmGePoint3d origin;
        const auto pipe = [&](ITmDocument& document) {
            const auto pipes = PartsOfKind(document, u"PipeWithExternalCone");
            ASSERT_FALSE(pipes.empty());
            length = Number(*pipes[0], u"rPipeLen");
            origin = pipes[0]->origin;
        };
        NewProcess();
        ASSERT_EQ(Play(c.drawn, c.host, document, pipe), trm::host::kExitOk) << m_err.str();
        const double drawn = length;
        const TmGePoint3d placed = origin;
        NewProcess();
        EXPECT_EQ(PlayText(std::string("command move ") + c.pipe + " 0.5,-25,50\nanswer * ok\n", c.host,
                           document, pipe, c.language),
                  trm::host::kExitFailed);
        EXPECT_EQ(m_err.str().find("invariant"), std::string::npos) << m_err.str();
        EXPECT_EQ(m_err.str().find("правило"), std::string::npos) << m_err.str();
        const Strings said = trm::EventsOf("context");
        EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                [&](const std::string& line) { return line.find(c.said) != std::string::npos; }),
                  1);
        EXPECT_NEAR(length, drawn, 1e-9);
        EXPECT_TRUE(origin.isEqualTo(placed)) << origin.x << "," << origin.y << "," << origin.z;
        NewProcess();
        ASSERT_EQ(PlayText("command move 1 -40,0,0\n", c.host, document, pipe, c.language),
                  trm::host::kExitOk)
            << m_err.str();
        EXPECT_GT(std::fabs(length - drawn), 1);
        PlayNextSteps("command undo\n", c.host, document);
    }
}

// How many lines the context said that hold `part`.
size_t SaidCount(const std::string& part) {
    const Strings said = trm::EventsOf("context");
    return static_cast<size_t>(std::count_if(said.begin(), said.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

// The part a pipe is joined to, opened by the other kind of host than the one that drew the pipe:
// that host cannot refit the pipe's path (a drawing-plane path and 3D corners are kept apart), so
// the part's move is refused in words naming the part and the pipe, and nothing moves; the pipe
// once took a wrong length there (DWG-type pipe) or was said not to follow while the part moved
// (Inventor-type pipe). Opened again by the host that drew it, the move takes the pipe along.
TEST_F(ExampleSession, APartWhosePipeTheOtherHostDrewKeepsItsPlaceThereInWords) {
    const struct {
        trm::HostIdentity drawnOn, movedOn;
        trm::host::Language language;
        const char* drawn;
        const char* said;
    } cases[] = {
        {trm::kDwgHost, trm::kInventorHost, trm::host::Language::English, "pipejoined.trms",
         "2ExtCone 1 keeps its place: pipe 2 is joined to it, and that pipe's path was stored by the other kind"},
        {trm::kInventorHost, trm::kDwgHost, trm::host::Language::English, "pipejoined3d.trms",
         "2ExtCone 1 keeps its place: pipe 3 is joined to it"},
        {trm::kDwgHost, trm::kInventorHost, trm::host::Language::Russian, "pipejoined.trms",
         "Деталь «2ExtCone» 1 остаётся на месте: к ней присоединена труба 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string document = "otherhostmove" + std::to_string(&c - cases) + ".trmdoc";
        double length = -1;
        TmGePoint3d port;
        const auto look = [&](ITmDocument& document) {
            const auto pipes = PartsOfKind(document, u"PipeWithExternalCone");
            const auto angles = PartsNamed(document, u"2ExtCone");
            ASSERT_FALSE(pipes.empty());
            ASSERT_FALSE(angles.empty());
            length = Number(*pipes[0], u"rPipeLen");
            port = angles[0]->origin;
        };
        NewProcess();
        ASSERT_EQ(Play(c.drawn, c.drawnOn, document, look), trm::host::kExitOk) << m_err.str();
        const double drawn = length;
        const TmGePoint3d placed = port;
        NewProcess();
        EXPECT_EQ(PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/pipejoinedotherhost.trms\"\n", c.movedOn,
                           document, look, c.language),
                  trm::host::kExitFailed);
        EXPECT_EQ(m_err.str().find("invariant"), std::string::npos) << m_err.str();
        EXPECT_EQ(SaidCount(c.said), 1u);
        EXPECT_EQ(SaidCount("Cannot reset"), 0u);
        EXPECT_NEAR(length, drawn, 1e-9);
        EXPECT_TRUE(port.isEqualTo(placed)) << port.x << "," << port.y << "," << port.z;
        NewProcess();
        ASSERT_EQ(PlayText("command move 1 -40,0,0\n", c.drawnOn, document, look), trm::host::kExitOk) << m_err.str();
        EXPECT_GT(std::fabs(length - drawn), 1);
        PlayNextSteps("command undo\n", c.drawnOn, document);
    }
}

// The angle of pipejoined.trms moved so near its joined pipe that no bend fits between its port
// and the straight before the pipe's last bend (pipejoinedloop.trms; a refit that kept the outer
// straights once wound that bend past a half turn, a loop the pipe command never draws). The
// refit plans the bend by the command's join: the move is refused in words naming the angle and
// the pipe, in either language, and nothing moves; a move the join follows still takes the pipe
// along, and is undone, reopened and opened by the other host kind.
TEST_F(ExampleSession, AMoveThatWouldWindAJoinedPipesBendIntoALoopIsRefusedInWords) {
    const struct {
        trm::host::Language language;
        const char* said;
    } cases[] = {
        {trm::host::Language::English, "2ExtCone 1 keeps its place: pipe 2 is joined to it, and its path cannot be "
                                       "refitted to where the move would take the port."},
        {trm::host::Language::Russian, "Деталь «2ExtCone» 1 остаётся на месте: к ней присоединена труба 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string document = "joinedloop" + std::to_string(&c - cases) + ".trmdoc";
        double length = -1;
        TmGePoint3d port;
        const auto look = [&](ITmDocument& document) {
            const auto pipes = PartsOfKind(document, u"PipeWithExternalCone");
            const auto angles = PartsNamed(document, u"2ExtCone");
            ASSERT_FALSE(pipes.empty());
            ASSERT_FALSE(angles.empty());
            length = Number(*pipes[0], u"rPipeLen");
            port = angles[0]->origin;
        };
        NewProcess();
        ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, document, look), trm::host::kExitOk) << m_err.str();
        const double drawn = length;
        const TmGePoint3d placed = port;
        NewProcess();
        EXPECT_EQ(PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/pipejoinedloop.trms\"\n", trm::kDwgHost,
                           document, look, c.language),
                  trm::host::kExitFailed);
        EXPECT_EQ(m_err.str().find("invariant"), std::string::npos) << m_err.str();
        EXPECT_EQ(SaidCount(c.said), 1u);
        EXPECT_NE(m_err.str().find(c.said), std::string::npos) << m_err.str();
        EXPECT_NEAR(length, drawn, 1e-9);
        EXPECT_TRUE(port.isEqualTo(placed)) << port.x << "," << port.y << "," << port.z;
        NewProcess();
        ASSERT_EQ(PlayText("command move 1 -20,0,0\n", trm::kDwgHost, document, look, c.language), trm::host::kExitOk)
            << m_err.str();
        EXPECT_NEAR(length, 507.22, 1e-3);
        PlayNextSteps("command undo\n", trm::kDwgHost, document);
    }
}

// The angle of pipejoined.trms moved, beside the pipe command drawn afresh with the same picks to
// the angle placed where the move takes it: the joined pipe keeps its first straight and bend and
// its last bend is planned by the command's own join, so the two agree, the same length and
// drawing where the command joins and a refusal in words where it refuses. The refit once kept
// the outer straights and slanted the middle one back (-20 along X: 530.404, the command 507.22),
// refused moves the command draws (-20,20) and took ones that leave a straight between the bends
// shorter than the least (0,40: 30). A taken move is undone, and moved again after a reopen.
TEST_F(ExampleSession, AJoinedPipesRefitIsThePipeTheCommandDrawsToTheMovedAngle) {
    const struct {
        const char* move;
        const char* refusal;  // the command's words, or null where it joins
    } cases[] = {
        {"-20,0,0", nullptr},
        {"-40,0,0", nullptr},
        {"-150,0,0", nullptr},
        {"40,0,0", nullptr},
        {"-20,20,0", nullptr},
        {"-40,20,0", nullptr},
        {"0,35,0", nullptr},
        {"0,-40,0", nullptr},
        {"0,40,0", "The length of linear segment is less than limit."},
        {"0,60,0", "The length of linear segment is less than limit."},
        {"-200,0,0", "The length of linear segment is less than limit."},
        {"0,80,0", "Impossible connection."},
        {"-250,0,0", "Impossible connection."},
    };
    double length = -1;
    Strings drawing;
    const auto look = [&](ITmDocument& document) {
        const auto pipes = PartsOfKind(document, u"PipeWithExternalCone");
        length = pipes.empty() ? -1 : Number(*pipes[0], u"rPipeLen");
        drawing = pipes.empty() ? Strings{} : DrawingOf(*pipes[0]);
    };
    ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, "joined.trmdoc", look), trm::host::kExitOk) << m_err.str();
    const double drawn = length;
    const Strings asDrawn = drawing;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        const std::string move = std::string("command move 1 ") + c.move + "\n";
        const std::string document = "refit" + std::to_string(&c - cases) + ".trmdoc";
        NewProcess();
        const int fresh = PlayText(std::string("command insertPart 19075000000001.0 ") + c.move +
                                       "\ncommand pipe\npick -400,150,0\npick -300,150,0\ntype \"100\"\n"
                                       "type \"-90\"\nkeyword C\npick object 1 " + c.move +
                                       "\nkeyword 3\nanswer 57714 yes\n",
                                   trm::kDwgHost, "fresh" + document, look);
        ASSERT_EQ(fresh == trm::host::kExitOk, c.refusal == nullptr) << m_err.str();
        if (c.refusal) {
            EXPECT_NE(m_err.str().find(c.refusal), std::string::npos) << m_err.str();
        }
        const double commandLength = length;
        const Strings commandDrawing = drawing;
        std::filesystem::copy_file(TempDir() + "/joined.trmdoc", TempDir() + "/" + document);
        NewProcess();
        const int moved = PlayText(move + (c.refusal ? "answer * ok\n" : ""), trm::kDwgHost, document, look);
        EXPECT_EQ(m_err.str().find("invariant"), std::string::npos) << m_err.str();
        if (c.refusal) {
            EXPECT_EQ(moved, trm::host::kExitFailed);
            EXPECT_EQ(SaidCount("its path cannot be refitted to where the move would take the port"), 1u);
            EXPECT_NEAR(length, drawn, 1e-9);
            EXPECT_EQ(drawing, asDrawn);
            continue;
        }
        ASSERT_EQ(moved, trm::host::kExitOk) << m_err.str();
        EXPECT_NEAR(length, commandLength, 1e-6);
        EXPECT_EQ(drawing, commandDrawing);
        std::filesystem::copy_file(TempDir() + "/joined.trmdoc", TempDir() + "/" + document,
                                   std::filesystem::copy_options::overwrite_existing);
        NewProcess();
        ASSERT_EQ(PlayText(move + "command undo\n", trm::kDwgHost, document, look), trm::host::kExitOk) << m_err.str();
        EXPECT_NEAR(length, drawn, 1e-9);
        EXPECT_EQ(drawing, asDrawn);
        NewProcess();
        ASSERT_EQ(PlayText(move, trm::kDwgHost, document, look), trm::host::kExitOk) << m_err.str();
        EXPECT_NEAR(length, commandLength, 1e-6);
        EXPECT_EQ(drawing, commandDrawing);
        NewProcess();
        PlayNextSteps("", trm::kDwgHost, document);
    }
}

// The examples of the joined pipe's refit: moves followed as the pipe command draws, one undone,
// and a move that would leave a straight shorter than the least refused in words, the document
// left as it was; the angle moved back after a reopen gives the pipe as it was drawn.
TEST_F(ExampleSession, AJoinedPipeFollowsItsAngleAsThePipeCommandDrawsOrIsRefused) {
    std::vector<double> lengths;
    const auto look = [&](ITmDocument& document) {
        lengths.clear();
        for (ITmIfaceEB98CA4F* pipe : PartsOfKind(document, u"PipeWithExternalCone"))
            lengths.push_back(Number(*pipe, u"rPipeLen"));
    };
    ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, "refit.trmdoc", look), trm::host::kExitOk) << m_err.str();
    const std::vector<double> drawn = lengths;
    std::filesystem::copy_file(TempDir() + "/refit.trmdoc", TempDir() + "/short.trmdoc");
    NewProcess();
    ASSERT_EQ(Play("pipejoinedrefit.trms", trm::kDwgHost, "refit.trmdoc", look), trm::host::kExitOk) << m_err.str();
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 487.22, 1e-3);
    NewProcess();
    ASSERT_EQ(PlayText("command move 1 20,-20,0\n", trm::kDwgHost, "refit.trmdoc", look), trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], drawn[0], 1e-6);
    NewProcess();
    PlayNextSteps("command move 1 0,20,0\ncommand undo\n", trm::kDwgHost, "refit.trmdoc");
    NewProcess();
    EXPECT_EQ(Play("pipejoinedrefitshort.trms", trm::kDwgHost, "short.trmdoc", look), trm::host::kExitFailed);
    EXPECT_EQ(SaidCount("2ExtCone 1 keeps its place: pipe 2 is joined to it"), 1u);
    EXPECT_EQ(lengths, drawn);
    NewProcess();
    PlayNextSteps("command move 1 0,35,0\ncommand undo\n", trm::kDwgHost, "short.trmdoc");
}

// A pipe on a DWG-type host lies in the drawing's plane, its path kept as a plan there: a move
// off the plane built its end chains anew, and the move back gave another pipe (a longer one with
// a broken first bend). A move or a copy off the plane is refused in words naming the pipe and
// the height, in either language; the pipe keeps its path, its length and its drawing (the check
// after every command compares them), and a move within the plane is taken and undone. The
// pipe's path, not the host, says so: on an Inventor-type host the DWG pipe's move off the plane
// went through, and back on the DWG-type host an in-plane move then made its length jump.
TEST_F(ExampleSession, APipeMovedOrCopiedOffTheDrawingsPlaneIsRefusedInWords) {
    const struct {
        const char* step;
        trm::HostIdentity host;
        trm::host::Language language;
        const char* said;
        const char* failed;  // the failure line's reason in words
    } cases[] = {
        {"command move 5 0,0,50\n", trm::kDwgHost, trm::host::Language::English,
         "Pipe with external cone 5 keeps its place: a pipe drawn on a DWG-type host lies in the drawing's plane, "
         "and a move by 50 along Z",
         "refused a move by 0,0,50: Pipe with external cone 5 keeps its place: a pipe drawn on a DWG-type host"},
        {"command copy 5 10,100,100\n", trm::kDwgHost, trm::host::Language::English,
         "The copy of Pipe with external cone is not made: a pipe drawn on a DWG-type host lies in the drawing's "
         "plane, and a copy by 100 along Z",
         "Pipe with external cone refused a copy by 10,100,100: The copy of Pipe with external cone is not made"},
        {"command move 5 0,0,-25\n", trm::kDwgHost, trm::host::Language::Russian,
         "Труба «Pipe with external cone» 5 остаётся на месте", "отклонил перемещение на 0,0,-25"},
        {"command move 5 0,0,40\n", trm::kInventorHost, trm::host::Language::English,
         "Pipe with external cone 5 keeps its place: a pipe drawn on a DWG-type host lies in the drawing's plane, "
         "and a move by 40 along Z", "refused a move by 0,0,40"},
        {"command copy 5 0,0,-25\n", trm::kInventorHost, trm::host::Language::Russian,
         "Копия трубы «Pipe with external cone» не сделана",
         "отклонил копирование на 0,0,-25: Копия трубы «Pipe with external cone» не сделана"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        const std::string document = "offplane" + std::to_string(&c - cases) + ".trmdoc";
        std::vector<double> lengths;
        const auto look = [&](ITmDocument& document) {
            lengths.clear();
            for (ITmIfaceEB98CA4F* pipe : PartsOfKind(document, u"PipeWithExternalCone"))
                lengths.push_back(Number(*pipe, u"rPipeLen"));
        };
        NewProcess();
        ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, document, look), trm::host::kExitOk) << m_err.str();
        const std::vector<double> drawn = lengths;
        NewProcess();
        EXPECT_EQ(PlayText(std::string(c.step) + "answer * ok\n", c.host, document, look, c.language),
                  trm::host::kExitFailed);
        EXPECT_EQ(m_err.str().find("invariant"), std::string::npos) << m_err.str();
        EXPECT_EQ(SaidCount(c.said), 1u);
        EXPECT_NE(m_err.str().find(c.failed), std::string::npos) << m_err.str();
        EXPECT_EQ(lengths, drawn) << "no pipe was added or changed";
        NewProcess();
        PlayNextSteps("command move 5 0,40,0\ncommand move 5 0,-40,0\ncommand undo\n", trm::kDwgHost, document);
    }
}

// A pipe drawn on a DWG-type host, opened on an Inventor-type host: it is drawn there as its plan
// path, as on the host that drew it (it showed the two stubs of its axis sketch while the check
// said its drawing was its path). Its grips drag its path, which this host cannot change: a grip
// is refused in the words its edit is refused with, in either language, and nothing changes (the
// drag went through, left the pipe's end where no nipple was, and the check failed). Back on the
// DWG-type host the grips drag the path and are undone.
TEST_F(ExampleSession, ADwgPipeOnAnInventorHostIsDrawnAsItsPathAndItsGripsAreRefusedInWords) {
    Drawings drawn, played;
    ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, "gripped.trmdoc", DrawingsInto(drawn)), trm::host::kExitOk)
        << m_err.str();
    NewProcess();
    ASSERT_EQ(PlayText("", trm::kInventorHost, "gripped.trmdoc", DrawingsInto(played)), trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(played, drawn);
    const struct {
        const char* step;
        trm::host::Language language;
        const char* said;
    } cases[] = {
        {"command grip 2 1 0,20,0\n", trm::host::Language::English,
         "The pipe's path was stored by the other kind of host"},
        {"command grip 5 0 0,20,0\n", trm::host::Language::Russian, "Путь трубы сохранён хостом другого вида"},
    };
    // The failed line quotes the box: the words once were "the object could not carry it out".
    const char* refusedAs[] = {"Pipe with external cone refused the drag of its grip 1 by 0,20,0: The pipe's path "
                               "was stored by the other kind of host",
                               "отклонил перетаскивание ручки 0 на 0,20,0: Путь трубы сохранён хостом другого вида"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        NewProcess();
        EXPECT_EQ(PlayText(std::string(c.step) + "answer * ok\n", trm::kInventorHost, "gripped.trmdoc",
                           DrawingsInto(played), c.language),
                  trm::host::kExitFailed);
        EXPECT_EQ(m_err.str().find("invariant"), std::string::npos) << m_err.str();
        EXPECT_EQ(SaidCount(c.said), 1u);
        EXPECT_NE(m_err.str().find(refusedAs[&c - cases]), std::string::npos) << m_err.str();
        EXPECT_EQ(played, drawn);
    }
    NewProcess();
    PlayNextSteps("command grip 5 1 0,5,0\ncommand grip 2 1 0,5,0\ncommand undo\ncommand undo\n", trm::kDwgHost,
                  "gripped.trmdoc");
}

// A document saved before a DWG-type pipe's move off the drawing's plane was refused on an
// Inventor-type host: the check says, once and as the document is opened, on either host kind and
// in either language, that the pipe's plan lies off the plane, and by how much.
TEST_F(ExampleSession, ADocumentSavedWithADwgPipeOffThePlaneIsNamedAtOpen) {
    const struct {
        trm::HostIdentity host;
        trm::host::Language language;
    } cases[] = {{trm::kDwgHost, trm::host::Language::English}, {trm::kInventorHost, trm::host::Language::Russian}};
    for (const auto& c : cases) {
        NewProcess();
        std::filesystem::copy_file(std::string(TRM_EXAMPLES_DIR) + "/pipelifted.trmdoc", TempDir() + "/lifted.trmdoc",
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/pipelifted.trms\"\n", c.host, "lifted.trmdoc",
                           nullptr, c.language),
                  trm::host::kExitOk)
            << m_err.str();
        const std::string said = m_err.str();
        EXPECT_NE(said.find("object 5 (Pipe with external cone): a pipe of the DWG kind lies in the drawing's plane "
                            "(its path's plan lies up to 40 off the plane z = 0)"),
                  std::string::npos)
            << said;
    }
}

// A document an older build saved with a pipe whose first bend does not run from its start to its
// end (pipebendbroken.trmdoc: its centre 20 off): the drawing puts a line across the corner and
// the check, comparing that drawing with one made of the same path, passed. The check now judges
// the bend as the drawing does and names it once, as the document is opened, on either host kind
// and in either language, at the same place; the example's move within the plane and its undo
// break nothing anew.
TEST_F(ExampleSession, ADocumentSavedWithABrokenFirstBendIsNamedAtOpen) {
    const struct {
        trm::HostIdentity host;
        trm::host::Language language;
    } cases[] = {{trm::kDwgHost, trm::host::Language::English}, {trm::kInventorHost, trm::host::Language::Russian}};
    for (const auto& c : cases) {
        NewProcess();
        std::filesystem::copy_file(std::string(TRM_EXAMPLES_DIR) + "/pipebendbroken.trmdoc", TempDir() + "/bent.trmdoc",
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/pipebendbroken.trms\"\n", c.host, "bent.trmdoc",
                           nullptr, c.language),
                  trm::host::kExitOk)
            << m_err.str();
        const std::string said = m_err.str();
        // Both host kinds name the bend where it is drawn: the plan path lies in the part's
        // placement, and the Inventor-type host once read it in the frame of the pipe's origin
        // (-400, -150), naming (-600, -300).
        EXPECT_NE(said.find("object 1 (Pipe with external cone): a pipe's bend is an arc from its start to its end "
                            "(bend 1 from (-200, -150, 0) to (-160, -190, 0): no arc of radius 40 about "
                            "(-200, -170, 0) runs between them)"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("broke an invariant"), std::string::npos) << said;
    }
}

// The way back for a DWG-type pipe saved off the drawing's plane: a move along Z that leaves it
// off the plane is refused (the failed line quoting the box's words), on either host kind and in
// either language; the move that lands its plan on the plane is taken, the pipe keeping its length
// (its end's raised chain was once built to the old height, making it 1136 long), and the check
// holds after it. The undo gives back the pipe as it was opened, which breaks nothing anew; the
// mended document reopens whole on both host kinds and takes an in-plane move.
TEST_F(ExampleSession, ADwgPipeSavedOffThePlaneIsMovedBackOntoIt) {
    const struct {
        trm::HostIdentity host;
        trm::host::Language language;
        const char* failed;
        const char* copyRefused;
    } cases[] = {
        {trm::kDwgHost, trm::host::Language::English,
         "Pipe with external cone refused a move by 0,0,-20: Pipe with external cone 5 keeps its place: a pipe drawn "
         "on a DWG-type host lies in the drawing's plane",
         "The copy of Pipe with external cone is not made: the pipe lies up to 40 off the drawing's plane z = 0"},
        {trm::kInventorHost, trm::host::Language::Russian,
         "отклонил перемещение на 0,0,-20: Труба «Pipe with external cone» 5 остаётся на месте",
         "Копия трубы «Pipe with external cone» не сделана: труба лежит до 40 от плоскости чертежа z = 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failed);
        const std::string document = "liftedback" + std::to_string(&c - cases) + ".trmdoc";
        std::filesystem::copy_file(std::string(TRM_EXAMPLES_DIR) + "/pipelifted.trmdoc", TempDir() + "/" + document,
                                   std::filesystem::copy_options::overwrite_existing);
        double length = 0;
        const auto look = [&](ITmDocument& document) {
            length = Number(*PartsOfKind(document, u"PipeWithExternalCone").back(), u"rPipeLen");
        };
        NewProcess();
        EXPECT_EQ(PlayText("command move 5 0,0,-20\nanswer * ok\n", c.host, document, nullptr, c.language),
                  trm::host::kExitFailed);
        EXPECT_NE(m_err.str().find(c.failed), std::string::npos) << m_err.str();
        // A copy within the plane's heights would start one more pipe off the plane: refused in
        // words, nothing made; one landing on the plane is made.
        NewProcess();
        EXPECT_EQ(PlayText("command copy 5 100,0,0\nanswer * ok\n", c.host, document, nullptr, c.language),
                  trm::host::kExitFailed);
        EXPECT_NE(m_err.str().find(c.copyRefused), std::string::npos) << m_err.str();
        NewProcess();
        EXPECT_EQ(PlayText("command copy 5 100,0,-40\ncommand undo\n", c.host, document, nullptr, c.language),
                  trm::host::kExitOk)
            << m_err.str();
        NewProcess();
        EXPECT_EQ(PlayText("command move 5 0,0,-40\ncommand undo\n", c.host, document, nullptr, c.language),
                  trm::host::kExitOk)
            << m_err.str();
        NewProcess();
        ASSERT_EQ(PlayText("command move 5 0,0,-40\n", c.host, document, look, c.language), trm::host::kExitOk)
            << m_err.str();
        EXPECT_EQ(m_err.str().find("invariant"), std::string::npos) << m_err.str();
        EXPECT_NEAR(length, 412.832, 1e-3);
        NewProcess();
        PlayNextSteps("command move 5 0,40,0\ncommand undo\ncommand copy 5 100,0,0\ncommand undo\n", c.host, document);
    }
}

// A DWG-type pipe saved 40 off the drawing's plane, moved or copied along Z by less than takes it
// back (pipeliftedadvice.trms): the refusal advised "0 along Z", which the pipe, off the plane,
// cannot take either. Moved within the plane (pipeliftedinplane.trms), it was taken silently and
// rebuilt down to the plane, 1523.68 long where it was 412.832. Each advises the move that lands
// the pipe on the plane, -40, with the numbers written as the session's language writes them, on
// either host kind, the pipe left as it was; the advised move is then taken, and the mended pipe
// moved within the plane, undone, reopened and opened by the other host kind.
TEST_F(ExampleSession, AMoveAlongZOfAPipeSavedOffThePlaneAdvisesTheMoveThatLandsIt) {
    const struct {
        const char* step;
        trm::HostIdentity host;
        trm::host::Language language;
        const char* said;
    } cases[] = {
        {"play \"" TRM_EXAMPLES_DIR "/pipeliftedadvice.trms\"\n", trm::kDwgHost, trm::host::Language::English,
         "Pipe with external cone 5 keeps its place: a pipe drawn on a DWG-type host lies in the drawing's plane, and "
         "this one lies up to 40 off it; a move by -12.5 along Z would leave it off the plane. Move it by -40 along Z, "
         "which lands it on the plane."},
        {"play \"" TRM_EXAMPLES_DIR "/pipeliftedadvice.trms\"\n", trm::kInventorHost, trm::host::Language::Russian,
         "перемещение на -12,5 по Z оставило бы её вне плоскости. Переместите её на -40 по Z — так она ляжет на "
         "плоскость."},
        {"command copy 5 10,0,20.5\nanswer * ok\n", trm::kDwgHost, trm::host::Language::English,
         "and a copy by 20.5 along Z would lie off it too. Copy it by -40 along Z, which lands the copy on the plane."},
        {"command copy 5 10,0,20.5\nanswer * ok\n", trm::kDwgHost, trm::host::Language::Russian,
         "и копия на 20,5 по Z тоже легла бы вне её. Копируйте на -40 по Z — так копия ляжет на плоскость."},
        {"play \"" TRM_EXAMPLES_DIR "/pipeliftedinplane.trms\"\n", trm::kDwgHost, trm::host::Language::English,
         "Pipe with external cone 5 keeps its place: the pipe lies up to 40 off the drawing's plane z = 0, and a move "
         "within the plane would keep it off the plane. Move it by -40 along Z first, which lands it on the plane, "
         "then move it within the plane."},
        {"command move 5 0,10,0\nanswer * ok\n", trm::kInventorHost, trm::host::Language::Russian,
         "Труба «Pipe with external cone» 5 остаётся на месте: труба лежит до 40 от плоскости чертежа z = 0, и "
         "перемещение в плоскости оставило бы её вне плоскости. Сначала переместите её на -40 по Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string document = "liftedadvice" + std::to_string(&c - cases) + ".trmdoc";
        std::filesystem::copy_file(std::string(TRM_EXAMPLES_DIR) + "/pipelifted.trmdoc", TempDir() + "/" + document,
                                   std::filesystem::copy_options::overwrite_existing);
        NewProcess();
        EXPECT_EQ(PlayText(c.step, c.host, document, nullptr, c.language), trm::host::kExitFailed);
        EXPECT_NE(m_err.str().find(c.said), std::string::npos) << m_err.str();
        EXPECT_EQ(SaidCount(c.said), 1u);
        double length = 0;
        const auto look = [&](ITmDocument& document) {
            length = Number(*PartsOfKind(document, u"PipeWithExternalCone").back(), u"rPipeLen");
        };
        NewProcess();
        EXPECT_EQ(PlayText("command move 5 0,0,-40\n", c.host, document, look, c.language), trm::host::kExitOk)
            << m_err.str();
        EXPECT_NEAR(length, 412.832, 1e-3);
        NewProcess();
        EXPECT_EQ(PlayText("command move 5 100,0,0\n", c.host, document, look, c.language), trm::host::kExitOk)
            << m_err.str();
        EXPECT_NEAR(length, 412.832, 1e-3);
        NewProcess();
        PlayNextSteps("command move 5 0,40,0\ncommand undo\n", c.host, document);
    }
}

// A node asked for off the pipe's axis (insnodeoutline.trms: a line of a DWG-type pipe's outline
// picked on an Inventor-type host): the cut could not be made, and the command ended with nothing
// said, leaving the angle it had placed in the document. It now says why in words, in either
// language, before anything is changed, and the script's line fails quoting those words (the
// command once ended its line as done); the node inserted on the axis is then taken on the host
// that drew the pipe, and undone.
TEST_F(ExampleSession, ANodeAskedForOffThePipesAxisIsRefusedInWordsAndLeavesNothing) {
    const struct {
        trm::host::Language language;
        const char* said;
    } cases[] = {
        {trm::host::Language::English, "The node is not inserted: the point picked is not on the axis of Pipe with "
                                       "external cone 5 between its ends"},
        {trm::host::Language::Russian, "Узел не вставлен: указанная точка не лежит на оси трубы «Pipe with external "
                                       "cone» 5 между её концами"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string document = "nodeoutline" + std::to_string(&c - cases) + ".trmdoc";
        INT objects = 0;
        double length = 0;
        const auto look = [&](ITmDocument& document) {
            objects = document.objectCount();
            length = Number(*PartsOfKind(document, u"PipeWithExternalCone").back(), u"rPipeLen");
        };
        NewProcess();
        ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, document, look), trm::host::kExitOk) << m_err.str();
        const INT drawn = objects;
        const double drawnLength = length;
        NewProcess();
        EXPECT_EQ(PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/insnodeoutline.trms\"\n", trm::kInventorHost,
                           document, look, c.language),
                  trm::host::kExitFailed);
        EXPECT_NE(m_err.str().find("\"inshnode\""), std::string::npos) << m_err.str();
        EXPECT_NE(m_err.str().find(c.said), std::string::npos) << m_err.str();
        EXPECT_EQ(SaidCount(c.said), 1u);
        EXPECT_EQ(objects, drawn);
        EXPECT_NEAR(length, drawnLength, 1e-9);
        NewProcess();
        PlayNextSteps("command inshnode\npick object 5 -300,-150,0\ndialog 100\n  click cancel\nend\nmenu \"2ExtCone\"\n"
                      "esc\nanswer 57714 no\ncommand undo\n",
                      trm::kDwgHost, document);
    }
}

// A node asked for on pipe 5's bend (insnodebend.trms) or at its start: the pick was not taken
// and the command ended its line as done with nothing said. A node goes inside a straight: the
// person is told why in words, in either language and on either host kind, the line fails and
// nothing changes; a node on the straight is then taken, undone, and the document reopened.
TEST_F(ExampleSession, ANodeAskedForOnABendOrAtThePipesStartIsRefusedInWords) {
    const std::string bend = "play \"" + std::string(TRM_EXAMPLES_DIR) + "/insnodebend.trms\"\n";
    const std::string start = "command inshnode\npick object 5 -400,-150,0\nanswer * ok\n";
    const struct {
        std::string steps;
        trm::HostIdentity host;
        trm::host::Language language;
        const char* said;
    } cases[] = {
        {bend, trm::kDwgHost, trm::host::Language::English,
         "The node is not inserted: the point picked lies on a bend of Pipe with external cone 5, and a node goes on a "
         "straight"},
        {bend, trm::kInventorHost, trm::host::Language::Russian,
         "Узел не вставлен: указанная точка лежит на гибе трубы «Pipe with external cone» 5"},
        {start, trm::kInventorHost, trm::host::Language::English,
         "the point picked is 0 from an end of the straight of Pipe with external cone 5 it lies on (the pipe's start "
         "or end, or a bend), and a node leaves at least 32 of straight on either side"},
        {"command inshnode\npick object 5 -160,-325.5,0\nanswer * ok\n", trm::kDwgHost, trm::host::Language::Russian,
         "указанная точка отстоит на 14,5 от конца прямого участка трубы «Pipe with external cone» 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string document = "nodebend" + std::to_string(&c - cases) + ".trmdoc";
        INT objects = 0;
        const auto count = [&](ITmDocument& document) { objects = document.objectCount(); };
        NewProcess();
        ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, document), trm::host::kExitOk) << m_err.str();
        NewProcess();
        EXPECT_EQ(PlayText(c.steps, c.host, document, count, c.language), trm::host::kExitFailed);
        EXPECT_NE(m_err.str().find("\"inshnode\""), std::string::npos) << m_err.str();
        EXPECT_NE(m_err.str().find(c.said), std::string::npos) << m_err.str();
        EXPECT_EQ(SaidCount(c.said), 1u);
        EXPECT_EQ(objects, 5);
        NewProcess();
        PlayNextSteps("command inshnode\npick object 5 -300,-150,0\ndialog 100\n  click cancel\nend\nmenu \"2ExtCone\"\n"
                      "esc\nanswer 57714 no\ncommand undo\n",
                      c.host, document);
    }
}

// A node inserted on the axis of a DWG-type pipe on an Inventor-type host (insnodeinventor.trms):
// the host's redraw draws a pipe as its path only on a DWG-type host, so the pipe cut short kept
// the drawing of its whole old path (42 strokes where its path draws 9) and the check failed the
// line. Both pipes of the cut are drawn as their paths, and stay so after an undo, a reopen and
// on the other host kind.
TEST_F(ExampleSession, ANodeCutIntoADwgPipeOnAnInventorHostLeavesBothPipesDrawnAsTheirPaths) {
    ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, "nodeinventor.trmdoc"), trm::host::kExitOk) << m_err.str();
    std::ifstream example(std::string(TRM_EXAMPLES_DIR) + "/insnodeinventor.trms");
    std::string steps, line;
    while (std::getline(example, line)) {
        if (line.find("drawingPicture") == std::string::npos)
            steps += line + "\n";
    }
    INT objects = 0;
    double restLength = 0;
    TmGePoint3d restEnd;
    const auto count = [&](ITmDocument& document) {
        objects = document.objectCount();
        ITmIfaceEB98CA4F& rest = *PartsOfKind(document, u"PipeWithExternalCone").back();
        restLength = Number(rest, u"rPipeLen");
        restEnd = PointOf(rest, u"pntEnd");
    };
    NewProcess();
    EXPECT_EQ(PlayText(steps + "command undo\n", trm::kInventorHost, "nodeinventor.trmdoc", count), trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(objects, 5);
    NewProcess();
    EXPECT_EQ(Play("insnodeinventor.trms", trm::kInventorHost, "nodeinventor.trmdoc", count), trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(objects, 7);
    // The rest of the path ends where pipe 5 ended, as the same cut on the DWG-type host leaves it
    // (its points were once shifted by the node's place: (140,-190,0), 540.609 long).
    EXPECT_NEAR(restLength, 403.732, 1e-3);
    EXPECT_TRUE(restEnd.isEqualTo(TmGePoint3d(-160, -340, 0))) << restEnd.x << "," << restEnd.y;
    NewProcess();
    EXPECT_EQ(PlayText("command objects\n", trm::kDwgHost, "nodeinventor.trmdoc", count), trm::host::kExitOk)
        << m_err.str();
    EXPECT_TRUE(restEnd.isEqualTo(TmGePoint3d(-160, -340, 0))) << restEnd.x << "," << restEnd.y;
    NewProcess();
    PlayNextSteps("command objects\n", trm::kInventorHost, "nodeinventor.trmdoc");
}

// A node cut into the pipe of pipejoined.trms that carries a nipple and a nut at its joined end
// (insnodekit.trms): the pipe that holds that end after the cut is the second one, and the kit
// passes to it (it once stayed with the first pipe, whose ends were elsewhere, and the check
// failed the line on either host kind). The angle's move then takes the second pipe's end and the
// kit along; the undo, the reopen and the other host kind keep them together.
TEST_F(ExampleSession, ANodeCutIntoAPipeHandsTheKitAtItsFarEndToTheSecondPipe) {
    for (const trm::HostIdentity host : {trm::kDwgHost, trm::kInventorHost}) {
        SCOPED_TRACE(host == trm::kDwgHost ? "dwg" : "inventor");
        const std::string document = host == trm::kDwgHost ? "nodekitdwg.trmdoc" : "nodekitinv.trmdoc";
        NewProcess();
        ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, document), trm::host::kExitOk) << m_err.str();
        trmWorkID fittedTo, second;
        const auto look = [&](ITmDocument& document) {
            const auto nipples = PartsOfKind(document, u"Nipple");
            const auto pipes = PartsOfKind(document, u"PipeWithExternalCone");
            ASSERT_EQ(nipples.size(), 1u);
            ASSERT_EQ(pipes.size(), 3u);
            fittedTo = nipples[0]->links.GetSize() > 0 ? nipples[0]->links.GetData()[0] : trmWorkID();
            second = pipes.back()->getWorkID();
        };
        NewProcess();
        const std::string cut = "command inshnode\npick object 2 -350,150,0\ndialog 100\n  click cancel\nend\n"
                                "menu \"2ExtCone\"\nesc\nanswer 57714 no\n";
        const std::string example = "play \"" + std::string(TRM_EXAMPLES_DIR) + "/insnodekit.trms\"\n";
        ASSERT_EQ(PlayText(host == trm::kDwgHost ? example : cut, host, document, look),
                  trm::host::kExitOk)
            << m_err.str();
        EXPECT_TRUE(fittedTo == second);
        NewProcess();
        const char* next = host == trm::kDwgHost ? "command move 1 20,0,0\ncommand undo\n" : "command undo\n";
        PlayNextSteps(next, host, document);
    }
}

// A node whose second pipe has bends and a free far end (insnodebent.trms: pipe 5 of
// pipejoined.trms cut on its first straight) moved along the first pipe: the bent pipe follows its
// port whole, as a straight one does (every such move was once refused, "its path cannot be
// refitted"). Undone, reopened and on the other host kind, the pipes stay whole.
TEST_F(ExampleSession, ABentSecondPipeFreeAtItsFarEndFollowsTheMovedNode) {
    ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, "nodebent.trmdoc"), trm::host::kExitOk) << m_err.str();
    std::ifstream example(std::string(TRM_EXAMPLES_DIR) + "/insnodebent.trms");
    std::string steps, line;
    while (std::getline(example, line) && line.find("command undo") == std::string::npos)
        steps += line + "\n";
    double first = 0, rest = 0;
    TmGePoint3d restEnd;
    NewProcess();
    ASSERT_EQ(PlayText(steps, trm::kDwgHost, "nodebent.trmdoc",
                       [&](ITmDocument& document) {
                           const auto pipes = PartsOfKind(document, u"PipeWithExternalCone");
                           first = Number(*pipes[1], u"rPipeLen");
                           rest = Number(*pipes[2], u"rPipeLen");
                           restEnd = PointOf(*pipes[2], u"pntEnd");
                       }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_NEAR(first, 80, 1e-6);
    EXPECT_NEAR(rest, 403.732, 1e-3);
    EXPECT_TRUE(restEnd.isEqualTo(TmGePoint3d(-180, -340, 0))) << restEnd.x << "," << restEnd.y;
    NewProcess();
    PlayNextSteps("command move 6 10,0,0\ncommand undo\n", trm::kDwgHost, "nodebent.trmdoc");
}

// A node cut into the 3D pipe of pipejoined3d.trms, joined at both ends (insnode3djoined.trms):
// the second pipe is joined to the node at its start as to the angle at its end (its start was
// once joined to nothing, the node's move left it 20 from the port and the check saw no join).
// The node's move takes the start along; the undo, the reopen and the other host kind follow.
TEST_F(ExampleSession, TheSecondPipeOfANodeInAPipeJoinedAtBothEndsFollowsTheNode) {
    ASSERT_EQ(Play("pipejoined3d.trms", trm::kInventorHost, "node3djoined.trmdoc"), trm::host::kExitOk) << m_err.str();
    std::ifstream example(std::string(TRM_EXAMPLES_DIR) + "/insnode3djoined.trms");
    std::string steps, line;
    while (std::getline(example, line) && line.find("command undo") == std::string::npos)
        steps += line + "\n";
    std::vector<double> lengths;
    bool startJoined = false;
    NewProcess();
    ASSERT_EQ(PlayText(steps, trm::kInventorHost, "node3djoined.trmdoc",
                       [&](ITmDocument& document) {
                           const auto pipes = PartsOfKind(document, u"PipeWithExternalCone");
                           const auto nodes = PartsOfKind(document, u"2ExtCone");
                           for (ITmIfaceEB98CA4F* pipe : pipes)
                               lengths.push_back(Number(*pipe, u"rPipeLen"));
                           startJoined = pipes.back()->links.GetSize() == 2 &&
                                         pipes.back()->links.GetData()[0] == nodes.back()->getWorkID();
                       }),
              trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 60, 1e-6);
    EXPECT_NEAR(lengths[1], 491.847, 1e-3);
    EXPECT_TRUE(startJoined);
    NewProcess();
    PlayNextSteps("command move 4 -10,0,0\ncommand undo\n", trm::kInventorHost, "node3djoined.trmdoc");
}

// The node's distance box offers the picked distance as it is held, in the session's words
// (insnodedistance.trms: 1234567.5 along a pipe of 2000000), and OK on it keeps the very pick: six
// digits once offered 1.23457e+06 and moved the node to 1234570. Undone and reopened, the pipes
// stay whole.
TEST_F(ExampleSession, TheNodesDistanceBoxOffersThePickedDistanceInFull) {
    for (const auto language : {trm::host::Language::English, trm::host::Language::Russian}) {
        SCOPED_TRACE(language == trm::host::Language::English ? "en" : "ru");
        const std::string document =
            language == trm::host::Language::English ? "nodedistance.trmdoc" : "nodedistanceru.trmdoc";
        double length = 0;
        NewProcess();
        const std::string example = "play \"" + std::string(TRM_EXAMPLES_DIR) + "/insnodedistance.trms\"\n";
        ASSERT_EQ(PlayText(example, trm::kDwgHost, document,
                           [&](ITmDocument& document) {
                               length = Number(*PartsOfKind(document, u"PipeWithExternalCone").front(), u"rPipeLen");
                           },
                           language),
                  trm::host::kExitOk)
            << m_err.str();
        EXPECT_EQ(length, 1234567.5);
        NewProcess();
        PlayNextSteps("command undo\n", trm::kDwgHost, document);
    }
}

// A second node on the pipe the first one ends (insnoderefused.trms on the document insnodemove.trms
// leaves): the rest of the pipe cannot run from the new angle's port across the straight to the
// angle on it. A bare "Can not build new pipe. Undo command?" once asked, and No left a gap between
// the angles named nowhere; the node is refused in words, in either language, the line fails and
// nothing is changed; the first node then still moves.
TEST_F(ExampleSession, ASecondNodeTheCutPipeCannotTakeIsRefusedInWords) {
    const struct {
        trm::host::Language language;
        const char* said;
    } cases[] = {
        {trm::host::Language::English, "The node is not inserted: the rest of Pipe with external cone 1 would run from "
                                       "the node's port to 2ExtCone 2"},
        {trm::host::Language::Russian, "Узел не вставлен: остаток трубы «Pipe with external cone» 1 шёл бы от "
                                       "порта узла до «2ExtCone» 2"},
    };
    std::vector<double> lengths;
    INT objects = 0;
    const auto look = [&](ITmDocument& document) {
        objects = document.objectCount();
        lengths.clear();
        for (ITmIfaceEB98CA4F* pipe : PartsOfKind(document, u"PipeWithExternalCone"))
            lengths.push_back(Number(*pipe, u"rPipeLen"));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string document = "noderefused" + std::to_string(&c - cases) + ".trmdoc";
        NewProcess();
        ASSERT_EQ(Play("insnodemove.trms", trm::kDwgHost, document, look), trm::host::kExitOk) << m_err.str();
        const auto played = lengths;
        const INT playedObjects = objects;
        NewProcess();
        const std::string example = "play \"" + std::string(TRM_EXAMPLES_DIR) + "/insnoderefused.trms\"\n";
        EXPECT_EQ(PlayText(example, trm::kDwgHost, document, look, c.language),
                  trm::host::kExitFailed);
        EXPECT_NE(m_err.str().find("\"inshnode\""), std::string::npos) << m_err.str();
        EXPECT_NE(m_err.str().find(c.said), std::string::npos) << m_err.str();
        EXPECT_EQ(objects, playedObjects);
        EXPECT_EQ(lengths, played);
        NewProcess();
        PlayNextSteps("command move 2 -15,0,0\ncommand undo\n", trm::kDwgHost, document);
    }
}

// A node cut into a straight pipe (insnodemove.trms: an angle between pipe 1 along X and pipe 3
// along Y) moved along pipe 1's axis: pipe 1 stays a whole straight and takes the move's length,
// pipe 3, free at its far end, follows the port it starts at (its start, which its part's script
// hands on, was never set and the move was refused). A move across pipe 1's axis would leave it
// slanted off its own start direction: refused in words, in either language, nothing changed. The
// next steps: the undo, the reopen on both host kinds, the Inventor-type host refusing the move
// of pipes the other host kind drew.
TEST_F(ExampleSession, ANodeMovesAlongItsStraightsAxisAndIsRefusedAcrossIt) {
    std::vector<double> lengths;
    const auto look = [&](ITmDocument& document) {
        lengths.clear();
        for (ITmIfaceEB98CA4F* pipe : PartsOfKind(document, u"PipeWithExternalCone"))
            lengths.push_back(Number(*pipe, u"rPipeLen"));
    };
    const auto asPlayed = [&] {
        ASSERT_EQ(lengths.size(), 2u);
        EXPECT_NEAR(lengths[0], 170, 1e-6);
        EXPECT_NEAR(lengths[1], 200, 1e-6);
    };
    ASSERT_EQ(Play("insnodemove.trms", trm::kDwgHost, "nodemove.trmdoc", look), trm::host::kExitOk) << m_err.str();
    asPlayed();
    const struct {
        const char* step;
        trm::HostIdentity host;
        trm::host::Language language;
        const char* failed;
    } refused[] = {
        {"command move 2 0,20,0\n", trm::kDwgHost, trm::host::Language::English,
         "2ExtCone refused a move by 0,20,0: 2ExtCone 2 keeps its place: pipe 1 is joined to it, and its path cannot "
         "be refitted"},
        {"command move 2 5,5,0\n", trm::kDwgHost, trm::host::Language::Russian, "отклонил перемещение на 5,5,0: "},
        {"command move 2 20,0,0\n", trm::kInventorHost, trm::host::Language::English,
         "that pipe's path was stored by the other kind of host"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.step);
        NewProcess();
        EXPECT_EQ(PlayText(std::string(c.step) + "answer * ok\n", c.host, "nodemove.trmdoc", look, c.language),
                  trm::host::kExitFailed);
        EXPECT_NE(m_err.str().find(c.failed), std::string::npos) << m_err.str();
        EXPECT_EQ(m_err.str().find("invariant"), std::string::npos) << m_err.str();
        asPlayed();
    }
    NewProcess();
    ASSERT_EQ(PlayText("command move 2 45,0,0\n", trm::kDwgHost, "nodemove.trmdoc", look), trm::host::kExitOk)
        << m_err.str();
    EXPECT_NEAR(lengths[0], 215, 1e-6);
    EXPECT_NEAR(lengths[1], 200, 1e-6);
    NewProcess();
    PlayNextSteps("command move 2 -15,0,0\ncommand undo\n", trm::kDwgHost, "nodemove.trmdoc");
}

// Steps after which a 2D pipe's drawing was not its path any more (the check after every command
// compares them), each on the document pipejoined.trms leaves: a wall typed in the property grid
// (a cone's length follows the wall, and the pipe was not drawn again); a copy of the joined pipe
// edited in its 2D dialog (the copy, whose joins are dropped, lost the cone its record names at
// its end, and the dialog drew it without); the dialog left by neither of its buttons (its last
// step stayed drawn); a node cutting a straight pipe moved off the plane, which neither straight
// joined to it can follow (refused in words, nothing moves; the move once went through with
// "Cannot reset pipe's path" said and one straight drawn where its path was not). The next step is the undo, and the
// document opened again and by the other kind of host.
TEST_F(ExampleSession, A2dPipeStaysDrawnAsItsPathAfterAWallACopysEditAndAnUnansweredDialog) {
    const struct {
        const char* steps;
        int exit;
        const char* said;
    } cases[] = {
        {"property 2 \"rW\" \"3\"\n", trm::host::kExitOk, nullptr},
        {"command copy 2 0,-300,0\nedit object 6\ndialog 1090\n  focus 1095\n  set 1095 \"100\"\n  click ok\nend\n",
         trm::host::kExitOk, nullptr},
        {"edit object 5\ndialog 1090\n  focus 1095\n  set 1095 \"150\"\n  key enter\nend\n", trm::host::kExitFailed,
         "its block (line 2) is played out"},
        {"command pipe\npick -400,-400,0\npick -300,-400,0\ntype \"400\"\nenter\ncommand inshnode\n"
         "pick object last -200,-400,0\ndialog 100\n  click ok\nend\nmenu \"2ExtCone\"\nesc\nanswer 57714 no\n"
         "command move 7 0,0.5,-25\nanswer * ok\n",
         trm::host::kExitFailed, "2ExtCone 7 keeps its place: pipe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        const std::string document = "drawnaspath" + std::to_string(&c - cases) + ".trmdoc";
        NewProcess();
        ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, document), trm::host::kExitOk) << m_err.str();
        NewProcess();
        EXPECT_EQ(PlayText(c.steps, trm::kDwgHost, document), c.exit) << m_err.str();
        EXPECT_EQ(m_err.str().find("invariant"), std::string::npos) << m_err.str();
        if (c.said) {
            EXPECT_TRUE(m_err.str().find(c.said) != std::string::npos || SaidCount(c.said) == 1) << m_err.str();
        }
        if (c.exit == trm::host::kExitOk)
            PlayNextSteps("command undo\n", trm::kDwgHost, document);
    }
}

// How far a pipe's drawing, as the picture and a pick take it, lies from the start of its path:
// the nearest end of a drawn stroke (its axis, or a cone's axis at a cone end, starts there).
double DrawnFromStart(ITmIfaceEB98CA4F& pipe) {
    double nearest = std::numeric_limits<double>::infinity();
    for (const TmDrawnItem& item : trm::DrawingOf(pipe)) {
        if (item.kind == kDrawnLine)
            nearest = std::min({nearest, item.points[0].distanceTo(pipe.origin), item.points[1].distanceTo(pipe.origin)});
    }
    return nearest;
}

// A 2D pipe keeps its path in its own coordinates, placed where the part lies, and its drawing
// is made in the same coordinates: moved or copied within the plane, on either host kind, the
// pipe was read at its new place but drawn (and picked) where it had been, while the check
// passed; a node picked on the moved pipe then ended with nothing inserted and nothing said.
// The pipe is drawn where its path lies, the check compares the drawing as shown with the path
// where it lies, and a node is cut into the moved pipe; then undo, reopen, the other host kind.
TEST_F(ExampleSession, AMovedOrCopied2dPipeIsDrawnPickedAndCutWhereItsPathLies) {
    const struct {
        const char* steps;
        trm::HostIdentity host;
        size_t nodes;
        const char* next;  // played on the document saved, before the reopen
    } cases[] = {
        {"command move 5 1000,0,0\n", trm::kDwgHost, 1, "command move 5 0,100,0\ncommand undo\n"},
        {"command copy 5 0,-300,0\n", trm::kDwgHost, 1, "command move 6 0,100,0\ncommand undo\n"},
        {"command move 5 0,-300,0\n", trm::kInventorHost, 1, "command move 5 0,100,0\ncommand undo\n"},
        {"command move 5 0,-300,0\ncommand inshnode\npick object 5 -320,-450,0\ndialog 100\n  click ok\nend\n"
         "menu \"2ExtCone\"\nesc\nanswer 57714 no\n",
         trm::kDwgHost, 2, "command move 1 -40,0,0\ncommand undo\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        const std::string document = "moveddrawn" + std::to_string(&c - cases) + ".trmdoc";
        std::vector<double> off;
        size_t nodes = 0;
        const auto look = [&](ITmDocument& document) {
            off.clear();
            for (ITmIfaceEB98CA4F* pipe : PartsOfKind(document, u"PipeWithExternalCone"))
                off.push_back(DrawnFromStart(*pipe));
            nodes = PartsNamed(document, u"2ExtCone").size();
        };
        NewProcess();
        ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, document), trm::host::kExitOk) << m_err.str();
        NewProcess();
        EXPECT_EQ(PlayText(c.steps, c.host, document, look), trm::host::kExitOk) << m_err.str();
        EXPECT_EQ(m_err.str().find("invariant"), std::string::npos) << m_err.str();
        EXPECT_EQ(nodes, c.nodes);
        for (const double each : off)
            EXPECT_LT(each, 1e-6);
        PlayNextSteps(c.next, c.host, document);
    }
}

// A copy of a joined pipe lies off the port the pipe is joined at: it is a pipe of its own, free
// at both ends, as the saved document reads it back. The angle's move then takes the pipe along
// and leaves the copy where it is, in the session that copied it and after a reopen (opened by
// the other host kind too); the grip at the end of the last bend slides along the straight into
// the port, and the pipe's end stays joined.
TEST_F(ExampleSession, ACopyOfAJoinedPipeIsFreeAndStaysWhenThePartMoves) {
    std::vector<double> lengths;
    std::vector<bool> joined;
    const auto pipes = [&](ITmDocument& document) {
        lengths.clear();
        joined.clear();
        for (ITmIfaceEB98CA4F* each : PartsOfKind(document, u"PipeWithExternalCone")) {
            lengths.push_back(Number(*each, u"rPipeLen"));
            joined.push_back(JoinedAnywhere(*each));
        }
    };
    ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, "joinedcopy.trmdoc"), trm::host::kExitOk) << m_err.str();
    NewProcess();
    ASSERT_EQ(Play("pipejoinedcopy.trms", trm::kDwgHost, "joinedcopy.trmdoc", pipes), trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_NEAR(lengths[0], 487.22, 1e-2);
    EXPECT_NEAR(lengths[2], 527.22, 1e-2);
    EXPECT_EQ(joined, (std::vector<bool>{true, false, false}));
    NewProcess();
    ASSERT_EQ(PlayText("command move 1 0,-40,0\n", trm::kDwgHost, "joinedcopy.trmdoc", pipes), trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_NEAR(lengths[0], 527.22, 1e-2);
    EXPECT_NEAR(lengths[2], 527.22, 1e-2);
    EXPECT_EQ(joined, (std::vector<bool>{true, false, false}));
    PlayNextSteps("command undo\n", trm::kDwgHost, "joinedcopy.trmdoc");
}

// The nipple and the sleeve nut at the joined end of pipejoined.trms's pipe sit on that end, as
// the internal-cone kit (nipple, ring, nut) that pipekits.trms's pipe is joined to does: moved
// alone, on either host kind and in Russian, each is refused in words naming it and the pipe and
// keeps its place; the angle's move takes the pipe's end and the kit along; a copy of the nipple
// is fitted to nothing; and once the angle is erased the pipe, still carrying them, keeps its
// place too. The check holds after each step, the undo and the reopen.
TEST_F(ExampleSession, ANippleAndItsNutKeepToTheirPipesEnd) {
    struct Place {
        TmGePoint3d nipple, nut, pipeEnd;
        std::size_t nipples = 0;
    } place;
    const char16_t* pipeKind = nullptr;
    const auto fitted = [&](ITmDocument& document) {
        const auto nipples = PartsOfKind(document, u"Nipple"), nuts = PartsOfKind(document, u"SleeveNut");
        const auto pipes = PartsOfKind(document, pipeKind);
        ASSERT_FALSE(nipples.empty());
        ASSERT_FALSE(nuts.empty());
        ASSERT_FALSE(pipes.empty());
        place = {nipples[0]->origin, nuts[0]->origin, PointOf(*pipes[0], u"pntEnd"), nipples.size()};
    };
    const struct {
        const char* drawn;
        const char16_t* pipe;
        trm::HostIdentity host;
        trm::host::Language language;
        const char* moved;
        const char* said;
    } cases[] = {
        {"pipejoined.trms", u"PipeWithExternalCone", trm::kDwgHost, trm::host::Language::English, "3",
         "Nipple 3 is fitted at an end of Pipe with external cone 2: it keeps its place on that end"},
        {"pipejoined.trms", u"PipeWithExternalCone", trm::kInventorHost, trm::host::Language::English, "4",
         "Sleeve Nut 4 is fitted at an end of Pipe with external cone 2"},
        {"pipejoined.trms", u"PipeWithExternalCone", trm::kDwgHost, trm::host::Language::Russian, "4",
         "Деталь «Sleeve Nut» 4 установлена на конце трубы «Pipe with external cone» 2"},
        // The internal-cone kit: the pipe's end is joined to the nipple, the nipple sits on the
        // angle's port, the ring (object 5) on the nipple and the nut on the ring.
        {"pipekits.trms", u"PipeWithInternalCone", trm::kDwgHost, trm::host::Language::English, "3",
         "Nipple 3 is fitted at an end of Pipe with internal cone 2: it keeps its place on that end"},
        {"pipekits.trms", u"PipeWithInternalCone", trm::kInventorHost, trm::host::Language::Russian, "5",
         "Деталь «Ring» 5 установлена на конце трубы «Pipe with internal cone» 2"},
        {"pipekits.trms", u"PipeWithInternalCone", trm::kDwgHost, trm::host::Language::English, "2",
         "Pipe with internal cone 2 carries Nipple 3 at an end: the fitting keeps to that end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        pipeKind = c.pipe;
        const std::string document = "fitted" + std::to_string(&c - cases) + ".trmdoc";
        NewProcess();
        ASSERT_EQ(Play(c.drawn, trm::kDwgHost, document, fitted), trm::host::kExitOk) << m_err.str();
        const Place drawn = place;
        EXPECT_TRUE(drawn.nipple.isEqualTo(drawn.pipeEnd));
        NewProcess();
        EXPECT_EQ(PlayText(std::string("command move ") + c.moved + " 0,10,0\nanswer * ok\n", c.host, document, fitted,
                           c.language),
                  trm::host::kExitFailed);
        const Strings said = trm::EventsOf("context");
        EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                [&](const std::string& line) { return line.find(c.said) != std::string::npos; }),
                  1);
        EXPECT_TRUE(place.nipple.isEqualTo(drawn.nipple) && place.nut.isEqualTo(drawn.nut));
        NewProcess();
        // The angle moved on the host kind that drew the pipe, which refits its path.
        ASSERT_EQ(PlayText("command move 1 -40,0,0\ncommand copy 3 0,-50,0\n", trm::kDwgHost, document, fitted,
                           c.language),
                  trm::host::kExitOk)
            << m_err.str();
        EXPECT_TRUE(place.pipeEnd.isEqualTo(drawn.pipeEnd + TmGeVector3d(-40, 0, 0)));
        EXPECT_TRUE(place.nipple.isEqualTo(place.pipeEnd)) << place.nipple.x << "," << place.nipple.y;
        EXPECT_TRUE(place.nut.isEqualTo(place.pipeEnd)) << place.nut.x << "," << place.nut.y;
        EXPECT_EQ(place.nipples, 2u);
        NewProcess();
        EXPECT_EQ(PlayText("command erase 1\ncommand move 2 0,10,0\nanswer * ok\n", c.host, document, nullptr,
                           c.language),
                  trm::host::kExitFailed);
        EXPECT_EQ(m_err.str().find("invariant"), std::string::npos) << m_err.str();
        // The pipe was drawn on the DWG-type host: there alone its angle's move refits it.
        PlayNextSteps("command move 1 0,-40,0\ncommand undo\n", trm::kDwgHost, document);
    }
}

// An erased nipple leaves both kinds of kit alike: the pipe's end stays joined to the angle's
// port (an internal-cone pipe's end, joined to the nipple, is handed to the port the nipple sat
// on, and was once left joined to nothing, the angle's move leaving it behind), and the nut keeps
// to that end. The angle's move takes the pipe's end and the nut along; the nut or the pipe moved
// alone is refused in words; the check holds. The erase undone, the nipple is back on the pipe's
// end; the document reopens whole on both host kinds.
TEST_F(ExampleSession, AnErasedNippleLeavesItsPipeJoinedToThePortItSatOn) {
    struct Place {
        TmGePoint3d nut, pipeEnd;
        std::size_t nipples = 0;
    } place;
    const char16_t* pipeKind = nullptr;
    const auto look = [&](ITmDocument& document) {
        const auto nuts = PartsOfKind(document, u"SleeveNut"), pipes = PartsOfKind(document, pipeKind);
        ASSERT_FALSE(nuts.empty());
        ASSERT_FALSE(pipes.empty());
        place = {nuts[0]->origin, PointOf(*pipes[0], u"pntEnd"), PartsOfKind(document, u"Nipple").size()};
    };
    const struct {
        const char* drawn;
        const char16_t* pipe;
        trm::host::Language language;
        const char* nutRefused;
    } cases[] = {
        {"pipekits.trms", u"PipeWithInternalCone", trm::host::Language::English,
         "Sleeve Nut 3 is fitted at an end of Pipe with internal cone 2: it keeps its place on that end"},
        {"pipejoined.trms", u"PipeWithExternalCone", trm::host::Language::Russian,
         "Деталь «Sleeve Nut» 3 установлена на конце трубы «Pipe with external cone» 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawn);
        pipeKind = c.pipe;
        const std::string document = "erased" + std::to_string(&c - cases) + ".trmdoc";
        NewProcess();
        ASSERT_EQ(Play(c.drawn, trm::kDwgHost, document, look), trm::host::kExitOk) << m_err.str();
        const Place drawn = place;
        // The erase undone: the nipple is back, and the pipe's end and the kit follow the angle.
        NewProcess();
        ASSERT_EQ(PlayText("command erase 3\ncommand undo\ncommand move 1 -40,0,0\ncommand undo\n", trm::kDwgHost,
                           document, look, c.language),
                  trm::host::kExitOk)
            << m_err.str();
        EXPECT_EQ(place.nipples, 1u);
        NewProcess();
        ASSERT_EQ(PlayText("command erase 3\ncommand move 1 -40,0,0\n", trm::kDwgHost, document, look, c.language),
                  trm::host::kExitOk)
            << m_err.str();
        EXPECT_EQ(place.nipples, 0u);
        EXPECT_TRUE(place.pipeEnd.isEqualTo(drawn.pipeEnd + TmGeVector3d(-40, 0, 0)))
            << place.pipeEnd.x << "," << place.pipeEnd.y;
        EXPECT_TRUE(place.nut.isEqualTo(place.pipeEnd)) << place.nut.x << "," << place.nut.y;
        // Reopened (the nut is object 3 now), the nut and the pipe keep to the port.
        NewProcess();
        EXPECT_EQ(PlayText("command move 3 0,10,0\nanswer * ok\n", trm::kDwgHost, document, look, c.language),
                  trm::host::kExitFailed);
        EXPECT_NE(m_err.str().find(c.nutRefused), std::string::npos) << m_err.str();
        EXPECT_TRUE(place.nut.isEqualTo(place.pipeEnd));
        NewProcess();
        EXPECT_EQ(PlayText("command move 2 0,10,0\nanswer * ok\n", trm::kDwgHost, document, nullptr, c.language),
                  trm::host::kExitFailed);
        PlayNextSteps("command move 1 0,-40,0\ncommand undo\n", trm::kDwgHost, document);
    }
}

// A copy of the pipe whose first bend an older build left broken (pipebendbroken.trmdoc) was made
// with that bend, one more damaged pipe. It is refused, naming the bend as the check names it at
// open, on either host kind, the numbers as the session's language writes them; the document is
// left as it was, and a move within the plane and its undo still take the pipe.
TEST_F(ExampleSession, ACopyOfAPipeWithABrokenBendIsRefusedNamingTheBend) {
    const struct {
        trm::HostIdentity host;
        trm::host::Language language;
        const char* refused;
    } cases[] = {
        {trm::kDwgHost, trm::host::Language::English,
         "The copy of Pipe with external cone is not made: the pipe's bend 1, from (-200, -150, 0) to (-160, -190, 0), "
         "is no arc of radius 40 about (-200, -170, 0)"},
        {trm::kInventorHost, trm::host::Language::Russian,
         "Копия трубы «Pipe with external cone» не сделана: её гиб 1 от (-200; -150; 0) до (-160; -190; 0) не является "
         "дугой радиуса 40 с центром (-200; -170; 0)"},
    };
    const std::string shipped = std::string(TRM_EXAMPLES_DIR) + "/pipebendbroken.trmdoc";
    const auto bytes = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    std::size_t pipes = 0;
    const auto count = [&](ITmDocument& document) { pipes = PartsOfKind(document, u"PipeWithExternalCone").size(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        NewProcess();
        std::filesystem::copy_file(shipped, TempDir() + "/bentcopy.trmdoc", std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/pipebendbrokencopy.trms\"\n", c.host,
                           "bentcopy.trmdoc", count, c.language),
                  trm::host::kExitFailed);
        EXPECT_NE(m_err.str().find(c.refused), std::string::npos) << m_err.str();
        EXPECT_EQ(pipes, 1u);
        EXPECT_EQ(bytes(TempDir() + "/bentcopy.trmdoc"), bytes(shipped));
        NewProcess();
        EXPECT_EQ(PlayText("command move 1 0,50,0\ncommand undo\n", c.host, "bentcopy.trmdoc", count, c.language),
                  trm::host::kExitOk)
            << m_err.str();
        EXPECT_EQ(m_err.str().find("broke an invariant"), std::string::npos) << m_err.str();
    }
}

// A document an older build saved with the internal-cone kit's nipple, ring and nut under the
// pipe's name (pipekitsold.trmdoc): everything reading a part's kind took them for pipes, and
// nothing said so. As it is read each part gets its own kind back and a box names it with the
// name it was saved under, in either language; the angle's move takes the kit and the pipe's
// end along, and the saved document opens again on both host kinds without a word.
TEST_F(ExampleSession, KitPartsSavedUnderThePipesNameGetTheirOwnKindBackAtOpen) {
    const struct {
        trm::host::Language language;
        const char* said;
    } cases[] = {
        {trm::host::Language::English,
         "Nipple 3 was saved by an older build under the pipe's name \"PipeWithInternalCone\": it is read as its own "
         "kind, \"Nipple\", again"},
        {trm::host::Language::Russian,
         "Деталь «Ring» 5 была сохранена прежней версией под именем трубы «PipeWithInternalCone»: она снова читается "
         "как деталь своего вида, «Ring»"},
    };
    std::vector<std::size_t> kinds;
    double length = 0;
    const auto look = [&](ITmDocument& document) {
        kinds.clear();
        for (const char16_t* kind : {u"PipeWithInternalCone", u"Nipple", u"Ring", u"SleeveNut"})
            kinds.push_back(PartsOfKind(document, kind).size());
        length = Number(*PartsOfKind(document, u"PipeWithInternalCone").front(), u"rPipeLen");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        NewProcess();
        std::filesystem::copy_file(std::string(TRM_EXAMPLES_DIR) + "/pipekitsold.trmdoc", TempDir() + "/old.trmdoc",
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string played = c.language == trm::host::Language::English
                                       ? "play \"" + std::string(TRM_EXAMPLES_DIR) + "/pipekitsold.trms\"\n"
                                       : "answer * ok\nanswer * ok\nanswer * ok\ncommand move 1 -40,0,0\n";
        ASSERT_EQ(PlayText(played, trm::kDwgHost, "old.trmdoc", look, c.language), trm::host::kExitOk) << m_err.str();
        const Strings said = trm::EventsOf("context");
        EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                [&](const std::string& line) { return line.find(c.said) != std::string::npos; }),
                  1);
        EXPECT_EQ(kinds, (std::vector<std::size_t>{1, 1, 1, 1}));
        EXPECT_NEAR(length, 475.664, 1e-3);
        for (const trm::HostIdentity host : {trm::kInventorHost, trm::kDwgHost}) {
            NewProcess();
            ASSERT_EQ(PlayText("command objects\n", host, "old.trmdoc", look, c.language), trm::host::kExitOk)
                << m_err.str();
            const Strings reopened = trm::EventsOf("context");
            EXPECT_TRUE(std::none_of(reopened.begin(), reopened.end(), [](const std::string& line) {
                return line.find("PipeWithInternalCone") != std::string::npos;
            }));
            EXPECT_EQ(kinds, (std::vector<std::size_t>{1, 1, 1, 1}));
        }
        PlayNextSteps("command move 1 0,-40,0\ncommand undo\n", trm::kDwgHost, "old.trmdoc");
    }
}

// The limits a route line and a platform parameter are refused with are written as the session's
// language writes them, where they once kept the point in Russian ("0.0000", "остаётся 2.5"): the
// route's line behind its start (routebackwards_ru.trms) and a text typed for the least bend radius.
// The route drawn on after the refusal is kept, and the document opens whole again on both hosts.
TEST_F(ExampleSession, RouteAndParameterRefusalsWriteTheirNumbersInRussianWithAComma) {
    const trm::host::Language russian = trm::host::Language::Russian;
    EXPECT_EQ(PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/routebackwards_ru.trms\"\n", trm::kInventorHost,
                       "routenumbers.trmdoc", nullptr, russian),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(SaidCount("Длина проведённой прямой 0,0000: прямая трассы должна быть длиной не меньше 20,0000."), 1u);
    NewProcess();
    EXPECT_EQ(PlayText("command setParameter 16001 2.5\ncommand setParameter 16001 abc\n", trm::kInventorHost,
                       "routenumbers.trmdoc", nullptr, russian),
              trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("параметр остаётся 2,5"), std::string::npos) << m_err.str();
    NewProcess();
    PlayNextSteps("command objects\n", trm::kInventorHost, "routenumbers.trmdoc");
}

// The numbers TRMPipe computes for its refusals are written as the session's language writes
// them ("2,5" in Russian), the text the person typed quoted as typed: a wall the property grid
// refuses, and a straight the command line refuses. The refused value is not taken, and the
// pipe drawn next is.
TEST_F(ExampleSession, PipeRefusalsWriteTheirNumbersAsTheSessionsLanguageDoes) {
    const struct {
        const char* steps;
        trm::host::Language language;
        const char* said;
    } cases[] = {
        {"property 2 \"s\" \"8.5\"\nanswer * ok\n", trm::host::Language::Russian,
         "Труба не принимает s = \"8.5\": стенка s = 8,5 должна быть меньше половины диаметра Dn = 16, иначе не "
         "остаётся проходного сечения. Остаётся 2,5."},
        {"property 2 \"s\" \"8.5\"\nanswer * ok\n", trm::host::Language::English,
         "The pipe does not take s = \"8.5\": the wall s = 8.5 must be less than half the diameter Dn = 16, or no bore "
         "is left. It keeps 2.5."},
        {"command pipe\npick -400,-150,0\npick -300,-150,0\ntype \"200\"\ntype \"-90\"\ntype \"0.5\"\nanswer * ok\n"
         "type \"100\"\nenter\n",
         trm::host::Language::Russian, "Длина \"0.5\" не принята: прямой участок трубы должен быть не короче 32,0000."},
        {"command pipe\npick -400,-150,0\npick -300,-150,0\ntype \"200\"\ntype \"-90\"\ntype \"0.5\"\nanswer * ok\n"
         "type \"100\"\nenter\n",
         trm::host::Language::English, "The length \"0.5\" is not taken: a straight of the pipe must be not less than "
                                       "32.0000 long."},
    };
    ASSERT_EQ(Play("pipekits.trms", trm::kDwgHost, "numbers.trmdoc"), trm::host::kExitOk) << m_err.str();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        NewProcess();
        PlayText(c.steps, trm::kDwgHost, "numbers.trmdoc", nullptr, c.language);
        const Strings said = trm::EventsOf("context");
        EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                [&](const std::string& line) { return line.find(c.said) != std::string::npos; }),
                  1)
            << m_err.str();
    }
    PlayNextSteps("command move 1 -40,0,0\ncommand undo\n", trm::kDwgHost, "numbers.trmdoc");
}

// A pipe's grips are the ends of its bends and the middles of its inner straights, never its
// ends, and a drag slides a grip along its own straight: the last grip of the joined pipe, of its
// free copy and of the pipe whose angle was erased moves alike, 30 back along its last straight,
// and a drag across that straight is refused in words, leaving each pipe as it was. Joined or
// not, the pipe's end stays.
// The erase undone, the pipe is joined again and follows the angle.
TEST_F(ExampleSession, APipesGripsSlideAlongItsStraightsWhetherItIsJoinedOrNot) {
    double length = -1;
    std::string numbered;
    const auto lengthOf = [&](ITmDocument& document) {
        for (ITmIfaceEB98CA4F* each : PartsOfKind(document, u"PipeWithExternalCone")) {
            if (each->platformPart() && std::to_string(each->platformPart()->number()) == numbered)
                length = Number(*each, u"rPipeLen");
        }
    };
    // The pipe's number in the session that erased the angle, and once the document is read again.
    const struct {
        const char* before;
        const char* pipe;
        const char* reopened;
    } cases[] = {{"", "2", "2"}, {"command copy 2 0,-300,0\n", "6", "6"}, {"command erase 1\n", "2", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        const std::string document = "grips" + std::to_string(&c - cases) + ".trmdoc";
        numbered = c.pipe;
        NewProcess();
        ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, document), trm::host::kExitOk) << m_err.str();
        NewProcess();
        ASSERT_EQ(PlayText(c.before + std::string("command grip ") + c.pipe + " 2 -30,0,0\n", trm::kDwgHost, document,
                           lengthOf),
                  trm::host::kExitOk)
            << m_err.str();
        EXPECT_NEAR(length, 564.772, 1e-3);
        const double dragged = length;
        numbered = c.reopened;
        NewProcess();
        ASSERT_EQ(PlayText(std::string("command grip ") + c.reopened + " 2 0,30,0\nanswer * ok\n", trm::kDwgHost, document,
                           lengthOf),
                  trm::host::kExitFailed)
            << m_err.str();
        EXPECT_NE(m_err.str().find("The grip cannot be dragged there"), std::string::npos) << m_err.str();
        EXPECT_NEAR(length, dragged, 1e-9);
    }
    NewProcess();
    ASSERT_EQ(Play("pipejoined.trms", trm::kDwgHost, "gripsundo.trmdoc"), trm::host::kExitOk) << m_err.str();
    numbered = "2";
    NewProcess();
    ASSERT_EQ(PlayText("command erase 1\ncommand undo\ncommand move 1 -40,0,0\n", trm::kDwgHost, "gripsundo.trmdoc",
                       lengthOf, trm::host::Language::Russian),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_NEAR(length, 487.22, 1e-2);
    PlayNextSteps("command undo\n", trm::kDwgHost, "gripsundo.trmdoc");
}

// The radius column of each bending table read from a UTF-16 text file the export wrote, and
// its end-to-end length.
struct BendTableRead {
    std::vector<double> radii;
    double endToEnd = -1;
};

BendTableRead ReadBendTable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += bytes[i];
    BendTableRead table;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("End to End Length = ", 0) == 0)
            table.endToEnd = std::stod(line.substr(20));
        else if (line.rfind("  ", 0) == 0 && line.find('\t') != std::string::npos)
            table.radii.push_back(std::stod(line.substr(line.rfind('\t') + 1)));
    }
    return table;
}

// The text files the session handed to the system to open, in their order.
std::vector<BendTableRead> TextTablesSaid(const std::string& out) {
    std::vector<BendTableRead> tables;
    const std::string told = "trmhost: a text file to look at: ";
    for (std::size_t at = out.find(told); at != std::string::npos; at = out.find(told, at + 1)) {
        const std::size_t end = out.find('\n', at);
        tables.push_back(ReadBendTable(out.substr(at + told.size(), end - at - told.size())));
    }
    return tables;
}

// The bending data's radius column gives the radius at the axis that the pipe is built with and
// its points and lengths are measured with: 40 for a pipe of diameter 16 at the least radius, 68
// for 60 typed over its half diameter, where half the diameter was once added again (48, 76). So
// in both formats, in the text file and the workbook alike, and again after a reopen.
TEST_F(ExampleSession, TheBendingDataGivesTheRadiusAtThePipesAxis) {
    const char* previous = std::getenv("TMPDIR");
    const std::string kept = previous ? previous : "";
    setenv("TMPDIR", TempDir().c_str(), 1);
    const int drawn = Play("pipebendaxis.trms", trm::kDwgHost, "pipebendaxis.trmdoc");
    const std::vector<BendTableRead> first = TextTablesSaid(m_out.str());
    EXPECT_NE(m_out.str().find("trmhost: a workbook to look at: "), std::string::npos) << m_out.str();
    NewProcess();
    m_out.str("");
    const int reopened = Play("pipebendaxisreopen.trms", trm::kDwgHost, "pipebendaxis.trmdoc");
    const std::vector<BendTableRead> again = TextTablesSaid(m_out.str());
    previous ? setenv("TMPDIR", kept.c_str(), 1) : unsetenv("TMPDIR");
    ASSERT_EQ(drawn, trm::host::kExitOk) << m_err.str();
    ASSERT_EQ(reopened, trm::host::kExitOk) << m_err.str();
    const double pi = 3.14159265358979323846;
    ASSERT_EQ(first.size(), 2u);
    // The points of the first pipe, from the start; the straights of the second, each with the
    // radius of the point it starts at.
    EXPECT_EQ(first[0].radii, (std::vector<double>{0, 40, 40, 0}));
    EXPECT_NEAR(first[0].endToEnd, 550 + 40 * pi, 1e-3);
    EXPECT_EQ(first[1].radii, (std::vector<double>{0, 68}));
    EXPECT_NEAR(first[1].endToEnd, 350 + 34 * pi, 1e-3);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].radii, (std::vector<double>{0, 40, 40, 0}));
    EXPECT_EQ(again[1].radii, (std::vector<double>{0, 68}));
    EXPECT_NEAR(again[1].endToEnd, 350 + 34 * pi, 1e-3);
}

}  // namespace

namespace {

// Where a plan picture of the document paints its assembled bends' sections, in model units: the
// picture's pixels are put back into the model by the route's own line, which starts at the origin
// and runs into +X and +Y from there.
struct PaintedExtent {
    double left = 1e300, right = -1e300, bottom = 1e300, top = -1e300;
};

PaintedExtent SectionsPainted(ITmDocument& document) {
    const trm::DrawingPicture picture = trm::PaintDocumentPicture(&document, TmPictureView::Plan);
    LONG startX = std::numeric_limits<LONG>::max(), startY = std::numeric_limits<LONG>::min();
    for (const trm::DrawItem& item : picture.painted) {
        if (item.kind != trm::DrawItem::Kind::Polyline || item.penWidth != 2)
            continue;
        for (const POINT& point : item.points) {
            startX = std::min(startX, point.x);
            startY = std::max(startY, point.y);
        }
    }
    PaintedExtent extent;
    if (startX == std::numeric_limits<LONG>::max())
        return extent;
    for (const trm::DrawItem& item : picture.painted) {
        if (item.kind != trm::DrawItem::Kind::Polygon || item.brushColor != RGB(235, 175, 70) || item.penStyle != PS_NULL)
            continue;
        for (const POINT& point : item.points) {
            const double x = (point.x - startX) / picture.scale, y = (startY - point.y) / picture.scale;
            extent = {std::min(extent.left, x), std::max(extent.right, x), std::min(extent.bottom, y),
                      std::max(extent.top, y)};
        }
    }
    return extent;
}

// The assembled bend of bends.trms, at the corner (600,0,0) of a 25 route from the origin to
// (600,300,0), as the plan picture of the whole route shows it: its two sections fill the corner
// from where the first tube is cut (x 562.5) round to where the second is cut (y 37.5), their outer
// sides 12.5 out (x 612.5, y -12.5), so that the bend meets its tubes and the sections each other.
// The same after the document is opened again.
TEST_F(ExampleSession, AnAssembledBendIsPaintedFillingItsCornerOfTheWholeRoute) {
    std::vector<PaintedExtent> painted;
    const auto paint = [&](ITmDocument& document) { painted.push_back(SectionsPainted(document)); };
    ASSERT_EQ(Play("bends.trms", trm::kInventorHost, "bends.trmdoc", paint), trm::host::kExitOk) << m_err.str();
    NewProcess();
    ASSERT_EQ(PlayText("command objects\n", trm::kInventorHost, "bends.trmdoc", paint), trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(painted.size(), 2u);
    for (const PaintedExtent& extent : painted) {
        // Within a pixel or two of the picture's 1200 over the route's 600 and more.
        EXPECT_NEAR(extent.left, 562.5, 1.5);
        EXPECT_NEAR(extent.right, 612.5, 1.5);
        EXPECT_NEAR(extent.bottom, -12.5, 1.5);
        EXPECT_NEAR(extent.top, 37.5, 1.5);
    }
}

}  // namespace

