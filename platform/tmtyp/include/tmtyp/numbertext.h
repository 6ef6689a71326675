// The text of a number as printf writes it, for callers that write numbers in bulk (every cell
// of an export): the same text without the general formatter; and a computed number as a message
// says it to the person.
#pragma once

#include "utb/trmstring.h"
#include "win/types.h"

// printf's "%.<precision>g" of a number, as `TRMVariant::ToText` writes "%g".
TrmStringW GeneralNumberText(double value, INT precision);

// A computed number said in a message: printf's `format` ("%g", or the digits a message pins,
// "%.4lf") with the decimal separator of the session's language ("-1,5" in Russian, "-1.5" in
// English), as the person types numbers beside it, and written out in full (10000000, not
// 1e+07). Files and stored values keep the point.
TrmStringW FormatNumberInWords(double value, LPCWSTR format = u"%g");

// A number as it is held: the fewest significant digits, from six, whose "%g" text reads back as
// the very number ("1234567.5", not printf's "1.23457e+06"); with a point.
TrmStringW ExactNumberText(double value);
// The same said to the person (FormatNumberInWords): a value offered in a box for the person to
// keep or edit, or a stored value a refusal names, read back as the very number.
TrmStringW FormatExactInWords(double value);
