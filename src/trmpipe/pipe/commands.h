// The pipe functions that parts' scripts call through the expression parser, in the parser's
// calling form. Results: 1 handled, 0 not concerned (or refused with a message), a negative
// status on failure.
#pragma once

#include <vector>

#include "tmtyp/parametricpart.h"
#include "trmgeometry.h"

using PipeParserFunction = int (*)(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);

int PipeResetPathEnd(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);
int PipeGetEnd(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);
int PipeMovePathPoint(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);
int PipeUpdateDraw(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);
int PipeChooseICEquipmentKit(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);
int PipeExecuteCreateDialog(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);

// A pipe part read from a document or an undo snapshot, drawn again from the plan path it read
// (a DWG-type host's, on either host kind), as its redraw draws it (the drawing is not saved with
// the part). S_FALSE where the part has no path.
HRESULT DrawLoadedPipe(ITmIfaceEB98CA4F& part);

// A copy of the pipe outside the document: read and drawn as the pipe would be, while the pipe
// itself and the parts that hear of its changes are left as they are. Empty when it cannot be made.
// The parametric parts that depend on the part (the pipes joined to it, the kit parts fitted to
// it); none for a part outside a document.
std::vector<ITmIfaceEB98CA4F*> DependentParts(const ITmIfaceEB98CA4F& part);
TComPtr<ITmObject> PipeCopyOutside(ITmIfaceEB98CA4F& part);
// A part about to be moved keeps its place (E_ACCESSDENIED, said in words) when a pipe joined to
// it (at a port, or at an internal-cone nipple seated on one) cannot follow the move: its path
// was stored by the other kind of host, or it cannot be refitted to where the move takes the
// port. S_FALSE: every joined pipe follows.
HRESULT KeepPartWherePipesCannotFollow(ITmIfaceEB98CA4F& part, const TmGeMatrix3d& move);
// A pipe whose path is kept in the drawing's plane, on either host kind: a move or copy that
// changes any point's height is refused in words (E_ACCESSDENIED). S_FALSE otherwise.
HRESULT KeepPipeInDrawingPlane(ITmIfaceEB98CA4F& pipe, const TmGeMatrix3d& move);

// A pipe whose sizes were set from outside its dialogs (the property grid), drawn again on
// DWG-type hosts from its path and new sizes (a cone's length follows the wall). S_FALSE where the
// host keeps no pipe drawing, or the pipe has none of its tools' (a route's tube).
HRESULT RedrawPipe(ITmIfaceEB98CA4F& part);

// The kit chooser's outcome: the dialog result (IDOK 1) and, on OK, its three choices.
struct KitChoice {
    INT result = 2;
    INT aggressive = 0;
    INT spherical = 0;
    INT secondEnd = 0;
};
// The kit chooser dialog comes with the kit connection; until it installs its runner the
// choice is cancelled.
using KitChooserRunner = KitChoice (*)();
void SetKitChooserRunner(KitChooserRunner runner);
