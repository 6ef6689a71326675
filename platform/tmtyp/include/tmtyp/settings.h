// The platform's settings: named sections of values and value lists, kept in one settings file
// in the folder TRM_SETTINGS_DIR names (the user's ~/.config/trm when it is unset).
//
// The file is UTF-8 text a person may edit:
//   # TRM settings 1
//   ["Involca.dll"]
//   "CalculatorDebugMode" = "0"
//   "NameДокументация" = ["newest", "older"]
// Texts are quoted with the escapes \" \\ \n \r \t; blank lines and lines starting with '#'
// are ignored. A file that does not read this way is refused whole: the settings start empty,
// the reason is reported, and the file is never written over, so that nothing in it is lost.
// Every change is written to the file at once (through a temporary file and a rename), over
// what the file holds then: two sessions sharing the folder keep each other's keys. A change the
// write could not keep is told (see SetSettingsNotKeptListener).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tmtyp/objbase.h"
#include "utb/trmstring.h"
#include "win/types.h"

// One section of the settings, as ITmContext::getSettingsSection hands it out: a counted
// platform object (slots of ITObject first) whose one reference goes to the caller.
class ITmSettingsSection : public ITObject {
public:
    // Window placement (the window's rectangle and show state) under `key`; FALSE when nothing
    // is stored or the window cannot take or give it.
    virtual BOOL restoreWindowPlacement(LPCWSTR key, HWND window) = 0;
    virtual BOOL saveWindowPlacement(LPCWSTR key, HWND window) = 0;
    // Column widths of a list control under `key`.
    virtual BOOL restoreListLayout(LPCWSTR key, HWND list) = 0;
    virtual BOOL saveListLayout(LPCWSTR key, HWND list) = 0;
    // FALSE when the key is absent or does not hold an integer; `value` is then left alone.
    virtual BOOL readInt(LPCWSTR key, INT& value) = 0;
    virtual BOOL writeInt(LPCWSTR key, INT value) = 0;
    // FALSE when the key is absent; `value` is then left alone.
    virtual BOOL readString(LPCWSTR key, TrmStringW& value) = 0;
    virtual BOOL writeString(LPCWSTR key, LPCWSTR value) = 0;
};

// The value lists of the settings as an object of the object manager: created by class id
// CLSID_TmValueListStore (a new object per access) and queried for the interface of the same id.
inline constexpr CLSID CLSID_TmValueListStore = {
    0x3C20CAB2, 0x5FEA, 0x4B89, {0xB8, 0x1D, 0x87, 0xD3, 0x31, 0xDF, 0x82, 0x3E}};

struct ITmValueListStore : virtual IUnknown {
    static constexpr IID kIid = CLSID_TmValueListStore;
    // Selects the list of `key` in `section`; 0, or E_INVALIDARG for a missing name.
    virtual HRESULT openKey(LPCWSTR section, LPCWSTR key) = 0;
    // Puts the value first in the selected list; E_FAIL when no list is selected.
    virtual HRESULT addValue(LPCWSTR text, INT reserved) = 0;
    // The selected list, the last added first; at most `count` values (-1: all).
    virtual HRESULT readValues(TrmArray<TrmStringW>& values, INT count, INT reserved) = 0;
    virtual HRESULT clearValues(INT reserved) = 0;

protected:
    ~ITmValueListStore() = default;
};

namespace trm {

// The contents of one settings file. Not shared between threads.
class SettingsStore {
public:
    // Reads the file in `folder`; a missing file is an empty store. On a fault answers false,
    // keeps the store empty, remembers the reason (Error) and will not write the file.
    bool Load(const std::string& folder);
    const std::string& Error() const { return m_error; }
    const std::string& Path() const { return m_path; }

    bool Read(std::u16string_view section, std::u16string_view key, std::u16string& value) const;
    void Write(std::u16string_view section, std::u16string_view key, std::u16string_view value);

    // A value list, the newest value first; empty when absent.
    std::vector<std::u16string> ReadList(std::u16string_view section, std::u16string_view key) const;
    // Reads again what the file holds now, which another session may have changed since this
    // one read it; a file damaged meanwhile is left as it is, and this session's values stay.
    void Refresh();
    // Puts `value` first. With `unique`, an equal older value is dropped; a positive `limit`
    // then cuts the list to that many values.
    void AddToList(std::u16string_view section, std::u16string_view key, std::u16string_view value, bool unique,
                   int limit);
    void ClearList(std::u16string_view section, std::u16string_view key);

private:
    struct Entry {
        std::u16string key;
        bool isList = false;
        std::vector<std::u16string> values;  // one for a plain value
    };
    struct Section {
        std::u16string name;
        std::vector<Entry> entries;
    };

    const Entry* Find(std::u16string_view section, std::u16string_view key) const;
    Entry& Obtain(std::u16string_view section, std::u16string_view key);
    bool Parse(const std::string& text);
    // Reads the file again, the folder's lock held by the caller: false when it is damaged.
    bool Reread();
    std::string Serialise() const;
    // Makes one change to the entry of `key` and writes the file (see the .cpp).
    void Change(std::u16string_view section, std::u16string_view key, const std::function<void(Entry&)>& change);
    // False when the file was not written, with the reason in the session's language.
    bool Save(std::string& reason);
    void TellNotKept(std::u16string_view section, std::u16string_view key, const std::string& reason) const;

    std::vector<Section> m_sections;  // in the order they were made, as the file keeps them
    std::string m_path;
    std::string m_error;
    bool m_refused = false;
};

// The folder of the settings file: TRM_SETTINGS_DIR, else ~/.config/trm.
std::string SettingsFolder();
// The file name inside that folder.
constexpr const char* kSettingsFileName = "settings.trm";

// Told of each change a failed write of the settings file did not keep, in words that name the
// value, the file and why (the session's language); the host says it. None by default.
void SetSettingsNotKeptListener(std::function<void(const std::string&)> listener);

// The store of the host context, read from the settings file on first use after each reset.
std::shared_ptr<SettingsStore> PlatformSettings();

// A section object over a store; the store lives as long as any section of it.
ITmSettingsSection* NewSettingsSection(std::shared_ptr<SettingsStore> store, std::u16string name);

}  // namespace trm
