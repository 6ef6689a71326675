// Registers the office stand-ins when their library is loaded: the platform module
// "Office.dll", the ProgIDs of its servers, and the reset of its settings.
#include <cstdlib>
#include <filesystem>

#include "office/office.h"
#include "servers.h"
#include "win/eventlog.h"
#include "win/module.h"

namespace trm {
namespace {

constexpr std::size_t kDefaultXmlLimit = 64u << 20;

struct OfficeSettings {
    std::string documentsFolder;
    std::size_t xmlLimit = kDefaultXmlLimit;
    bool excelDriver = true;
};

OfficeSettings gSettings;

void ResetOffice() {
    gSettings = OfficeSettings{};
}

// The stand-in's own class ids, in the platform's form.
constexpr CLSID kXmlDocumentClass{0x00000001, 0x0F0D, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
constexpr CLSID kConnectionClass{0x00000002, 0x0F0D, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
constexpr CLSID kExcelClass{0x00000003, 0x0F0D, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
constexpr CLSID kCommandClass{0x00000004, 0x0F0D, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

const bool gRegistered = [] {
    RegisterPlatformModule(u"Office.dll", reinterpret_cast<const void*>(&ResetOffice), {});
    RegisterProgId(u"Microsoft.xmldom", kXmlDocumentClass, office::CreateXmlDocument);
    RegisterProgId(u"ADODB.Connection", kConnectionClass, office::CreateAdoConnection);
    RegisterProgId(u"ADODB.Command", kCommandClass, office::CreateAdoCommand);
    RegisterProgId(u"Excel.Application", kExcelClass, office::CreateExcelApplication);
    AddResetHook(ResetOffice);
    return true;
}();

}  // namespace

void SetDocumentsFolder(std::string folder) {
    gSettings.documentsFolder = std::move(folder);
}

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
