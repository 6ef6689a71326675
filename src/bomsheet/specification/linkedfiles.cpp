/*
 * Holds one drawing at a time, opened from a path or taken as the active document, and answers
 * questions about its title block and properties from what is held. LinkFile has the user choose a
 * path and passes it to OpenFile, which replaces whatever was held with a document and, where one
 * is found, a format. The readers after that look at the format first and at the document when no
 * format is held, so they depend on an earlier OpenFile and give empty answers after CloseFile.
 * The dialog reactor below keeps apart from that state: it works on the specification it is
 * handed, picks or places leaders in the drawing, and turns picked parts into link entries. Text
 * read from a property passes through NormaliseLinkValue before a caller sees it.
 */
#include "linkedfiles.h"

#include "bomsheetmodule.h"
#include "formattedtext.h"
#include "mainformat.h"
#include "resource.h"
#include "spcleaders.h"
#include "tmtyp/nativegate.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/stylemanager.h"
#include "tmtyp/textconverter.h"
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
constexpr DWORD kEditFormatFlag = 0x80000000;
constexpr DWORD kPartHidden = 0x10;
constexpr DWORD kPartShownAnyway = 0x2;
constexpr DWORD kPartFromAssembly = 0x40000000;
// Tested against the object's own flags, while the three masks above are tested against the flags
// of the part interface.
constexpr DWORD kObjectOutsideSpecification = 0x8000000;

// False when the file can't be opened or its time can't be read. Both share modes are granted so
// that a drawing another program holds open for writing can still be asked for its time.
bool LastWriteTime(const TrmStringW& path, ULONGLONG& time) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME written{};
    const BOOL ok = ::GetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 4294967298.
    time = (static_cast<ULONGLONG>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    return ok != 0;
}

// In document mode the host's assembly document says the designation of the assembly.
void ReadAssemblyDesignation(TRMVariant& value) {
    trmWorkID assemblyId;
    if (!gpTmNativeGate || gpTmNativeGate->getAssemblyId(assemblyId) != S_OK)
        return;
    ITmDocument* assembly = gpTmDocManager ? gpTmDocManager->getDocumentOf(assemblyId) : nullptr;
    // The value stays as the caller passed it when no assembly is found or the read fails, so it
    // has to be emptied beforehand.
    if (assembly && SUCCEEDED(assembly->getProperty(u"Designation", value, kPropertyScope)))
        NormaliseLinkValue(nullptr, value);
}

// Reports the missing format but doesn't stop the caller, which still has to return its own
// failure.
void NoFormat() {
    TrmReportHResult(static_cast<DWORD>(E_FAIL), u"RETERRIF3 vodor, expr: !m_pFormat ", __FILE__, __LINE__);
}

}  // namespace

bool HasValue(const TRMVariant& value) {
    if (value.IsEmpty())
        return false;
    // A number counts as a value even when it is 0; text alone is looked into.
    if (value.GetType() != TRMVT_TEXT)
        return true;
    for (const WCHAR* c = value.Text().GetString(); *c; ++c) {
        if (*c != u' ' && *c != u'\t' && *c != u'\r' && *c != u'\n')
            return true;
    }
    return false;
}

// Breaks are dropped with no blank in their place: "ab\r\ncd" becomes "abcd".
TrmStringW StripLineBreaks(const TrmStringW& text) {
    TrmStringW result;
    for (const WCHAR* c = text.GetString(); *c; ++c) {
        if (*c != u'\r' && *c != u'\n')
            result += *c;
    }
    return result;
}

// One dot at most comes off, so "..5" gives ".5". An empty text is returned unchanged, its first
// character being the terminator.
TrmStringW StripLeadingDot(const TrmStringW& text) {
    return text.GetString()[0] == u'.' ? TrmStringW(text.GetString() + 1) : text;
}

namespace {

// Looks no further than the first character that isn't a space; whether the braces close is left
// to the converters.
bool IsFormattedText(const TrmStringW& text) {
    const WCHAR* c = text.GetString();
    while (*c == u' ')
        ++c;
    return *c == u'{';
}

}  // namespace

// The plain text counts only when the answer is true, since the last of the three steps is the one
// that fills it.
bool ConvertFormattedText(const TrmStringW& formatted, TrmStringW& plain) {
    if (!gpTmObjManager)
        return false;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmTextConverter);
    TComQIPtr<ITmTextConverter> converter(static_cast<IUnknown*>(object.Get()));
    return converter && SUCCEEDED(converter->setFormattedText(formatted)) && SUCCEEDED(converter->getPlainText(plain));
}

// Values that aren't text pass untouched, and the answer is 1 in either case. The manager argument
// isn't used, which is why a null one may be passed.
INT NormaliseLinkValue(ILinkedFileManager*, TRMVariant& value) {
    if (value.GetType() != TRMVT_TEXT)
        return 1;
    TrmStringW text = StripLineBreaks(value.Text());
    // A stacked element keeps its two levels as markup; other formatted texts become plain.
    TrmStringW plain;
    // The markup attempt comes first because the plain conversion is the fallback. When both fail,
    // the text stays formatted, without its line breaks.
    if (IsFormattedText(text) && (FormattedTextToMarkup(text, plain) || ConvertFormattedText(text, plain)))
        text = plain;
    value = TRMVariant(text);
    return 1;
}

TrmStringW GetActiveDocumentPath() {
    TrmStringW path;
    if (ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr)
        document->getPath(path);
    return path;
}

// On false the user chose nothing or there is no document manager. On true the path is relative or
// not according to `relative`, which the dialog may have changed from what was passed in.
bool ChooseLinkedFile(TrmStringW& path, INT& relative) {
    if (!gpTmDocManager)
        return false;
    const TrmStringW base = GetActiveDocumentPath();
    // This pointer belongs to the buffer of `path`, so the absolute test has to be finished before
    // `path` is assigned again below.
    const WCHAR* text = path.GetString();
    if (!path.IsEmpty()) {
        // "C:\a" and "\\server\a" are absolute, "..\a" is not. For an empty path this block is
        // skipped and the caller's `relative` stands.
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
    relative = options.relative;
    // With no active document path the base is empty, and MakeRelativePath then hands the chosen
    // path back unchanged.
    if (relative)
        path = MakeRelativePath(path, base);
    return true;
}

namespace {

// A failed read and an empty value both count as missing. The type is left for the caller to
// check.
bool PartProperty(ITmIfaceEB98CA4F* part, LPCWSTR name, TRMVariant& value) {
    return SUCCEEDED(part->getProperty(name, value)) && !value.IsEmpty();
}

}  // namespace

bool FillLinkEntryFromPart(SpcLinkEntry& entry, const trmWorkID& objectId) {
    ITmObject* object = gpTmObjManager ? gpTmObjManager->getObject(objectId) : nullptr;
    TComQIPtr<ITmIfaceEB98CA4F> part(static_cast<IUnknown*>(object));
    if (!part)
        return false;
    const DWORD state = part->flags;
    // The first mask refuses a part whatever else is set. An object outside the specification is
    // refused too, unless the part has kPartShownAnyway: part flags 0x2 let it through, 0x12 do
    // not.
    if ((state & kPartHidden) || ((object->objectFlags() & kObjectOutsideSpecification) && !(state & kPartShownAnyway)))
        return false;
    // Nothing is written to the entry before this point, so a refused object leaves it as it was.
    entry.ObjectId = TRMVariant(objectId);
    TRMVariant value;
    if (PartProperty(part, u"strPartDescription", value) && value.GetType() == TRMVT_TEXT)
        entry.SetField(kSpcFieldMark, value);
    entry.SetField(kSpcFieldName, TRMVariant(part->name));
    entry.SetField(kSpcFieldGost, TRMVariant(part->elementKey));
    entry.SetField(kSpcFieldKod, TRMVariant(0));
    entry.SetField(kSpcFieldParam, TRMVariant(part->getParameterRow(0)));
    // The type is checked as well as the presence, so a mass stored as text is left out of the
    // entry.
    if (PartProperty(part, u"massa", value) && value.GetType() == TRMVT_DOUBLE)
        entry.SetField(kSpcFieldMass, value);
    if (PartProperty(part, u"material", value) && value.GetType() == TRMVT_TEXT)
        entry.SetField(kSpcFieldMaterial, value);
    // The part's own partition wins when it says something; a blank one falls through to the
    // choice by the assembly flag.
    if (PartProperty(part, u"SpecPartition", value) && HasValue(value))
        entry.SetField(kSpcFieldPartition, value);
    else
        entry.SetField(kSpcFieldPartition, TRMVariant((state & kPartFromAssembly) ? kSpcPartitionParts : kSpcPartitionStandardProducts));
    return true;
}

// ---------------------------------------------------------------------------------------------
// CLinkedFileManager

CLinkedFileManager::~CLinkedFileManager() {
    CloseFile();
}

// Answers 0 when the request was met, 1 when nothing had to be done (a path in document mode, or a
// file whose time equals the caller's), and -2 when no document or format could be had. A null
// path means the active document. `time` may be null; otherwise it brings in the time the caller
// last saw and, once a format is found, takes the new one.
INT CLinkedFileManager::OpenFile(LPCWSTR path, ULONGLONG* time, const trmWorkID& formatId, INT useMainFormat) {
    if (!gpTmDocManager)
        return -2;
    INT result = -2;
    ITmDocument* document = nullptr;
    INT openedHere = 0;
    ULONGLONG fileTime = 0;
    TrmStringW absolute;
    if (path) {
        if (IsDocumentSpecificationMode())
            return 1;
        absolute = MakeAbsolutePath(path, GetActiveDocumentPath());
        // The same path, time and a held format settle the matter without touching the disk. A
        // null `time` skips this shortcut and forces a reopening.
        if (!m_path.IsEmpty() && m_path == absolute && time && *time == m_fileTime && m_document && m_format)
            return 0;
        if (!absolute.IsEmpty() && LastWriteTime(absolute, fileTime)) {
            // The file hasn't changed since the caller last read it. Leaving before CloseFile
            // keeps whatever was held until now.
            if (time && *time == fileTime)
                return 1;
            openedHere = gpTmDocManager->openDocument(&document, absolute, 0, 1) == S_OK ? 1 : 0;
        }
    } else {
        document = gpTmDocManager->getActiveDocument();
        // The active document comes without a reference of its own, so one is taken here to match
        // the Release in CloseFile or at the end of this method.
        if (document)
            document->AddRef();
        result = document ? 0 : -2;
    }
    // Runs only after the new document has its reference: the active document may be the one
    // already held, and dropping the old reference first could leave the pointer dangling.
    CloseFile();
    if (!document)
        return -2;
    ITmFormat* format = FindFormat(document, formatId, useMainFormat);
    if (format) {
        // For the active document this is 0, as no file time was read.
        if (time)
            *time = fileTime;
        m_path = absolute;
        m_fileTime = fileTime;
        // The reference obtained above passes to the member, so it isn't released here.
        m_document = document;
        m_format = format;
        // The smart pointer took its own reference in the assignment, so the one from FindFormat
        // has to be given back.
        format->Release();
        m_openedHere = openedHere;
        return 0;
    }
    // In document mode the active document is worth holding even without a format, because
    // GetFileProperty can read from the document itself.
    if (!path && IsDocumentSpecificationMode()) {
        m_document = document;
        m_openedHere = openedHere;
        return 0;
    }
    // A document this call opened has to be closed again, or it would stay open with nobody
    // holding it. The active document just loses the extra reference.
    if (openedHere)
        document->close();
    document->Release();
    // Still 0 for an active document without a format, although nothing is held then; for a file
    // it is -2.
    return result;
}

// Both ways of finding a format give the caller a reference to release. An id that leads to no
// format isn't an error: the search goes on to the main format if that was asked for.
ITmFormat* CLinkedFileManager::FindFormat(ITmDocument* document, const trmWorkID& formatId, INT useMainFormat) {
    if (!formatId.IsNull() && gpTmObjManager) {
        TComQIPtr<ITmFormat> format(static_cast<IUnknown*>(gpTmObjManager->getObject(formatId)));
        if (format) {
            format->AddRef();
            return format;
        }
    }
    return useMainFormat ? GetMainFormat(document, nullptr) : nullptr;
}

INT CLinkedFileManager::LinkFile(TrmStringW& path) {
    // A specification kept in the drawing document takes its records' values from that
    // document: no file is linked, and the person is told so rather than left waiting.
    if (IsDocumentSpecificationMode()) {
        ShowSpcMessage(LoadModuleString(IDS_LINK_FILE_IN_DOCUMENT), 48);
        return 0;
    }
    // Offers a relative link as the start when no path is set yet; a path already there decides
    // for itself in ChooseLinkedFile.
    INT relative = 1;
    if (!ChooseLinkedFile(path, relative))
        return 0;
    // No time is passed, so the chosen file is opened even if it is the one held. A relative path
    // is resolved inside OpenFile against the active document.
    if (OpenFile(path, nullptr, trmWorkID(), 1) >= 0)
        return 1;
    ShowSpcMessage(LoadModuleString(kCantLinkFile), 48);
    return 0;
}

// May be called repeatedly, since the fields are back at their empty state afterwards. Closing is
// reserved for documents OpenFile opened; the user's active document only loses its reference.
void CLinkedFileManager::CloseFile() {
    if (m_openedHere && m_document)
        m_document->close();
    m_openedHere = 0;
    m_path.Empty();
    m_fileTime = 0;
    // The format belongs to the document, so it is let go while the document is still referenced.
    m_format.Release();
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

// Starts an edit on the held format. A missing format is reported as an error, while an edit the
// format refuses is told to the user.
INT CLinkedFileManager::CheckFormat() {
    if (!m_format) {
        NoFormat();
        return 0;
    }
    if (SUCCEEDED(m_format->onEdit(TmGePoint3d(), kEditFormatFlag)))
        return 1;
    ShowSpcMessage(LoadModuleString(kCantViewFile), 48);
    return 0;
}

// Writes to the title block alone: a document held without a format is not touched.
INT CLinkedFileManager::SetMass(double mass) {
    if (!m_format) {
        NoFormat();
        return 0;
    }
    m_format->setProperty(u"Mass", TRMVariant(mass));
    return 1;
}

// A held format hides the document: a key the format lacks is not looked up in the document's
// properties. Answers 1 only for a value that was read and isn't empty.
INT CLinkedFileManager::GetFileProperty(LPCWSTR key, TRMVariant& value) {
    value.SetEmpty();
    HRESULT read = E_FAIL;
    if (m_format) {
        read = m_format->getProperty(key, value);
    } else if (m_document) {
        // The key is wrapped in a string so that the texts are compared and not the pointers.
        if (IsDocumentSpecificationMode() && TrmStringW(key) == u"Assembly Designation") {
            ReadAssemblyDesignation(value);
            // The answer is 0 even when the designation was found, so 0 doesn't mean here that
            // `value` is empty.
            return 0;
        }
        read = m_document->getProperty(key, value, kPropertyScope);
    }
    if (FAILED(read) || value.IsEmpty())
        return 0;
    NormaliseLinkValue(this, value);
    return 1;
}

// Searches by the caption a person sees, where GetFileProperty takes the key. The first field with
// that caption decides: if reading it fails, later fields of the same caption aren't tried. An
// empty value still answers 1.
INT CLinkedFileManager::GetFormatProperty(LPCWSTR caption, TRMVariant& value) {
    value.SetEmpty();
    TrmArray<TrmStringW> keys;
    if (!m_format || FAILED(m_format->getFieldNames(keys)))
        return 0;
    for (INT i = 0; i < keys.GetSize(); ++i) {
        FormatFieldInfo info;
        if (FAILED(m_format->getFieldInfo(keys.GetAt(i), info)) || info.caption != caption)
            continue;
        if (FAILED(m_format->getProperty(keys.GetAt(i), value)))
            return 0;
        NormaliseLinkValue(this, value);
        return 1;
    }
    return 0;
}

// Chooses its source as GetFileProperty does, so names listed here are keys that can be read
// there.
INT CLinkedFileManager::GetPropertyNames(TrmArray<TrmStringW>& names) {
    if (m_format)
        return SUCCEEDED(m_format->getFieldNames(names)) ? 1 : 0;
    return m_document && SUCCEEDED(m_document->getPropertyNames(names, kPropertyScope)) ? 1 : 0;
}

TrmStringW CLinkedFileManager::GetPropertyCaption(LPCWSTR key) {
    FormatFieldInfo info;
    if (!m_format || FAILED(m_format->getFieldInfo(key, info)))
        return TrmStringW();
    return info.caption;
}

INT CLinkedFileManager::CountLeaders() {
    if (!m_document || !gpTmObjManager)
        return 0;
    trmWorkIDArray ids;
    gpTmObjManager->getObjectsByClass(DocViewRequest(kDocViewDrawing, CLSID_SpcLeader), ids);
    return ids.GetSize();
}

// Needs a held format and a format manager, both checked by GetFormatNames. With sheet 2 of 4
// held, the first loop walks to 4 and the second collects 4, 3, 2, 1. The array holds plain
// pointers without references.
TrmArray<ITmFormat*> CLinkedFileManager::FormatsAroundHeld() {
    TrmArray<ITmFormat*> formats;
    ITmFormat* last = m_format.Get();
    // `last` moves only after a successful step, so it doesn't depend on what a failing call
    // leaves in `next`.
    for (ITmFormat* next = last; gpTmFormatManager->getNextFormat(next, m_document, 1) == S_OK && next;)
        last = next;
    for (ITmFormat* format = last; format;) {
        formats.Add(format);
        if (gpTmFormatManager->getPrevFormat(format, m_document, 1) != S_OK)
            break;
    }
    return formats;
}

TrmStringW CLinkedFileManager::GetFormatNames(bool all) {
    if (!m_document || !gpTmFormatManager)
        return TrmStringW();
    TrmArray<ITmFormat*> formats;
    if (all)
        gpTmFormatManager->getAllFormats(formats, m_document, 1, TmFormatListOptions());
    else if (m_format)
        formats = FormatsAroundHeld();
    TrmArray<TrmStringW> seen;
    TrmStringW names;
    for (INT i = 0; i < formats.GetSize(); ++i) {
        TrmStringW name;
        // Sheets of the same format are named once: A3, A4, A3 gives "A3,A4".
        if (FAILED(formats.GetAt(i)->getName(name)) || seen.Contains(name))
            continue;
        seen.Add(name);
        if (!names.IsEmpty())
            names += u",";
        names += name.GetString();
    }
    return names;
}

// With a sheet format held its dialog answers, otherwise the platform's dialog of drafting styles.
INT CLinkedFileManager::CallFormatOrStyle(INT a, INT b, INT c) {
    if (m_format)
        return m_format->editFormat(a, b, c);
    return gpTmStyleManager ? gpTmStyleManager->editStyles(a, b, c) : 0;
}

// A document of this platform keeps no drafting mode of its own: the style manager answers for
// the linked one as for the active one.
INT CLinkedFileManager::GetDraftingMode() {
    return gpTmStyleManager ? gpTmStyleManager->getDraftingMode() : 0;
}

// ---------------------------------------------------------------------------------------------
// CSpcDlgReactor

INT CSpcDlgReactor::PickLeader(CSpecification* specification, INT, TRMVariant& leaderId, INT mode) {
    if (!gpTmObjManager)
        return -1;
    if (mode == 1)
        return PlaceLeaderForRecord(specification, leaderId);
    trmWorkIDArray picked;
    TmSelectFilter filter;
    filter.classId = CLSID_SpcLeader;
    if (FAILED(gpTmObjManager->selectObject(picked, 1, LoadModuleString(kSelectLeader), filter)) || picked.GetSize() == 0)
        return -1;
    leaderId = TRMVariant(picked.GetAt(0));
    return 0;
}

// A new leader placed by the user, or an existing one picked, that gets a record content in
// the specification when it has none yet.
INT CSpcDlgReactor::PlaceLeaderForRecord(CSpecification* specification, TRMVariant& leaderId) {
    const trmWorkID id = PlaceNewLeader();
    if (id.IsNull())
        return -1;
    SpcRecordContent content;
    // A leader that already has a record content is used as it is. Without a specification the
    // leader's id is returned with no content made.
    if (specification && !specification->GetRecordContent(TRMVariant(id), content)) {
        ITmSpcLeader* leader = GetSpcLeader(id);
        const INT synced = leader ? leader->SyncWithSpecification(specification, 1) : 0;
        // GetSpcLeader handed over a reference, which has to go back whether or not the
        // synchronising succeeded.
        if (leader)
            leader->Release();
        if (!synced)
            return -1;
    }
    leaderId = TRMVariant(id);
    return 0;
}

// Steps through the leaders that carry the record, one per call. With leaders A, B and C, a
// current A gives B, B gives C, and C gives A again; an empty or unknown current gives A.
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
        INT position = i + 1;
        specification->GetNextRecordContent(position, content);
        bool candidate = false;
        // One matching item is enough, since a leader may carry several records.
        for (INT k = 0; k < content.Items.GetSize() && !candidate; ++k)
            candidate = specification->GetItemRecordId(content, k) == id;
        if (!candidate)
            continue;
        // The first leader found is kept as the one to wrap round to. It is replaced only by the
        // leader that follows the current one, and the search ends there.
        if (result.IsEmpty() || afterCurrent) {
            result = content.LeaderId;
            if (afterCurrent)
                break;
        }
        afterCurrent = content.LeaderId == current;
    }
    // Becomes empty when no leader carries the record; the view then stays where it is and the
    // answer is still 0.
    current = result;
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    if (!result.IsEmpty() && document)
        document->getActiveView()->zoomToObject(result.ToWorkID(), 0.4);
    return 0;
}

INT CSpcDlgReactor::ApplyToDrawing(CSpecification* specification) {
    if (specification) {
        // The update comes before the storing so that the document receives the refreshed
        // contents.
        specification->UpdateFromDrawing(0);
        specification->StoreInDocument(1);
    }
    if (gpTmObjManager)
        gpTmObjManager->regenAll();
    return -1;
}

// Answers -1 without a specification, -2 when nothing was picked, and 0 once at least one part
// was.
INT CSpcDlgReactor::AddStandardParts(CSpecification* specification, const TRMVariant& leaderId) {
    if (!specification)
        return -1;
    trmWorkIDArray picked;
    TmSelectFilter filter;
    filter.classId = CLSID_TmParametricPart;
    if (gpTmObjManager)
        gpTmObjManager->selectObject(picked, 0, LoadModuleString(kSelectStandardParts), filter);
    for (INT i = 0; i < picked.GetSize(); ++i) {
        SpcLinkEntry entry;
        // The link entry goes into the specification before the leader's item that names it by the
        // same object id.
        if (FillLinkEntryFromPart(entry, picked.GetAt(i)))
            specification->SetLinkEntry(entry);
        specification->AddLeaderItem(entry.ObjectId, leaderId);
    }
    return picked.GetSize() > 0 ? 0 : -2;
}
