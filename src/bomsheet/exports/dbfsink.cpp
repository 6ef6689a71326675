// The dBASE III sink of a specification export and the writer of its file.
#include "dbfsink.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "bomsheetmodule.h"
#include "resource.h"
#include "specification/spcutils.h"
#include "win/afxwin.h"
#include "win/files.h"
#include "win/strings.h"
#include "win/text.h"
#include "win/time.h"
#include "tmtyp/numbertext.h"

namespace {

constexpr INT kFieldCount = 17;
constexpr INT kFieldOffset[kFieldCount] = {0, 10, 20, 30, 40, 50, 70, 120, 270, 300, 320, 340, 390, 410, 560, 590, 740};
constexpr INT kFieldLength[kFieldCount] = {10, 10, 10, 10, 10, 20, 50, 150, 30, 20, 20, 50, 20, 150, 30, 150, 150};
constexpr WORD kHeaderLength = 32 + 32 * kFieldCount + 1;
constexpr WORD kRecordLength = kDbfRowSize + 1;
// dBASE III without memo; the language byte that tells readers the text is CP866.
constexpr BYTE kDbfVersion = 3;
constexpr BYTE kLanguageCp866 = 0x65;
constexpr INT kLanguageOffset = 29;
// The last line the sink reports; the rows themselves are not limited.
constexpr INT kReportedLastLine = 2048;

enum DbfField { S1 = 1, S2, S3, S4, S5, S6, S7, S8, S9, S10, S11, S12, S13, S16 = 16 };

// A character outside the basic plane is one '?' in the file, as the question names it once:
// its two UTF-16 halves become one unit that no code page holds.
std::u16string OneUnitACharacter(std::u16string_view text) {
    std::u16string units;
    units.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                          text[i + 1] < 0xE000;
        units += pair ? u'?' : text[i];
        i += pair ? 1 : 0;
    }
    return units;
}

// Text goes straight into the OEM page the importing systems read: every character CP866 holds
// (Cyrillic, Ё, №, °, and its symbols such as √ ∙ ■) keeps its byte, and what it lacks turns
// into '?', which the export asks about first. This one encoder writes the file and finds what
// the file cannot hold.
std::string OemBytes(std::u16string_view text) {
    return trm::ToCodePage(GetOEMCP(), OneUnitACharacter(text));
}

// Whether the file gives `text` back as it was.
bool DbfKeeps(std::u16string_view text) {
    return trm::FromCodePage(GetOEMCP(), OemBytes(text)) == text;
}

// At most this many rows are named in the question; the others are counted.
constexpr INT kLossLinesShown = 20;

struct KindCode {
    UINT partition;
    const char16_t* code;
};

constexpr KindCode kKindCodes[] = {
    {IDS_PARTITION_DOCUMENTATION, u"ДОК"}, {IDS_PARTITION_COMPLEXES, u"КОМПЛЕКСЫ"}, {IDS_PARTITION_ASSEMBLY, u"СБ"},
    {IDS_PARTITION_PARTS, u"ДЕ"},          {IDS_PARTITION_STANDARD, u"СТД"},        {IDS_PARTITION_OTHERS, u"Прочие"},
    {IDS_PARTITION_MATERIALS, u"КМ"},      {IDS_PARTITION_SETS, u"КОМПЛЕКТЫ"},
};

// The code belongs to the partition, not to its caption in one language: a style stored in
// one language and exported in a session of the other still gives its codes.
TrmStringW DocumentKindCode(LPCWSTR partitionName) {
    const TrmStringW name(partitionName ? partitionName : u"");
    for (const KindCode& kind : kKindCodes) {
        if (IsModuleTextInAnyLanguage(kind.partition, name))
            return TrmStringW(kind.code);
    }
    return name;
}

// A standard partition (ids 0 to 7, in the order of their captions) keeps its code whatever the
// person renamed it to; another one's code is its name.
TrmStringW DocumentKindCode(INT partitionId, LPCWSTR partitionName) {
    if (partitionId >= 0 && partitionId < static_cast<INT>(std::size(kKindCodes)))
        return TrmStringW(kKindCodes[partitionId].code);
    return DocumentKindCode(partitionName);
}

void PutWord(BYTE* at, WORD value) {
    at[0] = static_cast<BYTE>(value & 0xFF);
    at[1] = static_cast<BYTE>(value >> 8);
}

void PutDword(BYTE* at, DWORD value) {
    for (INT i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

std::vector<BYTE> DbfHeader(INT count) {
    std::vector<BYTE> header(kHeaderLength, 0);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    header[0] = kDbfVersion;
    header[1] = static_cast<BYTE>(now.wYear < 2000 ? now.wYear % 100 : now.wYear % 100 + 100);
    header[2] = static_cast<BYTE>(now.wMonth);
    header[3] = static_cast<BYTE>(now.wDay);
    PutDword(&header[4], static_cast<DWORD>(count));
    PutWord(&header[8], kHeaderLength);
    PutWord(&header[10], kRecordLength);
    header[kLanguageOffset] = kLanguageCp866;
    for (INT field = 0; field < kFieldCount; ++field) {
        BYTE* descriptor = &header[32 + 32 * field];
        // Field names S0, S1, ...; the rest of the name's eleven bytes stays zero.
        char* name = reinterpret_cast<char*>(descriptor);
        name[0] = 'S';
        std::to_chars(name + 1, name + 11, field);
        descriptor[11] = 'C';
        descriptor[16] = static_cast<BYTE>(kFieldLength[field]);
    }
    header[kHeaderLength - 1] = 0x0D;
    return header;
}

}  // namespace

CExportSpcDbf::~CExportSpcDbf() {
    DropPartFile();
}

// The rows stream into a temporary file of the run's own beside the chosen file; the header,
// which counts them, is written again at the end. A failure is remembered and fails EndExport.
void CExportSpcDbf::OpenPartFile() {
    DropPartFile();
    m_blockFirst = 0;
    if (!m_file.Begin(trm::ToPosixPath(trm::View(m_path))))
        return;
    const std::vector<BYTE> header = DbfHeader(0);
    m_file.Write(header.data(), header.size());
}

TrmStringW CExportSpcDbf::FailureText() const {
    if (!m_file.Failed())
        return TrmStringW();
    TrmStringW text;
    text.Format(LoadModuleString(IDS_DBF_NOT_EXPORTED).GetString(), m_path.GetString(),
                ReplaceFailureReason(m_file).GetString());
    return text;
}

// Writes the rows of the block before `end` and starts the block at `end`.
void CExportSpcDbf::FlushRows(INT end) {
    if (end <= m_blockFirst)
        return;
    m_file.Write(m_block.get(), static_cast<size_t>(end - m_blockFirst) * kRecordLength);
    m_blockFirst = end;
}

// Only the finished file takes the place of the chosen one; the old one stays whole until then.
bool CExportSpcDbf::FinishFile() {
    FlushRows(m_count);
    const BYTE end = 0x1A;
    const std::vector<BYTE> header = DbfHeader(m_count);
    m_file.Write(&end, 1);
    m_file.WriteAt(0, header.data(), header.size());
    return m_file.Commit();
}

void CExportSpcDbf::DropPartFile() {
    m_file.Abandon();
}

bool CExportSpcDbf::AskForFile() {
    BomsheetResourceScope resources;
    CFileDialog dialog(FALSE, u"dbf", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, u"Файлы спецификации(*.dbf)|*.dbf||");
    if (dialog.DoModal() != IDOK)
        return false;
    m_path = TrmStringW(dialog.GetPathName().GetString());
    m_count = 0;
    m_materialized = 0;
    m_askForFile = false;
    OpenPartFile();
    return true;
}

INT CExportSpcDbf::BeginExport(LPCWSTR drawingName, LPCWSTR designation, INT, LPCWSTR version) {
    if (m_askForFile && !AskForFile())
        return kSpcExportCancelled;
    ForgetReferences();
    Put(S1, u"ZGL");
    Put(S2, u"СБ");
    Put(S6, designation);
    Put(S7, drawingName);
    Put(S10, u"шт");
    Put(S16, version);
    CloseRow();
    return kSpcExportOk;
}

INT CExportSpcDbf::EndExport() {
    m_askForFile = true;
    // Lines closed without values after the last row are blank rows too.
    MaterializeRows(m_count, false);
    return FinishFile() ? kSpcExportOk : kSpcExportFailed;
}

INT CExportSpcDbf::SetTitleField(LPCWSTR name, LPCWSTR lookupName, LPCWSTR value) {
    Put(S1, u"AWT");
    Put(S6, name && TrmStringW(name) == u"Approve" ? u"Утвердил" : lookupName);
    Put(S7, value);
    CloseRow();
    return kSpcExportOk;
}

INT CExportSpcDbf::AddHeaderLine(LPCWSTR text, LPCWSTR, LPCWSTR) {
    m_documentKind = DocumentKindCode(text);
    return kSpcExportOk;
}

void CExportSpcDbf::StartPartition(INT partitionId, LPCWSTR name) {
    m_documentKind = DocumentKindCode(partitionId, name);
}

INT CExportSpcDbf::SetCell(LPCWSTR key, LPCWSTR, LPCWSTR text, INT) {
    if (!key || !*key)
        return kSpcExportOk;
    static constexpr struct {
        const char16_t* key;
        INT field;
    } kPlainFields[] = {{u"Format", S3}, {u"Zone", S4},  {u"Position", S5}, {u"Mark", S6},      {u"Name", S7},
                        {u"KPXID", S8},  {u"Note", S11}, {u"Mass", S12},    {u"Material", S13}, {u"File", S16}};
    const TrmStringW name(key);
    CurrentRow();
    for (const auto& plain : kPlainFields) {
        if (name == plain.key) {
            Put(plain.field, text);
            return kSpcExportOk;
        }
    }
    if (name == u"Partition") {
        Put(S1, u"RZD");
        Put(S2, m_documentKind);
    } else if (name == u"Count") {
        Put(S9, text);
        Put(S10, u"шт");
    } else if (name == u"TRMGost") {
        m_gost = text;
    } else if (name == u"TRMKod") {
        m_code = text;
    } else if (name == u"TRMParam") {
        m_param = text;
    }
    return kSpcExportOk;
}

// The reference rows close the record's line themselves: no empty row follows them.
INT CExportSpcDbf::NextLine() {
    if (!m_gost.IsEmpty() && !m_code.IsEmpty()) {
        WriteReferenceRows();
        return m_count;
    }
    return CloseRow();
}

void CExportSpcDbf::WriteReferenceRows() {
    CloseRow();
    static constexpr const char16_t* kReference[2][2] = {{u"TRM_GOST", u"Гост программы Tormeld"},
                                                         {u"TRM_KOD", u"Код геометрии Tormeld"}};
    const TrmStringW values[2] = {m_gost, m_code};
    for (INT i = 0; i < 2; ++i) {
        Put(S1, u"PAR");
        Put(S2, m_documentKind);
        Put(S6, kReference[i][0]);
        Put(S7, kReference[i][1]);
        Put(S9, values[i]);
        Put(S16, u"Tormeld");
        CloseRow();
    }
    ForgetReferences();
}

void CExportSpcDbf::AddExecutionCount(INT execution, double count) {
    if (RowStarted())
        CloseRow();
    TrmStringW suffix(u"--");
    if (execution > 0)
        suffix.Format(u"-%02i", execution);
    TrmStringW text(u"Основное исполнение");
    if (execution > 0) {
        text = u"Исполнение ";
        text += suffix.GetString();
    }
    // Written as the Simple type writes a count, never cut to a whole number; no count is blank.
    TrmStringW number;
    if (count > 0)
        number = GeneralNumberText(count, 15);
    Put(S1, u"ISP");
    Put(S6, suffix);
    Put(S7, text);
    Put(S9, number);
    CloseRow();
}

INT CExportSpcDbf::GetLinePosition(INT* line, INT* lastLine) {
    *line = m_count;
    *lastLine = kReportedLastLine;
    return kSpcExportOk;
}

// Rows are asked for in order: a row past the block sends the block's finished rows to the file.
BYTE* CExportSpcDbf::RowAt(INT index) {
    if (!m_block)
        m_block = std::make_unique_for_overwrite<BYTE[]>(static_cast<size_t>(kDbfRowsPerBlock) * kRecordLength);
    if (index >= m_blockFirst + kDbfRowsPerBlock)
        FlushRows(index);
    return m_block.get() + static_cast<size_t>(index - m_blockFirst) * kRecordLength;
}

// Rows up to `end` (exclusive) that were never started are lines closed without values: blank.
// A started row has a blank deletion mark and zero fields until they are written.
void CExportSpcDbf::MaterializeRows(INT end, bool startLast) {
    for (; m_materialized < end; ++m_materialized) {
        BYTE* row = RowAt(m_materialized);
        const bool started = startLast && m_materialized == end - 1;
        row[0] = ' ';
        std::memset(row + 1, started ? 0 : ' ', kDbfRowSize);
    }
}

BYTE* CExportSpcDbf::CurrentRow() {
    if (!RowStarted())
        MaterializeRows(m_count + 1, true);
    return RowAt(m_count) + 1;
}

bool CExportSpcDbf::RowStarted() const {
    return m_materialized > m_count;
}

INT CExportSpcDbf::CloseRow() {
    NameRowLosses();
    return ++m_count;
}

// The row is named by its name (a record's Name, the drawing's name, a title field's value),
// else its designation or mark, else its position.
void CExportSpcDbf::NoteLosses(INT field, std::u16string_view text) {
    if (field == S5 || field == S6 || field == S7)
        m_rowNames[field - S5] = TrmStringW(std::u16string(text).c_str());
    // A line break between the fields keeps a character of one from pairing with the next's.
    m_rowTexts.append(text);
    m_rowTexts += u'\n';
}

// A row that lost characters is named once, with them; the same line of a later document of
// the run is not named again.
void CExportSpcDbf::NameRowLosses() {
    const std::u16string lost = CharactersLost(m_rowTexts, DbfKeeps);
    TrmStringW name;
    for (INT i = 2; i >= 0 && name.IsEmpty(); --i)
        name = m_rowNames[i];
    m_rowTexts.clear();
    for (TrmStringW& rowName : m_rowNames)
        rowName.Empty();
    if (lost.empty())
        return;
    TrmStringW line;
    line.Format(LoadModuleString(IDS_DBF_ROW_LOSES).GetString(), name.GetString(), lost.c_str());
    if (m_lossLinesSeen.insert(std::u16string(line.GetString())).second)
        m_lossLines.push_back(line);
}

TrmStringW CExportSpcDbf::Losses() const {
    TrmStringW lines;
    const INT count = static_cast<INT>(m_lossLines.size());
    for (INT i = 0; i < count && i < kLossLinesShown; ++i)
        lines += m_lossLines[static_cast<size_t>(i)];
    if (count > kLossLinesShown) {
        TrmStringW more;
        more.Format(LoadModuleString(IDS_DBF_MORE_LOSSES).GetString(), count - kLossLinesShown);
        lines += more;
    }
    return lines;
}

// Blank-padded and cut at the field's width in bytes of the OEM page.
void CExportSpcDbf::Put(INT field, LPCWSTR text) {
    BYTE* at = CurrentRow() + kFieldOffset[field];
    const INT width = kFieldLength[field];
    std::memset(at, ' ', static_cast<size_t>(width));
    const std::u16string_view value = text ? trm::View(text) : std::u16string_view();
    NoteLosses(field, value);
    const std::string bytes = OemBytes(value);
    const size_t length = std::min(bytes.size(), std::min(static_cast<size_t>(width), std::strlen(bytes.c_str())));
    std::memcpy(at, bytes.data(), length);
}

void CExportSpcDbf::ForgetReferences() {
    m_gost.Empty();
    m_code.Empty();
    m_param.Empty();
}
