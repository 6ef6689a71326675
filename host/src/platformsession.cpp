#include "trmhost/platformsession.h"

#include <cstdio>
#include <filesystem>

#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "win/files.h"
#include "win/text.h"

namespace trm::host {

namespace {

std::string StatusText(HRESULT status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

}  // namespace

PlatformSession::~PlatformSession() {
    if (m_document)
        m_document->Release();
}

void PlatformSession::Attach(Host& host) {
    host.AddDispatcher(*this);
    host.SetDocumentSession(*this);
}

std::optional<HRESULT> PlatformSession::Run(const std::u16string& name, const std::vector<std::u16string>& args) {
    return RunRegisteredCommand(name, args);
}

bool PlatformSession::Open(const std::string& path, std::string& error) {
    std::error_code ignored;
    const std::filesystem::path file = std::filesystem::absolute(path, ignored);
    m_path = ToWindowsPath(file.string());
    if (!std::filesystem::exists(file, ignored)) {
        m_document = gpTmDocManager->newDocument();
        if (!m_document) {
            error = "no new document could be made";
            return false;
        }
        m_document->AddRef();
        return true;
    }
    const HRESULT status = gpTmDocManager->openDocument(&m_document, m_path.c_str(), 0, 1);
    if (SUCCEEDED(status) && m_document)
        return true;
    error = "it is not a document this platform can read (" + StatusText(status) + ")";
    return false;
}

bool PlatformSession::Save(std::string& error) {
    if (!m_document) {
        error = "no document is open";
        return false;
    }
    const HRESULT status = gpTmDocManager->saveDocument(m_document, m_path.c_str());
    if (SUCCEEDED(status))
        return true;
    error = "writing failed (" + StatusText(status) + ")";
    return false;
}

void PlatformSession::Close() {
    if (!m_document)
        return;
    gpTmDocManager->closeDocument(m_document);
    m_document->Release();
    m_document = nullptr;
}

}  // namespace trm::host
