/*
 * Connects a specification to the document it reads from and to the drawing in which the user
 * picks objects. The manager holds at most one document reference: OpenFile with a null path can
 * store the active document, the property readers then draw on it, and CloseFile or the destructor
 * gives it back. The reactor works on the drawing itself, selecting leaders and standard parts and
 * stepping through the leaders of a record. The free helpers clean up texts and turn a chosen path
 * into its relative or absolute form.
 */
#include "linkedfiles.h"

#include "bomsheetmodule.h"
#include "tmtyp/objmanager.h"
#include "trmspecification/spcleader.h"
#include "trmtypes.h"
#include "win/files.h"
#include "win/time.h"

namespace {

constexpr INT kPropertyScope = 8192;
constexpr UINT kCantLinkFile = 57780;
constexpr UINT kCantViewFile = 57781;
constexpr UINT kSelectLeader = 57790;
constexpr UINT kSelectStandardParts = 57789;
const CLSID kStandardPartClass = {0xEB98CA4F, 0x8D76, 0x4D9C, {0xB7, 0x92, 0xC7, 0xA5, 0x89, 0xD9, 0x3E, 0xC5}};

// Joins the two FILETIME halves into one 64-bit count: high 1 and low 2 give 0x100000002. The
// share flags let the time be read while another program has the file open for writing. A file
// that cannot be opened gives false and leaves time untouched.
bool LastWriteTime(const TrmStringW& path, ULONGLONG& time) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME written{};
    const BOOL ok = ::GetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    time = (static_cast<ULONGLONG>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    return ok != 0;
}

void NoFormat() {
    TrmReportHResult(static_cast<DWORD>(E_FAIL), u"RETERRIF3 vodor, expr: !m_pFormat ", __FILE__, __LINE__);
}

}  // namespace

// Blanks, tabs and line breaks alone do not count as a value, so " \t" gives false and " a" gives
// true. Types other than text count whatever they hold, so the number 0 is a value.
bool HasValue(const TRMVariant& value) {
    if (value.IsEmpty())
        return false;
    if (value.GetType() != TRMVT_TEXT)
        return true;
    for (const WCHAR* c = value.Text().GetString(); *c; ++c) {
        if (*c != u' ' && *c != u'\t' && *c != u'\r' && *c != u'\n')
            return true;
    }
    return false;
}

// Breaks are dropped and not replaced by a blank: "A\r\nB" becomes "AB".
TrmStringW StripLineBreaks(const TrmStringW& text) {
    TrmStringW result;
    for (const WCHAR* c = text.GetString(); *c; ++c) {
        if (*c != u'\r' && *c != u'\n')
            result += *c;
    }
    return result;
}

// Takes off one dot at most, so "..a" becomes ".a". For an empty text the character tested is the
// terminator and the text comes back unchanged.
TrmStringW StripLeadingDot(const TrmStringW& text) {
    return text.GetString()[0] == u'.' ? TrmStringW(text.GetString() + 1) : text;
}

INT NormaliseLinkValue(ILinkedFileManager*, TRMVariant& value) {
    if (value.GetType() == TRMVT_TEXT)
        value = TRMVariant(StripLineBreaks(value.Text()));
    return 1;
}

// An empty result covers both a missing manager and no active document. The pointer is only
// borrowed here, which is why it is not released.
TrmStringW GetActiveDocumentPath() {
    TrmStringW path;
    if (ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr)
        document->getPath(path);
    return path;
}

// Both arguments go in and out. A path given by the caller decides the relative flag, while an
// empty one leaves the flag as passed. If the choice is not confirmed the result is false, though
// path and relative may already have been adjusted.
bool ChooseLinkedFile(TrmStringW& path, INT& relative) {
    if (!gpTmDocManager)
        return false;
    const TrmStringW base = GetActiveDocumentPath();
    const WCHAR* text = path.GetString();
    if (!path.IsEmpty()) {
        // "C:\a" and "\\host\a" are absolute and give 0; "parts\a" gives 1.
        const bool absolute = (path.GetLength() > 1 && text[1] == u':') || (text[0] == u'\\' && text[1] == u'\\');
        relative = absolute ? 0 : 1;
        if (absolute)
            path = MakeAbsolutePath(path, base);
    }
    TmChooseFileOptions options;
    options.relative = static_cast<BYTE>(relative);
    options.kind = base.IsEmpty() ? 2 : 3;
    options.basePath = base;
    if (gpTmDocManager->chooseFile(path, options) != S_OK)
        return false;
    // The chooser may change the flag, so it is read back before the path is brought into its
    // final form.
    relative = options.relative;
    if (relative)
        path = MakeRelativePath(path, base);
    return true;
}

bool FillLinkEntryFromPart(SpcLinkEntry&, const trmWorkID&) {
    return false;
}

// ---------------------------------------------------------------------------------------------
// CLinkedFileManager

CLinkedFileManager::~CLinkedFileManager() {
    CloseFile();
}

// A null path stands for the active document. In document specification mode that document is kept
// for the property readers; otherwise 0 only reports that there is one, and its reference is
// dropped again. Without any document the result is -2.
INT CLinkedFileManager::OpenFile(LPCWSTR path, ULONGLONG* time, const trmWorkID&, INT) {
    if (!gpTmDocManager)
        return -2;
    INT result = -2;
    ITmDocument* document = nullptr;
    INT openedHere = 0;
    ULONGLONG fileTime = 0;
    if (path) {
        if (IsDocumentSpecificationMode())
            return 1;
        const TrmStringW absolute = MakeAbsolutePath(path, GetActiveDocumentPath());
        if (!m_path.IsEmpty() && m_path == absolute && time && *time == m_fileTime && m_document && m_format)
            return 0;
        if (!absolute.IsEmpty() && LastWriteTime(absolute, fileTime)) {
            // The caller already knows this state of the file, so 1 is returned without opening
            // it.
            if (time && *time == fileTime)
                return 1;
            openedHere = gpTmDocManager->openDocument(&document, absolute, 0, 1) == S_OK ? 1 : 0;
            m_path = absolute;
        }
    } else {
        document = gpTmDocManager->getActiveDocument();
        // The manager keeps its own reference to the active document; this one is balanced by a
        // Release in CloseFile or at the end of this method.
        if (document)
            document->AddRef();
        result = document ? 0 : -2;
    }
    // The new document is already referenced at this point, so letting go of the old one cannot
    // free it when both are the same object.
    CloseFile();
    if (!document)
        return -2;
    if (!path && IsDocumentSpecificationMode()) {
        m_document = document;
        m_openedHere = openedHere;
        return 0;
    }
    if (openedHere)
        document->close();
    document->Release();
    return result;
}

INT CLinkedFileManager::LinkFile(TrmStringW& path) {
    if (IsDocumentSpecificationMode())
        return 0;
    INT relative = 1;
    if (!ChooseLinkedFile(path, relative))
        return 0;
    if (OpenFile(path, nullptr, trmWorkID(), 1) >= 0)
        return 1;
    ShowSpcMessage(LoadModuleString(kCantLinkFile), 48);
    return 0;
}

// Closes the document only if it was opened here, but gives back the reference in either case.
// close() has to come before Release(), which may free the object. All state is reset, so a second
// call does nothing more.
void CLinkedFileManager::CloseFile() {
    if (m_openedHere && m_document)
        m_document->close();
    m_openedHere = 0;
    m_path.Empty();
    m_fileTime = 0;
    if (m_document)
        m_document->Release();
    m_document = nullptr;
}

INT CLinkedFileManager::GetFileTime(ULONGLONG* time) {
    if (!time)
        return 0;
    *time = m_fileTime;
    return 1;
}

INT CLinkedFileManager::CheckFormat() {
    if (!m_format) {
        NoFormat();
        return 0;
    }
    ShowSpcMessage(LoadModuleString(kCantViewFile), 48);
    return 0;
}

INT CLinkedFileManager::SetMass(double) {
    if (!m_format) {
        NoFormat();
        return 0;
    }
    return 1;
}

// The value is emptied first, so a failed read never leaves an old value behind; callers may
// therefore ignore the result. A text loses its line breaks on the way.
INT CLinkedFileManager::GetFileProperty(LPCWSTR key, TRMVariant& value) {
    value.SetEmpty();
    if (!m_document)
        return 0;
    if (FAILED(m_document->getProperty(key, value, kPropertyScope)) || value.IsEmpty())
        return 0;
    NormaliseLinkValue(this, value);
    return 1;
}

INT CLinkedFileManager::GetFormatProperty(LPCWSTR, TRMVariant& value) {
    value.SetEmpty();
    return 0;
}

INT CLinkedFileManager::GetPropertyNames(TrmArray<TrmStringW>& names) {
    return m_document && SUCCEEDED(m_document->getPropertyNames(names, kPropertyScope)) ? 1 : 0;
}

TrmStringW CLinkedFileManager::GetPropertyCaption(LPCWSTR) {
    return TrmStringW();
}

// The open document is only a precondition; the leaders are counted through the object manager's
// drawing view.
INT CLinkedFileManager::CountLeaders() {
    if (!m_document || !gpTmObjManager)
        return 0;
    trmWorkIDArray ids;
    gpTmObjManager->getObjectsByClass(DocViewRequest(kDocViewDrawing, IID_ITmSpcLeader), ids);
    return ids.GetSize();
}

TrmStringW CLinkedFileManager::GetFormatNames(bool) {
    return TrmStringW();
}

INT CLinkedFileManager::CallFormatOrStyle(INT, INT, INT) {
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CSpcDlgReactor

INT CSpcDlgReactor::PickLeader(CSpecification*, INT, TRMVariant& leaderId, INT mode) {
    // Making a new leader belongs to the positions subsystem; until it comes nothing is made.
    if (mode == 1 || !gpTmObjManager)
        return -1;
    trmWorkIDArray picked;
    TmSelectFilter filter;
    filter.classId = IID_ITmSpcLeader;
    // A failed selection and an empty one look alike to the caller, and leaderId keeps its old
    // value in both.
    if (FAILED(gpTmObjManager->selectObject(picked, 1, LoadModuleString(kSelectLeader), filter)) || picked.GetSize() == 0)
        return -1;
    leaderId = TRMVariant(picked.GetAt(0));
    return 0;
}

// Steps to the next leader that carries the record. With leaders A, B, C, a current of B gives C;
// a current of C, or one not in the list, gives A, because the first match is kept as the
// fallback. With no match, current comes back empty and the result is still 0.
INT CSpcDlgReactor::ShowRecordLeader(CSpecification* specification, IRecord* record, TRMVariant& current) {
    if (!record)
        return -1;
    if (!specification)
        return -2;
    const INT id = record->GetId();
    TRMVariant result;
    bool afterCurrent = false;
    SpcRecordContent content;
    for (INT i = 0; i < specification->GetRecordContentCount(); ++i) {
        // Positions count from 1, so i + 1 addresses content i.
        INT position = i + 1;
        specification->GetNextRecordContent(position, content);
        bool candidate = false;
        for (INT k = 0; k < content.Items.GetSize() && !candidate; ++k)
            candidate = specification->GetItemRecordId(content, k) == id;
        if (!candidate)
            continue;
        if (result.IsEmpty() || afterCurrent) {
            result = content.LeaderId;
            if (afterCurrent)
                break;
        }
        afterCurrent = content.LeaderId == current;
    }
    current = result;
    return 0;
}

INT CSpcDlgReactor::ApplyToDrawing(CSpecification* specification) {
    if (specification) {
        specification->UpdateFromDrawing(0);
        specification->StoreInDocument(1);
    }
    if (gpTmObjManager)
        gpTmObjManager->regenAll();
    return -1;
}

// Hangs the picked parts on the given leader. The result is 0 if at least one part was picked, -2
// if none was and -1 without a specification.
INT CSpcDlgReactor::AddStandardParts(CSpecification* specification, const TRMVariant& leaderId) {
    if (!specification)
        return -1;
    trmWorkIDArray picked;
    TmSelectFilter filter;
    filter.classId = kStandardPartClass;
    if (gpTmObjManager)
        gpTmObjManager->selectObject(picked, 0, LoadModuleString(kSelectStandardParts), filter);
    for (INT i = 0; i < picked.GetSize(); ++i) {
        SpcLinkEntry entry;
        if (FillLinkEntryFromPart(entry, picked.GetAt(i)))
            specification->SetLinkEntry(entry);
        specification->AddLeaderItem(entry.ObjectId, leaderId);
    }
    return picked.GetSize() > 0 ? 0 : -2;
}
