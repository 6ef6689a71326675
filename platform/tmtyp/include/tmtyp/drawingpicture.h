// The picture of a document as the platform would show it: every entity seen in a view (the
// sheet, plan, front, side or isometric), fitted into the picture with a margin, parts as their
// bodies, routes heavier and labelled with their names, texts at their size. Tests read what was
// painted through the recording device context.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tmtyp/drawcontext.h"
#include "win/gdi.h"

enum class TmPictureView {
    Default,    // isometric for a 3D document (a model, or anything off the XY plane), else the sheet
    Sheet,      // the XY plane at the drawing's own scale (pixels per unit), as a sheet is printed
    Plan,       // looking down Z at X and Y, fitted
    Front,      // looking along Y at X and Z
    Side,       // looking along -X at Y and Z
    Isometric,  // from (1, -1, 1) towards the origin, Z up
};

namespace trm {

// "sheet", "plan", "front", "side", "iso" or "isometric"; false for another name.
bool PictureViewByName(std::u16string_view name, TmPictureView& view);

struct DrawingPicture {
    Image image;          // empty when nothing is drawn
    DisplayList painted;  // what was painted, in picture pixels
    TmPictureView view = TmPictureView::Default;  // the view taken
    double scale = 0.0;                           // pixels per model unit
};

// The document's entities painted in the view; `pixelsPerUnit` is the sheet's scale (a sheet
// longer than 3000 pixels is drawn smaller), other views fill 1200 pixels on their longer side.
DrawingPicture PaintDocumentPicture(ITmDocument* document, TmPictureView view = TmPictureView::Default,
                                    double pixelsPerUnit = 4.0);
// The same picture written as a PNG file; false for nothing drawn or a file that cannot be written.
bool WriteDocumentPicturePng(ITmDocument* document, const std::string& path, TmPictureView view = TmPictureView::Default,
                             double pixelsPerUnit = 4.0);

// What one entity drew (its recorded primitives) painted in the view the same way; the default
// view is the sheet.
DrawingPicture PaintDrawnPicture(const std::vector<TmDrawnItem>& items, TmPictureView view = TmPictureView::Default,
                                 double pixelsPerUnit = 4.0);
bool WriteDrawnPicturePng(const std::vector<TmDrawnItem>& items, const std::string& path,
                          TmPictureView view = TmPictureView::Default, double pixelsPerUnit = 4.0);

}  // namespace trm
