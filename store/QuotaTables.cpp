#include "store/QuotaTables.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "store/TextTools.h"

namespace qw {

namespace {

constexpr std::size_t kValueColumns = 4;      // the last four columns are outside the key
constexpr std::size_t kLeastColumns = kValueColumns + 1;
constexpr std::size_t kLongestName = 28;      // "pk_" + name within the engine's 31 bytes
constexpr std::size_t kTextLength = 100;      // VARCHAR(100) of every column but the last
constexpr std::size_t kLastLength = 1000;     // VARCHAR(1000) of the last column
constexpr int kIntegerDigits = 10;            // NUMERIC(16,6)
const char* const kDictionary = "b_data_dic2";

// The program's own tables of the quota database are never replaced.
bool isProgramTable(const std::string& upperName) {
  static const TextList names = {"B_XML", "B_DE_DIC", "B_DATA_DIC2", "B_DATA_DIC"};
  return indexOf(names, upperName) >= 0 || startsWith(upperName, "RDB$") || startsWith(upperName, "MON$") ||
         startsWith(upperName, "SEC$");
}

std::size_t characters(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A plain decimal ("-12.5", "3", ".25") that NUMERIC(16,6) holds, as its
// value in millionths (rounded half away from zero, as the engine stores it).
bool numberValue(const std::string& text, std::int64_t& millionths) {
  std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  std::int64_t whole = 0, fraction = 0;
  int wholeDigits = 0, fractionDigits = 0;
  bool point = false, roundUp = false, any = false;
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    any = true;
    if (!point) {
      if (wholeDigits > 0 || c != '0') ++wholeDigits;
      if (wholeDigits > kIntegerDigits) return false;
      whole = whole * 10 + (c - '0');
    } else if (fractionDigits < 6) {
      fraction = fraction * 10 + (c - '0');
      ++fractionDigits;
    } else if (fractionDigits++ == 6) {
      roundUp = c >= '5';
    }
  }
  if (!any) return false;
  for (int d = std::min(fractionDigits, 6); d < 6; ++d) fraction *= 10;
  millionths = whole * 1000000 + fraction + (roundUp ? 1 : 0);
  if (text[0] == '-') millionths = -millionths;
  return true;
}

// A tab alone is the mark the line rules give an empty last cell.
bool isEmptyCell(const std::string& cell) { return cell.empty() || cell == "\t"; }

// The title row without the empty cells a wider sheet gives after the titles.
TextList sheetTitles(TextList cells) {
  while (!cells.empty() && isEmptyCell(trim(cells.back()))) cells.pop_back();
  for (std::string& title : cells) title = trim(title);
  return cells;
}

// Reads the rows after the title row and checks each one; hands every good
// row on as the parameter values of the insert.
class SheetCheck {
 public:
  SheetCheck(const TextList& titles, const TextList& kinds) : titles_(titles), kinds_(kinds) {}

  bool take(long row, TextList& cells, QuotaImportResult& result) {
    if (!titlesSeen_) {
      titlesSeen_ = true;
      return checkTitles(sheetTitles(cells), result);
    }
    return checkRow(row, cells, result);
  }

  bool titlesSeen() const { return titlesSeen_; }

  // The insert values of a checked row: texts as they are (an empty text in
  // a key column stays an empty text), numbers as written, an empty last
  // cell NULL.
  void values(const TextList& cells, SQLTools::ParameterRow& out) const {
    out.resize(titles_.size());
    for (std::size_t i = 0; i < titles_.size(); ++i) {
      std::string cell = i < cells.size() && !isEmptyCell(cells[i]) ? cells[i] : std::string();
      if (i + 1 == titles_.size() && cell.empty()) {
        out[i].reset();
      } else {
        out[i] = std::move(cell);
      }
    }
  }

 private:
  bool fail(QuotaImportResult& result, QuotaImportStatus status, long row, std::size_t column,
            const std::string& text = "") {
    result.status = status;
    result.row = row;
    result.column = static_cast<int>(column + 1);
    result.text = text;
    return false;
  }

  bool checkTitles(const TextList& sheet, QuotaImportResult& result) {
    for (std::size_t i = 0; i < sheet.size(); ++i) {
      if (sheet[i].empty()) return fail(result, QuotaImportStatus::EmptyTitle, 1, i);
      if (sheet[i].find_first_of("|@^") != std::string::npos)
        return fail(result, QuotaImportStatus::BadTitle, 1, i, sheet[i]);
      for (std::size_t j = 0; j < i; ++j)
        if (sheet[j] == sheet[i]) return fail(result, QuotaImportStatus::DuplicateTitle, 1, i, sheet[i]);
    }
    TextList given;
    for (const std::string& title : titles_) given.push_back(trim(title));
    for (std::size_t i = 0; i < std::max(given.size(), sheet.size()); ++i)
      if (i >= given.size() || i >= sheet.size() || given[i] != sheet[i])
        return fail(result, QuotaImportStatus::TitlesDiffer, 1, i);
    return true;
  }

  bool checkRow(long row, const TextList& cells, QuotaImportResult& result) {
    std::size_t n = titles_.size();
    std::string key;
    for (std::size_t i = 0; i < std::max(n, cells.size()); ++i) {
      std::string cell = i < cells.size() && !isEmptyCell(cells[i]) ? cells[i] : std::string();
      if (i >= n) {
        if (!cell.empty()) return fail(result, QuotaImportStatus::OutsideTitles, row, i);
        continue;
      }
      bool last = i + 1 == n;
      std::int64_t number = 0;
      if (kinds_[i] == "num" && !(last && cell.empty()) && !numberValue(cell, number))
        return fail(result, QuotaImportStatus::NotANumber, row, i, titles_[i]);
      if (characters(cell) > (last ? kLastLength : kTextLength))
        return fail(result, QuotaImportStatus::TooLong, row, i, titles_[i]);
      if (i + kValueColumns < n) {
        // The engine compares texts without their trailing blanks and numbers by value.
        if (kinds_[i] == "num") {
          key += std::to_string(number);
        } else {
          key += cell.substr(0, cell.find_last_not_of(' ') + 1);
        }
        key += '\x1f';
      }
    }
    auto [earlier, added] = keys_.emplace(std::move(key), row);
    if (!added) {
      result.firstRow = earlier->second;
      return fail(result, QuotaImportStatus::DuplicateKey, row, 0);
    }
    return true;
  }

  const TextList& titles_;
  const TextList& kinds_;
  bool titlesSeen_ = false;
  std::unordered_map<std::string, long> keys_;
};

}  // namespace

// The checked rows, as insert values, in an anonymous file of their own: the
// rows that go in are exactly the rows that were checked, and the workbook
// is read only once.
class QuotaTables::RowSpool {
 public:
  RowSpool() : file_(std::tmpfile()) {}
  ~RowSpool() {
    if (file_) std::fclose(file_);
  }
  RowSpool(const RowSpool&) = delete;
  RowSpool& operator=(const RowSpool&) = delete;

  bool write(const SQLTools::ParameterRow& values) {
    if (!file_) return false;
    for (const auto& value : values) {
      std::int32_t length = value ? static_cast<std::int32_t>(value->size()) : -1;
      if (std::fwrite(&length, sizeof length, 1, file_) != 1) return false;
      if (value && !value->empty() && std::fwrite(value->data(), value->size(), 1, file_) != 1) return false;
    }
    return true;
  }

  bool rewind() { return file_ && std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0; }

  // The next row into values (sized to the columns); false at the end.
  bool read(SQLTools::ParameterRow& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::int32_t length = 0;
      if (std::fread(&length, sizeof length, 1, file_) != 1) return false;
      if (length < 0) {
        values[i].reset();
        continue;
      }
      values[i].emplace(static_cast<std::size_t>(length), '\0');
      if (length > 0 && std::fread(values[i]->data(), static_cast<std::size_t>(length), 1, file_) != 1) return false;
    }
    return true;
  }

 private:
  std::FILE* file_;
};

namespace {

// What the reading of a large workbook held goes back to the system before
// the engine sorts the rows for their key, so the two never add up.
void releaseReadingMemory() { malloc_trim(0); }

std::string place(const QuotaImportResult& result) {
  return "Excel 文件第 " + std::to_string(result.row) + " 行第 " + std::to_string(result.column) + " 列（" +
         columnLetters(result.column) + " 列）";
}

}  // namespace

std::string quotaImportMessage(const QuotaImportResult& result) {
  switch (result.status) {
    case QuotaImportStatus::Ok:
      return "";
    case QuotaImportStatus::BadTableName:
      return "定额数据表名称“" + result.text + "”不能使用，请检查。";
    case QuotaImportStatus::NotAQuotaTable:
      return "“" + result.text + "”不是导入的定额数据表，请检查。";
    case QuotaImportStatus::TooFewColumns:
      return "定额数据至少需要 5 列：前面的关键字列和最后 4 列取值列。";
    case QuotaImportStatus::BadKind:
      return "定额字段第 " + std::to_string(result.column) + " 列的类型必须是 char 或 num。";
    case QuotaImportStatus::WorkbookFailed:
      return workbookMessage(result.workbook);
    case QuotaImportStatus::NoTitleRow:
      return "Excel 文件没有内容，请检查。";
    case QuotaImportStatus::EmptyTitle:
      return place(result) + "没有标题，请检查。";
    case QuotaImportStatus::BadTitle:
      return place(result) + "的标题“" + result.text + "”含有不能使用的字符（| @ ^），请修改。";
    case QuotaImportStatus::DuplicateTitle:
      return place(result) + "的标题“" + result.text + "”与前面的标题重复，请修改。";
    case QuotaImportStatus::TitlesDiffer:
      return "定额字段与 Excel 文件的标题不一致，请重新读取 Excel 文件。";
    case QuotaImportStatus::NotANumber:
      return place(result) + "（" + result.text + "）应当是数字（整数部分最多 10 位），请检查。";
    case QuotaImportStatus::TooLong:
      return place(result) + "（" + result.text + "）的内容太长，请检查。";
    case QuotaImportStatus::OutsideTitles:
      return place(result) + "有内容但没有标题，请检查。";
    case QuotaImportStatus::DuplicateKey:
      return "Excel 文件第 " + std::to_string(result.row) + " 行与第 " + std::to_string(result.firstRow) +
             " 行的关键字列（最后 4 列之前的各列）完全相同，请检查。";
    case QuotaImportStatus::DatabaseFailed:
      return "定额数据没有保存成功，请检查 Excel 文件后重新导入。";
  }
  return "";
}

std::string QuotaTables::columnName(const std::string& title) {
  std::string key = md5Key(trim(title));
  std::transform(key.begin(), key.end(), key.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  return "F" + key;
}

bool QuotaTables::tableExists(const std::string& table) {
  return db_.getValue("select count(*) from rdb$relations where rdb$relation_name=" + sqlQuote(toUpper(table))) != "0";
}

bool QuotaTables::isQuotaTable(const std::string& table) {
  if (!isIdentifier(table) || isProgramTable(toUpper(table))) return false;
  std::string rows = db_.getValue(std::string("select count(*) from ") + kDictionary +
                                  " where upper(table_name)=" + sqlQuote(toUpper(table)));
  return rows != "0" && !rows.empty() && tableExists(table);
}

QuotaImportResult QuotaTables::checkName(const std::string& table, bool mustExist) {
  QuotaImportResult result;
  result.text = table;
  if (!isIdentifier(table) || table.size() > kLongestName || isProgramTable(toUpper(table))) {
    result.status = QuotaImportStatus::BadTableName;
  } else if (mustExist ? !isQuotaTable(table) : tableExists(table) && !isQuotaTable(table)) {
    result.status = QuotaImportStatus::NotAQuotaTable;
  }
  return result;
}

QuotaImportResult QuotaTables::checkColumns(const TextList& titles, const TextList& kinds) {
  QuotaImportResult result;
  if (titles.size() < kLeastColumns || kinds.size() != titles.size()) {
    result.status = QuotaImportStatus::TooFewColumns;
    return result;
  }
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    result.column = static_cast<int>(i + 1);
    if (kinds[i] != "char" && kinds[i] != "num") {
      result.status = QuotaImportStatus::BadKind;
      return result;
    }
    if (titles[i].find_first_of("|@^") != std::string::npos) {
      result.status = QuotaImportStatus::BadTitle;
      result.row = 1;
      result.text = titles[i];
      return result;
    }
  }
  return {};
}

QuotaImportResult QuotaTables::check(const TextList& titles, const TextList& kinds, const std::string& workbookPath) {
  return checkInto(titles, kinds, workbookPath, nullptr);
}

QuotaImportResult QuotaTables::checkInto(const TextList& titles, const TextList& kinds, const std::string& workbookPath,
                                         RowSpool* spool) {
  QuotaImportResult result = checkColumns(titles, kinds);
  if (!result.ok()) return result;
  SheetCheck sheet(titles, kinds);
  SQLTools::ParameterRow values;
  bool spooled = true;
  result.workbook = readWorkbook(workbookPath, [&](long row, TextList& cells) {
    bool first = !sheet.titlesSeen();
    if (!sheet.take(row, cells, result)) return false;
    ++result.rows;
    if (spool && !first) {
      sheet.values(cells, values);
      spooled = spool->write(values);
    }
    return spooled;
  });
  if (!result.ok()) return result;
  if (!spooled) result.status = QuotaImportStatus::DatabaseFailed;
  if (!result.workbook.ok()) {
    result.status = QuotaImportStatus::WorkbookFailed;
  } else if (!sheet.titlesSeen()) {
    result.status = QuotaImportStatus::NoTitleRow;
  }
  --result.rows;  // the title row
  return result;
}

QuotaImportResult QuotaTables::insertRows(const TextList& before, const std::string& table, const TextList& titles,
                                          RowSpool& spool, const TextList& after) {
  TextList names, marks;
  for (const std::string& title : titles) {
    names.push_back(columnName(title));
    marks.push_back("?");
  }
  std::string sql = "insert into " + table + " (" + join(names, ",") + ") values (" + join(marks, ",") + ")";
  QuotaImportResult result;
  auto produce = [&](const SQLTools::RowRunner& run) {
    if (!spool.rewind()) return false;
    SQLTools::ParameterRow values(titles.size());
    while (spool.read(values)) {
      if (!run(values)) return false;
      ++result.rows;
    }
    return true;
  };
  if (!db_.executeRows(before, sql, produce, after)) {
    result.status = QuotaImportStatus::DatabaseFailed;
    result.text = table;
  }
  return result;
}

QuotaImportResult QuotaTables::createQuotaTable(const std::string& table, const TextList& titles,
                                                const TextList& kinds, const std::string& workbookPath) {
  QuotaImportResult result = checkName(table, false);
  if (!result.ok()) return result;
  RowSpool spool;
  result = checkInto(titles, kinds, workbookPath, &spool);
  releaseReadingMemory();
  if (!result.ok()) return result;
  long checkedRows = result.rows;

  TextList ddl = {std::string("delete from ") + kDictionary + " where upper(table_name)=" + sqlQuote(toUpper(table))};
  if (tableExists(table)) ddl.push_back("drop table " + table);
  std::string create = "create table " + table + " \n(\n";
  TextList keys;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    std::string name = columnName(titles[i]);
    ddl.push_back(std::string("insert into ") + kDictionary + " (table_name,field_name,field_china,field_type) values (" +
                  sqlQuote(table) + "," + sqlQuote(name) + "," + sqlQuote(trim(titles[i])) + "," + sqlQuote(kinds[i]) +
                  ")");
    if (i + 1 == titles.size()) {
      create += name + " VARCHAR(1000)\n)\n";
    } else {
      create += name + (kinds[i] == "num" ? " NUMERIC(16,6) not null,\n" : " VARCHAR(100) not null,\n");
    }
    if (i + kValueColumns < titles.size()) keys.push_back(name);
  }
  std::string key = "alter table " + table + " \n" + " add constraint pk_" + table + " primary key (" +
                    join(keys, ",") + ")\n";
  ddl.push_back(create);
  ddl.push_back(key);
  // Dropping the old table and making the new one commit together: when the
  // engine refuses the new layout (its key, say), the old table and its
  // dictionary stay.
  if (!db_.executeBatch(ddl)) {
    result.status = QuotaImportStatus::DatabaseFailed;
    result.text = table;
    return result;
  }
  // The engine takes rows only into a table whose creation has committed.
  // The key is set aside while the rows go in and comes back in their
  // transaction: its index is built once from all rows instead of growing
  // row by row.
  result = insertRows({"alter table " + table + " drop constraint pk_" + table}, table, titles, spool, {key});
  if (result.ok() && result.rows != checkedRows) result.status = QuotaImportStatus::DatabaseFailed;
  return result;
}

QuotaImportResult QuotaTables::importRows(const std::string& table, const TextList& titles, const TextList& kinds,
                                          const std::string& workbookPath) {
  QuotaImportResult result = checkName(table, true);
  if (!result.ok()) return result;
  result = checkColumns(titles, kinds);
  if (!result.ok()) return result;
  TextMap columns = db_.getFieldTypes(table);
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto column = columns.find(toUpper(columnName(titles[i])));
    if (column == columns.end() || column->second != kinds[i] || columns.size() != titles.size()) {
      result.status = QuotaImportStatus::TitlesDiffer;
      result.row = 1;
      result.column = static_cast<int>(i + 1);
      return result;
    }
  }
  RowSpool spool;
  result = checkInto(titles, kinds, workbookPath, &spool);
  releaseReadingMemory();
  if (!result.ok()) return result;
  // The old rows go in the same transaction as the new ones come.
  return insertRows({"delete from " + table}, table, titles, spool);
}

}  // namespace qw
