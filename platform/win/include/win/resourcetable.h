// The resource table of one module, as the resource compiler (trmrc) generates it into the
// module's sources. Kept apart from win/resource.h so that generated sources stay light.
#pragma once

#include <cstdint>

namespace trm {

// One resource: its type and name, each an integer id or an upper-case text, its language
// and its bytes. Texts are null when the integer id is meant.
struct ResourceEntry {
    const char16_t* typeName;
    std::uint16_t typeId;
    const char16_t* name;
    std::uint16_t nameId;
    std::uint16_t language;
    const unsigned char* data;  // aligned to 4 bytes
    std::uint32_t size;
};

struct ResourceTable {
    std::uint32_t count;
    const ResourceEntry* entries;
};

}  // namespace trm

// A plug-in's generated table is reached through this visible C symbol of its library.
#define TRM_MODULE_RESOURCES_SYMBOL "TrmModuleResources"
using TrmModuleResourcesProc = const trm::ResourceTable* (*)();
