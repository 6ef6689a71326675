// Open and save file dialogs, answered by the user driver.
#include <filesystem>
#include <string>
#include <string_view>

#include "win/commdlg.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/userdriver.h"

namespace {

// Ask clears this before anything else, and CommDlgExtendedError hands it out. After a FALSE
// result, zero means the answer was cancelled or not accepted; a non-zero code means a structure
// too small or missing, or a file buffer that could not hold the path.
DWORD gLastError = 0;

// "Text files\0*.txt\0All\0*.*\0\0" as the driver shows it: "Text files|*.txt|All|*.*".
std::u16string FilterText(LPCWSTR filter) {
    std::u16string text;
    // Each step passes one string and its terminator. The empty string that closes the list stops
    // the walk, so the filter must end with two zeros; a null filter gives an empty text.
    for (const WCHAR* p = filter; p && *p; p += trm::StrLen(p) + 1) {
        if (!text.empty())
            text += u'|';
        text += trm::View(p);
    }
    return text;
}

// The dialogs' own words, in the session's language.
std::u16string_view Said(std::u16string_view english, std::u16string_view russian) {
    return trm::UiLanguage() == 0x0419 ? russian : english;
}

// The error_code overload answers false for a path that is missing or cannot be read, where the
// other overload would throw.
bool NamesFolder(const std::u16string& path) {
    std::error_code error;
    return std::filesystem::is_directory(trm::ToPosixPath(path), error);
}

// No extension makes a file name of an empty name or of a folder: "dir\" stays a folder, which
// the caller refuses, and does not become the hidden file "dir\.dbf".
std::u16string WithExtension(std::u16string path, LPCWSTR extension) {
    if (!extension || !*extension || path.empty() || path.back() == u'\\' || path.back() == u'/' || NamesFolder(path))
        return path;
    const std::size_t name = path.find_last_of(u"\\/");
    const std::size_t dot = path.find_last_of(u'.');
    // A dot counts as an extension only after the last separator: with "dbf", "a.b\data" becomes
    // "a.b\data.dbf", while "a.b\data.txt" stays as it is.
    if (dot != std::u16string::npos && (name == std::u16string::npos || dot > name))
        return path;
    return path + u"." + std::u16string(trm::View(extension));
}

bool Exists(const std::u16string& path) {
    std::error_code error;
    return std::filesystem::exists(trm::ToPosixPath(path), error);
}

bool Fill(LPOPENFILENAMEW ofn, const std::u16string& path) {
    if (!ofn->lpstrFile || path.size() + 1 > ofn->nMaxFile) {
        gLastError = FNERR_BUFFERTOOSMALL;
        // A buffer too small gets the size it needs, terminator included, in its first character:
        // a path of 300 characters reports 301.
        if (ofn->lpstrFile && ofn->nMaxFile >= 2)
            *reinterpret_cast<WORD*>(ofn->lpstrFile) = static_cast<WORD>(path.size() + 1);
        return false;
    }
    std::copy(path.begin(), path.end(), ofn->lpstrFile);
    ofn->lpstrFile[path.size()] = 0;
    const std::size_t name = path.find_last_of(u"\\/");
    // For "C:\dir\a.txt" the last separator is at 6, so the name starts at 7; the dot at 8 puts
    // the extension at 9. A dot inside a folder's name lies before the offset and is passed over.
    const std::size_t offset = name == std::u16string::npos ? 0 : name + 1;
    const std::size_t dot = path.find_last_of(u'.');
    ofn->nFileOffset = static_cast<WORD>(offset);
    ofn->nFileExtension = static_cast<WORD>(dot != std::u16string::npos && dot >= offset ? dot + 1 : path.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        // The title is cut to leave room for its terminator, and a cut title does not fail the
        // call.
        const std::u16string title = path.substr(offset, ofn->nMaxFileTitle - 1);
        std::copy(title.begin(), title.end(), ofn->lpstrFileTitle);
        ofn->lpstrFileTitle[title.size()] = 0;
    }
    return true;
}

BOOL Ask(LPOPENFILENAMEW ofn, bool save) {
    gLastError = 0;
    // The least size accepted is the structure without its last pointer and two DWORDs, so a
    // caller using that shorter layout is served too.
    if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEW) - sizeof(void*) - 2 * sizeof(DWORD)) {
        gLastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    trm::FileDialogWait wait;
    wait.save = save;
    wait.title = ofn->lpstrTitle ? std::u16string(trm::View(ofn->lpstrTitle))
                                 : std::u16string(save ? Said(u"Save As", u"Сохранить как") : Said(u"Open", u"Открыть"));
    wait.filter = FilterText(ofn->lpstrFilter);
    wait.defaultName = ofn->lpstrFile ? std::u16string(trm::View(ofn->lpstrFile)) : std::u16string();
    trm::IUserDriver& driver = trm::GetUserDriver();
    // A name refused at the overwrite question is asked again, a few times at most.
    for (int round = 0; round < 8; ++round) {
        const std::optional<std::u16string> answer = driver.FileDialog(wait);
        if (!answer) {
            trm::LogEvent("filedialog", trm::DescribeWait(wait) + " -> cancel");
            return FALSE;
        }
        // The extension is added before the file is looked for, so the overwrite question names
        // the file that would really be written.
        const std::u16string path = save ? WithExtension(*answer, ofn->lpstrDefExt) : *answer;
        if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
            driver.ReportFailure("the " + trm::DescribeWait(wait) + " was answered with \"" + trm::ToUtf8(path) +
                                 "\", which does not exist");
            return FALSE;
        }
        if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && Exists(path)) {
            const std::u16string question =
                path + std::u16string(Said(u" already exists.\nDo you want to replace it?",
                                           u" уже существует.\nВы хотите заменить его?"));
            // Any answer but Yes asks for a name again; after eight such rounds the loop ends in a
            // reported failure.
            if (trm::ShowMessageBox(ofn->hwndOwner, question, wait.title.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES)
                continue;
        }
        trm::LogEvent("filedialog", trm::DescribeWait(wait) + " -> \"" + trm::ToUtf8(path) + "\"");
        return Fill(ofn, path) ? TRUE : FALSE;
    }
    driver.ReportFailure("the " + trm::DescribeWait(wait) + " kept naming files that are not to be replaced");
    return FALSE;
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) {
    return Ask(ofn, false);
}

BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) {
    return Ask(ofn, true);
}

DWORD CommDlgExtendedError() {
    return gLastError;
}
