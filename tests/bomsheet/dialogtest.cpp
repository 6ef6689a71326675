// The dialog helpers of the Bomsheet tests.
#include "dialogtest.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "win/dialog.h"
#include "win/gdi.h"
#include "win/text.h"

namespace bomsheet::test {



std::string ItemText(HWND window, int id) {
    WCHAR text[1024] = {};
    GetDlgItemTextW(window, id, text, 1024);
    return trm::ToUtf8(text);
}

void ExpectPicture(HWND window, const std::string& folder, const std::string& name) {
    ASSERT_TRUE(window);
    const std::string path = folder + "/" + name + ".png";
    ASSERT_TRUE(trm::RenderWindowToPng(window, path));
    if (const char* keep = std::getenv("TRM_KEEP_DIALOG_PNG")) {
        std::filesystem::create_directories(keep);
        std::filesystem::copy_file(path, std::string(keep) + "/" + name + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
    auto be32 = [&](std::size_t at) { return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]; };
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(be32(16), rect.right - rect.left);
    EXPECT_EQ(be32(20), rect.bottom - rect.top);
}

}  // namespace bomsheet::test
