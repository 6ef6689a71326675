// The host commands for a single pipe: "pipe" (draw or edit a pipe through its part script,
// with the command of the host's kind) and "exportBendingData" (the bending data of a picked pipe).
#pragma once

#include "tmtyp/values.h"

void RunPipeCommand(TRMVariant argument);
void RunExportBendingCommand(TRMVariant argument);
