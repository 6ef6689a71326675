// Small value rules of the specification unit: the flat value record of older data, the link
// id value, rounding to decimal digits, GUID text, text equality, the warning report and the
// read of a platform default parameter.
#pragma once

#include "tmtyp/values.h"
#include "utb/trmstring.h"
#include "win/com.h"
#include "win/types.h"

// Reads one flat value record of at most `available` bytes at `data` into `value`; `consumed`
// is the bytes it takes. 0 when the record runs past the bytes given (value empty).
INT ReadFlatValue(TRMVariant& value, const BYTE* data, INT available, INT& consumed);

TRMVariant MakeLinkIdValue(ULONGLONG id);
ULONGLONG ReadLinkId(const TRMVariant& value);
double RoundToDigits(double x, INT digits);
bool GuidToText(const GUID& guid, TrmStringW& text);
bool EqualsCString(const TrmStringW& a, const TrmStringW& b);
void TrmReportWarning(UINT code, const WCHAR* text, const char* file, INT line);
HRESULT DefParamGet(TRMVariant& value, INT id, INT scope, INT extra);
// A copy of `text` without the character.
TrmStringW RemoveChar(const TrmStringW& text, WCHAR character);
// The text of a position on a leader or in the host's bill: the number, and the count in
// brackets when it is shown; empty for a position that is not positive.
TrmStringW MakePositionText(INT position, const TRMVariant& count, bool showCount);
