// Inside the XML DOM: reading a file or a text into a pugixml document, with the parse error
// of a failed read.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "office/msxml.h"

namespace pugi {
class xml_document;
}

namespace trm::office {

struct ParseFailure {
    LONG code = 0;  // 0: no failure
    std::u16string reason;
    std::u16string sourceText;
    LONG line = 0;
    LONG column = 0;
};

struct ParsedXml {
    std::shared_ptr<pugi::xml_document> document;  // null after a failure
    ParseFailure failure;
};

// A Windows path; refused when larger than the size limit, not readable, in an encoding not
// offered, or not well-formed.
ParsedXml LoadXmlFile(std::u16string_view path);
// UTF-8 text, or bytes in the encoding its declaration names.
ParsedXml ParseXmlText(std::string bytes);

HRESULT CreateXmlDocument(REFIID iid, void** object);

}  // namespace trm::office
