// trmhost's own words, in English and Russian: one table the host and its commands share.
#pragma once

#include <string>
#include <vector>

namespace trm::host {

// "%1" and "%2" stand for the values said with the text.
struct HostText {
    const char* english;
    const char* russian;
};

// The text in the language asked for, its marks replaced by the values.
std::string Worded(const HostText& text, bool russian, const std::vector<std::string>& values = {});

}  // namespace trm::host
