// Reading the files a script names (the scripts, headers, bitmaps, icons and raw data).
#pragma once

#include <filesystem>
#include <string>

namespace rc {

// The whole content of a regular file. False for a folder, a missing or unreadable file:
// the standard streams would open a folder and then throw on its first read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& content);

}  // namespace rc
