// The library's exports that other modules and the library itself reach by name.
#include "specstyle.h"
#include "stylestorage.h"
#include "trmspecification/specification.h"

extern "C" TRM_EXPORT ISpecificationStyle* CreateSpcStyle() {
    return NewSpcStyle();
}

extern "C" TRM_EXPORT ISpecificationStyle* LoadStyle(LPCWSTR name) {
    return LoadStoredStyle(name);
}

extern "C" TRM_EXPORT CRecord* CreateSpcRecord() {
    return NewSpcRecord();
}
