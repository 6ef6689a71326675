// `ITmGraphics`: the drawing context the platform hands to an entity's Draw, and the text
// context (class and interface {0000000B-0001-AAAA-AAAA-050B00000000}, made through the object
// manager) that offers the same operations for measuring.
//
// The stand-in records what is drawn as a display list of primitives (lines, circles, arcs,
// texts, leaders, each with the colour, weight and text attributes current at the time) that
// tests read. Texts are measured with the style manager's fixed metric: each character
// advances 0.7 of the text height, plus the slant of the oblique angle over the height.
#pragma once

#include <string>
#include <vector>

#include "tmtyp/objbase.h"
#include "trmgeometry.h"
#include "utb/trmstring.h"
#include "win/types.h"

inline constexpr CLSID CLSID_TmTextContext = trmMakeClassId(0xB, 0x0001);
inline constexpr IID IID_ITmGraphics = CLSID_TmTextContext;

enum TmDrawnKind : INT {
    kDrawnLine = 1,
    kDrawnCircle = 2,
    kDrawnArc = 3,
    kDrawnText = 4,
    kDrawnLeader = 5,
};

// One recorded primitive: its points (line and leader: from, to; circle and arc: centre),
// numbers (circle: radius; arc: two radii, start, end; leader: mark kind, mark size; text:
// height, oblique), text and record id, and the attributes it was drawn with.
struct TmDrawnItem {
    INT kind = 0;
    TmGePoint3d points[2];
    TmGeVector3d axes[2];
    double numbers[4] = {0, 0, 0, 0};
    TrmStringW text;
    LONGLONG recordId = 0;
    UINT colour = 0;
    INT weight = 0;
    TrmStringW textStyle;
};

struct ITmGraphics : public ITmObject {
    static constexpr IID kIid = IID_ITmGraphics;

    virtual HRESULT setMode(INT mode) = 0;
    virtual HRESULT setColor(UINT colour) = 0;
    virtual HRESULT setWeight(INT weight) = 0;
    virtual HRESULT setTextStyle(LPCWSTR name) = 0;
    virtual HRESULT setTextHeight(double height) = 0;
    virtual HRESULT setTextOblique(double radians) = 0;
    // The drawn width of the text with the current attributes (0 for none).
    virtual double measureText(LPCWSTR text, double reserved) = 0;
    virtual HRESULT drawLine(const TmGePoint3d& from, const TmGePoint3d& to, double width, INT reserved) = 0;
    virtual HRESULT drawCircle(const TmGePoint3d& centre, double radius, const TmGeVector3d& normal, INT reserved) = 0;
    virtual HRESULT drawArc(const TmGePoint3d& centre, const TmGeVector3d& xAxis, const TmGeVector3d& yAxis,
                            double radiusX, double radiusY, double start, double end, INT reserved) = 0;
    virtual HRESULT drawText(const TmGePoint3d& insertion, const TmGeVector3d& direction, LPCWSTR text, INT a,
                             LONGLONG recordId, INT b, INT alignment, bool filled) = 0;
    virtual HRESULT drawLeader(const TmGePoint3d& from, const TmGePoint3d& to, INT markKind, double markSize,
                               double width, INT reserved, INT flags) = 0;

    // Stand-in: what was drawn, in order, and the mode last set.
    virtual const std::vector<TmDrawnItem>& drawn() = 0;
    virtual INT mode() = 0;
};

class ITmEntity;

namespace trm {

struct Image;

// The geometry drawn into the context in the colours it holds: lines, arcs, polylines and
// dimension arrows as runs of lines, texts and the texts of dimension arrows; the rest (points,
// surfaces, 3D images) draws nothing, nor does a hidden array. E_POINTER for no context.
HRESULT DrawGeometry(ITmGraphics* graphics, const trmGeomEntArray& geometry);
// A new recording drawing context with one reference in `*graphics`.
HRESULT CreateRecordingGraphics(ITmGraphics** graphics);
// What the entity draws, recorded; nothing when it draws nothing.
std::vector<TmDrawnItem> DrawingOf(ITmEntity& entity);
// What was drawn, painted on a white sheet: `pixelsPerUnit` pixels per drawing unit (fewer where
// the drawing would be longer than 3000 pixels), y up, the leftmost and topmost points drawn 8
// pixels inside the sheet. An empty image for nothing drawn.
Image PaintDrawing(const std::vector<TmDrawnItem>& items, double pixelsPerUnit = 4.0);
// The same picture written as a PNG file; false when there is nothing drawn or the file cannot
// be written.
bool WriteDrawingPng(const std::vector<TmDrawnItem>& items, const std::string& path, double pixelsPerUnit = 4.0);
// Every entity of the document drawn into the context, in the document's order.
HRESULT DrawDocument(ITmDocument* document, ITmGraphics* graphics);
// Every entity of the document drawn into one recording context and written the same way.
bool WriteDocumentDrawingPng(ITmDocument* document, const std::string& path, double pixelsPerUnit = 4.0);

}  // namespace trm
