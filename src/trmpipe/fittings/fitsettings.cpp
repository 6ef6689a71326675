// The route display settings reloaded from the platform's default parameters, the numbered file
// names of bend sub-assemblies, and the frame, edge and list-cell routines of the dialogs.
#include "fitsettings.h"

#include "route/pipeoptions.h"
#include "tmtyp/document.h"
#include "win/commctrl.h"
#include "win/errors.h"
#include "win/files.h"

namespace {

// The order in which the integer settings are read.
constexpr INT kDisplayReadOrder[kRouteDisplayCount] = {16010, 16011, 16013, 16012, 16014, 16015,
                                                       16016, 16017, 16020, 16018, 16019, kOptRouteTextHeight};
constexpr INT kMaxNumberedFiles = 999;

// The folder part of a document path; false for a path that names no folder, which would
// otherwise become a folder named after the document itself.
bool DocumentFolder(const TrmStringW& path, TrmStringW& folder) {
    const INT length = path.GetLength();
    INT cut = length - 1;
    while (cut > 0 && path.GetString()[cut] != u'\\')
        --cut;
    if (cut <= 0)
        return false;
    folder = path;
    folder.GetBuffer(length);
    folder.ReleaseBuffer(cut);
    return true;
}

// A sub-folder name from the settings must stay below the document folder.
bool IsSafeSubFolder(const TrmStringW& name) {
    for (const TrmStringW& part : name.Split(u"\\/"))
        if (part == u"..")
            return false;
    return true;
}

// A name is free only when nothing is there. A file that exists but cannot be opened (no
// permission, locked) is taken: writing over it would lose its content.
bool IsNameFree(const TrmStringW& path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool SubAssemblyFolder(TrmStringW& folder) {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    if (!document)
        return false;
    TrmStringW path, documentFolder;
    if (FAILED(document->getPath(path)) || !DocumentFolder(path, documentFolder))
        return false;
    TRMVariant value;
    DefParamGetValue(kSubAssemblyFolderParam, value);
    const TrmStringW subFolder = value.ToText();
    if (!IsSafeSubFolder(subFolder))
        return false;
    folder.Format(u"%s\\%s", documentFolder.GetString(), subFolder.GetString());
    CreateDirectoryW(folder, nullptr);
    return true;
}

}  // namespace

bool ReloadRouteSettings() {
    bool changed = false;
    for (const INT id : kDisplayReadOrder) {
        TRMVariant value;
        if (DefParamGetValue(id, value) != 0)
            continue;
        INT& slot = gRouteDisplay.values[RouteDisplaySettings::SlotOf(id)];
        changed = changed || slot != value.ToInt();
        slot = value.ToInt();
    }
    TRMVariant step, snapping;
    if (DefParamGetValue(kOptRouteLengthStep, step) == 0)
        gPipeOptions.routeLengthStep = step.ToDouble();
    if (DefParamGetValue(kOptRouteLengthStepOn, snapping) == 0)
        gPipeOptions.routeLengthStepOn = snapping.ToBool();
    return changed;
}

bool MakeNumberedFileName(const WCHAR* base, const WCHAR* extension, TrmStringW& name) {
    name.Empty();
    TrmStringW folder;
    if (!SubAssemblyFolder(folder)) {
        TrmTraceW(u"ERRBREAK : ", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
        return false;
    }
    for (INT i = 1; i <= kMaxNumberedFiles; ++i) {
        TrmStringW candidate, path;
        candidate.Format(u"%s_%03d.%s", base, i, extension);
        path.Format(u"%s\\%s", folder.GetString(), candidate.GetString());
        if (IsNameFree(path)) {
            name = candidate;
            break;
        }
    }
    return !name.IsEmpty();
}

INT DrawFrameRect(HDC dc, const RECT& rect, HPEN pen) {
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, rect.left, rect.top, nullptr);
    LineTo(dc, rect.right, rect.top);
    LineTo(dc, rect.right, rect.bottom);
    LineTo(dc, rect.left, rect.bottom);
    LineTo(dc, rect.left, rect.top);
    SelectObject(dc, old);
    return 0;
}

INT DrawEdgeRect(HDC dc, bool sunken, const RECT& rect) {
    const DWORD shadow = GetSysColor(COLOR_BTNSHADOW), highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    HPEN first = CreatePen(PS_SOLID, 1, sunken ? shadow : highlight);
    HPEN second = CreatePen(PS_SOLID, 1, sunken ? highlight : shadow);
    HGDIOBJ old = SelectObject(dc, first);
    MoveToEx(dc, rect.left + 1, rect.bottom - 1, nullptr);
    LineTo(dc, rect.left + 1, rect.top + 1);
    LineTo(dc, rect.right - 1, rect.top + 1);
    SelectObject(dc, second);
    LineTo(dc, rect.right - 1, rect.bottom - 1);
    LineTo(dc, rect.left + 1, rect.bottom - 1);
    SelectObject(dc, old);
    DeleteObject(first);
    DeleteObject(second);
    return 0;
}

bool GetListCellRect(HWND list, INT row, INT column, RECT* out) {
    out->top = column;
    out->left = row == 0 ? LVIR_LABEL : LVIR_BOUNDS;
    return SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(out)) != 0;
}
