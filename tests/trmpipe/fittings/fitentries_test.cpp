// Pipeline entries of the piping command: the size table read once and served by key, the
// module-wide cache trusted while the element keeps its stamp, elements that are no tubes, the
// sizes moved into the route's settings, the wall lists, reference tubes and tube parts.
#include <algorithm>
#include <string>
#include <vector>

#include "fit_test_support.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"

namespace {

using fittest::Key;

// Seed elements: the weld-joint tube (a size table with "B", "s", "line" and "Passage" but no
// "Dn"), a bend (no tube), a nipple (a table without "s").
const double kWeldTube = Key(0x52645C4596D2EF80);
const double kBend = Key(0x42B1593E995E0500);
const double kNipple = Key(0x42B1591D383E0300);

std::vector<double> Values(const TrmArray<double>& list) {
    return std::vector<double>(list.GetData(), list.GetData() + list.GetSize());
}

size_t CountEvents(const std::string& part) {
    const std::vector<std::string> events = trm::EventsOf("database");
    return std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.find(part) == 0; });
}

class PipelineEntryTest : public fittest::FittingCommandTest {
protected:
    PartSelection Entry(double key) {
        PartSelection entry;
        EXPECT_TRUE(Command().PipelineEntries().GetAt(Command().FindPipelineEntry(key), entry));
        return entry;
    }
};

TEST_F(PipelineEntryTest, SizeTableIsReadOnceAndServedByKey) {
    EXPECT_EQ(Command().GetPipelineKey(), kWeldTube);
    const INT index = Command().FindPipelineEntry(kWeldTube);
    ASSERT_GE(index, 0);
    TrmArray<double> list;
    ASSERT_TRUE(Command().GetEntryDiameters(kWeldTube, list));  // column "B" stands in for "Dn"
    EXPECT_EQ(Values(list), (std::vector<double>{25, 32, 38, 57}));
    ASSERT_TRUE(Command().GetEntryPassages(kWeldTube, list));
    EXPECT_EQ(Values(list), (std::vector<double>{20, 25, 32, 50}));
    const PartSelection entry = Entry(kWeldTube);
    EXPECT_EQ(entry.lines.GetSize(), 5);  // 25 mm comes with two walls
    EXPECT_TRUE(entry.part);
    EXPECT_GE(gPartSelections->IndexOf(kWeldTube), 0);

    trm::ClearEvents();
    EXPECT_EQ(Command().FindPipelineEntry(kWeldTube), index);
    EXPECT_EQ(CountEvents("getElement"), 0u);
    EXPECT_FALSE(Command().GetEntryDiameters(kBend, list));
    EXPECT_TRUE(list.GetSize() == 0);
}

TEST_F(PipelineEntryTest, ModuleWideEntryServesWhileItsStampHolds) {
    ASSERT_GE(Command().FindPipelineEntry(kWeldTube), 0);
    const INT cached = gPartSelections->GetSize();
    trmCmdPiping& second = Another();
    trm::ClearEvents();
    ASSERT_GE(second.FindPipelineEntry(kWeldTube), 0);
    EXPECT_EQ(CountEvents("getElement 52645C4596D2EF80 0"), 1u);
    EXPECT_EQ(CountEvents("getElement 52645C4596D2EF80 4096"), 0u);

    // A changed element is read anew; the stale record stays in the array, out of reach.
    TObjPtr<ITmDatabase> database;
    database.Attach(trmPlatformDatabase());
    TObjPtr<IDBElement> element;
    element.Attach(database->getElement(0, kWeldTube, 0));
    ASSERT_EQ(element->commit(), S_OK);
    trmCmdPiping& third = Another();
    PartSelection entry;
    ASSERT_TRUE(third.PipelineEntries().GetAt(third.FindPipelineEntry(kWeldTube), entry));
    EXPECT_EQ(entry.stamp, element->getStamp());
    EXPECT_EQ(gPartSelections->GetSize(), cached + 1);
}

TEST_F(PipelineEntryTest, ElementsThatAreNoTubesAreNeverCached) {
    const INT cached = gPartSelections->GetSize();
    const INT objects = static_cast<INT>(gpTmObjManager->counters().appended - gpTmObjManager->counters().erased);
    for (INT pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(Command().FindPipelineEntry(kBend), -1);
        EXPECT_EQ(Command().FindPipelineEntry(kNipple), -1);  // no wall column
        EXPECT_EQ(Command().FindPipelineEntry(Key(0x1234)), -1);
    }
    EXPECT_EQ(gPartSelections->GetSize(), cached);
    EXPECT_EQ(Command().PipelineEntries().GetSize(), 0);
    EXPECT_EQ(static_cast<INT>(gpTmObjManager->counters().appended - gpTmObjManager->counters().erased), objects);
}

TEST_F(PipelineEntryTest, TubeParametersNarrowTheRouteAndClampTheirCodes) {
    PipelineSettings& settings = Route().GetPipelineSettings();
    struct Case {
        const char* name;
        double Lmax, l_min, type, series;
        double wantLmax, wantLmin;
        INT wantType, wantSeries;
    };
    const Case cases[] = {
        {"tube narrows both limits", 900, 150, 3, 4, 900, 150, 3, 4},
        {"a tube never widens them", 2000, 50, 5, 1, 1250, 100, 5, 1},
        {"values below 1 are ignored", 0.5, 0.5, 6, 0, 1250, 100, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.Lmax = 1250;
        settings.l_min = 100;
        settings.Rezb = u"old";
        settings.Passage = 7;
        PartSelection entry;
        for (const auto& [name, value] : {std::pair{u"B", 57.0}, std::pair{u"s", 3.5}, std::pair{u"Lmax", c.Lmax},
                                          std::pair{u"l_min", c.l_min}, std::pair{u"Tube_Type", c.type},
                                          std::pair{u"Tube_Series", c.series}}) {
            TmParamItem item;
            item.SetName(name);
            item.SetDouble(value);
            entry.parameters.Add(item);
        }
        EXPECT_TRUE(Command().ReadTubeParameters(entry));
        EXPECT_EQ(settings.B, 57.0);
        EXPECT_EQ(settings.s, 3.5);
        EXPECT_EQ(settings.Lmax, c.wantLmax);
        EXPECT_EQ(settings.l_min, c.wantLmin);
        EXPECT_EQ(settings.Tube_Type, c.wantType);
        EXPECT_EQ(settings.Tube_Series, c.wantSeries);
        // Only threaded pipelines keep a thread.
        EXPECT_TRUE(settings.Rezb.IsEmpty());
        EXPECT_EQ(settings.Passage, 0.0);
    }
    PartSelection empty;
    EXPECT_FALSE(Command().ReadTubeParameters(empty));
}

TEST_F(PipelineEntryTest, ThreadedTubeBringsItsThreadAndPassage) {
    UseType(Command(), 9);
    const double key = Command().GetPipelineKey();
    ASSERT_GE(Command().FindPipelineEntry(key), 0);
    PipelineSettings& settings = Route().GetPipelineSettings();
    PartSelection entry = Entry(key);
    EXPECT_TRUE(Command().ReadTubeParameters(entry));
    EXPECT_EQ(settings.Rezb, u"G1/2");
    EXPECT_EQ(settings.l2, 14.0);
    EXPECT_EQ(settings.l2Second, 14.0);
    EXPECT_EQ(settings.Passage, 15.0);
    EXPECT_EQ(settings.GetMainSize(), 15.0);
}

TEST_F(PipelineEntryTest, WallsByDiameterOrByPassageAndSeries) {
    ASSERT_GE(Command().FindPipelineEntry(kWeldTube), 0);
    PipelineSettings& settings = Route().GetPipelineSettings();
    TrmArray<double> walls;
    settings.B = 38;
    ASSERT_TRUE(Command().GetEntryWallThicknesses(kWeldTube, walls));
    EXPECT_EQ(Values(walls), (std::vector<double>{3.0}));
    settings.B = 40;
    EXPECT_FALSE(Command().GetEntryWallThicknesses(kWeldTube, walls));

    // Threaded: the rows of the passage whose line is the series (B plays no part).
    settings.kind = 9;
    settings.Passage = 25;
    settings.Tube_Series = 1;
    ASSERT_TRUE(Command().GetEntryWallThicknesses(kWeldTube, walls));
    EXPECT_EQ(Values(walls), (std::vector<double>{3.0}));
    settings.Tube_Series = 2;
    EXPECT_FALSE(Command().GetEntryWallThicknesses(kWeldTube, walls));
}

TEST_F(PipelineEntryTest, ReferenceTubeDiameterFallsBackToDnPlusOne) {
    EXPECT_EQ(Command().GetReferenceTubeDiameter(5, 16), 17.0);  // no reference tube yet
    EXPECT_EQ(Command().GetReferenceTubeDiameter(1, 16), 20.0);  // the tube's "D"
    EXPECT_EQ(Command().GetReferenceTubeDiameter(5, 16), 17.0);  // only a type-3 tube serves others
    EXPECT_EQ(Command().GetReferenceTubeDiameter(3, 16), 20.0);
}

TEST_F(PipelineEntryTest, TubePartRecordsItsEntry) {
    trmCmdPiping::FitPart tube;
    // A command that has read no entry yet reads the one its tube needs.
    EXPECT_TRUE(Command().CreatePipelineTube(TmGePoint3d(), TmGeVector3d(1, 0, 0), tube));
    ASSERT_GE(Command().FindPipelineEntry(kWeldTube), 0);
    ASSERT_TRUE(Command().CreatePipelineTube(TmGePoint3d(10, 0, 0), TmGeVector3d(0, 1, 0), tube));
    TmParamList list;
    tube->getParameters(list, 1);
    TmParamItem item;
    ASSERT_TRUE(list.Find(u"uidReferencePipe", item));
    EXPECT_EQ(item.number, kWeldTube);
    ASSERT_TRUE(list.Find(u"PipelineType", item));
    EXPECT_EQ(item.number, 4.0);
    ASSERT_TRUE(list.Find(u"sRefPipeSubType", item));
    EXPECT_EQ(item.text, u"Round");
    ASSERT_TRUE(list.Find(u"Dn", item));
    EXPECT_EQ(item.number, Route().GetPipelineSettings().B);
    EXPECT_TRUE(tube->origin.isEqualTo(TmGePoint3d(10, 0, 0)));

    // A reference pipe named from the parameters of a tube that carries them all.
    for (const auto& [name, value] : {std::pair{u"Tube_Series", 2.0}, std::pair{u"Passage", 0.0}}) {
        TmParamItem extra;
        extra.SetName(name);
        extra.SetDouble(value);
        tube->setParam(extra);
    }
    EXPECT_EQ(Command().GetReferencePipeName(tube), u"Tube");
}

}  // namespace
