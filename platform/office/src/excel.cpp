// Excel automation: the application and its server object, workbooks, worksheets, and the
// writing of workbooks when they are saved or Excel is made visible. Ranges are in
// excelrange.cpp.
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <unordered_set>

#include "comobject.h"
#include "excelstate.h"
#include "office/office.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/resource.h"
#include "win/shell.h"
#include "win/text.h"
#include "servers.h"

namespace trm::office {
namespace {

// The server object behind the ProgID; the typed classes reach its state through this.
struct IExcelServer : IDispatch {
    static constexpr IID iid{0x00000020, 0x0F0C, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
    // Shared ownership lets the state outlive the server object, which CreateDispatch releases as
    // soon as it has taken the state.
    virtual std::shared_ptr<ExcelState> State() = 0;

protected:
    ~IExcelServer() = default;
};

// Each server object makes a state of its own, so two applications started separately share no
// books, counters or settings.
class ExcelServer final : public ComObject<IExcelServer> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return Answer(iid == IID_IUnknown || iid == IExcelServer::iid, object);
    }
    std::shared_ptr<ExcelState> State() override { return m_state; }

private:
    std::shared_ptr<ExcelState> m_state = std::make_shared<ExcelState>();
};

void Log(const std::u16string& text) {
    LogEvent(u"excel", text);
}

// Drops the folder and the last extension only: "/forms/Pipe.v2.xlt" gives "Pipe.v2".
std::u16string BaseName(const std::string& path) {
    return FromUtf8(std::filesystem::path(path).stem().string());
}

// The name without the " (n)" that an earlier copy added.
std::u16string CopiedFrom(const std::u16string& name) {
    // "Form (12)" has its bracket part at 4 and digits up to the closing bracket, so it gives
    // "Form". "Form ()" is shorter than 4 + 4 and "Form (a)" has no number, so both stay whole.
    // Only the last such ending goes: "Plan (3) (2)" gives "Plan (3)".
    const std::size_t open = name.rfind(u" (");
    if (open == std::u16string::npos || name.size() < open + 4 || name.back() != u')')
        return name;
    for (std::size_t i = open + 2; i + 1 < name.size(); ++i) {
        if (name[i] < u'0' || name[i] > u'9')
            return name;
    }
    return name.substr(0, open);
}

// A name of no sheet of the book: "<name> (2)", "<name> (3)", ...; a copy of a copy counts on
// from the first name, as Excel does, so that names stay short however many copies are made.
std::u16string CopyName(const Workbook& book, const std::u16string& name) {
    // With "Form" and "Form (2)" in the book, a copy of either starts from the base "Form", finds
    // "Form (2)" taken and becomes "Form (3)".
    const std::u16string base = CopiedFrom(name);
    // The names are looked up once: a long export copies its form hundreds of times.
    std::unordered_set<std::u16string_view> taken;
    for (const auto& sheet : book.sheets)
        taken.insert(sheet->name);
    for (int number = 2;; ++number) {
        std::u16string candidate = base + u" (" + FromUtf8(std::to_string(number)) + u")";
        if (!taken.count(candidate))
            return candidate;
    }
}

// Finds the sheet by identity, not by name, since names can change. A Worksheet keeps its sheet
// alive after Delete, so this search is what tells that the sheet has left the book.
std::size_t SheetIndex(const BookState& book, const Sheet* sheet) {
    const auto found = std::find_if(book.model.sheets.begin(), book.model.sheets.end(),
                                    [&](const auto& entry) { return entry.get() == sheet; });
    if (found == book.model.sheets.end())
        RaiseExcelError(trm::office::OfficeText(IDS_XL_SHEET_DELETED));
    return static_cast<std::size_t>(found - book.model.sheets.begin());
}

// The check in front of each use of a Workbook or Worksheets object: an object without a book
// raises an Excel error instead of following a null pointer.
BookState& Book(const std::shared_ptr<BookState>& book) {
    if (!book)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_NOT_CONNECTED));
    return *book;
}

std::shared_ptr<BookState> NewBook(ExcelState& excel, const std::shared_ptr<ExcelState>& owner) {
    auto book = std::make_shared<BookState>();
    // The book refers back to the application weakly. The application owns its books, so a strong
    // reference here would keep both alive for ever.
    book->excel = owner;
    excel.books.push_back(book);
    return book;
}

// Whether the user agrees to lose a sheet's data; asked only while alerts are on.
bool ConfirmDelete(const BookState& book, const Sheet& sheet) {
    // When the application's state is gone there is no alert setting left to read, and the sheet
    // is deleted without a question.
    const auto excel = book.excel.lock();
    if (!excel || !excel->displayAlerts)
        return true;
    const std::u16string text = trm::office::OfficeText(IDS_XL_DELETE_SHEET, {sheet.name});
    return ShowMessageBox(nullptr, text, u"Excel", MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

// Whether the book may be written to `path`: asked when a file is there already (an earlier
// export of the same name, or another file of the person's), as Excel asks before it replaces a
// file, naming it by the path the person finds it under; the answer No keeps the file.
bool ConfirmReplace(const std::string& path) {
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored))
        return true;
    const std::u16string text = trm::office::OfficeText(IDS_XL_REPLACE_FILE, {FromUtf8(path)});
    // The question does not depend on displayAlerts, unlike the one in ConfirmDelete. Any answer
    // but Yes keeps the file.
    return ShowMessageBox(nullptr, text, u"Excel", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// "Book1" becomes Book1.xlsx in the documents folder; a name with a folder or an extension of its
// own keeps it.
std::string DocumentPath(const std::u16string& name) {
    std::filesystem::path path(ToPosixPath(name));
    if (!path.has_parent_path())
        path = std::filesystem::path(DocumentsFolder()) / path;
    if (!path.has_extension())
        path += ".xlsx";
    return path.string();
}

}  // namespace

// Does not return: it throws. Callers rely on this and go on as if the condition they checked
// held.
void RaiseExcelError(const std::u16string& description) {
    AfxThrowOleDispatchException(DISP_E_EXCEPTION, u"Excel", description.c_str());
}

// An argument left out arrives either as an empty VARIANT or as the error code that automation
// uses for a missing optional parameter.
bool IsOmitted(const VARIANT& value) {
    return value.vt == VT_EMPTY || (value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND);
}

// Writes without asking about a file already there; a caller that wants the question calls
// ConfirmReplace first. The log entry is made only after a successful write.
void SaveBook(const BookState& book, const std::string& path) {
    std::u16string reason;
    if (!WriteWorkbook(book.model, path, reason))
        RaiseExcelError(reason);
    Log(u"saved " + FromUtf8(path));
}

HRESULT CreateExcelApplication(REFIID iid, void** object) {
    auto* server = new ExcelServer();
    // The reference from creation is dropped after QueryInterface has added the caller's, so an
    // unknown interface leaves no object behind.
    const HRESULT hr = server->QueryInterface(iid, object);
    server->Release();
    return hr;
}

}  // namespace trm::office

namespace Excel {

using namespace trm::office;

// ---- Application ----

BOOL Application::CreateDispatch(const WCHAR* progId) {
    // The earlier state is let go first, so after a failed start the application counts as not
    // started and State raises, rather than going on with the old books.
    m_excel.reset();
    CLSID clsid{};
    IExcelServer* server = nullptr;
    if (FAILED(CLSIDFromProgID(progId, &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IExcelServer::iid, reinterpret_cast<void**>(&server))))
        return FALSE;
    m_excel = server->State();
    server->Release();
    return TRUE;
}

void Application::ReleaseDispatch() {
    // Saves nothing. A book lives on only while a Workbook, Worksheet or other holder still shares
    // it.
    m_excel.reset();
}

ExcelState& Application::State() const {
    if (!m_excel)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_NOT_STARTED));
    return *m_excel;
}

Workbooks Application::GetWorkbooks() const {
    // Called for its check alone: without a started application it raises here.
    State();
    return Workbooks(m_excel);
}

Workbook Application::GetActiveWorkbook() const {
    // With no book open this is an empty Workbook, whose methods raise when they are used.
    return Workbook(State().active);
}

Worksheet Application::GetActiveSheet() const {
    const auto& book = State().active;
    return book ? Worksheet(book, book->active) : Worksheet();
}

BOOL Application::GetDisplayAlerts() const {
    return State().displayAlerts;
}

void Application::SetDisplayAlerts(BOOL on) {
    State().displayAlerts = on != FALSE;
}

BOOL Application::GetVisible() const {
    return State().visible;
}

// Each call with TRUE writes all the books again, even when Excel was visible before. An error in
// SaveBook leaves the loop, so later books are neither written nor opened, while the visible flag
// stays set.
void Application::SetVisible(BOOL on) {
    ExcelState& excel = State();
    excel.visible = on != FALSE;
    Log(excel.visible ? u"visible" : u"hidden");
    if (!excel.visible)
        return;
    // Excel shows the books: here they are written and handed to the system to open.
    for (const auto& book : excel.books) {
        const std::string path = DocumentPath(book->model.name);
        // A file the person wants to keep is not opened either; the loop goes on with the next
        // book.
        if (!ConfirmReplace(path)) {
            Log(u"kept " + trm::FromUtf8(path));
            continue;
        }
        SaveBook(*book, path);
        ShellExecuteW(nullptr, u"open", trm::ToWindowsPath(path).c_str(), nullptr, nullptr, SW_SHOW);
    }
}

// ---- Workbooks, Workbook ----

LONG Workbooks::GetCount() const {
    // Answers 0 without an application, where Add raises.
    return m_excel ? static_cast<LONG>(m_excel->books.size()) : 0;
}

Workbook Workbooks::Add(const VARIANT& templatePath) {
    if (!m_excel)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_NOT_STARTED));
    ExcelState& excel = *m_excel;
    // The qualified name is needed because plain Workbook means the automation class inside this
    // namespace.
    trm::office::Workbook model;
    if (IsOmitted(templatePath)) {
        model.name = trm::office::OfficeText(IDS_XL_BOOK) + trm::FromUtf8(std::to_string(++excel.untitled));
        model.sheets.push_back(std::make_shared<Sheet>());
        model.sheets.back()->name = trm::office::OfficeText(IDS_XL_FIRST_SHEET);
    } else {
        const std::string path = trm::ToPosixPath(ToText(templatePath));
        std::u16string reason;
        // The book is registered only after the template has been read, so a failed read leaves
        // the list of books and the active book as they were.
        if (!ReadWorkbook(path, model, reason))
            RaiseExcelError(reason);
        const std::u16string base = BaseName(path);
        // Each template name has its own counter, which starts at 0: the first book from
        // "Pipe.xlt" is "Pipe1", the second "Pipe2".
        model.name = base + trm::FromUtf8(std::to_string(++excel.fromTemplate[base]));
    }
    auto book = NewBook(excel, m_excel);
    book->model = std::move(model);
    // A book always needs an active sheet, so the model must hold at least one sheet by now;
    // Worksheet::Delete keeps to the same rule.
    book->active = book->model.sheets.front();
    excel.active = book;
    Log(u"Workbooks.Add " + book->model.name);
    return Workbook(book);
}

CString Workbook::GetName() const {
    return CString(Book(m_book).model.name);
}

Worksheets Workbook::GetWorksheets() const {
    Book(m_book);
    return Worksheets(m_book);
}

Worksheet Workbook::GetActiveSheet() const {
    return Worksheet(m_book, Book(m_book).active);
}

void Workbook::SaveAs(const VARIANT& fileName) {
    SaveBook(Book(m_book), DocumentPath(ToText(fileName)));
}

// ---- Worksheets, Worksheet ----

LONG Worksheets::GetCount() const {
    return static_cast<LONG>(Book(m_book).model.sheets.size());
}

Worksheet Worksheets::GetItem(const VARIANT& index) const {
    const auto& sheets = Book(m_book).model.sheets;
    // A text is always taken as a name, so "2" looks for a sheet called 2 and not for the second
    // one. The comparison is exact, upper and lower case included.
    if (index.vt == VT_BSTR) {
        const std::u16string name = ToText(index);
        for (const auto& sheet : sheets) {
            if (sheet->name == name)
                return Worksheet(m_book, sheet);
        }
        RaiseExcelError(trm::office::OfficeText(IDS_XL_NO_SHEET, {name}));
    }
    const LONG number = ToLong(index);
    // Sheets count from 1: with three sheets, 1 to 3 are accepted and 3 reads sheets[2].
    if (number < 1 || number > static_cast<LONG>(sheets.size()))
        RaiseExcelError(trm::office::OfficeText(IDS_XL_SHEET_NUMBER, {trm::FromUtf8(std::to_string(number))}));
    return Worksheet(m_book, sheets[static_cast<std::size_t>(number - 1)]);
}

CString Worksheet::GetName() const {
    // Raises for an empty Worksheet before m_sheet, which is null there, is read.
    Book(m_book);
    return CString(m_sheet->name);
}

void Worksheet::SetName(const CString& name) {
    Book(m_book);
    m_sheet->name = name.Str();
}

void Worksheet::Activate() {
    BookState& book = Book(m_book);
    // Only the check matters: activating a deleted sheet would leave the book with an active sheet
    // that is not in its list.
    SheetIndex(book, m_sheet.get());
    book.active = m_sheet;
}

void Worksheet::Copy(const Worksheet* before, const Worksheet* after) {
    BookState& book = Book(m_book);
    SheetIndex(book, m_sheet.get());
    const Worksheet* place = after ? after : before;
    // Exactly one of `before` and `after` must be given, and it must be a sheet of this same book.
    if (!place || (before && after) || place->m_book != m_book)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_COPY_OWN_BOOK));
    // The copy goes in front of position `at`. Next to the sheet at index 1, `before` gives 1 and
    // `after` gives 2.
    const std::size_t at = SheetIndex(book, place->m_sheet.get()) + (after ? 1 : 0);
    auto copy = std::make_shared<Sheet>(*m_sheet);
    copy->name = CopyName(book.model, m_sheet->name);
    book.model.sheets.insert(book.model.sheets.begin() + static_cast<std::ptrdiff_t>(at), copy);
    book.active = copy;
    Log(u"Copy " + m_sheet->name + u" to " + copy->name);
}

void Worksheet::Delete() {
    BookState& book = Book(m_book);
    const std::size_t index = SheetIndex(book, m_sheet.get());
    // Refused before the question is asked, so the person is not asked about a deletion that
    // cannot happen.
    if (book.model.sheets.size() == 1)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_KEEP_ONE_SHEET));
    if (!ConfirmDelete(book, *m_sheet))
        return;
    book.model.sheets.erase(book.model.sheets.begin() + static_cast<std::ptrdiff_t>(index));
    // The sheet that moves into the gap becomes active, or the last one when the end was removed.
    // Of A, B, C, deleting A activates B; deleting C gives min(2, 1) = 1, which is B again.
    if (book.active == m_sheet)
        book.active = book.model.sheets[std::min(index, book.model.sheets.size() - 1)];
    // The name can still be read because this Worksheet shares the sheet it has just taken out of
    // the book.
    Log(u"Delete " + m_sheet->name);
}

Range Worksheet::GetCells() const {
    return Range(m_book, m_sheet, 1, 1, kMaxRows, kMaxColumns);
}

}  // namespace Excel
