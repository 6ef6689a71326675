// Inside Excel automation: the state of one running instance and of its workbooks, shared by
// the typed classes, and the errors they raise.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "office/excel.h"
#include "workbook.h"

namespace trm::office {

struct ExcelState;

struct BookState {
    Workbook model;
    std::shared_ptr<Sheet> active;
    std::weak_ptr<ExcelState> excel;
};

struct ExcelState {
    std::vector<std::shared_ptr<BookState>> books;
    std::shared_ptr<BookState> active;
    bool displayAlerts = true;
    bool visible = false;
    int untitled = 0;                          // "Book<n>" numbers given
    std::map<std::u16string, int> fromTemplate;  // copies made of each template
};

// Raises the failure as Excel does, as a COleDispatchException with the source "Excel".
[[noreturn]] void RaiseExcelError(const std::u16string& description);

// A property value as a kind, or a raised type mismatch.
LONG ToLong(const VARIANT& value);
double ToDouble(const VARIANT& value);
std::u16string ToText(const VARIANT& value);
// An argument left out: VT_ERROR (DISP_E_PARAMNOTFOUND) or VT_EMPTY.
bool IsOmitted(const VARIANT& value);

// Writes the workbook to a POSIX path, or raises.
void SaveBook(const BookState& book, const std::string& path);

HRESULT CreateExcelApplication(REFIID iid, void** object);

}  // namespace trm::office
