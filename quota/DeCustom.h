#pragma once

#include <optional>
#include <string>

#include "quota/Definition.h"
#include "quota/DefinitionWriter.h"
#include "quota/XMLTools.h"
#include "store/SQLTools.h"

namespace qw {

// What the customisation pages are told.
constexpr const char* kCustomSaved = "定制成功，请测试结果.";
constexpr const char* kCustomFailed = "定制出现错误，请认真检查...";
constexpr const char* kNoItemChosen = "定制名称项没有指定，请检查。";
constexpr const char* kNoReferenceChosen = "参考名称项没有指定，请检查。";
constexpr const char* kNoOutputField = "输出项没有指定，请检查。";
constexpr const char* kWorkbookFaulty = "定额 Excel 文件有错误，请检查。";
constexpr const char* kNoQueryCondition = "查询条件错误，请检查。";
constexpr const char* kNoQueryResult = "查询结果错误，请检查。";
constexpr const char* kNoFormulaParm = "公式参数错误，请检查。";
constexpr const char* kNoCountResult = "计算结果错误，请检查。";
constexpr const char* kNoFormulaType = "公式选择错误，请检查。";
// "@", "|" and "^" separate the pieces of the stored layouts (the sum fields
// of a definition row, the field list of a workbook).
constexpr const char* kSeparatorInText = "名称、字段和条件中不能含有 @、|、^ 字符，请检查。";
constexpr const char* kRateConditionFaulty =
    "高级条件错误，请检查。条件的写法如：工程一级等于[装饰]并且供应类别不等于[甲供]。";

// The query result of the quota data page: the grid and the statement it
// shows, which the page's export sends on.
struct QuotaSelection {
  std::string html;
  std::string sql;
};

// Quota customisation, browsing and editing: the bean over the definitions
// of the quota database and the item trees of the budget database.
class DeCustom {
 public:
  DeCustom(SQLTools& quota, SQLTools& budget);
  virtual ~DeCustom() = default;

  // Customisation. Each reads its page's form, checks the whole definition
  // and only then writes anything; the message says what was done or what
  // is wrong. customDj and customGzl also build the definition's quota table
  // from the workbook named by "EFile_Path" (an upload of this run) in the
  // working directory "exePath".
  bool customDj(const FieldMap& form, std::string& message);
  bool customDj2(const FieldMap& form, std::string& message);
  bool customDj3(const FieldMap& form, std::string& message);
  bool customGzl(const FieldMap& form, std::string& message);
  bool customGzl2(const FieldMap& form, std::string& message);
  bool tmp() { return false; }

  // The select "tableName" of every definition (optionALL) or of the "base"
  // definitions only (optionBase): engineering items first, then workload
  // categories, each in tree order.
  std::string optionALL();
  std::string optionBase();

  // Browsing, by the definition code in the form field "tableName": the
  // table of a definition's rules, the query form of its quota data, the
  // rows chosen by that form, the editable grid of all rows.
  std::string selectDe(const FieldMap& form);
  std::string getWhere(const FieldMap& form);
  QuotaSelection deSelect(const FieldMap& form);
  std::string deEdit(const FieldMap& form);

  // Editing one row of the grid (row: its number from 1, as the button names
  // carry it). The row is found by its key columns as the grid read them;
  // true only when exactly that one row was replaced or deleted. A row the
  // page added has no read values and is inserted.
  bool update(const FieldMap& form, const std::string& row);
  bool del(const FieldMap& form, const std::string& row);
  // Replaces the rows of the definition's quota table with the workbook's
  // ("EFile_Path", an upload of this run); message says what was wrong.
  bool insertPL(const FieldMap& form, const std::string& workingDirectory, std::string& message);
  // Removes a definition, its quota table and the table's dictionary rows.
  bool deDrop(const std::string& code);

 private:
  struct Kind;
  bool customise(const Kind& kind, const FieldMap& form, std::string& message);
  std::optional<DefinitionRow> itemRow(const std::string& prefix, const std::string& itemCode,
                                       const FieldMap& form) const;
  TextList rateNumbering(const std::string& itemCode, const std::string& code);
  // Checks the workbook against the definition's fields, then replaces the
  // quota table of code; the old table stays when anything is wrong.
  bool checkWorkbook(const Definition& definition, const std::string& workbook, std::string& message);
  bool createQuotaTable(const Definition& definition, const std::string& code, const std::string& workbook,
                        std::string& message);

  std::string definitionSelect(const std::string& filter);
  std::string treeType(const std::string& code);
  // The definition whose quota table serves the code: a clone's reference,
  // otherwise the code itself.
  std::string tableCode(const std::string& code, const XMLTools& xml) const;
  // A quota table made by the import: an identifier with a definition
  // prefix that the data dictionary knows.
  bool isQuotaTable(const std::string& code);
  std::string itemLabel(const std::string& itemCode) const;

  // The quota table named by "tableName" with its columns and their kinds;
  // nothing when it is not a quota table.
  struct EditedTable;
  std::optional<EditedTable> editedTable(const FieldMap& form);

  SQLTools& quota_;
  SQLTools& budget_;
  XMLTools gcTree_;
  XMLTools ztTree_;
};

}  // namespace qw
