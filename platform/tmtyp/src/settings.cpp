// The settings file and its sections.
#include "tmtyp/settings.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "win/eventlog.h"
#include "win/replacefile.h"
#include "win/resource.h"
#include "win/text.h"
#include "windowstate.h"

namespace trm {

namespace {

// Keeps named sections of settings in memory and mirrors them to one UTF-8 text file that several
// sessions may share. Load parses the file line by line through LineReader, and Serialise writes
// the same grammar back through Quote. Writes go through Change, which locks the folder, reads the
// file again, alters one entry and replaces the file. A file that does not parse sets m_refused,
// and from then on changes stay in memory until a later Load clears the flag. SettingsSection
// offers one section of a shared store as integers, strings and window layouts, while a
// process-wide listener hears of saves that failed.
constexpr const char* kHeader = "# TRM settings 1";

// A function-local static is built on first use, so a listener can be set from other static
// initialisers whatever their order.
std::function<void(const std::string&)>& NotKeptListener() {
    static std::function<void(const std::string&)> listener;
    return listener;
}

bool SaidInRussian() {
    return PRIMARYLANGID(UiLanguage()) == LANG_RUSSIAN;
}

// Why the file could not be put in place, in the session's language.
std::string ReplaceFaultWords(const FileReplacement& file) {
    const bool russian = SaidInRussian();
    switch (file.Fault()) {
    case ReplaceFault::DiskFull:
        return russian ? "диск заполнен" : "the disk is full";
    case ReplaceFault::TooLarge:
        return russian ? "файл больше, чем этому сеансу разрешено записать" : "the file is larger than this session may write";
    case ReplaceFault::ReadOnly:
        return russian ? "файл только для чтения" : "the file is read-only";
    case ReplaceFault::FolderDenied:
        return russian ? "в его папку нельзя записывать" : "its folder cannot be written";
    case ReplaceFault::NoFolder:
        return russian ? "его папки нет" : "its folder does not exist";
    default:
        return russian ? "система отказала: " + std::string(std::strerror(file.Error())) : file.Reason();
    }
}

// Reads one line of the settings file: a section head, an entry, or nothing.
class LineReader {
public:
    explicit LineReader(std::string_view line) : m_line(line) {}

    bool AtEnd() {
        SkipBlanks();
        return m_pos == m_line.size();
    }

    bool Take(char c) {
        SkipBlanks();
        if (m_pos == m_line.size() || m_line[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    bool Peek(char c) {
        SkipBlanks();
        return m_pos < m_line.size() && m_line[m_pos] == c;
    }

    // Reads a quoted text and undoes the escapes that Quote writes: the characters "a\"b" give
    // a"b. Going byte by byte is sound in UTF-8, since no byte of a multi-byte character equals a
    // quote or a backslash. An unknown escape or a missing closing quote fails and leaves out
    // unchanged.
    bool Quoted(std::u16string& out) {
        if (!Take('"'))
            return false;
        std::string text;
        while (m_pos < m_line.size()) {
            const char c = m_line[m_pos++];
            if (c == '"') {
                out = FromUtf8(text);
                return true;
            }
            if (c != '\\') {
                text += c;
                continue;
            }
            if (m_pos == m_line.size())
                return false;
            switch (m_line[m_pos++]) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            default: return false;
            }
        }
        return false;
    }

private:
    void SkipBlanks() {
        while (m_pos < m_line.size() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t'))
            ++m_pos;
    }

    // A view of the caller's string, which must stay alive and unchanged while the reader is used;
    // Parse makes a new reader for each line.
    std::string_view m_line;
    std::size_t m_pos = 0;
};

// The inverse of LineReader::Quoted, so the two escape tables must change together. Line breaks
// have to be escaped because Parse splits the file into lines before it looks at quotes.
std::string Quote(std::u16string_view text) {
    std::string out = "\"";
    for (const char c : ToUtf8(text)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// Reads the rest of a list after its opening bracket. The early return accepts [] as an empty
// list; after a comma another text is required, so ["a",] is refused.
bool ReadValues(LineReader& reader, std::vector<std::u16string>& values) {
    if (reader.Take(']'))
        return true;
    do {
        std::u16string value;
        if (!reader.Quoted(value))
            return false;
        values.push_back(std::move(value));
    } while (reader.Take(','));
    return reader.Take(']');
}

// The text of a file; none when there is no such file or it cannot be read.
std::optional<std::string> FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace

// A variable that is set but empty counts as unset. Without a usable HOME the folder is relative
// to the current directory: ./.config/trm.
std::string SettingsFolder() {
    if (const char* folder = std::getenv("TRM_SETTINGS_DIR"); folder && *folder)
        return folder;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/trm";
}

// Starts the store afresh, clearing an earlier refusal, so a repaired file can be loaded again. A
// missing file is a normal start with no settings and gives true; false means that the file was
// refused and m_error says why.
bool SettingsStore::Load(const std::string& folder) {
    m_sections.clear();
    m_error.clear();
    m_refused = false;
    m_path = folder + "/" + kSettingsFileName;
    const std::optional<std::string> text = FileText(m_path);
    if (!text || Parse(*text))
        return true;
    // Parse adds sections as it goes, so a failure at a late line leaves the earlier ones behind;
    // they are dropped here.
    m_sections.clear();
    m_refused = true;
    m_error = "the settings file " + m_path + " is refused: " + m_error +
              "; settings start empty and the file is left as it is";
    return false;
}

// Appends to m_sections and does not clear it, so callers empty it first. On failure it sets
// m_error and leaves what it had read so far, which Load discards and Reread replaces with the
// former sections.
bool SettingsStore::Parse(const std::string& text) {
    // The whole text is checked before it is split, so each quoted part handed to FromUtf8 is
    // valid.
    if (InvalidUtf8At(text) != std::string_view::npos) {
        m_error = "it is not UTF-8 text";
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    Section* section = nullptr;
    while (std::getline(lines, line)) {
        ++number;
        // Files with CR LF line ends are accepted: getline removes only the LF. This must come
        // before the header comparison, which is exact.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1 && line != kHeader) {
            m_error = std::string("line 1 is not \"") + kHeader + "\"";
            return false;
        }
        LineReader reader(line);
        // The header line itself begins with # and is passed over here once it has been checked.
        // Comments and blank lines are not stored, so the next save writes the file without them.
        if (reader.AtEnd() || reader.Peek('#'))
            continue;
        const std::string where = "line " + std::to_string(number);
        if (reader.Take('[')) {
            std::u16string name;
            if (!reader.Quoted(name) || !reader.Take(']') || !reader.AtEnd()) {
                m_error = where + ": a section head is [\"name\"]";
                return false;
            }
            m_sections.push_back({std::move(name), {}});
            // The pointer stays good until the next push_back on m_sections, and it is set anew
            // right after each one.
            section = &m_sections.back();
            continue;
        }
        Entry entry;
        if (!reader.Quoted(entry.key) || !reader.Take('=')) {
            m_error = where + ": an entry is \"key\" = \"value\" or \"key\" = [\"value\", ...]";
            return false;
        }
        entry.isList = reader.Take('[');
        std::u16string value;
        const bool read = entry.isList ? ReadValues(reader, entry.values) : reader.Quoted(value);
        // Nothing may follow the value, not even a comment: "k" = "v" # note is refused.
        if (!read || !reader.AtEnd()) {
            m_error = where + ": the value is not a quoted text or a list of them";
            return false;
        }
        if (!section) {
            m_error = where + ": an entry before the first section";
            return false;
        }
        // A single value is stored as a one-element list. Serialise and Read call front() on
        // entries that are not lists, so these must never be left empty.
        if (!entry.isList)
            entry.values.push_back(std::move(value));
        section->entries.push_back(std::move(entry));
    }
    // Only a file of zero bytes gets here without a line read. It is refused, whereas a missing
    // file is accepted, and a file holding just the header is valid.
    if (number == 0) {
        m_error = "the file is empty";
        return false;
    }
    return true;
}

std::string SettingsStore::Serialise() const {
    std::string text = std::string(kHeader) + "\n";
    for (const Section& section : m_sections) {
        text += "\n[" + Quote(section.name) + "]\n";
        for (const Entry& entry : section.entries) {
            text += Quote(entry.key) + " = ";
            if (!entry.isList) {
                text += Quote(entry.values.front()) + "\n";
                continue;
            }
            text += "[";
            for (std::size_t i = 0; i < entry.values.size(); ++i)
                text += (i ? ", " : "") + Quote(entry.values[i]);
            text += "]\n";
        }
    }
    return text;
}

namespace {

// Two sessions on one settings folder take turns at its file: the lock of the folder is held from
// reading what the file holds now to renaming the file written over it.
class FolderLock {
public:
    // The folder is locked and not the file, because each save renames a new file into place and a
    // lock on the old one would no longer guard the name. O_CLOEXEC keeps a started program from
    // inheriting the descriptor and with it the lock. The loop repeats a wait that a signal
    // interrupted.
    explicit FolderLock(const std::string& folder) : m_descriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        while (m_descriptor >= 0 && flock(m_descriptor, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (m_descriptor >= 0)
            close(m_descriptor);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_descriptor;
};

}  // namespace

// A change is made over what the file holds now, not over what this session read at its start:
// every key another session wrote meanwhile stays, and this session sees it from then on.
void SettingsStore::Change(std::u16string_view section, std::u16string_view key, const std::function<void(Entry&)>& change) {
    // With no path set by Load, or with a refused file, the change is made in memory only and the
    // disk is not touched.
    if (m_refused || m_path.empty()) {
        change(Obtain(section, key));
        return;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::path(m_path).parent_path();
    // The folder must exist before FolderLock can open it, so on a first run it is made here.
    fs::create_directories(folder, error);
    const FolderLock lock(folder.string());
    if (!Reread()) {
        change(Obtain(section, key));
        return;
    }
    // Obtain comes after Reread, which replaces m_sections and would leave an earlier reference
    // dangling. For the same reason the section and key views must not point into the store's own
    // sections.
    change(Obtain(section, key));
    std::string reason;
    if (!Save(reason))
        TellNotKept(section, key, reason);
}

bool SettingsStore::Reread() {
    // A file removed meanwhile holds nothing: what follows starts it anew.
    const std::optional<std::string> now = FileText(m_path);
    // Parse needs an empty m_sections to append to; the former content is set aside so that it can
    // be put back if the file turns out damaged.
    std::vector<Section> held = std::exchange(m_sections, {});
    if (!now || Parse(*now))
        return true;
    // Damaged by another program meanwhile: it is left as it is, as one found so at the start.
    LogEvent("context", "the settings file " + m_path + " is not written: " + m_error);
    m_sections = std::move(held);
    m_refused = true;
    return false;
}

// Takes in what other sessions have written, without writing anything. The result of Reread needs
// no check: on damage it has already restored the former sections and set m_refused.
void SettingsStore::Refresh() {
    if (m_refused || m_path.empty())
        return;
    const FolderLock lock(std::filesystem::path(m_path).parent_path().string());
    Reread();
}

// The file is replaced whole or not at all: a full disk leaves it as it was, and no cut copy
// beside it.
bool SettingsStore::Save(std::string& reason) {
    const std::string text = Serialise();
    FileReplacement file;
    if (file.Begin(m_path) && file.Write(text.data(), text.size()) && file.Commit())
        return true;
    LogEvent("context", "the settings file " + m_path + " cannot be written: " + file.Reason());
    reason = ReplaceFaultWords(file);
    return false;
}

// The change is held in this session, but the next one will not find it: the person is told
// what was lost and why.
void SettingsStore::TellNotKept(std::u16string_view section, std::u16string_view key, const std::string& reason) const {
    if (!NotKeptListener())
        return;
    const std::string value = "\"" + ToUtf8(std::u16string(key)) + "\"";
    const std::string group = "\"" + ToUtf8(std::u16string(section)) + "\"";
    NotKeptListener()(SaidInRussian() ? "не удалось записать файл настроек " + m_path + " (" + reason + "): значение " + value +
                                      " раздела " + group + " не сохранено"
                                : "the settings file " + m_path + " could not be written (" + reason + "): the value " +
                                      value + " of the section " + group + " is not kept");
}

const SettingsStore::Entry* SettingsStore::Find(std::u16string_view section, std::u16string_view key) const {
    for (const Section& s : m_sections) {
        if (s.name != section)
            continue;
        for (const Entry& entry : s.entries)
            if (entry.key == key)
                return &entry;
    }
    return nullptr;
}

// Returns the entry for the key, making the section and the entry when they are absent. A new
// entry has no values and is not a list, so the change that receives it must give it a value or
// mark it as a list.
SettingsStore::Entry& SettingsStore::Obtain(std::u16string_view section, std::u16string_view key) {
    Section* found = nullptr;
    for (Section& s : m_sections)
        if (s.name == section)
            found = &s;
    if (!found) {
        m_sections.push_back({std::u16string(section), {}});
        found = &m_sections.back();
    }
    for (Entry& entry : found->entries)
        if (entry.key == key)
            return entry;
    found->entries.push_back({std::u16string(key), false, {}});
    return found->entries.back();
}

// A list under the key counts as absent, and value is then left as it was.
bool SettingsStore::Read(std::u16string_view section, std::u16string_view key, std::u16string& value) const {
    const Entry* entry = Find(section, key);
    if (!entry || entry->isList)
        return false;
    value = entry->values.front();
    return true;
}

void SettingsStore::Write(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    // Capturing the view is enough, because Change runs the function before it returns.
    Change(section, key, [value](Entry& entry) {
        entry.isList = false;
        entry.values.assign(1, std::u16string(value));
    });
}

std::vector<std::u16string> SettingsStore::ReadList(std::u16string_view section, std::u16string_view key) const {
    const Entry* entry = Find(section, key);
    return entry && entry->isList ? entry->values : std::vector<std::u16string>();
}

// Puts the value at the front, so the list runs from newest to oldest. With a, b, c stored, unique
// set and a limit of 3, adding c gives c, a, b; adding d then gives d, c, a. A limit of zero or
// less means no limit, and a single value stored under the key is discarded first.
void SettingsStore::AddToList(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                              bool unique, int limit) {
    Change(section, key, [value, unique, limit](Entry& entry) {
        if (!entry.isList)
            entry.values.clear();
        entry.isList = true;
        // Equal values are erased before the insertion; the other way round the new one would go
        // too.
        if (unique)
            std::erase(entry.values, value);
        entry.values.insert(entry.values.begin(), std::u16string(value));
        if (limit > 0 && entry.values.size() > static_cast<std::size_t>(limit))
            entry.values.resize(limit);
    });
}

// The entry stays as an empty list, written as "key" = [], which ReadValues reads back.
void SettingsStore::ClearList(std::u16string_view section, std::u16string_view key) {
    Change(section, key, [](Entry& entry) {
        entry.isList = true;
        entry.values.clear();
    });
}

namespace {

// Integers are kept as their decimal text; anything else under the key is not an integer.
bool ParseInt(std::u16string_view text, INT& value) {
    const std::string narrow = ToUtf8(text);
    // For an empty text strtoll would stop at once on the terminator, which the check below would
    // take for a complete number, 0.
    if (narrow.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would
    // spoil the test.
    errno = 0;
    const long long parsed = std::strtoll(narrow.c_str(), &end, 10);
    // Trailing characters are refused, as in 12x. The range test is needed because long long is
    // wider than INT: 2147483648 parses without error but does not fit.
    if (*end != '\0' || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<INT>(parsed);
    return true;
}

class SettingsSection final : public ITmSettingsSection {
public:
    SettingsSection(std::shared_ptr<SettingsStore> store, std::u16string name)
        : m_store(std::move(store)), m_name(std::move(name)) {}

    BOOL restoreWindowPlacement(LPCWSTR key, HWND window) override {
        return RestoreLayout(key, window, ApplyWindowPlacement);
    }

    BOOL saveWindowPlacement(LPCWSTR key, HWND window) override {
        return SaveLayout(key, window, ReadWindowPlacement);
    }

    BOOL restoreListLayout(LPCWSTR key, HWND list) override { return RestoreLayout(key, list, ApplyListLayout); }

    BOOL saveListLayout(LPCWSTR key, HWND list) override { return SaveLayout(key, list, ReadListLayout); }

    BOOL readInt(LPCWSTR key, INT& value) override {
        std::u16string text;
        return m_store->Read(m_name, View(key), text) && ParseInt(text, value);
    }

    // TRUE does not tell whether the file was written; a failed save is reported through the
    // listener.
    BOOL writeInt(LPCWSTR key, INT value) override {
        m_store->Write(m_name, View(key), FromUtf8(std::to_string(value)));
        return TRUE;
    }

    BOOL readString(LPCWSTR key, TrmStringW& value) override {
        std::u16string text;
        if (!m_store->Read(m_name, View(key), text))
            return FALSE;
        value = text.c_str();
        return TRUE;
    }

    BOOL writeString(LPCWSTR key, LPCWSTR value) override {
        m_store->Write(m_name, View(key), View(value));
        return TRUE;
    }

private:
    // A window layout is kept as the text its reader gives and its applier takes.
    BOOL RestoreLayout(LPCWSTR key, HWND window, bool (*apply)(HWND, const std::u16string&)) {
        std::u16string text;
        // With no stored text the applier is not called, so the window keeps its present layout.
        return m_store->Read(m_name, View(key), text) && apply(window, text);
    }

    BOOL SaveLayout(LPCWSTR key, HWND window, bool (*read)(HWND, std::u16string&)) {
        std::u16string text;
        // When the layout cannot be read, the text stored earlier is kept.
        if (!read(window, text))
            return FALSE;
        m_store->Write(m_name, View(key), text);
        return TRUE;
    }

    // Shared with other sections, so a change made through one is seen by all on the same store.
    std::shared_ptr<SettingsStore> m_store;
    std::u16string m_name;
};

}  // namespace

ITmSettingsSection* NewSettingsSection(std::shared_ptr<SettingsStore> store, std::u16string name) {
    return new SettingsSection(std::move(store), std::move(name));
}

// Replaces the listener for the whole process; an empty function turns the messages off. It is
// called while Change still holds the folder lock, so it must not write or refresh settings
// itself: that would wait for the same lock.
void SetSettingsNotKeptListener(std::function<void(const std::string&)> listener) {
    NotKeptListener() = std::move(listener);
}

}  // namespace trm
