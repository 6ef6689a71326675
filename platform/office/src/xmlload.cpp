// Reading XML for the DOM: the size limit, the encodings offered (UTF-8, UTF-16 with its byte
// order mark, Windows-1251 converted first), pugixml's parse without a document type, and
// the parse error's reason, line and source text.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <system_error>
#include <filesystem>

#include <pugixml.hpp>

#include "office/office.h"
#include "win/files.h"
#include "win/strings.h"
#include "win/text.h"
#include "xmldom.h"

namespace trm::office {
namespace {

// The first line of a file is where its declaration may name an encoding.
constexpr std::size_t kDeclarationScan = 256;

ParsedXml Failure(HRESULT code, std::u16string reason) {
    ParsedXml result;
    result.failure.code = code;
    result.failure.reason = std::move(reason);
    return result;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The encoding named in the XML declaration, in lower case; empty when none is named.
std::string DeclaredEncoding(const std::string& bytes) {
    const std::string head = bytes.substr(0, std::min(bytes.size(), kDeclarationScan));
    if (head.rfind("<?xml", 0) != 0)
        return {};
    const std::size_t end = head.find("?>");
    const std::size_t at = head.find("encoding", 0);
    if (at == std::string::npos || (end != std::string::npos && at > end))
        return {};
    const std::size_t open = head.find_first_of("\"'", at);
    if (open == std::string::npos)
        return {};
    const std::size_t close = head.find(head[open], open + 1);
    if (close == std::string::npos)
        return {};
    return Lower(head.substr(open + 1, close - open - 1));
}

bool HasUtf16Mark(const std::string& bytes) {
    return bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

// The bytes as UTF-8 with the encoding pugixml is to read; false for an encoding not offered.
bool Decode(std::string& bytes, pugi::xml_encoding& encoding) {
    encoding = pugi::encoding_utf8;
    if (HasUtf16Mark(bytes)) {
        encoding = pugi::encoding_auto;
        return true;
    }
    const std::string declared = DeclaredEncoding(bytes);
    if (declared.empty() || declared == "utf-8" || declared == "utf8")
        return true;
    if (declared == "windows-1251" || declared == "cp1251") {
        bytes = ToUtf8(FromCodePage(1251, bytes));
        return true;
    }
    return false;
}

// Line and column (from 1) of a byte offset, and that line's text.
void Place(const std::string& text, std::ptrdiff_t offset, ParseFailure& failure) {
    const std::size_t at = std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)), text.size());
    const std::size_t lineStart = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;
    std::size_t lineEnd = text.find('\n', at);
    if (lineEnd == std::string::npos)
        lineEnd = text.size();
    failure.line = static_cast<LONG>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1);
    failure.column = static_cast<LONG>(at - lineStart + 1);
    std::string line = text.substr(lineStart, lineEnd - lineStart);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    failure.sourceText = FromUtf8(line);
}

}  // namespace

ParsedXml ParseXmlText(std::string bytes) {
    pugi::xml_encoding encoding;
    if (!Decode(bytes, encoding))
        return Failure(E_FAIL, u"The encoding \"" + FromUtf8(DeclaredEncoding(bytes)) + u"\" is not supported.");
    ParsedXml result;
    result.document = std::make_shared<pugi::xml_document>();
    // No parse_doctype: a document type declaration is skipped whole, so no entity it declares
    // (internal or external) is ever expanded.
    const pugi::xml_parse_result parsed =
        result.document->load_buffer(bytes.data(), bytes.size(), pugi::parse_default, encoding);
    if (parsed)
        return result;
    ParsedXml failed = Failure(E_FAIL, FromUtf8(parsed.description()));
    Place(bytes, parsed.offset, failed.failure);
    return failed;
}

ParsedXml LoadXmlFile(std::u16string_view path) {
    const std::string file = ToPosixPath(path);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || std::filesystem::is_directory(file, error))
        return Failure(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), u"The file \"" + std::u16string(path) + u"\" cannot be read.");
    if (size > XmlSizeLimit())
        return Failure(E_FAIL, u"The file is larger than the limit of " + FromUtf8(std::to_string(XmlSizeLimit())) +
                                   u" bytes.");
    std::ifstream stream(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!stream.read(bytes.data(), static_cast<std::streamsize>(size)))
        return Failure(HRESULT_FROM_WIN32(ERROR_READ_FAULT), u"The file \"" + std::u16string(path) + u"\" cannot be read.");
    return ParseXmlText(std::move(bytes));
}

}  // namespace trm::office
