// What a dialog's picture must show, checked through the recording device context: every visible
// control's text drawn by it; no character of a drawn text or of the caption missing from the
// font (a box) or lost to a code page ("??"); Russian texts in a Russian run and no Russian
// caption in an English one; the image of every icon or picture control; and the icons and
// colours a test names. Apart from those, whether what a person reads fits where it is drawn.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "trmtest/dialogscript.h"
#include "win/types.h"

namespace trm::test {

// What a dialog's picture must show besides what every picture must.
struct PictureExpectations {
    std::vector<int> icons;                         // controls that draw an icon or a picture
    std::vector<std::pair<int, COLORREF>> colours;  // a colour painted inside a control (0: anywhere)
};

// What is wrong with what the dialog draws, one line per fault; empty when nothing is.
std::vector<std::string> DialogPictureFaults(HWND dialog, const PictureExpectations& expected = {});
// What TextFitFaults looks at: every check but the cells', every check, or only whether the
// labels' and buttons' texts fit.
enum class FitChecks { All, AllAndCells, Labels };
// What a person cannot read whole in the dialog, one line each naming the control and its text;
// empty when every text fits: a label's or button's text, the text a closed combo box shows,
// or the lines of a multi-line edit that shows no scroll bar, not drawn whole inside the control
// (a line that runs out at a side or is cut off below); a combo box's item that its open list
// (the dropped width, or the field's) would cut, or an open list the dialog would cut; a list's column header cut in its
// column, unless the list shows cut texts whole as tips; with AllAndCells, a list's cell cut
// in its column (a value is read where it stands, tips or not); a list box whose items overflow it
// without a scroll bar; two controls of the dialog standing on one another; and a label's text
// that ends less than a blank's width before another control on its line, so that the two read
// as one.
std::vector<std::string> TextFitFaults(HWND dialog, FitChecks checks = FitChecks::All);
// The headings of a report list that their columns do not show whole (the text in the list's
// font with the header's margins of 6 pixels on each side), one line each; empty when all fit.
// Unlike TextFitFaults, a list with label tips is looked at too: its tips show cut cells, not
// cut headings.
std::vector<std::string> CutHeadingFaults(HWND list);
// Renders the dialog to <test temp>/<name>.png (kept in $TRM_KEEP_DIALOG_PNG when set) and fails
// the test with every fault of DialogPictureFaults, naming the picture.
void ExpectDialogPicture(HWND dialog, const std::string& name, const PictureExpectations& expected);

}  // namespace trm::test
