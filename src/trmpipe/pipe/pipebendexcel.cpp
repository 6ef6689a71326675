// The workbook writer of the bending-data export: one table of a new workbook made through the
// module's ADO connection and the Excel ODBC driver, and the search for that driver.
#include <string>

#include "office/ado.h"
#include "office/odbcinst.h"
#include "pipebending.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/notificator.h"
#include "tmtyp/settings.h"

// The connection of the export, shared by every writer of the module.
ADODB::_ConnectionPtr gBendExportConnection;

namespace {

// Writes a table into a new Excel workbook with SQL statements sent through ADO. The calls must
// come in order: Open starts COM and connects, CreateTable makes the headings and remembers the
// columns, InsertRow uses them for its rows, and Close, which the destructor also runs, undoes
// Open. The connection is one global pointer that Open replaces and Close releases, so one
// MsdbTable can be open at a time. Errors thrown by ADO are traced and returned as HRESULTs.
constexpr WORD kDriverListLength = 4002;
constexpr LPCWSTR kExcelDriverName = u"Microsoft Excel Driver (*.xls)";

void TraceAdoError(const _com_error& error) {
    TrmStringW line;
    line.Format(u"Error code = %08lx", static_cast<DWORD>(error.Error()));
    TrmTraceW(line, kTrmKindError, kTrmColourError, __FILE__, __LINE__);
    line.Format(u"Code  meaning = %s", error.ErrorMessage());
    TrmTraceW(line, kTrmKindError, kTrmColourError, __FILE__, __LINE__);
    line.Format(u"Source = %s", static_cast<LPCWSTR>(error.Source()));
    TrmTraceW(line, kTrmKindError, kTrmColourError, __FILE__, __LINE__);
    line.Format(u"Description = %s", static_cast<LPCWSTR>(error.Description()));
    TrmTraceW(line, kTrmKindError, kTrmColourError, __FILE__, __LINE__);
}

// A table or column name between double quotes, a quote in it doubled: names cannot be
// parameters.
std::u16string Identifier(const TrmStringW& name) {
    std::u16string out(1, u'"');
    // The name a"b becomes "a""b"; a null string gives an empty pair of quotes.
    for (const char16_t* c = name.GetString() ? name.GetString() : u""; *c; ++c) {
        out += *c;
        if (*c == u'"')
            out += u'"';
    }
    out += u'"';
    return out;
}

}  // namespace

bool FindExcelDriver(TrmStringW& name) {
    WCHAR drivers[kDriverListLength] = {};
    WORD used = 0;
    if (!SQLGetInstalledDriversW(drivers, kDriverListLength, &used))
        return false;
    // The list is a run of strings, each ended by a zero, with an empty string after the last; the
    // step is therefore the length plus one.
    for (const WCHAR* entry = drivers; *entry; entry += std::char_traits<char16_t>::length(entry) + 1) {
        if (std::u16string_view(entry).find(u"Excel") != std::u16string_view::npos) {
            name = entry;
            return true;
        }
    }
    return false;
}

TrmStringW BendExportUser() {
    TrmStringW user(u"Admin");
    // Admin stays the name when there is no context or no such section.
    if (ITmSettingsSection* section = gpTmContext ? gpTmContext->getSettingsSection(u"TRM_TRMPipe") : nullptr) {
        section->readString(u"BendExportUser", user);
        section->Release();
    }
    return user;
}

MsdbTable::~MsdbTable() {
    Close();
    columns.RemoveAll();
}

HRESULT MsdbTable::Open(LPCWSTR path) {
    CoInitialize(nullptr);
    // Set before the first early return, so that Close releases the pointer and ends COM even
    // after a failed Open.
    m_comStarted = true;
    const HRESULT created = gBendExportConnection.CreateInstance(u"ADODB.Connection");
    if (FAILED(created)) {
        TraceAdoError(_com_error(created));
        return created;
    }
    if (!gBendExportConnection)
        return E_FAIL;
    TrmStringW driver;
    // Asked before connecting, so that a missing driver gives the user a plain message instead of
    // an ADO error.
    if (!FindExcelDriver(driver)) {
        TrmStringW text;
        LoadResString(text, IDS_BMD_NO_DRIVER);
        if (gpTmNotificator)
            gpTmNotificator->notify(text, kNotifyError, 0, nullptr, 0);
        return E_FAIL;
    }
    // Both paths are quoted: a ';' in a folder name must not end the value.
    TrmStringW connection;
    connection.Format(u"DRIVER={%s};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"%s\";DBQ=\"%s\"",
                      kExcelDriverName, path, path);
    try {
        gBendExportConnection->Open(connection.GetString(), BendExportUser().GetString(), u"",
                                    ADODB::adConnectUnspecified);
    } catch (const _com_error& error) {
        TraceAdoError(error);
        TrmTraceW(u"ERRRET : ", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
        return error.Error();
    }
    connected = 1;
    return S_OK;
}

HRESULT MsdbTable::CreateTable(LPCWSTR name, const TrmArray<TrmStringW>& names) {
    if (!connected)
        return E_POINTER;
    if (!name || !*name || names.GetSize() == 0)
        return E_INVALIDARG;
    // Kept for InsertRow, which builds its column list from them and refuses more values than
    // columnCount.
    tableName = name;
    columns = names;
    columnCount = names.GetSize();
    // For a table T with the columns A and B this builds CREATE TABLE "T"("A" TEXT,"B" TEXT).
    // Every column is text, so numbers must be formatted before they come here.
    std::u16string statement = u"CREATE TABLE " + Identifier(tableName) + u"(";
    for (INT i = 0; i < columnCount; ++i)
        statement.append(i ? u"," : u"").append(Identifier(columns.GetData()[i])).append(u" TEXT");
    statement += u")";
    return Execute(statement.c_str());
}

HRESULT MsdbTable::InsertRow(const TrmArray<TrmStringW>& values) {
    if (!connected)
        return E_POINTER;
    if (values.GetSize() > columnCount)
        return E_INVALIDARG;
    std::u16string statement = u"INSERT INTO " + Identifier(tableName) + u"(";
    for (INT i = 0; i < columnCount; ++i)
        statement.append(i ? u"," : u"").append(Identifier(columns.GetData()[i]));
    statement += u") VALUES(";
    for (INT i = 0; i < columnCount; ++i)
        statement += i ? u",?" : u"?";
    statement += u")";
    // The values (part names, texts typed by the user) go as parameters, never into the text.
    try {
        ADODB::_CommandPtr command;
        if (FAILED(command.CreateInstance(u"ADODB.Command")))
            return E_FAIL;
        command->PutRefActiveConnection(gBendExportConnection);
        command->PutCommandText(statement.c_str());
        ADODB::ParametersPtr parameters = command->GetParameters();
        for (INT i = 0; i < columnCount; ++i) {
            // A short row is filled up with single spaces: two values in a table of five columns
            // give five placeholders and three blanks, and an empty row gives a blank line.
            const bool given = i < values.GetSize() && values.GetData()[i].GetLength() > 0;
            const _variant_t value(given ? values.GetData()[i].GetString() : u" ");
            // Placeholders are matched by position, so the parameters must be appended in the
            // order of the column list.
            parameters->Append(command->CreateParameter(u"", ADODB::adVarWChar, ADODB::adParamInput, 0, value));
        }
        command->Execute(nullptr, nullptr, ADODB::adCmdText);
    } catch (const _com_error& error) {
        TraceAdoError(error);
        return error.Error();
    }
    return S_OK;
}

HRESULT MsdbTable::Execute(const TrmStringW& statement) {
    try {
        gBendExportConnection->Execute(statement.GetString(), nullptr, ADODB::adCmdText);
    } catch (const _com_error& error) {
        TraceAdoError(error);
        return error.Error();
    }
    return S_OK;
}

HRESULT MsdbTable::Close() {
    // A second call, such as the destructor's after an explicit Close, ends here.
    if (!m_comStarted)
        return S_OK;
    HRESULT result = S_OK;
    if (connected && gBendExportConnection) {
        try {
            gBendExportConnection->Close();
        } catch (const _com_error& error) {
            TraceAdoError(error);
            result = error.Error();
        }
    }
    // Reached also when closing the connection failed. The pointer must be released before
    // CoUninitialize, because its COM object may not be called after that.
    connected = 0;
    gBendExportConnection.Release();
    CoUninitialize();
    m_comStarted = false;
    return result;
}
