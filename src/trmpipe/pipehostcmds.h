// The host commands of DWG-type hosts for a single pipe: "pipe" (draw or edit a pipe) and
// "exportBendingData" (the bending data of a picked pipe).
#pragma once

#include "tmtyp/values.h"

void RunDwgPipeCommand(TRMVariant argument);
void RunExportBendingCommand(TRMVariant argument);
