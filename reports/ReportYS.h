#pragma once

#include <string>
#include <vector>

#include "quota/XMLTools.h"
#include "store/Decimal.h"
#include "store/SQLTools.h"
#include "store/Types.h"

namespace qw {

// Messages of the report page (field "msg").
constexpr const char* kReportEmptyField = "不能有空值，请重新输入或选择...";
constexpr const char* kReportBadFeeColumn = "费用列只能是定额预算或调整预算，请重新选择...";
constexpr const char* kReportWriteFailed = "报表文件无法写入工作目录！";

// Files the reports are written to in the working directory.
constexpr const char* kSummaryTemplate = "ys_rpAA.htm";
constexpr const char* kCategoryTemplate = "ys_rp2.htm";
constexpr const char* kSummaryFile = "1.htm";
constexpr const char* kSummaryWorkbook = "1.xlsx";
constexpr const char* kCategoryFile = "2.htm";
constexpr const char* kCategoryWorkbook = "2.xlsx";

enum class ReportStatus { Done, EmptyField, BadFeeColumn, WriteFailed };

// The fields of the report page: budget year, name and category, first-level
// engineering item, fee column and supply filter.
struct ReportRequest {
  std::string ysnf, ysmc, yslb, gc1, fymc, gylb;
  static ReportRequest fromForm(const FieldMap& form);
};

// One printed line of the summary report.
struct SummaryRow {
  int level = 0;          // 2 … 7; level 2 lines are printed bold
  std::string label;      // outline number
  std::string text;       // item text
  Decimal amount;
  std::string basis;      // "元/m2", "元/m" or empty; lowest items only
  std::string quantity;   // area or length of a lowest item, as typed
};

struct SummaryReport {
  ReportRequest request;
  std::vector<SummaryRow> rows;
  Decimal total;
};

// The forty values of the fee category form, in marker order: the budget
// name, the first-level item, the contractor unit, then 37 amounts.
struct CategoryReport {
  ReportRequest request;
  std::string contractor;
  std::vector<Decimal> amounts;  // values 3 … 39
};

struct ReportOutcome {
  ReportStatus status = ReportStatus::Done;
  std::string page;      // the written report, for the new window
};

std::string reportMessage(ReportStatus status);

// The two budget reports. Values are computed first (one statement per
// report over the fee items), then rendered into the HTML template and a
// workbook from the same values.
class ReportYS {
 public:
  explicit ReportYS(SQLTools& budget);
  virtual ~ReportYS() = default;

  // Summary report: 1.htm and 1.xlsx in the working directory.
  ReportOutcome rpA(const FieldMap& form, const std::string& workingDirectory);
  // Fee category report: 2.htm and 2.xlsx in the working directory.
  ReportOutcome rp2(const FieldMap& form, const std::string& workingDirectory);

  // Year, name and first-level item must be chosen; the summary also needs
  // the fee column ys_fy or ys_fy2, since it is written into the SQL.
  static ReportStatus check(const ReportRequest& request, bool summary);
  SummaryReport summary(const ReportRequest& request);
  CategoryReport categories(const ReportRequest& request);

 private:
  SQLTools& budget_;
  XMLTools gc_;
};

}  // namespace qw
