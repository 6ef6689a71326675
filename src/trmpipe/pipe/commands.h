// The pipe functions that parts' scripts call through the expression parser, in the parser's
// calling form. Results: 1 handled, 0 not concerned (or refused with a message), a negative
// status on failure.
#pragma once

#include "tmtyp/parametricpart.h"
#include "trmgeometry.h"

using PipeParserFunction = int (*)(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);

int PipeResetPathEnd(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);
int PipeGetEnd(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);
int PipeMovePathPoint(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);
int PipeUpdateDraw(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);
int PipeChooseICEquipmentKit(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);
int PipeExecuteCreateDialog(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);

// A pipe part read from a document or an undo snapshot, drawn again on DWG-type hosts from the
// path it read, as its redraw draws it (the drawing is not saved with the part). S_FALSE where
// the host draws no pipe drawing or the part has no path.
HRESULT DrawLoadedPipe(ITmIfaceEB98CA4F& part);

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
