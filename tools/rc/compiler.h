// Turns the tokens of resource scripts into the module's resources: string tables, dialog
// templates, menus, tool bars, bitmaps, icons and raw data, each with its language.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "binary.h"
#include "diagnostics.h"
#include "token.h"

namespace rc {

struct Resource {
    NameOrOrdinal type;
    NameOrOrdinal name;
    std::uint16_t language = 0;
    std::vector<std::uint8_t> data;
};

class Compiler {
public:
    Compiler(Diagnostics& diagnostics, const std::vector<std::string>& files);

    // Compiles the tokens of one script; the language starts as English (United States).
    void Compile(const std::vector<Token>& tokens);
    // The resources of every script compiled, string tables last in blocks of 16.
    std::vector<Resource> Finish();
    // Files the scripts named (bitmaps, icons, data), for the build's dependencies.
    const std::vector<std::string>& ReferencedFiles() const { return m_referenced; }

private:
    struct Style {
        std::uint32_t set = 0;
        std::uint32_t cleared = 0;
    };
    struct Box;
    struct Control;
    struct Dialog;
    struct MenuItem;

    const Token& Peek(std::size_t ahead = 0) const;
    const Token& Next();
    bool Accept(char punct);
    bool AcceptIdent(const char* name);
    bool Expect(char punct, const char* what);
    bool IsBegin() const;
    bool ExpectBegin();
    bool AcceptEnd();
    void Fail(const Token& at, const std::string& reason);
    void Fail(const std::string& reason) { Fail(Peek(), reason); }
    bool Ok() const { return !m_diagnostics.Failed(); }

    Style Expression();
    Style AndTerm();
    Style AddTerm();
    Style Unary();
    std::uint32_t Number();
    std::uint16_t Word(const char* what);
    std::int16_t Coordinate();
    void ReadBox(Box& box);
    std::uint32_t StyleValue(std::uint32_t defaults);
    std::u16string QuotedText(const char* what);
    NameOrOrdinal ResourceName();
    NameOrOrdinal TextOrOrdinal();
    std::uint16_t Language();
    void SkipMemoryOptions();
    bool CommonOption(std::uint16_t& language);

    void Statement();
    void StringTable();
    void DialogResource(const NameOrOrdinal& name, bool extended);
    bool DialogControl(Dialog& dialog, bool extended);
    void MenuResource(const NameOrOrdinal& name, bool extended);
    bool MenuItems(std::vector<MenuItem>& items, bool extended);
    void ToolbarResource(const NameOrOrdinal& name);
    void FileResource(const NameOrOrdinal& type, const NameOrOrdinal& name);
    void IconResource(const NameOrOrdinal& name);
    bool ReadReferencedFile(std::vector<std::uint8_t>& bytes);
    void Add(NameOrOrdinal type, NameOrOrdinal name, std::uint16_t language, std::vector<std::uint8_t> data, const Token& at);

    Diagnostics& m_diagnostics;
    const std::vector<std::string>& m_files;
    const std::vector<Token>* m_tokens = nullptr;
    std::size_t m_pos = 0;
    Token m_end;
    std::uint16_t m_language = 0x0409;
    std::uint16_t m_nextIconId = 1;
    std::vector<Resource> m_resources;
    std::map<std::uint16_t, std::map<std::uint16_t, std::u16string>> m_strings;  // language → id → text
    std::vector<std::string> m_referenced;
};

}  // namespace rc
