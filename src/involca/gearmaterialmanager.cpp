// The factory of the gear material database. The database itself belongs to the dialog side of
// the library; until it is there the factory makes nothing, and the calculators keep their
// built-in materials.
#include "gearservices.h"

HRESULT CreateGearMaterialManager(ITmObject** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return S_OK;
}
