// Module resources: string tables, dialog templates, menus, tool bars, bitmaps, icons and raw
// data, compiled from each module's resource scripts by trmrc, and the UI language that picks
// among the languages a module carries.
//
// Dialog template layout (what RT_DIALOG resources hold; all values little-endian, texts
// UTF-16 and zero-terminated, "name" = 0x0000 for none, 0xFFFF + ordinal, or a text):
//   header   WORD 1, WORD 0xFFFF, DWORD help id, DWORD exstyle, DWORD style, WORD control count,
//            SHORT x, y, cx, cy (dialog units), name menu, name window class, text caption,
//            and when the style has DS_SETFONT (0x40): WORD point size, WORD weight,
//            BYTE italic, BYTE charset, text typeface
//   control  aligned to 4 bytes from the template's start: DWORD help id, DWORD exstyle,
//            DWORD style, SHORT x, y, cx, cy, DWORD id, name class (ordinals 0x80 Button,
//            0x81 Edit, 0x82 Static, 0x83 ListBox, 0x84 ScrollBar, 0x85 ComboBox),
//            name text (an ordinal names a picture resource), WORD n, n bytes of creation data
// The reader also takes the older template form (style first, 16-bit control ids, no help ids,
// no weight/italic/charset), as code that builds a template in memory may use it.
//
// Menu layout (RT_MENU): WORD 0, WORD 0, then items: WORD flags (MF_POPUP 0x10, MF_END 0x80
// on the last item of a level, MF_GRAYED 1, MF_DISABLED 2, MF_CHECKED 8, MF_MENUBARBREAK
// 0x20, MF_MENUBREAK 0x40, MF_SEPARATOR 0x800, MF_HELP 0x4000), WORD id unless a popup, text;
// a popup's items follow it. Extended (MENUEX): WORD 1, WORD 4, DWORD help id, then items:
// DWORD type, DWORD state, DWORD id, WORD 0x01 popup | 0x80 last, text, align 4, and for a
// popup DWORD help id before its items.
//
// Tool bar layout (RT_TOOLBAR): WORD 1, WORD button width, WORD height, WORD count, count
// WORD command ids (0 = separator).
//
// String tables (RT_STRING): blocks of 16 strings named (id / 16) + 1, each string a WORD
// length and its characters without terminator; an absent string has length 0.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "win/resourcetable.h"
#include "win/types.h"

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)
#define RT_TOOLBAR MAKEINTRESOURCEW(241)

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_RUSSIAN 0x19
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_RUSSIAN_RUSSIA 0x01
#define MAKELANGID(p, s) (static_cast<LANGID>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define PRIMARYLANGID(l) (static_cast<WORD>(l) & 0x3ff)
#define SUBLANGID(l) (static_cast<WORD>(l) >> 10)

// Found in the UI language when the module has it, else neutral, else English, else any.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The same with `language` in place of the UI language (0: the UI language). Note the order
// of type and name, which differs from FindResourceW as it does on Windows.
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
BOOL FreeResource(HGLOBAL data);  // resources live as long as their module: nothing to free

// Copies string `id` of the module (UI language first, string by string) into `buffer`: at
// most bufferMax - 1 characters and a terminator; returns the characters copied, 0 when the
// module has no such string. With bufferMax 0, `buffer` receives a read-only pointer to the
// text (not terminated) and the text's length is returned.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);

namespace trm {

// A platform module (or a test program) makes its compiled table known under its module name
// ("Utb.DLL"); plug-ins need not, their table is found in their library.
void RegisterModuleResources(const char16_t* moduleName, const ResourceTable* table);
void UnregisterModuleResources(const char16_t* moduleName);

// The language the user interface speaks: English (0x0409) until the host chooses another,
// such as Russian (0x0419). ResetPlatform brings back English.
void SetUiLanguage(LANGID language);
LANGID UiLanguage();

// An ordinal (non-zero) or a name; neither means none.
struct ResourceRef {
    WORD ordinal = 0;
    std::u16string name;

    bool IsOrdinal() const { return ordinal != 0; }
    bool IsNone() const { return ordinal == 0 && name.empty(); }
};

struct DialogControlTemplate {
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    SHORT x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD id = 0;
    std::u16string className;  // the predefined classes by name: "Button", "Edit", "Static", ...
    ResourceRef text;          // a text, or the ordinal of an icon or bitmap
    std::vector<BYTE> creationData;
};

struct DialogTemplate {
    bool extended = true;
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    SHORT x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    ResourceRef menu;
    ResourceRef windowClass;
    std::u16string caption;
    bool hasFont = false;  // DS_SETFONT: the fields below are set
    WORD pointSize = 0;
    WORD weight = 0;
    bool italic = false;
    BYTE charset = 0;
    std::u16string typeface;
    std::vector<DialogControlTemplate> controls;
};

// False when the template is malformed or runs past `size` bytes.
bool ReadDialogTemplate(const void* data, std::size_t size, DialogTemplate& out);
// Finds, loads and reads dialog `name` of the module in the UI language.
bool LoadDialogTemplate(HMODULE module, LPCWSTR name, DialogTemplate& out);

// One menu item; types and states in the MFT_ and MFS_ values (a plain menu's flags mapped to
// them: MF_GRAYED and MF_DISABLED give MFS_DISABLED 3, a separator MFT_SEPARATOR 0x800).
struct MenuTemplateItem {
    UINT id = 0;
    UINT type = 0;
    UINT state = 0;
    DWORD helpId = 0;
    bool popup = false;
    std::u16string text;
    std::vector<MenuTemplateItem> items;  // a popup's items
};

bool ReadMenuTemplate(const void* data, std::size_t size, std::vector<MenuTemplateItem>& out);
bool LoadMenuTemplate(HMODULE module, LPCWSTR name, std::vector<MenuTemplateItem>& out);

struct ToolbarTemplate {
    WORD buttonWidth = 0;
    WORD buttonHeight = 0;
    std::vector<WORD> commands;  // 0 = separator
};

bool ReadToolbarTemplate(const void* data, std::size_t size, ToolbarTemplate& out);

}  // namespace trm
