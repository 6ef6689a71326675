// The class factories of the office stand-ins' servers, registered by ProgID at load.
#pragma once

#include <initializer_list>
#include <string>

#include "../officeres.h"
#include "win/com.h"

namespace trm {
bool ExcelDriverInstalled();
}

namespace trm::office {

HRESULT CreateXmlDocument(REFIID iid, void** object);
HRESULT CreateAdoConnection(REFIID iid, void** object);
HRESULT CreateAdoCommand(REFIID iid, void** object);
HRESULT CreateExcelApplication(REFIID iid, void** object);

// Text `id` of the stand-ins' string table in the session's language, each "%s" replaced by the
// next of `values`.
std::u16string OfficeText(UINT id, std::initializer_list<std::u16string> values = {});

}  // namespace trm::office
