// The command "specexport": the specification exports of the editor for host scripts.
#pragma once

#include "tmtyp/values.h"

void OnSpecExportCommand(TRMVariant* argument);
