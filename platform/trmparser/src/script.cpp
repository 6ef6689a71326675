// The script language of parametric parts: handlers read line by line into statements.
#include "trmparser/script.h"

#include <cstdlib>
#include <string>

#include "win/text.h"

namespace trm::script {

namespace {

// Turns script text into handlers in two steps: LineReader cuts one line into tokens, then
// StatementReader reads one statement from them by looking a single token ahead. ParseScript
// drives both line by line, with RoleOf telling where handlers open and close, and stops at the
// first error. LinesOutsideHandlers uses the same RoleOf to return the remaining text, so both
// agree on where a handler begins. A token list that was read whole ends in an End token, and the
// readers rely on it to stay within the list.
enum class TokenKind { Name, Number, Symbol, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::u16string text;
    double number = 0;
    int column = 0;
};

bool IsNameStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r';
}

// The tokens of one line (a comment ends it); false with the error at the first character
// that starts no token.
class LineReader {
public:
    LineReader(std::u16string_view line, int lineNumber) : m_line(line), m_lineNumber(lineNumber) {}

    // Appends to `tokens` without clearing it, so the caller passes an empty list. After a failure
    // the list holds the tokens before the bad character and no End token.
    bool Read(std::vector<Token>& tokens, ScriptError& error) {
        size_t at = 0;
        while (at < m_line.size()) {
            const char16_t c = m_line[at];
            if (IsBlank(c)) {
                ++at;
                continue;
            }
            if (c == u'#')
                break;
            Token token;
            token.column = static_cast<int>(at) + 1;
            // ReadToken moves `at` past the token only when it succeeds, so each round of the loop
            // makes progress or returns.
            if (!ReadToken(at, token)) {
                error = {m_lineNumber, token.column, u"unexpected \"" + std::u16string(1, c) + u"\""};
                return false;
            }
            tokens.push_back(std::move(token));
        }
        Token end;
        // The End token sits one column past the whole line, comment included, so "something
        // expected" errors for an unfinished statement point there: column 6 for the five
        // characters "Draw(".
        end.column = static_cast<int>(m_line.size()) + 1;
        tokens.push_back(end);
        return true;
    }

private:
    bool ReadToken(size_t& at, Token& token) {
        const char16_t c = m_line[at];
        if (IsNameStart(c)) {
            const size_t start = at;
            while (at < m_line.size() && (IsNameStart(m_line[at]) || IsDigit(m_line[at])))
                ++at;
            token.kind = TokenKind::Name;
            token.text = m_line.substr(start, at - start);
            return true;
        }
        // A sign belongs to a number only when a digit or a point follows directly, so "-1" is one
        // token while "- 1" is an error at the sign. A lone "." gets this far too and is turned
        // down in ReadNumber.
        if (IsDigit(c) || c == u'.' || ((c == u'-' || c == u'+') && at + 1 < m_line.size() &&
                                         (IsDigit(m_line[at + 1]) || m_line[at + 1] == u'.')))
            return ReadNumber(at, token);
        // The two-character symbols come first; otherwise "<=" would be read as "<" and then "=".
        // A lone "!" matches nothing and is an error.
        for (std::u16string_view symbol : {u"==", u"!=", u"<=", u">=", u"(", u")", u",", u"=", u"<", u">"}) {
            if (m_line.substr(at, symbol.size()) == symbol) {
                token.kind = TokenKind::Symbol;
                token.text = symbol;
                at += symbol.size();
                return true;
            }
        }
        return false;
    }

    bool ReadNumber(size_t& at, Token& token) {
        // strtod needs a zero-terminated narrow text, which a view into the line is not. What it
        // accepts as a number is plain ASCII, so the bytes it consumed equal the characters to
        // skip: "2.5)" gives 3.
        const std::string narrow = ToUtf8(m_line.substr(at));
        char* stop = nullptr;
        token.number = std::strtod(narrow.c_str(), &stop);
        const size_t length = static_cast<size_t>(stop - narrow.c_str());
        if (length == 0)
            return false;
        token.kind = TokenKind::Number;
        token.text = m_line.substr(at, length);
        at += length;
        return true;
    }

    std::u16string_view m_line;
    int m_lineNumber;
};

// The statements of one line, read from its tokens.
class StatementReader {
public:
    // Keeps a reference to the tokens, which must outlive the reader and end with an End token.
    StatementReader(const std::vector<Token>& tokens, int line) : m_tokens(tokens), m_line(line) {}

    bool Read(Statement& statement, ScriptError& error) {
        statement.line = m_line;
        statement.column = Peek().column;
        // A leading "if" is taken as a condition in every case, so no function or target can have
        // that name.
        if (IsName(u"if") && !ReadCondition(statement, error))
            return false;
        if (Peek().kind != TokenKind::Name)
            return Fail(error, u"a function call expected");
        // Whether the first name is a target or the function shows only at the next token. In
        // "rHandled = URP_ModifyRoute()" it becomes the target and `first` is read again; in
        // "UpdatePipeDraw()" it is the function itself.
        Token first = Next();
        if (IsSymbol(u"=")) {
            Next();
            statement.target = first.text;
            // A number after "=" ends the statement without a call: "rOutcome = 2" leaves
            // `function` empty and sets `number` to 2.
            if (Peek().kind == TokenKind::Number)
                return ReadNumber(statement, error);
            if (Peek().kind != TokenKind::Name)
                return Fail(error, u"a function call expected after \"=\"");
            first = Next();
        }
        statement.function = first.text;
        if (!IsSymbol(u"("))
            return Fail(error, u"\"(\" expected after " + first.text);
        Next();
        if (!ReadArguments(statement, error))
            return false;
        if (Peek().kind != TokenKind::End)
            return Fail(error, u"the line goes on after the call");
        return true;
    }

private:
    bool ReadNumber(Statement& statement, ScriptError& error) {
        statement.number = Next().number;
        if (Peek().kind != TokenKind::End)
            return Fail(error, u"the line goes on after the number");
        return true;
    }

    bool ReadCondition(Statement& statement, ScriptError& error) {
        Next();
        Condition condition;
        if (Peek().kind != TokenKind::Name)
            return Fail(error, u"a parameter name expected after \"if\"");
        condition.name = Next().text;
        const Token& op = Peek();
        // The symbols ruled out here are those that compare nothing, which leaves the six
        // comparisons. A new symbol in ReadToken that is no comparison has to be added here as
        // well.
        if (op.kind != TokenKind::Symbol || op.text == u"(" || op.text == u")" || op.text == u"," || op.text == u"=")
            return Fail(error, u"a comparison expected (== != < > <= >=)");
        condition.op = Next().text;
        if (Peek().kind != TokenKind::Number)
            return Fail(error, u"a number expected after " + condition.op);
        condition.value = Next().number;
        statement.condition = std::move(condition);
        return true;
    }

    bool ReadArguments(Statement& statement, ScriptError& error) {
        // The empty list is handled before the loop, which wants an argument after each comma;
        // "f(a,)" is therefore an error.
        if (IsSymbol(u")")) {
            Next();
            return true;
        }
        for (;;) {
            const Token& token = Peek();
            if (token.kind == TokenKind::Name)
                statement.arguments.push_back({token.text, 0});
            else if (token.kind == TokenKind::Number)
                statement.arguments.push_back({u"", token.number});
            else
                return Fail(error, u"a parameter name or a number expected");
            Next();
            if (IsSymbol(u")")) {
                Next();
                return true;
            }
            if (!IsSymbol(u","))
                return Fail(error, u"\",\" or \")\" expected");
            Next();
        }
    }

    const Token& Peek() const { return m_tokens[m_at]; }
    // Stays on the End token once it is reached, so Peek is valid however often Next is called.
    const Token& Next() { return m_tokens[m_at < m_tokens.size() - 1 ? m_at++ : m_at]; }
    bool IsName(std::u16string_view text) const { return Peek().kind == TokenKind::Name && Peek().text == text; }
    bool IsSymbol(std::u16string_view text) const { return Peek().kind == TokenKind::Symbol && Peek().text == text; }

    // Reports the token not yet consumed as the place of the error, so callers check with Peek
    // before they call Next.
    bool Fail(ScriptError& error, std::u16string message) const {
        error = {m_line, Peek().column, std::move(message)};
        return false;
    }

    const std::vector<Token>& m_tokens;
    int m_line;
    size_t m_at = 0;
};

// The views point into `text`, which must outlive them. An empty text gives one empty line and a
// final line break gives an empty last line, so joining the lines with line breaks restores the
// text exactly. A carriage return stays on its line and counts as blank.
std::vector<std::u16string_view> Lines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(u'\n', start);
        lines.push_back(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
        if (end == std::u16string_view::npos)
            return lines;
        start = end + 1;
    }
}

bool IsWord(const Token& token, std::u16string_view word) {
    return token.kind == TokenKind::Name && token.text == word;
}

// What a line is for the handler structure: "on EVENT", "end", or something else.
enum class LineRole { Blank, Open, Close, Other };

// Tokens are read only to find the handler structure; lines outside handlers may hold what the
// language does not know, so a token error there means "not ours".
LineRole RoleOf(std::u16string_view line, std::vector<Token>& tokens) {
    ScriptError ignored;
    tokens.clear();
    if (!LineReader(line, 0).Read(tokens, ignored))
        return LineRole::Other;
    // Only the End token was read: the line is empty, blank or a comment.
    if (tokens.size() == 1)
        return LineRole::Blank;
    if (IsWord(tokens[0], u"on"))
        return LineRole::Open;
    // "end" must stand alone, with just the End token after it. "end x" is no close, and inside a
    // handler it fails as a statement.
    if (IsWord(tokens[0], u"end") && tokens.size() == 2)
        return LineRole::Close;
    return LineRole::Other;
}

bool OpenHandler(const std::vector<Token>& tokens, int line, Program& program, ScriptError& error) {
    // The order matters: for a bare "on" tokens[1] is the End token and tokens[2] does not exist,
    // so the first test has to settle it.
    if (tokens[1].kind != TokenKind::Name || tokens[2].kind != TokenKind::End) {
        error = {line, tokens[1].column, u"\"on\" takes one event name"};
        return false;
    }
    if (program.Find(tokens[1].text)) {
        error = {line, tokens[1].column, u"the event " + tokens[1].text + u" is handled twice"};
        return false;
    }
    program.handlers.push_back({tokens[1].text, line, {}});
    return true;
}

}  // namespace

// Compares names exactly, case included. The pointer leads into `handlers` and is valid only until
// that vector changes.
const Handler* Program::Find(std::u16string_view event) const {
    for (const Handler& handler : handlers) {
        if (handler.event == event)
            return &handler;
    }
    return nullptr;
}

bool ParseScript(std::u16string_view text, Program& program, ScriptError& error) {
    // Handlers gather here and move to the caller at the end, so a failed parse leaves `program`
    // as it was.
    Program read;
    Handler* open = nullptr;
    std::vector<Token> tokens;
    int number = 0;
    for (std::u16string_view line : Lines(text)) {
        ++number;
        const LineRole role = RoleOf(line, tokens);
        if (!open) {
            if (role == LineRole::Close) {
                error = {number, tokens[0].column, u"\"end\" without \"on\""};
                return false;
            }
            if (role == LineRole::Open && !OpenHandler(tokens, number, read, error))
                return false;
            // The pointer into the vector stays valid while the handler is open, since another
            // "on" before its "end" is an error and nothing is added meanwhile.
            if (role == LineRole::Open)
                open = &read.handlers.back();
            continue;
        }
        if (role == LineRole::Blank)
            continue;
        if (role == LineRole::Close) {
            open = nullptr;
            continue;
        }
        if (role == LineRole::Open) {
            error = {number, tokens[0].column, u"the handler of " + open->event + u" has no \"end\""};
            return false;
        }
        // RoleOf read the line with line number 0 and dropped its error, so the line is read again
        // to report a bad character at its real place.
        tokens.clear();
        if (!LineReader(line, number).Read(tokens, error))
            return false;
        Statement statement;
        if (!StatementReader(tokens, number).Read(statement, error))
            return false;
        open->statements.push_back(std::move(statement));
    }
    if (open) {
        error = {open->line, 1, u"the handler of " + open->event + u" has no \"end\""};
        return false;
    }
    program = std::move(read);
    return true;
}

// Checks nothing: after an "on" without "end" every later line comes out empty, and a stray "end"
// is kept as ordinary text.
std::u16string LinesOutsideHandlers(std::u16string_view text) {
    std::u16string outside;
    bool inside = false;
    std::vector<Token> tokens;
    bool first = true;
    for (std::u16string_view line : Lines(text)) {
        if (!first)
            outside += u'\n';
        first = false;
        const LineRole role = RoleOf(line, tokens);
        // Decided before `inside` changes, so that the "end" line still counts as part of its
        // handler and is left empty too.
        const bool handlerLine = inside || role == LineRole::Open;
        if (role == LineRole::Open)
            inside = true;
        else if (inside && role == LineRole::Close)
            inside = false;
        if (!handlerLine)
            outside += line;
    }
    return outside;
}

}  // namespace trm::script
