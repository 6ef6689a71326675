// The dialog helpers of the Bomsheet tests.
#include "dialogtest.h"

#include "win/dialog.h"
#include "win/text.h"

namespace bomsheet::test {

std::string ItemText(HWND window, int id) {
    WCHAR text[1024] = {};
    GetDlgItemTextW(window, id, text, 1024);
    return trm::ToUtf8(text);
}

}  // namespace bomsheet::test
