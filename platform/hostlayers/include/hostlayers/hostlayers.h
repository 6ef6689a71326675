// The CAD host's own layers that plug-ins look up by name: the Inventor host layer "TRM4I.DLL",
// whose byte `g_fInTransactionReactor` keeps its transaction reactor quiet while set, and the
// technical-requirements editor "Reqedit.dll", whose `CalcBottomFreeSpace` says how much of a
// column area the requirements leave free. Both are loaded from the module folder like every
// module (LoadLibraryW) and reached only through GetProcAddress.
#pragma once

#include "tmtyp/ids.h"
#include "trmgeometry.h"
#include "win/types.h"

inline constexpr const WCHAR* kTrm4iModule = u"TRM4I.DLL";
inline constexpr const char* kInTransactionReactorExport = "g_fInTransactionReactor";

inline constexpr const WCHAR* kReqeditModule = u"Reqedit.dll";
inline constexpr const char* kCalcBottomFreeSpaceExport = "CalcBottomFreeSpace";

// The free part at the bottom of a column area: `top` is the height up to which nothing of the
// technical requirements stands (callers use only this), `height` that height above the bottom.
struct ReqeditFreeSpace {
    double top;
    double height;
};

// The area is given by two opposite corners in drawing coordinates; `objectId` names the
// requirements object (null: the active document's).
using CalcBottomFreeSpaceProc = ReqeditFreeSpace (*)(const TmGePoint3d& corner1, const TmGePoint3d& corner2,
                                                     const trmWorkID& objectId);
