// Registers the controls library as the platform module "Uxctl.dll" with its resources and
// its export, the material chooser.
#include "uxctl/uxctl.h"
#include "win/module.h"
#include "win/resource.h"

extern "C" const trm::ResourceTable* TrmModuleResources();

namespace {

HMODULE gModule = nullptr;

const bool gRegistered = [] {
    gModule = trm::RegisterPlatformModule(u"Uxctl.dll", reinterpret_cast<const void*>(&SelectMaterialDlg),
                                          {{"SelectMaterialDlg", 0, reinterpret_cast<void*>(&SelectMaterialDlg)}});
    trm::RegisterModuleResources(u"Uxctl.dll", TrmModuleResources());
    return true;
}();

}  // namespace

HMODULE UxctlModule() {
    return gModule;
}

LPCWSTR TmGetUnplottedLayerName() {
    return u"Defpoints";
}
