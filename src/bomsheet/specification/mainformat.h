// The main sheet format of a drawing: the first sheet whose title block has signature fields.
#pragma once

#include "tmtyp/document.h"
#include "tmtyp/format.h"

// The document's main format, with a reference for the caller; the start format when it is the
// main one already. Without a signed sheet it is the format where stepping stopped (or the
// start format), so it may be null.
ITmFormat* GetMainFormat(ITmDocument* document, ITmFormat* start);
// A title block with one of the signature fields "Author", "Control", "TechControl",
// "NormControl" or "Approve".
bool HasSignatureFields(ITmFormat* format);
