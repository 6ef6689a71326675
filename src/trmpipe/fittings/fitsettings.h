// Shared helpers of the route tools: the reload of the route display settings from the
// platform's default parameters, the free numbered file name of a bend's sub-assembly, and the
// small drawing routines of the point-fitting dialogs.
#pragma once

#include "win/gdi.h"
#include "win/window.h"
#include "utb/trmstring.h"

// The default parameter that names the sub-folder of the document folder for sub-assemblies.
inline constexpr INT kSubAssemblyFolderParam = 22608;

// Reads the twelve display settings (16010-16020, 16022) and the length snap (14154, 14155);
// true when one of the twelve changed. A setting that cannot be read keeps its value.
bool ReloadRouteSettings();

// The first free "<base>_NNN.<extension>" (001-999) in the sub-folder of the active document's
// folder, without the folder; false (and an empty name) when there is none.
bool MakeNumberedFileName(const WCHAR* base, const WCHAR* extension, TrmStringW& name);

INT DrawFrameRect(HDC dc, const RECT& rect, HPEN pen);
INT DrawEdgeRect(HDC dc, bool sunken, const RECT& rect);
bool GetListCellRect(HWND list, INT row, INT column, RECT* out);
