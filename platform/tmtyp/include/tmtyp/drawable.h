// The drawn objects of an edited route and the drawing context that owns them. A drawn object
// shows one piece of geometry (an element curve, a label, axes arrows, a marker, dimension
// arrows); it may be appended to the document as an entity or kept only in the temporary
// display. The context creates them, finds them again by id and refreshes the view.
#pragma once

#include "tmtyp/ids.h"
#include "trmgeometry.h"
#include "win/com.h"

// The drawn object is the platform's display item (ITmIface10000FFF).
inline constexpr IID IID_ITmDrawable = trmMakeClassId(0x10000FFF, 0x0001);
inline constexpr IID IID_IRouteDrawContext = trmMakeClassId(0xE, 0x0001);

struct ITmDrawable : IUnknown {
    static constexpr IID kIid = IID_ITmDrawable;

    // The id in the document; null for an object kept only in the temporary display.
    virtual trmWorkID getId() = 0;
    // Whether the object was appended to the document (only those are erased from it).
    virtual bool isAppended() = 0;
    // Cuts the object loose from the display that shows it.
    virtual HRESULT detach() = 0;
    virtual HRESULT show(bool shown) = 0;
    virtual HRESULT setGeometry(const trmGeomEntArray& geometry) = 0;
    virtual INT getEntityCount() = 0;
    virtual HRESULT setColor(UINT colour) = 0;
    virtual HRESULT setHighlight(INT entity, bool on) = 0;

protected:
    ~ITmDrawable() = default;
};

struct IRouteDrawContext : IUnknown {
    static constexpr IID kIid = IID_IRouteDrawContext;

    // A new drawn object showing `geometry`; `append` puts it into the document.
    virtual HRESULT createDrawable(const trmGeomEntArray& geometry, bool append, ITmDrawable** out) = 0;
    // The drawn object with that id; E_FAIL when there is none.
    virtual HRESULT findDrawable(const trmWorkID& id, ITmDrawable** out) = 0;
    virtual HRESULT refreshView() = 0;

protected:
    ~IRouteDrawContext() = default;
};
