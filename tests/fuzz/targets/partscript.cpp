// The scripts of parametric parts as the database stores them: their declarations read as a part
// reads them, their handlers as the parser reads them. A refusal says where and why; a handler
// read has its statements on lines of the script; the same text reads the same again.
#include <algorithm>
#include <bit>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fuzztarget.h"
#include "tmtyp/database.h"
#include "tmtyp/parametricpart.h"
#include "trmparser/script.h"
#include "win/text.h"

namespace {

// The handlers, each with its event and the lines of its statements.
std::u16string Outline(const trm::script::Program& program) {
    std::u16string text;
    for (const trm::script::Handler& handler : program.handlers) {
        text += handler.event + u":" + trm::FromUtf8(std::to_string(handler.line));
        for (const trm::script::Statement& statement : handler.statements)
            text += u" " + statement.function + u"@" + trm::FromUtf8(std::to_string(statement.line));
        text += u"\n";
    }
    return text;
}

bool ReadHandlers(const std::u16string& text, std::u16string& outline) {
    trm::script::Program program;
    trm::script::ScriptError error;
    if (!trm::script::ParseScript(text, program, error)) {
        TRM_FUZZ_CHECK(!error.message.empty() && error.line >= 0 && error.column >= 0);
        outline = u"refused " + error.message;
        return false;
    }
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), u'\n')) + 1;
    for (const trm::script::Handler& handler : program.handlers) {
        TRM_FUZZ_CHECK(handler.line >= 1 && handler.line <= lines);
        for (const trm::script::Statement& statement : handler.statements)
            TRM_FUZZ_CHECK(statement.line > handler.line && statement.line <= lines);
    }
    outline = Outline(program);
    return true;
}

// The element keys the SQL spells as 0x and sixteen upper-case hex digits, in their order.
std::vector<std::string> ElementKeys(const std::string& text) {
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    std::vector<std::string> keys;
    for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2)) {
        const std::size_t digits = at + 2;
        if (digits + 16 > text.size() || !std::all_of(text.begin() + digits, text.begin() + digits + 16, hex))
            continue;
        keys.push_back(text.substr(digits, 16));
    }
    return keys;
}

}  // namespace

TRM_FUZZ_TARGET(partscript) {
    trm::fuzz::EnsurePlatform();
    const std::u16string text = trm::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    TmParamList parameters;
    TrmStringW behaviour;
    const bool declared = trm::ParsePartScript(text.c_str(), parameters, behaviour);
    std::u16string outline, again;
    const bool handled = ReadHandlers(text, outline);
    TRM_FUZZ_CHECK(ReadHandlers(text, again) == handled && again == outline);
    return declared && handled ? trm::fuzz::Took() : trm::fuzz::Refused();
}

// The script of every element that the seed's part scripts name, read from the seeded database.
TRM_FUZZ_SEEDS(partscript) {
    trm::fuzz::EnsurePlatform();
    std::ifstream sql(std::string(TRM_SOURCE_DIR) + "/data/db/08_part_scripts.sql", std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(sql), {});
    ITmDatabase* raw = nullptr;
    TRM_FUZZ_CHECK(SUCCEEDED(trmOpenMemoryDatabase(&raw)));
    TObjPtr<ITmDatabase> database;
    database.Attach(raw);
    std::vector<trm::fuzz::Seed> seeds;
    for (const std::string& bits : ElementKeys(text)) {
        TObjPtr<IDBElement> element;
        element.Attach(database->getElement(0, std::bit_cast<double>(std::stoull(bits, nullptr, 16)), 0));
        TrmStringW script;
        if (!element || FAILED(element->getScript(script)) || script.IsEmpty())
            continue;
        if (std::none_of(seeds.begin(), seeds.end(), [&](const auto& seed) { return seed.name == bits; })) {
            const std::string utf8 = trm::ToUtf8(script.GetString());
            seeds.push_back({bits, trm::fuzz::Bytes(utf8.begin(), utf8.end())});
        }
    }
    return seeds;
}
