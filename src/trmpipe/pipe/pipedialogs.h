// What TRMPipe's dialogs share: the module's resources made current while a dialog runs.
#pragma once

#include "utb/trmstring.h"
#include "win/afxwin.h"

// The framework's resources are TRMPipe's while the scope lives; the previous ones come back.
class PipeResourceScope {
public:
    PipeResourceScope();
    ~PipeResourceScope();
    PipeResourceScope(const PipeResourceScope&) = delete;
    PipeResourceScope& operator=(const PipeResourceScope&) = delete;

private:
    HINSTANCE m_previous;
};

struct TBBUTTON;
class CManipulationTools;

// The message that the pipe's path could not be stored, naming the cause where it is the pipe's
// own (a diameter no pipe can have) rather than the store.
void ShowPathNotStored(const CManipulationTools& tools);
// The fault of a diameter no pipe can have (a damaged document's: no number, 0 or below, beyond
// any pipe), empty for a diameter a pipe can have: no path, and no bend radius, is built on it.
TrmStringW DiameterFault(const CManipulationTools& tools);
// The same, or else the fault of a wall the path record cannot keep (no number, below 0): the
// reason a path of the pipe cannot be stored; empty when both hold.
TrmStringW PathSizeFault(const CManipulationTools& tools);

// A tool bar of `count` buttons made in place of the placeholder control `placeholderId` of
// the dialog (which is hidden and gives the tool bar its id): flat, transparent, with tool
// tips, sized to its buttons. Null
// when the buttons, the images or the placeholder are missing or the window cannot be made.
HWND CreateDialogToolbar(HWND dialog, const TBBUTTON* buttons, INT count, INT placeholderId, HIMAGELIST images,
                         HIMAGELIST disabledImages);
// The tool bar's buttons, and the button at `index` (cleared first); false when none is there.
INT GetToolbarButtonCount(HWND toolbar);
bool GetToolbarButton(HWND toolbar, INT index, TBBUTTON& button);
// A strip bitmap of the module cut into images `width` pixels wide, masked with 0xC0C0C0.
HIMAGELIST LoadToolbarImages(UINT bitmapId, INT width, INT height);

struct NMTTDISPINFOW;

// The tool-tip text of a tool: the string-table text whose id is the tool's id, kept in one
// string of the module. 1 when answered, 0 for tool id 0.
struct ResTextHolder {
    static LRESULT Load(NMTTDISPINFOW* info);
};
