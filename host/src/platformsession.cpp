#include "trmhost/platformsession.h"

#include <cstdio>
#include <filesystem>

#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/drawingpicture.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "win/files.h"
#include "win/hostidentity.h"
#include "win/text.h"

namespace trm::host {

namespace {

std::string StatusText(HRESULT status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

// The documents of the Inventor-type host are parts and assemblies: model documents.
void MarkModelDocument(ITmDocument* document) {
    if (document && CurrentHost() == kInventorHost)
        document->setModelDocument(true);
}

// Reads "x,y,z"; false when it is not three numbers.
bool ReadPoint(const std::u16string& text, TmGePoint3d& point) {
    return std::sscanf(ToUtf8(text).c_str(), "%lf,%lf,%lf", &point.x, &point.y, &point.z) == 3;
}

// "insertPart KEY [x,y,z]": a part of the library element with that key placed in the
// document, as a person inserts a library part in the CAD host.
HRESULT InsertPart(const std::vector<std::u16string>& args) {
    double key = 0;
    TmGePoint3d origin;
    if (args.empty() || std::sscanf(ToUtf8(args[0]).c_str(), "%lf", &key) != 1 ||
        (args.size() > 1 && !ReadPoint(args[1], origin)))
        return E_INVALIDARG;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
    if (!part)
        return E_FAIL;
    HRESULT status = part->setElementKey(key);
    if (FAILED(status))
        return status;
    part->origin = origin;
    return gpTmObjManager->appendObject(part);
}

// "drawingPicture FILE [last] [VIEW]": what the active document draws (or only the object
// appended last), seen in the view (sheet, plan, front, side, iso; by default isometric for a 3D
// document and the sheet for a drawing), written as a PNG picture.
HRESULT DrawingPicture(const std::vector<std::u16string>& args) {
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    if (args.empty() || !document)
        return E_INVALIDARG;
    bool last = false;
    TmPictureView view = TmPictureView::Default;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == u"last")
            last = true;
        else if (!PictureViewByName(args[i], view))
            return E_INVALIDARG;
    }
    const std::string path = ToUtf8(args[0]);
    if (!last)
        return WriteDocumentPicturePng(document, path, view) ? S_OK : E_FAIL;
    const trmWorkIDArray ids = document->objectIds();
    auto* entity = ids.GetSize() > 0 ? dynamic_cast<ITmEntity*>(document->findObject(ids.GetAt(ids.GetSize() - 1))) : nullptr;
    ITmGraphics* graphics = nullptr;
    if (!entity || FAILED(CreateRecordingGraphics(&graphics)))
        return E_FAIL;
    entity->Draw(graphics);
    const bool written = WriteDrawingPng(graphics->drawn(), path);
    graphics->Release();
    return written ? S_OK : E_FAIL;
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
    if (name == u"insertPart")
        return InsertPart(args);
    if (name == u"drawingPicture")
        return DrawingPicture(args);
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
        MarkModelDocument(m_document);
        return true;
    }
    const HRESULT status = gpTmDocManager->openDocument(&m_document, m_path.c_str(), 0, 1);
    if (SUCCEEDED(status) && m_document) {
        MarkModelDocument(m_document);
        return true;
    }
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

// The objects of plug-ins go with the document before their code is unloaded.
void PlatformSession::Close() {
    if (!m_document)
        return;
    gpTmDocManager->closeDocument(m_document);
    m_document->Release();
    m_document = nullptr;
}

}  // namespace trm::host
