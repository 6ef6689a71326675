// Registers the object library as the platform module "TmTyp.dll" when its library is loaded.
#include "tmtyp/stream.h"
#include "win/module.h"

namespace {

const bool gRegistered = [] {
    trm::RegisterPlatformModule(u"TmTyp.dll", reinterpret_cast<const void*>(&trmCreateStream), {});
    return true;
}();

}  // namespace
