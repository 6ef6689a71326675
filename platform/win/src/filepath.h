// Inside the module: the POSIX path of a Windows path for a file call.
#pragma once

#include <string>
#include <string_view>

namespace trm::detail {

// Like trm::ToPosixPath, and makes the folder of a drive other than Z: on the way, as a
// Windows drive always has its root.
std::string FilePath(std::u16string_view windowsPath);

}  // namespace trm::detail
