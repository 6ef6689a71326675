// The temporary display: containers, attaching, items created, found, transformed and dropped
// under every name their callers use; and the host's markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tmtyp/context.h"
#include "tmtyp/graphics.h"
#include "tmtyp/monitor.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/tempdisplay.h"
#include "tmtyp/testfixture.h"
#include "tmtyp/threed.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/window.h"

namespace {

// Drives one temporary display through the ways it is used: items are made on it, found again by
// id or index, changed, hidden and detached, and the results are checked through interfaces, the
// event log and rendered pixels. The display is attached either to a document's graphics container
// or to a window, and stops being alive when that goes. The fixture makes a new display for each
// test and releases it before the document is torn down. References the tests are given through
// out-pointers are released by them, while pointers returned by createItem, getItem and findItem
// are used as borrowed.
class TempDisplayTest : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        m_display = trmCreateTempDisplay();
        ASSERT_NE(m_display, nullptr);
    }
    void TearDown() override {
        // The display goes before the base takes down what it may still be attached to.
        m_display->Release();
        DocumentTest::TearDown();
    }

    ITmTempDisplay* Display() const { return m_display; }

    // Two lines of length 10 from the origin, the first along x and the second along y; the tests
    // tell them apart by index.
    static trmGeomEntArray TwoLines() {
        trmGeomEntArray lines;
        // Gives the array its two elements, which GetData then lets the next lines fill by index.
        lines.init(2, kTrmGeomLineSeg);
        lines.GetData()[0].SetLineSeg(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(10, 0, 0)));
        lines.GetData()[1].SetLineSeg(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(0, 10, 0)));
        return lines;
    }

private:
    ITmTempDisplay* m_display = nullptr;
};

TEST_F(TempDisplayTest, AttachesToTheDocumentsContainerWhileTheDocumentIsOpen) {
    ITmGraphicsContainer* container = trmGraphicsContainerOf(Document());
    ASSERT_NE(container, nullptr);
    // Asking again gives the same container and not a new one; the display count checked below
    // depends on that.
    EXPECT_EQ(trmGraphicsContainerOf(Document()), container);
    // Compared as IUnknown, the type the document hands it out by.
    EXPECT_EQ(Document()->getGraphicsContainer(), static_cast<IUnknown*>(container));
    EXPECT_EQ(Document()->getDrawingSpace(), container);

    // A null target and an object that is no container are told apart by their status, and neither
    // leaves the display alive.
    EXPECT_EQ(Display()->attach(static_cast<IUnknown*>(nullptr), -1, -1), E_POINTER);
    EXPECT_EQ(Display()->attach(static_cast<IUnknown*>(Document()), -1, -1), E_INVALIDARG);
    EXPECT_FALSE(Display()->isAlive());
    EXPECT_EQ(Display()->attach(container, 1, 1), S_OK);
    EXPECT_TRUE(Display()->isAttached());
    EXPECT_EQ(container->getDisplayCount(), 1);
    // Attached to a container, the display has no window to name.
    EXPECT_EQ(Display()->getWindow(), nullptr);

    // Another container is another key; attaching there moves the display.
    ITmDocument* second = gpTmDocManager->newDocument();
    ITmGraphicsContainer* other = trmGraphicsContainerOf(second);
    EXPECT_NE(other->getKey(), container->getKey());
    EXPECT_EQ(Display()->attach(other, -1, -1), S_OK);
    // The first container lost its display without a call to detach.
    EXPECT_EQ(container->getDisplayCount(), 0);

    EXPECT_EQ(gpTmDocManager->closeDocument(second), S_OK);
    // Closing the document ends the display's life but not its attachment: the first detach still
    // has something to undo and gives S_OK, the second gives S_FALSE.
    EXPECT_FALSE(Display()->isAlive());
    EXPECT_EQ(Display()->detach(), S_OK);
    EXPECT_EQ(Display()->detach(), S_FALSE);
}

TEST_F(TempDisplayTest, ItemsAreCreatedFoundAndTransformed) {
    ITmTempDisplayItem* lines = nullptr;
    // The item comes with a reference for the test, released at the end. Its geometry is asked for
    // with true when it is to be written and with false when it is just read.
    ASSERT_EQ(Display()->createEntityArray(kTrmGeomLineSeg, &lines), S_OK);
    *lines->getGeometry(true) = TwoLines();
    // This pointer is used as borrowed and not released here, unlike the one above.
    ITmTempDisplayItem* texts = Display()->createItem(kTrmGeomText);
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(Display()->getItemCount(), 2);
    EXPECT_EQ(lines->getKind(), kTrmGeomLineSeg);
    EXPECT_EQ(lines->getDisplay(), Display());

    ITmTempDisplayItem* found = nullptr;
    // Looking up by id through an out-pointer hands over a further reference, hence the Release;
    // findItem below returns the item without one to give back.
    ASSERT_EQ(Display()->getEntityArray(&found, lines->getWorkID()), S_OK);
    EXPECT_EQ(found, lines);
    found->Release();
    EXPECT_EQ(Display()->findItem(texts->getWorkID()), texts);
    EXPECT_EQ(Display()->findItem(trmWorkID().Generate()), nullptr);
    // found still points to the item of the earlier lookup, so a failed call has to set it to
    // null.
    EXPECT_EQ(Display()->getEntityArray(&found, trmWorkID()), E_FAIL);
    EXPECT_EQ(found, nullptr);

    // The anchor is moved along with the geometry: a shift of 5 in z takes it from 0 to 5, just as
    // the ends of both lines.
    lines->setAnchor(TmGePoint3d(1, 1, 0));
    EXPECT_EQ(lines->transformBy(TmGeMatrix3d::translation(TmGeVector3d(0, 0, 5))), S_OK);
    // A reference to the item's own array and not a copy: the colour set further down is seen
    // through it without asking again.
    const trmGeomEntArray& moved = *lines->getGeometry(false);
    EXPECT_EQ(moved.GetData()[0].AsLineSeg()->endPoint().z, 5.0);
    EXPECT_EQ(moved.GetData()[1].AsLineSeg()->startPoint().z, 5.0);
    EXPECT_EQ(lines->getAnchor().z, 5.0);

    EXPECT_EQ(lines->setColor(255), S_OK);
    EXPECT_EQ(moved.GetData()[1].color, 255u);
    EXPECT_EQ(lines->setHighlight(1, true), S_OK);
    EXPECT_TRUE(lines->isHighlighted(1));
    // The two lines have indices 0 and 1, so 2 is out of range.
    EXPECT_EQ(lines->setHighlight(2, true), E_INVALIDARG);
    EXPECT_EQ(lines->hide(), S_OK);
    EXPECT_FALSE(lines->isVisible());
    EXPECT_EQ(lines->setPickable(true), S_OK);
    EXPECT_TRUE(lines->isPickable());
    lines->Release();
}

// Items leaving from anywhere keep the others in their order, counted and found; an item
// detached twice or after another's leaving is no second removal.
TEST_F(TempDisplayTest, ItemsDetachedFromTheMiddleKeepTheOthersInOrder) {
    // Each item held here too, so that one detached is still there to be asked.
    std::vector<TComPtr<ITmTempDisplayItem>> held(7);
    // Plain pointers for the comparisons; the references stay in held.
    std::vector<ITmTempDisplayItem*> items;
    for (auto& item : held) {
        // The address of the raw member is passed, so the smart pointer takes over the reference
        // the call gives and lets it go at the end.
        ASSERT_EQ(Display()->createEntityArray(kTrmGeomText, &item.p), S_OK);
        items.push_back(item.p);
    }
    // Reads the display by index from 0 up to its count, so a gap, a wrong count or a changed
    // order would show in the comparison.
    const auto shown = [&] {
        std::vector<ITmTempDisplayItem*> listed;
        for (INT i = 0; i < Display()->getItemCount(); ++i)
            listed.push_back(Display()->getItem(i));
        return listed;
    };
    // After item 1 has left, item 4 stands at index 3. Detaching goes by the item and not by its
    // old position, so the right one must still go.
    ASSERT_EQ(items[1]->detach(), S_OK);
    ASSERT_EQ(items[4]->detach(), S_OK);
    EXPECT_EQ(items[4]->detach(), S_FALSE);
    EXPECT_EQ(shown(), (std::vector{items[0], items[2], items[3], items[5], items[6]}));
    // Item 5 has moved from index 5 to 3 and must be found by its id regardless.
    EXPECT_EQ(Display()->findItem(items[5]->getWorkID()), items[5]);

    // Most of them gone, then one more made: it comes last.
    for (int i : {0, 3, 6})
        ASSERT_EQ(items[static_cast<std::size_t>(i)]->detach(), S_OK);
    ITmTempDisplayItem* later = Display()->createItem(kTrmGeomText);
    EXPECT_EQ(shown(), (std::vector{items[2], items[5], later}));
    // Three items are left, at indices 0 to 2; one past the end gives null.
    EXPECT_EQ(Display()->getItem(3), nullptr);
    EXPECT_EQ(Display()->clear(), S_OK);
    EXPECT_EQ(Display()->getItemCount(), 0);
}

TEST_F(TempDisplayTest, DrawnObjectOfTheRouteIsTheSameItem) {
    IRouteDrawContext* context = nullptr;
    // Another reference to the same display, released at the end of the test.
    ASSERT_EQ(Display()->QueryInterface(IID_IRouteDrawContext, reinterpret_cast<void**>(&context)), S_OK);
    EXPECT_EQ(context, static_cast<IRouteDrawContext*>(Display()));

    ITmDrawable* drawable = nullptr;
    // One call makes an item of the display and an object of the document, which is why the
    // document counts one object while the drawable holds two entities.
    ASSERT_EQ(context->createDrawable(TwoLines(), true, &drawable), S_OK);
    EXPECT_TRUE(drawable->isAppended());
    EXPECT_EQ(drawable->getEntityCount(), 2);
    EXPECT_EQ(Document()->objectCount(), 1);
    const trmWorkID documentId = drawable->getId();
    EXPECT_NE(Document()->findObject(documentId), nullptr);

    void* asItem = nullptr;
    ASSERT_EQ(drawable->QueryInterface(IID_ITmTempDisplayItem, &asItem), S_OK);
    // Both interfaces have one address, so callers may hold the same item under either name. The
    // query added a reference, which the next line gives back.
    EXPECT_EQ(asItem, static_cast<void*>(drawable));
    static_cast<ITmTempDisplayItem*>(asItem)->Release();

    // Appended, it is picked with the geometry it shows.
    Script("pick object 1");
    PipeGeometryItem picked;
    // The pick names the object by its place in the document, and the answer carries the first of
    // its two lines, the one ending at x = 10.
    EXPECT_EQ(gpTmContext->getDrawContext()->getInput(u"", 256, &picked, 0, nullptr), kTmInputPicked);
    EXPECT_EQ(picked.kind, kTrmGeomLineSeg);
    EXPECT_EQ(picked.objectId, documentId);
    EXPECT_EQ(picked.geometry.AsLineSeg()->endPoint().x, 10.0);

    ITmDrawable* again = nullptr;
    // The id the document knows the object by is also the one the route finds the drawable by.
    ASSERT_EQ(context->findDrawable(documentId, &again), S_OK);
    EXPECT_EQ(again, drawable);
    again->Release();

    // Dropping as the route does: out of the document, then detached from the display.
    EXPECT_EQ(gpTmObjManager->removeObject(documentId), S_OK);
    EXPECT_FALSE(drawable->isAppended());
    EXPECT_EQ(drawable->detach(), S_OK);
    EXPECT_EQ(drawable->detach(), S_FALSE);
    EXPECT_EQ(Display()->getItemCount(), 0);
    drawable->Release();
    context->Release();
}

// A click at a point in a filtered selection takes the admitted item shown through it, a point
// there before a line; a click where no admitted item runs is asked again.
TEST_F(TempDisplayTest, AFilteredSelectionTakesTheItemShownAtAPickedPoint) {
    // Puts one entity on the display as an appended item and returns its id. The test's reference
    // is dropped again, and the item stays to be picked.
    const auto shown = [&](const trmGeomEnt& entity) {
        trmGeomEntArray geometry;
        geometry.Add(entity);
        ITmDrawable* drawable = nullptr;
        EXPECT_EQ(Display()->createDrawable(geometry, true, &drawable), S_OK);
        const trmWorkID id = drawable->getId();
        drawable->Release();
        return id;
    };
    // Filled anew for each item; every call to shown stores what the entity holds at that moment.
    trmGeomEnt entity;
    entity.SetLineSeg(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(10, 0, 0)));
    const trmWorkID line = shown(entity);
    entity.SetPoint(TmGePoint3d(10, 0, 0));
    const trmWorkID corner = shown(entity);
    entity.SetLineSeg(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(0, 10, 0)));
    // The id is not kept: this line along y is shown but never admitted, so that a click on it can
    // be turned down.
    shown(entity);
    TrmHashsetEx<trmWorkID> allowed;
    for (const trmWorkID& id : {line, corner})
        allowed.SetAt(id, id);
    // The click at 0,5,0 meets just the line that is not admitted, so the next one at 5,0,0 is
    // read and takes the line along x. At 10,0,0 that line ends where the point lies, and the
    // point wins. At 20,0,0 there is nothing, and esc ends the selection with S_FALSE.
    const struct {
        const char* picks;
        HRESULT status;
        trmWorkID taken;
    } cases[] = {
        {"pick 0,5,0\npick 5,0,0\n", S_OK, line},
        {"pick 10,0,0\n", S_OK, corner},
        {"pick 20,0,0\nesc\n", S_FALSE, trmWorkID()},
    };
    for (const auto& c : cases) {
        Script(c.picks);
        trmWorkIDArray result;
        EXPECT_EQ(gpTmObjManager->selectWithFilter(result, u"Select", &allowed), c.status) << c.picks;
        // A result that does not hold exactly one id is compared as a null id, which is what the
        // cancelled case expects.
        EXPECT_EQ(result.GetSize() == 1 ? result.GetAt(0) : trmWorkID(), c.taken) << c.picks;
    }
}

TEST_F(TempDisplayTest, ClearForgetsTheItemsAndUpdatesAreCountedAndLogged) {
    ITmTempDisplayItem* item = nullptr;
    ASSERT_EQ(Display()->createEntityArray(kTrmGeomArrow, &item), S_OK);
    // Three ways to ask for a redraw, which count and log alike: the log below has the same update
    // entry three times.
    EXPECT_EQ(Display()->update(0, 1), S_OK);
    EXPECT_EQ(Display()->redraw(0, true), S_OK);
    EXPECT_EQ(Display()->refreshView(), S_OK);
    EXPECT_EQ(trm::TempDisplayUpdates(), 3);

    EXPECT_EQ(Display()->clear(), S_OK);
    EXPECT_EQ(Display()->getItemCount(), 0);
    // Still valid to ask, as the test holds a reference; clear has cut the item's tie to the
    // display, so a later detach finds nothing to leave.
    EXPECT_EQ(item->getDisplay(), nullptr);
    EXPECT_EQ(item->detach(), S_FALSE);
    item->Release();

    // Display and items share one numbering in the order they were made: the display from the
    // set-up is 1, the item 2. The kind is logged as a decimal number, and the detach that had no
    // effect is logged too.
    EXPECT_EQ(EventsOf("tempdisplay"),
              (std::vector<std::string>{"createTempDisplay -> display 1", "createEntityArray display 1 134217728 -> item 2",
                                        "update display 1 0 1", "update display 1 0 1", "update display 1 0 1",
                                        "clear display 1", "detach item 2"}));
}

TEST_F(TempDisplayTest, PictureDisplayAttachesToAWindowAndKeepsItsView) {
    HWND window = CreateWindowExW(0, u"Static", u"Preview", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // A handle that belongs to no window is refused, and the display can still be attached to a
    // real one afterwards.
    EXPECT_EQ(Display()->attach(reinterpret_cast<HWND>(0x7777), 3, 6, false), E_INVALIDARG);
    EXPECT_EQ(Display()->attach(window, 3, 6, false), S_OK);
    EXPECT_EQ(Display()->getWindow(), window);
    EXPECT_EQ(Display()->setBackgroundColors(0xFFFFFF, 0xEE010101), S_OK);
    EXPECT_EQ(Display()->fit(2, -1, -1), S_OK);
    EXPECT_EQ(Display()->resize(300, 150), S_OK);

    const TmGeMatrix3d view = TmGeMatrix3d::translation(TmGeVector3d(1, 2, 3));
    EXPECT_EQ(Display()->setViewMatrix(view), S_OK);
    TmGeMatrix3d read;
    EXPECT_EQ(Display()->getViewMatrix(read), S_OK);
    // The shift stands in the last column of the matrix: row 1, column 3 holds the y part of (1,
    // 2, 3).
    EXPECT_EQ(read.entry[1][3], 2.0);

    EXPECT_TRUE(Display()->isAlive());
    // The display was not detached; that its window is gone is enough to make it no longer alive.
    DestroyWindow(window);
    EXPECT_FALSE(Display()->isAlive());
}

// The armature preview: a catalogue picture centred in the window on the first background.
TEST_F(TempDisplayTest, PictureOfADisplayIsDrawnInItsWindow) {
    HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE, 0, 0, 60, 40,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    VxImage picture;
    // A hundred pixels for a picture of 10 by 10, opaque red with alpha in the top byte.
    const std::vector<DWORD> red(100, 0xFFFF0000);
    ASSERT_TRUE(picture.setPixels(10, 10, red.data()));
    EXPECT_EQ(Display()->showImage(picture), E_FAIL) << "no window to show it in";

    ASSERT_EQ(Display()->attach(window, 3, 6, false), S_OK);
    // RGB keeps red in the lowest byte, while rendered pixels have blue there: this blue is read
    // back as 0xFF0000FF.
    Display()->setBackgroundColors(RGB(0, 0, 255), 0xEE010101);
    ASSERT_EQ(Display()->setImage(picture), S_OK);
    ASSERT_EQ(Display()->showImage(picture), S_OK);
    Display()->fit(2, -1, -1);
    Display()->update(0, 1);
    const trm::Image shot = trm::RenderWindow(window);
    ASSERT_EQ(shot.width, 60);
    // In a window of 60 by 40 the picture of 10 by 10 covers about x 25 to 35 and y 15 to 25, so
    // 30,20 lies within it and 2,2 well outside.
    EXPECT_EQ(shot.At(30, 20), 0xFFFF0000u) << "the picture in the middle";
    EXPECT_EQ(shot.At(2, 2), 0xFF0000FFu) << "the background around it";
    EXPECT_TRUE(trm::RenderWindowToPng(window, TempDir() + "/preview.png"));
    EXPECT_TRUE(Display()->image() == picture);

    // An empty picture clears the window to the background.
    ASSERT_EQ(Display()->showImage(VxImage()), S_OK);
    EXPECT_EQ(trm::RenderWindow(window).At(30, 20), 0xFF0000FFu);
    DestroyWindow(window);
}

// The point-fitting previews: the display's bodies and labels drawn over its background and
// fitted into the window, a label's text beside its line; a hidden item is left out.
TEST_F(TempDisplayTest, ItemsAreDrawnFittedIntoTheWindow) {
    HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE, 0, 0, 100, 80,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(Display()->attach(window, 3, 6, false), S_OK);
    Display()->setBackgroundColors(RGB(128, 128, 128), 0xEE010101);
    Tm3dImages square;
    square.setColour(RGB(255, 0, 0));
    // Two triangles sharing a diagonal make the square from 0,0 to 10,10.
    square.addTriangle(TmGePoint3d(0, 0, 0), TmGePoint3d(10, 0, 0), TmGePoint3d(10, 10, 0));
    square.addTriangle(TmGePoint3d(0, 0, 0), TmGePoint3d(10, 10, 0), TmGePoint3d(0, 10, 0));
    ASSERT_EQ(Display()->addImage(square), S_OK);
    trmDimArrow label;
    // The line lies 5 units under the square, which stretches the extent to be fitted to y from -5
    // to 10.
    label.setLine(TmGeLineSeg3d(TmGePoint3d(0, -5, 0), TmGePoint3d(10, -5, 0)));
    label.text = u"R = 5";
    ASSERT_EQ(Display()->addLabel(label, RGB(0, 0, 0)), S_OK);
    Display()->update(0, 1);

    // 10 x 15 units fitted into 84 x 64 pixels: 4.27 pixels a unit about the window's centre.
    trm::Image shot = trm::RenderWindow(window);
    // The middle of the extent, 5 by 2.5, falls on pixel 50,40. The square then runs from about
    // row 8 to row 51, and the line at y = -5 lies 7.5 units below the middle: 40 + 7.5 * 4.27 =
    // 72.
    EXPECT_EQ(shot.At(50, 30), 0xFFFF0000u) << "the square faces the viewer: its full colour";
    EXPECT_EQ(shot.At(50, 72), 0xFF000000u) << "the label's line";
    EXPECT_EQ(shot.At(3, 3), 0xFF808080u) << "the background";
    int ink = 0;
    // These rows lie between the square's foot and the label's line, so dark pixels there belong
    // to the text. The grey background and the red are both above the bound and do not count.
    for (int y = 56; y < 71; ++y) {
        for (int x = 30; x < 70; ++x)
            ink += (shot.At(x, y) & 0xFFFFFF) < 0x404040 ? 1 : 0;
    }
    EXPECT_GT(ink, 20) << "the label's text above its line";

    // The square was added first and so is item 0. The window shows the change after the next
    // update.
    Display()->getItem(0)->show(false);
    Display()->update(0, 1);
    shot = trm::RenderWindow(window);
    EXPECT_EQ(std::count(shot.pixels.begin(), shot.pixels.end(), 0xFFFF0000u), 0) << "a hidden body is not drawn";
    // Only what is visible counts for the fit: with the square hidden, the line itself is the
    // middle and moves from row 72 to row 40.
    EXPECT_EQ(shot.At(50, 40), 0xFF000000u) << "the label alone, fitted";
    DestroyWindow(window);
}

// A label on the topmost line writes its text above it: the fit leaves room for the text in the
// window, so that no stroke of it is cut at the window's top edge.
TEST_F(TempDisplayTest, ALabelOnTheTopLineKeepsItsTextInTheWindow) {
    HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE, 0, 0, 100, 80,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(Display()->attach(window, 3, 6, false), S_OK);
    Display()->setBackgroundColors(RGB(128, 128, 128), 0xEE010101);
    Tm3dImages square;
    square.setColour(RGB(255, 0, 0));
    square.addTriangle(TmGePoint3d(0, 0, 0), TmGePoint3d(10, 0, 0), TmGePoint3d(10, 10, 0));
    square.addTriangle(TmGePoint3d(0, 0, 0), TmGePoint3d(10, 10, 0), TmGePoint3d(0, 10, 0));
    ASSERT_EQ(Display()->addImage(square), S_OK);
    trmDimArrow label;
    // Runs along the square's upper edge, so the text above it reaches beyond the extent of the
    // geometry itself.
    label.setLine(TmGeLineSeg3d(TmGePoint3d(0, 10, 0), TmGePoint3d(10, 10, 0)));
    label.text = u"90";
    ASSERT_EQ(Display()->addLabel(label, RGB(0, 0, 0)), S_OK);
    Display()->update(0, 1);

    const trm::Image shot = trm::RenderWindow(window);
    // Dark pixels of the upper half are counted apart: those in rows 0 to 3 would mean a text
    // touching the edge, and those below prove that the text was drawn at all, without which the
    // first count would be zero for nothing.
    int inkAtTheEdge = 0, inkBelow = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Grey and red are passed over, leaving the black of the label.
            if ((shot.At(x, y) & 0xFFFFFF) >= 0x404040)
                continue;
            if (y < 4)
                ++inkAtTheEdge;
            else
                ++inkBelow;
        }
    }
    EXPECT_EQ(inkAtTheEdge, 0) << "the window's top rows stay free";
    EXPECT_GT(inkBelow, 20) << "the text and its line";
    DestroyWindow(window);
}

// The bend dialog's preview: bodies as triangles and angle labels, each an item of its own.
TEST_F(TempDisplayTest, ImagesAndLabelsBecomeItemsOfTheDisplay) {
    Tm3dImages body;
    body.setColour(0x0000FF);
    body.addTriangle(TmGePoint3d(0, 0, 0), TmGePoint3d(1, 0, 0), TmGePoint3d(0, 1, 0));
    body.addTriangle(TmGePoint3d(1, 0, 0), TmGePoint3d(1, 1, 0), TmGePoint3d(0, 1, 0));
    // A body becomes one item however many triangles it has: two here, each an entity of its own
    // carrying the body's colour.
    ASSERT_EQ(Display()->addImage(body), S_OK);
    trmDimArrow label;
    label.setLine(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(10, 0, 0)));
    label.text = u"45\u00B0";
    label.textSize = 20;
    ASSERT_EQ(Display()->addLabel(label, 0x00FF00), S_OK);

    ASSERT_EQ(Display()->getItemCount(), 2);
    // Items stand in the order they were added, so the body is 0 and the label 1.
    ITmTempDisplayItem* triangles = Display()->getItem(0);
    EXPECT_EQ(triangles->getKind(), kTrmGeomThreePoints);
    ASSERT_EQ(triangles->getGeometry(false)->GetSize(), 2);
    EXPECT_EQ(triangles->getGeometry(false)->GetAt(1).color, 0x0000FFu);
    ITmTempDisplayItem* angle = Display()->getItem(1);
    EXPECT_EQ(angle->getKind(), kTrmGeomDimArrow);
    const trmGeomEnt& entity = angle->getGeometry(false)->GetAt(0);
    EXPECT_EQ(entity.color, 0x00FF00u);
    // The cast lets AsDimArrow be called on the constant entity; the text is just read.
    EXPECT_EQ(const_cast<trmGeomEnt&>(entity).AsDimArrow()->text, u"45\u00B0");
    Display()->clear();
    EXPECT_EQ(Display()->getItemCount(), 0);
}

// The preview of a command: the context's display, attached to the active document's container
// and held by the command; the platform's own reference goes at the next reset.
TEST_F(TempDisplayTest, ContextDisplaysAttachToTheActiveDocumentsContainer) {
    // The container is given out as IUnknown, and the smart pointer queries it for the interface
    // used here; a null result means the query failed.
    TComQIPtr<ITmIface0000000D> view(gpTmDocManager->getActiveDocument()->getGraphicsContainer());
    ASSERT_NE(view.p, nullptr);
    TComQIPtr<ITmIface0000000E> preview;
    // Assigning queries for the interface as well and holds a reference of its own, which is what
    // keeps the display beyond the reset.
    preview = gpTmContext->createTempDisplay();
    ASSERT_NE(preview.p, nullptr);
    EXPECT_EQ(preview->attach(view, -1, -1), S_OK);
    EXPECT_EQ(view->getDisplayCount(), 1);
    EXPECT_EQ(view->getDocument(), Document());

    ITmTempDisplay* owned = nullptr;
    // The form with an out-pointer makes a further display, not the one made before, and its
    // reference is the caller's to release.
    ASSERT_EQ(gpTmContext->createTempDisplay(&owned), S_OK);
    EXPECT_NE(owned, preview.p);
    owned->Release();

    trm::ResetPlatform();
    // Asked after the platform has let go of its reference, so the call is valid only through the
    // one held in preview.
    EXPECT_EQ(preview->getItemCount(), 0);  // still held by the command
}

TEST_F(TempDisplayTest, ObjectManagerMakesADisplayOfItsClass) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmTempDisplay, 1);
    ASSERT_NE(object.Get(), nullptr);
    // The object from the manager is queried for the display's interface; both views must give one
    // and the same id, already set at creation.
    TComQIPtr<ITmTempDisplay> display(static_cast<IUnknown*>(object.Get()));
    ASSERT_NE(display.p, nullptr);
    EXPECT_EQ(display->getWorkID(), object->getWorkID());
    EXPECT_FALSE(object->getWorkID().IsNull());
}

TEST_F(TempDisplayTest, HostMarkersAreAddedAndCleared) {
    TObjPtr<ITrmGraphics> graphics;
    graphics.Attach(gpTmContext->getHostObject());
    ASSERT_NE(graphics.Get(), nullptr);
    // The first value needs a cast, being too large for a positive INT; it comes back unsigned as
    // the marker's style.
    const INT style[4] = {static_cast<INT>(0x80000000), 0, 0, 0};
    EXPECT_EQ(graphics->addMarker(TmGePoint3d(1, 2, 0), TmGeVector3d(1, 0, 0), 0x20000000, style, 255), S_OK);
    EXPECT_EQ(graphics->addMarker(TmGePoint3d(3, 4, 0), TmGeVector3d(0, 1, 0), 0x20000000, style, 255), S_OK);
    ASSERT_EQ(trm::HostMarkers().size(), 2u);
    // Markers are kept in the order they were added: the second one has y = 4.
    EXPECT_EQ(trm::HostMarkers()[1].point.y, 4.0);
    EXPECT_EQ(trm::HostMarkers()[0].style, 0x80000000u);
    // The log entry of this call carries the number of markers dropped, here 2.
    EXPECT_EQ(graphics->clearMarkers(), S_OK);
    EXPECT_TRUE(trm::HostMarkers().empty());
    EXPECT_EQ(EventsOf("graphics"),
              (std::vector<std::string>{"addMarker 1,2,0 1,0,0 0x20000000 0x80000000 255",
                                        "addMarker 3,4,0 0,1,0 0x20000000 0x80000000 255", "clearMarkers 2"}));
}

}  // namespace
