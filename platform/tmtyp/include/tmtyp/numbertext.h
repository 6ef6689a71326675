// The text of a number as printf writes it, for callers that write numbers in bulk (every cell
// of an export): the same text without the general formatter.
#pragma once

#include "utb/trmstring.h"
#include "win/types.h"

// printf's "%.<precision>g" of a number, as `TRMVariant::ToText` writes "%g".
TrmStringW GeneralNumberText(double value, INT precision);
