/*
 * Looks up compiled resources through the Win32-style calls and decodes them with the trm readers,
 * comparing strings, raw bytes, dialogs, menus and toolbars with values written out here. The
 * tests share one module handle, registered on first use and backed by the table linked into this
 * program. The UI language is state outside the calls: several tests change it midway, and the
 * lookups after that point give other results. The last test differs, running the resource
 * compiler as a separate program on broken scripts and comparing its messages.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "resources/restest.h"
#include "trmtest/fixture.h"
#include "win/module.h"
#include "win/msgbox.h"
#include "win/resource.h"

// This program's own table, compiled from resources/restest_*.rc.
extern "C" const trm::ResourceTable* TrmModuleResources();

namespace {

constexpr LANGID kEnglish = 0x0409;
constexpr LANGID kRussian = 0x0419;
// No case below has a German text: the expected results for this language are neutral or English,
// which exercises the fallback.
constexpr LANGID kGerman = 0x0407;


// The test program plays a platform module named "ResTest.dll" that carries the test scripts.
HMODULE TestModule() {
    // A static local, so the registration runs on the first call only and later calls return the
    // same handle.
    static const HMODULE module = [] {
        HMODULE handle = trm::RegisterPlatformModule(u"ResTest.dll", nullptr, {});
        // The name differs in case from the one registered above, yet the table must reach the
        // same module: the tests look resources up through that handle.
        trm::RegisterModuleResources(u"RESTEST.DLL", TrmModuleResources());
        return handle;
    }();
    return module;
}

// Builds the result from the returned length, not from the terminator, so a missing string comes
// back as empty text. The buffer holds 63 characters and a terminator; a test text longer than
// that would be cut.
std::u16string LoadText(HMODULE module, UINT id) {
    WCHAR buffer[64];
    const int length = LoadStringW(module, id, buffer, 64);
    return std::u16string(buffer, length);
}

class ResourceTest : public trm::test::PlatformTest {
protected:
    // Set anew for each test object, but to the same handle, because TestModule registers only
    // once.
    HMODULE m_module = TestModule();
};

TEST_F(ResourceTest, UiLanguageIsEnglishUntilChosenAndAgainAfterReset) {
    EXPECT_EQ(trm::UiLanguage(), kEnglish);
    trm::SetUiLanguage(kRussian);
    // The same number as kRussian, in decimal: 0x0419 is 4 * 256 + 25 = 1049.
    EXPECT_EQ(trm::UiLanguage(), 1049);
    trm::ResetPlatform();
    EXPECT_EQ(trm::UiLanguage(), kEnglish);
}

// A text comes from the UI language, else neutral, else English; string by string, so a text
// the Russian table lacks comes out in English rather than empty.
TEST_F(ResourceTest, StringsFollowTheUiLanguageWithFallback) {
    struct Case {
        LANGID ui;
        UINT id;
        std::u16string text;
    };
    // IDS_BOTH shows the order of the fallback: Russian has no text of its own, so neutral wins
    // over English. String tables are stored in blocks of sixteen ids: 57796 shares the block
    // 57792 to 57807 with IDS_ROUTE, while 9999 falls in 9984 to 9999, where nothing is defined.
    const Case cases[] = {
        {kEnglish, IDS_ROUTE, u"Route"},
        {kRussian, IDS_ROUTE, u"Трасса"},
        {kRussian, IDS_ONLY_ENGLISH, u"Only in English"},
        {kEnglish, IDS_QUOTED, u"Say \"hi\"\tand\\go\n"},
        {kRussian, IDS_QUOTED, u"Скажи «привет»"},
        {kEnglish, IDS_BOTH, u"english"},
        {kRussian, IDS_BOTH, u"neutral"},
        {kGerman, IDS_BOTH, u"neutral"},
        {kGerman, IDS_ROUTE, u"Route"},
        {kEnglish, 57796, u""},  // absent, in a block that exists
        {kEnglish, 9999, u""},   // absent, with no block at all
    };
    for (const Case& c : cases) {
        trm::SetUiLanguage(c.ui);
        EXPECT_EQ(LoadText(m_module, c.id), c.text) << "language " << c.ui << ", string " << c.id;
    }
}

TEST_F(ResourceTest, LoadStringKeepsWithinTheBufferAndTerminates) {
    WCHAR buffer[8];
    // The marks show which places the call wrote: with a size of 4 it may touch indexes 0 to 3
    // only.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The size counts the terminator but the result does not: 4 places hold "012" and a zero, so 3
    // is returned.
    EXPECT_EQ(LoadStringW(m_module, IDS_LONG, buffer, 4), 3);
    EXPECT_EQ(std::u16string(buffer), u"012");
    EXPECT_EQ(buffer[4], u'#');

    // A single place has room for the terminator only, so no character is copied and the length is
    // 0.
    EXPECT_EQ(LoadStringW(m_module, IDS_LONG, buffer, 1), 0);
    EXPECT_EQ(buffer[0], 0);

    // Marked again, because the previous call left a zero here and the check below must see one
    // written by a failed lookup.
    buffer[0] = u'#';
    EXPECT_EQ(LoadStringW(m_module, 9999, buffer, 8), 0);
    EXPECT_EQ(buffer[0], 0);

    EXPECT_EQ(LoadStringW(m_module, IDS_LONG, nullptr, 8), 0);
    EXPECT_EQ(LoadStringW(nullptr, IDS_LONG, buffer, 8), 0);

    // A size of 0 asks for a read-only pointer to the text, which is not terminated.
    const WCHAR* text = nullptr;
    // With size 0 the buffer argument is really the address of a pointer, hence the cast; the
    // result is the full length, 10.
    EXPECT_EQ(LoadStringW(m_module, IDS_LONG, reinterpret_cast<LPWSTR>(&text), 0), 10);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, 10), u"0123456789");
    // The pointer still holds the earlier text, so null afterwards proves that a miss clears it
    // rather than leaving a stale address.
    EXPECT_EQ(LoadStringW(m_module, 9999, reinterpret_cast<LPWSTR>(&text), 0), 0);
    EXPECT_EQ(text, nullptr);
}

TEST_F(ResourceTest, FindsResourcesByIdNameAndLanguage) {
    // Measured from the picture on disk, so the size checks below follow the file if it is
    // replaced.
    const std::uintmax_t fileSize = std::filesystem::file_size(RESOURCE_DIR "/diagonal.bmp");

    // A bitmap is kept without its file header; a resource of a type of our own keeps the file.
    HRSRC bitmap = FindResourceW(m_module, MAKEINTRESOURCEW(IDB_DIAGONAL), RT_BITMAP);
    ASSERT_NE(bitmap, nullptr);
    // 14 bytes is the size of a BITMAPFILEHEADER, the part that is dropped for RT_BITMAP.
    EXPECT_EQ(SizeofResource(m_module, bitmap), fileSize - 14);
    const auto* info = static_cast<const BYTE*>(LockResource(LoadResource(m_module, bitmap)));
    EXPECT_EQ(info[0], 40);  // the picture's header size

    // Type names match without regard to case, so both spellings must find the same kind of
    // resource.
    for (LPCWSTR type : {u"GIF", u"gif"}) {
        HRSRC raw = FindResourceW(m_module, u"#300", type);
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(SizeofResource(m_module, raw), fileSize);
        // A bitmap file starts with the letters "BM", so a leading 'B' shows that the file header
        // was kept.
        EXPECT_EQ(static_cast<const char*>(LockResource(LoadResource(m_module, raw)))[0], 'B');
    }

    // FindResourceExW takes the type before the name, FindResourceW the name before the type. The
    // first asks for one language outright, which gives the two handles that the
    // language-dependent lookups below are compared with.
    HRSRC english = FindResourceExW(m_module, RT_DIALOG, MAKEINTRESOURCEW(IDD_SETTINGS), kEnglish);
    HRSRC russian = FindResourceExW(m_module, RT_DIALOG, MAKEINTRESOURCEW(IDD_SETTINGS), kRussian);
    ASSERT_TRUE(english && russian);
    EXPECT_NE(english, russian);
    EXPECT_EQ(FindResourceW(m_module, MAKEINTRESOURCEW(IDD_SETTINGS), RT_DIALOG), english);
    trm::SetUiLanguage(kRussian);
    EXPECT_EQ(FindResourceW(m_module, MAKEINTRESOURCEW(IDD_SETTINGS), RT_DIALOG), russian);

    // A number may come as "#N" in either place, and only a number within a WORD names anything.
    const std::string settings = "#" + std::to_string(IDD_SETTINGS);
    // Widens the string character by character, which is enough because it holds only '#' and
    // digits.
    const std::u16string asked(settings.begin(), settings.end());
    // RT_DIALOG is number 5, so "#5" names the same type.
    EXPECT_EQ(FindResourceW(m_module, asked.c_str(), u"#5"), russian);
    // 65541 is 65536 + 5: cut to 16 bits it would become 5 and wrongly find the dialog. Likewise
    // 65536 on the next line would become 0.
    EXPECT_EQ(FindResourceW(m_module, asked.c_str(), u"#65541"), nullptr);
    EXPECT_EQ(FindResourceW(m_module, u"#65536", u"GIF"), nullptr);

    // The id exists, but as a bitmap: a resource is found only under its own type. The next line
    // has a letter after the digits, so it is not a number either.
    EXPECT_EQ(FindResourceW(m_module, MAKEINTRESOURCEW(IDB_DIAGONAL), RT_DIALOG), nullptr);
    EXPECT_EQ(FindResourceW(m_module, u"#30x", u"GIF"), nullptr);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_SETTINGS), RT_DIALOG), nullptr);
    // A failed lookup can be passed straight on: a null resource loads as null and has size 0.
    EXPECT_EQ(LoadResource(m_module, nullptr), nullptr);
    EXPECT_EQ(SizeofResource(m_module, nullptr), 0u);
}

// The header of a compiled dialog, byte by byte, as win/resource.h lays it out.
TEST_F(ResourceTest, DialogTemplateHeaderBytes) {
    HRSRC resource = FindResourceExW(m_module, RT_DIALOG, MAKEINTRESOURCEW(IDD_SETTINGS), kEnglish);
    ASSERT_NE(resource, nullptr);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(m_module, resource)));
    // Multi-byte values are stored low byte first, so the style bytes C0 00 C8 80 read as
    // 0x80C800C0. The array covers 34 bytes and stops after the first letter of the caption,
    // "Route settings".
    const BYTE header[] = {
        0x01, 0x00, 0xFF, 0xFF,  // version 1, extended
        77, 0, 0, 0,             // help id
        0x00, 0x04, 0, 0,        // WS_EX_CONTEXTHELP
        0xC0, 0x00, 0xC8, 0x80,  // DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
        11, 0,                   // controls
        10, 0, 20, 0, 230, 0, 149, 0,
        0xFF, 0xFF, 200, 0,      // menu 200
        0, 0,                    // default class
        u'R', 0,
    };
    // Must stop the test on failure, since the comparison below reads as many bytes as the header
    // has.
    ASSERT_GE(SizeofResource(m_module, resource), sizeof header);
    EXPECT_TRUE(std::equal(std::begin(header), std::end(header), bytes));
}

TEST_F(ResourceTest, DialogTemplateReadsBackEveryField) {
    trm::DialogTemplate dialog;
    ASSERT_TRUE(trm::LoadDialogTemplate(m_module, MAKEINTRESOURCEW(IDD_SETTINGS), dialog));
    EXPECT_TRUE(dialog.extended);
    EXPECT_EQ(dialog.helpId, 77u);
    EXPECT_EQ(dialog.style, 0x80C800C0u);
    EXPECT_EQ(dialog.exStyle, 0x400u);
    EXPECT_EQ(std::tie(dialog.x, dialog.y, dialog.cx, dialog.cy), std::make_tuple(10, 20, 230, 149));
    // A menu, class or control text may be given by number or by name; the number is read from
    // ordinal, the text from name.
    EXPECT_EQ(dialog.menu.ordinal, IDM_CONTEXT);
    EXPECT_TRUE(dialog.windowClass.IsNone());
    EXPECT_EQ(dialog.caption, u"Route settings");
    EXPECT_TRUE(dialog.hasFont);
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.weight, 700);
    EXPECT_TRUE(dialog.italic);
    EXPECT_EQ(dialog.charset, 0xCC);
    EXPECT_EQ(dialog.typeface, u"MS Shell Dlg");

    // Short forms get their class and implied styles, plus WS_CHILD | WS_VISIBLE.
    struct Expected {
        DWORD id;
        const char16_t* className;
        // Null where the control's text is a number instead of a string; the loop then skips the
        // comparison.
        const char16_t* text;
        DWORD style;
        DWORD exStyle;
        DWORD helpId;
        SHORT x, y, cx, cy;
    };
    // The rows follow the order of the controls in the template, since they are compared by index.
    // The style of IDOK, 0x50010001, is WS_CHILD | WS_VISIBLE (0x50000000), WS_TABSTOP
    // (0x00010000) and BS_DEFPUSHBUTTON (1). The picture's 0x4000000E has no WS_VISIBLE bit, so
    // that style is not forced on every control.
    const Expected expected[] = {
        {IDC_LABEL, u"Static", u"&Length:", 0x50020000, 0, 0, 5, 8, 40, 8},
        {IDC_VALUE, u"Edit", u"", 0x50812080, 0, 0, 50, 6, 60, 12},
        {IDC_KIND, u"ComboBox", u"", 0x50210103, 0, 0, 120, 6, 100, 60},
        {IDC_ENABLED, u"Button", u"Enabled", 0x50010003, 0, 0, 5, 24, 60, 10},
        {IDC_FRAME, u"Button", u"Mode", 0x50000007, 0, 0, 5, 38, 110, 40},
        {IDC_MODE_A, u"Button", u"A \"quoted\" one", 0x50020009, 0, 0, 10, 50, 50, 10},
        {IDC_MODE_B, u"Button", u"B", 0x50000009, 0, 0, 10, 62, 50, 10},
        {IDC_LIST, u"SysListView32", u"", 0x50810005, 0x200, 1234, 120, 38, 100, 80},
        {IDC_PICTURE, u"Static", nullptr, 0x4000000E, 0, 0, 5, 84, 16, 16},
        {IDOK, u"Button", u"OK", 0x50010001, 0, 0, 120, 128, 50, 14},
        {IDCANCEL, u"Button", u"Cancel", 0x50010000, 0, 0, 175, 128, 50, 14},
    };
    // Ends the test on a mismatch, because the loop indexes both lists by the same number.
    ASSERT_EQ(dialog.controls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const trm::DialogControlTemplate& c = dialog.controls[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.className, e.className);
        if (e.text) {
            EXPECT_EQ(c.text.name, e.text);
        }
        EXPECT_EQ(c.style, e.style);
        EXPECT_EQ(c.exStyle, e.exStyle);
        EXPECT_EQ(c.helpId, e.helpId);
        EXPECT_EQ(std::tie(c.x, c.y, c.cx, c.cy), std::tie(e.x, e.y, e.cx, e.cy));
        EXPECT_TRUE(c.creationData.empty());
    }
    EXPECT_EQ(dialog.controls[8].text.ordinal, IDB_DIAGONAL);  // a picture named by its id

    trm::SetUiLanguage(kRussian);
    // Loads into the dialog already filled above, so the reader must replace the old contents:
    // eleven controls become two.
    ASSERT_TRUE(trm::LoadDialogTemplate(m_module, MAKEINTRESOURCEW(IDD_SETTINGS), dialog));
    EXPECT_EQ(dialog.caption, u"Параметры трассы");
    ASSERT_EQ(dialog.controls.size(), 2u);
    EXPECT_EQ(dialog.controls[0].text.name, u"&Длина:");
    EXPECT_EQ(dialog.weight, 400);  // the defaults of a font given by size and face only
    EXPECT_EQ(dialog.charset, 1);
}

// Every cut of a template is refused, never read past its end.
TEST_F(ResourceTest, TruncatedTemplatesAreRefused) {
    HRSRC resource = FindResourceExW(m_module, RT_DIALOG, MAKEINTRESOURCEW(IDD_SETTINGS), kEnglish);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(m_module, resource)));
    const DWORD size = SizeofResource(m_module, resource);
    trm::DialogTemplate dialog;
    // Starts at 0, an empty block, and stops one byte short of the whole. Even the last byte
    // missing must make the reader fail, so a template may not end in bytes the reader ignores.
    for (DWORD cut = 0; cut < size; ++cut) {
        std::vector<BYTE> copy(bytes, bytes + cut);  // its own block, so the sanitizer sees overruns
        EXPECT_FALSE(trm::ReadDialogTemplate(copy.data(), copy.size(), dialog)) << cut;
    }
    HRSRC menu = FindResourceW(m_module, MAKEINTRESOURCEW(IDM_CONTEXT_EX), RT_MENU);
    const auto* menuBytes = static_cast<const BYTE*>(LockResource(LoadResource(m_module, menu)));
    std::vector<trm::MenuTemplateItem> items;
    for (DWORD cut = 0; cut < SizeofResource(m_module, menu); ++cut) {
        std::vector<BYTE> copy(menuBytes, menuBytes + cut);
        EXPECT_FALSE(trm::ReadMenuTemplate(copy.data(), copy.size(), items)) << cut;
    }
}

// Classic templates, as code may build them in memory: style first, 16-bit ids.
TEST_F(ResourceTest, ReadsTheOlderDialogTemplateForm) {
    // The fields up to the typeface take 32 bytes, a multiple of four, so the control follows
    // without padding. Its id bytes E9 03 read as 0x03E9, which is 1001, and FF FF 81 00 names the
    // class by number, 0x0081 for Edit.
    const BYTE bytes[] = {
        0x40, 0x00, 0xC0, 0x80, 0, 0, 0, 0,  // style with DS_SETFONT, no exstyle
        1, 0, 1, 0, 2, 0, 30, 0, 40, 0,      // one control; x, y, cx, cy
        0, 0, 0, 0, u'A', 0, 0, 0,           // no menu, default class, caption "A"
        9, 0, u'F', 0, 0, 0,                 // 9 point "F"; the control starts aligned
        0x00, 0x00, 0x01, 0x50, 0, 0, 0, 0,  // control style, exstyle
        3, 0, 4, 0, 5, 0, 6, 0, 0xE9, 0x03,  // rect, id 1001
        0xFF, 0xFF, 0x81, 0x00,              // Edit
        u'x', 0, 0, 0,                       // text "x"
        0, 0,                                // no creation data
    };
    trm::DialogTemplate dialog;
    ASSERT_TRUE(trm::ReadDialogTemplate(bytes, sizeof bytes, dialog));
    EXPECT_FALSE(dialog.extended);
    EXPECT_EQ(dialog.style, 0x80C00040u);
    EXPECT_EQ(dialog.caption, u"A");
    EXPECT_EQ(dialog.pointSize, 9);
    EXPECT_EQ(dialog.typeface, u"F");
    ASSERT_EQ(dialog.controls.size(), 1u);
    EXPECT_EQ(dialog.controls[0].id, 1001u);
    EXPECT_EQ(dialog.controls[0].className, u"Edit");
    EXPECT_EQ(dialog.controls[0].text.name, u"x");
    EXPECT_EQ(dialog.controls[0].cy, 6);
}

TEST_F(ResourceTest, MenusReadBackAsTrees) {
    std::vector<trm::MenuTemplateItem> menu;
    ASSERT_TRUE(trm::LoadMenuTemplate(m_module, MAKEINTRESOURCEW(IDM_CONTEXT), menu));
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_TRUE(menu[0].popup);
    EXPECT_EQ(menu[0].text, u"&Edit");
    ASSERT_EQ(menu[0].items.size(), 4u);
    // Refers into menu, which is loaded again further down; it must not be used after that.
    const auto& edit = menu[0].items;
    EXPECT_EQ(edit[0].text, u"Cu&t\tCtrl+X");
    EXPECT_EQ(edit[0].id, ID_CUT);
    EXPECT_EQ(edit[1].state, 0x8u);    // checked
    EXPECT_EQ(edit[2].type, 0x800u);   // separator
    EXPECT_EQ(edit[3].state, 0x3u);    // grayed
    EXPECT_EQ(menu[1].id, 9u);
    EXPECT_EQ(menu[1].type, 0x4000u);  // right-justified help item
    EXPECT_FALSE(menu[1].popup);

    ASSERT_TRUE(trm::LoadMenuTemplate(m_module, MAKEINTRESOURCEW(IDM_CONTEXT_EX), menu));
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].helpId, 55u);
    ASSERT_EQ(menu[0].items.size(), 3u);
    EXPECT_EQ(menu[0].items[0].state, 0x1000u);  // default item
    EXPECT_EQ(menu[0].items[1].type, 0x800u);
    EXPECT_EQ(menu[0].items[2].type, 0x200u);    // radio check
    // Two states at once, checked (0x8) and grayed (0x3), must both survive.
    EXPECT_EQ(menu[0].items[2].state, 0x8u | 0x3u);
    EXPECT_EQ(menu[0].items[2].id, ID_PASTE);
}

TEST_F(ResourceTest, ToolbarReadsBack) {
    HRSRC resource = FindResourceW(m_module, MAKEINTRESOURCEW(IDR_TOOLBAR), RT_TOOLBAR);
    ASSERT_NE(resource, nullptr);
    trm::ToolbarTemplate toolbar;
    ASSERT_TRUE(trm::ReadToolbarTemplate(LockResource(LoadResource(m_module, resource)),
                                         SizeofResource(m_module, resource), toolbar));
    EXPECT_EQ(toolbar.buttonWidth, 16);
    EXPECT_EQ(toolbar.buttonHeight, 15);
    // The 0 between the two commands stands for a separator, which keeps its place in the list.
    EXPECT_EQ(toolbar.commands, (std::vector<WORD>{ID_CUT, 0, ID_COPY}));
}

// Each module has its own table: a plug-in's strings are found in its library, and an id it
// shares with another module gives each module its own text.
TEST_F(ResourceTest, PluginTableIsFoundInItsLibrary) {
    // The library is asked for by its bare name below, so the folder must be set before the load.
    trm::SetModuleFolder(TRM_TEST_PLUGIN_DIR);
    const HMODULE plugin = LoadLibraryW(u"TestPlugin.dll");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(LoadText(plugin, 1), u"Test plug-in");
    EXPECT_EQ(LoadText(plugin, IDS_ROUTE), u"Plug-in route");
    EXPECT_EQ(LoadText(m_module, IDS_ROUTE), u"Route");
    // The same id is a dialog in the test module; a lookup in the plug-in must not fall through to
    // another module's table.
    EXPECT_EQ(FindResourceW(plugin, MAKEINTRESOURCEW(IDD_SETTINGS), RT_DIALOG), nullptr);
    FreeLibrary(plugin);
    trm::SetModuleFolder("");
}

// A malformed script fails the build with "file:line: reason" and leaves no output behind.
TEST_F(ResourceTest, MalformedScriptsFailWithFileLineAndReason) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"1 DIALOGEX 0, 0, 10, 10\nSTYLE WS_POPUP | WS_BOGUS\nBEGIN\nEND\n", "bad.rc:2: unknown constant 'WS_BOGUS'"},
        {"STRINGTABLE\nBEGIN\n  1 \"open\n", "bad.rc:3: unterminated string"},
        {"STRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND\n", "bad.rc:4: string 1 defined twice"},
        {"STRINGTABLE\nBEGIN\n  1 \"a\"\n", "bad.rc:3: STRINGTABLE without END"},
        {"\n#include \"missing.h\"\n", "bad.rc:2: cannot find include file 'missing.h'"},
        {"1 BITMAP \"missing.bmp\"\n", "bad.rc:1: cannot open file 'missing.bmp'"},
        {"1 RCDATA \".\"\n", "bad.rc:1: cannot open file '.'"},
        {"\n1 RCDATA \"\"\n", "bad.rc:2: cannot open file ''"},
        {"1 RCDATA \"a\\nb\"\n", "bad.rc:1: cannot open file 'a\\nb'"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", 1, 0, 0, 70000, 8\nEND\n",
         "bad.rc:3: coordinate 70000 out of range"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  SLIDER 1, 0, 0, 1, 1\nEND\n", "bad.rc:3: unknown control statement 'SLIDER'"},
        {"1 MENU\nBEGIN\n  POPUP \"a\"\n  BEGIN\n  END\nEND\n", "bad.rc:3: POPUP has no items"},
        {"#ifdef X\n1 RCDATA \"a\"\n", "bad.rc:0: #if without #endif"},
        {"1 ACCELERATORS\nBEGIN\nEND\n", "bad.rc:1: resource type ACCELERATORS is not supported"},
    };
    const std::filesystem::path dir = TempDir();
    const std::filesystem::path output = dir / "out.cpp";
    for (const Case& c : cases) {
        // The temporary stream closes at the end of the statement, so the script is on disk before
        // the compiler starts.
        std::ofstream(dir / "bad.rc") << c.script;
        // An old output is planted first, so its absence afterwards shows that a failed run
        // removes it.
        std::ofstream(output) << "stale";
        // popen reads standard output only, so error output is redirected into it.
        const std::string command = std::string(TRMRC_PATH) + " -o " + output.string() + " " + (dir / "bad.rc").string() + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string message;
        char chunk[256];
        while (fgets(chunk, sizeof chunk, pipe))
            message += chunk;
        const int status = pclose(pipe);
        EXPECT_NE(status, 0) << c.script;
        // Joining the folder and the message yields the full path of bad.rc followed by the rest.
        // The comparison is exact, so one line and nothing else may be printed.
        EXPECT_EQ(message, (dir / c.message).string() + "\n");
        EXPECT_FALSE(std::filesystem::exists(output)) << c.script;
    }
}

}  // namespace
