/*
 * Reads the first sheet of an .xlsx, .xls or .csv file row by row and hands each row to a visitor.
 * readWorkbook picks a reader by extension, and every reader passes its rows through one RowSink,
 * which stops on a comma in a cell, applies lineCells, skips blank rows and keeps the result that
 * is returned. The .csv reader checks for UTF-8 or converts GB18030 in chunks before parsing
 * quotes. The .xls reader uses freexl. The .xlsx reader first loads the workbook part, shared
 * strings and styles from the zip, then streams the sheet XML a batch of complete rows at a time.
 * sheetNumber and serialDate turn binary numbers and date serials into the text a sheet shows.
 */
#include "store/Workbook.h"

#include <freexl.h>
#include <iconv.h>
#include <zip.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "store/TextTools.h"

namespace qw {

namespace {

// ---- rows of any kind ------------------------------------------------------

// Applies the comma check and the line rules, then hands the row on.
class RowSink {
 public:
  // Holds only a reference to the visitor, so the visitor must outlive the sink, as it does in
  // readWorkbook.
  explicit RowSink(const RowVisitor& onRow) : onRow_(onRow) {}

  // False when reading should stop (a comma, or the visitor is done).
  bool take(long row, TextList& cells) {
    // The check runs on the raw cells before trimming, and the first comma found wins: a comma in
    // cells[2] of row 5 gives CommaInCell at row 5, column 3.
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (cells[c].find(',') != std::string::npos) {
        result_ = {WorkbookStatus::CommaInCell, row, static_cast<int>(c + 1)};
        return false;
      }
    }
    // A blank row is skipped but reading goes on; the visitor never sees it, yet it still counts
    // in the row numbers of later rows.
    if (!lineCells(cells)) return true;
    return onRow_(row, cells);
  }

  WorkbookResult result() const { return result_; }
  // Failures not tied to a cell carry row and column 0.
  void fail(WorkbookStatus status) { result_ = {status, 0, 0}; }

 private:
  const RowVisitor& onRow_;
  // Starts as Ok with row and column 0 and stays so unless fail or a comma changes it.
  WorkbookResult result_;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Lowers ASCII letters only, so "book.XLSX" gives ".xlsx"; a path without an extension gives an
// empty string, which no reader accepts.
std::string lowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

// ---- numbers and dates -------------------------------------------------------

std::string twoDigits(int value) {
  // Pads to two digits: 3 gives "03", 12 stays "12".
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
std::string civilDate(long days) {
  // Counts years from March, since mp 0 becomes month 3 and months 1 and 2 add one to the year, so
  // a leap day ends its year. Trace for 0: days 719468, era 4, dayOfEra 135080, yearOfEra 369,
  // dayOfYear 306, mp 10, giving day 1, month 1 and year 369 + 1600 + 1 = 1970, so 1970-01-01.
  days += 719468;
  // Floor division, so negative day counts land in the previous 400-year era instead of rounding
  // toward zero.
  long era = (days >= 0 ? days : days - 146096) / 146097;
  long dayOfEra = days - era * 146097;
  long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  long mp = (5 * dayOfYear + 2) / 153;
  int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return std::to_string(year) + "-" + twoDigits(month) + "-" + twoDigits(day);
}

// A date serial of a sheet as yyyy-mm-dd (sheets keep dates and numbers as
// binary doubles; freexl hands them over as such). The 1900 system counts the
// non-existent 1900-02-29 as day 60, as spreadsheets do.
std::string serialDate(double serial, bool from1904) {
  // Floor drops the time of day, so 45000.75 and 45000 give the same date.
  long days = static_cast<long>(std::floor(serial));
  if (from1904) return civilDate(days - 24107);
  // Serials below 60 are raised by one to make up for the day 60 that no calendar has: serial
  // 25569 maps to civilDate(0), 1970-01-01, and serials 59 and 61 land on adjacent days.
  if (days == 60) return "1900-02-29";
  if (days < 60) ++days;
  return civilDate(days - 25569);
}

// Formats that show a date: the built-in date formats and any format whose
// code names a year or a day, or months without hours or seconds.
bool isDateFormatCode(const std::string& code) {
  std::string plain;
  bool quoted = false, bracket = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    // A backslash escapes and an underscore pads with the next character, so both skip it: an
    // escaped d is a literal and does not make a date.
    if (c == '\\' || c == '_') { ++i; continue; }
    if (c == '"') { quoted = !quoted; continue; }
    if (quoted) continue;
    // Bracketed parts are dropped along with quoted literals, so "[Red]0" counts as a number
    // despite its d.
    if (c == '[') { bracket = true; continue; }
    if (c == ']') { bracket = false; continue; }
    if (!bracket) plain += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  // Months and minutes share m, so m counts as a month only when no h or s appears: "mmm yy" is a
  // date, "h:mm" and "mm:ss" are not.
  bool year = plain.find('y') != std::string::npos, day = plain.find('d') != std::string::npos;
  bool month = plain.find('m') != std::string::npos;
  bool clock = plain.find('h') != std::string::npos || plain.find('s') != std::string::npos;
  return year || day || (month && !clock);
}

bool isBuiltInDateFormat(unsigned id) {
  // Ids in these ranges count as dates without any format code in the styles part.
  return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

}  // namespace

// A sheet's binary number, as the spreadsheet shows it.
std::string sheetNumber(double value) {
  // Infinite and NaN values give an empty cell; zero, negative zero included, gives "0".
  if (!std::isfinite(value)) return "";
  if (value == 0) return "0";
  char text[64];
  // Rounding to fifteen significant digits hides binary noise: 0.1 + 0.2 prints as
  // 3.00000000000000e-01, digits shrink to "3", point is 0 and the text is "0.3".
  std::snprintf(text, sizeof text, "%.14e", value);  // d.dddddddddddddde±x: fifteen digits
  std::string mantissa(text, std::strchr(text, 'e'));
  int exponent = std::atoi(std::strchr(text, 'e') + 1);
  bool negative = mantissa[0] == '-';
  std::string digits;
  for (char c : mantissa)
    if (c >= '0' && c <= '9') digits += c;
  // When every digit is zero this erases them all, and the empty check below falls back to "0".
  digits.erase(digits.find_last_not_of('0') + 1);
  if (digits.empty()) return "0";
  std::string out;
  // Example: 1250.5 gives exponent 3, digits 12505 and point 4, so "1250.5"; 0.000012 gives
  // exponent -5, point -4 and "0.000012"; 3e20 gives point 21 and a 3 followed by twenty zeros.
  int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return negative ? "-" + out : out;
}

std::string columnLetters(int column) {
  std::string letters;
  // Base 26 with no zero digit, hence column - 1 at each step: 28 gives B from 27 % 26, then
  // column 1 gives A, so "AB"; 0 or less gives an empty string.
  for (; column > 0; column = (column - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
  return letters;
}

std::string workbookMessage(const WorkbookResult& result) {
  // Ok maps to an empty string; the comma message names the row, the column number and its letters
  // so the user can find the cell.
  switch (result.status) {
    case WorkbookStatus::Ok:
      return "";
    case WorkbookStatus::Missing:
      return "没有找到 Excel 文件，请重新选择文件。";
    case WorkbookStatus::Unreadable:
      return "Excel 文件无法读取，请选择 .xlsx、.xls 或 .csv 文件。";
    case WorkbookStatus::CommaInCell:
      return "Excel 文件第 " + std::to_string(result.row) + " 行第 " + std::to_string(result.column) + " 列（" +
             columnLetters(result.column) + " 列）的内容含有逗号，请去掉逗号后再导入。";
  }
  // Reached only for a status outside the enum's listed values.
  return "";
}

bool lineCells(TextList& cells) {
  // All-blank cells, or no cells at all, mean a blank row, so front and back below are only
  // reached on a non-empty list.
  if (std::all_of(cells.begin(), cells.end(), [](const std::string& cell) {
        return std::all_of(cell.begin(), cell.end(), isBlank);
      }))
    return false;
  std::string& first = cells.front();
  // Only the first cell loses leading blanks and only the last loses trailing ones; a single cell
  // is both. Example: [" a", "b ", "  "] becomes ["a", "b ", tab], and the middle cell keeps its
  // space.
  first.erase(0, std::find_if_not(first.begin(), first.end(), isBlank) - first.begin());
  std::string& last = cells.back();
  last.erase(std::find_if_not(last.rbegin(), last.rend(), isBlank).base() - last.begin());
  if (cells.size() > 1 && last.empty()) last = "\t";
  return true;
}

namespace {

// ---- .csv ------------------------------------------------------------------

bool isUtf8(const std::string& path) {
  // Checks lead and continuation bytes across the whole file, carrying pending across 64 KiB reads
  // so a character split between reads still counts. An empty file is UTF-8; a file ending inside
  // a character is not.
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 16);
  int pending = 0;  // continuation bytes still expected
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      unsigned char b = static_cast<unsigned char>(buffer[static_cast<std::size_t>(i)]);
      if (pending > 0) {
        if ((b & 0xC0) != 0x80) return false;
        --pending;
      } else if (b >= 0x80) {
        // Stray continuation bytes (80 to BF), C0, C1 and bytes above F4 reject the file.
        if (b >= 0xC2 && b <= 0xDF) pending = 1;
        else if (b >= 0xE0 && b <= 0xEF) pending = 2;
        else if (b >= 0xF0 && b <= 0xF4) pending = 3;
        else return false;
      }
    }
  }
  return pending == 0;
}

// The file's bytes in chunks of UTF-8 text: as they are, or converted from
// GB18030 when the file is not UTF-8.
class CsvText {
 public:
  // Opens the file at once; failed() reports a file that did not open or a converter iconv could
  // not create, and readCsv checks it before reading.
  CsvText(const std::string& path, bool fromGb18030) : in_(path, std::ios::binary) {
    if (fromGb18030) {
      convert_ = iconv_open("UTF-8", "GB18030");
      if (convert_ == reinterpret_cast<iconv_t>(-1)) failed_ = true;
    }
  }
  ~CsvText() {
    // Only a descriptor that iconv_open returned is closed; the -1 value marks no conversion.
    if (convert_ != reinterpret_cast<iconv_t>(-1)) iconv_close(convert_);
  }
  CsvText(const CsvText&) = delete;
  CsvText& operator=(const CsvText&) = delete;

  bool failed() const { return failed_ || !in_.is_open(); }

  // The next chunk; false at the end or on a byte sequence GB18030 lacks.
  bool next(std::string& chunk) {
    std::vector<char> buffer(1 << 16);
    in_.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    std::size_t got = static_cast<std::size_t>(in_.gcount());
    if (got == 0) return false;
    if (convert_ == reinterpret_cast<iconv_t>(-1)) {
      chunk.assign(buffer.data(), got);
      return true;
    }
    carry_.append(buffer.data(), got);
    // Sized at twice the input plus slack so that one iconv call can convert the whole carry.
    chunk.assign(carry_.size() * 2 + 16, '\0');
    char* input = carry_.data();
    std::size_t inputLeft = carry_.size();
    char* output = chunk.data();
    std::size_t outputLeft = chunk.size();
    // EINVAL means the input ends inside a character, which is not an error here; any other
    // failure, such as a sequence invalid in GB18030, marks the file unreadable.
    if (iconv(convert_, &input, &inputLeft, &output, &outputLeft) == static_cast<std::size_t>(-1) && errno != EINVAL) {
      failed_ = true;
      return false;
    }
    // Shrinks the chunk to the bytes iconv wrote.
    chunk.resize(chunk.size() - outputLeft);
    carry_.erase(0, carry_.size() - inputLeft);  // an incomplete character waits for the next chunk
    return true;
  }

 private:
  std::ifstream in_;
  iconv_t convert_ = reinterpret_cast<iconv_t>(-1);
  std::string carry_;
  bool failed_ = false;
};

// Comma-separated records; a cell in double quotes may hold commas, quotes
// ("") and line breaks. Records are numbered from 1, blank lines included.
class CsvParser {
 public:
  explicit CsvParser(RowSink& sink) : sink_(sink) {}

  // Returns false as soon as the sink asks to stop, leaving the rest of the chunk unread.
  bool feed(const std::string& chunk) {
    for (char c : chunk) {
      if (!step(c)) return false;
    }
    return true;
  }

  // Flushes a last record that has no final line break; a file ending in a newline leaves nothing
  // pending and sends no extra empty record. inCell_ makes a lone quoted empty cell count as
  // pending.
  bool finish() {
    if (cells_.empty() && cell_.empty() && !inCell_) return true;
    return endRecord();
  }

 private:
  bool step(char c) {
    // Inside quotes every character, commas and line breaks included, joins the cell until the
    // next quote, which may end the quoted part or begin a doubled quote.
    if (quoted_) {
      if (c != '"') {
        cell_ += c;
      } else {
        quoted_ = false;
        afterQuote_ = true;
      }
      return true;
    }
    // A quote right after a closing quote is a doubled one: "a""b" yields a"b and reopens the
    // quoted part.
    if (c == '"' && afterQuote_) {  // "" inside a quoted cell
      cell_ += '"';
      quoted_ = true;
      afterQuote_ = false;
      return true;
    }
    afterQuote_ = false;
    // A quote opens a quoted part only at the start of a cell; elsewhere it is kept as text, and
    // text after a closing quote is appended, so "ab"c gives abc.
    if (c == '"' && cell_.empty() && !inCell_) {
      quoted_ = true;
      inCell_ = true;
      return true;
    }
    if (c == ',') {
      endCell();
      return true;
    }
    if (c == '\n') return endRecord();
    // Carriage returns outside quotes are dropped, so CRLF and LF lines read alike; inside quotes
    // they stay in the cell.
    if (c == '\r') return true;
    // Any plain character marks the cell begun, which keeps a later quote from opening a quoted
    // part.
    inCell_ = true;
    cell_ += c;
    return true;
  }

  void endCell() {
    // Clears after the move because a moved-from string has an unspecified value.
    cells_.push_back(std::move(cell_));
    cell_.clear();
    inCell_ = false;
  }

  bool endRecord() {
    endCell();
    // Every unquoted line break advances the count, blank lines too, so record numbers follow the
    // file's lines; a blank line reaches the sink as one empty cell and is skipped there.
    ++record_;
    bool more = sink_.take(record_, cells_);
    cells_.clear();
    return more;
  }

  RowSink& sink_;
  TextList cells_;
  std::string cell_;
  bool quoted_ = false, afterQuote_ = false, inCell_ = false;
  long record_ = 0;
};

WorkbookResult readCsv(const std::string& path, RowSink& sink) {
  // The whole file is scanned once to pick the encoding before a second pass reads it; anything
  // that is not valid UTF-8 is taken as GB18030.
  CsvText text(path, !isUtf8(path));
  if (text.failed()) {
    sink.fail(WorkbookStatus::Unreadable);
    return sink.result();
  }
  CsvParser parser(sink);
  std::string chunk;
  bool first = true;
  while (text.next(chunk)) {
    // A UTF-8 byte-order mark is dropped only at the very start; a first chunk of up to 64 KiB
    // holds all three bytes when the file has them.
    if (first && startsWith(chunk, "\xEF\xBB\xBF")) chunk.erase(0, 3);
    first = false;
    // False from the parser means the sink stopped reading, so its result, Ok or CommaInCell, is
    // returned as is.
    if (!parser.feed(chunk)) return sink.result();
  }
  // The loop also ends on a conversion failure, which is told apart from the end of the file here.
  if (text.failed()) {
    sink.fail(WorkbookStatus::Unreadable);
    return sink.result();
  }
  // finish's answer is ignored because reading ends either way.
  parser.finish();
  return sink.result();
}

// ---- .xls ------------------------------------------------------------------

WorkbookResult readXls(const std::string& path, RowSink& sink) {
  const void* handle = nullptr;
  if (freexl_open(path.c_str(), &handle) != FREEXL_OK) {
    // A handle left set by a failed open is closed too.
    if (handle) freexl_close(handle);
    sink.fail(WorkbookStatus::Unreadable);
    return sink.result();
  }
  unsigned int rows = 0;
  unsigned short columns = 0;
  // Worksheet 0 is the first sheet; its dimensions bound the loops, with rows and columns counted
  // from 0.
  if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
      freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
    freexl_close(handle);
    sink.fail(WorkbookStatus::Unreadable);
    return sink.result();
  }
  for (unsigned int r = 0; r < rows; ++r) {
    TextList cells(columns);
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue value;
      // A cell freexl cannot read stays empty rather than failing the whole sheet.
      if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) continue;
      switch (value.type) {
        case FREEXL_CELL_INT: cells[c] = std::to_string(value.value.int_value); break;
        case FREEXL_CELL_DOUBLE: cells[c] = sheetNumber(value.value.double_value); break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        // Time values keep the text freexl gives; dates and date-times keep only their first ten
        // characters.
        case FREEXL_CELL_TIME: cells[c] = value.value.text_value; break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME: cells[c] = std::string(value.value.text_value).substr(0, 10); break;
        default: break;
      }
    }
    // Rows are reported counted from 1; a stop from the sink ends the loop but still reaches the
    // close below.
    if (!sink.take(static_cast<long>(r) + 1, cells)) break;
  }
  freexl_close(handle);
  return sink.result();
}

// ---- .xlsx -----------------------------------------------------------------

// Element and attribute names are compared without their namespace prefix,
// so that x:row and row, r:id and id, are the same name.
bool isNamed(const char* name, const char* local) {
  // Example: "x:row" matches "row" through the text after its last colon, "row" matches itself,
  // and "sheetId" does not match "id".
  if (std::strcmp(name, local) == 0) return true;
  const char* colon = std::strrchr(name, ':');
  return colon && std::strcmp(colon + 1, local) == 0;
}

std::string localName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

// Returns the first matching child or an empty node, so chained lookups through a missing element
// give empty values instead of failing.
pugi::xml_node child(pugi::xml_node node, const char* name) {
  for (pugi::xml_node item : node.children())
    if (isNamed(item.name(), name)) return item;
  return {};
}

pugi::xml_attribute attribute(pugi::xml_node node, const char* name) {
  for (pugi::xml_attribute item : node.attributes())
    if (isNamed(item.name(), name)) return item;
  return {};
}

// A stored number that already reads as the sheet shows it: a plain decimal
// of at most fifteen significant digits, without trailing zeros.
bool isShownNumber(const char* text) {
  // Examples: "1250.5" and "0.000012" pass, since leading zeros are not significant; "12.50",
  // "007", "5.", "1E5" and the seventeen-digit "0.30000000000000004" fail and go through strtod
  // instead.
  const char* at = *text == '-' ? text + 1 : text;
  int significant = 0;
  bool point = false, leading = true;
  if (*at < '0' || *at > '9' || (*at == '0' && at[1] != '.' && at[1] != '\0')) return false;
  for (; *at; ++at) {
    if (*at == '.') {
      if (point || at[1] == '\0') return false;
      point = true;
      continue;
    }
    if (*at < '0' || *at > '9') return false;
    if (*at != '0') leading = false;
    if (!leading && ++significant > 15) return false;
  }
  // A decimal ending in 0 is not how the sheet shows it, so it fails.
  return !point || at[-1] != '0';
}

// Sheet texts escape control characters as _xHHHH_.
std::string unescapeSheetText(const std::string& text) {
  // Text without "_x" is returned unchanged, without building a copy character by character.
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs exactly four hex digits between "_x" and "_": "_x0009_" becomes a tab byte, while
    // "_x12_" or "_xZZZZ_" stay as written.
    if (text.compare(i, 2, "_x") == 0 && i + 6 < text.size() && text[i + 6] == '_' &&
        std::all_of(text.begin() + static_cast<long>(i) + 2, text.begin() + static_cast<long>(i) + 6,
                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
      unsigned code = static_cast<unsigned>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
      // The code is written as UTF-8 in one to three bytes; four hex digits never need four.
      if (code < 0x80) {
        out += static_cast<char>(code);
      } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
      }
      // Moves to the closing underscore; the loop's increment then passes it.
      i += 6;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The text of a shared or inline string: its t, or the t of each run;
// phonetic runs are not part of the text.
std::string stringItemText(pugi::xml_node item) {
  // Direct t children and the t of each r run are joined in document order, and any other child
  // adds nothing; unescaping runs once on the joined text.
  std::string text;
  for (pugi::xml_node part : item.children()) {
    std::string name = localName(part.name());
    if (name == "t") text += part.text().get();
    if (name == "r") text += child(part, "t").text().get();
  }
  return unescapeSheetText(text);
}

class Zip {
 public:
  // A failed open leaves archive_ null; readXlsx checks isOpen before using the other members,
  // which pass archive_ to libzip as it is.
  explicit Zip(const std::string& path) {
    int error = 0;
    archive_ = zip_open(path.c_str(), ZIP_RDONLY, &error);
  }
  ~Zip() {
    // Discarding closes a read-only archive without writing anything back.
    if (archive_) zip_discard(archive_);
  }
  Zip(const Zip&) = delete;
  Zip& operator=(const Zip&) = delete;

  bool isOpen() const { return archive_ != nullptr; }

  // Reads one member in chunks; false when it is missing or damaged.
  template <typename OnChunk>
  bool stream(const std::string& name, OnChunk onChunk) {
    // False for a missing member or a read error; a stop asked by onChunk still counts as whole,
    // so callers track that case themselves, as readXlsx does with stopped.
    zip_file_t* file = zip_fopen(archive_, name.c_str(), 0);
    if (!file) return false;
    std::vector<char> buffer(1 << 16);
    bool whole = true;
    for (;;) {
      zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
      if (got < 0) {
        whole = false;
        break;
      }
      if (got == 0) break;
      if (!onChunk(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) break;
    }
    zip_fclose(file);
    return whole;
  }

  // Buffers the whole member before parsing; used for the workbook, relations, shared strings and
  // styles parts, while the sheet is streamed.
  bool load(const std::string& name, pugi::xml_document& document) {
    std::string text;
    if (!stream(name, [&](std::string_view chunk) {
          text.append(chunk);
          return true;
        }))
      return false;
    return document.load_buffer(text.data(), text.size());
  }

  // Lets optional parts be skipped without treating their absence as damage.
  bool has(const std::string& name) { return zip_name_locate(archive_, name.c_str(), 0) >= 0; }

 private:
  zip_t* archive_ = nullptr;
};

// What the cells of the first sheet need from the rest of the package.
struct SheetContext {
  // Defaults used when the workbook part or its relations name no other paths.
  std::string sheetPath = "xl/worksheets/sheet1.xml";
  std::string sharedStringsPath = "xl/sharedStrings.xml";
  bool from1904 = false;
  std::vector<std::string> sharedStrings;
  std::vector<bool> dateStyles;  // by style index
};

// "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml"; a target starting with "/" is taken
// from the package root without the slash.
std::string packagePath(const std::string& target) {
  if (startsWith(target, "/")) return target.substr(1);
  return "xl/" + target;
}

// Reads the 1904 flag and the first sheet listed in the workbook, then looks its relationship id
// (r:id, matched as id) up in the relations to get its part path. A missing part leaves the
// defaults in place.
void readWorkbookPart(Zip& zip, SheetContext& context) {
  pugi::xml_document workbook, relations;
  if (!zip.load("xl/workbook.xml", workbook)) return;
  pugi::xml_node root = workbook.document_element();
  std::string date1904 = attribute(child(root, "workbookPr"), "date1904").value();
  context.from1904 = date1904 == "1" || date1904 == "true";
  std::string sheetId = attribute(child(child(root, "sheets"), "sheet"), "id").value();
  if (!zip.load("xl/_rels/workbook.xml.rels", relations)) return;
  for (pugi::xml_node relation : relations.document_element().children()) {
    std::string type = attribute(relation, "Type").value();
    std::string target = attribute(relation, "Target").value();
    if (!sheetId.empty() && sheetId == attribute(relation, "Id").value()) context.sheetPath = packagePath(target);
    // Any relationship type ending in sharedStrings redirects where shared strings are read from.
    if (type.size() >= 13 && type.compare(type.size() - 13, 13, "sharedStrings") == 0)
      context.sharedStringsPath = packagePath(target);
  }
}

// Each si item becomes one entry, so a cell's shared index maps straight to its position; these
// strings stay in memory for the whole read.
void readSharedStrings(Zip& zip, SheetContext& context) {
  pugi::xml_document strings;
  if (!zip.has(context.sharedStringsPath) || !zip.load(context.sharedStringsPath, strings)) return;
  for (pugi::xml_node item : strings.document_element().children())
    if (isNamed(item.name(), "si")) context.sharedStrings.push_back(stringItemText(item));
}

// Custom date formats are collected first because each xf in cellXfs names its format by id;
// dateStyles[i] then tells whether a cell with style i shows a date.
void readStyles(Zip& zip, SheetContext& context) {
  pugi::xml_document styles;
  if (!zip.has("xl/styles.xml") || !zip.load("xl/styles.xml", styles)) return;
  pugi::xml_node root = styles.document_element();
  std::set<unsigned> dateFormats;
  for (pugi::xml_node format : child(root, "numFmts").children())
    if (isDateFormatCode(attribute(format, "formatCode").value()))
      dateFormats.insert(attribute(format, "numFmtId").as_uint());
  for (pugi::xml_node style : child(root, "cellXfs").children()) {
    unsigned id = attribute(style, "numFmtId").as_uint();
    context.dateStyles.push_back(isBuiltInDateFormat(id) || dateFormats.count(id) > 0);
  }
}

// "C12" -> 3; 0 when the reference has no column letters.
int referenceColumn(const char* reference) {
  // Upper-case letters only, in base 26 without a zero digit: "AB7" gives 28, "7" gives 0.
  int column = 0;
  for (; *reference >= 'A' && *reference <= 'Z'; ++reference) column = column * 26 + (*reference - 'A' + 1);
  return column;
}

// Chooses by the t attribute: inline and shared strings, booleans, formula strings and errors, ISO
// dates, and otherwise a number whose style decides between a date and a plain number.
std::string cellText(pugi::xml_node cell, const SheetContext& context) {
  std::string type = attribute(cell, "t").value();
  pugi::xml_node value = child(cell, "v");
  // Inline strings keep their text in is, not v, so they are read before checking for a value.
  if (type == "inlineStr") return stringItemText(child(cell, "is"));
  if (!value) return "";
  const char* text = value.text().get();
  if (type == "s") {
    std::size_t index = static_cast<std::size_t>(value.text().as_ullong());
    // An index past the shared strings gives an empty cell.
    return index < context.sharedStrings.size() ? context.sharedStrings[index] : "";
  }
  if (type == "b") return std::strcmp(text, "1") == 0 ? "TRUE" : "FALSE";
  if (type == "str" || type == "e") return unescapeSheetText(text);
  if (type == "d") return std::string(text).substr(0, 10);
  std::size_t style = attribute(cell, "s").as_uint();
  bool isDate = style < context.dateStyles.size() && context.dateStyles[style];
  // Numbers already in shown form skip conversion; "-0" becomes "0", as sheetNumber would give.
  if (!isDate && isShownNumber(text)) return std::strcmp(text, "-0") == 0 ? "0" : text;
  char* end = nullptr;
  // The cell text is the sheet's binary double; read it as one to show it.
  double number = std::strtod(text, &end);
  // Text strtod cannot read at all is kept as written.
  if (end == text) return text;
  // Example: "0.30000000000000004" fails isShownNumber, is read as a double and shown as "0.3"; in
  // a date style 45000 goes through serialDate instead.
  if (isDate) return serialDate(number, context.from1904);
  return sheetNumber(number);
}

// The sheet's rows arrive in pieces; each piece that ends with a closing row
// tag is parsed on its own, so only a few rows are ever held in memory.
class SheetStream {
 public:
  // Holds references, so the context and sink must outlive the stream, as they do in readXlsx.
  SheetStream(const SheetContext& context, RowSink& sink) : context_(context), sink_(sink) {}

  // Until the sheetData start tag has arrived, data just accumulates. After that everything up to
  // the last complete row closing tag is parsed, and the partial row after it waits for the next
  // chunk, so no row is split between parses.
  bool feed(std::string_view chunk) {
    pending_.append(chunk);
    if (rowClose_.empty() && !findLayout()) return true;
    if (emptySheet_) return true;
    std::size_t close = pending_.rfind(rowClose_);
    if (close == std::string::npos) return true;
    std::size_t cut = close + rowClose_.size();
    bool more = parseRows(std::string_view(pending_).substr(0, cut));
    pending_.erase(0, cut);
    return more;
  }

  bool finish() {
    // Rows left after the last chunk are parsed up to the sheetData end tag; when that tag is
    // absent, find gives npos and substr takes the whole rest.
    if (rowClose_.empty() || emptySheet_) return true;
    std::size_t end = pending_.find(sheetDataClose_);
    return parseRows(std::string_view(pending_).substr(0, end));
  }

 private:
  // Finds the element prefix, the sheet's width and the start of its rows.
  bool findLayout() {
    // False until the opening sheetData tag is complete in the buffer. The text between its '<'
    // and "sheetData" is the namespace prefix, reused to build the closing tags searched for
    // later.
    std::size_t data = pending_.find("sheetData");
    if (data == std::string::npos || pending_.find('>', data) == std::string::npos) return false;
    std::size_t open = pending_.rfind('<', data);
    std::string prefix = pending_.substr(open + 1, data - open - 1);  // "" or "x:"
    rowClose_ = "</" + prefix + "row>";
    sheetDataClose_ = "</" + prefix + "sheetData>";
    std::size_t dimension = pending_.find("<" + prefix + "dimension");
    // Only a dimension before sheetData counts. Its ref "A1:D20" gives width 4 from "D20", a
    // single "A1" gives 1; without it width_ stays 0 and rows are as wide as their last cell.
    if (dimension != std::string::npos && dimension < data) {
      std::size_t ref = pending_.find("ref=\"", dimension);
      std::size_t quote = ref == std::string::npos ? ref : pending_.find('"', ref + 5);
      if (quote != std::string::npos) {
        std::string range = pending_.substr(ref + 5, quote - ref - 5);
        std::size_t colon = range.find(':');
        width_ = referenceColumn(colon == std::string::npos ? range.c_str() : range.c_str() + colon + 1);
      }
    }
    std::size_t rowsStart = pending_.find('>', data) + 1;
    // A self-closed sheetData has '/' just before its '>', which means the sheet has no rows.
    emptySheet_ = pending_[rowsStart - 2] == '/';
    // Everything up to the first row is dropped so that later parses see only row elements.
    pending_.erase(0, rowsStart);
    return true;
  }

  bool parseRows(std::string_view text) {
    pugi::xml_document rows;
    // Parsed as a fragment because the text holds sibling rows with no single root; text that does
    // not parse marks the file unreadable and stops reading.
    if (!rows.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_fragment)) {
      sink_.fail(WorkbookStatus::Unreadable);
      return false;
    }
    for (pugi::xml_node row : rows.children()) {
      if (!isNamed(row.name(), "row")) continue;
      // A row without r takes the number after the previous row.
      long number = attribute(row, "r").as_llong(lastRow_ + 1);
      lastRow_ = number;
      TextList cells;
      if (width_ > 0) cells.reserve(static_cast<std::size_t>(width_));
      for (pugi::xml_node cell : row.children()) {
        if (!isNamed(cell.name(), "c")) continue;
        int column = referenceColumn(attribute(cell, "r").value());
        // A cell without a reference goes to the next column; a reference past the row's length
        // grows it with empty cells, so cells at A and C give [a, "", c].
        if (column == 0) column = static_cast<int>(cells.size()) + 1;
        if (cells.size() < static_cast<std::size_t>(column)) cells.resize(static_cast<std::size_t>(column));
        cells[static_cast<std::size_t>(column) - 1] = cellText(cell, context_);
      }
      // Pads to the sheet width so that every row has the same number of columns.
      if (cells.size() < static_cast<std::size_t>(width_)) cells.resize(static_cast<std::size_t>(width_));
      // Only possible with no width and no cells; such a row never reaches the sink.
      if (cells.empty()) continue;
      if (!sink_.take(number, cells)) return false;
    }
    return true;
  }

  const SheetContext& context_;
  RowSink& sink_;
  std::string pending_;
  std::string rowClose_;
  std::string sheetDataClose_;
  int width_ = 0;
  long lastRow_ = 0;
  bool emptySheet_ = false;
};

WorkbookResult readXlsx(const std::string& path, RowSink& sink) {
  // The workbook part, shared strings and styles must be read before the sheet, since cellText
  // needs them for every cell.
  Zip zip(path);
  if (!zip.isOpen()) {
    sink.fail(WorkbookStatus::Unreadable);
    return sink.result();
  }
  SheetContext context;
  readWorkbookPart(zip, context);
  readSharedStrings(zip, context);
  readStyles(zip, context);
  SheetStream sheet(context, sink);
  bool stopped = false;
  // stopped tells a stop by the sink or a parse failure apart from the end of the member, since
  // stream reports both as whole.
  bool whole = zip.stream(context.sheetPath, [&](std::string_view chunk) {
    if (sheet.feed(chunk)) return true;
    stopped = true;
    return false;
  });
  // A missing or damaged sheet part replaces the result with Unreadable, even after rows were
  // delivered.
  if (!whole) {
    sink.fail(WorkbookStatus::Unreadable);
    return sink.result();
  }
  // Rows left after the last closing tag are parsed only when reading was not stopped.
  if (!stopped) sheet.finish();
  return sink.result();
}

}  // namespace

WorkbookResult readWorkbook(const std::string& path, const RowVisitor& onRow) {
  RowSink sink(onRow);
  std::error_code error;
  // An empty path or anything that is not a regular file gives Missing without calling the
  // visitor; the error code keeps filesystem errors from throwing.
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return {WorkbookStatus::Missing, 0, 0};
  std::string extension = lowerExtension(path);
  // The reader is chosen by extension alone, without regard to case; .xlsm is read as .xlsx and
  // .txt as .csv, and any other extension is Unreadable.
  if (extension == ".xlsx" || extension == ".xlsm") return readXlsx(path, sink);
  if (extension == ".xls") return readXls(path, sink);
  if (extension == ".csv" || extension == ".txt") return readCsv(path, sink);
  return {WorkbookStatus::Unreadable, 0, 0};
}

ResultTable readWorkbookRows(const std::string& path, WorkbookResult& result) {
  ResultTable rows;
  // Only rows that pass lineCells arrive, each moved into the table; sheet row numbers are
  // dropped.
  result = readWorkbook(path, [&](long, TextList& cells) {
    rows.push_back(std::move(cells));
    return true;
  });
  // A failure after some rows, such as a comma in a later row, discards every row read so far.
  if (!result.ok()) rows.clear();
  return rows;
}

TextList readWorkbookTitles(const std::string& path, WorkbookResult& result) {
  TextList titles;
  // The visitor keeps the first non-blank row and answers false, which stops reading while the
  // result stays Ok; a sheet with only blank rows gives an empty list and Ok.
  result = readWorkbook(path, [&](long, TextList& cells) {
    titles = std::move(cells);
    return false;
  });
  if (!result.ok()) titles.clear();
  return titles;
}

}  // namespace qw
