/*
 * Keeps named styles as child records of one styles object in the platform database, and carries
 * styles to and from files. Saving writes the style's stream as text behind a prefix; loading
 * looks for that prefix to choose between the stream reader and the older hexadecimal one. Both
 * directions find their record through OpenStyleRecord, which creates one only for saving. Style
 * files hold the buffer form behind a magic and a count, and are judged in memory after the whole
 * file has been read.
 */
#include "stylestorage.h"

#include <cstring>
#include <string>
#include <string_view>

#include "bomsheetmodule.h"
#include "flatbuffer.h"
#include "resource.h"
#include "spcutils.h"
#include "specstyle.h"
#include "tmtyp/context.h"
#include "tmtyp/stylemanager.h"
#include "trmtypes.h"
#include "win/files.h"
#include "win/replacefile.h"
#include "win/strings.h"
#include "win/text.h"

namespace {

constexpr WCHAR kStreamPrefix[] = u"TMSTREAM:";
// Counts the characters of kStreamPrefix without its terminator. ReadStyleValue compares this many
// and starts the stream text right behind them, so the two constants must change together.
constexpr INT kStreamPrefixLength = 9;
constexpr INT kTokenLimit = 31;

// Copies the bits of the id into a double, the type in which getElement is given its key. A
// numeric conversion would round ids above 2^53, which the default styles id is.
double KeyOfId(ULONGLONG id) {
    double key;
    std::memcpy(&key, &id, sizeof key);
    return key;
}

// The caller owns the returned list and attaches it to a smart pointer; null means the styles
// object could not be opened.
IDBElementList* StyleRecords(ITmDatabase* database) {
    TObjPtr<IDBElement> styles;
    styles.Attach(database->getElement(0, KeyOfId(GetStylesObjectId()), 4096));
    return styles ? styles->getChildList(-1, 0) : nullptr;
}

TrmStringW NameOf(IDBElement* element) {
    TrmStringW name;
    element->getName(name);
    return name;
}

// The styles object's own children ("DataStorage", "Header") are no styles: a style of the same
// name is kept apart from them.
bool IsSystemChild(IDBElement* element) {
    TrmStringW className;
    element->getClassName(className);
    return className == u"DataStorage" || className == u"Header";
}

// Gives 0 to 15, or -1 so that a wrong character is not taken for a zero digit.
int HexDigit(WCHAR c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

}  // namespace

ULONGLONG GetStylesObjectId() {
    return kDefaultStylesObjectId;
}

LONG CurrentStyleKind() {
    return gpTmStyleManager ? gpTmStyleManager->getCurrentKind() : 0;
}

IDBElement* OpenStyleRecord(LPCWSTR name, bool create) {
    if (!gpTmContext)
        return nullptr;
    TObjPtr<ITmDatabase> database;
    database.Attach(gpTmContext->getDatabase());
    if (!database)
        return nullptr;
    TObjPtr<IDBElementList> children;
    children.Attach(StyleRecords(database));
    if (!children)
        return nullptr;
    const TrmStringW wanted(name);
    for (LONG i = 0; i < children->getCount(); ++i) {
        IDBElement* child = children->getAt(i);
        // The match goes out with the reference getAt gave it, which the caller must release;
        // children passed over are released here.
        if (child && NameOf(child) == wanted && !IsSystemChild(child))
            return child;
        if (child)
            child->Release();
    }
    if (!create)
        return nullptr;
    IDBElement* child = children->newChild();
    if (child) {
        // The new record gets only its name and kind here. SaveStyle sets the text and commits.
        child->setName(name);
        child->setKind(CurrentStyleKind());
    }
    return child;
}

// Equal kinds match first, so stored 2 suits current 2 although the last test excludes it. Beyond
// that, stored 0x10000 suits 1 and 2, and stored 0 or 2 suits a current kind other than 1 and 2,
// such as 0. Stored 1 suits nothing but 1.
bool IsStyleKindCompatible(LONG current, LONG stored) {
    if (current == stored)
        return true;
    if (stored == 0x10000)
        return current == 1 || current == 2;
    if (stored == 0 || stored == 2)
        return current != 1 && current != 2;
    return false;
}

void ListStyleNames(TrmArray<TrmStringW>& names, TrmStringW& defaultName, bool all) {
    // Both results are set before the first early return, so without a database the caller gets
    // the default name and an empty list, not leftovers.
    defaultName = LoadModuleString(57707);
    names.RemoveAll();
    if (!gpTmContext)
        return;
    TObjPtr<ITmDatabase> database;
    database.Attach(gpTmContext->getDatabase());
    if (!database)
        return;
    TObjPtr<IDBElementList> children;
    children.Attach(StyleRecords(database));
    if (!children)
        return;
    const LONG kind = CurrentStyleKind();
    for (LONG i = 0; i < children->getCount(); ++i) {
        TObjPtr<IDBElement> child;
        child.Attach(children->getAt(i));
        if (!child)
            continue;
        const TrmStringW name = NameOf(child);
        if (IsSystemChild(child) || name.IsEmpty())
            continue;
        if (all || IsStyleKindCompatible(kind, child->getKind()))
            names.Add(name);
    }
}

bool SaveStyle(LPCWSTR name, ISpecificationStyle* style) {
    TObjPtr<IDBElement> record;
    record.Attach(OpenStyleRecord(name, true));
    if (!record)
        return false;
    // A null style is the request to delete the record of that name.
    if (!style)
        return SUCCEEDED(record->erase());
    TObjPtr<ITrmStream> stream;
    if (FAILED(trmCreateStream(&stream.p, 0)) || !stream)
        return false;
    TrmStringW text;
    // The record's text is replaced only after both steps succeed, so a style that cannot be
    // serialised leaves an existing record's text alone.
    if (FAILED(style->Save(stream)) || FAILED(stream->toText(text, 0)))
        return false;
    TrmStringW value(kStreamPrefix);
    value += text.GetString();
    record->setValueText(value);
    return SUCCEEDED(record->commit());
}

// For "abc2 0AFF;" the count is read at position 3 and ends at the blank, giving 2. The digits
// start at position 5, and the result is the bytes 10 and 255. Characters behind the announced
// pairs are ignored.
bool DecodeHexStyleText(LPCWSTR text, std::vector<BYTE>& bytes) {
    bytes.clear();
    const INT length = trm::StrLen(text);
    INT cursor = 3;
    if (cursor > length)
        return false;
    INT end = cursor;
    while (end < length && text[end] != u' ')
        ++end;
    // The blank must be present, with 1 to 31 characters of count before it.
    if (end >= length || end - cursor > kTokenLimit || end == cursor)
        return false;
    const TrmStringW token(text + cursor, end - cursor);
    if (!token.IsNumeric() || token.ToInt() < 0)
        return false;
    const INT count = token.ToInt();
    cursor = end + 1;
    // Halving what is left, instead of doubling the count, cannot overflow on a huge count. The
    // test also keeps the loop below inside the text.
    if (count > (length - cursor) / 2)
        return false;
    // A pair that is not two hexadecimal digits spoils the style: no byte is guessed for it.
    for (INT i = 0; i < count; ++i, cursor += 2) {
        const int high = HexDigit(text[cursor]);
        const int low = HexDigit(text[cursor + 1]);
        if (high < 0 || low < 0) {
            // The pairs decoded so far are dropped, so a failure never hands out part of a style.
            bytes.clear();
            return false;
        }
        bytes.push_back(static_cast<BYTE>(high * 16 + low));
    }
    return true;
}

namespace {

// Reads a record's value text into `style`: the stream form, or the older hexadecimal form.
bool ReadStyleValue(const TrmStringW& value, ISpecificationStyle* style) {
    // The length is tested first so that the comparison stays within the text.
    if (value.GetLength() >= kStreamPrefixLength &&
        std::memcmp(value.GetString(), kStreamPrefix, sizeof(WCHAR) * kStreamPrefixLength) == 0) {
        TObjPtr<ITrmStream> stream;
        return SUCCEEDED(trmCreateStream(&stream.p, 0)) && stream &&
               SUCCEEDED(stream->fromText(value.GetString() + kStreamPrefixLength)) && SUCCEEDED(style->Load(stream));
    }
    std::vector<BYTE> bytes;
    // Zero and negative results of LoadFromBuffer both count as failure here; ReadStyleFileBytes
    // tells them apart.
    return DecodeHexStyleText(value, bytes) && style->LoadFromBuffer(bytes.data(), static_cast<INT>(bytes.size())) > 0;
}

}  // namespace

ISpecificationStyle* LoadStoredStyle(LPCWSTR name) {
    TObjPtr<IDBElement> record;
    record.Attach(OpenStyleRecord(name, false));
    if (!record)
        return nullptr;
    TrmStringW value;
    record->getValueText(value);
    ISpecificationStyle* style = CreateStyleObject(nullptr);
    if (!style)
        return nullptr;
    // A record this version cannot read (a newer one, say) is no style: handed on empty, it
    // would clear the user fields of every record it is applied to, or be saved back over it.
    if (!ReadStyleValue(value, style)) {
        style->Release();
        TrmReportHResult(static_cast<DWORD>(E_FAIL), u"Error: cant read stored style.", __FILE__, __LINE__);
        return nullptr;
    }
    return style;
}

ISpecificationStyle* CreateStyleObject(HMODULE) {
    using CreateFn = ISpecificationStyle* (*)();
    FARPROC proc = BomsheetExport("CreateSpcStyle");
    return proc ? trm::ProcAs<CreateFn>(proc)() : nullptr;
}

ISpecificationStyle* LoadStyleByName(LPCWSTR name, HMODULE) {
    using LoadFn = ISpecificationStyle* (*)(LPCWSTR);
    FARPROC proc = BomsheetExport("LoadStyle");
    return proc ? trm::ProcAs<LoadFn>(proc)(name) : nullptr;
}

StyleFileRead ReadStyleFileBytes(const std::vector<BYTE>& file, ISpecificationStyle* style) {
    const INT size = static_cast<INT>(file.size());
    if (!style || size < 5 || std::memcmp(file.data(), kStyleFileMagic, 5) != 0)
        return StyleFileRead::NotStyleFile;
    INT count = 0;
    // A file of 5 to 8 bytes has the magic but no full count. The count stays 0 while size - 9 is
    // negative, so the next test (0 > -4 for five bytes) reports it as Damaged.
    if (size >= 9)
        count = GetLe32(file.data() + 5);
    if (count < 0 || count > size - 9)
        return StyleFileRead::Damaged;
    const INT read = style->LoadFromBuffer(count ? file.data() + 9 : nullptr, count);
    return read > 0 ? StyleFileRead::Loaded : (read < 0 ? StyleFileRead::Newer : StyleFileRead::Damaged);
}

std::vector<BYTE> MakeStyleFileBytes(ISpecificationStyle* style) {
    const TrmArray<BYTE> buffer = WriteStyleBuffer(style);
    std::vector<BYTE> file(kStyleFileMagic, kStyleFileMagic + 5);
    const auto count = static_cast<UINT>(buffer.GetSize());
    // The count goes out low byte first, as GetLe32 reads it back: 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        file.push_back(static_cast<BYTE>(count >> (8 * i)));
    file.insert(file.end(), buffer.GetData(), buffer.GetData() + buffer.GetSize());
    return file;
}

StyleFileRead LoadStyleFile(LPCWSTR path, ISpecificationStyle* style) {
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return StyleFileRead::Unreadable;
    std::vector<BYTE> bytes(GetFileSize(file, nullptr));
    DWORD read = 0;
    // An empty file skips the read and counts as read, so it ends as NotStyleFile, not Unreadable.
    // The resize below cuts the buffer to what really arrived.
    const bool ok = bytes.empty() || ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return ok ? ReadStyleFileBytes(bytes, style) : StyleFileRead::Unreadable;
}

namespace {

// A style file keeps its names in the ANSI code page.
bool AnsiKeeps(std::u16string_view text) {
    // A text fits only if it comes back unchanged from the code page, so a look-alike replacement
    // counts as a loss just as '?' does.
    return trm::FromCodePage(CP_ACP, trm::ToCodePage(CP_ACP, text)) == text;
}

void NoteLosses(const TrmStringW& name, TrmStringW& lines) {
    const std::u16string lost = CharactersLost(std::u16string_view(name.GetString(), static_cast<std::size_t>(name.GetLength())), AnsiKeeps);
    if (lost.empty())
        return;
    TrmStringW line;
    line.Format(LoadModuleString(IDS_STYLE_FILE_NAME_LOSES).GetString(), name.GetString(), lost.c_str());
    lines += line;
}

}  // namespace

TrmStringW StyleFileLosses(ISpecificationStyle* style) {
    TrmStringW lines;
    // The names are reached through the concrete class; another implementation of the interface
    // yields no lines.
    auto* source = dynamic_cast<CSpecificationStyle*>(style);
    if (!source)
        return lines;
    NoteLosses(source->GetName(), lines);
    for (INT i = 0; i < source->Columns().GetSize(); ++i)
        NoteLosses(source->Columns().ElementAt(i)->name, lines);
    for (INT i = 0; i < source->Partitions().GetSize(); ++i)
        NoteLosses(source->Partitions().ElementAt(i)->name, lines);
    for (INT i = 0; i < source->Executions().GetSize(); ++i) {
        const WCHAR letter[2] = {source->Executions().ElementAt(i).letter, 0};
        NoteLosses(TrmStringW(letter), lines);
    }
    return lines;
}

bool SaveStyleFile(LPCWSTR path, ISpecificationStyle* style, TrmStringW* reason) {
    trm::FileReplacement file;
    if (file.Begin(trm::ToPosixPath(trm::View(path)))) {
        const std::vector<BYTE> bytes = MakeStyleFileBytes(style);
        file.Write(bytes.data(), bytes.size());
    }
    // The answer of Commit alone decides success, also after a failed Begin, when nothing was
    // written. The reason is then taken from the same object.
    if (file.Commit())
        return true;
    if (reason)
        *reason = ReplaceFailureReason(file);
    return false;
}
