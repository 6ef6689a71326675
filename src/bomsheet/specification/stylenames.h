// The names of the built-in styles, which the template chooser, the style dialog and the
// specification's own warnings show alike.
#pragma once

#include <string>

#include "utb/trmstring.h"

// The names of the built-in styles, in any language, under which no style is saved.
bool IsBuiltInStyleName(const TrmStringW& name);
TrmStringW TrimmedStyleName(const TrmStringW& name);
std::u16string LookAlikeFolded(const TrmStringW& name);
// Whether the style stored under that name is a built-in one, which cannot be deleted.
bool IsBuiltInStyle(const TrmStringW& storedName);
// A stored style's name as the list shows it: a built-in one in the session's language.
TrmStringW ShownStyleName(const TrmStringW& name);
