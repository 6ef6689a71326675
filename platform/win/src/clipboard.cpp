// Global memory blocks and the clipboard.
#include <cstring>
#include <map>
#include <unordered_map>

#include "win/clipboard.h"
#include "win/strings.h"
#include "win/text.h"
#include "windowimpl.h"

namespace {

// Keeps global memory blocks and the clipboard's contents in one shared Clipboard object. A handle
// is the address of its Block, but it is looked up in the block map and not followed directly, so
// an unknown handle gets a failure answer. SetClipboardData hands a block over to the clipboard,
// and GetClipboardData returns it or makes the missing text form from the other one. Setting,
// reading and emptying need OpenClipboard first.
struct Block {
    std::vector<BYTE> bytes;
    int locks = 0;
};

struct Clipboard {
    std::unordered_map<HGLOBAL, std::unique_ptr<Block>> blocks;
    bool open = false;
    std::map<UINT, HGLOBAL> formats;
    std::map<UINT, HGLOBAL> converted;  // made on request from the other text form
};

Clipboard& C() {
    static Clipboard clipboard;
    return clipboard;
}

Block* BlockOf(HGLOBAL memory) {
    auto it = C().blocks.find(memory);
    return it == C().blocks.end() ? nullptr : it->second.get();
}

void FreeAll(std::map<UINT, HGLOBAL>& formats) {
    for (auto& [format, block] : formats)
        GlobalFree(block);
    formats.clear();
}

HGLOBAL Copy(const void* data, std::size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    return block;
}

// CF_TEXT from CF_UNICODETEXT and back, in the ANSI code page.
HGLOBAL Convert(UINT wanted) {
    const UINT source = wanted == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
    auto it = C().formats.find(source);
    if (it == C().formats.end())
        return nullptr;
    Block* block = BlockOf(it->second);
    if (!block)
        return nullptr;
    if (wanted == CF_TEXT) {
        // Reads up to the first terminator, not to the block's size; the two zero bytes
        // GlobalAlloc adds guarantee that one is found.
        const std::u16string text(trm::View(reinterpret_cast<const WCHAR*>(block->bytes.data())));
        const std::string narrow = trm::ToCodePage(CP_ACP, text);
        return Copy(narrow.c_str(), narrow.size() + 1);
    }
    const std::string narrow(reinterpret_cast<const char*>(block->bytes.data()));
    const std::u16string wide = trm::FromCodePage(CP_ACP, narrow);
    return Copy(wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
}

}  // namespace

namespace trm::detail {

void ResetClipboard() {
    C().open = false;
    C().formats.clear();
    C().converted.clear();
    C().blocks.clear();
}

}  // namespace trm::detail

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
    auto block = std::make_unique<Block>();
    block->bytes.assign(bytes + 2, 0);  // a text block stays terminated even when filled to its size
    // Taken before the block is moved into the map, which leaves the local pointer empty.
    HGLOBAL handle = block.get();
    C().blocks.emplace(handle, std::move(block));
    return handle;
}

LPVOID GlobalLock(HGLOBAL memory) {
    Block* block = BlockOf(memory);
    if (!block)
        return nullptr;
    ++block->locks;
    return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL memory) {
    Block* block = BlockOf(memory);
    if (!block || block->locks == 0)
        return FALSE;
    // TRUE means still locked: after two locks the first unlock gives TRUE and the second FALSE,
    // as does an unlock without a lock.
    return --block->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
    Block* block = BlockOf(memory);
    // Leaves out the two spare bytes: a request for 10 stores 12 and reports 10.
    return block ? block->bytes.size() - 2 : 0;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    return C().blocks.erase(memory) ? nullptr : memory;
}

BOOL OpenClipboard(HWND) {
    if (C().open)
        return FALSE;
    C().open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!C().open)
        return FALSE;
    C().open = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!C().open)
        return FALSE;
    FreeAll(C().formats);
    FreeAll(C().converted);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (!C().open || !BlockOf(data))
        return nullptr;
    auto& formats = C().formats;
    // The clipboard owns the replaced block and frees it, unless the same handle is set again,
    // which would free the new data.
    if (auto it = formats.find(format); it != formats.end() && it->second != data)
        GlobalFree(it->second);
    formats[format] = data;
    // Conversions made from the old text no longer match, so they are made afresh on request.
    FreeAll(C().converted);
    return data;
}

HANDLE GetClipboardData(UINT format) {
    if (!C().open)
        return nullptr;
    if (auto it = C().formats.find(format); it != C().formats.end())
        return it->second;
    if (auto it = C().converted.find(format); it != C().converted.end())
        return it->second;
    if (format != CF_TEXT && format != CF_UNICODETEXT)
        return nullptr;
    HGLOBAL made = Convert(format);
    // Kept so that repeated requests return the same handle; the clipboard frees it, not the
    // caller.
    if (made)
        C().converted[format] = made;
    return made;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    const auto& formats = C().formats;
    if (formats.count(format))
        return TRUE;
    // Either text form is enough, since the other can be made from it. Nothing is converted here,
    // and the clipboard need not be open.
    const bool text = formats.count(CF_TEXT) || formats.count(CF_UNICODETEXT);
    return (format == CF_TEXT || format == CF_UNICODETEXT) && text ? TRUE : FALSE;
}
