// Parametric parts the pipe side makes: a new part of a catalogue element, placed and scripted;
// an exact copy moved to a new frame; and a failed step that leaves nothing behind.
#include <bit>

#include "pipe_test_support.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"

using namespace pipetest;

namespace {

// The external-cone nipple of the catalogue.
const double kNippleKey = std::bit_cast<double>(0x42B1591D383E0300ull);

using PipeParts = PipeTest;

// Gives axes of length 5 and 2 to show that the part stores unit vectors: (0,5,0) becomes (0,1,0)
// and (0,0,2) becomes (0,0,1).
TEST_F(PipeParts, ANewPartTakesItsElementPlacementAndParameters) {
    // Guards the bit pattern itself: a mistyped digit would otherwise show up later as a catalogue
    // element that cannot be found.
    EXPECT_DOUBLE_EQ(kNippleKey, 19074439986691.0);
    TmParamList params;
    TmParamItem dn;
    dn.SetName(u"rDn");
    dn.SetDouble(25);
    params.Add(dn);
    PipePart part;
    ASSERT_EQ(CreateParametricPart(kNippleKey, P(1, 2, 3), V(0, 5, 0), V(0, 0, 2), &params, part, 0), S_OK);
    ASSERT_TRUE(part.GetInterfacePtr() != nullptr);
    EXPECT_EQ(part->elementKey, kNippleKey);
    EXPECT_TRUE(part->origin.isEqualTo(P(1, 2, 3)));
    EXPECT_TRUE(part->xAxis.isEqualTo(V(0, 1, 0)));
    EXPECT_TRUE(part->yAxis.isEqualTo(V(0, 0, 1)));
    EXPECT_EQ(part->flags & 0x2021u, 0x2021u);
    TmParamItem read;
    ASSERT_TRUE(part->parameters.Find(u"rDn", read));
    EXPECT_EQ(read.number, 25.0);
    // Making a part must not count as an update of an existing object.
    EXPECT_EQ(gpTmObjManager->counters().updated, 0);
    EXPECT_EQ(Document()->objectCount(), 1);

    PipePart none;
    // The cast picks the overload that takes an element instead of a key. Without an element it
    // fails before anything is added, so the count below stays at one.
    EXPECT_EQ(CreateParametricPart(static_cast<IDBElement*>(nullptr), P(), V(1, 0, 0), V(0, 1, 0), nullptr, none, 0),
              E_FAIL);
    EXPECT_EQ(Document()->objectCount(), 1);
}

// The script is asked even though no parameters are passed in. Its own error code reaches the
// caller unchanged, unlike in ConnectKits, which turns it into E_FAIL.
TEST_F(PipeParts, AFailingScriptLeavesNoPart) {
    trm::RegisterPartBehaviour(u"kit", [](ITmIfaceEB98CA4F&, LPCWSTR event, TmParamList*) -> HRESULT {
        return std::u16string_view(event) == u"OnChangeParameters" ? E_ACCESSDENIED : S_FALSE;
    });
    PipePart part;
    EXPECT_EQ(CreateParametricPart(kNippleKey, P(), V(1, 0, 0), V(0, 1, 0), nullptr, part, 0), E_ACCESSDENIED);
    // Both halves matter: the caller gets no pointer to a part that is gone, and the document
    // holds no half-made part.
    EXPECT_TRUE(part.GetInterfacePtr() == nullptr);
    EXPECT_EQ(Document()->objectCount(), 0);
}

// The copy is moved, never scaled or sheared: the target axes are made a unit frame first.
TEST_F(PipeParts, ACopyKeepsEverythingButItsPlacement) {
    PipePart source;
    ASSERT_EQ(CreateParametricPart(kNippleKey, P(), V(1, 0, 0), V(0, 1, 0), nullptr, source, 0), S_OK);
    // An extra bit that creation was not asked for. It makes the flag comparison below prove that
    // flags are copied from the source and not set afresh.
    source->flags |= 0x40;
    PipePart copy;
    // The X axis (0,3,0) becomes (0,1,0). The Y axis (-2,1,0) leans towards it, so its part along
    // X, (0,1,0), is taken off and the remaining (-2,0,0) is brought to (-1,0,0).
    ASSERT_EQ(CopyParametricPart(source, P(10, 0, 0), V(0, 3, 0), V(-2, 1, 0), copy), S_OK);
    EXPECT_EQ(copy->elementKey, kNippleKey);
    EXPECT_EQ(copy->flags, source->flags);
    EXPECT_EQ(copy->parameters.items.GetSize(), source->parameters.items.GetSize());
    EXPECT_TRUE(copy->origin.isEqualTo(P(10, 0, 0)));
    EXPECT_TRUE(copy->xAxis.isEqualTo(V(0, 1, 0)));
    EXPECT_TRUE(copy->yAxis.isEqualTo(V(-1, 0, 0)));
    EXPECT_EQ(Document()->objectCount(), 2);
    PipePart none;
    // An empty source is refused with an error instead of being dereferenced.
    EXPECT_EQ(CopyParametricPart(PipePart(), P(), V(1, 0, 0), V(0, 1, 0), none), E_FAIL);
}

// Builds fittings with two work points whose sizes all differ, so that the diameter a snap reports
// shows which point and which parameter it was read from.
class PipeSnap : public PipeTest {
protected:
    // A part of `type` and `name` with work points WP1 at (0,0,0) along -X and WP2 at `wp2`.
    PipePart MakeFitting(LPCWSTR type, LPCWSTR name, const P& wp2) {
        PipePart part = MakePipe(P(), V(1, 0, 0), P(), V(1, 0, 0));
        TmParamItem item;
        // These two texts are what the tests vary to turn the same geometry into an angle, an
        // adapter or a part that cannot be snapped to.
        for (auto [field, text] : {std::pair{u"strTheType", type}, std::pair{u"strTheName", name}}) {
            item.SetName(field);
            item.SetText(text);
            part->setParam(item);
        }
        const P points[] = {P(), wp2};
        const V directions[] = {V(-1, 0, 0), V(0, 1, 0)};
        for (INT n = 1; n <= 2; ++n) {
            TrmStringW wp, dn, dtr;
            wp.Format(u"WP%d", n);
            dn.Format(u"rDnE%d", n);
            dtr.Format(u"rDtr%d", n);
            item.SetName(wp);
            // The point and vector are written straight into the item, so its kind has to be set
            // by hand. The item is reused, and it still holds a text or a number from the step
            // before.
            item.point = points[n - 1];
            item.vector = directions[n - 1];
            item.kind = kTmParamPointVector;
            part->setParam(item);
            for (const TrmStringW* size : {&dn, &dtr}) {
                item.SetName(*size);
                // WP1 gets rDnE1 = 10 and rDtr1 = 15, WP2 gets rDnE2 = 20 and rDtr2 = 25. The two
                // names are told apart by address, not by their text.
                item.SetDouble(10 * n + (size == &dtr ? 5 : 0));
                part->setParam(item);
            }
        }
        return part;
    }
    PipeGeometryItem At(const PipePart& part, const P& cursor) {
        PipeGeometryItem input;
        input.objectId = part->getWorkID();
        input.cursorPoint = cursor;
        return input;
    }
};

TEST_F(PipeSnap, TheNearestWorkPointTakesThePipeEnd) {
    PipePart pipe = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    TObjPtr<CManipulationTools> tools = Open(pipe);
    struct Case {
        const char* name;
        LPCWSTR type;
        LPCWSTR kitName;
        P cursor;
        INT workPoint;
        double dn;
    };
    // The cursor (20,25,0) is 5 from WP2 and about 32 from WP1, so WP2 wins. (10,10,0) is equally
    // far from both, and the tie goes to WP1. An angle reports rDnE, here 20 or 10, while the
    // adapter reports rDtr, here 25.
    const Case cases[] = {{"angle, near WP2", u"2Angle", u"2ExtCone", P(20, 25, 0), 2, 20},
                          {"angle, tie", u"2Angle", u"2ExtCone", P(10, 10, 0), 1, 10},
                          {"adapter", u"Pipe2Pipe", u"Any", P(20, 25, 0), 2, 25}};
    for (const Case& c : cases) {
        PipePart fitting = MakeFitting(c.type, c.kitName, P(20, 20, 0));
        bool snapped = false;
        ASSERT_EQ(tools->SnapToPart(At(fitting, c.cursor), snapped), S_OK) << c.name;
        EXPECT_TRUE(snapped);
        EXPECT_EQ(tools->m_SnapWorkPoint, c.workPoint) << c.name;
        EXPECT_EQ(tools->m_PartDn, c.dn) << c.name;
        EXPECT_EQ(tools->m_EndPartId, fitting->getWorkID());
    }
    PipePart other = MakeFitting(u"Valve", u"Ball", P(20, 20, 0));
    bool snapped = true;
    // A part of an unsupported type is E_FAIL; an input that names no object at all is E_POINTER.
    EXPECT_EQ(tools->SnapToPart(At(other, P()), snapped), E_FAIL);
    EXPECT_EQ(tools->SnapToPart(PipeGeometryItem(), snapped), E_POINTER);
}

TEST_F(PipeSnap, APipeMayNotStartAndEndAtOneWorkPoint) {
    PipePart fitting = MakeFitting(u"2Angle", u"2ExtCone", P(20, 20, 0));
    PipePart pipe = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    // Slot 0 is the pipe's start, and rIOitem1 = 2 says that the start sits on WP2 of this
    // fitting.
    pipe->links.Add(fitting->getWorkID());
    TmParamItem start;
    start.SetName(u"rIOitem1");
    start.SetDouble(2);
    pipe->setParam(start);
    TObjPtr<CManipulationTools> tools = Open(pipe);
    bool snapped = false;
    EXPECT_EQ(tools->SnapToPart(At(fitting, P(20, 25, 0)), snapped), E_FAIL);
    // The same fitting is accepted when the cursor is nearest to WP1: the ban is on the shared
    // work point, not on the shared part.
    EXPECT_EQ(tools->SnapToPart(At(fitting, P(0, 1, 0)), snapped), S_OK);
    EXPECT_EQ(tools->m_SnapWorkPoint, 1);
}

}  // namespace
