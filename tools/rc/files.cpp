// Reading the files a script names, refusing anything that is not a readable regular file.
#include "files.h"

#include <cstdio>
#include <memory>

namespace rc {

bool ReadWholeFile(const std::filesystem::path& path, std::string& content) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return false;
    content.clear();
    char chunk[65536];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        content.append(chunk, count);
    return !std::ferror(file.get());
}

}  // namespace rc
