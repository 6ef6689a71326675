/*
 * Folds a zero-terminated text into one number: "ab" gives 97 * 33 + 98 = 3299.
 */
#include "utb/utb.h"

UINT TrmHashKey(LPCWSTR key) {
    UINT hash = 0;
    for (; key && *key; ++key)
        hash = hash * 33 + *key;
    return hash;
}
