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
        m_message = file + ":" + std::to_string(line) + ": " + reason;
    }
    bool Failed() const { return m_failed; }
    const std::string& Message() const { return m_message; }

private:
    bool m_failed = false;
    std::string m_message;
};

}  // namespace rc
