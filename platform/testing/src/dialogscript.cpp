// Driving a dialog in a test: dialog blocks, finding the dialog, and its picture with the checks
// of what the picture shows (texts, glyphs, language, icons, colours).
#include "trmtest/dialogpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "win/commctrl.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/resource.h"
#include "win/script.h"
#include "win/text.h"
#include "win/textcheck.h"

namespace trm::test {

void PlayDialog(ScriptDriver& driver, UINT templateId, const std::vector<DialogStep>& steps) {
    ScriptAction block;
    block.kind = ScriptAction::Kind::Dialog;
    block.number = templateId;
    block.source = "dialog " + std::to_string(templateId);
    for (const DialogStep& step : steps) {
        if (const auto* check = std::get_if<std::function<void(HWND)>>(&step)) {
            ScriptAction action;
            action.kind = ScriptAction::Kind::Callback;
            action.source = "check";
            action.onWindow = [templateId, fn = *check](IDriverTarget&) { fn(FindDialog(templateId)); };
            block.body.push_back(std::move(action));
            continue;
        }
        std::vector<ScriptAction> parsed;
        std::string error;
        const std::string text = "dialog " + std::to_string(templateId) + "\n" + std::get<std::string>(step) + "\nend\n";
        ASSERT_TRUE(ParseScript(text, parsed, error)) << error;
        for (ScriptAction& action : parsed.front().body)
            block.body.push_back(std::move(action));
    }
    driver.Queue(std::vector<ScriptAction>{block});
}

namespace {

BOOL CALLBACK MatchTemplate(HWND window, LPARAM param) {
    auto* wanted = reinterpret_cast<std::pair<UINT, HWND>*>(param);
    if (DialogTemplateId(window) != wanted->first || !IsWindowVisible(window))
        return TRUE;
    wanted->second = window;
    return FALSE;
}

// The window's text as a control shows it: "&&" is an ampersand, "&x" underlines x, and line
// breaks are laid out as line starts.
std::u16string Shown(std::u16string_view text) {
    std::u16string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        if (text[i] != u'\r' && text[i] != u'\n')
            shown += text[i];
    }
    return shown;
}

std::u16string TextOf(HWND window) {
    std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string Name(HWND control) {
    WCHAR type[64] = {};
    GetClassNameW(control, type, 64);
    return "control " + std::to_string(GetDlgCtrlID(control)) + " (" + ToUtf8(type) + ")";
}

bool Cyrillic(char16_t c) { return c >= 0x0400 && c <= 0x04FF; }

struct Drawn {
    const DrawItem* item;
};

// What a control and the windows inside it drew.
std::vector<Drawn> DrawnIn(HWND control) {
    std::vector<Drawn> drawn;
    if (const DisplayList* picture = WindowPicture(control)) {
        for (const DrawItem& item : *picture)
            drawn.push_back({&item});
    }
    for (HWND child = GetWindow(control, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) {
            const std::vector<Drawn> inner = DrawnIn(child);
            drawn.insert(drawn.end(), inner.begin(), inner.end());
        }
    }
    return drawn;
}

// The visible controls of the dialog, at any depth (a page's controls inside the page).
void Controls(HWND parent, std::vector<HWND>& controls) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE))
            continue;
        controls.push_back(child);
        Controls(child, controls);
    }
}

class PictureCheck {
public:
    PictureCheck(HWND dialog, const PictureExpectations& expected) : m_dialog(dialog), m_expected(expected) {}

    std::vector<std::string> Run() {
        m_image = RenderWindow(m_dialog);  // paints every window first
        std::vector<HWND> controls;
        Controls(m_dialog, controls);
        CheckGlyphs(m_dialog, DrawnIn(m_dialog));
        CheckLanguage(controls);
        for (HWND control : controls) {
            CheckText(control);
            CheckOwnImage(control);
        }
        for (int id : m_expected.icons)
            CheckIcon(id);
        for (const auto& [id, colour] : m_expected.colours)
            CheckColour(id, colour);
        return m_faults;
    }

    std::vector<std::string> RunFits(FitChecks checks) {
        RenderWindow(m_dialog);  // paints every window
        std::vector<HWND> controls;
        Controls(m_dialog, controls);
        const bool all = checks != FitChecks::Labels;
        for (HWND control : controls) {
            if (all || IsLabel(control))
                CheckFits(control);
            if (all) {
                CheckHeaderFits(control);
                CheckItemsReached(control);
                CheckComboItemsFit(control);
            }
            if (checks == FitChecks::AllAndCells)
                CheckCellFits(control);
        }
        if (all) {
            CheckOverlaps(controls);
            CheckCrowding(controls);
        }
        return m_faults;
    }

private:
    void Fault(const std::string& text) { m_faults.push_back(text); }

    // Every drawn text shows all its characters: a character the font lacks is a box, and a
    // text converted through a code page without its letters comes out as question marks.
    void CheckGlyphs(HWND dialog, const std::vector<Drawn>& drawn) {
        std::vector<std::pair<std::u16string, FontInfo>> texts;
        FontInfo caption;
        caption.weight = FW_BOLD;
        texts.emplace_back(TextOf(dialog), caption);
        for (const Drawn& d : drawn) {
            if (d.item->kind == DrawItem::Kind::Text)
                texts.emplace_back(d.item->text, d.item->font);
        }
        for (const auto& [text, font] : texts) {
            const std::u16string missing = MissingGlyphs(text, font);
            if (!missing.empty())
                Fault("\"" + ToUtf8(text) + "\" is drawn with boxes for \"" + ToUtf8(missing) + "\"");
            if (text.find(u"??") != std::u16string::npos || text.find(u'\xFFFD') != std::u16string::npos)
                Fault("\"" + ToUtf8(text) + "\" has lost its letters");
        }
    }

    // A Russian run shows Russian texts where it shows words at all; an English one shows no
    // Russian caption.
    void CheckLanguage(const std::vector<HWND>& controls) {
        std::u16string all = TextOf(m_dialog);
        const bool russianCaption = std::any_of(all.begin(), all.end(), Cyrillic);
        for (HWND control : controls)
            all += u" " + TextOf(control);
        const bool russian = std::any_of(all.begin(), all.end(), Cyrillic);
        if (UiLanguage() == 0x0419 && !russian && HasWord(all))
            Fault("a Russian run shows no Russian text");
        if (UiLanguage() != 0x0419 && russianCaption)
            Fault("an English run shows a Russian caption");
    }

    // A word of three letters or more.
    static bool HasWord(std::u16string_view text) {
        int run = 0;
        for (char16_t c : text) {
            const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
            run = letter ? run + 1 : 0;
            if (run >= 3)
                return true;
        }
        return false;
    }

    static std::u16string ClassOf(HWND control) {
        WCHAR type[32] = {};
        GetClassNameW(control, type, 32);
        return type;
    }

    static bool IsPictureStatic(HWND control) {
        const LONG type = GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK;
        return ClassOf(control) == u"Static" && (type == SS_ICON || type == SS_BITMAP);
    }

    // A button or a static that shows its window text: the texts a person reads to know what a
    // control is for.
    static bool IsLabel(HWND control) {
        const std::u16string kind = ClassOf(control);
        return (kind == u"Button" || kind == u"Static") && !IsPictureStatic(control);
    }

    // The text of a button, a label, an edit or a combo box is drawn by the control (or by the
    // windows inside it); other controls do not show their window text.
    void CheckText(HWND control) {
        const std::u16string kind = ClassOf(control);
        if (!IsLabel(control) && kind != u"Edit" && kind != u"ComboBox")
            return;
        const std::u16string wanted = Shown(TextOf(control));
        if (wanted.empty())
            return;
        for (const Drawn& d : DrawnIn(control)) {
            if (d.item->kind == DrawItem::Kind::Text && Shown(d.item->text).find(wanted) != std::u16string::npos)
                return;
        }
        Fault(Name(control) + ": its text \"" + ToUtf8(wanted) + "\" is not drawn");
    }

    // A label's or a button's text, the text a closed combo box shows and the lines of a
    // multi-line edit without a scroll bar shown are drawn whole inside the control: no line
    // runs out at a side or is cut off below, of the control or of the rectangle the control
    // draws the text in. An edit's bar lets a person scroll to the lines it cuts.
    void CheckFits(HWND control) {
        const std::u16string wanted = Shown(TextOf(control));
        const DisplayList* picture = WindowPicture(control);
        const bool lines = IsLinesEdit(control);
        if (!(IsLabel(control) || ClassOf(control) == u"ComboBox" || lines) || wanted.empty() || !picture ||
            (lines && ShowsScrollBar(*picture)))
            return;
        RECT client{};
        GetClientRect(control, &client);
        for (const DrawItem& item : *picture) {
            if (item.kind != DrawItem::Kind::Text || Shown(item.text).find(wanted) == std::u16string::npos)
                continue;
            if (!Inside(item, client))
                Fault(Name(control) + ": \"" + ToUtf8(wanted) + "\" does not fit in it");
            return;
        }
    }

    static bool IsLinesEdit(HWND control) {
        return ClassOf(control) == u"Edit" && (GetWindowLongW(control, GWL_STYLE) & ES_MULTILINE);
    }

    static bool ShowsScrollBar(const DisplayList& picture) {
        return std::any_of(picture.begin(), picture.end(), [](const DrawItem& item) {
            return item.kind == DrawItem::Kind::FrameControl && item.type == DFC_SCROLL;
        });
    }

    // A list box whose items do not all fit its box shows a scroll bar that reaches them.
    void CheckItemsReached(HWND control) {
        const DisplayList* picture = WindowPicture(control);
        if (ClassOf(control) != u"ListBox" || !picture || ShowsScrollBar(*picture))
            return;
        RECT client{};
        GetClientRect(control, &client);
        const auto count = static_cast<int>(SendMessageW(control, LB_GETCOUNT, 0, 0));
        LONG height = 0;
        for (int i = 0; i < count; ++i)
            height += static_cast<LONG>(SendMessageW(control, LB_GETITEMHEIGHT, static_cast<WPARAM>(i), 0));
        if (height > client.bottom)
            Fault(Name(control) + ": its items do not all fit in it and it shows no scroll bar");
    }

    // Each item of a combo box's list shows whole when the list opens: the text in the combo's
    // font, with the list's frame and margin of 2 pixels a side, within the list's width (the
    // dropped width where it is wider than the field). Owner-drawn items draw themselves.
    void CheckComboItemsFit(HWND combo) {
        constexpr LONG kListMargins = 4;
        const LONG style = GetWindowLongW(combo, GWL_STYLE);
        if (ClassOf(combo) != u"ComboBox" || (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)))
            return;
        const auto width = static_cast<LONG>(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0));
        HDC dc = GetDC(combo);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0)));
        const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            WCHAR text[512] = {};
            if (SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= 512)
                continue;
            SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            SIZE size{};
            GetTextExtentPoint32W(dc, text, static_cast<int>(std::u16string(text).size()), &size);
            if (size.cx + kListMargins > width)
                Fault(Name(combo) + ": the item \"" + ToUtf8(text) + "\" does not fit in its open list (" +
                      std::to_string(size.cx + kListMargins) + " pixels, the list " + std::to_string(width) + ")");
        }
        SelectObject(dc, old);
        ReleaseDC(combo, dc);
        CheckComboListInParent(combo, width);
    }

    // The parent cuts whatever of a combo box's open list lies outside it: the open list lies
    // inside, and a closed one has room there to open.
    void CheckComboListInParent(HWND combo, LONG width) {
        RECT parent{}, box{};
        GetClientRect(GetParent(combo), &parent);
        GetWindowRect(combo, &box);
        MapWindowPoints(HWND_DESKTOP, GetParent(combo), reinterpret_cast<POINT*>(&box), 2);
        const bool dropped = SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
        if (dropped ? box.left < parent.left || box.right > parent.right : width > parent.right - parent.left)
            Fault(Name(combo) + ": its open list (" + std::to_string(width) + " pixels) runs out of the dialog");
    }

    // Each caption of a list's header is drawn whole inside its column (a column of width 0 is
    // never shown), unless the list shows a cut text whole as its tip (LVS_EX_LABELTIP).
    void CheckHeaderFits(HWND header) {
        const DisplayList* picture = WindowPicture(header);
        if (ClassOf(header) != u"SysHeader32" || !picture || HasLabelTips(GetParent(header)))
            return;
        const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        for (int index = 0; index < count; ++index) {
            WCHAR caption[260] = {};
            HDITEMW item{};
            item.mask = HDI_TEXT | HDI_WIDTH;
            item.pszText = caption;
            item.cchTextMax = 260;
            RECT column{};
            SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
            SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
            const std::u16string wanted = caption;
            if (item.cxy <= 0 || wanted.empty())
                continue;
            for (const DrawItem& drawn : *picture) {
                RECT common{};
                if (drawn.kind != DrawItem::Kind::Text || drawn.text != wanted || !IntersectRect(&common, &drawn.rect, &column))
                    continue;
                // The header ends a caption it cuts with "...": it fits when laid out whole.
                DrawItem whole = drawn;
                whole.format &= ~static_cast<UINT>(DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
                if (!Inside(whole, column))
                    Fault(Name(GetParent(header)) + ": the column header \"" + ToUtf8(wanted) + "\" does not fit in its column");
                break;
            }
        }
    }

    // Each cell of a list shows its text whole in its column: a value is read where it stands,
    // so a label tip, which shows only under the mouse, does not excuse one cut with "...".
    void CheckCellFits(HWND list) {
        const DisplayList* picture = WindowPicture(list);
        if (ClassOf(list) != u"SysListView32" || !picture)
            return;
        RECT client{};
        GetClientRect(list, &client);
        for (const DrawItem& drawn : *picture) {
            if (drawn.kind != DrawItem::Kind::Text || drawn.text.empty() || !(drawn.format & DT_END_ELLIPSIS))
                continue;
            DrawItem whole = drawn;
            whole.format &= ~static_cast<UINT>(DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
            if (!Inside(whole, client))
                Fault(Name(list) + ": the cell text \"" + ToUtf8(drawn.text) + "\" does not fit in its column");
        }
    }

    static bool HasLabelTips(HWND list) {
        return (SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_LABELTIP) != 0;
    }

    // A rectangle of a window in the dialog's client coordinates.
    RECT InDialog(HWND window, RECT rect) const {
        MapWindowPoints(window, m_dialog, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    // Where the control shows, in the dialog's client coordinates: a closed combo box only its
    // field (its window reaches down over its list).
    RECT WindowInDialog(HWND control) const {
        RECT box{};
        GetWindowRect(control, &box);
        MapWindowPoints(HWND_DESKTOP, m_dialog, reinterpret_cast<POINT*>(&box), 2);
        if (ClassOf(control) == u"ComboBox" && !SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0)) {
            const auto field = static_cast<LONG>(SendMessageW(control, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
            box.bottom = std::min<LONG>(box.bottom, box.top + field + 4);
        }
        return box;
    }

    // What a control shows, to tell whether two controls stand on one another: group boxes frame
    // others, an empty static is a placeholder for what is built over it, and a combo box's open
    // list lies over what is around it until it closes.
    static bool Shows(HWND control) {
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        const std::u16string kind = ClassOf(control);
        if (kind == u"Button" && (style & 0x0F) == BS_GROUPBOX)
            return false;
        if (kind == u"ComboBox" && SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0))
            return false;
        return kind != u"Static" || IsPictureStatic(control) || !TextOf(control).empty() ||
               (style & SS_TYPEMASK) == SS_ETCHEDHORZ || (style & SS_TYPEMASK) == SS_ETCHEDVERT;
    }

    // No two controls of the dialog stand on one another. Controls that touch may share a pixel
    // of rounding from dialog units; two pictures in one place are one shown in place of the
    // other (a light and a dark form).
    void CheckOverlaps(const std::vector<HWND>& controls) {
        constexpr LONG kRounding = 2;
        std::vector<std::pair<HWND, RECT>> shown;
        for (HWND control : controls) {
            if (GetParent(control) != m_dialog || !Shows(control))
                continue;
            shown.emplace_back(control, WindowInDialog(control));
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                RECT common{};
                const bool alternatives = IsPictureStatic(shown[i].first) && IsPictureStatic(shown[j].first) &&
                                          EqualRect(&shown[i].second, &shown[j].second);
                if (IntersectRect(&common, &shown[i].second, &shown[j].second) && !alternatives &&
                    common.right - common.left > kRounding && common.bottom - common.top > kRounding)
                    Fault(Name(shown[i].first) + " and " + Name(shown[j].first) + " stand on one another");
            }
        }
    }

    // A label's or button's text that ends right where another control begins, on its line,
    // reads as one with it: at least a blank's width stands between them.
    void CheckCrowding(const std::vector<HWND>& controls) {
        constexpr LONG kBlank = 3;
        for (HWND control : controls) {
            const DisplayList* picture = WindowPicture(control);
            const std::u16string wanted = Shown(TextOf(control));
            if (GetParent(control) != m_dialog || !IsLabel(control) || wanted.empty() || !picture)
                continue;
            for (const DrawItem& item : *picture) {
                if (item.kind != DrawItem::Kind::Text || Shown(item.text).find(wanted) == std::u16string::npos)
                    continue;
                for (const RECT& line : TextLineBoxes(item))
                    CheckRoomAfter(control, InDialog(control, line), controls, kBlank);
                break;
            }
        }
    }

    void CheckRoomAfter(HWND control, const RECT& line, const std::vector<HWND>& controls, LONG blank) {
        for (HWND other : controls) {
            if (other == control || GetParent(other) != m_dialog || !Shows(other))
                continue;
            const RECT box = WindowInDialog(other);
            const bool sameLine = box.top < line.bottom && box.bottom > line.top;
            if (sameLine && box.left >= line.right && box.left - line.right < blank)
                Fault(Name(control) + ": \"" + ToUtf8(Shown(TextOf(control))) + "\" runs into " + Name(other));
        }
    }

    static bool Inside(const DrawItem& item, RECT bounds) {
        if (!(item.format & DT_NOCLIP))
            IntersectRect(&bounds, &bounds, &item.rect);
        for (const RECT& line : TextLineBoxes(item)) {
            if (line.left < bounds.left || line.top < bounds.top || line.right > bounds.right ||
                line.bottom > bounds.bottom)
                return false;
        }
        return true;
    }

    // A picture or icon control with an image shows it.
    void CheckOwnImage(HWND control) {
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        const std::u16string kind = ClassOf(control);
        HGDIOBJ image = nullptr;
        if (IsPictureStatic(control))
            image = reinterpret_cast<HGDIOBJ>(SendMessageW(control, STM_GETIMAGE, (style & SS_TYPEMASK) == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP, 0));
        else if (kind == u"Button" && (style & (BS_ICON | BS_BITMAP)))
            image = reinterpret_cast<HGDIOBJ>(SendMessageW(control, BM_GETIMAGE, (style & BS_ICON) ? IMAGE_ICON : IMAGE_BITMAP, 0));
        if (image && !DrawsImage(control))
            Fault(Name(control) + ": its image is not drawn");
    }

    static bool DrawsImage(HWND control) {
        for (const Drawn& d : DrawnIn(control)) {
            if (d.item->kind != DrawItem::Kind::Image || !d.item->image)
                continue;
            for (DWORD pixel : d.item->image->pixels) {
                if (pixel >> 24)
                    return true;
            }
        }
        return false;
    }

    void CheckIcon(int id) {
        HWND control = GetDlgItem(m_dialog, id);
        if (!control)
            Fault("control " + std::to_string(id) + " that shows an icon is missing");
        else if (!DrawsImage(control))
            Fault(Name(control) + ": the icon is not drawn");
    }

    // The colour is painted somewhere inside the control (0: the dialog).
    void CheckColour(int id, COLORREF colour) {
        RECT place{0, 0, m_image.width, m_image.height};
        if (id != 0) {
            HWND control = FindControl(id);
            if (!control)
                return Fault("control " + std::to_string(id) + " that shows a colour is missing");
            RECT window, outer;
            GetWindowRect(m_dialog, &outer);
            GetWindowRect(control, &window);
            place = {window.left - outer.left, window.top - outer.top, window.right - outer.left, window.bottom - outer.top};
        }
        const DWORD wanted = 0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
        for (int y = std::max(0, static_cast<int>(place.top)); y < std::min<int>(place.bottom, m_image.height); ++y) {
            for (int x = std::max(0, static_cast<int>(place.left)); x < std::min<int>(place.right, m_image.width); ++x) {
                if ((m_image.At(x, y) | 0xFF000000u) == wanted)
                    return;
            }
        }
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%06X", static_cast<unsigned>(colour & 0xFFFFFF));
        Fault("the colour " + std::string(hex) + " is not painted in control " + std::to_string(id));
    }

    // A control by its id at any depth (a page's control inside the page).
    HWND FindControl(int id) {
        std::vector<HWND> controls;
        Controls(m_dialog, controls);
        for (HWND control : controls) {
            if (GetDlgCtrlID(control) == id)
                return control;
        }
        return nullptr;
    }

    HWND m_dialog;
    const PictureExpectations& m_expected;
    Image m_image;
    std::vector<std::string> m_faults;
};

}  // namespace

HWND FindDialog(UINT templateId) {
    std::pair<UINT, HWND> wanted{templateId, nullptr};
    EnumWindows(MatchTemplate, reinterpret_cast<LPARAM>(&wanted));
    return wanted.second;
}

std::vector<std::string> DialogPictureFaults(HWND dialog, const PictureExpectations& expected) {
    if (!IsWindow(dialog))
        return {"no dialog"};
    return PictureCheck(dialog, expected).Run();
}

std::vector<std::string> TextFitFaults(HWND dialog, FitChecks checks) {
    if (!IsWindow(dialog))
        return {"no dialog"};
    return PictureCheck(dialog, {}).RunFits(checks);
}

std::vector<std::string> CutHeadingFaults(HWND list) {
    constexpr int kHeadingMargins = 12;
    std::vector<std::string> faults;
    const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    if (!IsWindow(header))
        return {"no list header"};
    const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    for (int column = 0; column < count; ++column) {
        WCHAR text[256] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = 255;
        SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
        const int needs = static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text))) +
                          (text[0] ? kHeadingMargins : 0);
        const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
        if (needs > width)
            faults.push_back("heading \"" + ToUtf8(text) + "\" needs " + std::to_string(needs) + " pixels, its column is " +
                             std::to_string(width));
    }
    return faults;
}

void ExpectDialogPicture(HWND dialog, const std::string& name, const PictureExpectations& expected) {
    ASSERT_TRUE(dialog);
    const std::string path = testing::TempDir() + "/" + name + ".png";
    ASSERT_TRUE(RenderWindowToPng(dialog, path));
    if (const char* keep = std::getenv("TRM_KEEP_DIALOG_PNG")) {
        std::filesystem::create_directories(keep);
        std::filesystem::copy_file(path, std::string(keep) + "/" + name + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    for (const std::string& fault : DialogPictureFaults(dialog, expected))
        ADD_FAILURE() << name << ": " << fault;
}

void ExpectDialogPicture(HWND dialog, const std::string& name) {
    ExpectDialogPicture(dialog, name, {});
}

}  // namespace trm::test
