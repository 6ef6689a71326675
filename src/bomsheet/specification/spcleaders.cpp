// The position leaders of the drawing reached through their interface.
#include "spcleaders.h"

#include "tmtyp/objmanager.h"

ITmSpcLeader* GetSpcLeader(const trmWorkID& id) {
    ITmObject* object = gpTmObjManager && !id.IsNull() ? gpTmObjManager->getObject(id) : nullptr;
    ITmSpcLeader* leader = nullptr;
    if (object && FAILED(object->QueryInterface(IID_ITmSpcLeader, reinterpret_cast<void**>(&leader))))
        leader = nullptr;
    return leader;
}
