// ADO's connection ("ADODB.Connection") as the Excel ODBC driver serves it: Open with the
// driver's connection string names the workbook (DBQ); Execute runs CREATE TABLE and INSERT
// statements, one at a time, in a private database; Close writes every table as a sheet of
// that workbook (the column names in its first row) and ends the connection.
//
// The workbook is an Office Open XML file, so its name takes the extension ".xlsx" (a name
// ending in ".xls" gets an "x"). No other statement is run: a query, a change of a table's
// rows or layout, ATTACH and PRAGMA are refused with the reason, as are several statements in
// one text. Errors answer DB_E_ERRORSINCOMMAND or E_FAIL with the source and description.
//
// A command ("ADODB.Command") runs one such statement on an open connection with its values
// as parameters: each "?" of the text takes the parameter appended in that place, bound as
// it is (a text whole, with its quotes, semicolons and nulls), never written into the text.
//
// Raw calls answer HRESULT; the wrappers beside them raise _com_error with the server's words.
#pragma once

#include "win/comdef.h"

namespace ADODB {

enum ObjectStateEnum : LONG { adStateClosed = 0, adStateOpen = 1 };
enum ConnectOptionEnum : LONG { adConnectUnspecified = -1, adAsyncConnect = 16 };
enum CommandTypeEnum : LONG { adCmdUnspecified = -1, adCmdText = 1 };
enum ExecuteOptionEnum : LONG { adExecuteNoRecords = 128 };
enum DataTypeEnum : LONG { adEmpty = 0, adInteger = 3, adDouble = 5, adVarWChar = 202 };
enum ParameterDirectionEnum : LONG { adParamInput = 1 };

// A statement's rows; CREATE TABLE and INSERT return none.
struct _Recordset : IDispatch {
    static constexpr IID iid{0x00000011, 0x0F0C, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

protected:
    ~_Recordset() = default;
};
using _RecordsetPtr = _com_ptr_t<_Recordset>;

struct _Connection : IDispatch {
    static constexpr IID iid{0x00000010, 0x0F0C, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

    virtual HRESULT raw_Open(BSTR connectionString, BSTR user, BSTR password, LONG options) = 0;
    // `recordsAffected` (may be null) receives the count as VT_I4; `result` is always null.
    virtual HRESULT raw_Execute(BSTR commandText, VARIANT* recordsAffected, LONG options, _Recordset** result) = 0;
    // Closing a closed connection fails with E_FAIL, as the driver does.
    virtual HRESULT raw_Close() = 0;
    virtual HRESULT get_State(LONG* state) = 0;

    HRESULT Open(const _bstr_t& connectionString, const _bstr_t& user, const _bstr_t& password, LONG options);
    _RecordsetPtr Execute(const _bstr_t& commandText, VARIANT* recordsAffected, LONG options);
    HRESULT Close();
    LONG GetState();

protected:
    ~_Connection() = default;
};
using _ConnectionPtr = _com_ptr_t<_Connection>;

// A value of a command: VT_BSTR, VT_I4, VT_R8, or VT_EMPTY / VT_NULL for no value.
struct _Parameter : IDispatch {
    static constexpr IID iid{0x0000050C, 0x0F0C, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

    virtual HRESULT get_Value(VARIANT* value) = 0;
    virtual HRESULT put_Value(VARIANT value) = 0;

protected:
    ~_Parameter() = default;
};
using _ParameterPtr = _com_ptr_t<_Parameter>;

// A command's parameters in the order of the placeholders they fill.
struct Parameters : IDispatch {
    static constexpr IID iid{0x0000050D, 0x0F0C, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

    // Takes a parameter this command made (E_INVALIDARG for any other object).
    virtual HRESULT raw_Append(IDispatch* object) = 0;
    virtual HRESULT get_Count(LONG* count) = 0;

    void Append(IDispatch* object);
    LONG GetCount();

protected:
    ~Parameters() = default;
};
using ParametersPtr = _com_ptr_t<Parameters>;

struct _Command : IDispatch {
    static constexpr IID iid{0x0000050E, 0x0F0C, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

    virtual HRESULT putref_ActiveConnection(_Connection* connection) = 0;
    virtual HRESULT put_CommandText(BSTR text) = 0;
    virtual HRESULT get_Parameters(Parameters** parameters) = 0;
    virtual HRESULT raw_CreateParameter(BSTR name, DataTypeEnum type, ParameterDirectionEnum direction, LONG size,
                                        VARIANT value, _Parameter** parameter) = 0;
    // Runs the text with the parameters appended; `parameters` (values of this call only) is
    // not offered and must be null or VT_EMPTY. `result` is always null.
    virtual HRESULT raw_Execute(VARIANT* recordsAffected, VARIANT* parameters, LONG options, _Recordset** result) = 0;

    void PutRefActiveConnection(_Connection* connection);
    void PutCommandText(const _bstr_t& text);
    ParametersPtr GetParameters();
    _ParameterPtr CreateParameter(const _bstr_t& name, DataTypeEnum type, ParameterDirectionEnum direction, LONG size,
                                  const _variant_t& value);
    _RecordsetPtr Execute(VARIANT* recordsAffected, VARIANT* parameters, LONG options);

protected:
    ~_Command() = default;
};
using _CommandPtr = _com_ptr_t<_Command>;

}  // namespace ADODB

#define DB_E_ERRORSINCOMMAND (static_cast<HRESULT>(0x80040E14))
