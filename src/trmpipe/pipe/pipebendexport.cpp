// The bending-data export: the dialog's choice, the table in one of its two formats, and the
// two destinations, a workbook and a UTF-16 text file in the temporary folder, which the shell
// then opens.
#include <cmath>

#include "pipebenddlg.h"
#include "pipebending.h"
#include "pipedialogs.h"
#include "pipetools.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "win/files.h"
#include "win/shell.h"

namespace {

// Turns the pipe's path into a bending table and hands it to the shell as a file.
// ExportBendingData runs the dialog, fills a BendTable with the path, its straights and the sum,
// moves the points into the chosen system and picks a writer. WriteWorkbook sends the rows through
// MsdbTable, and WriteTextFile formats the same content as text, so a change to the table has to
// be made in both. ExportBendingDataSaid wraps this and tells the user of a failure.
constexpr DWORD kTempPathLength = 512;

enum BendSystem : INT { kSystemGlobal, kSystemStart, kSystemEnd };

// What is written: the rows of the chosen format and the totals below them.
struct BendTable {
    bool points = true;
    INT system = kSystemGlobal;
    // Needed in both formats: the radius column and the point count come from it even when the
    // rows are straights.
    TrmArray<TmPathPointM1> path;
    TrmArray<BendStraight> straights;
    double sum = 0.0;

    // The radius column of path point i.
    double Radius(INT i) const { return BendRadiusColumn(path.GetData()[i].radius); }
};

UINT SystemTextId(INT system) {
    return system == kSystemStart ? IDS_BMD_START_UCS : system == kSystemEnd ? IDS_BMD_END_UCS : IDS_BMD_WCS;
}

// The end system's Y axis is taken from its own X axis, so that the system is orthogonal
// whatever the start direction.
TmGeMatrix3d ToLocalSystem(const CManipulationTools& tools, INT system) {
    const bool start = system == kSystemStart;
    const TmGePoint3d origin = start ? tools.m_pObject->origin : tools.m_Ends.endPoint;
    const TmGeVector3d x = (start ? tools.m_Ends.startDir : tools.m_Ends.endDir).normal();
    const TmGeVector3d y = x.perpVector();
    const TmGeVector3d z = x.crossProduct(y);
    // Maps the local axes onto the world axes. With the origin at (100, 0, 0) and x along (0, 1,
    // 0), the point (100, 50, 0) becomes (50, 0, 0), that is 50 along the pipe's direction.
    return TmGeMatrix3d::alignCoordSys(origin, x, y, z, TmGePoint3d(0, 0, 0), TmGeVector3d(1, 0, 0),
                                       TmGeVector3d(0, 1, 0), TmGeVector3d(0, 0, 1));
}

void ToLocalPoints(const CManipulationTools& tools, BendTable& table) {
    // Straights carry lengths and angles but no coordinates, and global points are already in
    // their system.
    if (!table.points || table.system == kSystemGlobal)
        return;
    const TmGeMatrix3d matrix = ToLocalSystem(tools, table.system);
    TmPathPointM1* p = table.path.GetData();
    for (INT i = 0; i < table.path.GetSize(); ++i) {
        TmGePoint3d point(p[i].x, p[i].y, p[i].z);
        point.transformBy(matrix);
        p[i].x = point.x, p[i].y = point.y, p[i].z = point.z;
    }
    // Seen from its end the pipe is numbered backwards, so the last point becomes number 1; each
    // entry takes its radius along.
    if (table.system == kSystemEnd)
        table.path.Reverse();
}

// The temporary folder in its long form and a fresh name there with `extension`.
HRESULT TemporaryFile(TrmStringW& folder, TrmStringW& file, LPCWSTR extension) {
    WCHAR shortFolder[kTempPathLength + 1] = {};
    WCHAR longFolder[kTempPathLength + 1] = {};
    WCHAR name[MAX_PATH] = {};
    if (!GetTempPathW(kTempPathLength, shortFolder) || !GetLongPathNameW(shortFolder, longFolder, kTempPathLength) ||
        !GetTempFileNameW(longFolder, u"BMD", 0, name))
        return E_FAIL;
    // GetTempFileNameW with 0 has created an empty file to reserve a free name; only the name is
    // wanted.
    DeleteFileW(name);
    std::u16string path(name);
    // Searching from the back finds the file's ending and not a .tmp inside a folder name:
    // BMD1A.tmp becomes BMD1A.txt. A file already under the new name is replaced by the writers.
    const std::size_t dot = path.rfind(u".tmp");
    if (dot != std::u16string::npos)
        path.replace(dot, 4, extension);
    folder = longFolder;
    file = path.c_str();
    return S_OK;
}

void OpenWithShell(HWND parent, const TrmStringW& file, const TrmStringW& folder) {
    // The result is not looked at: the file is written by now, so the export counts as done even
    // if no program opens it.
    ShellExecuteW(parent, u"open", file, nullptr, folder, SW_SHOW);
}

}  // namespace

namespace {

// The text of a number in the table: whole numbers "%d", values "%.3lf".
TrmStringW Number(double value) {
    TrmStringW text;
    text.Format(u"%.3lf", value);
    return text;
}

TrmStringW Count(INT value) {
    TrmStringW text;
    text.Format(u"%d", value);
    return text;
}

TrmArray<TrmStringW> Row(std::initializer_list<TrmStringW> values) {
    TrmArray<TrmStringW> row;
    for (const TrmStringW& value : values)
        row.Add(value);
    return row;
}

// The rows of the table, in either format: number, four values.
TrmArray<TrmArray<TrmStringW>> DataRows(const BendTable& table) {
    TrmArray<TrmArray<TrmStringW>> rows;
    if (table.points) {
        const TmPathPointM1* p = table.path.GetData();
        for (INT i = 0; i < table.path.GetSize(); ++i)
            rows.Add(Row({Count(i + 1), Number(p[i].x), Number(p[i].y), Number(p[i].z),
                          Number(table.Radius(i))}));
        return rows;
    }
    const BendStraight* s = table.straights.GetData();
    // Straight k shows the radius of path point k, so the straights and the path must run in the
    // same order.
    for (INT k = 0; k < table.straights.GetSize(); ++k)
        rows.Add(Row({Count(k + 1), Number(s[k].length), Number(s[k].planeRotation), Number(s[k].bendAngle),
                      Number(table.Radius(k))}));
    return rows;
}

TrmArray<TrmArray<TrmStringW>> FooterRows(const BendTable& table) {
    TrmArray<TrmArray<TrmStringW>> rows;
    // An empty row, which InsertRow turns into a line of spaces between the data and the totals.
    // The rows below it fill two of the five columns and are padded in the same way.
    rows.Add(Row({}));
    if (table.points) {
        rows.Add(Row({ResString(IDS_BMD_FORMAT), ResString(SystemTextId(table.system))}));
        rows.Add(Row({ResString(IDS_BMD_LENGTH_UNIT), u"mm"}));
    } else {
        rows.Add(Row({ResString(IDS_BMD_FORMAT), ResString(IDS_BMD_STRAIGHTS_FORMAT)}));
        rows.Add(Row({ResString(IDS_BMD_LENGTH_UNIT), u"mm"}));
        rows.Add(Row({ResString(IDS_BMD_ANGLE_UNIT), ResString(IDS_BMD_DEGREE)}));
    }
    const INT count = table.path.GetSize();
    rows.Add(Row({ResString(IDS_BMD_POINT_COUNT), Count(count)}));
    rows.Add(Row({ResString(IDS_BMD_STRAIGHT_COUNT), Count(count - 1)}));
    rows.Add(Row({ResString(IDS_BMD_END_TO_END), Number(table.sum)}));
    return rows;
}

// Both formats have five columns, in the order in which DataRows lays out its cells; InsertRow
// refuses a row with more cells than there are names.
TrmArray<TrmStringW> ColumnNames(const BendTable& table) {
    if (table.points)
        return Row({ResString(IDS_BMD_POINT), u"X", u"Y", u"Z", ResString(IDS_BMD_RADIUS)});
    return Row({ResString(IDS_BMD_POINT), ResString(IDS_BMD_LENGTH), ResString(IDS_BMD_ANGLE_ROFBP), ResString(IDS_BMD_ANGLE_RINBP),
                ResString(IDS_BMD_RADIUS)});
}

HRESULT InsertRows(MsdbTable& writer, const TrmArray<TrmArray<TrmStringW>>& rows) {
    for (INT i = 0; i < rows.GetSize(); ++i) {
        const HRESULT inserted = writer.InsertRow(rows.GetData()[i]);
        if (FAILED(inserted))
            return inserted;
    }
    return S_OK;
}

HRESULT FillWorkbook(MsdbTable& writer, const BendTable& table, const TrmStringW& file) {
    // Open asks the driver to create the workbook, so a file left under that name has to go first.
    DeleteFileW(file);
    HRESULT result = writer.Open(file);
    if (SUCCEEDED(result))
        result = writer.CreateTable(ResString(IDS_BMD_TITLE), ColumnNames(table));
    if (SUCCEEDED(result))
        result = writer.InsertRow(Row({}));
    if (SUCCEEDED(result))
        result = InsertRows(writer, DataRows(table));
    if (SUCCEEDED(result))
        result = InsertRows(writer, FooterRows(table));
    return result;
}

// A failed workbook is not left half written. Without the driver the user has been told so,
// and the answer is "nothing exported" (1), so that no second message follows.
HRESULT WriteWorkbook(HWND parent, const BendTable& table, const TrmStringW& folder, const TrmStringW& file) {
    MsdbTable writer;
    TrmStringW driver;
    // Open makes the same search and shows the message; here the answer only decides between an
    // error and S_FALSE at the end.
    const bool hasDriver = FindExcelDriver(driver);
    HRESULT result = FillWorkbook(writer, table, file);
    if (FAILED(result))
        TrmTraceW(u"ERRBREAK : ", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
    // Closed before the file is deleted or opened, as the connection would still be using it. A
    // failure to close counts only when nothing failed earlier.
    const HRESULT closed = writer.Close();
    if (SUCCEEDED(result))
        result = closed;
    if (FAILED(result)) {
        DeleteFileW(file);
        return hasDriver ? result : S_FALSE;
    }
    OpenWithShell(parent, file, folder);
    return S_OK;
}

// The arguments must match the pattern in type and order, so strings are passed as GetString()
// pointers and not as TrmStringW objects.
void AppendFormat(TrmStringW& text, LPCWSTR pattern, ...) {
    va_list args;
    va_start(args, pattern);
    TrmStringW line;
    line.FormatV(pattern, args);
    va_end(args);
    text += line;
}

// Takes one INT and four doubles. A value of 12.5 is printed as 12.500 after six spaces, which
// keeps the columns in line for numbers of up to twelve characters.
constexpr LPCWSTR kTextRow = u"  %d\t%12.3lf\t%12.3lf\t%12.3lf\t%12.3lf\r\n";

TrmStringW BuildText(const BendTable& table) {
    TrmStringW text = ResString(IDS_BMD_TITLE);
    text += u"\r\n\r\n";
    if (table.points) {
        AppendFormat(text, u"%s = %s\r\n", ResString(IDS_BMD_FORMAT).GetString(), ResString(SystemTextId(table.system)).GetString());
        AppendFormat(text, u"%s = mm\r\n\r\n", ResString(IDS_BMD_LENGTH_UNIT).GetString());
        AppendFormat(text, u"%s%12s%16s%16s%20s\r\n\r\n", ResString(IDS_BMD_POINT).GetString(), u"X", u"Y", u"Z",
                     ResString(IDS_BMD_RADIUS).GetString());
        const TmPathPointM1* p = table.path.GetData();
        for (INT i = 0; i < table.path.GetSize(); ++i)
            AppendFormat(text, kTextRow, i + 1, p[i].x, p[i].y, p[i].z, table.Radius(i));
    } else {
        AppendFormat(text, u"%s = %s\r\n", ResString(IDS_BMD_FORMAT).GetString(), ResString(IDS_BMD_STRAIGHTS_FORMAT).GetString());
        AppendFormat(text, u"%s = mm\r\n", ResString(IDS_BMD_LENGTH_UNIT).GetString());
        AppendFormat(text, u"%s = %s\r\n\r\n", ResString(IDS_BMD_ANGLE_UNIT).GetString(), ResString(IDS_BMD_DEGREE).GetString());
        AppendFormat(text, u"%s%12s%20s%16s%16s\r\n\r\n", ResString(IDS_BMD_POINT).GetString(), ResString(IDS_BMD_LENGTH).GetString(),
                     ResString(IDS_BMD_ANGLE_ROFBP).GetString(), ResString(IDS_BMD_ANGLE_RINBP).GetString(),
                     ResString(IDS_BMD_RADIUS).GetString());
        const BendStraight* s = table.straights.GetData();
        for (INT k = 0; k < table.straights.GetSize(); ++k)
            AppendFormat(text, kTextRow, k + 1, s[k].length, s[k].planeRotation, s[k].bendAngle,
                         table.Radius(k));
    }
    const INT count = table.path.GetSize();
    AppendFormat(text, u"\r\n%s = %d\r\n", ResString(IDS_BMD_POINT_COUNT).GetString(), count);
    AppendFormat(text, u"%s = %d\r\n", ResString(IDS_BMD_STRAIGHT_COUNT).GetString(), count - 1);
    AppendFormat(text, u"%s = %.3lf\r\n", ResString(IDS_BMD_END_TO_END).GetString(), table.sum);
    return text;
}

// UTF-16 little-endian, two bytes a character, no byte-order mark.
HRESULT WriteTextFile(HWND parent, const BendTable& table, const TrmStringW& folder, const TrmStringW& file) {
    const TrmStringW text = BuildText(table);
    std::string bytes;
    // The letter A, 0x0041, goes out as the bytes 41 00. A character outside the basic plane is
    // two units and goes out as two such pairs.
    for (const WCHAR* c = text.GetString(); *c; ++c) {
        bytes += static_cast<char>(*c & 0xFF);
        bytes += static_cast<char>(*c >> 8);
    }
    const HANDLE handle = CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        TrmTraceW(u"Writing ExportMachineData file FAILED !", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
        return E_FAIL;
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // Closed before the shell opens the file, so that the write handle does not keep another
    // program from opening it.
    CloseHandle(handle);
    if (!ok || written != bytes.size())
        return E_FAIL;
    OpenWithShell(parent, file, folder);
    return S_OK;
}

// The dialog goes back to the caller, who reads its members after the window is gone and must then
// delete it. The resource scope lasts until DoModal has returned.
INT_PTR RunExportDialog(HWND parent, CExportBendindDataDialog*& dialog) {
    PipeResourceScope resources;
    dialog = new CExportBendindDataDialog(CWnd::FromHandle(parent));
    return dialog->DoModal();
}

}  // namespace

// Returns S_OK when the file was written and S_FALSE when the user cancelled or the Excel driver
// is missing. E_ACCESSDENIED marks a refusal already shown to the user; other failure codes from
// the file steps are still to be reported.
HRESULT CManipulationTools::ExportBendingData(HWND parent, INT) {
    // The pipe's bends are built around half its diameter: a diameter no pipe can have gives no
    // table a machine can be given. The person is told so, and nothing is written (a refusal, so
    // that no second message follows).
    if (const TrmStringW fault = DiameterFault(*this); !fault.IsEmpty()) {
        gpTmContext->showMessage(fault);
        return E_ACCESSDENIED;
    }
    CExportBendindDataDialog* dialog = nullptr;
    const INT_PTR answer = RunExportDialog(parent, dialog);
    BendTable table;
    table.points = dialog->m_FormatPoints != 0;
    table.system = dialog->m_SystemStart ? kSystemStart : dialog->m_SystemEnd ? kSystemEnd : kSystemGlobal;
    const bool toExcel = dialog->m_ToExcel != 0;
    delete dialog;
    if (answer != IDOK)
        return S_FALSE;
    table.path = m_PathM1;
    // Comes before ToLocalPoints, which may move and reverse the points: the straights and the sum
    // are taken from the path in its stored order.
    BuildBendStraights(table.path, table.straights, table.sum);
    ToLocalPoints(*this, table);
    TrmStringW folder, file;
    if (FAILED(TemporaryFile(folder, file, toExcel ? u".xlsx" : u".txt")))
        return E_FAIL;
    return toExcel ? WriteWorkbook(parent, table, folder, file) : WriteTextFile(parent, table, folder, file);
}

HRESULT CManipulationTools::ExportBendingDataSaid(HWND parent) {
    const HRESULT result = ExportBendingData(parent, 0);
    // S_FALSE passes as a success, so cancelling brings no message; E_ACCESSDENIED means that the
    // user has already been told.
    if (!FAILED(result) || result == E_ACCESSDENIED)
        return result;
    gpTmContext->showMessage(ResString(IDS_BMD_FAILED));
    // The same code as a refusal, so that a caller can tell that the message has been shown.
    return E_ACCESSDENIED;
}
