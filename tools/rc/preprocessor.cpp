/*
 * Turns a script into one flat token list in a single pass, line by line. ReadFile sends lines
 * that start with # to Directive and, while the region is active, the other lines to ScanLine,
 * which cuts them up with Scan and expands defined names through Emit. Include calls ReadFile
 * again, so a header's tokens land where its #include stands, and it shares the macro table and
 * the conditional stack with its includer. Errors are recorded in the shared Diagnostics, which
 * ends the reading loops. Run has to be the entry point, since it sets the output Emit writes to.
 */
#include "preprocessor.h"

#include <filesystem>
#include <sstream>

#include "files.h"
#include "win/text.h"

namespace rc {

namespace {

// The script itself is depth 0 and a file at depth 16 may not include further, which also ends a
// header that includes itself.
constexpr int kMaxIncludeDepth = 16;

// Plain ASCII ranges, independent of the locale: a non-ASCII letter outside a string is an
// unexpected character, not part of a name.
bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

// '\n' is absent because std::getline has already removed it; '\r' is here so that files with CRLF
// line ends scan the same.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Converts to UTF-16 and back: bytes the decoder has to replace or drop do not come back the same.
bool IsValidUtf8(const std::string& text) {
    return trm::ToUtf8(trm::FromUtf8(text)) == text;
}

// Also serves decimal numbers: Scan compares the result with the base, so 'a' (10) ends a base 10
// number.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Evaluates the condition of #if: numbers, defined names, defined(X), !, &&, ||, ==, != and
// parentheses. Names that are not defined count as 0.
class ConditionEvaluator {
public:
    // Keeps references only, so the tokens and the macro table must outlive the evaluator.
    ConditionEvaluator(const std::vector<Token>& tokens, const std::map<std::string, std::vector<Token>>& macros)
        : m_tokens(tokens), m_macros(macros) {}

    // Tokens left over after a complete expression make the condition malformed, as in "1 2",
    // where Or() stops after the 1.
    bool Evaluate(long& value) {
        value = Or();
        return m_ok && m_pos == m_tokens.size();
    }

private:
    const Token* Peek() const { return m_pos < m_tokens.size() ? &m_tokens[m_pos] : nullptr; }
    bool Accept(const char* punct) {
        const Token* t = Peek();
        if (!t || !t->Is(Token::Punct, punct))
            return false;
        ++m_pos;
        return true;
    }
    // Or, And, Equality and Unary call each other from the loosest to the tightest binding, so "!A
    // == B || C" is read as ((!A) == B) || C.
    long Or() {
        long v = And();
        while (Accept("||"))
            v = (And() != 0) || v;
        return v;
    }
    long And() {
        long v = Equality();
        while (Accept("&&"))
            v = (Equality() != 0) && v;
        return v;
    }
    long Equality() {
        long v = Unary();
        for (;;) {
            // Chains group from the left: "2 == 2 == 1" becomes 1 == 1, which is 1.
            if (Accept("=="))
                v = v == Unary();
            else if (Accept("!="))
                v = v != Unary();
            else
                return v;
        }
    }
    long Unary() {
        const Token* t = Peek();
        if (!t) {
            m_ok = false;
            return 0;
        }
        // The token is consumed before its kind is known; t stays valid because the token list
        // does not change during evaluation.
        ++m_pos;
        if (t->Is(Token::Punct, "!"))
            return !Unary();
        if (t->Is(Token::Punct, "(")) {
            long v = Or();
            m_ok = m_ok && Accept(")");
            return v;
        }
        if (t->kind == Token::Number)
            return t->number;
        // Has to come before the general name case, which would look "defined" up as a macro and
        // give 0.
        if (t->Is(Token::Ident, "defined"))
            return Defined();
        if (t->kind == Token::Ident)
            return MacroValue(t->text);
        m_ok = false;
        return 0;
    }
    // Takes both "defined X" and "defined(X)". Only the presence of the name counts, so a name
    // defined with no value gives 1.
    long Defined() {
        bool paren = Accept("(");
        const Token* name = Peek();
        if (!name || name->kind != Token::Ident) {
            m_ok = false;
            return 0;
        }
        ++m_pos;
        if (paren)
            m_ok = m_ok && Accept(")");
        return m_macros.count(name->text) ? 1 : 0;
    }
    // Evaluates the name's tokens as an expression of their own, as if in parentheses. A name
    // defined with no value has no expression to evaluate, so using it in #if makes the condition
    // malformed.
    long MacroValue(const std::string& name) {
        auto it = m_macros.find(name);
        // The depth limit ends definitions that refer to themselves: with "#define A A" the
        // nesting stops and the innermost A counts as 0.
        if (it == m_macros.end() || m_depth > 16)
            return 0;
        ConditionEvaluator inner(it->second, m_macros);
        inner.m_depth = m_depth + 1;
        long v = 0;
        if (!inner.Evaluate(v))
            m_ok = false;
        return v;
    }

    const std::vector<Token>& m_tokens;
    const std::map<std::string, std::vector<Token>>& m_macros;
    std::size_t m_pos = 0;
    bool m_ok = true;
    int m_depth = 0;
};

}  // namespace

Preprocessor::Preprocessor(Diagnostics& diagnostics, std::vector<std::string> includeDirs)
    : m_diagnostics(diagnostics), m_includeDirs(std::move(includeDirs)) {}

bool Preprocessor::Run(const std::string& path, std::vector<Token>& out) {
    // Macros and conditionals are reset for each script, but m_files keeps growing, so the file
    // indexes in tokens from earlier runs stay valid.
    m_macros.clear();
    m_conditionals.clear();
    m_out = &out;
    if (!ReadFile(path, 0))
        return false;
    if (!m_conditionals.empty() && !m_diagnostics.Failed())
        m_diagnostics.Fail(path, 0, "#if without #endif");
    return !m_diagnostics.Failed();
}

bool Preprocessor::ReadFile(const std::string& path, int depth) {
    std::string content;
    if (!ReadWholeFile(path, content)) {
        m_diagnostics.Fail(path, 0, "cannot open file");
        return false;
    }
    // Left in place, the mark would hide a # on the first line or be reported as an unexpected
    // character.
    if (content.rfind("\xEF\xBB\xBF", 0) == 0)
        content.erase(0, 3);  // a UTF-8 byte-order mark
    // An index rather than a reference, because nested includes append to m_files and may move its
    // strings. The entry must exist before the first Fail, which looks the name up by this index.
    const int file = static_cast<int>(m_files.size());
    m_files.push_back(path);

    // A file has to end with as many open conditionals as it began with: if the includer has one
    // #if open, a header that leaves its own #if open ends at 2 instead of 1 and is refused.
    const std::size_t conditionalsAtStart = m_conditionals.size();
    std::istringstream lines(content);
    std::string text;
    bool inComment = false;
    for (int line = 1; std::getline(lines, text) && !m_diagnostics.Failed(); ++line) {
        if (!IsValidUtf8(text)) {
            Fail(file, line, "text is not valid UTF-8");
            break;
        }
        std::size_t first = text.find_first_not_of(" \t\r");
        // Directives are handled even in inactive regions, since the nesting of #if and #endif
        // must be followed there too.
        if (!inComment && first != std::string::npos && text[first] == '#') {
            Directive(text.substr(first + 1), file, line, depth);
            continue;
        }
        // Inactive lines are not scanned, so a malformed number or string in them raises no error.
        if (Active())
            ScanLine(text, file, line, inComment);
    }
    if (!m_diagnostics.Failed() && m_conditionals.size() != conditionalsAtStart)
        m_diagnostics.Fail(path, 0, "#if without #endif");
    return !m_diagnostics.Failed();
}

void Preprocessor::ScanLine(const std::string& text, int file, int line, bool& inComment) {
    std::size_t pos = 0;
    std::set<std::string> expanding;
    while (pos < text.size() && !m_diagnostics.Failed()) {
        if (inComment) {
            std::size_t end = text.find("*/", pos);
            if (end == std::string::npos)
                return;
            inComment = false;
            pos = end + 2;
            continue;
        }
        if (text.compare(pos, 2, "/*") == 0) {
            inComment = true;
            pos += 2;
            continue;
        }
        Token token;
        if (!Scan(text, pos, file, line, token))
            return;
        Emit(token, expanding);
    }
}

// Scans the next token of `text`; false at the end of the line, at a line comment or at an error.
bool Preprocessor::Scan(const std::string& text, std::size_t& pos, int file, int line, Token& out) {
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    if (pos >= text.size() || text.compare(pos, 2, "//") == 0 || text.compare(pos, 2, "/*") == 0)
        return false;
    out = Token();
    out.file = file;
    out.line = line;
    const char c = text[pos];
    // Checked before identifiers, or the L of L"text" would become a name of its own. Both string
    // forms give the same kind of token.
    const bool wideString = (c == 'L' || c == 'l') && pos + 1 < text.size() && text[pos + 1] == '"';
    if (IsIdentStart(c) && !wideString) {
        std::size_t start = pos;
        while (pos < text.size() && IsIdentChar(text[pos]))
            ++pos;
        out.kind = Token::Ident;
        out.text = text.substr(start, pos - start);
        return true;
    }
    if (c >= '0' && c <= '9') {
        int base = 10;
        if (c == '0' && pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
            base = 16;
            pos += 2;
        }
        std::uint64_t value = 0;
        std::size_t digits = 0;
        for (; pos < text.size() && HexValue(text[pos]) >= 0 && HexValue(text[pos]) < base; ++pos, ++digits) {
            value = value * base + HexValue(text[pos]);
            // Tested after each digit, so the 64-bit value cannot overflow however long the number
            // is: 0xFFFFFFFF passes, 0x100000000 fails at its ninth digit.
            if (value > 0xFFFFFFFFull) {
                Fail(file, line, "number does not fit in 32 bits");
                return false;
            }
        }
        while (pos < text.size() && (text[pos] == 'L' || text[pos] == 'l' || text[pos] == 'U' || text[pos] == 'u'))
            ++pos;
        // Catches "0x" without digits and numbers that run into letters, such as 12ab.
        if (digits == 0 || (pos < text.size() && IsIdentChar(text[pos]))) {
            Fail(file, line, "malformed number");
            return false;
        }
        out.kind = Token::Number;
        out.number = static_cast<std::uint32_t>(value);
        return true;
    }
    if (c == '"' || wideString) {
        pos += wideString ? 2 : 1;
        std::string bytes;
        for (;;) {
            if (pos >= text.size()) {
                Fail(file, line, "unterminated string");
                return false;
            }
            char ch = text[pos++];
            if (ch == '"') {
                // A doubled quote stands for one quote inside the string: "a""b" gives a"b.
                if (pos < text.size() && text[pos] == '"') {
                    bytes += '"';
                    ++pos;
                    continue;
                }
                break;
            }
            if (ch != '\\') {
                bytes += ch;
                continue;
            }
            if (pos >= text.size()) {
                Fail(file, line, "unterminated string");
                return false;
            }
            char e = text[pos++];
            switch (e) {
                case 'n': bytes += '\n'; break;
                case 't': bytes += '\t'; break;
                case 'r': bytes += '\r'; break;
                case 'a': bytes += '\a'; break;
                case '0': bytes += '\0'; break;
                case '\\': bytes += '\\'; break;
                case '"': bytes += '"'; break;
                default:
                    Fail(file, line, std::string("unknown escape \\") + e + " in string");
                    return false;
            }
        }
        out.kind = Token::String;
        // Decoded only once complete, because a non-ASCII character was collected as several
        // separate bytes.
        out.string = trm::FromUtf8(bytes);
        return true;
    }
    // Tried before the single characters, or "||" would come out as two "|" tokens. A lone "=" is
    // in neither list and is an error.
    static const char* const kTwoChar[] = {"||", "&&", "==", "!="};
    for (const char* two : kTwoChar) {
        if (text.compare(pos, 2, two) == 0) {
            out.kind = Token::Punct;
            out.text = two;
            pos += 2;
            return true;
        }
    }
    if (std::string(",|+-()~&!{}").find(c) != std::string::npos) {
        out.kind = Token::Punct;
        out.text = std::string(1, c);
        ++pos;
        return true;
    }
    Fail(file, line, std::string("unexpected character '") + c + "'");
    return false;
}

// Replaces a defined name by its tokens, recursively. `expanding` holds the names being replaced
// right now; such a name is output unchanged, so with A defined as B and B as A, an A in the
// script ends as A instead of recursing forever.
void Preprocessor::Emit(const Token& token, std::set<std::string>& expanding) {
    auto macro = token.kind == Token::Ident ? m_macros.find(token.text) : m_macros.end();
    if (macro == m_macros.end() || expanding.count(token.text)) {
        m_out->push_back(token);
        return;
    }
    expanding.insert(token.text);
    for (Token replacement : macro->second) {
        // Errors in a constant's value are reported where the constant is used.
        replacement.file = token.file;
        replacement.line = token.line;
        Emit(replacement, expanding);
    }
    // Removed again so that the name can expand once more beside itself, as in a value "ONE +
    // ONE".
    expanding.erase(token.text);
}

void Preprocessor::Directive(const std::string& text, int file, int line, int depth) {
    std::size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    std::size_t start = pos;
    while (pos < text.size() && IsIdentChar(text[pos]))
        ++pos;
    const std::string name = text.substr(start, pos - start);
    const std::string rest = text.substr(pos);

    if (name == "endif") {
        if (m_conditionals.empty())
            Fail(file, line, "#endif without #if");
        else
            m_conditionals.pop_back();
        return;
    }
    if (name == "else" || name == "elif") {
        if (m_conditionals.empty()) {
            Fail(file, line, "#" + name + " without #if");
            return;
        }
        Conditional& c = m_conditionals.back();
        // At most one branch of a chain is taken: for #if 0, #elif 1, #else, the #elif sets active
        // and taken, and the #else then finds taken set and turns inactive.
        bool take = !c.taken;
        // The condition is evaluated only if it can matter; after a taken branch its text is not
        // even scanned.
        if (name == "elif" && take && c.outerActive) {
            std::vector<Token> tokens;
            Token t;
            std::size_t p = 0;
            while (Scan(rest, p, file, line, t))
                tokens.push_back(t);
            take = Evaluate(tokens, file, line);
        }
        c.active = c.outerActive && take;
        c.taken = c.taken || c.active;
        return;
    }
    const bool outer = Active();
    if (name == "ifdef" || name == "ifndef" || name == "if") {
        bool condition = false;
        if (outer) {
            std::vector<Token> tokens;
            Token t;
            std::size_t p = 0;
            while (Scan(rest, p, file, line, t))
                tokens.push_back(t);
            if (name == "if") {
                condition = Evaluate(tokens, file, line);
            } else if (tokens.size() != 1 || tokens[0].kind != Token::Ident) {
                Fail(file, line, "#" + name + " expects one name");
            } else {
                // For #ifndef the right side is false, so the condition holds exactly when the
                // name is not defined.
                condition = (m_macros.count(tokens[0].text) != 0) == (name == "ifdef");
            }
        }
        // Pushed even in an inactive region, so that the matching #endif has an entry to remove;
        // outerActive is then false and keeps a later #else inactive.
        m_conditionals.push_back({outer && condition, outer && condition, outer});
        return;
    }
    if (!outer)
        return;
    if (name == "include") {
        Include(rest, file, line, depth);
        return;
    }
    if (name == "pragma")
        return;  // code pages and the like: scripts are UTF-8 throughout
    std::vector<Token> tokens;
    Token t;
    std::size_t p = 0;
    while (Scan(rest, p, file, line, t))
        tokens.push_back(t);
    // A scan error also ends the token loop, and without this stop #define would store a cut-off
    // value.
    if (m_diagnostics.Failed())
        return;
    if (name == "define") {
        Define(tokens, rest, file, line);
    } else if (name == "undef") {
        if (tokens.size() != 1 || tokens[0].kind != Token::Ident)
            Fail(file, line, "#undef expects one name");
        else
            m_macros.erase(tokens[0].text);
    } else if (name == "error") {
        Fail(file, line, "#error" + rest);
    } else {
        Fail(file, line, "unknown directive #" + name);
    }
}

void Preprocessor::Define(const std::vector<Token>& tokens, const std::string& rest, int file, int line) {
    if (tokens.empty() || tokens[0].kind != Token::Ident) {
        Fail(file, line, "#define expects a name");
        return;
    }
    // Tokens do not record spacing, so the raw text decides: "F(x)" is a macro with arguments,
    // while "V (1)" defines V as a value in parentheses.
    std::size_t nameEnd = rest.find(tokens[0].text) + tokens[0].text.size();
    if (nameEnd < rest.size() && rest[nameEnd] == '(') {
        Fail(file, line, "macros with arguments are not supported");
        return;
    }
    // The value is stored unexpanded, so names in it take the meaning they have at the place of
    // use. A second #define of a name replaces the first.
    m_macros[tokens[0].text] = std::vector<Token>(tokens.begin() + 1, tokens.end());
}

bool Preprocessor::Evaluate(const std::vector<Token>& tokens, int file, int line) {
    long value = 0;
    ConditionEvaluator evaluator(tokens, m_macros);
    if (!evaluator.Evaluate(value)) {
        Fail(file, line, "malformed #if condition");
        return false;
    }
    return value != 0;
}

void Preprocessor::Include(const std::string& rest, int file, int line, int depth) {
    std::size_t open = rest.find_first_of("\"<");
    char close = open == std::string::npos ? 0 : (rest[open] == '"' ? '"' : '>');
    std::size_t end = close ? rest.find(close, open + 1) : std::string::npos;
    if (end == std::string::npos) {
        Fail(file, line, "#include expects \"file\" or <file>");
        return;
    }
    if (depth >= kMaxIncludeDepth) {
        Fail(file, line, "#include nested too deeply");
        return;
    }
    namespace fs = std::filesystem;
    const std::string name = rest.substr(open + 1, end - open - 1);
    std::vector<fs::path> candidates;
    // Only the quoted form looks beside the including file, and it does so first; the include
    // folders follow in their given order.
    if (close == '"')
        candidates.push_back(fs::path(m_files[file]).parent_path() / name);
    for (const std::string& dir : m_includeDirs)
        candidates.push_back(fs::path(dir) / name);
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) {
            // The result can be ignored, as a failure is already in the diagnostics and stops the
            // includer's loop. Normalizing turns "res/../inc/a.h" into "inc/a.h" for messages.
            ReadFile(candidate.lexically_normal().string(), depth + 1);
            return;
        }
    }
    Fail(file, line, "cannot find include file '" + name + "'");
}

}  // namespace rc
