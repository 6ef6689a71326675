// The temporary display: preview graphics that are no part of the document. A display is
// attached to a document's graphics container (or to a window for a picture), holds items of
// one geometry kind each, finds them again by id and redraws. An item holds one
// `trmGeomEntArray`; it may also be appended to the document (as an object) to be picked.
//
// One interface serves every name the callers give it: `ITmTempDisplay` = `ITmIface0000000E` =
// `IRouteDrawContext` (iid {0000000E-0001}; the route's drawing context is its first slots);
// `ITmTempDisplayItem` = `ITmIface10000FFF` = `ITmDrawable` (iid {10000FFF-0001}, also answered
// for the drawn-object id; the drawn object's slots come first, so detach is the third);
// `ITmGraphicsContainer` = `ITmIface0000000D` = `ITmDrawingSpace` (iid {0000000D-0001}).
// Displays, items and containers are platform objects (ITmObject) with their own ids; an item
// appended to the document takes the document's id and is still found by its first one.
//
// Every call is recorded in the event log under the source "tempdisplay".
#pragma once

#include "tmtyp/drawable.h"
#include "tmtyp/objbase.h"
#include "trmgeometry.h"

inline constexpr IID IID_ITmGraphicsContainer = trmMakeClassId(0xD, 0x0001);
inline constexpr IID IID_ITmTempDisplay = trmMakeClassId(0xE, 0x0001);
inline constexpr CLSID CLSID_TmTempDisplay = IID_ITmTempDisplay;
inline constexpr IID IID_ITmTempDisplayItem = trmMakeClassId(0x10000FFF, 0x0001);

class ITmTempDisplay;
class Tm3dImages;

// ---------------------------------------------------------------------------------------------
// An item. Slots after those of the drawn object (getId, isAppended, detach, show, setGeometry,
// getEntityCount, setColor, setHighlight): getWorkID, getGeometry, getKind, isVisible,
// setPickable, isPickable, setAnchor, getAnchor, transformBy, isHighlighted, getDisplay.
// getId is the item's id (its own until it is appended); detach lets the display drop it
// (S_FALSE when it was out already); setColor colours every entity; setHighlight answers
// E_INVALIDARG for an entity outside the array.

class ITmTempDisplayItem : public ITmDrawable {
public:
    static constexpr IID kIid = IID_ITmTempDisplayItem;

    virtual trmWorkID getWorkID() = 0;
    // The held array; `forChange` marks the item changed for the next update.
    virtual trmGeomEntArray* getGeometry(bool forChange = true) = 0;
    // The geometry kind the item was made for.
    virtual INT getKind() = 0;
    virtual bool isVisible() = 0;
    virtual HRESULT setPickable(bool pickable) = 0;
    virtual bool isPickable() = 0;
    virtual HRESULT setAnchor(const TmGePoint3d& point) = 0;
    virtual TmGePoint3d getAnchor() = 0;
    // Moves every entity of the array, and the anchor.
    virtual HRESULT transformBy(const TmGeMatrix3d& matrix) = 0;
    virtual bool isHighlighted(INT entity) = 0;
    // The display holding the item (not add-referenced); null once detached.
    virtual ITmTempDisplay* getDisplay() = 0;

    // The names other callers give the same operations.
    HRESULT hide() { return show(false); }
    HRESULT setVisible(bool shown) { return show(shown); }

protected:
    ~ITmTempDisplayItem() = default;
};

// ---------------------------------------------------------------------------------------------
// The graphics container of a document: where its displays attach.

class ITmGraphicsContainer : public ITmObject {
public:
    static constexpr IID kIid = IID_ITmGraphicsContainer;

    // The document the container belongs to (not add-referenced; null once it is closed).
    virtual ITmDocument* getDocument() = 0;
    // What tells one container from another (equal keys: the same container).
    virtual INT_PTR getKey() = 0;
    // The displays attached now.
    virtual INT getDisplayCount() = 0;
};

// ---------------------------------------------------------------------------------------------
// The display. Slots after those of the route's drawing context (createDrawable, findDrawable,
// refreshView): getWorkID, attach, attach (window), detach, isAlive, createEntityArray,
// getEntityArray, update, setBackgroundColors, clear, fit, getViewMatrix, setViewMatrix,
// getWindow, resize, getItemCount, getItem, setImage, showImage, addImage, addLabel.
// createDrawable makes an item of the first entity's kind showing a copy of the geometry
// (`append`: into the active document too); findDrawable is getEntityArray; refreshView is
// update(0, 1).
//
// A display attached to a window shows a picture there: the window's client area in the first
// background colour with the picture centred on it (the window draws it as its bitmap, so a
// picture of the window shows it). 3D images and labels become items of their own.

class ITmTempDisplay : public IRouteDrawContext {
public:
    static constexpr IID kIid = IID_ITmTempDisplay;

    virtual trmWorkID getWorkID() = 0;
    // To a graphics container; the two numbers are the host's drawing modes ((1, 1) drawing,
    // (-1, -1) model). E_POINTER for none, E_INVALIDARG for an object that is no container.
    // Attaching again moves the display.
    virtual HRESULT attach(IUnknown* container, INT a, INT b) = 0;
    // To a window that shows a picture; E_INVALIDARG for a window that does not exist.
    virtual HRESULT attach(HWND window, INT a, INT b, bool flag = false) = 0;
    virtual HRESULT detach() = 0;
    // Attached to a container of an open document, or to a window that still exists.
    virtual bool isAlive() = 0;
    // A new item of the kind with its reference in `*out` (the display keeps another).
    virtual HRESULT createEntityArray(INT kind, ITmTempDisplayItem** out) = 0;
    // The item of that id with a reference in `*out`; E_FAIL when the display holds none.
    virtual HRESULT getEntityArray(ITmTempDisplayItem** out, const trmWorkID& id) = 0;
    // Redraws (`all` non-zero: everything); counted for tests.
    virtual HRESULT update(INT reserved, INT all) = 0;
    virtual HRESULT setBackgroundColors(COLORREF first, COLORREF second) = 0;
    // Drops every item (each is detached).
    virtual HRESULT clear() = 0;
    // Fits the view to the items (the numbers are the host's margins and mode).
    virtual HRESULT fit(INT a, INT b, INT c) = 0;
    virtual HRESULT getViewMatrix(TmGeMatrix3d& matrix) = 0;
    virtual HRESULT setViewMatrix(const TmGeMatrix3d& matrix) = 0;
    // The window the display draws in (the one attached to); null when attached to a container.
    virtual HWND getWindow() = 0;
    virtual HRESULT resize(INT width, INT height) = 0;
    virtual INT getItemCount() = 0;
    // Borrowed; null outside 0..count-1.
    virtual ITmTempDisplayItem* getItem(INT index) = 0;
    // The picture the display keeps (an empty one: none); shown at the next update.
    virtual HRESULT setImage(const VxImage& image) = 0;
    // Keeps the picture and shows it in the attached window at once; E_FAIL without a window.
    virtual HRESULT showImage(const VxImage& image) = 0;
    // The image's triangles as an item of the three-point kind in the image's colour.
    virtual HRESULT addImage(const Tm3dImages& image) = 0;
    // A dimension primitive (an arc or a line with its text) as an item of the label kind.
    virtual HRESULT addLabel(const trmDimArrow& label, COLORREF colour) = 0;
    // The picture kept (stand-in).
    virtual const VxImage& image() = 0;

    // The names other callers give the same operations.
    bool isAttached() { return isAlive(); }
    HRESULT redraw(INT reserved, bool all) { return update(reserved, all ? 1 : 0); }
    // A new item, borrowed from the display (null when none was made).
    ITmTempDisplayItem* createItem(INT kind);
    // Borrowed; null when the display holds no item of that id.
    ITmTempDisplayItem* findItem(const trmWorkID& id);

protected:
    ~ITmTempDisplay() = default;
};

using ITmIface0000000D = ITmGraphicsContainer;
using ITmDrawingSpace = ITmGraphicsContainer;
using ITmIface0000000E = ITmTempDisplay;
using ITmIface10000FFF = ITmTempDisplayItem;

// A new display with one reference for the caller (what createTempDisplay gives; createObject
// of class {0000000E-0001} gives the same object as ITmObject).
ITmTempDisplay* trmCreateTempDisplay();
// A new display the platform holds until it is reset (what the context's createTempDisplay
// gives): borrowed, a caller keeps it with its own reference. Null when no memory was given.
ITmTempDisplay* trmContextTempDisplay();
// The document's graphics container (borrowed; null for no document).
ITmGraphicsContainer* trmGraphicsContainerOf(ITmDocument* document);
// A new container for the document with one reference for the caller (the document makes its
// own with it); null when no memory was given.
IUnknown* trmNewGraphicsContainer(ITmDocument* document);

namespace trm {

// How many times displays were updated since the platform was reset.
int TempDisplayUpdates();

}  // namespace trm
