// The parametric library part: parameters from the element's part script, script events through
// registered behaviours (and the part's own answers without one), links that make the part a
// dependent, constraint entries, properties, placement and the part saved with its document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>
#include <string>

#include "partvalues.h"
#include "reload.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/parttransform.h"
#include "tmtyp/stream.h"
#include "tmtyp/testfixture.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/text.h"

namespace {

// Parts of this element answer to the behaviour name \"node\", under which the tests below
// register their handlers.
constexpr ULONGLONG k2ExtCone = 0x42B1593E995E0100;
// Parts of this element answer to the behaviour name \"pipe\".
constexpr ULONGLONG kPipe = 0x42B1C58F08700A00;


TmParamItem NumberItem(LPCWSTR name, double value) {
    TmParamItem item;
    item.SetName(name);
    item.SetDouble(value);
    return item;
}

class ParametricPartTest : public trm::test::DocumentTest {
protected:
    // A new part of the element, appended to the document (held by the document).
    ITmIfaceEB98CA4F* NewPart(ULONGLONG element) {
        // The smart pointer lets go when the function returns. The plain pointer handed back stays
        // good because the document holds the part, and only as long as it does.
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
        // The conditions run in order and stop at the first failure, so a part whose element
        // cannot be read is not appended.
        if (!part || FAILED(part->setElementKey(ElementKey(element))) || FAILED(gpTmObjManager->appendObject(part)))
            return nullptr;
        return part;
    }
};

TEST_F(ParametricPartTest, TakesItsParametersNamesAndBehaviourFromTheElement) {
    ITmIfaceEB98CA4F* part = NewPart(k2ExtCone);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->behaviour, u"node");
    EXPECT_EQ(part->name, u"2ExtCone");
    EXPECT_EQ(part->designation, u"GOST 16054-70");
    EXPECT_EQ(part->elementTexts[2], u"Angle with two external cones");
    TmParamList list;
    ASSERT_EQ(part->getParameters(list, 1), S_OK);
    TmParamItem item;
    ASSERT_TRUE(list.Find(u"strTheType", item));
    EXPECT_EQ(item.text, u"2Angle");
    ASSERT_TRUE(list.Find(u"WP2", item));
    // A work point carries a place and a direction in one item: it sits at x 20 and its axis runs
    // along y.
    EXPECT_EQ(item.kind, kTmParamPointVector);
    EXPECT_DOUBLE_EQ(item.point.x, 20);
    EXPECT_DOUBLE_EQ(item.vector.y, 1);
    EXPECT_DOUBLE_EQ(ParamNumber(list, u"rLE1"), 20);

    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    auto* lost = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
    // A key without an element must fail and leave the part without parameters, not with half of
    // them.
    EXPECT_EQ(lost->setElementKey(ElementKey(0x1234)), E_FAIL);
    EXPECT_TRUE(lost->parameters.items.GetSize() == 0);
}

// Draws the part into a recorder and returns a copy of what it recorded. The copy is taken before
// the recorder is released, because the list belongs to the recorder.
std::vector<TmDrawnItem> DrawingOf(ITmEntity& part) {
    ITmGraphics* graphics = nullptr;
    EXPECT_EQ(trm::CreateRecordingGraphics(&graphics), S_OK);
    EXPECT_EQ(part.Draw(graphics), S_OK);
    std::vector<TmDrawnItem> drawn = graphics->drawn();
    graphics->Release();
    return drawn;
}

// A line counts in either direction, so the tests do not depend on which end the part draws from.
// The kind is checked first, since only lines are sure to have these two points.
bool DrewLine(const std::vector<TmDrawnItem>& drawn, const TmGePoint3d& from, const TmGePoint3d& to) {
    return std::any_of(drawn.begin(), drawn.end(), [&](const TmDrawnItem& item) {
        return item.kind == kDrawnLine && ((item.points[0].isEqualTo(from) && item.points[1].isEqualTo(to)) ||
                                           (item.points[0].isEqualTo(to) && item.points[1].isEqualTo(from)));
    });
}

// A fitting is drawn from each port to where the ports' axes meet, each port marked across as
// wide as its cone; a tube joins its ends only when it runs straight; a drawing the part's
// behaviour made is drawn instead.
TEST_F(ParametricPartTest, APartIsDrawnAsItsAxisSketch) {
    ITmIfaceEB98CA4F* angle = NewPart(k2ExtCone);
    ASSERT_NE(angle, nullptr);
    std::vector<TmDrawnItem> drawn = DrawingOf(*angle);
    // Two axis lines and two port marks. The ports sit at (0,0,0) and (20,20,0) with axes along x
    // and y, which meet at (20,0,0).
    EXPECT_EQ(drawn.size(), 4u);
    EXPECT_TRUE(DrewLine(drawn, TmGePoint3d(0, 0, 0), TmGePoint3d(20, 0, 0)));
    EXPECT_TRUE(DrewLine(drawn, TmGePoint3d(20, 20, 0), TmGePoint3d(20, 0, 0)));
    EXPECT_TRUE(DrewLine(drawn, TmGePoint3d(0, -8, 0), TmGePoint3d(0, 8, 0))) << "rDnE1 16 across WP1";
    // The second port's axis runs along y, so its mark lies along x, 8 to each side of 20.
    EXPECT_TRUE(DrewLine(drawn, TmGePoint3d(12, 20, 0), TmGePoint3d(28, 20, 0)));

    ITmIfaceEB98CA4F* tube = NewPart(kPipe);
    ASSERT_NE(tube, nullptr);
    TmParamItem end;
    end.SetName(u"pntEnd");
    end.SetPoint(TmGePoint3d(100, 0, 0));
    tube->setParam(end);
    TmParamItem direction;
    // The kind is set by hand together with the vector, since a part reading the item goes by its
    // kind.
    direction.SetName(u"vecEnd");
    direction.kind = kTmParamVector;
    direction.vector = TmGeVector3d(1, 0, 0);
    tube->setParam(direction);
    drawn = DrawingOf(*tube);
    // The end lies on the axis of the start and points the same way, so the tube is straight: one
    // line from end to end and two marks.
    EXPECT_EQ(drawn.size(), 3u);
    EXPECT_TRUE(DrewLine(drawn, TmGePoint3d(0, 0, 0), TmGePoint3d(100, 0, 0)));
    EXPECT_TRUE(DrewLine(drawn, TmGePoint3d(100, 8, 0), TmGePoint3d(100, -8, 0)));
    // Now the end is off the axis and points along y, so a straight line between the ends would be
    // wrong and is left out.
    end.SetPoint(TmGePoint3d(100, 50, 0));
    tube->setParam(end);
    direction.vector = TmGeVector3d(0, 1, 0);
    tube->setParam(direction);
    drawn = DrawingOf(*tube);
    EXPECT_EQ(drawn.size(), 2u) << "a bent tube: its ends marked only";
    EXPECT_TRUE(DrewLine(drawn, TmGePoint3d(92, 50, 0), TmGePoint3d(108, 50, 0)));

    // One line in drawGeometry replaces the whole sketch: one item is drawn and the port marks are
    // gone too.
    tube->drawGeometry.Add(trmGeomEnt(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(0, 1, 0))));
    drawn = DrawingOf(*tube);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_DOUBLE_EQ(drawn[0].points[1].y, 1);
}

// A property typed for a part without a change handler is put to its behaviour as a parameter
// set is: a refusal is the part's own (S_FALSE, the value kept). A behaviour registered as none
// leaves every event to the part.
TEST_F(ParametricPartTest, APropertySetIsPutToTheBehaviourFirst) {
    // Records the value of each request, to show that the behaviour is asked once per set and sees
    // the new value before the part takes it.
    std::vector<double> asked;
    trm::RegisterPartBehaviour(u"pipe", [&asked](ITmIfaceEB98CA4F&, LPCWSTR event, TmParamList* list) -> HRESULT {
        // S_FALSE means that the behaviour has not handled the event and the part should go on
        // with its own answer.
        if (std::u16string_view(event) != u"SetParameters")
            return S_FALSE;
        asked.push_back(ParamNumber(*list, u"s"));
        // Zero and below are refused with an error, other values are left to the part. -1 gives
        // E_INVALIDARG here, which SetProperty turns into S_FALSE, and 4 goes through.
        return ParamNumber(*list, u"s") <= 0 ? E_INVALIDARG : S_FALSE;
    });
    ITmIfaceEB98CA4F* pipe = NewPart(kPipe);
    ASSERT_NE(pipe, nullptr);
    const double held = ParamNumber(pipe->parameters, u"s");
    EXPECT_EQ(pipe->SetProperty(u"s", TRMVariant(-1.0)), S_FALSE);
    EXPECT_DOUBLE_EQ(ParamNumber(pipe->parameters, u"s"), held);
    EXPECT_EQ(pipe->SetProperty(u"s", TRMVariant(4.0)), S_OK);
    EXPECT_DOUBLE_EQ(ParamNumber(pipe->parameters, u"s"), 4);
    EXPECT_EQ(asked, (std::vector<double>{-1, 4}));

    trm::RegisterPartBehaviour(u"pipe", nullptr);
    // -2 was out of range for the handler above. It is taken now, which shows that the handler is
    // really gone.
    EXPECT_EQ(pipe->SetProperty(u"s", TRMVariant(-2.0)), S_OK);
    EXPECT_EQ(pipe->fireEvent(u"OnMakeParameters", nullptr), S_OK);
}

TEST_F(ParametricPartTest, ScriptEventsGoToTheBehaviourOrToThePartsOwnAnswers) {
    std::vector<std::u16string> heard;
    trm::RegisterPartBehaviour(u"pipe", [&heard](ITmIfaceEB98CA4F& part, LPCWSTR event, TmParamList* list) -> HRESULT {
        heard.emplace_back(event);
        const std::u16string_view name(event);
        if (name == u"OnChangeParameters" && list) {
            // The pipe recomputes its length from the given ends.
            part.parameters.SetDouble(u"D", ParamNumber(*list, u"B") + 2 * ParamNumber(*list, u"s"));
            return S_OK;
        }
        if (name == u"SetParameters") {
            // "Dn" is restricted to the catalogue's 16: other values are turned back.
            list->SetDouble(u"Dn", 16);
            return ParamNumber(*list, u"s") < 0 ? E_FAIL : S_OK;
        }
        return name == u"OnTouchObject" ? E_ACCESSDENIED : S_FALSE;
    });
    ITmIfaceEB98CA4F* pipe = NewPart(kPipe);
    ASSERT_NE(pipe, nullptr);

    TmParamList given;
    given.Add(NumberItem(u"B", 30));
    given.Add(NumberItem(u"s", 3));
    EXPECT_EQ(pipe->fireEvent(u"OnChangeParameters", &given), S_OK);
    EXPECT_DOUBLE_EQ(ParamNumber(pipe->parameters, u"D"), 36);
    // An error from the behaviour comes back to the caller unchanged.
    EXPECT_EQ(pipe->runScriptEvent(u"OnTouchObject", nullptr), E_ACCESSDENIED);
    EXPECT_EQ(pipe->fireEvent(u"OnMakeParameters", nullptr), S_OK);  // left to the part

    TmParamList edited;
    pipe->getParameters(edited, 3);
    // One edit the behaviour corrects and one it accepts, sent together: the call succeeds, and
    // reading back shows 16 and 2.5.
    edited.SetDouble(u"Dn", 25);
    edited.SetDouble(u"s", 2.5);
    EXPECT_EQ(pipe->setParameters(edited, 3), S_OK);
    TmParamList back;
    pipe->getParameters(back, 3);
    EXPECT_DOUBLE_EQ(ParamNumber(back, u"Dn"), 16);
    EXPECT_DOUBLE_EQ(ParamNumber(back, u"s"), 2.5);
    edited.SetDouble(u"s", -1);
    // The refusal covers the whole list, and the part keeps the 2.5 from the call before.
    EXPECT_EQ(pipe->setParameters(edited, 3), E_FAIL);
    EXPECT_DOUBLE_EQ(ParamNumber(pipe->parameters, u"s"), 2.5);

    // Reading parameters raises no event, so getParameters is missing here although the log below
    // has it.
    EXPECT_EQ(heard, (std::vector<std::u16string>{u"OnChangeParameters", u"OnTouchObject", u"OnMakeParameters",
                                                  u"SetParameters", u"SetParameters"}));
    const std::vector<std::string> log = trm::EventsOf("part");
    // Only the last seven entries are compared, because making the part may have written some
    // before them. The refused setParameters is logged like the accepted one.
    const std::vector<std::string> tail(log.end() - 7, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"fireEvent OnChangeParameters", "fireEvent OnTouchObject",
                                              "fireEvent OnMakeParameters", "getParameters 3", "setParameters 16 3",
                                              "getParameters 3", "setParameters 16 3"}));
}

TEST_F(ParametricPartTest, WithoutABehaviourThePartTakesKnownValuesOnly) {
    ITmIfaceEB98CA4F* node = NewPart(k2ExtCone);
    ASSERT_NE(node, nullptr);
    TmParamList given;
    given.Add(NumberItem(u"rLE1", 33));
    given.Add(NumberItem(u"unknown", 1));
    // Without a behaviour the part takes the values whose names it already has and ignores the
    // rest, and the call still succeeds.
    EXPECT_EQ(node->fireEvent(u"OnChangeParameters", &given), S_OK);
    EXPECT_DOUBLE_EQ(ParamNumber(node->parameters, u"rLE1"), 33);
    // ParamNumber answers -1 for a name the list does not have, so this says that \"unknown\" was
    // not added.
    EXPECT_EQ(ParamNumber(node->parameters, u"unknown"), -1.0);
    EXPECT_EQ(node->fireEvent(nullptr, nullptr), E_INVALIDARG);

    // setParam adds what the part has not.
    TmParamItem gear = NumberItem(u"isGear", 1);
    EXPECT_EQ(node->setParam(gear), S_OK);
    EXPECT_DOUBLE_EQ(ParamNumber(node->parameters, u"isGear"), 1);

    // Two entries that differ in their flags. The function below must take out the one marked as a
    // calculation constraint and leave the other.
    node->entries.Add(TmPartEntry{trmWorkID().Generate(), trmWorkID().Generate(), kPartEntryCalcConstraint});
    node->entries.Add(TmPartEntry{trmWorkID().Generate(), trmWorkID().Generate(), 0x1});
    EXPECT_EQ(node->callFunction(u"RemoveCalcConstraints", 0), S_OK);
    ASSERT_EQ(node->entries.GetSize(), 1);
    EXPECT_EQ(node->entries.ElementAt(0).flags, 0x1u);

    TRMVariant value;
    EXPECT_EQ(node->getProperty(u"strTheName", value), S_OK);
    EXPECT_EQ(value.ToText(), u"2ExtCone");
    EXPECT_EQ(node->setProperty(u"rLE2", TRMVariant(12.5)), S_OK);
    EXPECT_DOUBLE_EQ(ParamNumber(node->parameters, u"rLE2"), 12.5);
    // The work point exists but has no form as a plain value, so the answer is E_NOTIMPL. A name
    // the part does not have gives E_INVALIDARG.
    EXPECT_EQ(node->getProperty(u"WP1", value), E_NOTIMPL);
    EXPECT_EQ(node->getProperty(u"none", value), E_INVALIDARG);
}

TEST_F(ParametricPartTest, LinksMakeThePartADependentOfItsObjects) {
    ITmIfaceEB98CA4F* pipe = NewPart(kPipe);
    ITmIfaceEB98CA4F* start = NewPart(k2ExtCone);
    ITmIfaceEB98CA4F* end = NewPart(k2ExtCone);
    ASSERT_TRUE(pipe && start && end);

    trmWorkIDArray ids;
    ids.Add(start->getWorkID());
    ids.Add(end->getWorkID());
    // The start part is named twice. The link must be made once, or a single unlink would leave
    // the pipe tied to it.
    ids.Add(start->getWorkID());
    TmParamList connection;
    connection.Add(NumberItem(u"rPart", 0));
    EXPECT_EQ(pipe->linkTo(ids, 0, &connection), S_OK);
    EXPECT_EQ(pipe->links.GetSize(), 2);
    EXPECT_EQ(start->platformPart()->dependents().GetSize(), 1);
    // The link is kept on the pipe, the dependent on the part it points to. Both sides have to
    // change together, which the checks after each call follow.
    EXPECT_EQ(start->platformPart()->dependents().ElementAt(0), pipe->getWorkID());

    EXPECT_EQ(pipe->unlink(start->getWorkID()), S_OK);
    EXPECT_EQ(pipe->unlink(start->getWorkID()), S_FALSE);
    EXPECT_EQ(start->platformPart()->dependents().GetSize(), 0);
    // Lets go of all links left, here the one to the end part, and clears the dependent on that
    // side as well.
    EXPECT_EQ(pipe->releaseConnections(), S_OK);
    EXPECT_EQ(pipe->links.GetSize(), 0);
    EXPECT_EQ(end->platformPart()->dependents().GetSize(), 0);

    trmWorkIDArray replaced;
    replaced.Add(end->getWorkID());
    // Sets the links as a whole, and must enter the pipe as a dependent just as linkTo does.
    EXPECT_EQ(pipe->setLinkedIds(replaced), S_OK);
    trmWorkIDArray linked;
    pipe->getLinkedIds(linked);
    ASSERT_EQ(linked.GetSize(), 1);
    EXPECT_EQ(end->platformPart()->dependents().GetSize(), 1);

    const std::vector<std::string> log = trm::EventsOf("part");
    // The log line gives the three ids as they were passed, although only two links came of them.
    EXPECT_NE(std::find(log.begin(), log.end(), "linkTo 3 0 rPart"), log.end());
}

// The links are saved, the dependents they made are not: the document read again makes each part
// a dependent of what its links name, objects read after it included, and a moved end part
// tells the pipe joined to it, as before the save.
TEST_F(ParametricPartTest, ADocumentReadAgainMakesEachPartADependentOfItsLinks) {
    // The order matters: the pipe stands between its two ends, so on reading, one linked part is
    // already there and the other is still to come.
    ITmIfaceEB98CA4F* start = NewPart(k2ExtCone);
    ITmIfaceEB98CA4F* pipe = NewPart(kPipe);
    ITmIfaceEB98CA4F* end = NewPart(k2ExtCone);
    ASSERT_TRUE(pipe && start && end);
    trmWorkIDArray ids;
    ids.Add(start->getWorkID());
    ids.Add(end->getWorkID());
    ASSERT_EQ(pipe->linkTo(ids, 0, nullptr), S_OK);

    TComPtr<ITmDocument> loaded;
    ASSERT_EQ(ReloadDocument(Document(), loaded), S_OK);
    for (ITmIfaceEB98CA4F* leader : {start, end}) {
        ITmObject* read = loaded->findObject(leader->getWorkID());
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->platformPart()->dependents().GetSize(), 1);
        EXPECT_EQ(read->platformPart()->dependents().ElementAt(0), pipe->getWorkID());
    }
    ITmObject* readPipe = loaded->findObject(pipe->getWorkID());
    ASSERT_NE(readPipe, nullptr);
    // Nothing links to the pipe, so it must have no dependents. This would catch a link entered on
    // the wrong side.
    EXPECT_EQ(readPipe->platformPart()->dependents().GetSize(), 0);
}

// The display arrays are not saved: a part read in place, as an undo reads it, drops the drawing
// it held and its behaviour is asked to draw it again ("Loaded") from what was read.
TEST_F(ParametricPartTest, APartReadInPlaceDropsItsDrawingAndItsBehaviourDrawsItAgain) {
    // Starts at a value the handler would not produce, so the 0 checked below can come only from a
    // call that found the arrays empty.
    size_t heldWhenAsked = 99;
    std::vector<std::u16string> heard;
    trm::RegisterPartBehaviour(u"node", [&](ITmIfaceEB98CA4F& part, LPCWSTR event, TmParamList*) -> HRESULT {
        heard.emplace_back(event);
        // Counted before the handler adds its own line, so it tells what the part still held at
        // the time of the event.
        heldWhenAsked = static_cast<size_t>(part.drawGeometry.GetSize() + part.ownGeometry.GetSize() +
                                            part.outline.GetSize());
        // The line ends at the part's origin, which shows whether the event came before or after
        // the saved origin was read.
        part.drawGeometry.Add(trmGeomEnt(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(part.origin.x, 0, 0))));
        return S_OK;
    });
    ITmIfaceEB98CA4F* part = NewPart(k2ExtCone);
    ASSERT_NE(part, nullptr);
    part->origin = TmGePoint3d(5, 0, 0);
    ITrmStream* made = nullptr;
    ASSERT_EQ(trmCreateStream(&made, 0), S_OK);
    TComPtr<ITrmStream> stream(made);
    // The smart pointer has its own reference to the stream, so the one from trmCreateStream is
    // given back.
    made->Release();
    ASSERT_EQ(part->Save(stream.Get()), S_OK);
    // The part is changed after the save: origin 9 in place of the saved 5, and a stale line in
    // each display array, so that whatever survives the read can be recognised.
    part->origin = TmGePoint3d(9, 0, 0);
    for (trmGeomEntArray* held : {&part->drawGeometry, &part->ownGeometry, &part->outline})
        held->Add(trmGeomEnt(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(9, 0, 0))));

    // Writing left the stream at its end, and the read has to start where the record begins.
    stream->seek(0, kTrmSeekStart);
    ASSERT_EQ(part->Load(stream.Get()), S_OK);
    EXPECT_EQ(heard, std::vector<std::u16string>{u"Loaded"});
    EXPECT_EQ(heldWhenAsked, 0u);
    ASSERT_EQ(part->drawGeometry.GetSize(), 1);
    // 5 is the origin from the stream. 9 would mean a line left from before the read, or a
    // behaviour asked too early.
    EXPECT_DOUBLE_EQ(part->drawGeometry.GetData()[0].AsLineSeg()->endPoint().x, 5);
    EXPECT_EQ(part->ownGeometry.GetSize() + part->outline.GetSize(), 0);
}

// A part read from its file is told so ("Read") once its document is open, where the objects its
// links name are found, one read after it among them: a gear part judges its values beside the
// analysis it is linked to. Told as it was read, it found none.
TEST_F(ParametricPartTest, APartIsToldItWasReadOnceItsDocumentIsOpen) {
    ITmIfaceEB98CA4F* part = NewPart(k2ExtCone);
    // Appended after the part that links to it, so it comes later in the file as well.
    ITmIfaceEB98CA4F* later = NewPart(k2ExtCone);
    ASSERT_TRUE(part && later);
    const trmWorkID laterId = later->getWorkID();
    trmWorkIDArray ids;
    ids.Add(laterId);
    ASSERT_EQ(part->addLinks(ids, 0, 0), S_OK);
    const std::u16string path = trm::ToWindowsPath(TempDir() + "/read.trmdoc");
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), path.c_str()), S_OK);
    std::vector<bool> found;
    // Registered after the save, so that it hears the parts being read from the file.
    trm::RegisterPartBehaviour(u"node", [&](ITmIfaceEB98CA4F& read, LPCWSTR event, TmParamList*) -> HRESULT {
        // Both parts are read, but only one has a link, so exactly one entry is expected. The
        // entry is true if the linked object can be found at that moment.
        if (std::u16string_view(event) == u"Read" && read.links.GetSize() == 1)
            found.push_back(gpTmObjManager->getObject(read.links.GetAt(0)) != nullptr);
        return S_FALSE;
    });
    // The document held the parts, so neither of the two part pointers is used after this.
    ASSERT_EQ(gpTmDocManager->closeDocument(Document()), S_OK);
    ITmDocument* opened = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
    opened->Release();
    // The handler writes into a local vector, so it is taken out before that vector goes out of
    // scope.
    trm::RegisterPartBehaviour(u"node", nullptr);
    EXPECT_EQ(found, std::vector<bool>{true});
}

TEST_F(ParametricPartTest, APartMovesAndTravelsWithItsDocument) {
    ITmIfaceEB98CA4F* part = NewPart(k2ExtCone);
    ASSERT_NE(part, nullptr);
    part->origin = TmGePoint3d(1, 2, 3);
    // The flags are given bits that can be recognised after the reload, where they must turn up
    // both in flags and in stateFlags.
    part->flags |= 0x2021;
    part->viewName = u"Front";
    part->exData.Add(7);
    part->stateList.Add(NumberItem(u"bNotified", 1));
    part->entries.Add(TmPartEntry{trmWorkID().Generate(), trmWorkID(), kPartEntryCalcConstraint});
    part->gripPoints.Add(TmGePoint3d(4, 5, 6));
    // A move by 10 along x takes the origin from 1 to 11 and leaves the axes alone, since nothing
    // is turned.
    part->TransformBy(TmGeMatrix3d::translation(TmGeVector3d(10, 0, 0)));
    EXPECT_DOUBLE_EQ(part->origin.x, 11);
    EXPECT_DOUBLE_EQ(part->xAxis.x, 1);

    TComPtr<ITmDocument> loaded;
    ASSERT_EQ(ReloadDocument(Document(), loaded), S_OK);
    auto* copy = dynamic_cast<ITmIfaceEB98CA4F*>(loaded->findObject(part->getWorkID()));
    ASSERT_NE(copy, nullptr);
    EXPECT_DOUBLE_EQ(copy->origin.x, 11);
    EXPECT_EQ(copy->flags, 0x2021u);
    EXPECT_EQ(copy->stateFlags, 0x2021u);
    EXPECT_EQ(copy->viewName, u"Front");
    EXPECT_EQ(copy->behaviour, u"node");
    EXPECT_EQ(copy->exData.GetSize(), 1);
    EXPECT_DOUBLE_EQ(ParamNumber(copy->stateList, u"bNotified"), 1);
    EXPECT_EQ(copy->entries.GetSize(), 1);
    // Row 0, column 3 is the shift along x. The placement keeps the move itself, 10, while the
    // origin holds the resulting place, 11.
    EXPECT_DOUBLE_EQ(copy->placement.entry[0][3], 10);
    EXPECT_DOUBLE_EQ(ParamNumber(copy->parameters, u"rLE1"), 20);
    EXPECT_EQ(copy->elementKey, ElementKey(k2ExtCone));
}

// A part asks its behaviour before it moves, with the move: a refusal is the move's answer and the
// part stays where it was. A part outside a document (a copy being made) is asked too: the
// behaviour tells a copy by the part's missing place in a document.
TEST_F(ParametricPartTest, AMoveIsPutToTheBehaviourFirst) {
    // Captured by reference, so the test can change the answer between moves without registering
    // the behaviour again.
    bool refuse = true;
    int asked = 0;
    TmGeMatrix3d told;
    trm::RegisterPartBehaviour(u"node", [&](ITmIfaceEB98CA4F&, LPCWSTR event, TmParamList* list) -> HRESULT {
        if (std::u16string_view(event) != u"Transform")
            return S_FALSE;
        ++asked;
        // The move travels in the event's parameter list and is read back from it into told, which
        // the test compares with the move it asked for.
        EXPECT_TRUE(trm::TransformOf(list, told));
        return refuse ? E_ACCESSDENIED : S_FALSE;
    });
    ITmIfaceEB98CA4F* part = NewPart(k2ExtCone);
    ASSERT_NE(part, nullptr);
    const double x = part->origin.x;
    const TmGeMatrix3d move = TmGeMatrix3d::translation(TmGeVector3d(10, 0, 0));
    EXPECT_EQ(part->TransformBy(move), E_ACCESSDENIED);
    // The behaviour is asked before anything is changed, so a refusal needs no way back.
    EXPECT_DOUBLE_EQ(part->origin.x, x);
    refuse = false;
    EXPECT_EQ(part->TransformBy(move), S_OK);
    EXPECT_DOUBLE_EQ(part->origin.x, x + 10);
    // One question for the refused move and one for the accepted one.
    EXPECT_EQ(asked, 2);
    EXPECT_DOUBLE_EQ(told.entry[0][3], 10);

    // This part gets its element but is not appended, so it has a behaviour and no document.
    TComPtr<ITmObject> made = gpTmObjManager->createObject(CLSID_TmParametricPart);
    auto* loose = dynamic_cast<ITmIfaceEB98CA4F*>(made.Get());
    ASSERT_NE(loose, nullptr);
    ASSERT_EQ(loose->setElementKey(ElementKey(k2ExtCone)), S_OK);
    const double looseX = loose->origin.x;
    refuse = true;
    EXPECT_EQ(loose->TransformBy(move), E_ACCESSDENIED);
    EXPECT_DOUBLE_EQ(loose->origin.x, looseX);
    EXPECT_EQ(asked, 3);
    trm::RegisterPartBehaviour(u"node", nullptr);
}

TEST_F(ParametricPartTest, ComponentsTakeLeadersAsDependentsAndHoldersKeepTheirOrigin) {
    ITmIfaceEB98CA4F* section = NewPart(kPipe);
    ITmIfaceEB98CA4F* leader = NewPart(k2ExtCone);
    ASSERT_TRUE(section && leader);
    void* view = nullptr;
    ASSERT_EQ(section->QueryInterface(IID_ITmIface00000002, &view), S_OK);
    auto* flagged = static_cast<ITmIface00000002*>(view);
    EXPECT_EQ(flagged->getFlags() & kTmObjectReadOnly, 0u);
    section->objectFlags() |= kTmObjectReadOnly;
    // The flags read through the second interface are those of the object, so a bit set on one
    // side shows on the other without a new query.
    EXPECT_NE(flagged->getFlags() & kTmObjectReadOnly, 0u);
    EXPECT_EQ(flagged->addDependent(leader->getWorkID(), 1), S_OK);
    // The dependent is kept on the section's own platform part, the same list that links between
    // parts use.
    ASSERT_EQ(section->platformPart()->dependents().GetSize(), 1);
    EXPECT_EQ(section->platformPart()->dependents().ElementAt(0), leader->getWorkID());
    EXPECT_EQ(flagged->removeDependent(leader->getWorkID(), 1), S_OK);
    EXPECT_EQ(section->platformPart()->dependents().GetSize(), 0);
    // Gives back the reference taken by the query above. The section itself stays with the
    // document.
    flagged->Release();
    EXPECT_EQ(section->QueryInterface(IID_ITmIface00000012, &view), E_NOINTERFACE);

    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmSubAssemblyHolder);
    ASSERT_TRUE(object);
    ASSERT_EQ(object->QueryInterface(IID_ITmIface00000012, &view), S_OK);
    auto* holder = static_cast<ITmIface00000012*>(view);
    EXPECT_EQ(*holder->getClassID(), CLSID_TmSubAssemblyHolder);
    ASSERT_EQ(object->QueryInterface(IID_ITmIface00000002, &view), S_OK);
    // Dependents are kept by way of the document, so an object that has not been appended must
    // refuse, not lose the entry silently.
    EXPECT_EQ(static_cast<ITmIface00000002*>(view)->addDependent(leader->getWorkID(), 1), E_UNEXPECTED);  // no document yet
    // Balances the query just made. Interfaces of one object share its count, so the release may
    // go through another pointer than the one received.
    object->Release();
    EXPECT_EQ(holder->setPointProperty(kPartPropertyOrigin, TmGePoint3d(5, 6, 7)), S_OK);
    EXPECT_EQ(holder->setPointProperty(7, TmGePoint3d()), E_INVALIDARG);
    holder->components.Add(section->getWorkID());
    TmParamList list;
    TmParamItem subasm;
    subasm.SetName(u"subasm");
    subasm.SetText(u"\"Assembled Bend1.iam\" pSubAsmCO:0x0");
    holder->setParam(subasm);
    // The holder is given its own parameter list, so taking the values over must work when source
    // and target are the same.
    EXPECT_EQ(holder->setParameters(holder->parameters, 3), S_OK);
    trmWorkIDArray components;
    holder->getComponentIds(components);
    EXPECT_EQ(components.GetSize(), 1);
    TmGePoint3d origin;
    EXPECT_EQ(holder->getPointProperty(kPartPropertyOrigin, origin), S_OK);
    // Reads back the point set above. The refused write under property 7 must not have touched it.
    EXPECT_DOUBLE_EQ(origin.z, 7);
    // Gives back the reference of the first query. The smart pointer still holds the last one.
    holder->Release();
}

TEST(PartScriptTest, ReadsEveryStatementAndRefusesWhatItCannotRead) {
    TmParamList list;
    TrmStringW behaviour;
    // The script mixes both kinds of line end and has an empty line, which is skipped. The text
    // value runs to the end of its line and keeps its double space.
    ASSERT_TRUE(trm::ParsePartScript(u"event kit\r\nnumber rLE1 -2.5\n\ntext strName Nut  M16 x 1.5\nvector V 0 0 1",
                                     list, behaviour));
    EXPECT_EQ(behaviour, u"kit");
    // Three items from four statements: the event line names the behaviour and adds nothing to the
    // list.
    ASSERT_EQ(list.items.GetSize(), 3);
    EXPECT_DOUBLE_EQ(list.items.ElementAt(0).number, -2.5);
    EXPECT_EQ(list.items.ElementAt(1).text, u"Nut  M16 x 1.5");
    EXPECT_EQ(list.items.ElementAt(2).kind, kTmParamVector);

    // Each line breaks one rule: a value missing, a value that is no number, too few coordinates,
    // an unknown statement, an event without a name, or a word too many.
    for (const char16_t* bad : {u"number a", u"number a x", u"point p 1 2", u"workpoint w 1 2 3 4 5", u"colour c 1",
                                u"event", u"event a b", u"number a 1 2"}) {
        // A refused script must leave the caller's data as it was, so the behaviour starts with a
        // known text and the list still holds the three items read before.
        TrmStringW kept(u"old");
        EXPECT_FALSE(trm::ParsePartScript(bad, list, kept)) << trm::ToUtf8(bad);
        EXPECT_EQ(kept, u"old");
        EXPECT_EQ(list.items.GetSize(), 3);
    }
}

}  // namespace
