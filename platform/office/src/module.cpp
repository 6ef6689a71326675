// Registers the office stand-ins when their library is loaded: the platform module
// "Office.dll", the ProgIDs of its servers, and the reset of its settings.
#include <cstdlib>
#include <filesystem>

#include "office/office.h"
#include "servers.h"
#include "win/eventlog.h"
#include "win/module.h"
#include "win/resource.h"

extern "C" const trm::ResourceTable* TrmModuleResources();

namespace trm {
namespace {

// 64 MiB, that is 67108864 bytes.
constexpr std::size_t kDefaultXmlLimit = 64u << 20;

// The defaults live in the member initialisers, so ResetOffice restores them all by assigning a
// fresh object. A new setting needs its default here to be reset properly.
struct OfficeSettings {
    std::string documentsFolder;
    std::size_t xmlLimit = kDefaultXmlLimit;
    bool excelDriver = true;
};

OfficeSettings gSettings;
// Set by the initialiser of `gRegistered`; OfficeText loads its strings through this handle.
HMODULE gModule = nullptr;

void ResetOffice() {
    gSettings = OfficeSettings{};
}

// The stand-in's own class ids, in the platform's form.
constexpr CLSID kXmlDocumentClass{0x00000001, 0x0F0D, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
// These ids differ only in the first field, so another server needs an unused number there.
constexpr CLSID kConnectionClass{0x00000002, 0x0F0D, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
constexpr CLSID kExcelClass{0x00000003, 0x0F0D, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
constexpr CLSID kCommandClass{0x00000004, 0x0F0D, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// The lambda runs during static initialisation, so loading the library is enough to register
// everything; the bool exists just to trigger it.
const bool gRegistered = [] {
    gModule = RegisterPlatformModule(u"Office.dll", reinterpret_cast<const void*>(&ResetOffice), {});
    RegisterModuleResources(u"Office.dll", TrmModuleResources());
    RegisterProgId(u"Microsoft.xmldom", kXmlDocumentClass, office::CreateXmlDocument);
    RegisterProgId(u"ADODB.Connection", kConnectionClass, office::CreateAdoConnection);
    RegisterProgId(u"ADODB.Command", kCommandClass, office::CreateAdoCommand);
    RegisterProgId(u"Excel.Application", kExcelClass, office::CreateExcelApplication);
    AddResetHook(ResetOffice);
    return true;
}();

}  // namespace

namespace office {

std::u16string OfficeText(UINT id, std::initializer_list<std::u16string> values) {
    WCHAR buffer[512] = {};
    const int length = LoadStringW(gModule, id, buffer, 512);
    // A failed load returns 0 and gives an empty text.
    std::u16string text(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
    std::size_t at = 0;
    for (const std::u16string& value : values) {
        at = text.find(u"%s", at);
        if (at == std::u16string::npos)
            break;
        text.replace(at, 2, value);
        // Continues after the inserted value, so a "%s" inside a cell's text or address is not
        // taken for the next placeholder. Surplus values are ignored, and placeholders without a
        // value stay as they are.
        at += value.size();
    }
    return text;
}

}  // namespace office

void SetDocumentsFolder(std::string folder) {
    gSettings.documentsFolder = std::move(folder);
}

// A folder set by the program wins, then the environment variable, then the current directory. An
// empty setting or variable counts as not set.
std::string DocumentsFolder() {
    if (!gSettings.documentsFolder.empty())
        return gSettings.documentsFolder;
    if (const char* folder = std::getenv("TRM_DOCUMENTS_DIR"); folder && *folder)
        return folder;
    return std::filesystem::current_path().string();
}

void SetXmlSizeLimit(std::size_t bytes) {
    gSettings.xmlLimit = bytes;
}

std::size_t XmlSizeLimit() {
    return gSettings.xmlLimit;
}

void SetExcelDriverInstalled(bool installed) {
    gSettings.excelDriver = installed;
}

bool ExcelDriverInstalled() {
    return gSettings.excelDriver;
}

}  // namespace trm
