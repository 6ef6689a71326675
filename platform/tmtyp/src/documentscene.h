// What a document shows, in model space, before a view is taken of it: bodies (runs of a part at
// their diameter), strokes (curves at a line weight), texts and labels.
#pragma once

#include <string>
#include <vector>

#include "tmtyp/drawcontext.h"
#include "trmgeometry.h"
#include "win/types.h"

class ITmIfaceEB98CA4F;

namespace trm::detail {

// A part's body: a round run along its path, as wide as its diameter.
struct SceneBody {
    std::vector<TmGePoint3d> path;
    double diameter = 0.0;
    COLORREF fill = 0;
    COLORREF outline = 0;
    // A mitred end: from the axis at the path's first (last) point to where the cut meets one
    // side; zero for an end cut square.
    TmGeVector3d startCut{0, 0, 0};
    TmGeVector3d endCut{0, 0, 0};
};

// A curve drawn through its points, `weight` pixels wide; part of the frame of balloon
// `balloon` when that is not -1.
struct SceneStroke {
    std::vector<TmGePoint3d> points;
    COLORREF colour = 0;
    int weight = 1;
    int balloon = -1;
};

// A text in a frame of its own drawn in the XY plane (a position balloon): a circle, or a
// stadium whose two half circles stand `halfLength` to each side of the centre along X. The
// frame and its text are drawn as one, facing the viewer, the text centred in its frame; the
// balloons of one `group` (one entity) keep their places about the group's `anchor` (where its
// leader line ends) when a text grows to the smallest readable size, so that each frame holds
// its whole text and frames that touched still touch.
struct SceneBalloon {
    TmGePoint3d anchor;
    TmGePoint3d centre;
    double radius = 0.0;
    double halfLength = 0.0;
    int text = -1;
    int group = 0;
};

// A text whose lower left corner is `at`: `height` in model units, or, for a label, in pixels
// whatever the scale.
struct SceneText {
    TmGePoint3d at;
    double height = 0.0;
    std::u16string text;
    COLORREF colour = 0;
    bool label = false;
    int balloon = -1;  // the balloon that frames it, or -1
};

// Strokes of routes are this heavy.
inline constexpr int kRouteWeight = 2;

struct DocumentScene {
    std::vector<SceneBody> bodies;
    std::vector<SceneStroke> strokes;
    std::vector<SceneText> texts;
    std::vector<SceneBalloon> balloons;
    int groups = 0;  // the entities added, each a group of balloons
    bool model = false;  // a 3D document: seen in isometric unless asked otherwise
};

// The recorded primitives of one entity as strokes and texts: lines, circles, arcs and leaders
// with their marks, `weight` pixels wide, in the colours they were drawn with (by layer or
// block: black); a text inside a circle, or inside a stadium of two half circles, is a balloon.
void AddDrawn(const std::vector<TmDrawnItem>& items, int weight, DocumentScene& scene);
// The colour a drawn item shows in a picture.
COLORREF PictureColour(UINT colour);
// The scene of every entity of the document.
DocumentScene SceneOf(ITmDocument& document);
// The body of a part of the document as its scene shows it (none for a part drawn in lines).
std::vector<SceneBody> PartBodiesIn(ITmDocument& document, const ITmIfaceEB98CA4F& part);

}  // namespace trm::detail
