// What the parametric part tests read: an element key from its 64-bit pattern and a number
// parameter of a list.
#pragma once

#include <cstring>

#include "trmgeometry.h"

inline double ElementKey(ULONGLONG bits) {
    double key = 0;
    std::memcpy(&key, &bits, sizeof key);
    return key;
}

// -1 for a name the list lacks.
inline double ParamNumber(const TmParamList& list, LPCWSTR name) {
    TmParamItem item;
    return list.Find(name, item) ? item.number : -1.0;
}
