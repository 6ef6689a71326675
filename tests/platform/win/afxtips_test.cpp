// Tool tips of a framework dialog (CWnd::EnableToolTips), shown by the driver's hover.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/commctrl.h"
#include "sampledialog.h"
#include "win/afxwin.h"
#include "win/commctrl.h"
#include "win/text.h"

namespace {

// The controls dialog with tips on for its controls and for its list's header; the tip text
// of a control names its id, as the plug-ins' dialogs load string <id>.
class TipDialog : public CDialog {
public:
    TipDialog() : CDialog(IDD_COMMCTRL) {}
    std::vector<std::string> seen;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        EnableToolTips(TRUE);
        LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 80, const_cast<LPWSTR>(u"Name"), 0, 0, 0, 0};
        SendDlgItemMessage(IDC_C_LIST, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        LVITEMW row{LVIF_TEXT, 0, 0, 0, 0, const_cast<LPWSTR>(u"Pipe"), 0, 0, 0, 0};
        SendDlgItemMessage(IDC_C_LIST, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
        HWND header = reinterpret_cast<HWND>(SendDlgItemMessage(IDC_C_LIST, LVM_GETHEADER));
        CWnd::FromHandle(header)->EnableToolTips(TRUE);
        GetDlgItem(IDC_C_PROGRESS)->EnableWindow(FALSE);
        return TRUE;
    }

    BOOL OnNeedText(UINT, NMHDR* header, LRESULT* result) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
        UINT_PTR id = header->idFrom;
        if (info->uFlags & TTF_IDISHWND)
            id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
        seen.push_back(std::string((info->uFlags & TTF_IDISHWND) ? "window " : "id ") + std::to_string(id));
        if (id == IDC_C_TREE)
            return FALSE;  // no text: no tip
        const std::u16string text = u"Tip " + trm::FromUtf8(std::to_string(id));
        text.copy(info->szText, 79);
        info->szText[text.size()] = 0;
        *result = 0;
        return TRUE;
    }

    BOOL OnShow(UINT, NMHDR* header, LRESULT*) {
        WCHAR text[80] = {};
        ::GetWindowTextW(header->hwndFrom, text, 80);
        seen.push_back("shown \"" + trm::ToUtf8(text) + "\"");
        return FALSE;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TipDialog, CDialog)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnNeedText)
ON_NOTIFY_EX_RANGE(TTN_SHOW, 0, 0xFFFF, OnShow)
END_MESSAGE_MAP()

class AfxTipsTest : public trm::test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        AfxSetResourceHandle(trm::test::SampleModule());
    }
    void TearDown() override {
        AfxSetResourceHandle(nullptr);
        WindowTest::TearDown();
    }
};

// Resting the mouse on a control asks the dialog for the control's tip (TTF_IDISHWND, the
// control's window as the id) once the initial delay has passed, and shows it; a control
// without text shows nothing; the list's header shows the list's tip; moving within one
// control asks nothing again; a disabled control shows its tip as well.
TEST_F(AfxTipsTest, HoverShowsTheTipTheDialogGivesPerControl) {
    Script(R"(
        dialog 600
          hover 1606
          clock +500
          hover 1602
          clock +500
          hover 1601 header 0
          clock +500
          hover 1601 0
          clock +500
          hover 1608
          clock +500
          click ok
        end
    )");
    TipDialog dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    const std::vector<std::string> expected = {
        "window 1606", "shown \"Tip 1606\"",
        "window 1602",                        // asked, no text: no tip
        "window 1601", "shown \"Tip 1601\"",  // over the header, the list's tip
        "window 1608", "shown \"Tip 1608\"",  // a disabled control has its tip too
    };
    EXPECT_EQ(dialog.seen, expected);
}

}  // namespace
