// Readers of the binary dialog, menu and tool-bar templates laid out in win/resource.h.
#include <utility>

#include "win/resource.h"

namespace {

constexpr DWORD kSetFont = 0x40;
constexpr WORD kMenuGrayed = 0x1;
constexpr WORD kMenuDisabled = 0x2;
constexpr WORD kMenuChecked = 0x8;
constexpr WORD kMenuPopup = 0x10;
constexpr WORD kMenuEnd = 0x80;
constexpr WORD kMenuSeparator = 0x800;
constexpr WORD kMenuTypeFlags = 0x4 | 0x20 | 0x40 | 0x100 | 0x4000;  // bitmap, breaks, owner draw, right
constexpr UINT kStateDisabled = 0x3;
constexpr UINT kStateChecked = 0x8;
// Nesting is dictated by the data, so the recursion needs a bound. The outermost level is 0 and
// level 16 is still read.
constexpr int kMaxMenuDepth = 16;

// Reads little-endian fields within the template's bytes; any read past the end marks it bad.
class Reader {
public:
    // Null data counts as empty, so the first read marks the reader bad instead of touching the
    // pointer.
    Reader(const void* data, std::size_t size) : m_data(static_cast<const BYTE*>(data)), m_size(data ? size : 0) {}

    // Once false it stays false, and later reads give zeros. Callers can therefore read a run of
    // fields and check once at the end.
    bool Ok() const { return m_ok; }
    std::size_t Pos() const { return m_pos; }
    // A position equal to the size is allowed, as nothing is read yet. m_pos never exceeds m_size,
    // which the subtraction in Bytes relies on.
    void Seek(std::size_t pos) {
        if (pos > m_size)
            m_ok = false;
        else
            m_pos = pos;
    }
    BYTE Byte() {
        if (!m_ok || m_pos >= m_size) {
            m_ok = false;
            return 0;
        }
        return m_data[m_pos++];
    }
    WORD Word() {
        const BYTE lo = Byte();
        // The low byte is read in a statement of its own because the operands of | have no fixed
        // order of evaluation. Bytes 34 12 give 0x1234.
        return static_cast<WORD>(lo | (Byte() << 8));
    }
    DWORD Dword() {
        const WORD lo = Word();
        return lo | (static_cast<DWORD>(Word()) << 16);
    }
    SHORT Short() { return static_cast<SHORT>(Word()); }
    // Reads up to and past the terminating zero. If the data ends first, the part read so far is
    // returned and only Ok tells of it.
    std::u16string Text() {
        std::u16string text;
        for (WCHAR c = Word(); m_ok && c != 0; c = Word())
            text += c;
        return text;
    }
    // Three forms share the first word: 0xFFFF is followed by a number, 0 means nothing was given,
    // and anything else is already the first character of a name, which is why it is put in front
    // of the rest.
    trm::ResourceRef Ref() {
        trm::ResourceRef ref;
        const WORD first = Word();
        if (first == 0xFFFF) {
            ref.ordinal = Word();
        } else if (first != 0) {
            ref.name = static_cast<WCHAR>(first);
            ref.name += Text();
        }
        return ref;
    }
    // Rounds up to a multiple of four counted from the template's start, not from its address in
    // memory: 5 becomes 8, and 8 stays.
    void Align4() { Seek((m_pos + 3) & ~static_cast<std::size_t>(3)); }
    std::vector<BYTE> Bytes(std::size_t count) {
        // Compares with what is left rather than adding to m_pos, so a large count cannot wrap
        // round.
        if (!m_ok || count > m_size - m_pos) {
            m_ok = false;
            return {};
        }
        std::vector<BYTE> bytes(m_data + m_pos, m_data + m_pos + count);
        m_pos += count;
        return bytes;
    }

private:
    const BYTE* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Maps the class numbers 0x80 to 0x85 to names, so 0x82 gives "Static". For other numbers it fails
// and leaves name alone.
bool PredefinedClassName(WORD ordinal, std::u16string& name) {
    static const char16_t* const kNames[] = {u"Button", u"Edit", u"Static", u"ListBox", u"ScrollBar", u"ComboBox"};
    if (ordinal < 0x80 || ordinal > 0x85)
        return false;
    name = kNames[ordinal - 0x80];
    return true;
}

// Reads one control, starting at a four-byte boundary. The two forms differ in the order of the
// styles, the help id, the width of the id and the meaning of the last size word. A control
// without a class makes the whole dialog fail.
bool ReadControl(Reader& r, bool extended, trm::DialogControlTemplate& c) {
    r.Align4();
    if (extended) {
        c.helpId = r.Dword();
        c.exStyle = r.Dword();
        c.style = r.Dword();
    } else {
        c.style = r.Dword();
        c.exStyle = r.Dword();
    }
    c.x = r.Short();
    c.y = r.Short();
    c.cx = r.Short();
    c.cy = r.Short();
    c.id = extended ? r.Dword() : r.Word();
    trm::ResourceRef cls = r.Ref();
    if (cls.IsOrdinal() && !PredefinedClassName(cls.ordinal, c.className))
        return false;
    if (!cls.IsOrdinal())
        c.className = std::move(cls.name);
    c.text = r.Ref();
    const WORD extra = r.Word();
    // The older form counts the size word itself in the creation data's size.
    const std::size_t dataSize = extended ? extra : (extra >= 2 ? extra - 2 : 0);
    c.creationData = r.Bytes(dataSize);
    return r.Ok() && !c.className.empty();
}

// Reads one level of an older-form menu up to the item flagged as its end, calling itself for each
// popup. Items go into the caller's list as they are read, so after a failure that list may be
// partly filled.
bool ReadMenuItems(Reader& r, int depth, std::vector<trm::MenuTemplateItem>& items) {
    if (depth > kMaxMenuDepth)
        return false;
    for (;;) {
        trm::MenuTemplateItem item;
        const WORD flags = r.Word();
        item.popup = flags & kMenuPopup;
        // A popup has no id word in this form; its text follows the flags directly.
        if (!item.popup)
            item.id = r.Word();
        item.text = r.Text();
        if (!r.Ok())
            return false;
        // An item of all zeros, with no id and no text, is a separator even without the flag.
        const bool separator = (flags & kMenuSeparator) || (!item.popup && item.id == 0 && item.text.empty());
        item.type = (flags & kMenuTypeFlags) | (separator ? kMenuSeparator : 0);
        // Grayed and disabled both become the full disabled state. Flags of 0x89 (end, checked,
        // grayed) give 0x3 | 0x8 = 0xB.
        item.state = ((flags & (kMenuGrayed | kMenuDisabled)) ? kStateDisabled : 0) | (flags & kMenuChecked ? kStateChecked : 0);
        if (item.popup && !ReadMenuItems(r, depth + 1, item.items))
            return false;
        items.push_back(std::move(item));
        // Tested after the nested items are read, since a popup may itself be the last of its
        // level.
        if (flags & kMenuEnd)
            return true;
    }
}

// The extended counterpart of ReadMenuItems: type and state are stored as they are to be used, so
// nothing is translated, and popup and end marks have a word of their own.
bool ReadMenuExItems(Reader& r, int depth, std::vector<trm::MenuTemplateItem>& items) {
    if (depth > kMaxMenuDepth)
        return false;
    for (;;) {
        trm::MenuTemplateItem item;
        item.type = r.Dword();
        item.state = r.Dword();
        item.id = r.Dword();
        const WORD info = r.Word();
        item.text = r.Text();
        r.Align4();
        item.popup = info & 0x01;
        if (item.popup) {
            // Only popups carry a help id, placed after the padded text and before their nested
            // items.
            item.helpId = r.Dword();
            if (!r.Ok() || !ReadMenuExItems(r, depth + 1, item.items))
                return false;
        }
        if (!r.Ok())
            return false;
        items.push_back(std::move(item));
        if (info & kMenuEnd)
            return true;
    }
}

}  // namespace

namespace trm {

// Fills a local template and moves it to out only when everything was read, so out is unchanged on
// failure.
bool ReadDialogTemplate(const void* data, std::size_t size, DialogTemplate& out) {
    Reader r(data, size);
    DialogTemplate t;
    const WORD version = r.Word();
    const WORD signature = r.Word();
    t.extended = version == 1 && signature == 0xFFFF;
    if (t.extended) {
        t.helpId = r.Dword();
        t.exStyle = r.Dword();
        t.style = r.Dword();
    } else {
        // The older form has no version or signature: the two words just read were its style, so
        // reading starts again from the first byte.
        r.Seek(0);
        t.style = r.Dword();
        t.exStyle = r.Dword();
    }
    const WORD count = r.Word();
    t.x = r.Short();
    t.y = r.Short();
    t.cx = r.Short();
    t.cy = r.Short();
    t.menu = r.Ref();
    t.windowClass = r.Ref();
    t.caption = r.Text();
    // The font fields are present only when the style has this bit; reading them without it would
    // take the first control's bytes for a font.
    t.hasFont = t.style & kSetFont;
    if (t.hasFont) {
        t.pointSize = r.Word();
        // The older form stores just the size and the typeface.
        if (t.extended) {
            t.weight = r.Word();
            t.italic = r.Byte() != 0;
            t.charset = r.Byte();
        }
        t.typeface = r.Text();
    }
    t.controls.resize(count);
    for (DialogControlTemplate& c : t.controls) {
        if (!ReadControl(r, t.extended, c))
            return false;
    }
    if (!r.Ok())
        return false;
    out = std::move(t);
    return true;
}

// The resource's own size is passed along, which keeps the reader within that entry. A missing
// resource gives false and leaves out as it was.
bool LoadDialogTemplate(HMODULE module, LPCWSTR name, DialogTemplate& out) {
    HRSRC resource = FindResourceW(module, name, RT_DIALOG);
    return resource && ReadDialogTemplate(LockResource(LoadResource(module, resource)),
                                          SizeofResource(module, resource), out);
}

bool ReadMenuTemplate(const void* data, std::size_t size, std::vector<MenuTemplateItem>& out) {
    Reader r(data, size);
    const WORD version = r.Word();
    const WORD offset = r.Word();
    std::vector<MenuTemplateItem> items;
    bool ok = false;
    if (version == 0) {
        // The offset counts from the end of the two header words: an offset of 4 starts the items
        // at byte 8.
        r.Seek(4 + offset);
        ok = ReadMenuItems(r, 0, items);
    } else if (version == 1) {
        r.Seek(4 + offset);
        ok = ReadMenuExItems(r, 0, items);
    }
    // A version other than 0 or 1 leaves ok false and is refused here.
    if (!ok || !r.Ok())
        return false;
    out = std::move(items);
    return true;
}

bool LoadMenuTemplate(HMODULE module, LPCWSTR name, std::vector<MenuTemplateItem>& out) {
    HRSRC resource = FindResourceW(module, name, RT_MENU);
    return resource && ReadMenuTemplate(LockResource(LoadResource(module, resource)),
                                        SizeofResource(module, resource), out);
}

bool ReadToolbarTemplate(const void* data, std::size_t size, ToolbarTemplate& out) {
    Reader r(data, size);
    if (r.Word() != 1)
        return false;
    ToolbarTemplate t;
    t.buttonWidth = r.Word();
    t.buttonHeight = r.Word();
    const WORD count = r.Word();
    // Stops at the first read past the end, so a count larger than the data does not add a long
    // run of zeros; the partial list is then dropped.
    for (WORD i = 0; i < count && r.Ok(); ++i)
        t.commands.push_back(r.Word());
    if (!r.Ok())
        return false;
    out = std::move(t);
    return true;
}

}  // namespace trm
