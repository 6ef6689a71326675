// Text, path and flat-buffer helpers of the specification library.
#include "spcutils.h"

#include <algorithm>
#include <cstring>

#include "bomsheetmodule.h"
#include "flatbuffer.h"
#include "trmspecification/spcservices.h"
#include "win/strings.h"
#include "win/text.h"

namespace {

constexpr UINT kIdsGostRIso = 21;

bool IsDigit(WCHAR c) {
    return c >= u'0' && c <= u'9';
}

// A text shorter than the prefix fails at its terminator, so nothing past its end is read. An
// empty prefix fits any text.
bool StartsWith(LPCWSTR text, LPCWSTR prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (*text != *prefix)
            return false;
    }
    return true;
}

bool HasDigit(const TrmStringW& text) {
    for (const WCHAR* c = text.GetString(); *c; ++c) {
        if (IsDigit(*c))
            return true;
    }
    return false;
}

// Blanks, then '-' marks, then blanks, off both ends.
TrmStringW TrimSizeText(const TrmStringW& text) {
    TrmStringW trimmed(text);
    // " - 10x20 - " goes to "- 10x20 -", then " 10x20 ", then "10x20"; the last pass is needed for
    // the blanks the marks were hiding.
    trimmed.Trim(u" ");
    trimmed.Trim(u"-");
    trimmed.Trim(u" ");
    return trimmed;
}

// The longer forms must begin with the keyword, because they are tried only after the keyword has
// matched; null means there is none. `withDash` tells whether a "-number" after the first number
// belongs to the designation.
struct DesignationHead {
    LPCWSTR keyword;
    LPCWSTR longest;
    LPCWSTR longer;
    bool withDash;
};

// Checked in this order at every position; the first that begins there counts.
constexpr DesignationHead kHeads[] = {
    {u"ГОСТ", u"ГОСТ Р ИСО", u"ГОСТ Р", true},
    {u"ОСТ", nullptr, u"ОСТ 1", true},
    {u"GOST", u"GOST R ISO", u"GOST R", true},
    {u"DIN", nullptr, nullptr, false},
    {u"ISO", nullptr, nullptr, false},
};

// Whether a head may begin with `c`: most characters of a name begin none, and this test is
// the whole cost of passing them.
bool BeginsAHead(WCHAR c) {
    for (const DesignationHead& head : kHeads) {
        if (c == head.keyword[0])
            return true;
    }
    return false;
}

// The length of the head of a designation at `at`; 0 when none begins there.
INT HeadAt(LPCWSTR at, bool& withDash) {
    for (const DesignationHead& head : kHeads) {
        // Most characters of a name begin no keyword: their first letter rules them out.
        if (*at != head.keyword[0] || !StartsWith(at, head.keyword))
            continue;
        withDash = head.withDash;
        // Longest first: "ГОСТ Р ИСО" also begins with "ГОСТ Р", so the shorter test would
        // otherwise win.
        if (head.longest && StartsWith(at, head.longest))
            return static_cast<INT>(trm::StrLen(head.longest));
        if (head.longer && StartsWith(at, head.longer))
            return static_cast<INT>(trm::StrLen(head.longer));
        return static_cast<INT>(trm::StrLen(head.keyword));
    }
    return 0;
}

// Moves `end` over the number (and "-number" when allowed) after the head.
void ExtendOverNumbers(LPCWSTR text, INT& end, bool withDash) {
    // `end` is the index of the last character, not one past it. For "ГОСТ 7798-70" it comes in as
    // 3, moves to 8 after the number and to 11 after the dash and second number.
    INT position = end + 1;
    if (!ReadNumberToken(text, &position))
        return;
    end = position - 1;
    if (!withDash)
        return;
    SkipSpaces(text, &position);
    if (text[position] != u'-')
        return;
    ++position;
    // A dash with no number behind it stays outside the designation, since `end` moves only on
    // success.
    if (ReadNumberToken(text, &position))
        end = position - 1;
}

}  // namespace

void SkipSpaces(LPCWSTR text, INT* position) {
    while (text[*position] == u' ')
        ++*position;
}

// A negative start, such as a failed earlier search, is handed back with `position` untouched.
// Without a digit the result is the index of the terminator.
INT SkipToDigit(LPCWSTR text, INT start, INT* position) {
    if (start < 0)
        return start;
    INT at = start;
    while (text[at] && !IsDigit(text[at]))
        ++at;
    if (position)
        *position = at;
    return at;
}

// A start outside the text gives 0 and leaves `end` unset. Otherwise " 2,5x" from 0 gives 2.5 with
// `end` at 4, the "x".
double ParseNumberAt(LPCWSTR text, INT start, INT* end) {
    if (!text || start < 0 || start >= static_cast<INT>(trm::StrLen(text)))
        return 0;
    INT at = start;
    SkipSpaces(text, &at);
    TrmStringW number;
    for (; IsDigit(text[at]) || text[at] == u'.' || text[at] == u','; ++at)
        number += text[at] == u',' ? u'.' : text[at];
    if (end)
        *end = at;
    return _wtof(number);
}

// Stops at a second separator, so "1.2.3" ends at index 3. Blanks before the token are skipped
// even when the answer is false, so callers keep their own copy of an earlier position.
bool ReadNumberToken(LPCWSTR text, INT* position) {
    SkipSpaces(text, position);
    const INT start = *position;
    bool separator = false;
    for (;; ++*position) {
        const WCHAR c = text[*position];
        if (IsDigit(c))
            continue;
        if ((c == u'.' || c == u',') && !separator) {
            separator = true;
            continue;
        }
        break;
    }
    return *position > start;
}

// Gives an empty word at the end of the text, which SplitStandardDesignation relies on to end its
// loop. The position is left on the blank after the word.
TrmStringW NextWord(LPCWSTR text, INT* position) {
    SkipSpaces(text, position);
    const INT start = *position;
    while (text[*position] && text[*position] != u' ')
        ++*position;
    return TrmStringW(text + start, *position - start);
}

// True for an empty text as well.
bool IsDigitsOrSpaces(LPCWSTR text) {
    for (; *text; ++text) {
        if (!IsDigit(*text) && *text != u' ')
            return false;
    }
    return true;
}

void TrimTrailingSpaces(TrmStringW& text) {
    text.TrimRight(u" ");
}

// "АБ.12 СБ  " gives "АБ.12". Blanks at the end go first, or the suffix wouldn't be seen. The
// suffix includes its own blank, so a designation that merely ends in those two letters is kept.
TrmStringW WithoutAssemblySuffix(const TrmStringW& designation) {
    static constexpr std::u16string_view kSuffix = u" СБ";
    TrmStringW code(designation);
    TrimTrailingSpaces(code);
    const std::u16string_view text = trm::View(code.GetString());
    if (!text.ends_with(kSuffix))
        return code;
    code = TrmStringW(code.GetString(), static_cast<int>(text.size() - kSuffix.size()));
    TrimTrailingSpaces(code);
    return code;
}

// The leftmost head wins, with or without a number after it, and both indices are inclusive. "Болт
// М12 ГОСТ 7798-70" gives 9 and 20. On false neither index is written.
bool FindStandardDesignation(LPCWSTR text, INT* start, INT* end) {
    for (INT at = 0; text[at]; ++at) {
        if (!BeginsAHead(text[at]))
            continue;
        bool withDash = false;
        const INT head = HeadAt(text + at, withDash);
        if (head == 0)
            continue;
        *start = at;
        *end = at + head - 1;
        ExtendOverNumbers(text, *end, withDash);
        return *end > 0;
    }
    return false;
}

// Cuts the text around the first designation; without one all four results stay empty. "Болт М12
// ГОСТ 7798-70" gives the name "Болт", the size "М12" and the standard "ГОСТ 7798-70".
void SplitStandardDesignation(LPCWSTR text, TrmStringW& name, TrmStringW& size, TrmStringW& standard,
                              TrmStringW& remainder) {
    name.Empty();
    size.Empty();
    standard.Empty();
    remainder.Empty();
    INT start = 0, end = 0;
    if (!FindStandardDesignation(text, &start, &end))
        return;
    standard = TrmStringW(text + start, end - start + 1);
    const TrmStringW after(text + end + 1);
    const TrmStringW international = LoadModuleString(kIdsGostRIso);
    // For these standards the size follows the designation: "DIN 933-8.8" has the standard "DIN
    // 933" and the size "8.8". An empty resource text has to be ruled out first, as an empty
    // prefix would fit every standard.
    if ((!international.IsEmpty() && StartsWith(standard, international)) || StartsWith(standard, u"DIN") ||
        StartsWith(standard, u"ISO")) {
        name = TrmStringW(text, start);
        size = TrimSizeText(after);
        return;
    }
    remainder = after;
    TrimTrailingSpaces(remainder);
    const TrmStringW before(text, start);
    INT position = 0;
    name = NextWord(before, &position);
    // The name goes on while words have three characters or more and no digit. `position` moves
    // only past accepted words, so the size begins with the word that ended the name.
    for (INT next = position;; position = next) {
        const TrmStringW word = NextWord(before, &next);
        if (word.GetLength() < 3 || HasDigit(word))
            break;
        name += u' ';
        name += word;
    }
    size = TrimSizeText(TrmStringW(before.GetString() + position));
}

// Empty pieces are kept: "a;;b" split at ";" gives "a", "" and "b", and an empty text gives one
// empty piece.
std::vector<TrmStringW> SplitAt(LPCWSTR text, WCHAR separator) {
    std::vector<TrmStringW> pieces;
    const WCHAR* start = text;
    for (const WCHAR* c = text;; ++c) {
        if (*c && *c != separator)
            continue;
        pieces.emplace_back(start, static_cast<int>(c - start));
        if (!*c)
            return pieces;
        start = c + 1;
    }
}

TrmStringW FolderOfPath(LPCWSTR path) {
    const WCHAR* backslash = nullptr;
    const WCHAR* slash = nullptr;
    for (const WCHAR* c = path; *c; ++c) {
        if (*c == u'\\')
            backslash = c;
        else if (*c == u'/')
            slash = c;
    }
    // A backslash takes precedence even when a slash comes later: "C:\a/b" gives "C:\". The
    // separator stays on the folder, so a file name can be appended directly.
    const WCHAR* last = backslash ? backslash : slash;
    return last ? TrmStringW(path, static_cast<int>(last - path) + 1) : TrmStringW();
}

// A path with a drive or a leading "\\" is returned as it is, and so is any path when the base is
// null. Otherwise "..\x.txt" against "C:\a\b\d.txt" gives "C:\a\x.txt".
TrmStringW MakeAbsolutePath(LPCWSTR path, LPCWSTR basePath) {
    if (!path || !*path)
        return TrmStringW();
    if ((path[0] && path[1] == u':') || StartsWith(path, u"\\\\") || !basePath)
        return TrmStringW(path);
    TrmStringW folder = FolderOfPath(basePath);
    for (; StartsWith(path, u"..\\"); path += 3) {
        if (folder.IsEmpty())
            continue;
        // The closing separator comes off first; otherwise the search for the last one would find
        // it again and no folder would be left out.
        folder = TrmStringW(folder.GetString(), folder.GetLength() - 1);
        const WCHAR* last = nullptr;
        for (const WCHAR* c = folder.GetString(); *c; ++c)
            last = *c == u'\\' ? c : last;
        if (last)
            folder = TrmStringW(folder.GetString(), static_cast<int>(last - folder.GetString()) + 1);
    }
    folder += path;
    return folder;
}

// The way back from MakeAbsolutePath: "C:\a\c\x.txt" against "C:\a\b\d.txt" gives "..\c\x.txt".
// Characters are compared exactly, so folders that differ in case count as different.
TrmStringW MakeRelativePath(LPCWSTR path, LPCWSTR basePath) {
    if (!path || !*path)
        return TrmStringW();
    if (!basePath || !*basePath)
        return TrmStringW(path);
    INT common = 0;
    while (path[common] && path[common] == basePath[common])
        ++common;
    INT index = common - 1;
    // The common run may end inside a name, as with "C:\ab" and "C:\ac", so it is taken back to
    // the last separator. With none in common, as on two drives, the path stays absolute.
    while (index >= 0 && path[index] != u'\\' && path[index] != u'/')
        --index;
    if (index < 0)
        return TrmStringW(path);
    ++index;
    TrmStringW result;
    for (const WCHAR* c = basePath + index; *c; ++c) {
        if (*c == u'\\' || *c == u'/')
            result += u"..\\";
    }
    result += path + index;
    return result;
}

// Returns the reader's position after the number, or -1 with the destination unchanged.
INT ReadIntFromBuffer(INT* destination, const BYTE* buffer, INT size) {
    FlatReader reader(buffer, size);
    INT value = 0;
    if (!reader.ReadInt(value))
        return -1;
    *destination = value;
    return reader.Position();
}

INT ReadStringFromBuffer(TrmStringW& destination, const BYTE* buffer, INT size) {
    FlatReader reader(buffer, size);
    // Read into a local first, so a failed read leaves the destination as it was.
    TrmStringW text;
    if (!reader.ReadText(text))
        return -1;
    destination = text;
    return reader.Position();
}

// Reads a length and then that many bytes. A null destination just steps over them, and a negative
// capacity sets no limit.
INT ReadBytesFromBuffer(void* destination, INT capacity, const BYTE* buffer, INT size) {
    FlatReader reader(buffer, size);
    INT length = 0;
    if (!reader.ReadInt(length) || !reader.Skip(length))
        return -1;
    const INT copied = capacity >= 0 && capacity < length ? capacity : length;
    if (destination && copied > 0)
        std::memcpy(destination, buffer + 4, static_cast<size_t>(copied));
    // Counts the stored bytes, not the copied ones, so the caller lands on the next item: length
    // 10 with capacity 4 copies 4 and returns 14.
    return length + 4;
}

// Empty parts between separators are kept, so "\\srv\a" begins with two of them; a separator at
// the very end adds none.
TrmArray<TrmStringW> SplitPathParts(LPCWSTR path) {
    TrmArray<TrmStringW> parts;
    const WCHAR* start = path;
    for (const WCHAR* c = path; *c; ++c) {
        if (*c != u'\\' && *c != u'/')
            continue;
        parts.Add(TrmStringW(start, static_cast<int>(c - start)));
        start = c + 1;
    }
    if (*start)
        parts.Add(TrmStringW(start));
    return parts;
}

namespace {

// The parts joined by '\', with "...\" before the part at index `gap` (0-based).
TrmStringW JoinWithGap(TrmArray<TrmStringW>& parts, INT gap) {
    TrmStringW joined;
    for (INT i = 0; i < parts.GetSize(); ++i) {
        if (i > 0)
            joined += u"\\";
        if (i == gap)
            joined += u"...\\";
        joined += parts.ElementAt(i).GetString();
    }
    return joined;
}

TrmStringW CutName(const TrmStringW& name, INT length) {
    TrmStringW cut(name.GetString(), std::min(length, name.GetLength()));
    // Below four characters there is no room for the dots and a letter, so the name is simply cut.
    // Otherwise the dots replace the last three characters: "longname.txt" at 8 gives "longn...".
    if (length < 4)
        return cut;
    TrmStringW dotted(cut.GetString(), cut.GetLength() - 3);
    dotted += u"...";
    return dotted;
}

}  // namespace

// Takes out parts from the middle until the rest fits. "C:\projects\drawings\shaft.txt" has 30
// characters; for a length of 25 the first removal gives "C:\...\drawings\shaft.txt", which just
// fits.
TrmStringW ShortenPath(LPCWSTR path, INT length) {
    const TrmStringW whole(path);
    if (whole.GetLength() <= length)
        return whole;
    TrmArray<TrmStringW> parts = SplitPathParts(path);
    if (parts.GetSize() == 0)
        return whole;
    TrmStringW result = parts.ElementAt(parts.GetSize() - 1);
    do {
        if (parts.GetSize() == 1)
            return CutName(parts.ElementAt(0), length);
        // With two or more parts this index lies before the last one, so the file name survives to
        // the end. Four parts give 1, three give 1, two give 0.
        const INT middle = (parts.GetSize() + 1) / 2 - 1;
        parts.RemoveAt(middle, 1);
        result = JoinWithGap(parts, middle);
    } while (result.GetLength() > length);
    return result;
}

// A null text gives an empty result.
TrmStringW RemoveChar(LPCWSTR text, WCHAR removed) {
    TrmStringW result;
    for (const WCHAR* c = text; c && *c; ++c) {
        if (*c != removed)
            result += *c;
    }
    return result;
}

namespace {

bool HighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool LowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

// Gives the characters `kept` refuses, each once and in order of first appearance: if it accepts
// ASCII alone, "aЖbЖ" gives "Ж".
std::u16string CharactersLost(std::u16string_view text, const std::function<bool(std::u16string_view)>& kept) {
    std::u16string lost;
    // Each character converts on its own, so a text kept whole loses none: the common case costs
    // one conversion.
    if (kept(text))
        return lost;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A surrogate pair is tested as one character, since its halves mean nothing apart. A half
        // without its partner is tested alone.
        const std::size_t length = HighSurrogate(text[i]) && i + 1 < text.size() && LowSurrogate(text[i + 1]) ? 2 : 1;
        const std::u16string_view one = text.substr(i, length);
        // The loop adds one itself, so only the second half of a pair is skipped here.
        i += length - 1;
        if (!kept(one) && lost.find(one) == std::u16string::npos)
            lost += one;
    }
    return lost;
}
