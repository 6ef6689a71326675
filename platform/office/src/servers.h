// The class factories of the office stand-ins' servers, registered by ProgID at load.
#pragma once

#include "win/com.h"

namespace trm {
bool ExcelDriverInstalled();
}

namespace trm::office {

HRESULT CreateXmlDocument(REFIID iid, void** object);
HRESULT CreateAdoConnection(REFIID iid, void** object);
HRESULT CreateAdoCommand(REFIID iid, void** object);
HRESULT CreateExcelApplication(REFIID iid, void** object);

}  // namespace trm::office
