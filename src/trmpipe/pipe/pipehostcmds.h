// The host commands for a single pipe: "pipe" (draw or edit a pipe through its part script,
// with the command of the host's kind) and "exportBendingData" (the bending data of a picked pipe).
#pragma once

#include "tmtyp/values.h"

void RunPipeCommand(TRMVariant argument);
// E_ACCESSDENIED where the export was refused, or failed, in a box; S_OK otherwise (done, or
// given up by the person).
HRESULT RunExportBendingCommand(TRMVariant argument);
