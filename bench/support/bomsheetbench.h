// What the Bomsheet benchmarks share: the benchmark program plays the module "Bomsheet.dll",
// whose style exports the specification model reaches.
#pragma once

#include "specification/specstyle.h"
#include "specification/stylestorage.h"
#include "win/module.h"

namespace benchsupport {

inline ISpecificationStyle* CreateStyle() { return NewSpcStyle(); }
inline ISpecificationStyle* StoredStyle(LPCWSTR name) { return LoadStoredStyle(name); }

inline void RegisterBomsheetModule() {
    static int anchor;
    static const bool registered = [] {
        trm::RegisterPlatformModule(u"Bomsheet.dll", &anchor,
                                    {{"CreateSpcStyle", 0, reinterpret_cast<void*>(&CreateStyle)},
                                     {"LoadStyle", 0, reinterpret_cast<void*>(&StoredStyle)}});
        return true;
    }();
    (void)registered;
}

}  // namespace benchsupport
