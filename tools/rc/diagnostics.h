// Error reporting of the resource compiler: the first error wins and is shown as "file:line: reason".
#pragma once

#include <string>

namespace rc {

class Diagnostics {
public:
    void Fail(const std::string& file, int line, const std::string& reason) {
        if (m_failed)
            return;
        m_failed = true;
        m_message = OneLine(file) + ":" + std::to_string(line) + ": " + OneLine(reason);
    }
    bool Failed() const { return m_failed; }
    const std::string& Message() const { return m_message; }

private:
    // A reason quotes what the script wrote (a file name, say), which may hold a line break: it
    // is shown escaped, so that the message stays one line that still names the file and line.
    static std::string OneLine(const std::string& text) {
        std::string line;
        for (const char c : text) {
            if (c == '\n')
                line += "\\n";
            else if (c == '\r')
                line += "\\r";
            else
                line += c;
        }
        return line;
    }

    bool m_failed = false;
    std::string m_message;
};

}  // namespace rc
