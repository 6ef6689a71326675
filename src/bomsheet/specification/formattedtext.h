// The platform's formatted texts as the specification keeps them: a stacked element as markup
// "A|B|C|D", and underlined text. A hidden edit control of the platform does the conversions.
#pragma once

#include "utb/trmstring.h"
#include "win/types.h"

// Cell texts are the platform's formatted texts. Markup "A|B|C|D" (further "|B|C|D" groups may
// follow) reads A and D as plain text and B stacked over C; an empty B or C leaves both plain.
TrmStringW MarkupToFormattedText(const TrmStringW& text);
TrmStringW UnderlinedFormattedText(const TrmStringW& text);
// The markup of a formatted text that holds a stacked element: the text ahead of it, '|', the
// upper part, '|', the lower part (the plain text when a part is empty), without line breaks.
// False without a stacked element or without the hidden edit control.
bool FormattedTextToMarkup(LPCWSTR formatted, TrmStringW& markup);
// Destroys the hidden edit control (the library unloads); the next formatted text makes a new one.
void ReleaseFormattedTextEdit();
