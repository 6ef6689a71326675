// The fixture of the specification grid and editor window tests: a specification of the
// document (the Inventor-type host) opened in the editor window, with checks run while it waits.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bomsheetmodule.h"
#include "bomsheettest.h"
#include "dialogtest.h"
#include "resource.h"
#include "styles/editorwnd.h"
#include "win/hostidentity.h"
#include "win/text.h"

namespace bomsheet::test {

inline std::string GridText(const CString& text) {
    return trm::ToUtf8(text.GetString());
}

// Every shown column of a table is wide enough for its caption in the header's font: no caption
// is cut to "..." or "Cou...".
inline void ExpectCaptionsWhole(CTableCtrl& table) {
    HWND header = table.GetHeaderCtrl()->GetSafeHwnd();
    HDC dc = GetDC(header);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    for (int column = 0; column < table.CountColumns(); ++column) {
        WCHAR caption[256] = {};
        table.GetColumnName(column, caption, 256);
        const int width = table.GetColumnWidth(column);
        SIZE size{};
        GetTextExtentPoint32W(dc, caption, static_cast<int>(std::char_traits<WCHAR>::length(caption)), &size);
        if (width > 0) {
            EXPECT_GE(width - 12, size.cx) << trm::ToUtf8(caption);
        }
    }
    SelectObject(dc, old);
    ReleaseDC(header, dc);
}

class GridTest : public SpecTest {
protected:
    void SetUp() override {
        SpecTest::SetUp();
        trm::SetCurrentHost(trm::kInventorHost);  // the specification lives in the document
    }

    CSpecification* Spec(INT type) {
        m_spec = NewSpec(type);
        return m_spec;
    }

    // Opens the editor window on the specification, runs the checks while it waits, closes it.
    INT_PTR Run(const std::vector<DialogStep>& steps, DialogStep close = std::string("key escape")) {
        std::vector<DialogStep> all = steps;
        all.emplace_back(close);
        PlayDialog(Driver(), IDD_SPECEDITOR, all);
        CBomsheet window(nullptr);
        m_window = &window;
        window.Grid().SetSpecification(m_spec);
        BomsheetResourceScope resources;
        const INT_PTR result = window.DoModal();
        m_window = nullptr;
        return result;
    }
    std::function<void(HWND)> Check(std::function<void(CSpecificationTable&)> check) {
        return [this, check](HWND) { check(m_window->Grid()); };
    }

    // The Name column of every row, headers and records alike.
    static std::vector<std::string> Names(CSpecificationTable& grid) {
        std::vector<std::string> names;
        const int column = grid.FindColumnByField(kSpcFieldName);
        for (int row = 0; row < grid.GetItemCount(); ++row)
            names.push_back(GridText(grid.GetItemText(row, column)));
        return names;
    }
    static int RowOf(CSpecificationTable& grid, const std::string& name) {
        const auto names = Names(grid);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return static_cast<int>(i);
        }
        return -1;
    }
    static void Edit(CSpecificationTable& grid, int row, INT field, const char16_t* text) {
        const int column = grid.FindColumnByField(field);
        grid.SetItemText(row, column, text);
        grid.AfterEdit(row, column);
    }

    CSpecification* m_spec = nullptr;
    CBomsheet* m_window = nullptr;
};

}  // namespace bomsheet::test
