// Little-endian byte writer for the binary resource layouts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

// A type or resource name, a class or a control text: an ordinal or a text.
struct NameOrOrdinal {
    bool isText = false;
    std::uint16_t ordinal = 0;
    std::u16string text;

    static NameOrOrdinal Ordinal(std::uint16_t id) { return {false, id, {}}; }
    static NameOrOrdinal Text(std::u16string t) { return {true, 0, std::move(t)}; }
};

class ByteWriter {
public:
    void Byte(std::uint8_t v) { m_bytes.push_back(v); }
    void Word(std::uint16_t v) {
        Byte(static_cast<std::uint8_t>(v));
        Byte(static_cast<std::uint8_t>(v >> 8));
    }
    void Dword(std::uint32_t v) {
        Word(static_cast<std::uint16_t>(v));
        Word(static_cast<std::uint16_t>(v >> 16));
    }
    void Text(const std::u16string& text) {
        for (char16_t c : text)
            Word(c);
        Word(0);
    }
    // Empty text: a single 0; an ordinal: 0xFFFF then the ordinal; a text: its characters and 0.
    void Name(const NameOrOrdinal& name) {
        if (!name.isText) {
            if (name.ordinal == 0) {
                Word(0);
                return;
            }
            Word(0xFFFF);
            Word(name.ordinal);
            return;
        }
        Text(name.text);
    }
    void Align4() {
        while (m_bytes.size() % 4)
            Byte(0);
    }
    void Append(const std::vector<std::uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    std::size_t Size() const { return m_bytes.size(); }
    std::vector<std::uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace rc
