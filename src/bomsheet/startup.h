// The library's start-up and shut-down: classes, commands and event sinks registered with the
// platform, and the commands "Specification" and "specsettings".
#pragma once

#include "tmtyp/values.h"
#include "utb/trmstring.h"

HRESULT BomsheetInit();
HRESULT BomsheetUnInit();

void OnSpecificationCommand(TRMVariant* argument);
void OnSpecSettingsCommand(TRMVariant* argument);
void OnPositionCommand(TRMVariant* argument);
void OnPosAlignCommand(TRMVariant* argument);

// The enumeration texts of the leader's property lists, in the order 57803, 57804, 57806,
// 57807, 57808, 16, 17.
const TrmStringW* EnumerationTexts();
