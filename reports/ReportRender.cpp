/*
 * Renders the two budget reports as HTML: the summary report's rows as worksheet table markup
 * merged into its template at "<rpA>", and the fee category form's forty texts merged at markers
 * "<xx-0>" to "<xx-39>". It also holds the list of category lines with their SQL conditions, the
 * outline numbering of each level, and the writing of a finished page to disk. Report texts are
 * HTML-escaped before they enter the markup, and amounts are formatted with format2.
 */
#include "reports/ReportRender.h"

#include <filesystem>
#include <system_error>

#include "store/TextTools.h"

namespace qw {

namespace {

// Levels 2…5 number up to 50 items; levels 6 and 7 letter up to 56, which is a…z, aa…az and ba…bd.
constexpr int kNumberedLabels = 50;
constexpr int kLetterLabels = 56;

std::string chineseNumeral(int n) {
  static const char* const digits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  // Serves 1…50: 10 gives "十", 15 "十五", 23 "二十三", 50 "五十".
  int tens = n / 10, units = n % 10;
  if (tens == 0) return digits[units];
  return std::string(tens == 1 ? "" : digits[tens]) + "十" + digits[units];
}

// a … z, then aa … az, ba … bd.
std::string letters(int index) {
  if (index < 26) return std::string(1, static_cast<char>('a' + index));
  // Index 26 gives "aa"; index 55 gives 55 / 26 = 2 → 'b' and 55 % 26 = 3 → 'd', so "bd".
  return std::string(1, static_cast<char>('a' + index / 26 - 1)) + static_cast<char>('a' + index % 26);
}

// Row markup of the worksheet; the template's style sheet defines the classes.
constexpr const char* kItemRowStart =
    "<tr height=29 style='mso-height-source:userset;height:21.75pt'><td height=29 class=xl41 "
    "style='height:21.75pt;border-top:none'>";
constexpr const char* kCell = "</td><td class=xl53 style='border-top:none;border-left:none'>";
constexpr const char* kTotalRowStart =
    "<tr height=29 style='mso-height-source:userset;height:21.75pt'><td height=29 class=xl43 "
    "style='height:21.75pt;border-top:none'>";
constexpr const char* kTotalName = "</td><td class=xl44 style='border-top:none;border-left:none'>";
constexpr const char* kAmountCell = "</td><td class=xl45 align=right style='border-top:none;border-left:none' x:num>";
constexpr const char* kRowEnd = "</td></tr>";

std::string bold(const std::string& text) { return "<b>" + text + "</b>"; }

std::string summaryRow(const SummaryRow& row) {
  // Level-2 rows are bold, with the basis and quantity cells left empty; other rows show basis and
  // quantity centred.
  std::string label = htmlEscape(row.label), text = htmlEscape(row.text), amount = htmlEscape(format2(row.amount));
  if (row.level == 2)
    return kItemRowStart + bold(label) + kCell + bold(text) + kAmountCell + bold(amount) + kCell + kCell + kRowEnd;
  return kItemRowStart + label + kCell + text + kAmountCell + amount + kCell + "<p align=center>" +
         htmlEscape(row.basis) + "</p>" + kCell + "<p align=center>" + htmlEscape(row.quantity) + "</p>" + kRowEnd;
}

}  // namespace

const std::vector<CategoryLine>& categoryLines() {
  using K = CategoryKind;
  // In marker order: line i fills "<xx-(i+3)>", e.g. 直接费 at index 2 fills "<xx-5>",
  // CategoryValue::Direct. Inserting a line shifts every later marker and must be matched in
  // CategoryValue and kCategoryValues.
  static const std::vector<CategoryLine> lines = {
      {"工程总费用", K::Total, ""},
      {"夜间施工增加费", K::Sum, "gc6='夜间施工增加费'"},
      {"直接费", K::Sum, "(gylb='乙供' or (gc4='直接费' and gc8!='材料' and gylb!='甲供'))"},
      {"冬雨季施工增加费", K::Sum, "gc6='冬雨季施工增加费'"},
      {"直接工程费", K::Works, ""},
      {"生产工具用具使用费", K::Sum, "gc6='生产工具用具使用费'"},
      {"人工费", K::Sum, "gc8='人工费'"},
      {"施工用水电蒸汽费", K::Sum, "gc6='施工用水电蒸汽费'"},
      {"技工费", K::Sum, "gc9='技工'"},
      {"特殊地区施工增加费", K::Sum, "gc6='特殊地区施工增加费'"},
      {"普工费", K::Sum, "gc9='普工'"},
      {"已完工程及设备保护费", K::Sum, "gc6='已完工程及设备保护费'"},
      {"材料费", K::Materials, ""},
      {"运土费", K::Sum, "gc6='运土费'"},
      {"主要材料费", K::MainMaterials, ""},
      {"施工队伍调遣费", K::Sum, "gc6='施工队伍调遣费'"},
      {"辅助材料费", K::Sum, "gc7='辅助材料费'"},
      {"大型施工机械调遣费", K::Sum, "gc6='大型施工机械调遣费'"},
      {"机械使用费", K::Sum, "gc8='机械'"},
      {"间接费", K::Sum, "gc4='间接费'"},
      {"仪表使用费", K::Sum, "gc8='仪表'"},
      {"规费", K::Sum, "gc5='规费'"},
      {"措施费", K::Sum, "gc5='措施费'"},
      {"工程排污费", K::Sum, "gc6='工程排污费'"},
      {"环境保护费", K::Sum, "gc6='环境保护费'"},
      {"社会保障费", K::Sum, "gc6='社会保障费'"},
      {"文明施工费", K::Sum, "gc6='文明施工费'"},
      {"住房公积金", K::Sum, "gc6='住房公积金'"},
      {"工地器材搬运费", K::Sum, "gc6='工地器材搬运费'"},
      {"危险作业意外伤害保险费", K::Sum, "gc6='危险作业意外伤害保险费'"},
      {"工程干扰费", K::Sum, "gc6='工程干扰费'"},
      {"企业管理费", K::Sum, "gc5='企业管理费'"},
      {"工程点交、场地清理费", K::Sum, "gc6='工程点交、场地清理费'"},
      {"利润", K::Sum, "gc4='利润'"},
      {"临时设施费", K::Sum, "gc6='临时设施费'"},
      {"税金", K::Sum, "gc4='税金'"},
      // The category is stored under this spelling.
      {"工程车辆使用费", K::Sum, "gc6='工程车俩使用费'"},
  };
  return lines;
}

std::string outlineLabel(int level, int index) {
  std::string plain = std::to_string(index + 1);
  // Levels 6 and up use the letter count; past it the label is plain, e.g. level 4 index 50 gives
  // "51". A negative index or an unlisted level also gives the plain number.
  int labels = level >= 6 ? kLetterLabels : kNumberedLabels;
  if (index < 0 || index >= labels) return plain;
  switch (level) {
    case 2: return chineseNumeral(index + 1);
    case 3: return "(" + chineseNumeral(index + 1) + ")";
    case 4: return plain;
    case 5: return "(" + plain + ")";
    case 6: return letters(index);
    case 7: return "(" + letters(index) + ")";
    default: return plain;
  }
}

std::string summaryRows(const SummaryReport& report) {
  std::string rows;
  for (const SummaryRow& row : report.rows) rows += summaryRow(row);
  // The total row comes after every item row and shows report.total; the rows are not added up
  // here.
  rows += std::string(kTotalRowStart) + kTotalName + bold("合  计") + kAmountCell +
          bold(htmlEscape(format2(report.total))) + kCell + kCell + kRowEnd;
  return rows;
}

std::string fillSummaryTemplate(std::string templateText, const SummaryReport& report) {
  const ReportRequest& request = report.request;
  // The values are escaped, so a budget name can bring in neither markup nor a marker.
  templateText = replaceAll(std::move(templateText), "<ysmc>", htmlEscape(request.ysmc));
  templateText = replaceAll(std::move(templateText), "<yslb>", htmlEscape(request.yslb));
  templateText = replaceAll(std::move(templateText), "<ysnf>", htmlEscape(request.ysnf));
  return replaceAll(std::move(templateText), "<rpA>", summaryRows(report));
}

std::vector<std::string> categoryTexts(const CategoryReport& report) {
  std::vector<std::string> texts = {htmlEscape(report.request.ysmc), htmlEscape(report.request.gc1),
                                    htmlEscape(report.contractor)};
  for (const Decimal& amount : report.amounts) texts.push_back(htmlEscape(format2(amount)));
  // Three heading texts plus the amounts, padded with empty texts or cut to forty; fewer than 37
  // amounts leave the later markers blank.
  texts.resize(kCategoryValues);
  return texts;
}

std::string fillCategoryTemplate(std::string templateText, const CategoryReport& report) {
  std::vector<std::string> texts = categoryTexts(report);
  // The closing '>' keeps "<xx-1>" from matching inside "<xx-10>".
  for (std::size_t i = 0; i < texts.size(); ++i)
    templateText = replaceAll(std::move(templateText), "<xx-" + std::to_string(i) + ">", texts[i]);
  return templateText;
}

bool writeReportPage(const std::string& path, const std::string& html) {
  std::error_code error;
  // Removing the old page first keeps a stale file from passing the size check below; a failed
  // removal is not reported.
  std::filesystem::remove(path, error);
  writeTextFile(path, html);
  // Success is judged by the file on disk: it must exist and hold at least as many bytes as the
  // markup.
  auto size = std::filesystem::file_size(path, error);
  return !error && size >= html.size();
}

}  // namespace qw
