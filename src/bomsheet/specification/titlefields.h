// The title fields of a specification (the drawing's title block): a field's captions in the
// session's language, and its name read back from the caption an older document stored.
#pragma once

#include "trmspecification/specification.h"

TrmStringW TitleFieldCaption(LPCWSTR name);
TrmStringW TitleFieldAltCaption(LPCWSTR name);
SpcTitleField MakeTitleField(LPCWSTR name, LPCWSTR value);
// The name whose first caption is `caption` (older documents store captions); empty when none.
TrmStringW TitleFieldNameFromCaption(LPCWSTR caption);
