/*
 * Parses the tokens of a resource script by recursive descent and turns each statement into a
 * binary resource. Compile moves one cursor over the token list; Statement picks a reader by the
 * word after the name, and the reader builds its bytes in a ByteWriter and passes them to Add,
 * which refuses duplicates. Strings are gathered per language in m_strings instead and become
 * resources only in Finish, so Finish has to come after the last Compile. Errors are not thrown:
 * Fail reports them, the loops stop once Ok() is false, and Add then stores nothing more.
 */
#include "compiler.h"

#include <algorithm>
#include <filesystem>

#include "constants.h"
#include "files.h"
#include "win/text.h"

namespace rc {

namespace {

// These are the numbers under which Windows looks resources up (RT_BITMAP, RT_ICON and so on).
// They go into the output as they are, so they can't be renumbered.
constexpr std::uint16_t kBitmap = 2;
constexpr std::uint16_t kIcon = 3;
constexpr std::uint16_t kMenu = 4;
constexpr std::uint16_t kDialog = 5;
constexpr std::uint16_t kString = 6;
constexpr std::uint16_t kRawData = 10;
constexpr std::uint16_t kGroupIcon = 14;
constexpr std::uint16_t kToolbar = 241;

// Window style bits with the values of the Windows WS_ constants, since they are written straight
// into the templates.
constexpr std::uint32_t kChild = 0x40000000;
constexpr std::uint32_t kVisible = 0x10000000;
constexpr std::uint32_t kPopup = 0x80000000;
constexpr std::uint32_t kBorder = 0x00800000;
constexpr std::uint32_t kSysMenu = 0x00080000;
constexpr std::uint32_t kCaption = 0x00C00000;
constexpr std::uint32_t kGroup = 0x00020000;
constexpr std::uint32_t kTabStop = 0x00010000;
// Tells the reader of a dialog template that font fields follow the caption, so it must agree with
// what DialogResource writes.
constexpr std::uint32_t kSetFont = 0x40;
// Serves both menu forms: as a flag of a plain item and as the type of a MENUEX item.
constexpr std::uint32_t kSeparator = 0x800;

// In a dialog template a predefined class is stored as 0xFFFF and one of these ordinals instead of
// its name.
constexpr std::uint16_t kButtonClass = 0x80;
constexpr std::uint16_t kEditClass = 0x81;
constexpr std::uint16_t kStaticClass = 0x82;
constexpr std::uint16_t kListBoxClass = 0x83;
constexpr std::uint16_t kScrollBarClass = 0x84;
constexpr std::uint16_t kComboBoxClass = 0x85;

// The short control statements: their class, their implied style and whether a text comes first.
struct ShortControl {
    const char* keyword;
    std::uint16_t classOrdinal;
    std::uint32_t style;
    // False for the statements whose syntax starts with the id, such as EDITTEXT; reading a text
    // there would fail on the number.
    bool hasText;
};

// The leading number is the class's own style, such as 0x1 for a default push button.
// DialogControl adds child and visible to every row. CONTROL and ICON are absent because their
// operands come in another order and are read separately.
const ShortControl kShortControls[] = {
    {"LTEXT", kStaticClass, 0x0 | kGroup, true},
    {"RTEXT", kStaticClass, 0x2 | kGroup, true},
    {"CTEXT", kStaticClass, 0x1 | kGroup, true},
    {"EDITTEXT", kEditClass, 0x0 | kBorder | kTabStop, false},
    {"PUSHBUTTON", kButtonClass, 0x0 | kTabStop, true},
    {"DEFPUSHBUTTON", kButtonClass, 0x1 | kTabStop, true},
    {"CHECKBOX", kButtonClass, 0x2 | kTabStop, true},
    {"AUTOCHECKBOX", kButtonClass, 0x3 | kTabStop, true},
    {"RADIOBUTTON", kButtonClass, 0x4, true},
    {"STATE3", kButtonClass, 0x5 | kTabStop, true},
    {"AUTO3STATE", kButtonClass, 0x6 | kTabStop, true},
    {"GROUPBOX", kButtonClass, 0x7, true},
    {"AUTORADIOBUTTON", kButtonClass, 0x9, true},
    {"PUSHBOX", kButtonClass, 0xA | kTabStop, true},
    {"COMBOBOX", kComboBoxClass, 0x1 | kTabStop, false},
    {"LISTBOX", kListBoxClass, 0x1 | kBorder, false},
    {"SCROLLBAR", kScrollBarClass, 0x0, false},
};

struct PredefinedClass {
    const char* name;
    std::uint16_t ordinal;
};

// A quoted class found here is stored by ordinal, one not found by its name, so adding a row
// changes how that class is written.
const PredefinedClass kPredefinedClasses[] = {
    {"BUTTON", kButtonClass}, {"EDIT", kEditClass}, {"STATIC", kStaticClass},
    {"LISTBOX", kListBoxClass}, {"SCROLLBAR", kScrollBarClass}, {"COMBOBOX", kComboBoxClass},
};

struct MenuOption {
    const char* keyword;
    std::uint16_t flag;
};

const MenuOption kMenuOptions[] = {
    {"GRAYED", 0x1}, {"INACTIVE", 0x2}, {"CHECKED", 0x8}, {"MENUBARBREAK", 0x20},
    {"MENUBREAK", 0x40}, {"HELP", 0x4000},
};

// Accepted for the sake of old scripts and dropped: none of these words has an effect on the
// output.
const char* const kMemoryOptions[] = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE",
                                      "PURE", "IMPURE", "SHARED", "NONSHARED"};

// Refused by name, because Statement would otherwise take such a word for a custom type and look
// for a file name after it.
const char* const kUnsupportedTypes[] = {"ACCELERATORS", "VERSIONINFO", "CURSOR", "FONT", "MESSAGETABLE",
                                         "DLGINIT", "DESIGNINFO", "TEXTINCLUDE", "HTML", "MANIFEST"};

// Changes a to z only and leaves other letters alone. Type and resource names go through here so
// that SameName can compare them exactly.
std::u16string Upper(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return text;
}

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// An ordinal never equals a text, even if the text spells the same number.
bool SameName(const NameOrOrdinal& a, const NameOrOrdinal& b) {
    return a.isText == b.isText && (a.isText ? a.text == b.text : a.ordinal == b.ordinal);
}

// Little-endian, with no bounds check: the caller must know that four bytes exist at the position.
// The top byte is widened first, because shifting a value of 0x80 or more by 24 would not fit a
// signed int.
std::uint32_t ReadDword(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t ReadWord(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The position and size of a dialog or a control, in dialog units.
template <class Placed>
void WriteBox(ByteWriter& w, const Placed& box) {
    // Negative values keep their bit pattern, so -1 is written as 0xFFFF.
    for (const std::int16_t value : {box.x, box.y, box.cx, box.cy})
        w.Word(static_cast<std::uint16_t>(value));
}

}  // namespace

// The base of both dialogs and controls, so that ReadBox and WriteBox serve either.
struct Compiler::Box {
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct Compiler::Control : Box {
    std::uint32_t helpId = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t style = 0;
    std::uint32_t id = 0;
    NameOrOrdinal cls;
    // Left untouched, a name is ordinal 0, which ByteWriter writes as a single 0 word, the form of
    // an empty text.
    NameOrOrdinal text;
};

struct Compiler::Dialog : Box {
    std::uint32_t helpId = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t style = 0;
    // Tells "STYLE 0" from no STYLE at all; only the second gets the default style.
    bool hasStyle = false;
    NameOrOrdinal menu;
    NameOrOrdinal cls;
    std::u16string caption;
    bool hasCaption = false;
    bool hasFont = false;
    std::uint16_t pointSize = 0;
    // The weight, italic and charset defaults stand whenever FONT leaves these values out, and for
    // plain DIALOG statements, which can't give them.
    std::uint16_t weight = 400;
    std::uint8_t italic = 0;
    std::uint8_t charset = 1;
    std::u16string face;
    std::vector<Control> controls;
};

// Holds an item of either menu form. Plain menus use flags and separator; MENUEX uses type, state
// and helpId. The writer in MenuResource picks the fields by form.
struct Compiler::MenuItem {
    bool popup = false;
    bool separator = false;
    std::u16string text;
    std::uint32_t id = 0;
    std::uint32_t type = 0;
    std::uint32_t state = 0;
    std::uint32_t helpId = 0;
    std::uint16_t flags = 0;
    std::vector<MenuItem> items;
};

Compiler::Compiler(Diagnostics& diagnostics, const std::vector<std::string>& files)
    : m_diagnostics(diagnostics), m_files(files) {}

// Position and language start afresh, while resources, strings and icon ids are kept, so several
// token lists can be compiled one after another into one result. The list is held by pointer and
// must outlive the call.
void Compiler::Compile(const std::vector<Token>& tokens) {
    m_tokens = &tokens;
    m_pos = 0;
    m_language = 0x0409;
    m_end = Token();
    // The end token takes the place of the last real token, so a message such as "dialog without
    // END" names a file and a line.
    if (!tokens.empty()) {
        m_end.file = tokens.back().file;
        m_end.line = tokens.back().line;
    }
    while (Ok() && Peek().kind != Token::End)
        Statement();
}

// ---- tokens ---------------------------------------------------------------------------------

const Token& Compiler::Peek(std::size_t ahead) const {
    // Reading past the list yields m_end, so callers can look ahead without checking the size.
    return m_pos + ahead < m_tokens->size() ? (*m_tokens)[m_pos + ahead] : m_end;
}

// Stops at the end and returns m_end from then on. The reference points into the token list, not
// at the cursor, so it stays valid when later calls move on.
const Token& Compiler::Next() {
    const Token& t = Peek();
    if (m_pos < m_tokens->size())
        ++m_pos;
    return t;
}

bool Compiler::Accept(char punct) {
    if (!Peek().IsPunct(punct))
        return false;
    Next();
    return true;
}

bool Compiler::AcceptIdent(const char* name) {
    if (!Peek().Is(Token::Ident, name))
        return false;
    Next();
    return true;
}

bool Compiler::Expect(char punct, const char* what) {
    if (Accept(punct))
        return true;
    Fail(std::string("expected ") + what);
    return false;
}

// Looks without consuming: the option loop of a dialog ends on it and leaves the token for
// ExpectBegin.
bool Compiler::IsBegin() const {
    return Peek().Is(Token::Ident, "BEGIN") || Peek().IsPunct('{');
}

bool Compiler::ExpectBegin() {
    // After an earlier failure this leaves quietly, so the first message is not followed by a
    // misleading "expected BEGIN".
    if (!Ok())
        return false;
    if (AcceptIdent("BEGIN") || Accept('{'))
        return true;
    Fail("expected BEGIN");
    return false;
}

bool Compiler::AcceptEnd() {
    return AcceptIdent("END") || Accept('}');
}

void Compiler::Fail(const Token& at, const std::string& reason) {
    // A token whose file number lies beyond the list is reported under "?" instead of indexing
    // past the end.
    const std::string& file = at.file < static_cast<int>(m_files.size()) ? m_files[at.file] : std::string("?");
    m_diagnostics.Fail(file, at.line, reason);
}

// ---- expressions ----------------------------------------------------------------------------

Compiler::Style Compiler::Expression() {
    // The lowest level of precedence. The value is a pair: bits to set and bits that NOT takes
    // away. The second half travels up separately, because only the caller knows the implied bits
    // it has to be applied to.
    Style v = AndTerm();
    while (Ok() && Accept('|')) {
        Style r = AndTerm();
        v.set |= r.set;
        v.cleared |= r.cleared;
    }
    return v;
}

Compiler::Style Compiler::AndTerm() {
    // Binds tighter than | and looser than + and -: in 1 | 6 & 2 + 1 the sum is 3, 6 & 3 is 2, and
    // the result is 3. Only the set bits of the right side count.
    Style v = AddTerm();
    while (Ok() && Accept('&'))
        v.set &= AddTerm().set;
    return v;
}

// Works from left to right in unsigned 32-bit arithmetic, so a result below zero wraps; Coordinate
// reads it back as signed.
Compiler::Style Compiler::AddTerm() {
    Style v = Unary();
    while (Ok() && (Peek().IsPunct('+') || Peek().IsPunct('-'))) {
        bool add = Next().IsPunct('+');
        std::uint32_t r = Unary().set;
        v.set = add ? v.set + r : v.set - r;
    }
    return v;
}

Compiler::Style Compiler::Unary() {
    const Token& t = Next();
    if (t.IsPunct('~'))
        return {~Unary().set, 0};
    // -1 becomes 0xFFFFFFFF. Coordinate turns that back into -1, while Word refuses it as too
    // large for 16 bits.
    if (t.IsPunct('-'))
        return {0u - Unary().set, 0};
    if (t.Is(Token::Ident, "NOT"))
        return {0, Unary().set};  // "NOT WS_VISIBLE": takes the bits away, implied ones too
    if (t.IsPunct('(')) {
        // The whole pair is returned, so a NOT inside parentheses still takes its bits away
        // outside them.
        Style v = Expression();
        Expect(')', "')'");
        return v;
    }
    if (t.kind == Token::Number)
        return {t.number, 0};
    if (t.kind == Token::Ident) {
        std::uint32_t value = 0;
        if (LookUpConstant(t.text, value))
            return {value, 0};
        Fail(t, "unknown constant '" + t.text + "'");
        return {};
    }
    Fail(t, t.kind == Token::End ? "unexpected end of script" : "expected a number");
    return {};
}

std::uint32_t Compiler::Number() {
    Style s = Expression();
    // With no implied bits, NOT works on the expression itself: 3 | NOT 1 sets 3, clears 1 and
    // gives 2.
    return s.set & ~s.cleared;
}

std::uint16_t Compiler::Word(const char* what) {
    // The first token of the expression is kept, so the message points at its start and not at
    // whatever follows it. After a failure the truncated value is still returned, and callers rely
    // on Ok() to discard it.
    const Token& at = Peek();
    std::uint32_t v = Number();
    if (Ok() && v > 0xFFFF)
        Fail(at, std::string(what) + " " + std::to_string(v) + " does not fit in 16 bits");
    return static_cast<std::uint16_t>(v);
}

std::int16_t Compiler::Coordinate() {
    const Token& at = Peek();
    // The cast makes the wrapped form of a negative number negative again before the range is
    // tested.
    auto v = static_cast<std::int32_t>(Number());
    if (Ok() && (v < -32768 || v > 32767))
        Fail(at, "coordinate " + std::to_string(v) + " out of range");
    return static_cast<std::int16_t>(v);
}

// "x, y, cx, cy".
void Compiler::ReadBox(Box& box) {
    box.x = Coordinate();
    Expect(',', "','");
    box.y = Coordinate();
    Expect(',', "','");
    box.cx = Coordinate();
    Expect(',', "','");
    box.cy = Coordinate();
}

std::uint32_t Compiler::StyleValue(std::uint32_t defaults) {
    Style s = Expression();
    // Clearing comes last, so NOT beats both the implied bits and those named beside it, wherever
    // it stands: 0x50000000 with "NOT 0x10000000 | 0x1" gives 0x40000001.
    return (defaults | s.set) & ~s.cleared;
}

std::u16string Compiler::QuotedText(const char* what) {
    if (Peek().kind == Token::String)
        return Next().string;
    Fail(std::string("expected ") + what + " in quotes");
    return {};
}

// An identifier is taken as a name as it stands and is not looked up as a constant. A number or an
// opening parenthesis starts a full expression, which must fit in 16 bits.
NameOrOrdinal Compiler::ResourceName() {
    const Token& t = Peek();
    if (t.kind == Token::String || t.kind == Token::Ident) {
        Next();
        return NameOrOrdinal::Text(Upper(t.kind == Token::String ? t.string : trm::FromUtf8(t.text)));
    }
    if (t.kind == Token::Number || t.IsPunct('('))
        return NameOrOrdinal::Ordinal(Word("resource id"));
    Fail(t, "expected a resource name or id");
    return {};
}

NameOrOrdinal Compiler::TextOrOrdinal() {
    // Unlike a resource name, the text keeps its case, because it may be shown to the user.
    if (Peek().kind == Token::String)
        return NameOrOrdinal::Text(Next().string);
    return NameOrOrdinal::Ordinal(Word("resource id"));
}

std::uint16_t Compiler::Language() {
    const Token& at = Peek();
    std::uint32_t primary = Number();
    Expect(',', "',' between language and sublanguage");
    std::uint32_t sub = Number();
    if (Ok() && (primary > 0x3FF || sub > 0x3F))
        Fail(at, "language out of range");
    // The layout of a Windows LANGID, ten bits of primary language below six of sublanguage: 0x09,
    // 0x01 gives 0x0409.
    return static_cast<std::uint16_t>((sub << 10) | primary);
}

void Compiler::SkipMemoryOptions() {
    // Takes any number of options in any order and stops at the first identifier that is not one,
    // leaving it for the caller.
    for (bool more = true; more && Peek().kind == Token::Ident;) {
        more = false;
        for (const char* option : kMemoryOptions) {
            if (AcceptIdent(option)) {
                more = true;
                break;
            }
        }
    }
}

// LANGUAGE here changes only the variable passed in, so it holds for one resource; the script-wide
// m_language stays. The numbers of CHARACTERISTICS and VERSION are read to get past them and are
// then dropped.
bool Compiler::CommonOption(std::uint16_t& language) {
    if (AcceptIdent("LANGUAGE")) {
        language = Language();
        return true;
    }
    if (AcceptIdent("CHARACTERISTICS") || AcceptIdent("VERSION")) {
        Number();
        return true;
    }
    return false;
}

// ---- statements -----------------------------------------------------------------------------

void Compiler::Statement() {
    // LANGUAGE and STRINGTABLE come first because they have no name in front; ResourceName would
    // take either word for one.
    if (AcceptIdent("LANGUAGE")) {
        m_language = Language();
        return;
    }
    if (AcceptIdent("STRINGTABLE")) {
        StringTable();
        return;
    }
    NameOrOrdinal name = ResourceName();
    if (!Ok())
        return;
    const Token& type = Next();
    // A numeric type is not matched against the keywords: its data comes from a file. Type 2 still
    // gets the bitmap treatment, since FileResource looks at the ordinal.
    if (type.kind == Token::Number) {
        if (type.number > 0xFFFF)
            Fail(type, "resource type does not fit in 16 bits");
        FileResource(NameOrOrdinal::Ordinal(static_cast<std::uint16_t>(type.number)), name);
        return;
    }
    if (type.kind == Token::String) {
        FileResource(NameOrOrdinal::Text(Upper(type.string)), name);
        return;
    }
    if (type.kind != Token::Ident) {
        Fail(type, "expected a resource type after the name");
        return;
    }
    // An identifier that matches no keyword and is not on the unsupported list becomes a type name
    // of its own, with its data read from a file.
    const std::string& k = type.text;
    if (k == "DIALOG" || k == "DIALOGEX")
        DialogResource(name, k == "DIALOGEX");
    else if (k == "MENU" || k == "MENUEX")
        MenuResource(name, k == "MENUEX");
    else if (k == "TOOLBAR")
        ToolbarResource(name);
    else if (k == "BITMAP")
        FileResource(NameOrOrdinal::Ordinal(kBitmap), name);
    else if (k == "ICON")
        IconResource(name);
    else if (k == "RCDATA")
        FileResource(NameOrOrdinal::Ordinal(kRawData), name);
    else if (std::find(std::begin(kUnsupportedTypes), std::end(kUnsupportedTypes), k) != std::end(kUnsupportedTypes))
        Fail(type, "resource type " + k + " is not supported");
    else
        FileResource(NameOrOrdinal::Text(Upper(trm::FromUtf8(k))), name);
}

void Compiler::StringTable() {
    std::uint16_t language = m_language;
    SkipMemoryOptions();
    while (Ok() && CommonOption(language)) {
    }
    if (!ExpectBegin())
        return;
    // All tables of one language share a map, so ids may be spread over several STRINGTABLE blocks
    // and a repeated id is noticed across them.
    auto& table = m_strings[language];
    while (Ok() && !AcceptEnd()) {
        const Token at = Peek();
        if (at.kind == Token::End) {
            Fail(at, "STRINGTABLE without END");
            return;
        }
        std::uint16_t id = Word("string id");
        // The comma between id and text is optional.
        Accept(',');
        std::u16string text = QuotedText("string text");
        if (!Ok())
            return;
        // Finish writes the length as 16 bits, so a longer text could not be stored whole.
        if (text.size() > 0xFFFF) {
            Fail(at, "string " + std::to_string(id) + " is too long");
            return;
        }
        // emplace leaves the first text in place and reports the clash through its second value.
        if (!table.emplace(id, std::move(text)).second)
            Fail(at, "string " + std::to_string(id) + " defined twice");
    }
}

// ---- dialogs --------------------------------------------------------------------------------

// The template written here is the one documented in win/resource.h (an extended dialog
// template); plain DIALOG statements produce the same form.
void Compiler::DialogResource(const NameOrOrdinal& name, bool extended) {
    const Token at = Peek();
    Dialog d;
    std::uint16_t language = m_language;
    SkipMemoryOptions();
    ReadBox(d);
    if (extended && Accept(','))
        d.helpId = Number();
    // The options may come in any order. An unknown one fails, which also ends this loop through
    // Ok().
    while (Ok() && !IsBegin()) {
        const Token& option = Peek();
        if (AcceptIdent("STYLE")) {
            // STYLE starts from 0, so it replaces the default style below instead of adding to it.
            d.style = StyleValue(0);
            d.hasStyle = true;
        } else if (AcceptIdent("EXSTYLE")) {
            d.exStyle = Number();
        } else if (AcceptIdent("CAPTION")) {
            d.caption = QuotedText("caption");
            d.hasCaption = true;
        } else if (AcceptIdent("FONT")) {
            d.hasFont = true;
            d.pointSize = Word("font size");
            Expect(',', "',' before the font face");
            d.face = QuotedText("font face");
            // Weight, italic and charset can only be left out from the right, and only DIALOGEX
            // may give them. In a plain DIALOG a comma here is left over and fails as an unknown
            // statement.
            if (extended && Accept(','))
                d.weight = Word("font weight");
            if (extended && Accept(','))
                d.italic = static_cast<std::uint8_t>(Number() != 0);
            if (extended && Accept(','))
                d.charset = static_cast<std::uint8_t>(Number());
        } else if (AcceptIdent("MENU")) {
            d.menu = ResourceName();
        } else if (AcceptIdent("CLASS")) {
            d.cls = TextOrOrdinal();
        } else if (!CommonOption(language)) {
            Fail(option, option.kind == Token::End ? "dialog without BEGIN"
                                                   : "unknown dialog statement '" + option.text + "'");
        }
    }
    if (!ExpectBegin())
        return;
    while (Ok() && !AcceptEnd())
        DialogControl(d, extended);
    if (!Ok())
        return;
    // Gives 0x80880000 without a caption and 0x80C80000 with one.
    if (!d.hasStyle)
        d.style = kPopup | kBorder | kSysMenu | (d.hasCaption ? kCaption : 0);
    if (d.hasFont)
        d.style |= kSetFont;
    // The template counts its controls in 16 bits.
    if (d.controls.size() > 0xFFFF) {
        Fail(at, "too many controls");
        return;
    }

    ByteWriter w;
    // The pair 1 and 0xFFFF marks the extended template; a reader tells it from the plain form by
    // these two words, so they must come first.
    w.Word(1);
    w.Word(0xFFFF);
    w.Dword(d.helpId);
    w.Dword(d.exStyle);
    w.Dword(d.style);
    w.Word(static_cast<std::uint16_t>(d.controls.size()));
    WriteBox(w, d);
    w.Name(d.menu);
    w.Name(d.cls);
    w.Text(d.caption);
    // Tests the style bit and not hasFont: a STYLE that sets the bit by itself makes a reader
    // expect the font fields, so they are written with their defaults.
    if (d.style & kSetFont) {
        w.Word(d.pointSize);
        w.Word(d.weight);
        w.Byte(d.italic);
        w.Byte(d.charset);
        w.Text(d.face);
    }
    for (const Control& c : d.controls) {
        // Each control has to start on a four-byte boundary. The padding goes before a control, so
        // none follows the last one.
        w.Align4();
        w.Dword(c.helpId);
        w.Dword(c.exStyle);
        w.Dword(c.style);
        WriteBox(w, c);
        w.Dword(c.id);
        w.Name(c.cls);
        w.Name(c.text);
        w.Word(0);  // no creation data
    }
    Add(NameOrOrdinal::Ordinal(kDialog), name, language, std::move(w.Bytes()), at);
}

// Reads one control in one of three shapes: CONTROL with its class and style spelled out, ICON
// with an optional size, and the short forms from the table. All then share the optional extended
// style and help id at the end.
bool Compiler::DialogControl(Dialog& dialog, bool extended) {
    const Token keyword = Next();
    if (keyword.kind != Token::Ident) {
        Fail(keyword, keyword.kind == Token::End ? "dialog without END" : "expected a control statement");
        return false;
    }
    Control c;
    const std::uint32_t implied = kChild | kVisible;
    bool rectDone = false;
    if (keyword.text == "CONTROL") {
        c.text = TextOrOrdinal();
        Expect(',', "','");
        c.id = Number();
        Expect(',', "','");
        const Token cls = Next();
        // The class may be quoted or a bare word. The upper-case copy serves only the comparison
        // with the predefined names.
        std::string upper = cls.kind == Token::String ? UpperAscii(trm::ToUtf8(cls.string))
                                                      : cls.kind == Token::Ident ? cls.text : std::string();
        for (const PredefinedClass& p : kPredefinedClasses) {
            if (upper == p.name)
                c.cls = NameOrOrdinal::Ordinal(p.ordinal);
        }
        // A class of another name must be quoted and keeps the case it was typed in. A bare word
        // that is not predefined falls through to the failure below.
        if (c.cls.ordinal == 0 && cls.kind == Token::String && !cls.string.empty())
            c.cls = NameOrOrdinal::Text(cls.string);
        if (c.cls.ordinal == 0 && !c.cls.isText) {
            Fail(cls, "expected a control class");
            return false;
        }
        Expect(',', "','");
        // In CONTROL the style is required and stands before the box, so the optional style after
        // the box further down is left to the other forms.
        c.style = StyleValue(implied);
        Expect(',', "','");
    } else if (keyword.text == "ICON") {
        c.text = TextOrOrdinal();
        Expect(',', "','");
        c.id = Number();
        Expect(',', "','");
        c.x = Coordinate();
        Expect(',', "','");
        c.y = Coordinate();
        c.cls = NameOrOrdinal::Ordinal(kStaticClass);
        c.style = implied | 0x3;  // SS_ICON
        // Without a size cx and cy stay 0. ICON reads its own box because ReadBox demands all four
        // numbers.
        if (Accept(',')) {
            c.cx = Coordinate();
            Expect(',', "','");
            c.cy = Coordinate();
            if (Accept(','))
                c.style = StyleValue(c.style);
        }
        rectDone = true;
    } else {
        const ShortControl* form = nullptr;
        for (const ShortControl& s : kShortControls) {
            if (keyword.text == s.keyword)
                form = &s;
        }
        if (!form) {
            Fail(keyword, "unknown control statement '" + keyword.text + "'");
            return false;
        }
        if (form->hasText) {
            c.text = NameOrOrdinal::Text(QuotedText("control text"));
            Expect(',', "','");
        }
        c.id = Number();
        Expect(',', "','");
        c.cls = NameOrOrdinal::Ordinal(form->classOrdinal);
        c.style = implied | form->style;
    }
    if (!rectDone) {
        ReadBox(c);
        // The implied style is the starting point, so "NOT WS_TABSTOP" here takes the tab stop
        // away from a push button.
        if (keyword.text != "CONTROL" && Accept(','))
            c.style = StyleValue(c.style);
    }
    if (Accept(','))
        c.exStyle = Number();
    if (extended && Accept(','))
        c.helpId = Number();
    // An id of -1 thus becomes 0xFFFF in a plain dialog and stays 0xFFFFFFFF in an extended one.
    if (!extended)
        c.id &= 0xFFFF;  // a plain dialog's control ids are 16 bits wide
    // Stopped here with a clear message; otherwise BEGIN would be read as the next control
    // statement.
    if (Ok() && IsBegin())
        Fail("control data blocks are not supported");
    dialog.controls.push_back(std::move(c));
    return Ok();
}

// ---- menus and tool bars --------------------------------------------------------------------

void Compiler::MenuResource(const NameOrOrdinal& name, bool extended) {
    const Token at = Peek();
    std::uint16_t language = m_language;
    SkipMemoryOptions();
    while (Ok() && CommonOption(language)) {
    }
    if (!ExpectBegin())
        return;
    std::vector<MenuItem> items;
    if (!MenuItems(items, extended))
        return;
    // A menu stores no item count: its end is known only by the mark on the last item, so a list
    // without items can't be written.
    if (items.empty()) {
        Fail(at, "menu has no items");
        return;
    }
    ByteWriter w;
    // A plain menu starts with two zero words. The extended one has version 1 and an offset of 4,
    // which leads over the help id to the first item.
    w.Word(extended ? 1 : 0);
    w.Word(extended ? 4 : 0);
    if (extended)
        w.Dword(0);
    // The lambda gets itself as an argument because it has no name to call itself by. The items of
    // a popup follow it at once, before its next neighbour.
    auto write = [&w, extended](const std::vector<MenuItem>& level, auto& self) -> void {
        for (std::size_t i = 0; i < level.size(); ++i) {
            const MenuItem& item = level[i];
            const bool last = i + 1 == level.size();
            if (extended) {
                w.Dword(item.type);
                w.Dword(item.state);
                w.Dword(item.id);
                w.Word(static_cast<std::uint16_t>((item.popup ? 0x01 : 0) | (last ? 0x80 : 0)));
                w.Text(item.text);
                // The text may end at an odd word, and both the help id and the next item must
                // start on a four-byte boundary.
                w.Align4();
                if (item.popup)
                    w.Dword(item.helpId);
            } else {
                w.Word(static_cast<std::uint16_t>(item.flags | (item.popup ? 0x10 : 0) | (last ? 0x80 : 0) |
                                                  (item.separator ? kSeparator : 0)));
                // A plain popup has no id word at all; writing one would shift its text. A
                // separator gets id 0 and an empty text.
                if (!item.popup)
                    w.Word(static_cast<std::uint16_t>(item.id));
                w.Text(item.text);
            }
            if (item.popup)
                self(item.items, self);
        }
    };
    write(items, write);
    Add(NameOrOrdinal::Ordinal(kMenu), name, language, std::move(w.Bytes()), at);
}

// Reads one level up to and including its END and calls itself for each popup. Returns true only
// when that END was found.
bool Compiler::MenuItems(std::vector<MenuItem>& items, bool extended) {
    // Optional trailing numbers of MENUEX items; an empty place keeps the default.
    auto optional = [this](std::uint32_t& value) {
        // No comma means that no more numbers follow, and the false ends the caller's && chain.
        // For "Open", 100, , 8 the id is 100, the type keeps its 0 and the state becomes 8.
        if (!Accept(','))
            return false;
        if (!Peek().IsPunct(','))
            value = Number();
        return true;
    };
    // Commas between options may be left out, and the flags add up: both ", GRAYED, CHECKED" and
    // "GRAYED CHECKED" give 0x9. A comma with no known option after it fails.
    auto options = [this](std::uint16_t& flags) {
        for (;;) {
            const std::size_t save = m_pos;
            const bool comma = Accept(',');
            const MenuOption* found = nullptr;
            for (const MenuOption& o : kMenuOptions) {
                if (Peek().Is(Token::Ident, o.keyword))
                    found = &o;
            }
            if (found) {
                Next();
                flags |= found->flag;
                continue;
            }
            if (comma)
                Fail("unknown menu item option");
            m_pos = save;
            return;
        }
    };
    while (Ok()) {
        if (AcceptEnd())
            return true;
        const Token at = Peek();
        MenuItem item;
        if (AcceptIdent("MENUITEM")) {
            if (AcceptIdent("SEPARATOR")) {
                // Both fields are set, since the plain writer looks at separator and the extended
                // one at type.
                item.separator = true;
                item.type = kSeparator;
            } else {
                item.text = QuotedText("menu item text");
                if (extended) {
                    if (optional(item.id) && optional(item.type))
                        optional(item.state);
                } else {
                    Expect(',', "',' before the menu item id");
                    item.id = Word("menu item id");
                    options(item.flags);
                }
            }
        } else if (AcceptIdent("POPUP")) {
            item.popup = true;
            item.text = QuotedText("popup text");
            if (extended) {
                if (optional(item.id) && optional(item.type) && optional(item.state))
                    optional(item.helpId);
            } else {
                options(item.flags);
            }
            if (!ExpectBegin() || !MenuItems(item.items, extended))
                return false;
            // An empty popup would have no last item to carry the end mark, and a reader would
            // take the following items for its own.
            if (item.items.empty()) {
                Fail(at, "POPUP has no items");
                return false;
            }
        } else {
            Fail(at, at.kind == Token::End ? "menu without END" : "expected MENUITEM, POPUP or END");
            return false;
        }
        items.push_back(std::move(item));
    }
    return false;
}

void Compiler::ToolbarResource(const NameOrOrdinal& name) {
    const Token at = Peek();
    std::uint16_t language = m_language;
    SkipMemoryOptions();
    std::uint16_t width = Word("button width");
    Expect(',', "','");
    std::uint16_t height = Word("button height");
    while (Ok() && CommonOption(language)) {
    }
    if (!ExpectBegin())
        return;
    std::vector<std::uint16_t> ids;
    while (Ok() && !AcceptEnd()) {
        if (AcceptIdent("SEPARATOR")) {
            // A separator is stored as button id 0, so it counts in the number of entries written
            // below.
            ids.push_back(0);
        } else if (AcceptIdent("BUTTON")) {
            ids.push_back(Word("button id"));
        } else {
            Fail(Peek().kind == Token::End ? "TOOLBAR without END" : "expected BUTTON, SEPARATOR or END");
            return;
        }
    }
    if (!Ok())
        return;
    ByteWriter w;
    w.Word(1);
    w.Word(width);
    w.Word(height);
    w.Word(static_cast<std::uint16_t>(ids.size()));
    for (std::uint16_t id : ids)
        w.Word(id);
    Add(NameOrOrdinal::Ordinal(kToolbar), name, language, std::move(w.Bytes()), at);
}

// ---- files ----------------------------------------------------------------------------------

bool Compiler::ReadReferencedFile(std::vector<std::uint8_t>& bytes) {
    const Token t = Peek();
    if (t.kind != Token::String) {
        Fail(t, "expected a file name in quotes");
        return false;
    }
    Next();
    std::string name = trm::ToUtf8(t.string);
    // Scripts may write paths with backslashes; forward slashes work on every platform.
    for (char& c : name) {
        if (c == '\\')
            c = '/';
    }
    namespace fs = std::filesystem;
    // The path is relative to the folder of the file the token came from, so an included script
    // finds its files beside itself. An absolute name replaces the folder.
    fs::path path = fs::path(m_files[t.file]).parent_path() / name;
    std::string content;
    if (!ReadWholeFile(path, content)) {
        Fail(t, "cannot open file '" + name + "'");
        return false;
    }
    bytes.assign(content.begin(), content.end());
    // Recorded only after a successful read, with parts such as "res/../" resolved.
    m_referenced.push_back(path.lexically_normal().string());
    return true;
}

void Compiler::FileResource(const NameOrOrdinal& type, const NameOrOrdinal& name) {
    const Token at = Peek();
    SkipMemoryOptions();
    std::vector<std::uint8_t> bytes;
    if (!ReadReferencedFile(bytes))
        return;
    if (!type.isText && type.ordinal == kBitmap) {
        // A bitmap resource holds the picture without the file header, as Windows keeps it.
        if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') {
            Fail(at, "not a bitmap file");
            return;
        }
        // The first 14 bytes are the file header. The size test above guarantees that at least 40
        // bytes remain after them.
        bytes.erase(bytes.begin(), bytes.begin() + 14);
    }
    Add(type, name, m_language, std::move(bytes), at);
}

// An icon file becomes one icon resource per picture plus the group that names them.
void Compiler::IconResource(const NameOrOrdinal& name) {
    const Token at = Peek();
    SkipMemoryOptions();
    std::vector<std::uint8_t> file;
    if (!ReadReferencedFile(file))
        return;
    // A file too short for the header counts as 0 pictures. The test of count comes first in the
    // next condition, so the words at 0 and 2 are not read from such a file.
    const std::size_t count = file.size() >= 6 ? ReadWord(file, 4) : 0;
    if (count == 0 || ReadWord(file, 0) != 0 || ReadWord(file, 2) != 1 || file.size() < 6 + 16 * count) {
        Fail(at, "not an icon file");
        return;
    }
    ByteWriter group;
    group.Word(0);
    group.Word(1);
    group.Word(static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        // The header takes 6 bytes and each entry 16, so the entry of the second picture starts at
        // 22.
        const std::size_t entry = 6 + 16 * i;
        const std::uint32_t size = ReadDword(file, entry + 8);
        const std::uint32_t offset = ReadDword(file, entry + 12);
        // Compares by subtraction, because offset + size could wrap in 32 bits and seem to fit.
        if (offset > file.size() || size > file.size() - offset) {
            Fail(at, "icon picture lies outside the file");
            return;
        }
        // The counter runs on over all icon files of the script, so pictures of different icons
        // never share an id.
        const std::uint16_t id = m_nextIconId++;
        // The first 12 bytes of an entry are the same in the file and in the group. Only the end
        // differs: the 4-byte file offset gives way to the 2-byte id under which the picture is
        // stored.
        for (std::size_t b = 0; b < 12; ++b)
            group.Byte(file[entry + b]);
        group.Word(id);
        Add(NameOrOrdinal::Ordinal(kIcon), NameOrOrdinal::Ordinal(id), m_language,
            std::vector<std::uint8_t>(file.begin() + offset, file.begin() + offset + size), at);
    }
    Add(NameOrOrdinal::Ordinal(kGroupIcon), name, m_language, std::move(group.Bytes()), at);
}

void Compiler::Add(NameOrOrdinal type, NameOrOrdinal name, std::uint16_t language, std::vector<std::uint8_t> data,
                   const Token& at) {
    if (!Ok())
        return;
    // Type, name and language together are the key, so the same dialog may exist once in each
    // language.
    for (const Resource& r : m_resources) {
        if (r.language == language && SameName(r.type, type) && SameName(r.name, name)) {
            Fail(at, "resource defined twice in the same language");
            return;
        }
    }
    m_resources.push_back({std::move(type), std::move(name), language, std::move(data)});
}

// String tables are kept as Windows keeps them: blocks of 16 strings named (id / 16) + 1,
// each string a 16-bit length and its characters, an absent string a length of 0.
std::vector<Resource> Compiler::Finish() {
    for (const auto& [language, table] : m_strings) {
        std::map<std::uint16_t, ByteWriter> blocks;
        for (const auto& entry : table)
            blocks[static_cast<std::uint16_t>((entry.first >> 4) + 1)];
        for (auto& [block, w] : blocks) {
            for (std::uint32_t i = 0; i < 16; ++i) {
                // The reverse of the block number: block 7 and i = 4 give id 100 again. All 16
                // places are written, since a reader finds a string by skipping the lengths before
                // it.
                auto it = table.find(static_cast<std::uint16_t>((block - 1) * 16 + i));
                const std::u16string empty;
                const std::u16string& text = it == table.end() ? empty : it->second;
                w.Word(static_cast<std::uint16_t>(text.size()));
                for (char16_t c : text)
                    w.Word(c);
            }
            m_resources.push_back({NameOrOrdinal::Ordinal(kString), NameOrOrdinal::Ordinal(block), language,
                                   std::move(w.Bytes())});
        }
    }
    m_strings.clear();
    // The resources are moved out, so the result can be taken only once.
    return std::move(m_resources);
}

}  // namespace rc
