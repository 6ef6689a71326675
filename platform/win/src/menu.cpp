// Menus: handles holding their items; popup menus answered by the user driver.
#include <algorithm>
#include <unordered_map>

#include "win/controls.h"
#include "win/eventlog.h"
#include "win/gdi.h"
#include "win/menu.h"
#include "win/resource.h"
#include "win/text.h"
#include "windowimpl.h"

using namespace trm::detail;

namespace {

// Keeps menus in one static table from handle to item list and implements the Win32 menu calls on
// top of it. Handles are plain counter values rather than pointers, so a call on an unknown or
// destroyed menu ends in a failed lookup. Item calls first resolve a position or a command to a
// menu and an index, then read or change that entry in place. A popup puts up no window here: its
// owner prepares it and draws its owner-drawn items, the enabled commands are collected, and the
// user driver picks one, which is returned or posted to the owner.
struct MenuItem {
    UINT id = 0;
    UINT type = MFT_STRING;  // MFT_ bits
    UINT state = 0;          // MFS_ bits
    std::u16string text;
    HMENU subMenu = nullptr;
    ULONG_PTR data = 0;
    HBITMAP bitmap = nullptr;
};

// The vector index is the position that by-position calls use. Sub-menus are separate entries of
// the table, linked by handle and not contained in the item.
struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

// An unordered_map keeps its elements in place when others are added, so a Menu pointer stays good
// until its own entry is erased.
struct Menus {
    std::unordered_map<HMENU, Menu> menus;
    // Grows with each new menu and is never set back, so the handle of a destroyed menu does not
    // come to mean a later one.
    ULONG_PTR next = 0x200000;
};

Menus& M() {
    static Menus menus;
    return menus;
}

// Gives null for a null, unknown or destroyed handle. Look the menu up again after sending a
// message, because the receiver may have destroyed it.
Menu* Find(HMENU menu) {
    auto it = M().menus.find(menu);
    return it == M().menus.end() ? nullptr : &it->second;
}

// The first two handles are 0x200000 and 0x200010; indexing the map with the new handle creates
// the entry.
HMENU NewMenu(bool popup) {
    HMENU handle = reinterpret_cast<HMENU>(M().next);
    M().next += 0x10;
    M().menus[handle].popup = popup;
    return handle;
}

// A null menu means not found. The index holds only until items of that menu are inserted or
// erased, so callers use it at once.
struct Location {
    Menu* menu = nullptr;
    std::size_t index = 0;
};

// By position in this menu, or by command in this menu and its sub-menus.
Location Locate(HMENU handle, UINT item, bool byPosition) {
    Menu* menu = Find(handle);
    if (!menu)
        return {};
    if (byPosition)
        return item < menu->items.size() ? Location{menu, item} : Location{};
    // Depth first in item order, so when two entries share a command the earlier one wins, even if
    // it sits inside a sub-menu.
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        MenuItem& entry = menu->items[i];
        // An entry that opens a sub-menu is never matched by its own id; the search goes inside it
        // and, if that fails, on to the next entry.
        if (entry.subMenu) {
            if (Location inner = Locate(entry.subMenu, item, false); inner.menu)
                return inner;
            continue;
        }
        if (entry.id == item && !(entry.type & MFT_SEPARATOR))
            return {menu, i};
    }
    return {};
}

// Puts the item at a position of this menu (the end for one past it), or before the item of
// that command in this menu or its sub-menus (the end of this menu when there is none).
void InsertItem(HMENU handle, Menu& menu, UINT position, bool byPosition, MenuItem item) {
    std::size_t index = menu.items.size();
    Menu* target = &menu;
    if (byPosition) {
        // Clamping turns any position past the end into an append: with three items, position 3
        // and position 0xFFFFFFFF both give index 3.
        index = std::min<std::size_t>(position, menu.items.size());
    } else if (Location at = Locate(handle, position, false); at.menu) {
        // The command may lie in a sub-menu, and then the new item goes into that sub-menu, not
        // into the menu the caller named.
        target = at.menu;
        index = at.index;
    }
    target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
}

// The parts of an item that the mask of an item info names, text aside.
void TakeItemInfo(MenuItem& entry, const MENUITEMINFOW& info) {
    // Fields outside the mask keep their value, which lets the same code fill a fresh item for
    // InsertMenuItemW and edit an existing one for SetMenuItemInfoW.
    if (info.fMask & (MIIM_FTYPE | MIIM_TYPE))
        entry.type = info.fType;
    if (info.fMask & MIIM_STATE)
        entry.state = info.fState;
    if (info.fMask & MIIM_ID)
        entry.id = info.wID;
    if (info.fMask & MIIM_SUBMENU)
        entry.subMenu = info.hSubMenu;
    if (info.fMask & MIIM_DATA)
        entry.data = info.dwItemData;
}

// Splits the one flags word of the older calls into type and state bits, and reads the two untyped
// arguments according to those flags.
MenuItem FromFlags(UINT flags, UINT_PTR item, LPCWSTR newItem) {
    MenuItem entry;
    entry.type = flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY);
    // Either of MF_GRAYED and MF_DISABLED sets the full MFS_GRAYED mask, so an item made disabled
    // also reads as grayed.
    entry.state = ((flags & (MF_GRAYED | MF_DISABLED)) ? MFS_GRAYED : 0u) | (flags & (MF_CHECKED | MF_DEFAULT | MF_HILITE));
    // With MF_POPUP the argument is a menu handle, and the id stays 0.
    if (flags & MF_POPUP)
        entry.subMenu = reinterpret_cast<HMENU>(item);
    else
        entry.id = static_cast<UINT>(item);
    // The last argument is a string only for plain items. For owner-drawn ones it is the
    // application's own value and for bitmaps a handle, so it must not be read as text in those
    // cases.
    if (flags & (MF_OWNERDRAW))
        entry.data = reinterpret_cast<ULONG_PTR>(newItem);
    else if (flags & MF_BITMAP)
        entry.bitmap = reinterpret_cast<HBITMAP>(const_cast<WCHAR*>(newItem));
    else if (!(flags & MF_SEPARATOR) && newItem)
        entry.text = trm::View(newItem);
    return entry;
}

// Takes down a menu and the sub-menus reachable from it. Handles that are already gone are passed
// over, so a sub-menu linked twice does no harm.
void DestroyTree(HMENU menu) {
    Menu* found = Find(menu);
    if (!found)
        return;
    // The items are copied because erasing the entry frees them. Erasing before descending also
    // ends the recursion if a sub-menu leads back to this menu.
    const std::vector<MenuItem> items = found->items;
    M().menus.erase(menu);
    for (const MenuItem& item : items) {
        if (item.subMenu)
            DestroyTree(item.subMenu);
    }
}

// Creates the menu first and then its items in template order, building each nested popup before
// the item that links to it is added.
HMENU Build(const std::vector<trm::MenuTemplateItem>& items, bool popup) {
    HMENU menu = NewMenu(popup);
    for (const trm::MenuTemplateItem& source : items) {
        MenuItem item;
        item.id = source.id;
        item.type = source.type;
        item.state = source.state;
        item.text = source.text;
        if (source.popup)
            item.subMenu = Build(source.items, true);
        Find(menu)->items.push_back(item);
    }
    return menu;
}

// Flattens the tree into the list of commands a user could pick, in display order. A sub-menu
// contributes its contents and not an entry of its own.
void Collect(HMENU menu, std::vector<trm::MenuItemInfo>& out) {
    Menu* found = Find(menu);
    if (!found)
        return;
    for (const MenuItem& item : found->items) {
        if (item.subMenu) {
            Collect(item.subMenu, out);
            continue;
        }
        // Separators and items with either disabled bit are left out, which is why
        // TrackPopupMenuEx can treat an id missing from the list as not choosable.
        if ((item.type & MFT_SEPARATOR) || (item.state & MFS_GRAYED))
            continue;
        out.push_back({item.id, item.text});
    }
}

// What the menu shows: the owner prepares it and draws its owner-drawn items.
void ShowMenu(HMENU menu, HWND owner) {
    // Sent before anything is read, because owners commonly enable, check or add items in answer
    // to it.
    SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    // Looked up only now, since the owner's handler may have destroyed the menu.
    Menu* found = Find(menu);
    if (!found)
        return;
    HDC dc = GetDC(nullptr);
    int y = 0;
    // Works on a copy: the owner runs code on every message below and may change the menu, which
    // would invalidate iterators into the live vector.
    for (const MenuItem& item : std::vector<MenuItem>(found->items)) {
        if (!(item.type & MFT_OWNERDRAW))
            continue;
        // The size starts at 0 by 0 and the owner fills it in; an owner that ignores the message
        // leaves an empty rectangle.
        MEASUREITEMSTRUCT measure{ODT_MENU, 0, item.id, 0, 0, item.data};
        SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
        // For menus, hwndItem carries the menu handle. Items are stacked downwards: heights of 20
        // and 24 give rectangles from 0 to 20 and from 20 to 44.
        DRAWITEMSTRUCT draw{ODT_MENU, 0, item.id, ODA_DRAWENTIRE,
                            ((item.state & MFS_GRAYED) ? ODS_GRAYED : 0u) | ((item.state & MFS_CHECKED) ? ODS_CHECKED : 0u),
                            reinterpret_cast<HWND>(menu), dc,
                            {0, y, static_cast<LONG>(measure.itemWidth), y + static_cast<LONG>(measure.itemHeight)}, item.data};
        SendMessageW(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
        y += static_cast<int>(measure.itemHeight);
    }
    ReleaseDC(nullptr, dc);
}

}  // namespace

namespace trm::detail {

// Empties the table but leaves the handle counter alone, so handles from before the reset stay
// unknown afterwards.
void ResetMenus() {
    M().menus.clear();
}

}  // namespace trm::detail

HMENU CreateMenu() {
    return NewMenu(false);
}

HMENU CreatePopupMenu() {
    return NewMenu(true);
}

BOOL DestroyMenu(HMENU menu) {
    if (!Find(menu))
        return FALSE;
    DestroyTree(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    return Find(menu) ? TRUE : FALSE;
}

// The loaded root is built as a bar, and the popups named in the template become its sub-menus.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
    std::vector<trm::MenuTemplateItem> items;
    if (!trm::LoadMenuTemplate(instance, name, items))
        return nullptr;
    return Build(items, false);
}

HMENU LoadMenuIndirectW(const void* menuTemplate) {
    std::vector<trm::MenuTemplateItem> items;
    if (!menuTemplate || !trm::ReadMenuTemplate(menuTemplate, 1u << 20, items))
        return nullptr;
    return Build(items, false);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR newItem) {
    Menu* found = Find(menu);
    if (!found)
        return FALSE;
    InsertItem(menu, *found, position, (flags & MF_BYPOSITION) != 0, FromFlags(flags, item, newItem));
    return TRUE;
}

// The position -1 is the largest UINT, which InsertItem clamps to the end of the menu.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR newItem) {
    return InsertMenuW(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, item, newItem);
}

// Replaces the whole item, so the old text, state and data do not carry over unless the caller
// passes them again.
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR newItem) {
    Location at = Locate(menu, position, (flags & MF_BYPOSITION) != 0);
    if (!at.menu)
        return FALSE;
    at.menu->items[at.index] = FromFlags(flags, item, newItem);
    return TRUE;
}

// Unlinks the entry only. A sub-menu it opened stays in the table and its handle can be used
// again, unlike with DeleteMenu.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    Location at = Locate(menu, position, (flags & MF_BYPOSITION) != 0);
    if (!at.menu)
        return FALSE;
    at.menu->items.erase(at.menu->items.begin() + static_cast<std::ptrdiff_t>(at.index));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    Location at = Locate(menu, position, (flags & MF_BYPOSITION) != 0);
    if (!at.menu)
        return FALSE;
    // Read before the erase, which destroys the entry holding the handle.
    HMENU sub = at.menu->items[at.index].subMenu;
    at.menu->items.erase(at.menu->items.begin() + static_cast<std::ptrdiff_t>(at.index));
    if (sub)
        DestroyTree(sub);
    return TRUE;
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
    Menu* found = Find(menu);
    if (!found || !info)
        return FALSE;
    MenuItem entry;
    TakeItemInfo(entry, *info);
    // MIIM_TYPE is the older way to pass text, where dwTypeData is no string for separators and
    // owner-drawn items. MIIM_STRING names the text outright.
    if (((info->fMask & MIIM_STRING) || ((info->fMask & MIIM_TYPE) && !(info->fType & (MFT_SEPARATOR | MFT_OWNERDRAW)))) &&
        info->dwTypeData)
        entry.text = trm::View(info->dwTypeData);
    InsertItem(menu, *found, item, byPosition != 0, std::move(entry));
    return TRUE;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
    Location at = Locate(menu, item, byPosition != 0);
    if (!at.menu || !info)
        return FALSE;
    const MenuItem& entry = at.menu->items[at.index];
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE))
        info->fType = entry.type;
    if (info->fMask & MIIM_STATE)
        info->fState = entry.state;
    if (info->fMask & MIIM_ID)
        info->wID = entry.id;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = entry.subMenu;
    if (info->fMask & MIIM_DATA)
        info->dwItemData = entry.data;
    // Text is cut to fit with its terminator, while cch reports the full length. For "Open" with
    // cch 3 the buffer gets "Op" and cch becomes 4; a null buffer just asks for the length.
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        if (info->dwTypeData && info->cch > 0) {
            const std::size_t count = std::min<std::size_t>(info->cch - 1, entry.text.size());
            std::copy_n(entry.text.begin(), count, info->dwTypeData);
            info->dwTypeData[count] = 0;
        }
        info->cch = static_cast<UINT>(entry.text.size());
    }
    return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
    Location at = Locate(menu, item, byPosition != 0);
    if (!at.menu || !info)
        return FALSE;
    MenuItem& entry = at.menu->items[at.index];
    TakeItemInfo(entry, *info);
    if ((info->fMask & (MIIM_STRING | MIIM_TYPE)) && info->dwTypeData)
        entry.text = trm::View(info->dwTypeData);
    return TRUE;
}

// Returns the earlier disabled bits, so 0 means the item was enabled, and -1 means there is no
// such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    Location at = Locate(menu, item, (enable & MF_BYPOSITION) != 0);
    if (!at.menu)
        return -1;
    MenuItem& entry = at.menu->items[at.index];
    const UINT previous = entry.state & MFS_GRAYED;
    // Both disabled bits are cleared first, so passing MF_ENABLED, which is 0, enables the item
    // while its check mark and other state stay.
    entry.state = (entry.state & ~MFS_GRAYED) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

// Returns the earlier check bit, or -1 as a DWORD when the item is not found.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    Location at = Locate(menu, item, (check & MF_BYPOSITION) != 0);
    if (!at.menu)
        return static_cast<DWORD>(-1);
    MenuItem& entry = at.menu->items[at.index];
    const DWORD previous = entry.state & MF_CHECKED;
    entry.state = (entry.state & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

// Gives one item of a range the check mark and takes it from the others. With 100 to 103 and check
// 102, items 100, 101 and 103 are cleared; gaps in the range are skipped.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    bool found = false;
    for (UINT item = first; item <= last; ++item) {
        Location at = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
        if (!at.menu)
            continue;
        MenuItem& entry = at.menu->items[at.index];
        entry.state = (entry.state & ~MF_CHECKED) | (item == check ? MF_CHECKED : 0u);
        if (item == check) {
            entry.type |= MFT_RADIOCHECK;
            found = true;
        }
    }
    return found ? TRUE : FALSE;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    Menu* found = Find(menu);
    if (!found)
        return FALSE;
    for (MenuItem& entry : found->items)
        entry.state &= ~MFS_DEFAULT;
    // Passing -1 asks for no default item, which the loop above has already brought about.
    if (item == static_cast<UINT>(-1))
        return TRUE;
    Location at = Locate(menu, item, byPosition != 0);
    if (!at.menu)
        return FALSE;
    at.menu->items[at.index].state |= MFS_DEFAULT;
    return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* found = Find(menu);
    if (!found || position < 0 || static_cast<std::size_t>(position) >= found->items.size())
        return nullptr;
    return found->items[static_cast<std::size_t>(position)].subMenu;
}

int GetMenuItemCount(HMENU menu) {
    Menu* found = Find(menu);
    return found ? static_cast<int>(found->items.size()) : -1;
}

// An item that opens a sub-menu has no command, so it gives -1 just as a bad position does.
UINT GetMenuItemID(HMENU menu, int position) {
    Menu* found = Find(menu);
    if (!found || position < 0 || static_cast<std::size_t>(position) >= found->items.size())
        return static_cast<UINT>(-1);
    const MenuItem& entry = found->items[static_cast<std::size_t>(position)];
    return entry.subMenu ? static_cast<UINT>(-1) : entry.id;
}

// Without a buffer the result is the full length; with one it is the count copied, terminator
// aside. "Paste" into 4 characters stores "Pas" and returns 3.
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int bufferMax, UINT flags) {
    Location at = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!at.menu)
        return 0;
    const std::u16string& text = at.menu->items[at.index].text;
    if (!buffer || bufferMax <= 0)
        return static_cast<int>(text.size());
    const int count = std::min<int>(bufferMax - 1, static_cast<int>(text.size()));
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = 0;
    return count;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    Location at = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!at.menu)
        return static_cast<UINT>(-1);
    const MenuItem& entry = at.menu->items[at.index];
    UINT state = entry.type | entry.state;
    // For a sub-menu the high byte of the low word carries its item count. A checked entry (0x8)
    // whose sub-menu has 3 items gives 0x300 | 0x10 | 0x8 = 0x318.
    if (entry.subMenu)
        state = (static_cast<UINT>(GetMenuItemCount(entry.subMenu)) << 8) | MF_POPUP | (state & 0xFF);
    return state;
}

HMENU GetMenu(HWND window) {
    Window* w = Get(window);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

// A null menu takes the bar away; any other handle must be in the table. The window's previous
// menu is not destroyed.
BOOL SetMenu(HWND window, HMENU menu) {
    Window* w = Get(window);
    if (!w || (w->style & WS_CHILD) || (menu && !Find(menu)))
        return FALSE;
    w->menu = menu;
    // Nothing moves or resizes; SWP_FRAMECHANGED has the frame worked out again, as a menu bar
    // takes its height from the client area.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

BOOL DrawMenuBar(HWND window) {
    return InvalidateRect(window, nullptr, TRUE);
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS*) {
    if (!Find(menu) || !IsWindow(owner))
        return FALSE;
    trm::SetCursorPoint({x, y});
    ShowMenu(menu, owner);
    trm::MenuWait wait;
    // Collected after ShowMenu, so the list reflects what the owner changed in WM_INITMENUPOPUP.
    Collect(menu, wait.items);
    trm::IUserDriver& driver = trm::GetUserDriver();
    UINT chosen = driver.PopupMenu(wait);
    // 0 stands for closing the menu without a choice. Any other answer must be in the collected
    // list; if not, it is reported and treated as 0.
    if (chosen != 0 && std::none_of(wait.items.begin(), wait.items.end(), [&](const auto& i) { return i.id == chosen; })) {
        driver.ReportFailure("menu item " + std::to_string(chosen) + " is not an enabled command of the " +
                             trm::DescribeWait(wait));
        chosen = 0;
    }
    trm::LogEvent("menu", trm::DescribeWait(wait) + " -> " + std::to_string(chosen));
    // In this mode the caller gets the command itself, and no WM_COMMAND is posted.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    // Posted rather than sent, so the owner handles it from its message loop after this call has
    // returned.
    if (chosen)
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}
