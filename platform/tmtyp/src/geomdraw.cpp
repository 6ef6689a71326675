// Drawable geometry drawn into a drawing context: what the entity base draws of an entity's
// display geometry, and parts of their own drawing.
#include <vector>

#include "geomstroke.h"
#include "tmtyp/drawcontext.h"

namespace {

// Draws a geometry array into a drawing context. DrawGeometry walks the array in order and hands
// each entity to DrawEntity, which sets the colour and then either draws a text directly or has
// AppendStroke turn the curve into points, joined here by straight lines. A dimension arrow gets
// its measure text after its stroke, placed from the same points. One point buffer is passed down
// and reused, and a failed line or text call ends the walk with its result.
HRESULT DrawStroke(ITmGraphics& graphics, const std::vector<TmGePoint3d>& points) {
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const HRESULT result = graphics.drawLine(points[i], points[i + 1], 0.0, 0);
        if (FAILED(result))
            return result;
    }
    return S_OK;
}

HRESULT DrawText(ITmGraphics& graphics, const trmText& text) {
    // A text whose height the context refuses counts as drawn, so the entities after it still get
    // their turn.
    if (text.String().IsEmpty() || FAILED(graphics.setTextHeight(text.Height())))
        return S_OK;
    return graphics.drawText(text.Position(), text.Direction(), text.String().GetString(), 0, 0, 0, 0, false);
}

// The measure text centred on the middle of the arrow's curve, reading from left to right.
HRESULT DrawMeasure(ITmGraphics& graphics, const trmDimArrow& arrow, const std::vector<TmGePoint3d>& points) {
    if (arrow.text.IsEmpty() || points.size() < 2 || FAILED(graphics.setTextHeight(arrow.textSize)))
        return S_OK;
    const std::size_t last = points.size() - 1;
    // A line's two points give last = 1, so indices 0 and 1 are averaged; an arc of five points
    // gives index 2 twice, which is that point itself.
    const TmGePoint3d middle = points[last / 2] + (points[(last + 1) / 2] - points[last / 2]) * 0.5;
    TmGeVector3d direction = arrow.curveKind() == trmDimArrow::kLine ? points[last] - points[0] : TmGeVector3d(1, 0, 0);
    // A line whose ends coincide has no direction to normalise, so the text falls back to the x
    // axis.
    if (direction.length() <= 1e-12)
        direction = TmGeVector3d(1, 0, 0);
    direction = direction.normal();
    if (direction.x < 0)
        direction = -direction;
    const double width = graphics.measureText(arrow.text.GetString(), 0.0);
    return graphics.drawText(middle - direction * (width / 2), direction, arrow.text.GetString(), 0, 0, 0, 0, false);
}

HRESULT DrawEntity(ITmGraphics& graphics, const trmGeomEnt& entity, std::vector<TmGePoint3d>& points) {
    graphics.setColor(entity.color);
    if (const trmText* text = entity.AsText())
        return DrawText(graphics, *text);
    // AppendStroke only appends, so without this the entity before would be drawn again.
    points.clear();
    if (!trm::detail::AppendStroke(entity, points))
        return S_OK;
    const HRESULT result = DrawStroke(graphics, points);
    const trmDimArrow* arrow = entity.AsDimArrow();
    return FAILED(result) || !arrow ? result : DrawMeasure(graphics, *arrow, points);
}

}  // namespace

namespace trm {

HRESULT DrawGeometry(ITmGraphics* graphics, const trmGeomEntArray& geometry) {
    if (!graphics)
        return E_POINTER;
    if (!geometry.isVisible())
        return S_OK;
    std::vector<TmGePoint3d> points;
    for (INT i = 0; i < geometry.GetSize(); ++i) {
        const HRESULT result = DrawEntity(*graphics, geometry.GetData()[i], points);
        if (FAILED(result))
            return result;
    }
    return S_OK;
}

}  // namespace trm
