// The keys of title-block fields and their captions in the string table.
#pragma once

#include "utb/trmstring.h"

// The key whose caption is `caption`; empty when none.
TrmStringW TitleFieldKeyOfCaption(const TrmStringW& caption);
// The caption of a key; another key is its own caption.
TrmStringW TitleFieldCaptionOfKey(const TrmStringW& key);
