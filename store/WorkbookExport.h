#pragma once

#include <string>

#include "store/SQLTools.h"

namespace qw {

// Exports of listings, shown as a worksheet: "1.htm" in the working
// directory (the template head of mb.htm, or the one compiled in, followed
// by the rows) and the same rows as a real workbook "1.xlsx", numbers as
// numbers.
constexpr const char* kExportTemplate = "mb.htm";
constexpr const char* kExportPage = "1.htm";
constexpr const char* kExportWorkbook = "1.xlsx";

// The worksheet head used when the working directory has no mb.htm: an HTML
// worksheet that defines the classes xl24, xl26, xl27 and xl28 and ends with
// an open table element.
const std::string& defaultExportTemplate();

// The table a listing query reads: the word after " FROM ", as written;
// empty when the text is no "SELECT ... FROM table" query of a plain table.
std::string exportTableName(const std::string& sql);

// Runs the listing query read-only on db and writes both files into dir:
// a numbered row per result row, titles and cell classes from the data
// dictionary of its table, every value escaped. False, and nothing written,
// when the query is not a listing of a table the dictionary describes.
bool exportToExcel(SQLTools& db, const std::string& sql, const std::string& dir);

}  // namespace qw
