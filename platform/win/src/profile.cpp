/*
 * Answers each call straight from an INI file, with no state kept in between. The file is loaded
 * whole: its bytes are decoded to UTF-16 and split into lines, and its encoding and newline are
 * remembered in an IniFile. Lookups walk those lines to a section header and then to a key line
 * below it, and the result is copied to the caller's buffer or parsed as a number. A write changes
 * the lines in memory and saves the whole file in its remembered form, so lines it does not touch,
 * comments included, keep their text and order.
 */
#include "win/profile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "win/debug.h"
#include "win/files.h"
#include "win/strings.h"
#include "win/text.h"
#include "filepath.h"

namespace {

enum class Encoding { Utf8, Utf8WithMark, Utf16, Ansi };

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kUtf16Mark[] = "\xFF\xFE";

// Lines are held without terminators, and Save adds `newline` to each. The initial values are what
// a file created by a write gets.
struct IniFile {
    std::vector<std::u16string> lines;
    Encoding encoding = Encoding::Utf8;
    std::u16string newline = u"\r\n";
};

// ---- file form ----

std::u16string DecodeUtf16(std::string_view bytes) {
    std::u16string text;
    // Units are read low byte first, and a lone byte at the end is dropped because the loop needs
    // both halves. The casts through unsigned char keep a byte above 0x7F from being sign-extended
    // into the other half.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

std::u16string Decode(std::string_view bytes, Encoding& encoding) {
    if (bytes.starts_with(kUtf16Mark)) {
        encoding = Encoding::Utf16;
        return DecodeUtf16(bytes.substr(2));
    }
    if (bytes.starts_with(kUtf8Mark)) {
        encoding = Encoding::Utf8WithMark;
        return trm::FromUtf8(bytes.substr(3));
    }
    std::u16string text = trm::FromUtf8(bytes);
    // Bytes without a mark count as UTF-8 only if they survive a decode and encode unchanged. A
    // lone 0xE9 does not come back the same, so such text falls through to the ANSI code page.
    // Pure ASCII passes as UTF-8.
    if (trm::ToUtf8(text) == bytes) {
        encoding = Encoding::Utf8;
        return text;
    }
    encoding = Encoding::Ansi;
    return trm::FromCodePage(CP_ACP, bytes);
}

std::string Encode(const std::u16string& text, Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf16: {
        std::string bytes = kUtf16Mark;
        for (char16_t unit : text) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        return bytes;
    }
    case Encoding::Utf8WithMark:
        return kUtf8Mark + trm::ToUtf8(text);
    case Encoding::Ansi:
        return trm::ToCodePage(CP_ACP, text);
    default:
        return trm::ToUtf8(text);
    }
}

std::optional<IniFile> Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    IniFile file;
    const std::u16string text = Decode(bytes, file.encoding);
    // LF is chosen only when the file has line feeds and none of them follows a carriage return. A
    // file that mixes both forms is therefore saved with CRLF throughout.
    if (text.find(u'\n') != std::u16string::npos && text.find(u"\r\n") == std::u16string::npos)
        file.newline = u"\n";
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        file.lines.push_back(std::move(line));
        start = end + 1;
    }
    return file;
}

bool Save(const std::string& path, const IniFile& file) {
    std::u16string text;
    for (const auto& line : file.lines)
        text += line + file.newline;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = Encode(text, file.encoding);
    return out && out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush();
}

// ---- lines ----

std::u16string_view Trim(std::u16string_view text) {
    constexpr std::u16string_view kBlanks = u" \t\r";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::u16string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Answers the trimmed name in the brackets, or nothing for a line that is not a header: "[ Main ]
// x" gives "Main". With no closing bracket, find answers npos, and the count of npos - 1 takes the
// rest of the line as the name.
std::optional<std::u16string_view> SectionOf(std::u16string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != u'[')
        return std::nullopt;
    return Trim(line.substr(1, line.find(u']') - 1));
}

// A line without an equals sign still counts as a key, with an empty value.
bool IsKeyLine(std::u16string_view line) {
    line = Trim(line);
    return !line.empty() && line.front() != u';' && line.front() != u'[';
}

std::u16string_view KeyOf(std::u16string_view line) {
    return Trim(line.substr(0, line.find(u'=')));
}

std::u16string ValueOf(std::u16string_view line) {
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos)
        return {};
    std::u16string_view value = Trim(line.substr(equals + 1));
    // One pair of matching quotes is taken off, so blanks inside them survive the trim. The size
    // test keeps a lone quote mark from being taken as both ends of a pair.
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
    return std::u16string(quoted ? value.substr(1, value.size() - 2) : value);
}

// lstrcmpiW ignores case but needs terminated strings, which a view into a line is not, hence the
// copies.
bool SameName(std::u16string_view a, std::u16string_view b) {
    return lstrcmpiW(std::u16string(a).c_str(), std::u16string(b).c_str()) == 0;
}

// The first matching header wins; a later section of the same name is not reached through this
// lookup.
std::optional<std::size_t> FindSection(const IniFile& file, std::u16string_view name) {
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
        auto section = SectionOf(file.lines[i]);
        if (section && SameName(*section, name))
            return i;
    }
    return std::nullopt;
}

// The line after the last line of the section whose header is at `header`.
std::size_t SectionEnd(const IniFile& file, std::size_t header) {
    std::size_t end = header + 1;
    while (end < file.lines.size() && !SectionOf(file.lines[end]))
        ++end;
    return end;
}

std::optional<std::size_t> FindKey(const IniFile& file, std::size_t header, std::u16string_view key) {
    for (std::size_t i = header + 1; i < SectionEnd(file, header); ++i) {
        if (IsKeyLine(file.lines[i]) && SameName(KeyOf(file.lines[i]), key))
            return i;
    }
    return std::nullopt;
}

// A missing file, section or key gives nothing, while a key with no value gives an empty string.
// GetPrivateProfileStringW relies on the difference: only the former brings in the default.
std::optional<std::u16string> ReadValue(const std::optional<IniFile>& file, LPCWSTR section, LPCWSTR key) {
    if (!file)
        return std::nullopt;
    auto header = FindSection(*file, trm::View(section));
    auto line = header ? FindKey(*file, *header, trm::View(key)) : std::nullopt;
    if (!line)
        return std::nullopt;
    return ValueOf(file->lines[*line]);
}

std::u16string SectionNames(const IniFile& file) {
    std::u16string names;
    for (const auto& line : file.lines) {
        if (auto section = SectionOf(line))
            names.append(*section).push_back(u'\0');
    }
    return names;
}

std::u16string KeyNames(const IniFile& file, std::u16string_view section) {
    std::u16string names;
    auto header = FindSection(file, section);
    if (!header)
        return names;
    for (std::size_t i = *header + 1; i < SectionEnd(file, *header); ++i) {
        if (IsKeyLine(file.lines[i]))
            names.append(KeyOf(file.lines[i])).push_back(u'\0');
    }
    return names;
}

// ---- results ----

DWORD DeliverText(std::u16string_view text, LPWSTR out, DWORD size) {
    // `size` counts the terminator and must be at least 1, or size - 1 would wrap. Five characters
    // for a buffer of 4 are cut to three plus the terminator, and 3 is returned.
    const std::size_t count = std::min<std::size_t>(text.size(), size - 1);
    std::copy_n(text.data(), count, out);
    out[count] = u'\0';
    return static_cast<DWORD>(count);
}

// A list of terminated names with a closing terminator; a list that does not fit is cut and
// still closed, and answers size - 2 as Windows does.
DWORD DeliverList(const std::u16string& names, LPWSTR out, DWORD size) {
    if (size < 2) {
        out[0] = u'\0';
        return 0;
    }
    // Each name already carries its terminator, so only the closing one is added: "a" and "b" make
    // 4 units and need a size of 5. With a size of 4 the first two units are copied, two
    // terminators follow, and the answer is 2.
    if (names.size() + 1 <= size) {
        std::copy(names.begin(), names.end(), out);
        out[names.size()] = u'\0';
        return static_cast<DWORD>(names.size());
    }
    std::copy_n(names.begin(), size - 2, out);
    out[size - 2] = u'\0';
    out[size - 1] = u'\0';
    return size - 2;
}

std::u16string_view DefaultText(LPCWSTR defaultValue) {
    std::u16string_view text = trm::View(defaultValue);
    const std::size_t last = text.find_last_not_of(u' ');
    return last == std::u16string_view::npos ? std::u16string_view() : text.substr(0, last + 1);
}

// Reads decimal digits up to the first other character: "12px" is 12 and "abc" is 0. A minus sign
// wraps the result into UINT, so "-5" becomes 4294967291, and overflow wraps modulo 2^32.
UINT ParseInt(std::u16string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
        ++pos;
    const bool negative = pos < text.size() && text[pos] == u'-';
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+'))
        ++pos;
    UINT value = 0;
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos)
        value = value * 10 + static_cast<UINT>(text[pos] - u'0');
    return negative ? 0u - value : value;
}

// ---- writing ----

void WriteKey(IniFile& file, std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    std::u16string line = std::u16string(key) + u"=" + std::u16string(value);
    auto header = FindSection(file, section);
    if (!header) {
        file.lines.push_back(u"[" + std::u16string(section) + u"]");
        file.lines.push_back(std::move(line));
        return;
    }
    if (auto existing = FindKey(file, *header, key)) {
        file.lines[*existing] = std::move(line);
        return;
    }
    // After the section's last entry, before the blank lines that part it from the next one.
    std::size_t pos = SectionEnd(file, *header);
    // For [A], x=1, a blank line and [B], the section ends at index 3 and the new line goes in at
    // 2. The bound stops the walk just below the header when the section holds only blank lines.
    while (pos > *header + 1 && Trim(file.lines[pos - 1]).empty())
        --pos;
    file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(pos), std::move(line));
}

// Removes the key, or the whole section when `key` is null; false when there was nothing to remove.
bool RemoveEntry(IniFile& file, std::u16string_view section, LPCWSTR key) {
    auto header = FindSection(file, section);
    if (!header)
        return false;
    auto lines = file.lines.begin();
    if (!key) {
        // The range runs up to the next header, so the section's comments and blank lines go with
        // it.
        file.lines.erase(lines + static_cast<std::ptrdiff_t>(*header), lines + static_cast<std::ptrdiff_t>(SectionEnd(file, *header)));
        return true;
    }
    auto line = FindKey(file, *header, trm::View(key));
    if (!line)
        return false;
    file.lines.erase(lines + static_cast<std::ptrdiff_t>(*line));
    return true;
}

DWORD WriteError(const std::string& path) {
    std::error_code error;
    const auto parent = std::filesystem::path(path).parent_path();
    return parent.empty() || std::filesystem::is_directory(parent, error) ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
}

}  // namespace

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
    if (!section || !key || !fileName)
        return static_cast<UINT>(defaultValue);
    const auto value = ReadValue(Load(trm::detail::FilePath(trm::View(fileName))), section, key);
    // An empty value gives the default, but a value without digits gives 0 through ParseInt.
    if (!value || value->empty())
        return static_cast<UINT>(defaultValue);
    return ParseInt(*value);
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR returned, DWORD size,
                               LPCWSTR fileName) {
    if (!returned || size == 0)
        return 0;
    const auto file = fileName ? Load(trm::detail::FilePath(trm::View(fileName))) : std::nullopt;
    // A null section asks for the section names and is tested before the key, which it overrides.
    // Without a file this form and the null-key form below deliver an empty list.
    if (!section)
        return DeliverList(file ? SectionNames(*file) : std::u16string(), returned, size);
    if (!key)
        return DeliverList(file ? KeyNames(*file, trm::View(section)) : std::u16string(), returned, size);
    const auto value = ReadValue(file, section, key);
    if (!value)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return DeliverText(value ? std::u16string_view(*value) : DefaultText(defaultValue), returned, size);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!section)  // the form that flushes a cache; there is none here
        return key || value ? FALSE : TRUE;
    const std::string path = trm::detail::FilePath(trm::View(fileName));
    std::error_code error;
    auto file = Load(path);
    // A file that exists but cannot be read must not be treated as new, or Save would replace its
    // contents with the single entry.
    if (!file && std::filesystem::exists(path, error)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!key || !value) {
        // Removing what is not there counts as success and leaves the file untouched. A null key
        // asks RemoveEntry for the whole section, a null value for the key alone.
        if (!file || !RemoveEntry(*file, trm::View(section), key))
            return TRUE;
    } else {
        if (!file)
            file.emplace();
        WriteKey(*file, trm::View(section), trm::View(key), trm::View(value));
    }
    if (!Save(path, *file)) {
        SetLastError(WriteError(path));
        return FALSE;
    }
    return TRUE;
}
