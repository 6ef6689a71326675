// What a document shows, in model space, before a view is taken of it: bodies (runs of a part at
// their diameter), strokes (curves at a line weight), texts and labels.
#pragma once

#include <string>
#include <vector>

#include "tmtyp/drawcontext.h"
#include "trmgeometry.h"
#include "win/types.h"

namespace trm::detail {

// A part's body: a round run along its path, as wide as its diameter.
struct SceneBody {
    std::vector<TmGePoint3d> path;
    double diameter = 0.0;
    COLORREF fill = 0;
    COLORREF outline = 0;
};

// A curve drawn through its points, `weight` pixels wide.
struct SceneStroke {
    std::vector<TmGePoint3d> points;
    COLORREF colour = 0;
    int weight = 1;
};

// A text whose lower left corner is `at`: `height` in model units, or, for a label, in pixels
// whatever the scale.
struct SceneText {
    TmGePoint3d at;
    double height = 0.0;
    std::u16string text;
    COLORREF colour = 0;
    bool label = false;
};

// Strokes of routes are this heavy.
inline constexpr int kRouteWeight = 2;

struct DocumentScene {
    std::vector<SceneBody> bodies;
    std::vector<SceneStroke> strokes;
    std::vector<SceneText> texts;
    bool model = false;  // a 3D document: seen in isometric unless asked otherwise
};

// The recorded primitives as strokes and texts: lines, circles, arcs and leaders with their
// marks, `weight` pixels wide, in the colours they were drawn with (by layer or block: black).
void AddDrawn(const std::vector<TmDrawnItem>& items, int weight, DocumentScene& scene);
// The colour a drawn item shows in a picture.
COLORREF PictureColour(UINT colour);
// The scene of every entity of the document.
DocumentScene SceneOf(ITmDocument& document);

}  // namespace trm::detail
