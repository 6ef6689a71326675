// Runs readback.py on a workbook and keeps its lines.
#include "readback.h"

#include <cstdio>
#include <sstream>

namespace trm::test {

// The lines come back as a set of their own, so a test can count them or compare them whole.
std::set<std::string> ReadBack::Starting(const std::string& prefix) const {
    std::set<std::string> found;
    for (const std::string& line : lines) {
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test; an empty prefix matches every line.
        if (line.rfind(prefix, 0) == 0)
            found.insert(line);
    }
    return found;
}

ReadBack ReadWorkbook(const std::string& path) {
    ReadBack result;
    // Standard error joins standard output, so a Python traceback ends up in the text kept as the
    // error.
    const std::string command = "/usr/bin/python3 '" READBACK_SCRIPT "' '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::string output;
    char buffer[4096];
    // The pipe is drained before pclose, because a child blocked on a full pipe would not exit.
    while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, read);
    result.opened = pclose(pipe) == 0;
    if (!result.opened) {
        result.error = output;
        return result;
    }
    std::istringstream stream(output);
    // The set drops repeated lines and the order of printing.
    for (std::string line; std::getline(stream, line);)
        result.lines.insert(line);
    return result;
}

}  // namespace trm::test
