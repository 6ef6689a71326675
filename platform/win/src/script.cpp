/*
 * Reads scripts of one action a line and plays them as the answers to whatever waits for a user:
 * dialogs, message boxes, file dialogs, menus, prompts and the host's command loop. ScriptParser
 * turns lines into ScriptAction records. ScriptDriver keeps scripts as text, parses them part by
 * part and holds the parsed actions in a stack of frames, the top level first and one more for
 * each dialog block entered. Resolve performs steps from the innermost frame until an action fits
 * the wait. When the actions run out, a feed such as a terminal may supply more.
 */
#include "win/script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

#include "win/dialog.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/module.h"
#include "win/msgbox.h"
#include "win/propertygrid.h"
#include "win/resource.h"
#include "win/strings.h"
#include "win/text.h"

namespace trm {

namespace {

bool ContinuesCharacter(char byte) {
    // UTF-8 continuation bytes have the bit pattern 10xxxxxx, that is 0x80 to 0xBF. A text cut
    // just before a byte outside that range is not cut inside a character.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// How many characters the first `bytes` bytes of UTF-8 text hold (a byte not part of a
// character counts as one).
std::size_t CharactersIn(const std::string& text, std::size_t bytes) {
    // Held to the text's size, so a count past the end is the same as the whole text. Only bytes
    // that begin a character are counted: two Cyrillic letters are 4 bytes, and 2 of those begin
    // one.
    const std::size_t end = std::min(bytes, text.size());
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end),
                      [](char byte) { return !ContinuesCharacter(byte); }));
}

// The reader's words in the session's language.
std::string Said(const std::string& english, const std::string& russian) {
    // The language is read on each call, so a text made after SetUiLanguage is already in the new
    // one. Both versions are built before the choice, so their arguments must be valid in either
    // language.
    return PRIMARYLANGID(UiLanguage()) == LANG_RUSSIAN ? russian : english;
}

}  // namespace

// A line of megabytes is shown by its start, cut between characters, and told by how many
// characters it holds (a Cyrillic letter takes two bytes).
std::string Shortened(const std::string& text) {
    constexpr std::size_t kShown = 200;
    if (CharactersIn(text, text.size()) <= kShown)
        return text;
    // The loop ends at the first byte of the 201st character, which leaves 200 whole ones. For 300
    // Cyrillic letters, 600 bytes, `cut` ends at 400 and the tail tells of 300 characters.
    std::size_t cut = 0;
    for (std::size_t shown = 0; cut < text.size(); ++cut) {
        if (!ContinuesCharacter(text[cut]) && shown++ == kShown)
            break;
    }
    const std::string count = std::to_string(CharactersIn(text, text.size()));
    return text.substr(0, cut) + Said("... (" + count + " characters)", "... (символов: " + count + ")");
}

namespace {

char LowerLetter(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// A line of megabytes is no word mistyped: nothing is guessed for it.
constexpr std::size_t kLongestMistypedWord = 64;

// Letters left out, added, changed or two swapped, each one step, as one mistypes.
std::size_t TypingDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i bytes of a and the first j bytes of b. Row and
    // column 0 are the cost of adding or leaving out everything, and each later cell needs its
    // left, upper and diagonal neighbours, hence the order of the loops. Letter case costs
    // nothing.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t changed = LowerLetter(a[i - 1]) == LowerLetter(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
            // Two neighbouring letters swapped count as one step, taken from the cell two back in
            // both directions: "pcik" is 1 away from "pick", where changing each letter would make
            // it 2.
            if (i > 1 && j > 1 && LowerLetter(a[i - 1]) == LowerLetter(b[j - 2]) && LowerLetter(a[i - 2]) == LowerLetter(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

// A short word is a letter away from many others ("pipe" and "pick"): it is taken to mean
// another only one letter off.
std::string LikelyMeant(const std::string& word, const std::vector<std::string>& names) {
    constexpr std::size_t kLongWord = 6;
    // The table in TypingDistance grows with the product of both lengths, so an overlong word is
    // turned away before any is built.
    if (word.size() > kLongestMistypedWord)
        return "";
    // The greatest distance accepted: 2 for words of six bytes or more, 1 for shorter ones. It
    // shrinks to the best distance found as the names are tried.
    std::size_t nearest = word.size() >= kLongWord ? 2 : 1;
    std::string meant;
    for (const std::string& name : names) {
        // The distance is at least the difference in length, so these names cannot qualify and the
        // table is spared.
        if (name.size() > word.size() + nearest || word.size() > name.size() + nearest)
            continue;
        const std::size_t distance = TypingDistance(word, name);
        // On a tie the name that comes first in the list is kept; a later one replaces it only
        // when it is strictly nearer. While nothing has been found yet, a distance equal to
        // `nearest` is still good enough.
        if (distance == 0 || distance > nearest || (distance == nearest && !meant.empty()))
            continue;
        nearest = distance;
        meant = name;
    }
    return meant;
}

// ---- Parsing ----

namespace {

std::string LineWord(int number) {
    return Said("line ", "строка ") + std::to_string(number);
}

struct Token {
    // Holds the words with escapes resolved and without the quotes, so "cancel" in quotes and the
    // bare word cancel differ only by `quoted`. ParseNumber and IsWord test that flag, which keeps
    // a quoted text from being read as a number or a keyword.
    std::string text;
    bool quoted = false;
};

// Appends the character the escape stands for, or refuses and leaves `out` as it was. A Windows
// path in quotes therefore needs its backslashes doubled: "C:\dir" is refused because of \d, and
// "C:\\dir" is read as C:\dir.
bool Unescape(char c, std::string& out) {
    switch (c) {
    case '"':
    case '\\':
        out += c;
        return true;
    case 'n':
        out += '\n';
        return true;
    case 't':
        out += '\t';
        return true;
    case 'r':
        out += '\r';
        return true;
    default:
        return false;
    }
}

// Splits a line into words and quoted texts; `#` outside quotes starts a comment, and
// `codeEnd` tells where.
bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::size_t& codeEnd, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token token{"", true};
            // The quote that ends the text is looked for here, while an escaped one is consumed
            // below together with its backslash and so cannot end it.
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] != '\\') {
                    token.text += line[i];
                } else if (++i >= line.size() || !Unescape(line[i], token.text)) {
                    error = Said("unknown escape in a quoted text", "неизвестная escape-последовательность в тексте в кавычках");
                    return false;
                }
            }
            // The loop above leaves `i` on the closing quote, or at the end of the line when there
            // was none.
            if (i >= line.size()) {
                error = Said("a quoted text is not closed", "текст в кавычках не закрыт");
                return false;
            }
            ++i;
            tokens.push_back(std::move(token));
        } else {
            // A quote or # also ends a bare word, so a#b is the word a and a comment, and a"b" is
            // two tokens. A bare word starts with none of these characters, so it is at least one
            // byte long and the outer loop moves on.
            const std::size_t end = line.find_first_of(" \t\r#\"", i);
            tokens.push_back({line.substr(i, end == std::string::npos ? std::string::npos : end - i), false});
            i = end == std::string::npos ? line.size() : end;
        }
    }
    // Stands at the # or at the end of the line. ScriptParser::Read cuts the line here for the
    // source it shows in messages, so comments do not appear in them. It is not set when the line
    // is refused.
    codeEnd = i;
    return true;
}

bool ParseNumber(const Token& token, UINT& value) {
    // The largest value, 4294967295, has ten digits, so the limit on length keeps strtoull far
    // from overflowing and the comparison below does the rest. Signs and spaces are no digits and
    // are refused. `value` is left alone on refusal.
    if (token.quoted || token.text.empty() || token.text.size() > 10 ||
        !std::all_of(token.text.begin(), token.text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const unsigned long long n = std::strtoull(token.text.c_str(), nullptr, 10);
    if (n > 0xFFFFFFFFull)
        return false;
    value = static_cast<UINT>(n);
    return true;
}

bool IsWord(const Token& token, const char* word) {
    return !token.quoted && token.text == word;
}


// "x,y,z", written in one word or spread over several ("100, 0, 0").
bool ParsePoint(const std::vector<Token>& tokens, std::size_t first, MonitorAnswer& answer) {
    // The words are joined without spaces, so "100, 0, 0" becomes "100,0,0" before it is read.
    // With no words from `first` on the text is empty, and ParseCoordinates refuses it.
    std::string text;
    for (std::size_t i = first; i < tokens.size(); ++i) {
        if (tokens[i].quoted)
            return false;
        text += tokens[i].text;
    }
    return ParseCoordinates(text, answer.x, answer.y, answer.z);
}

// "pick 1,2,3 view 0,-1,0": the words from "view" on give the direction the view looks along;
// they are taken off the line. Without them the view looks along (0, 0, -1).
std::string TakeViewDirection(std::vector<Token>& tokens, MonitorAnswer& answer) {
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (!IsWord(tokens[i], "view"))
            continue;
        // The direction is read into an answer of its own, so its numbers do not land in the x, y
        // and z of the point picked. A direction of 0,0,0 looks nowhere and is refused.
        MonitorAnswer view;
        if (!ParsePoint(tokens, i + 1, view) || (view.x == 0 && view.y == 0 && view.z == 0))
            return Said("view takes a direction dx,dy,dz", "view нужно направление dx,dy,dz");
        answer.viewX = view.x;
        answer.viewY = view.y;
        answer.viewZ = view.z;
        // What remains reads as if no view had been written, so the caller can count and parse the
        // words as usual.
        tokens.resize(i);
        break;
    }
    return "";
}

int ButtonId(const Token& token) {
    static const std::pair<const char*, int> buttons[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"yes", IDYES},
                                                          {"no", IDNO},       {"retry", IDRETRY},   {"abort", IDABORT},
                                                          {"ignore", IDIGNORE}};
    for (const auto& [name, id] : buttons) {
        if (IsWord(token, name))
            return id;
    }
    // No button of a message box has the id 0, so it is free to mean an unknown word here.
    return 0;
}

std::vector<DriverArg> ToArgs(const std::vector<Token>& tokens) {
    std::vector<DriverArg> args;
    // Skips the verb. Whether an argument was quoted goes along with it, for the control to tell a
    // text from an index.
    for (std::size_t i = 1; i < tokens.size(); ++i)
        args.push_back({FromUtf8(tokens[i].text), tokens[i].quoted});
    return args;
}

using Kind = ScriptAction::Kind;

// The verbs a window of a dialog block knows; which of them a control takes, it tells when the
// action is performed.
const std::vector<std::string>& WindowVerbs() {
    // Used twice: ParseAction refuses in a block any verb that is not here, and ActionWords takes
    // these names as candidates for a mistyped word. A new window verb has to be listed to pass
    // the first.
    static const std::vector<std::string> verbs = {"set",    "choose", "check",  "click", "dblclick", "rclick", "key",
                                                   "focus",  "close",  "picture", "menubar", "cell",   "tick",   "edit",
                                                   "choice", "expand", "tab",    "spin",  "scroll",   "press",  "dropdown",
                                                   "hover",  "drag",   "rdrag",  "wheel"};
    return verbs;
}

// The first words of the language's actions.
const std::vector<std::string>& ActionWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> all = {"command", "play", "property", "dialog", "end",   "answer", "file", "menu",
                                        "page",    "pick", "move",     "keyword", "type", "enter",  "esc",  "clock"};
        // "picture" and "edit" enter the list here, though each has a form for the top level too.
        all.insert(all.end(), WindowVerbs().begin(), WindowVerbs().end());
        return all;
    }();
    return words;
}

// What a line that begins with no action most likely meant: a value typed without "type", an
// action mistyped, else (at the top level) a command without "command".
std::string WhatWasMeant(const std::string& verb, const std::string& line, bool inBlock) {
    if (verb.size() > kLongestMistypedWord)
        return "";
    // The tests go from the most to the least certain. A line that begins with 25 gets the hint to
    // type "25", one that begins with "comand" is asked about "command", and only a word near no
    // action is taken for a host command. In a block that last hint is left out, as commands do
    // not run there.
    double value = 0;
    if (ParseFiniteNumber(verb, value))
        return Said(" (a value is typed as: type \"", " (значение вводится так: type \"") + Shortened(line) + "\")";
    if (const std::string meant = LikelyMeant(verb, ActionWords()); !meant.empty())
        return Said(" (did you mean '", " (может быть, имелось в виду '") + meant + "'?)";
    if (inBlock)
        return "";
    return Said(" (a command is run as: command ", " (команда запускается так: command ") + Shortened(line) + ")";
}

std::string UnknownAction(const std::string& verb, const std::string& line, bool inBlock) {
    return Said("unknown action '", "неизвестное действие '") + Shortened(verb) + "'" + WhatWasMeant(verb, line, inBlock);
}

// Fills `action` from the words of one line other than `end`; returns the reason of a refusal.
std::string ParseAction(const std::vector<Token>& t, bool inBlock, ScriptAction& action) {
    // The caller passes at least one token. A refusal can leave `action` partly filled;
    // ScriptParser::Read drops it in that case.
    const std::string& verb = t[0].text;
    const std::size_t argc = t.size() - 1;
    auto needs = [&](std::size_t n) {
        return argc == n ? ""
                         : verb + Said(" takes " + std::to_string(n) + " argument(s)",
                                       ": нужно аргументов: " + std::to_string(n));
    };

    if (verb == "dialog") {
        action.kind = Kind::Dialog;
        if (argc == 1 && t[1].quoted) {
            action.text = FromUtf8(t[1].text);
            return "";
        }
        // 0 is refused because Matches takes a block whose number is 0 as one named by its
        // caption. Digits in quotes are a caption and are handled above.
        if (argc == 1 && ParseNumber(t[1], action.number) && action.number != 0)
            return "";
        return Said("dialog takes a template id or a quoted caption", "dialog нужен номер шаблона или заголовок в кавычках");
    }
    if (verb == "command") {
        action.kind = Kind::Command;
        if (inBlock)
            return Said("command belongs to the top level, not to a dialog block", "command пишется на верхнем уровне, а не в блоке dialog");
        // The name has to be a bare word, while the arguments may be quoted. Only their text is
        // passed on, so the command does not learn which of them were.
        if (argc == 0 || t[1].quoted)
            return Said("command takes a command name", "command нужно имя команды");
        action.text = FromUtf8(t[1].text);
        for (std::size_t i = 2; i < t.size(); ++i)
            action.args.push_back(FromUtf8(t[i].text));
        return "";
    }
    if (verb == "answer") {
        action.kind = Kind::Answer;
        if (argc != 2)
            return Said("answer takes a string id, a quoted text or *, and a button", "answer нужны номер строки, текст в кавычках или *, и кнопка");
        // Only a bare * stands for any box; in quotes it is a text to look for. Fits later tries
        // `any`, then the number, then the text.
        action.any = IsWord(t[1], "*");
        if (t[1].quoted)
            action.text = FromUtf8(t[1].text);
        else if (!action.any && !ParseNumber(t[1], action.number))
            return Said("answer takes a string id, a quoted text or * first", "answer сначала нужен номер строки, текст в кавычках или *");
        action.button = ButtonId(t[2]);
        return action.button ? "" : Said("unknown button '", "неизвестная кнопка '") + Shortened(t[2].text) + "'";
    }
    if (verb == "file") {
        action.kind = Kind::File;
        action.cancel = argc == 1 && IsWord(t[1], "cancel");
        if (argc == 1 && t[1].quoted)
            action.text = FromUtf8(t[1].text);
        return argc == 1 && (action.cancel || t[1].quoted) ? "" : Said("file takes a quoted path or cancel", "file нужен путь в кавычках или cancel");
    }
    if (verb == "menu") {
        action.kind = Kind::Menu;
        action.cancel = argc == 1 && IsWord(t[1], "cancel");
        if (argc == 1 && t[1].quoted)
            action.text = FromUtf8(t[1].text);
        // ParseNumber stores the item id as it tests the word, so it comes last, when the other
        // two forms are ruled out.
        const bool valid = argc == 1 && (action.cancel || t[1].quoted || ParseNumber(t[1], action.number));
        return valid ? "" : Said("menu takes an item id, a quoted item text or cancel", "menu нужен номер пункта, текст пункта в кавычках или cancel");
    }
    if (verb == "page") {
        action.kind = Kind::Page;
        action.cancel = argc == 1 && IsWord(t[1], "cancel");
        return argc == 1 && (action.cancel || IsWord(t[1], "ok")) ? "" : Said("page takes ok or cancel", "page нужно ok или cancel");
    }
    if (verb == "pick" || verb == "move") {
        action.kind = Kind::Monitor;
        auto& answer = action.monitor;
        // A copy, because TakeViewDirection shortens the list it is given and `t` is const. From
        // here on the view's words are gone, so `count` covers only the point or the object.
        std::vector<Token> words = t;
        if (const std::string refused = TakeViewDirection(words, answer); !refused.empty())
            return refused;
        const std::size_t count = words.size() - 1;
        if (count >= 2 && IsWord(words[1], "object")) {
            // A point after the object is where on it the pick falls, or the cursor stands.
            answer.kind = verb == "pick" ? MonitorAnswer::Kind::Object : MonitorAnswer::Kind::Move;
            // words[1] is "object" and words[2] its number, so a point can begin only at 3: "pick
            // object 5 1,2,3" has a count of 3.
            if (count > 2 && !ParsePoint(words, 3, answer))
                return verb + Said(" object takes a point x,y,z after the object", " object после объекта нужна точка x,y,z");
            if (words[2].quoted || !ParseObjectNumber(words[2].text, answer.object))
                return verb + Said(" object takes an object number, last or last-N", " object нужен номер объекта, last или last-N");
            return "";
        }
        answer.kind = verb == "pick" ? MonitorAnswer::Kind::Point : MonitorAnswer::Kind::Move;
        return count > 0 && ParsePoint(words, 1, answer) ? "" : verb + Said(" takes a point x,y,z", " нужна точка x,y,z");
    }
    if (verb == "keyword" || verb == "type") {
        action.kind = Kind::Monitor;
        action.monitor.kind = verb == "keyword" ? MonitorAnswer::Kind::Keyword : MonitorAnswer::Kind::Value;
        if (argc == 1)
            action.monitor.text = FromUtf8(t[1].text);
        // The text is filled in only for exactly one argument; any other number is refused here.
        // Quotes make no difference to these two verbs.
        return needs(1);
    }
    if (verb == "enter" || verb == "esc") {
        action.kind = Kind::Monitor;
        action.monitor.kind = verb == "enter" ? MonitorAnswer::Kind::Enter : MonitorAnswer::Kind::Esc;
        return needs(0);
    }
    // What a double click on an object does: the host's "edit" command on that object.
    if (verb == "edit" && !inBlock) {
        action.kind = Kind::Command;
        int object = 0;
        if (argc != 2 || !IsWord(t[1], "object") || t[2].quoted || !ParseObjectNumber(t[2].text, object))
            return Said("edit takes object and an object number, last or last-N", "edit нужно слово object и номер объекта, last или last-N");
        // The number was parsed only to refuse a bad one before anything plays. The command gets
        // the word as it was typed, so "last-1" is passed on as "last-1".
        action.text = u"edit";
        action.args = {u"object", FromUtf8(t[2].text)};
        return "";
    }
    if (verb == "picture" && !inBlock) {
        action.kind = Kind::Picture;
        // TakePicture relies on this order: args holds the file first and, only when a language
        // was given, "en" or "ru" second.
        const bool language = argc == 4 && (IsWord(t[4], "en") || IsWord(t[4], "ru"));
        if ((argc != 3 && !language) || !t[1].quoted || !ParseNumber(t[2], action.number) || !t[3].quoted)
            return Said("picture takes a quoted module name, a dialog template id, a quoted file and en or ru", "picture нужны имя модуля в кавычках, номер шаблона диалога, файл в кавычках и en или ru");
        action.text = FromUtf8(t[1].text);
        action.args.push_back(FromUtf8(t[3].text));
        if (language)
            action.args.push_back(FromUtf8(t[4].text));
        return "";
    }
    if (verb == "property" && !inBlock) {
        action.kind = Kind::Property;
        // The number goes into monitor.object, which the property action shares with the picks.
        // UseProperty later tells reading from setting by whether args is empty, so only the form
        // with a name and a value adds to it.
        const bool objectRead = argc >= 1 && !t[1].quoted && ParseObjectNumber(t[1].text, action.monitor.object) &&
                                action.monitor.object != 0;
        if (!objectRead || (argc != 1 && (argc != 3 || !t[2].quoted || !t[3].quoted)))
            return Said("property takes an object number, last or last-N, then a quoted name and value or nothing", "property нужен номер объекта, last или last-N, затем имя и значение в кавычках или ничего");
        if (argc == 3) {
            action.text = FromUtf8(t[2].text);
            action.args.push_back(FromUtf8(t[3].text));
        }
        return "";
    }
    if (verb == "clock") {
        action.kind = Kind::Clock;
        // A copy, so that the plus sign can be taken off: +500 and 500 both mean 500 milliseconds.
        // A quoted amount keeps its mark and is refused by ParseNumber.
        Token amount = argc == 1 ? t[1] : Token{};
        if (!amount.text.empty() && amount.text[0] == '+')
            amount.text.erase(0, 1);
        return argc == 1 && ParseNumber(amount, action.number) ? "" : Said("clock takes +milliseconds", "clock нужно +миллисекунды");
    }

    // Everything else acts on the window of the enclosing dialog block.
    static const std::pair<const char*, std::size_t> counted[] = {
        {"set", 2}, {"choose", 2}, {"check", 2}, {"click", 1}, {"key", 1}, {"drag", 3}, {"rdrag", 3}, {"wheel", 2}};
    // Verbs with a fixed number of arguments are checked now; for the remaining window verbs the
    // count is left to the window that performs them.
    for (const auto& [name, count] : counted) {
        if (verb != name)
            continue;
        if (!inBlock)
            return verb + Said(" belongs in a dialog block", " пишется в блоке dialog");
        // A list's drag may name the half of the row it drops on.
        const bool dropHalf = (verb == "drag" || verb == "rdrag") && argc == count + 1;
        // A tree's item is clicked on its label, or on its icon: click 1242 "Bends" icon.
        const bool itemClick = verb == "click" && (argc == 2 || argc == 3);
        // "click" takes one to three arguments this way: the control, then optionally an item,
        // then the part of it. "drag" and "rdrag" take three or four.
        if (argc != count && !dropHalf && !itemClick)
            return needs(count);
    }
    // A verb no window knows is a mistake found as the script is read, before anything plays.
    const std::vector<std::string>& windowVerbs = WindowVerbs();
    if (!inBlock || std::find(windowVerbs.begin(), windowVerbs.end(), verb) == windowVerbs.end())
        return UnknownAction(verb, action.source, inBlock);
    action.kind = Kind::Window;
    // The verb is kept as text next to its arguments, which no longer include it.
    // ScriptDriver::Perform hands the pair to the window as it is.
    action.window = {verb, ToArgs(t)};
    // t[2] exists here, since the table above has already held "check" to two arguments.
    if (verb == "check" && !IsWord(t[2], "on") && !IsWord(t[2], "off"))
        return Said("check takes on or off", "check нужно on или off");
    return "";
}

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    // A text of blanks only has no first character to cut from and gives an empty string.
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Scripts may play one another this deep; a longer chain is surely a mistake, and each level
// takes stack while it is parsed.
constexpr std::size_t kPlayDepthLimit = 32;
// And this many files in all: a script that plays two files that each play two more ... within
// the depth would be parsed for hours.
constexpr std::size_t kPlayCountLimit = 10000;

// The files played since the outermost script began to be parsed.
std::size_t& FilesPlayed() {
    // One count per thread, set back to 0 by FileBeingParsed when it registers a file while none
    // is being parsed. The files played at all depths below that one add to the same count.
    thread_local std::size_t played = 0;
    return played;
}

// A script file being parsed: its name as found (for the files it plays) and what it is on disk
// (to tell it again under another name).
struct ParsedFile {
    std::filesystem::path path;
    std::filesystem::path identity;
};

// The script files being parsed, outermost first: a file that plays one of them again would
// play for ever.
std::vector<ParsedFile>& FilesBeingParsed() {
    thread_local std::vector<ParsedFile> files;
    return files;
}

std::filesystem::path Identity(const std::filesystem::path& name) {
    std::error_code ignored;
    // Resolves links and dots, so that a.txt and sub/../a.txt compare as the same file. The weak
    // form also accepts a name whose last parts do not exist, which lets a missing file get as far
    // as the error that says so.
    return std::filesystem::weakly_canonical(name, ignored);
}

class FileBeingParsed {
public:
    // Registers a file for as long as the object lives. Text that came from no file has an empty
    // name and is not registered, which m_taken remembers so that the destructor removes only what
    // was added here. The objects have to end in the reverse order of their creation, as local
    // variables do, because the last entry is the one removed. A copy would remove a second entry,
    // so copying is ruled out.
    explicit FileBeingParsed(const std::string& name) : m_taken(!name.empty()) {
        if (!m_taken)
            return;
        if (FilesBeingParsed().empty())
            FilesPlayed() = 0;
        FilesBeingParsed().push_back({name, Identity(name)});
    }
    ~FileBeingParsed() {
        if (m_taken)
            FilesBeingParsed().pop_back();
    }
    FileBeingParsed(const FileBeingParsed&) = delete;
    FileBeingParsed& operator=(const FileBeingParsed&) = delete;

private:
    bool m_taken;
};

bool IsBeingParsed(const std::filesystem::path& path) {
    const auto& files = FilesBeingParsed();
    // Compares what the files are on disk, not the names used for them, so a loop through a link
    // or another spelling of the path is found too.
    const std::filesystem::path identity = Identity(path);
    return std::any_of(files.begin(), files.end(), [&](const ParsedFile& file) { return file.identity == identity; });
}

// A file a script plays is looked for beside that script, as an include is; the terminal's and
// a text's plays look in the working folder.
std::filesystem::path PlayedPath(const std::string& name) {
    const std::filesystem::path path(name);
    const auto& files = FilesBeingParsed();
    if (path.is_absolute() || files.empty())
        return path;
    // The last entry is the script whose line is being read. When jobs/a.txt plays "b.txt", the
    // file is jobs/b.txt, and a play inside that one is again looked for in jobs.
    return files.back().path.parent_path() / path;
}

// The actions of the script file a top-level "play" names, parsed whole.
std::string ReadPlayedFile(const std::vector<Token>& t, std::vector<ScriptAction>& actions) {
    if (t.size() != 2 || !t[1].quoted)
        return Said("play takes a quoted file name", "play нужно имя файла в кавычках");
    const std::string& name = t[1].text;
    // The checks stand before the file is read, so a chain gone wrong costs no further parsing.
    // With 32 files open, the 33rd is refused.
    if (FilesBeingParsed().size() >= kPlayDepthLimit)
        return Said("play of '", "play '") + Shortened(name) +
               Said("' is refused: scripts may play one another at most ", "' отклонён: сценарии могут вызывать друг друга не глубже ") +
               std::to_string(kPlayDepthLimit) + Said(" deep", " уровней");
    // Counted before the file is looked at, so plays refused further down use up the limit as
    // well.
    if (++FilesPlayed() > kPlayCountLimit)
        return Said("play of '", "play '") + Shortened(name) +
               Said("' is refused: one script may play at most ", "' отклонён: один сценарий может вызвать не более ") +
               std::to_string(kPlayCountLimit) + Said(" files in all", " файлов всего");
    const std::filesystem::path path = PlayedPath(name);
    if (IsBeingParsed(path))
        return Shortened(name) + Said(" is already being played: a script that plays itself never ends",
                                      " уже выполняется: сценарий, вызывающий сам себя, никогда не закончится");
    std::string text;
    std::string error;
    if (!ReadScriptFile(path.string(), text, error))
        return Said("play cannot read '", "play не может прочитать '") + Shortened(name) + "': " + error;
    if (!ParseScript(text, actions, error, path.string()))
        return Shortened(name) + ", " + error;
    return "";
}

// The file the actions were read from, theirs and their blocks', where no played file set it.
void MarkFile(std::vector<ScriptAction>& actions, const std::string& file) {
    for (ScriptAction& action : actions) {
        // A played file's actions were marked by its own ParseScript before they were added to
        // this list, so a name already present is the right one and covers the blocks inside as
        // well.
        if (!action.file.empty())
            continue;
        action.file = file;
        MarkFile(action.body, file);
    }
}

// A UTF-8 byte order mark, as editors on Windows begin a file with.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Why the line is no UTF-8 text, in words; empty when it is. Another code page's bytes would
// reach the document as replacement characters, and a NUL cuts a name where no one sees it. A
// byte order mark past the first line and a CR that ends no line (a file whose lines end with
// CR alone reads as one line) are named for what they are, not left to read as a mistyped
// action. Columns count characters, not bytes.
std::string NotText(const std::string& line, int number) {
    using namespace std::string_view_literals;
    // The characters before the byte, plus one. With two Cyrillic letters ahead of it, the byte at
    // offset 4 stands in column 3.
    const auto column = [&](std::size_t at) { return std::to_string(CharactersIn(line, at) + 1); };
    // Goes before the UTF-16 test because the little-endian UTF-32 mark begins with the same two
    // bytes, FF FE. The sv suffix keeps the NUL bytes inside the patterns, which a plain C string
    // would cut short.
    if (number == 1 && (line.starts_with("\xFF\xFE\0\0"sv) || line.starts_with("\0\0\xFE\xFF"sv)))
        return Said("the script is UTF-32 text (it begins with a UTF-32 byte order mark); a script is read as UTF-8",
                    "сценарий записан в UTF-32 (он начинается с метки порядка байтов UTF-32); сценарий читается как UTF-8");
    // These bytes are not valid UTF-8 either, so this has to come before the next test, which
    // would name only a stray byte.
    if (number == 1 && (line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF")))
        return Said("the script is UTF-16 text (it begins with a UTF-16 byte order mark); a script is read as UTF-8",
                    "сценарий записан в UTF-16 (он начинается с метки порядка байтов UTF-16); сценарий читается как UTF-8");
    if (const std::size_t at = InvalidUtf8At(line); at != std::string::npos) {
        char byte[8];
        // "0x" with two hexadecimal digits and the terminator takes 5 of the 8 bytes.
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(line[at]));
        return Said(std::string("the line is not UTF-8 text (byte ") + byte + " at column " + column(at) +
                        "); a script is read as UTF-8",
                    std::string("строка не в кодировке UTF-8 (байт ") + byte + " в столбце " + column(at) +
                        "); сценарий читается как UTF-8");
    }
    if (const std::size_t at = line.find('\0'); at != std::string::npos)
        return Said("the line holds a NUL byte at column " + column(at) + ": a script is text",
                    "в строке нулевой байт в столбце " + column(at) + ": сценарий — это текст");
    if (number > 1 && line.starts_with(kByteOrderMark))
        return Said("the line begins with a byte order mark (U+FEFF), which belongs only at the start of a file: "
                    "remove it from this line",
                    "строка начинается с метки порядка байтов (U+FEFF), которая бывает только в начале файла: "
                    "удалите её из этой строки");
    // Only a CR with something other than blanks after it is a fault. The one left by CR LF stands
    // last on its line, since the text is split at LF, and passes.
    if (const std::size_t at = line.find('\r'); at != std::string::npos && line.find_first_not_of(" \t\r", at) != std::string::npos)
        return Said("a carriage return (CR) at column " + column(at) +
                        " ends no line: the script's lines end with CR alone, and a script's lines end with LF or CR LF",
                    "возврат каретки (CR) в столбце " + column(at) +
                        " не завершает строку: строки сценария кончаются одним CR, а строки сценария должны кончаться "
                        "LF или CR LF");
    return "";
}

}  // namespace

const std::vector<ScriptVerbHelp>& ScriptVerbs() {
    // This table is only read for help; the parser does not look at it. A verb added to
    // ParseAction or WindowVerbs needs a row here as well, with its text in both languages.
    static const std::vector<ScriptVerbHelp> verbs = {
        {"command NAME [ARGS]", "run a host command (top level)",
         "выполнить команду хоста (верхний уровень)"},
        {"play \"FILE\"", "play the actions of another script file in its place (top level); a relative FILE is " "looked for beside the script that plays it",
         "выполнить на этом месте действия другого файла сценария (верхний уровень); относительный FILE ищется рядом со сценарием, который его выполняет"},
        {"edit object N|last|last-N", "what a double click on an object does: it is selected and its edit runs (top level)",
         "то, что делает двойной щелчок по объекту: он выбирается и редактируется (верхний уровень)"},
        {"property N|last|last-N [\"NAME\" \"VALUE\"]", "an object's properties listed as the property grid shows them, or one set (top level)",
         "свойства объекта так, как их показывает список свойств, или заданное одно (верхний уровень)"},
        {"picture \"MODULE\" ID \"FILE\" [en|ru]", "a module's dialog template laid out and written as PNG (top level)",
         "шаблон диалога модуля, размещённый и записанный в PNG (верхний уровень)"},
        {"dialog ID|\"Caption\" ... end", "the actions for the window of that template or caption",
         "действия для окна этого шаблона или заголовка"},
        {"answer ID|\"text\"|* BUTTON", "answer a message box: ok, cancel, yes, no, retry, abort, ignore",
         "ответ на окно сообщения: ok, cancel, yes, no, retry, abort, ignore"},
        {"file \"PATH\"|cancel", "answer a file dialog",
         "ответ на диалог выбора файла"},
        {"menu ID|\"text\"|cancel", "choose a popup menu's item",
         "выбор пункта всплывающего меню"},
        {"page ok|cancel", "answer a settings page",
         "ответ на страницу настроек"},
        {"pick X,Y,Z [view X,Y,Z]", "the entity monitor: a point picked (seen along a view direction)",
         "указание объектов: указана точка (при взгляде вдоль направления вида)"},
        {"pick object N|last|last-N [X,Y,Z]", "the entity monitor: an object picked",
         "указание объектов: указан объект"},
        {"move X,Y,Z [view X,Y,Z]", "the entity monitor: the cursor moved",
         "указание объектов: курсор сдвинут"},
        {"move object N|last|last-N [X,Y,Z]", "the entity monitor: the cursor moved over an object",
         "указание объектов: курсор над объектом"},
        {"keyword K", "the entity monitor: a keyword of the prompt",
         "указание объектов: ключевое слово подсказки"},
        {"type \"VALUE\"", "the entity monitor: a value typed",
         "указание объектов: набрано значение"},
        {"enter | esc", "the entity monitor: Enter or Esc",
         "указание объектов: Enter или Esc"},
        {"clock +MS", "let time pass on the virtual clock: timers fire",
         "время идёт по виртуальным часам: срабатывают таймеры"},
        {"close", "the block's window: its close box",
         "окно блока: его кнопка закрытия"},
        {"picture \"FILE\"", "the block's window written as a PNG picture",
         "окно блока, записанное как рисунок PNG"},
        {"key [shift+|ctrl+|alt+]KEY", "a key pressed on the block's window",
         "клавиша, нажатая в окне блока"},
        {"focus ID", "the focus to a control",
         "фокус на элемент управления"},
        {"set ID \"text\"", "an edit's text (a combo's edit, a scroll bar's position)",
         "текст поля ввода (поля комбинированного списка, положение полосы прокрутки)"},
        {"choose ID ITEM", "an item of a combo, list box, list, tree or tab (index or text)",
         "пункт комбинированного списка, списка, дерева или вкладки (номер или текст)"},
        {"check ID on|off", "a check box or radio button",
         "флажок или переключатель"},
        {"click ID [ITEM [icon]] | dblclick | rclick", "a click on a control (a list's row, a tree's item)",
         "щелчок по элементу управления (строке списка, пункту дерева)"},
        {"cell ID ROW COLUMN", "a click on a list's cell",
         "щелчок по ячейке списка"},
        {"tick ID ROW on|off", "a list row's check box",
         "флажок строки списка"},
        {"edit ID ROW [COLUMN] \"text\"", "a list row's label or a tree list's cell edited in place",
         "надпись строки списка или ячейка древовидного списка, изменённая на месте"},
        {"choice ID ROW COLUMN \"text\"", "a tree list's cell chosen from its list",
         "ячейка древовидного списка, выбранная из её списка"},
        {"expand ID ITEM", "a tree item opened or closed",
         "пункт дерева раскрыт или свёрнут"},
        {"tab ID INDEX|\"text\"", "a tab chosen",
         "выбрана вкладка"},
        {"spin ID up|down", "an up-down control's arrow",
         "стрелка счётчика"},
        {"scroll ID POSITION", "a scroll bar moved",
         "сдвинута полоса прокрутки"},
        {"press ID COMMAND | dropdown ID COMMAND", "a tool bar's button, or its drop-down arrow",
         "кнопка панели инструментов или её стрелка раскрытия"},
        {"menubar ID|\"TEXT\"", "an item of the block's menu bar chosen, through its pop-ups (by id or shown text)",
         "пункт строки меню блока, выбранный через её всплывающие меню (по номеру или показанному тексту)"},
        {"hover ID [...]", "the mouse rests on a control, a list's cell or header, a tool bar button",
         "мышь над элементом управления, ячейкой или заголовком списка, кнопкой панели инструментов"},
        {"drag ID FROM TO [lower|upper] | rdrag", "a drag with the left (right) button",
         "перетаскивание левой (правой) кнопкой"},
        {"wheel ID NOTCHES", "the mouse wheel over a control",
         "колесо мыши над элементом управления"},
    };
    return verbs;
}

const char* ScriptVerbHelp::Text() const {
    return PRIMARYLANGID(UiLanguage()) == LANG_RUSSIAN ? russian : text;
}

// With topLevel false the lines are taken as standing inside a block from the start, though none
// is open: "play" and the commands are refused and the window verbs allowed. Refill reads lines
// typed for a waiting window in this way.
ScriptParser::ScriptParser(bool topLevel, int firstLine) : m_topLevel(topLevel), m_line(firstLine) {}

bool ScriptParser::AddLine(const std::string& line, std::string& error) {
    // The line is counted even if it is refused, so the numbers stay right when the caller goes on
    // with the next one.
    const int number = m_line++;
    if (const std::string reason = NotText(line, number); !reason.empty()) {
        error = LineWord(number) + ": " + reason;
        return false;
    }
    // The mark is cut off before the line is split into words; left there it would become part of
    // the first word and make the action unknown. NotText looks at the uncut line.
    const bool marked = number == 1 && line.starts_with(kByteOrderMark);
    const std::string reason = Read(marked ? line.substr(kByteOrderMark.size()) : line, number);
    if (reason.empty())
        return true;
    error = LineWord(number) + ": " + reason;
    return false;
}

std::string ScriptParser::Read(const std::string& line, int number) {
    std::vector<Token> tokens;
    std::size_t codeEnd = 0;
    std::string reason;
    if (!Tokenize(line, tokens, codeEnd, reason))
        return reason;
    // An empty line or one with only a comment is accepted and adds nothing.
    if (tokens.empty())
        return "";
    if (tokens[0].quoted)
        return Said("a line begins with an action, not a quoted text", "строка начинается с действия, а не с текста в кавычках");
    // "end" and "play" are handled here and not in ParseAction because they change the parser's
    // own lists: one closes a block, the other adds many actions at once.
    if (IsWord(tokens[0], "end"))
        return tokens.size() == 1 ? CloseBlock() : Said("end takes nothing", "после end ничего не указывается");
    if (IsWord(tokens[0], "play")) {
        if (InBlock() || !m_topLevel)
            return Said("play belongs to the top level, not to a dialog block", "play пишется на верхнем уровне, а не в блоке dialog");
        std::vector<ScriptAction> played;
        const std::string refused = ReadPlayedFile(tokens, played);
        // The played actions stand in the list exactly where the "play" line was, with their own
        // line numbers and file, so nothing about the play itself is left to do later.
        for (ScriptAction& each : played)
            Append(std::move(each));
        return refused;
    }
    ScriptAction action;
    action.line = number;
    // Set before ParseAction, which quotes the line in its messages. Failures while playing show
    // the same text through Where.
    action.source = Trim(line.substr(0, codeEnd));
    reason = ParseAction(tokens, InBlock() || !m_topLevel, action);
    if (!reason.empty())
        return reason;
    // A dialog line is not finished yet: it waits in m_open to collect its body, and CloseBlock
    // puts it in place. Blocks may stand inside one another, the innermost last.
    if (action.kind == Kind::Dialog)
        m_open.push_back(std::move(action));
    else
        Append(std::move(action));
    return "";
}

std::string ScriptParser::CloseBlock() {
    if (m_open.empty())
        return Said("end without a dialog block", "end без блока dialog");
    // Taken off m_open before it is appended, so that Append finds the enclosing block, or the
    // finished actions, and not the block itself.
    ScriptAction block = std::move(m_open.back());
    m_open.pop_back();
    Append(std::move(block));
    return "";
}

void ScriptParser::Append(ScriptAction action) {
    (m_open.empty() ? m_done : m_open.back().body).push_back(std::move(action));
}

std::vector<ScriptAction> ScriptParser::Take() {
    // Hands over the finished top-level actions and starts afresh. Blocks still open are not among
    // them and stay in the parser.
    return std::exchange(m_done, {});
}

bool ScriptParser::Finish(std::string& error) {
    if (m_open.empty())
        return true;
    // Names the innermost open block. The line where a block was opened is the useful one, as its
    // missing end could be anywhere after it.
    error = LineWord(m_open.back().line) + Said(": the dialog block has no end", ": у блока dialog нет end");
    return false;
}

bool ParseFiniteNumber(const std::string& text, double& value) {
    // strtod skips blanks at the front, so they are refused before it. The end pointer then has to
    // stand after the last character: 1.5 passes and 1.5x does not. Words such as inf and nan, and
    // numbers too large for a double, fall to isfinite. `value` may have been written even when
    // the answer is false.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

bool ParseWholeNumber(const std::string& text, int& value) {
    const bool negative = text.starts_with('-');
    UINT number = 0;
    // The negative side reaches one further: -2147483648 is accepted and 2147483648 is not. The
    // negation goes through long long because the positive counterpart of the smallest int does
    // not fit an int.
    if (!ParseNumber(Token{negative ? text.substr(1) : text}, number) || number > (negative ? 0x80000000u : 0x7FFFFFFFu))
        return false;
    value = negative ? static_cast<int>(-static_cast<long long>(number)) : static_cast<int>(number);
    return true;
}

bool ParseCoordinates(const std::string& text, double& x, double& y, double& z) {
    const std::size_t first = text.find(',');
    // Without a first comma `second` takes the same npos, so one test covers both. Everything
    // after the second comma is the third part: "1,2,3,4" leaves "3,4", which is no number, and is
    // refused.
    const std::size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    if (second == std::string::npos)
        return false;
    const std::string parts[] = {text.substr(0, first), text.substr(first + 1, second - first - 1), text.substr(second + 1)};
    double* const coordinates[] = {&x, &y, &z};
    for (std::size_t i = 0; i < 3; ++i) {
        double value = 0;
        // The coordinates are stored one by one, so a refusal at z can come after x and y have
        // been written. Callers use them only when the answer is true.
        if (!ParseFiniteNumber(parts[i], value) || std::fabs(value) > kLargestCoordinate)
            return false;
        *coordinates[i] = value;
    }
    return true;
}

bool ParseObjectNumber(const std::string& text, int& object) {
    UINT number = 0;
    // rfind from position 0 is a test of how the text begins: it looks nowhere else.
    if (text.rfind("last", 0) != 0) {
        if (!ParseNumber(Token{text}, number) || number > 0x7FFFFFFF)
            return false;
        object = static_cast<int>(number);
        return true;
    }
    const std::string rest = text.substr(4);
    // After "last" comes nothing or a minus with digits: "last2" and "last-" are refused. With
    // nothing after it `number` stays 0.
    if (!rest.empty() && (rest[0] != '-' || !ParseNumber(Token{rest.substr(1)}, number) || number > 0x7FFFFFFE))
        return false;
    // Objects counted from the end are kept as values from kLastObject downwards: "last" is
    // kLastObject itself and "last-2" is kLastObject - 2.
    object = MonitorAnswer::kLastObject - static_cast<int>(number);
    return true;
}

bool ReadScriptFile(const std::string& path, std::string& text, std::string& error) {
    std::error_code ignored;
    // An error in asking for the status is not told here: a missing file passes both tests that
    // follow and is reported when it cannot be opened. `text` is set only on success.
    const std::filesystem::file_status status = std::filesystem::status(path, ignored);
    if (std::filesystem::is_directory(status)) {
        error = Said("it is a folder, not a script", "это папка, а не сценарий");
        return false;
    }
    // A device or a pipe may never end.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = Said("it is not a file of text", "это не текстовый файл");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = Said("no such file, or it may not be read", "такого файла нет, или его нельзя прочитать");
        return false;
    }
    // Read straight into one text of the file's size: a copy through a string stream would need
    // twice the memory, and a stream that cannot grow stops quietly, leaving the script cut short.
    // Memory running out here is thrown on, for the caller to say.
    std::string content;
    std::error_code sizeError;
    if (const std::uintmax_t size = std::filesystem::file_size(path, sizeError); !sizeError)
        content.reserve(static_cast<std::size_t>(size));
    char buffer[64 * 1024];
    // The last block is usually short: read() then fails at the end of the file, but gcount()
    // still tells what came in. A file of 100000 bytes gives 65536 and then 34464; the next read
    // gets 0 and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        content.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Reaching the end sets only the eof and fail bits, so bad() picks out a real read error,
    // after which the text would be incomplete.
    if (in.bad()) {
        error = Said("reading it failed", "его чтение не удалось");
        return false;
    }
    text = std::move(content);
    return true;
}

namespace {

// A script is played a part at a time, this many top-level actions each: its text is kept, and
// only the part being played is held parsed, so that a script of a million lines costs its text.
constexpr std::size_t kActionsParsedAtOnce = 1024;

}  // namespace

// Parses the lines from `cursor` on until `most` top-level actions are complete, or to the end
// of the text; `cursor` then stands after the last line read. A part ends only between
// top-level actions, so the next part starts a parser of its own.
bool ParseScriptPart(const std::string& text, ScriptCursor& cursor, std::size_t most, std::vector<ScriptAction>& actions,
                     std::string& error, const std::string& file) {
    // Starts at the cursor's line so that messages count lines from the beginning of the text and
    // not of the part.
    ScriptParser parser(true, cursor.line);
    actions.clear();
    // Position text.size() still counts as a line, the empty one after a final line feed or the
    // whole of an empty text. The last line leaves the cursor at text.size() + 1, which ends the
    // loop. `most` is a mark and not a ceiling, as one "play" line can add many actions at once.
    while (cursor.at <= text.size() && actions.size() < most) {
        std::size_t end = text.find('\n', cursor.at);
        if (end == std::string::npos)
            end = text.size();
        if (!parser.AddLine(text.substr(cursor.at, end - cursor.at), error))
            return false;
        cursor.at = end + 1;
        ++cursor.line;
        // While a block is open nothing is taken and `actions` does not grow, so the limit cannot
        // stop the loop in the middle of a block, however long it is.
        if (!parser.InBlock()) {
            std::vector<ScriptAction> done = parser.Take();
            std::move(done.begin(), done.end(), std::back_inserter(actions));
        }
    }
    // Only the end of the text can leave a block open. On a part that stops earlier the parser is
    // between actions, as the loop makes sure.
    if (cursor.AtEnd(text) && !parser.Finish(error))
        return false;
    MarkFile(actions, file);
    return true;
}

bool ParseScript(const std::string& text, std::vector<ScriptAction>& actions, std::string& error,
                 const std::string& file) {
    // Registers the file for the whole parse, which is what lets its "play" lines find files
    // beside it and be refused when they lead back to it.
    const FileBeingParsed parsing(file);
    ScriptCursor cursor;
    return ParseScriptPart(text, cursor, std::numeric_limits<std::size_t>::max(), actions, error, file);
}

// ---- The terminal feed ----

std::optional<std::string> StreamFeed::ReadLine(const std::string& waiting) {
    // With no output the feed reads in silence, as suits lines that come from a file or a pipe.
    // The flush makes the prompt appear before the read blocks.
    if (m_out)
        *m_out << "[" << waiting << "] > " << std::flush;
    std::string line;
    if (!std::getline(m_in, line))
        return std::nullopt;
    return line;
}

void StreamFeed::Refused(const std::string& error) {
    if (m_out)
        *m_out << error << "\n";
}

// This feed shows a note and a refusal alike; ScriptDriver keeps the two apart, refusing only
// lines typed while the host waits for a command.
void StreamFeed::Note(const std::string& text) {
    if (m_out)
        *m_out << text << "\n";
}

// ---- Playing ----

struct ScriptDriver::Frame {
    std::vector<ScriptAction> actions;
    // Index of the next action to play. Those before it stay in the list, which is how
    // LastTopLevelAction finds the one played last.
    std::size_t next = 0;
    IDriverTarget* window = nullptr;  // null for the top level
    int line = 0;                     // of the dialog block; 0 for the top level and typed blocks

    bool Exhausted() const { return next >= actions.size(); }
};

struct ScriptDriver::Wait {
    enum class Kind { Dialog, MessageBox, File, Menu, Page, Monitor, Host };
    Kind kind;
    std::string description;
    IDriverTarget* window = nullptr;        // Dialog: the window that waits
    const MessageBoxWait* box = nullptr;  // MessageBox: to match `answer`

    // True for the waits whose caller, after something was done, runs its loop once more and asks
    // again. Only during these may window actions be performed; the others need their answer from
    // the very call that asks.
    bool Pumps() const { return kind == Kind::Dialog || kind == Kind::Monitor || kind == Kind::Host; }
};

struct ScriptDriver::Resolution {
    enum class Outcome { Take, Acted, Unanswered };
    Outcome outcome = Outcome::Unanswered;
    bool hasAction = false;  // Take: the action taken; Unanswered: the next action, which did not fit
    // A copy, because the frame it came from can change or go before the caller has finished with
    // it.
    ScriptAction action;

    static Resolution Of(Outcome outcome, const ScriptAction* action = nullptr) {
        Resolution resolution;
        resolution.outcome = outcome;
        resolution.hasAction = action != nullptr;
        if (action)
            resolution.action = *action;
        return resolution;
    }
};

namespace {

std::string Where(const ScriptAction& action) {
    const std::string source = Shortened(action.source);
    // Actions made from callbacks have no line and are shown by their description alone.
    return action.line > 0 ? LineWord(action.line) + ": " + source : source;
}

bool Matches(const ScriptAction& block, const IDriverTarget& window) {
    // A block given by number is compared by template id only; otherwise the caption has to be
    // equal to the last character, letter case included.
    return block.number != 0 ? window.TemplateId() == block.number : window.Caption() == block.text;
}

// A menu item's text as a person reads it: no accelerator marks, no shortcut column.
std::u16string PlainMenuText(const std::u16string& text) {
    // "&Open\tCtrl+O" becomes "Open". Without a tab, find gives npos and substr keeps the whole
    // text.
    std::u16string plain = text.substr(0, text.find(u'\t'));
    std::erase(plain, u'&');
    return plain;
}

MonitorAnswer PumpedAnswer() {
    MonitorAnswer answer;
    // Tells the prompt's caller that nothing was answered yet: it handles its messages and asks
    // again.
    answer.kind = MonitorAnswer::Kind::Pumped;
    return answer;
}

ScriptAction CallbackAction(const char* description) {
    ScriptAction action;
    action.kind = Kind::Callback;
    action.source = description;
    return action;
}

// A dialog block holding one action: the function.
ScriptAction DialogCallback(ScriptAction block, std::function<void(IDriverTarget&)> fn) {
    // The result looks like a parsed block, so Resolve matches and enters it in the same way and
    // then finds the function as its single step. The caller has set the number or the caption
    // that names the window.
    block.kind = Kind::Dialog;
    block.body.push_back(CallbackAction("callback for the dialog"));
    block.body.back().onWindow = std::move(fn);
    return block;
}

}  // namespace

ScriptDriver::ScriptDriver() {
    // The first frame is the top level. It is never removed: Resolve and WindowClosed pop only
    // frames above it, and front() and back() are used on that ground.
    m_frames.push_back(std::make_unique<Frame>());
}

ScriptDriver::~ScriptDriver() {
    // Another driver may have been set since; only this one is taken out, so that no pointer to it
    // remains.
    if (&GetUserDriver() == this)
        SetUserDriver(nullptr);
}

// The whole text is read through first, a part at a time, so that a mistake on its last line
// still plays nothing; then it waits as text, parsed again a part at a time as it plays.
bool ScriptDriver::Queue(std::string text, const std::string& file) {
    std::size_t count = 0;
    {
        // The file is registered only inside these braces. TakePending registers it again for its
        // own parse; if both overlapped, the script would count twice towards the depth of plays,
        // and the count of files would not start anew.
        const FileBeingParsed parsing(file);
        std::vector<ScriptAction> part;
        std::string error;
        // Each pass overwrites `part`, so at most one part of the script is held parsed while the
        // whole is checked. Only the number of actions is kept.
        for (ScriptCursor cursor; !cursor.AtEnd(text); count += part.size()) {
            if (!ParseScriptPart(text, cursor, kActionsParsedAtOnce, part, error, file)) {
                ReportFailure(Said("script: ", "сценарий: ") + error);
                return false;
            }
        }
    }
    // A script of comments alone is a success with nothing to play. Leaving here also means that a
    // queued text is never empty, which the driver relies on to tell it from a list of ready
    // actions.
    if (count == 0)
        return true;
    // The first script names the session; later ones do not change it.
    if (m_scriptFile.empty())
        m_scriptFile = file;
    Pending pending;
    pending.text = std::move(text);
    pending.file = file;
    m_pending.push_back(std::move(pending));
    // Brings the first part into the top level at once if that has nothing left to play. Otherwise
    // the script waits its turn.
    TakePending();
    return true;
}

void ScriptDriver::Queue(std::vector<ScriptAction> actions) {
    // While scripts are waiting, new actions have to line up behind them; put straight into the
    // top level they would be played first.
    if (!m_pending.empty()) {
        Pending pending;
        pending.actions = std::move(actions);
        m_pending.push_back(std::move(pending));
        return;
    }
    auto& queued = m_frames.front()->actions;
    std::move(actions.begin(), actions.end(), std::back_inserter(queued));
}

// The next part of what waits to be played, into the top level once it has played out; false
// when nothing waits. The action played last stays, as the one failures are told at.
bool ScriptDriver::TakePending() {
    Frame& top = *m_frames.front();
    // Repeats because an entry may bring nothing in, for instance one whose file fails to parse at
    // its first line. It stops as soon as the top level has something to play.
    while (!m_pending.empty() && top.Exhausted()) {
        std::vector<ScriptAction> actions;
        Pending& pending = m_pending.front();
        bool whole = true;
        // An empty text marks an entry that came as ready actions, which are moved over whole.
        if (pending.text.empty()) {
            actions = std::move(pending.actions);
        } else {
            std::string error;
            const FileBeingParsed parsing(pending.file);
            // Read through already; a file it plays may have changed since.
            if (!ParseScriptPart(pending.text, pending.cursor, kActionsParsedAtOnce, actions, error, pending.file))
                ReportFailure(Said("script: ", "сценарий: ") + error);
            // After an error the rest of that text is dropped with its entry, since the cursor
            // would stop at the same line each time. The entry is removed only below, after the
            // file's registration, which uses its name, has ended.
            whole = pending.cursor.AtEnd(pending.text) || !error.empty();
        }
        if (whole)
            m_pending.pop_front();
        // Played actions are cut away so that a long script does not pile up in memory. After 1024
        // actions `next` is 1024: the first 1023 go, the last one moves to index 0, `next` becomes
        // 1 and the new part follows it.
        if (top.next > 1) {
            top.actions.erase(top.actions.begin(), top.actions.begin() + static_cast<std::ptrdiff_t>(top.next - 1));
            top.next = 1;
        }
        std::move(actions.begin(), actions.end(), std::back_inserter(top.actions));
    }
    return !top.Exhausted();
}

// The function takes its place in the queue among the other actions and is called once, when its
// turn comes and a window with this template waits or is open.
void ScriptDriver::OnDialog(UINT templateId, std::function<void(IDriverTarget&)> fn) {
    ScriptAction block;
    block.number = templateId;
    block.source = "dialog " + std::to_string(templateId) + " (callback)";
    Queue({DialogCallback(std::move(block), std::move(fn))});
}

void ScriptDriver::OnDialog(const std::u16string& caption, std::function<void(IDriverTarget&)> fn) {
    ScriptAction block;
    block.text = caption;
    block.source = "dialog \"" + ToUtf8(caption) + "\" (callback)";
    Queue({DialogCallback(std::move(block), std::move(fn))});
}

// Like the callbacks below it serves a single wait: Resolve moves past it as it is taken, so two
// boxes need two calls. Fits checks which function is set, so a callback for one kind of wait does
// not answer another.
void ScriptDriver::OnMessageBox(std::function<int(const MessageBoxWait&)> fn) {
    ScriptAction action = CallbackAction("callback for a message box");
    action.onMessageBox = std::move(fn);
    Queue({std::move(action)});
}

void ScriptDriver::OnFileDialog(std::function<std::optional<std::u16string>(const FileDialogWait&)> fn) {
    ScriptAction action = CallbackAction("callback for a file dialog");
    action.onFile = std::move(fn);
    Queue({std::move(action)});
}

void ScriptDriver::OnPopupMenu(std::function<UINT(const MenuWait&)> fn) {
    ScriptAction action = CallbackAction("callback for a popup menu");
    action.onMenu = std::move(fn);
    Queue({std::move(action)});
}

void ScriptDriver::OnSettingsPage(std::function<bool(const PageWait&)> fn) {
    ScriptAction action = CallbackAction("callback for a settings page");
    action.onPage = std::move(fn);
    Queue({std::move(action)});
}

void ScriptDriver::OnMonitorInput(std::function<MonitorAnswer(const MonitorWait&)> fn) {
    ScriptAction action = CallbackAction("callback for the monitor input");
    action.onMonitor = std::move(fn);
    Queue({std::move(action)});
}

void ScriptDriver::SetFeed(IScriptFeed* feed) {
    m_feed = feed;
    // A new feed starts unread, even if an earlier one had come to its end.
    m_feedEnded = false;
}

void ScriptDriver::SetFailureHandler(std::function<void(const std::string&)> handler) {
    m_onFailure = std::move(handler);
}

void ScriptDriver::ReportFailure(const std::string& text) {
    // Recorded before the handler is called, so a handler that looks at the errors finds this one
    // among them.
    m_errors.push_back(text);
    if (m_onFailure)
        m_onFailure(text);
}

void ScriptDriver::ReportFailureAt(const ScriptAction& action, const std::string& text) {
    // The action is known to the driver only while the handler runs, so it has to live until
    // ReportFailure returns.
    m_failingAction = &action;
    ReportFailure(text);
    m_failingAction = nullptr;
}

bool ScriptDriver::ReadThroughCommands(const std::function<std::string(const ScriptAction&)>& refusal) {
    // Looks at one list from `from` on and stops at its first refused command. The bodies of
    // dialog blocks are not searched, as commands are not allowed there; the top-level "edit
    // object" is a command by now and is checked too.
    const auto refused = [&](const std::vector<ScriptAction>& actions, std::size_t from, const std::string& script) {
        for (std::size_t i = from; i < actions.size(); ++i) {
            const ScriptAction& action = actions[i];
            if (action.kind != Kind::Command)
                continue;
            const std::string reason = refusal(action);
            if (reason.empty())
                continue;
            // The line number alone would point into the wrong file for an action that came from a
            // played script, so the file is named with it.
            const bool played = !action.file.empty() && action.file != script;
            ReportFailureAt(action, LineWord(action.line) + (played ? Said(" of ", " файла ") + action.file : "") + ": " + reason);
            return true;
        }
        return false;
    };
    const Frame& top = *m_frames.front();
    if (refused(top.actions, top.next, m_scriptFile))
        return false;
    for (const Pending& pending : m_pending) {
        if (pending.text.empty()) {
            if (refused(pending.actions, 0, m_scriptFile))
                return false;
            continue;
        }
        const FileBeingParsed parsing(pending.file);
        std::vector<ScriptAction> part;
        std::string error;
        // Works on a copy of the cursor: the check reads to the end of the text while the place
        // from which it will be played stays where it is.
        for (ScriptCursor cursor = pending.cursor; !cursor.AtEnd(pending.text);) {
            // Read through once already as it was queued.
            if (!ParseScriptPart(pending.text, cursor, kActionsParsedAtOnce, part, error, pending.file)) {
                ReportFailure(Said("script: ", "сценарий: ") + error);
                return false;
            }
            if (refused(part, 0, pending.file))
                return false;
        }
    }
    return true;
}

bool ScriptDriver::PlayedOut() const {
    // Blocks entered and not finished count as well as the top level, and so does a script still
    // waiting as text.
    return m_pending.empty() && std::all_of(m_frames.begin(), m_frames.end(), [](const auto& frame) { return frame->Exhausted(); });
}

std::string ScriptDriver::Leftover() const {
    std::string text;
    for (const auto& frame : m_frames) {
        // Frames are listed from the top level inwards, each from its next action on, and what
        // still waits to be parsed comes last.
        for (std::size_t i = frame->next; i < frame->actions.size(); ++i)
            text += Where(frame->actions[i]) + "\n";
    }
    for (const Pending& pending : m_pending) {
        std::vector<ScriptAction> actions = pending.actions;
        std::string error;
        ScriptCursor cursor = pending.cursor;
        if (!pending.text.empty())
            ParseScriptPart(pending.text, cursor, std::numeric_limits<std::size_t>::max(), actions, error, pending.file);
        for (const ScriptAction& action : actions)
            text += Where(action) + "\n";
    }
    return text;
}

const ScriptAction* ScriptDriver::LastTopLevelAction() const {
    const Frame& top = *m_frames.front();
    // Null before the first action was taken. The pointer goes into the top level's list and is
    // good only until that list grows or is trimmed by TakePending.
    return top.next > 0 ? &top.actions[top.next - 1] : nullptr;
}

bool ScriptDriver::IsBound(const IDriverTarget* window) const {
    return std::any_of(m_frames.begin(), m_frames.end(), [window](const auto& frame) { return frame->window == window; });
}

IDriverTarget* ScriptDriver::OpenWindowFor(const ScriptAction& block) const {
    // From the window opened last backwards: of two open windows with the same caption, the block
    // goes to the newer one.
    for (auto it = m_openWindows.rbegin(); it != m_openWindows.rend(); ++it) {
        if (Matches(block, **it))
            return *it;
    }
    return nullptr;
}

void ScriptDriver::WindowOpened(IDriverTarget& window) {
    m_openWindows.push_back(&window);
}

void ScriptDriver::WindowClosed(IDriverTarget& window) {
    std::erase(m_openWindows, &window);
    // The search leaves out the top level, which has no window. When no block belongs to the
    // window, `bound` is the end, `first` equals the number of frames and the loop does nothing.
    // Otherwise frames are removed from the innermost down to the window's own, and each that
    // still had actions is reported separately.
    auto bound = std::find_if(m_frames.begin() + 1, m_frames.end(), [&](const auto& frame) { return frame->window == &window; });
    // The window's block ends with it, and so do the blocks entered inside it.
    for (std::size_t first = bound - m_frames.begin(); m_frames.size() > first;) {
        const Frame& frame = *m_frames.back();
        if (!frame.Exhausted()) {
            std::string left;
            for (std::size_t i = frame.next; i < frame.actions.size(); ++i)
                left += "; " + Where(frame.actions[i]);
            ReportFailure(DescribeWindow(*frame.window) + Said(" closed with actions left", " закрыт, а действия остались") + left);
        }
        m_frames.pop_back();
    }
}

bool ScriptDriver::Refill(const Wait& wait) {
    const bool topLevel = m_frames.size() == 1;
    // Lives for this call only, so a block typed at the terminal is collected here until its
    // "end". With more than the top level on the stack the lines belong to a window, and the
    // parser takes them as such.
    ScriptParser parser(topLevel, m_feedLine);
    for (;;) {
        const std::string prompt = wait.description + (parser.InBlock() ? Said(" (dialog block)", " (блок диалога)") : "");
        const std::optional<std::string> line = m_feed->ReadLine(prompt);
        if (!line) {
            // Remembered, so that later waits do not ask again. A block begun and not ended is
            // lost with the parser.
            m_feedEnded = true;
            return false;
        }
        ++m_feedLine;
        // Kept for RefusedAtTheTerminal, which quotes the line when the action in it does not fit
        // the wait.
        m_fedLine = *line;
        std::string error;
        if (!parser.AddLine(*line, error)) {
            // A line mistyped while a command waits is said and asked again; as a failure it would
            // undo the command and all it had drawn.
            if (wait.kind == Wait::Kind::Host)
                m_feed->Refused(error);
            else
                m_feed->Note(error);
            continue;
        }
        // Inside a block nothing is handed on yet. An empty or comment line gives no actions
        // either, and in both cases the prompt is shown again.
        std::vector<ScriptAction> actions = parser.InBlock() ? std::vector<ScriptAction>() : parser.Take();
        if (actions.empty())
            continue;
        auto& queued = m_frames.back()->actions;
        std::move(actions.begin(), actions.end(), std::back_inserter(queued));
        return true;
    }
}

// Runs the clock steps, enters blocks and performs window actions until the wait is answered
// (Take), the waiting loop must pump (Acted), or the next action does not fit (Unanswered).
ScriptDriver::Resolution ScriptDriver::Resolve(const Wait& wait) {
    using Outcome = Resolution::Outcome;
    for (;;) {
        // Fetched anew on each round, since the steps below add and remove frames.
        Frame& frame = *m_frames.back();
        if (frame.Exhausted()) {
            const bool topLevel = m_frames.size() == 1;
            // A script still waiting goes before the terminal: the feed is asked only when nothing
            // is left to play.
            if (topLevel && TakePending())
                continue;
            const bool feeding = m_feed && !m_feedEnded;
            // A block typed for a window has done its work once the host asks for a command again.
            // It is dropped so that the next line is read at the top level, where commands are
            // allowed.
            if (feeding && wait.kind == Wait::Kind::Host && !topLevel) {
                m_frames.pop_back();
                continue;
            }
            if (feeding && wait.kind == Wait::Kind::Dialog && frame.window != wait.window && !IsBound(wait.window)) {
                // At the terminal a waiting window takes the typed actions without a `dialog` line.
                m_frames.push_back(std::make_unique<Frame>());
                m_frames.back()->window = wait.window;
                continue;
            }
            if (feeding && Refill(wait))
                continue;
            // Nothing is left that could answer. A waiting window whose own block has run out is
            // not served from the frames outside it: the script said what to do with that window,
            // and it was not enough.
            if (topLevel || frame.window == wait.window)
                return {};
            m_frames.pop_back();  // a modeless window may outlive its block
            continue;
        }

        const ScriptAction& next = frame.actions[frame.next];
        if (next.kind == Kind::Clock) {
            // The amount is copied and the action passed before the clock moves, because timers
            // firing in AdvanceClock may open or close windows and so change the frames this
            // reference points into.
            const ULONGLONG ms = next.number;
            ++frame.next;
            AdvanceClock(ms);
            if (wait.Pumps())
                return Resolution::Of(Outcome::Acted);
            continue;
        }
        if (next.kind == Kind::Picture || next.kind == Kind::Property) {
            // Copied and passed for the same reason as the clock step. These two need no
            // particular wait; only whether the caller loops again decides if control goes back to
            // it or the next action is looked at.
            const ScriptAction action = next;
            ++frame.next;
            if (action.kind == Kind::Picture)
                TakePicture(action);
            else
                UseProperty(action);
            if (wait.Pumps())
                return Resolution::Of(Outcome::Acted);
            continue;
        }
        if (next.kind == Kind::Dialog) {
            // The waiting window is tried first, then any open one, newest first, but only when
            // the caller loops: a message box or a menu cannot be left to work in another window.
            IDriverTarget* window = nullptr;
            if (wait.kind == Wait::Kind::Dialog && Matches(next, *wait.window))
                window = wait.window;
            else if (wait.Pumps())
                window = OpenWindowFor(next);
            if (!window)
                return Resolution::Of(Outcome::Unanswered, &next);
            auto block = std::make_unique<Frame>();
            // The body is copied, as the action stays in its frame. Passing the block before it is
            // entered makes the outer frame go on after it once it is done.
            block->actions = next.body;
            block->window = window;
            block->line = next.line;
            ++frame.next;
            m_frames.push_back(std::move(block));
            continue;
        }
        if (next.kind == Kind::Window || (next.kind == Kind::Callback && next.onWindow)) {
            if (!wait.Pumps())
                return Resolution::Of(Outcome::Unanswered, &next);
            // Perform may close the window and end this frame: work on copies from here.
            const ScriptAction action = next;
            // A window action always has a window to go to: ParseAction refuses these verbs at the
            // top level, and the frames above it are created with one.
            IDriverTarget& window = *frame.window;
            ++frame.next;
            Perform(action, window);
            return Resolution::Of(Outcome::Acted);
        }
        if (next.kind == Kind::Page && wait.kind == Wait::Kind::Dialog) {
            // A plug-in's settings page is a dialog of its own: "page ok" or "page cancel"
            // presses its button.
            ScriptAction click = next;
            ++frame.next;
            click.kind = Kind::Window;
            click.window = DriverAction{"click", {{next.cancel ? u"cancel" : u"ok", false}}};
            Perform(click, *wait.window);
            return Resolution::Of(Outcome::Acted);
        }
        // What gets here should answer the wait itself. One that does not fit stays in its place
        // and is told by the caller, except when it was typed at the terminal, where it is dropped
        // after a note and the loop asks for another line.
        if (!Fits(next, wait)) {
            if (!RefusedAtTheTerminal(wait))
                return Resolution::Of(Outcome::Unanswered, &next);
            ++frame.next;
            continue;
        }
        // Copied out before moving on; the caller reads the answer from the Resolution and not
        // from the frame.
        Resolution taken = Resolution::Of(Outcome::Take, &next);
        ++frame.next;
        return taken;
    }
}

// At the terminal a file dialog, a menu, a settings page or a prompt is answered by its own
// actions only: a line typed that is none (a command, say) is not run behind it, which would
// drop the command waiting there, but refused in words, and the prompt asks again.
bool ScriptDriver::RefusedAtTheTerminal(const Wait& wait) {
    // Holds only while the feed is live and no block is entered. In a script without a terminal an
    // unfitting action remains a failure.
    if (!m_feed || m_feedEnded || m_frames.size() != 1)
        return false;
    std::string english;
    std::string russian;
    switch (wait.kind) {
    case Wait::Kind::File:
        english = "file PATH or file cancel";
        russian = "file ПУТЬ или file cancel";
        break;
    case Wait::Kind::Menu:
        english = "menu ITEM or menu cancel";
        russian = "menu ПУНКТ или menu cancel";
        break;
    case Wait::Kind::Page:
        english = "page ok or page cancel";
        russian = "page ok или page cancel";
        break;
    case Wait::Kind::Monitor:
        english = "pick X,Y,Z, pick object N, type TEXT, keyword WORD, enter or esc";
        russian = "pick X,Y,Z, pick object N, type ТЕКСТ, keyword СЛОВО, enter или esc";
        break;
    // The remaining waits have ways of their own: TypedAnswer asks again for message boxes,
    // HostIdle reports and passes stray actions, and a dialog takes window actions.
    default:
        return false;
    }
    m_feed->Note("\"" + Shortened(m_fedLine) + "\"" +
                 Said(" is no answer to the " + wait.description + ": type " + english + "; commands run once it is answered",
                      " — не ответ (ожидается " + wait.description + "): введите " + russian +
                          "; команды выполняются после ответа"));
    return true;
}

bool ScriptDriver::Fits(const ScriptAction& action, const Wait& wait) const {
    switch (wait.kind) {
    case Wait::Kind::MessageBox:
        // The conversion to bool asks whether this function is set at all, which is how a callback
        // made for another kind of wait is told apart.
        if (action.kind == Kind::Callback)
            return bool(action.onMessageBox);
        // One match is enough: any box, the id of its string if that is not 0, or a part of its
        // text. answer "Save" ok fits a box that says "Save changes?". Whether the box has the
        // button is checked later, in MessageBox.
        return action.kind == Kind::Answer &&
               (action.any || (action.number != 0 && action.number == wait.box->stringId) ||
                (!action.text.empty() && wait.box->text.find(action.text) != std::u16string::npos));
    case Wait::Kind::File:
        return action.kind == Kind::File || (action.kind == Kind::Callback && action.onFile);
    case Wait::Kind::Menu:
        return action.kind == Kind::Menu || (action.kind == Kind::Callback && action.onMenu);
    case Wait::Kind::Page:
        return action.kind == Kind::Page || (action.kind == Kind::Callback && action.onPage);
    case Wait::Kind::Monitor:
        return action.kind == Kind::Monitor || (action.kind == Kind::Callback && action.onMonitor);
    case Wait::Kind::Host:
        return action.kind == Kind::Command;
    case Wait::Kind::Dialog:
        // The actions for a dialog are all performed in Resolve before it comes to this question,
        // so a dialog's wait never ends by an action being taken.
        return false;
    }
    return false;
}

void ScriptDriver::Perform(const ScriptAction& action, IDriverTarget& window) {
    if (action.kind == Kind::Callback) {
        action.onWindow(window);
        return;
    }
    // The window is described before it acts, since a click on its OK may close it and leave
    // nothing to describe.
    const std::string target = DescribeWindow(window);
    std::string error;
    if (!window.Perform(action.window, error))
        ReportFailureAt(action, Where(action) + ": " + target + Said(" refused: ", " отказал: ") + error);
}

namespace {

// Why a picture could not be written to the file, as far as the file and its folder tell.
std::string PictureFileFault(const std::string& path) {
    std::error_code ignored;
    const std::filesystem::path file = ToPosixPath(FromUtf8(path));
    if (path.empty())
        return Said("no file is named", "файл не назван");
    // The tests go from the file to its folder, and the first that applies is told. They look at
    // the state after the attempt, so the last answer covers whatever leaves no trace there.
    const std::filesystem::file_status status = std::filesystem::status(file, ignored);
    if (std::filesystem::is_directory(status))
        return Said("it is a folder", "это папка");
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return Said("it is a pipe or a device", "это канал или устройство");
    // Made absolute first: a bare "out.png" has an empty parent path, and this turns it into the
    // working folder.
    const std::filesystem::path folder = std::filesystem::absolute(file, ignored).parent_path();
    if (!std::filesystem::is_directory(folder, ignored))
        return Said("its folder ", "его папки ") + folder.string() + Said(" does not exist", " нет");
    return Said("it cannot be written", "в него нельзя записать");
}

}  // namespace

void ScriptDriver::TakePicture(const ScriptAction& action) {
    // Finds a module only if the process has already loaded it; nothing is loaded for the picture.
    HMODULE module = GetModuleHandleW(action.text.c_str());
    const std::string path = ToUtf8(action.args.front());
    if (!module) {
        ReportFailureAt(action, Where(action) + Said(": no module ", ": модуль ") + ToUtf8(action.text) +
                      Said(" is loaded", " не загружен"));
        return;
    }
    // Looked for first so that a wrong number gets a message of its own. PictureOfTemplate says
    // only whether it worked.
    if (!FindResourceW(module, MAKEINTRESOURCEW(action.number), RT_DIALOG)) {
        ReportFailureAt(action, Where(action) + ": " + ToUtf8(action.text) + Said(" has no dialog ", " не содержит диалога ") +
                      std::to_string(action.number));
        return;
    }
    // The dialog speaks the language asked for while its picture is taken.
    const LANGID language = UiLanguage();
    if (action.args.size() > 1)
        SetUiLanguage(action.args[1] == u"ru" ? MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA)
                                              : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    const bool written = PictureOfTemplate(module, action.number, path);
    // Restored before the result is looked at, so that the failure text below is in the session's
    // language and not in the picture's.
    SetUiLanguage(language);
    if (!written)
        ReportFailureAt(action, Where(action) + Said(": no picture of dialog ", ": рисунок диалога ") + std::to_string(action.number) +
                      Said(" written to ", " не записан в ") + path + ": " + PictureFileFault(path));
}

namespace {
// Null until a grid is set; UseProperty then reports a failure and does nothing more.
IPropertyGrid* gPropertyGrid = nullptr;
}  // namespace

void SetPropertyGrid(IPropertyGrid* grid) {
    gPropertyGrid = grid;
}

IPropertyGrid* GetPropertyGrid() {
    return gPropertyGrid;
}

void ScriptDriver::UseProperty(const ScriptAction& action) {
    IPropertyGrid* grid = GetPropertyGrid();
    if (!grid) {
        ReportFailureAt(action, Where(action) + Said(": the platform has no property grid", ": у платформы нет списка свойств"));
        return;
    }
    // An argument is the value to set, and an empty answer from Set means it was accepted. Without
    // one the properties are listed.
    if (!action.args.empty()) {
        if (const std::string refused = grid->Set(action.monitor.object, action.text, action.args.front()); !refused.empty())
            ReportFailureAt(action, Where(action) + ": " + refused);
        return;
    }
    std::vector<std::u16string> lines;
    if (!grid->List(action.monitor.object, lines)) {
        ReportFailureAt(action, Where(action) + ": " + grid->Missing(action.monitor.object));
        return;
    }
    for (const std::u16string& line : lines) {
        // Each line goes to the log and to the standard output, so it can be read in both.
        LogEvent("properties", ToUtf8(line));
        std::cout << ToUtf8(line) << "\n";
    }
}

// Called after Resolve has given up, when the innermost frame is still the one it stopped at. The
// text says why nothing came: an action that does not fit, a block that ran out, the end of the
// typed input, or the end of the script, tested in that order.
void ScriptDriver::Unanswered(const Wait& wait, const Resolution& resolution) {
    std::string text = Said("unanswered: ", "без ответа: ") + wait.description;
    const Frame& frame = *m_frames.back();
    if (resolution.hasAction)
        text += Said("; the script's next action is ", "; следующее действие сценария — ") + Where(resolution.action);
    else if (frame.window && frame.window == wait.window)
        text += Said("; its block", "; его блок") + (frame.line ? " (" + LineWord(frame.line) + ")" : std::string()) +
                Said(" is played out", " выполнен до конца");
    else if (m_feed && m_frames.size() == 1)
        text += Said("; the input has ended", "; ввод закончился");
    else
        text += Said("; the script is played out", "; сценарий выполнен до конца");
    // A box raised before the script's first action (by the document's open) stands before that
    // action, whose line the failure is named at; a later box belongs to the action that raised it.
    if (resolution.hasAction && !LastTopLevelAction()) {
        ReportFailureAt(resolution.action, text);
        return;
    }
    ReportFailure(text);
}

bool ScriptDriver::Take(const Wait& wait, Resolution& resolution) {
    // For waits that need their answer at once. True means `resolution` holds an action that fits;
    // on false the failure has been reported and the caller has only to give its cancelling
    // answer.
    resolution = Resolve(wait);
    if (resolution.outcome == Resolution::Outcome::Take)
        return true;
    Unanswered(wait, resolution);
    return false;
}

IdleAnswer ScriptDriver::DialogIdle(const DialogWait& dialog) {
    const Wait wait{Wait::Kind::Dialog, DescribeWait(dialog), &dialog.window};
    const Resolution resolution = Resolve(wait);
    // Acted makes the dialog's loop run and ask again, so a block is played one window action for
    // each call. Fits accepts nothing for a dialog, so anything else means that the script has no
    // step for it.
    if (resolution.outcome == Resolution::Outcome::Acted)
        return IdleAnswer::Acted;
    Unanswered(wait, resolution);
    return IdleAnswer::Abandon;
}

namespace {

// The words a person types for a button at the terminal, in either language.
struct ButtonWords {
    int id;
    const char* english;
    const char* russian;
};
// Both languages are accepted whatever the session's language is; only the words shown in the
// prompt depend on it.
constexpr ButtonWords kButtonWords[] = {
    {IDOK, "ok", "ок"},           {IDCANCEL, "cancel", "отмена"}, {IDYES, "yes", "да"},
    {IDNO, "no", "нет"},          {IDRETRY, "retry", "повторить"}, {IDABORT, "abort", "прервать"},
    {IDIGNORE, "ignore", "пропустить"},
};

// The typed word in lower case, without the spaces and the comment around it (Latin and Cyrillic
// letters).
std::string PlainWord(const std::string& line) {
    std::u16string word = FromUtf8(line.substr(0, line.find('#')));
    for (char16_t& c : word) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
        else if (c >= u'\u0410' && c <= u'\u042F')
            c = static_cast<char16_t>(c + 32);
        else if (c == u'\u0401')
            c = u'\u0451';
    }
    const std::size_t first = word.find_first_not_of(u" \t\r");
    if (first == std::u16string::npos)
        return "";
    // " YES # sure" becomes "yes": the comment went first, then the case, and now the blanks at
    // both ends.
    word = word.substr(first, word.find_last_not_of(u" \t\r") - first + 1);
    // "answer * yes", as a script says it, names the button last.
    if (word.starts_with(u"answer ") && word.find_last_of(u" \t") != std::u16string::npos)
        word = word.substr(word.find_last_of(u" \t") + 1);
    return ToUtf8(word);
}

}  // namespace

// At the terminal a message box is answered by a button's word and nothing else: a line that
// is none (a command, say) is not run behind the box but refused, and the box asks again; the
// end of the input answers it as its cancelling button does.
std::optional<int> ScriptDriver::TypedAnswer(const Wait& wait, const MessageBoxWait& box) {
    const bool russian = PRIMARYLANGID(UiLanguage()) == LANG_RUSSIAN;
    const std::vector<int> offered = MessageBoxButtons(box.style);
    std::string words;
    for (int id : offered) {
        // The words are listed in the order of the box's buttons, hence the outer loop over
        // `offered`.
        for (const ButtonWords& button : kButtonWords) {
            if (button.id == id)
                words += (words.empty() ? "" : ", ") + std::string(russian ? button.russian : button.english);
        }
    }
    for (;;) {
        const std::optional<std::string> line = m_feed->ReadLine(wait.description + " (" + words + ")");
        if (!line) {
            m_feedEnded = true;
            return std::nullopt;
        }
        ++m_feedLine;
        const std::string word = PlainWord(*line);
        for (const ButtonWords& button : kButtonWords) {
            // A button's word counts only if this box has that button: "yes" at a box with OK
            // alone is refused like any other line.
            if ((word == button.english || word == button.russian) &&
                std::find(offered.begin(), offered.end(), button.id) != offered.end())
                return button.id;
        }
        if (russian)
            m_feed->Note("\"" + Shortened(*line) + "\" — не ответ на сообщение: введите " + words +
                            "; команды выполняются после ответа");
        else
            m_feed->Note("\"" + Shortened(*line) + "\" is no answer to the message box: type " + words +
                            "; commands run once it is answered");
    }
}

int ScriptDriver::MessageBox(const MessageBoxWait& box) {
    const Wait wait{Wait::Kind::MessageBox, DescribeWait(box), nullptr, &box};
    // The terminal is asked only when the innermost frame has nothing left; an action already
    // queued there goes first through Take.
    if (m_feed && !m_feedEnded && m_frames.back()->Exhausted()) {
        const std::optional<int> typed = TypedAnswer(wait, box);
        return typed ? *typed : CancellingButton(box.style);
    }
    Resolution resolution;
    if (!Take(wait, resolution))
        return CancellingButton(box.style);
    const ScriptAction& action = resolution.action;
    // The function's result is given back as it is. The check against the box's buttons below is
    // for answers written in a script.
    if (action.kind == Kind::Callback)
        return action.onMessageBox(box);
    const std::vector<int> offered = MessageBoxButtons(box.style);
    if (std::find(offered.begin(), offered.end(), action.button) != offered.end())
        return action.button;
    const std::string details = DescribeMessageBoxDetails(box);
    ReportFailureAt(action, Where(action) + Said(": the message box " + details + " has no " + ButtonName(action.button) + " button",
                                       ": у окна сообщения " + details + " нет кнопки " + ButtonName(action.button)));
    return CancellingButton(box.style);
}

std::optional<std::u16string> ScriptDriver::FileDialog(const FileDialogWait& dialog) {
    const Wait wait{Wait::Kind::File, DescribeWait(dialog)};
    Resolution resolution;
    // An empty optional is the cancelled dialog, given for a wait without an answer as well as for
    // "file cancel".
    if (!Take(wait, resolution))
        return std::nullopt;
    const ScriptAction& action = resolution.action;
    if (action.kind == Kind::Callback)
        return action.onFile(dialog);
    if (action.cancel)
        return std::nullopt;
    return action.text;
}

UINT ScriptDriver::PopupMenu(const MenuWait& menu) {
    const Wait wait{Wait::Kind::Menu, DescribeWait(menu)};
    Resolution resolution;
    if (!Take(wait, resolution))
        return 0;
    const ScriptAction& action = resolution.action;
    if (action.kind == Kind::Callback)
        return action.onMenu(menu);
    if (action.cancel)
        return 0;
    for (const MenuItemInfo& item : menu.items) {
        // Without a text the item is found by its id, otherwise by what a person reads in it. The
        // first match wins. 0 means nothing was chosen, both for "menu cancel" and after a
        // failure.
        if (action.text.empty() ? item.id == action.number : PlainMenuText(item.text) == action.text)
            return item.id;
    }
    const std::string items = DescribeMenuItems(menu);
    ReportFailureAt(action, Where(action) + Said(": the popup menu " + items + " has no such item",
                                                 ": в контекстном меню " + items + " нет такого пункта"));
    return 0;
}

bool ScriptDriver::SettingsPage(const PageWait& page) {
    const Wait wait{Wait::Kind::Page, DescribeWait(page)};
    Resolution resolution;
    if (!Take(wait, resolution))
        return false;
    const ScriptAction& action = resolution.action;
    if (action.kind == Kind::Callback)
        return action.onPage(page);
    return !action.cancel;
}

MonitorAnswer ScriptDriver::MonitorInput(const MonitorWait& input) {
    const Wait wait{Wait::Kind::Monitor, DescribeWait(input)};
    const Resolution resolution = Resolve(wait);
    // Something was done, but the prompt itself is not answered yet, so its caller looks after its
    // messages and comes back for the next action.
    if (resolution.outcome == Resolution::Outcome::Acted)
        return PumpedAnswer();
    if (resolution.outcome == Resolution::Outcome::Unanswered) {
        Unanswered(wait, resolution);
        return GoneAnswer();
    }
    const ScriptAction& action = resolution.action;
    if (action.kind == Kind::Callback)
        return action.onMonitor(input);
    // Points, objects, values, Enter and Esc go out as they were parsed. Only a keyword is
    // compared with what the prompt offers.
    MonitorAnswer answer = action.monitor;
    if (answer.kind != MonitorAnswer::Kind::Keyword)
        return answer;
    // A keyword is typed as a person likes it and handed on as the command spells it.
    for (const std::u16string& keyword : input.keywords) {
        // Compared without regard to letter case: "close" typed for a keyword "Close" is handed on
        // as "Close".
        if (lstrcmpiW(keyword.c_str(), answer.text.c_str()) == 0) {
            answer.text = keyword;
            return answer;
        }
    }
    // As a host answers a keyword its prompt has not got: it says so and asks again, and the
    // command waiting there goes on as it was. In a script that is a fault of the script; typed
    // at the terminal it is a word only, since a failure there undoes the command waiting.
    const std::string told = Where(action) + Said(": the " + wait.description + " does not offer this keyword; it asks again",
                                                  ": " + wait.description + " не предлагает это ключевое слово; запрос повторяется");
    if (m_feed && !m_feedEnded && m_frames.size() == 1)
        m_feed->Note(told);
    else
        ReportFailureAt(action, told);
    return PumpedAnswer();
}

HostStep ScriptDriver::HostIdle() {
    const Wait wait{Wait::Kind::Host, Said("the host's next command", "следующая команда хоста")};
    for (;;) {
        const Resolution resolution = Resolve(wait);
        HostStep step;
        if (resolution.outcome == Resolution::Outcome::Acted) {
            step.kind = HostStep::Kind::Pumped;
            return step;
        }
        if (resolution.outcome == Resolution::Outcome::Take) {
            step.kind = HostStep::Kind::Command;
            step.command = resolution.action.text;
            step.args = resolution.action.args;
            return step;
        }
        // Nothing is left to play or to read. The default HostStep says so to the host, and no
        // failure is recorded, since a script may simply end here.
        if (!resolution.hasAction)
            return {};
        // Passed first, so that the failure is told at the stray action's line.
        ++m_frames.back()->next;
        ReportFailureAt(resolution.action, Where(resolution.action) + Said(": nothing waits for this action", ": этого действия ничто не ждёт"));
    }
}

}  // namespace trm
