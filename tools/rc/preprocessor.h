// Reads a resource script: comments, #include of headers, #define constants, conditional
// blocks; yields the script's tokens with defined names replaced by their values.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "token.h"

namespace rc {

class Preprocessor {
public:
    Preprocessor(Diagnostics& diagnostics, std::vector<std::string> includeDirs);

    // Appends the tokens of one script; definitions start empty for each script.
    bool Run(const std::string& path, std::vector<Token>& out);

    // Every file read so far (scripts and headers), indexed by Token::file.
    const std::vector<std::string>& Files() const { return m_files; }

private:
    struct Conditional {
        bool active;      // this branch is taken
        bool taken;       // some branch of the chain was taken
        bool outerActive; // the enclosing region is active
    };

    bool ReadFile(const std::string& path, int depth);
    void ScanLine(const std::string& text, int file, int line, bool& inComment);
    void Directive(const std::string& text, int file, int line, int depth);
    void Include(const std::string& rest, int file, int line, int depth);
    void Define(const std::vector<Token>& tokens, const std::string& rest, int file, int line);
    bool Evaluate(const std::vector<Token>& tokens, int file, int line);
    void Emit(const Token& token, std::set<std::string>& expanding);
    bool Active() const { return m_conditionals.empty() || m_conditionals.back().active; }
    bool Scan(const std::string& text, std::size_t& pos, int file, int line, Token& out);
    void Fail(int file, int line, const std::string& reason) { m_diagnostics.Fail(m_files[file], line, reason); }

    Diagnostics& m_diagnostics;
    std::vector<std::string> m_includeDirs;
    std::vector<std::string> m_files;
    std::map<std::string, std::vector<Token>> m_macros;
    std::vector<Conditional> m_conditionals;
    std::vector<Token>* m_out = nullptr;
};

}  // namespace rc
