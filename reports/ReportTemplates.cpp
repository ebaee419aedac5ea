// The report templates compiled into the program. A template file of the same
// name in the working directory wins, so users can restyle their reports.
#include <filesystem>
#include <system_error>

#include "reports/ReportRender.h"
#include "store/TextTools.h"

namespace qw {

namespace {

// Shared by both templates: the worksheet look on screen, and on paper A4
// with the column heads repeated on every page and without the tool bar.
constexpr const char* kReportStyle = R"qw(<style>
body { font-family: "WenQuanYi Micro Hei", "Microsoft YaHei", SimSun, sans-serif; font-size: 10.5pt; margin: 16px; }
h1 { font-size: 16pt; text-align: center; margin: 8px 0 4px; }
.sub { text-align: center; margin-bottom: 10px; }
table.sheet { border-collapse: collapse; margin: 0 auto; }
table.sheet td, table.sheet th { border: .5pt solid windowtext; padding: 2px 6px; }
table.sheet th { background: #eef2f5; font-weight: bold; text-align: center; height: 24px; }
.xl41 { text-align: left; white-space: nowrap; }
.xl53 { text-align: left; }
.xl43 { background: #f5f5f5; }
.xl44 { text-align: center; background: #f5f5f5; }
.xl45 { text-align: right; mso-number-format: "0\.00"; white-space: nowrap; }
.toolbar { text-align: center; margin-bottom: 12px; }
.toolbar a, .toolbar button { font-size: 10.5pt; margin: 0 8px; }
@page { size: A4 portrait; margin: 15mm 12mm; }
@media print {
  body { margin: 0; }
  .toolbar { display: none; }
  thead { display: table-header-group; }
  tfoot { display: table-footer-group; }
  tr { page-break-inside: avoid; break-inside: avoid; }
  table.sheet th { background: none; }
}
</style>)qw";

// The title block takes <ysmc>, <ysnf> and <yslb> and the body <rpA>, all filled by
// fillSummaryTemplate; the Excel link points to "1.xlsx" and downloads under the budget name.
std::string summaryTemplate() {
  return std::string(R"qw(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>工程预算汇总表</title>)qw") +
         kReportStyle + R"qw(</head><body>
<div class=toolbar><button type=button onclick="window.print()">打 印</button>
<a id=xlsx href="1.xlsx" download="<ysmc>.xlsx">保存为 Excel (.xlsx)</a></div>
<table class=sheet>
<thead>
<tr><td colspan=5 style="border:none"><h1>工程预算汇总表</h1>
<div class=sub>预算名称：<ysmc>&nbsp;&nbsp;&nbsp;年份：<ysnf>&nbsp;&nbsp;&nbsp;类别：<yslb></div></td></tr>
<tr><th width=60>序号</th><th width=320>工程项目</th><th width=120>金额(元)</th><th width=90>单价依据</th><th width=80>数量</th></tr>
</thead>
<tbody>
<rpA>
</tbody>
</table>
</body></html>
)qw";
}

// Built from categoryLines, so its rows and markers stay in step with the list: row i holds
// "<xx-(i+3)>".
std::string categoryTemplate() {
  std::string rows;
  const std::vector<CategoryLine>& lines = categoryLines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines that are not Sum (Total, Works, Materials, MainMaterials) print in bold, label and
    // amount alike; e.g. 工程总费用 gets "<b><xx-3></b>".
    bool derived = lines[i].kind != CategoryKind::Sum;
    std::string label = derived ? "<b>" + std::string(lines[i].label) + "</b>" : lines[i].label;
    // The labels are compiled-in constants and are written without escaping.
    rows += "<tr><td class=xl53>" + label + "</td><td class=xl45 align=right x:num>" +
            (derived ? "<b>" : "") + "<xx-" + std::to_string(i + kFirstAmount) + ">" + (derived ? "</b>" : "") +
            "</td></tr>\n";
  }
  return std::string(R"qw(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>工程费用分类表</title>)qw") +
         kReportStyle + R"qw(</head><body>
<div class=toolbar><button type=button onclick="window.print()">打 印</button>
<a id=xlsx href="2.xlsx" download="<xx-0>.xlsx">保存为 Excel (.xlsx)</a></div>
<table class=sheet>
<thead>
<tr><td colspan=2 style="border:none"><h1>工程费用分类表</h1>
<div class=sub>预算名称：<xx-0>&nbsp;&nbsp;&nbsp;工程项目：<xx-1>&nbsp;&nbsp;&nbsp;施工单位：<xx-2></div></td></tr>
<tr><th width=300>费用项目</th><th width=160>金额(元)</th></tr>
</thead>
<tbody>
)qw" + rows + R"qw(</tbody>
</table>
</body></html>
)qw";
}

}  // namespace

std::string reportTemplate(const std::string& workingDirectory, const std::string& name) {
  std::error_code error;
  std::string path = workingDirectory + "/" + name;
  // A regular file of that name in the working directory wins and its text is returned as read;
  // with the error_code overload a failed lookup reads as no file, so the built-in template is
  // used.
  if (std::filesystem::is_regular_file(path, error)) return readTextFile(path);
  if (name == kSummaryTemplate) return summaryTemplate();
  if (name == kCategoryTemplate) return categoryTemplate();
  // A name matching neither built-in template gives an empty template.
  return "";
}

}  // namespace qw
