// The ODBC installer's list of installed drivers: the Excel driver is listed unless a test has
// taken it away (trm::SetExcelDriverInstalled).
#pragma once

#include "win/types.h"

// The driver names, each terminated, the list ended by an empty name, in `buffer` of `size`
// characters (cut at a whole name when short); `*used` receives the characters written.
// FALSE for a null or empty buffer.
BOOL SQLGetInstalledDriversW(LPWSTR buffer, WORD size, WORD* used);
