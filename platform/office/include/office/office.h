// The office stand-ins' own services for tests and the host: where Excel saves its workbooks,
// the XML size limit, whether an Excel ODBC driver is installed, and a node of an XML text for
// platform modules that keep settings as XML. ResetPlatform restores every default.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "win/com.h"

namespace trm {

// The folder (POSIX) where Excel writes a workbook it shows or saves without a folder of its
// own. Default: TRM_DOCUMENTS_DIR, else the current directory.
void SetDocumentsFolder(std::string folder);
std::string DocumentsFolder();

// Files larger than this many bytes are refused by the XML DOM's load (default 64 MiB).
void SetXmlSizeLimit(std::size_t bytes);
std::size_t XmlSizeLimit();

// Whether SQLGetInstalledDriversW lists the Excel driver (on by default).
void SetExcelDriverInstalled(bool installed);

// The node at `query` of the XML document `text`, with one reference in `*node` (an
// IXMLDOMNode); E_FAIL when the text does not parse or the query finds nothing.
HRESULT LoadXmlNode(std::string_view text, std::u16string_view query, IUnknown** node);

}  // namespace trm
