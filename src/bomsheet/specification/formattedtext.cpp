// Formatted texts to and from the markup of stacked elements, through a hidden edit control.
#include "formattedtext.h"

#include <memory>
#include <utility>
#include <vector>

#include "tmtyp/context.h"
#include "uxctl/vxftedit.h"
#include "win/window.h"

namespace {

constexpr UINT kFtEditId = 0xFFFF;

// The hidden formatted-text edit, made on first use and kept until the library unloads. Not a
// static object: its destructor would run after the platform's window tables are gone.
VxFtEdit* gFormattedTextEdit = nullptr;

VxFtEdit* FormattedTextEdit() {
    if (gFormattedTextEdit)
        return gFormattedTextEdit;
    const HWND parent = gpTmContext ? gpTmContext->getMainWindow() : nullptr;
    auto made = std::make_unique<VxFtEdit>();
    const RECT offScreen{10000, 10000, 1000, 200};
    if (!made->Create(ES_MULTILINE, offScreen, parent, kFtEditId))
        return nullptr;
    gFormattedTextEdit = made.release();
    return gFormattedTextEdit;
}

}  // namespace

// "A|B|C|D" (and further "|B|C|D" groups): A and D plain, B stacked over C; an empty B or C
// leaves both plain, each after a blank when A is not empty.
TrmStringW MarkupToFormattedText(const TrmStringW& text) {
    VxFtEdit* edit = FormattedTextEdit();
    if (!edit)
        return text;
    edit->Reset();
    std::vector<TrmStringW> pieces;
    const WCHAR* start = text.GetString();
    for (const WCHAR* c = start;; ++c) {
        if (*c == u'|' || !*c) {
            pieces.emplace_back(start, static_cast<int>(c - start));
            if (!*c)
                break;
            start = c + 1;
        }
    }
    edit->InsertText(pieces[0]);
    for (size_t i = 1; i + 1 < pieces.size(); i += 3) {
        const TrmStringW& upper = pieces[i];
        const TrmStringW& lower = pieces[i + 1];
        if (!upper.IsEmpty() && !lower.IsEmpty()) {
            edit->InsertStacked(upper, lower);
        } else {
            for (const TrmStringW* part : {&upper, &lower}) {
                if (part->IsEmpty())
                    continue;
                if (!pieces[0].IsEmpty())
                    edit->InsertText(u" ");
                edit->InsertText(*part);
            }
        }
        if (i + 2 < pieces.size())
            edit->InsertText(pieces[i + 2]);
    }
    return edit->GetFormattedText();
}

TrmStringW UnderlinedFormattedText(const TrmStringW& text) {
    VxFtEdit* edit = FormattedTextEdit();
    if (!edit)
        return text;
    edit->Reset();
    edit->InsertText(text, TRUE);
    return edit->GetFormattedText();
}

bool FormattedTextToMarkup(LPCWSTR formatted, TrmStringW& markup) {
    VxFtEdit* edit = FormattedTextEdit();
    if (!edit || !formatted)
        return false;
    edit->Reset();
    TrmStringW before, upper, lower;
    if (!edit->LoadFormattedText(formatted) || !edit->FindStacked(before, upper, lower))
        return false;
    if (upper.IsEmpty() || lower.IsEmpty()) {
        markup = edit->GetPlainText();
    } else {
        markup = before;
        markup += u"|";
        markup += upper;
        markup += u"|";
        markup += lower;
    }
    markup.Replace(u"\r", u"");
    markup.Replace(u"\n", u"");
    return true;
}

void ReleaseFormattedTextEdit() {
    delete std::exchange(gFormattedTextEdit, nullptr);
}
