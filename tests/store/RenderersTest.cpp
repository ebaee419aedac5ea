/*
 * Checks Renderers, which turns query results into HTML fragments: select lists, read-only grids
 * with an optional total row, editable grids, a vertical record view and an item list grouped by
 * budget leaves. Column titles and kinds come from B_DATA_DIC rows for the named table, and the
 * kind decides alignment and number formatting. Columns without a dictionary row get no title. The
 * expectations pin exact markup, the escaping of values, column widths derived from text byte
 * lengths, and the output for a failed query.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "store/Renderers.h"
#include "store/TextTools.h"
#include "tests/store/StoreFixture.h"

namespace qw::test {
namespace {

int occurrences(const std::string& text, const std::string& piece) {
  int count = 0;
  // Searching again from one byte past each hit also counts overlapping matches.
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

std::vector<int> headerWidths(const std::string& html) {
  std::vector<int> widths;
  // Two spaces before height match only the header cells of data columns, so the 50-wide number
  // column is not collected.
  std::regex cell("<td width=(\\d+)  height=25 nowrap>");
  for (std::sregex_iterator it(html.begin(), html.end(), cell), end; it != end; ++it)
    widths.push_back(std::stoi((*it)[1]));
  return widths;
}

// trimZeros drops trailing zeros only from texts with exactly six decimals: "1.50" and "1.123456"
// stay as they are. numberCell also shows any zero as &nbsp; and escapes markup.
TEST(RendererCells, TrimZerosOnlyTouchesSixDecimalTexts) {
  struct Case {
    std::string text, trimmed, cell;
  };
  const std::vector<Case> cases = {
      {"12.500000", "12.5", "12.5"},     {"3.000000", "3", "3"},          {"0.000000", "0", "&nbsp;"},
      {"100.000000", "100", "100"},      {"10.010000", "10.01", "10.01"}, {"-0.500000", "-0.5", "-0.5"},
      {"1.123456", "1.123456", "1.123456"}, {"1.50", "1.50", "1.50"},    {"0", "0", "&nbsp;"},
      {"1234567", "1234567", "1234567"}, {"a<b.000000", "a<b", "a&lt;b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Renderers::trimZeros(c.text), c.trimmed) << c.text;
    EXPECT_EQ(Renderers::numberCell(c.text), c.cell) << c.text;
  }
}

// Paths of more than four '|' levels keep only the last four; four or fewer come back whole,
// including the empty path.
TEST(RendererCells, ShortPathKeepsFourLevelsFromTheDeepestMarker) {
  struct Case {
    std::string path, shortened;
  };
  const std::vector<Case> cases = {
      {"1.a|2.b|3.c|4.d|5.e", "2.b|3.c|4.d|5.e"},
      {"1.a|2.b|3.c|4.d|5.e|6.f|7.g", "4.d|5.e|6.f|7.g"},
      {"1.a|2.b|3.c|4.d", "1.a|2.b|3.c|4.d"},
      {"1.a|2.b|3.c", "1.a|2.b|3.c"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Renderers::shortPath(c.path), c.shortened) << c.path;
}

class RenderersTest : public StoreFixture {
 protected:
  void SetUp() override {
    openBudget();
    // The 'other' column gets no dictionary row below, so it serves as the undescribed column in
    // later tests.
    run("create table t_grid (name varchar(100), fy numeric(16,6), dj numeric(16,6), yscs integer, "
        "rq varchar(20), other varchar(200))");
    const char* dictionary[][3] = {
        {"NAME", "名称", "char"}, {"FY", "费用", "num"}, {"DJ", "单价", "num"}, {"YSCS", "预算次数", "num"},
        {"RQ", "日期", "date"}};
    for (const auto& row : dictionary)
      run(std::string("insert into B_DATA_DIC (table_name, field_name, field_china, field_type) values ('T_GRID', '") +
          row[0] + "', '" + row[1] + "', '" + row[2] + "')");
  }

  void insertRows(int count) {
    for (int i = 0; i < count; ++i)
      run("insert into t_grid (name, fy) values ('r" + std::to_string(i) + "', " + std::to_string(i) + ")");
  }

  Renderers renderers() { return Renderers(db()); }
};

TEST_F(RenderersTest, SelectListStartsWithAnEmptyOptionAndEscapesValues) {
  // An empty result still gives the leading empty option, and the attribute text follows the name
  // unchanged.
  EXPECT_EQ(renderers().getSelect("select name, fy from t_grid", "LIST", " size=1 "),
            "<select name=LIST size=1 ><option></option></select>");
  run("insert into t_grid (name, other) values ('O''Brien <b>', 'v&1')");
  // The first column becomes the option label and the second its value, both escaped.
  EXPECT_EQ(renderers().getSelect("select name, other from t_grid", "LB1", " size=10 onchange=change() "),
            "<select name=LB1 size=10 onchange=change() ><option></option>"
            "<option value='v&amp;1'>O&#39;Brien &lt;b&gt;</option></select>");
  // A failed query renders the same as an empty result.
  EXPECT_EQ(renderers().getSelect("select broken", "X", " "), "<select name=X ><option></option></select>");
}

// Rows alternate white and #f5f5f5, are numbered from 1 while ln counts from 0, and a zero fee
// shows as &nbsp;.
TEST_F(RenderersTest, GridMarkup) {
  run("insert into t_grid (name, fy) values ('a', 12.5)");
  run("insert into t_grid (name, fy) values ('O''Brien <b>', 0)");
  EXPECT_EQ(
      renderers().getGrid("select name, fy from t_grid", "T_GRID", ""),
      "<div id=main style='OVERFLOW: auto;'><table border=0>\n"
      "<tr><td><table border=1 cellspacing=0 cellpadding=0 bordercolordark=#ffffff bordercolor=#d1d1d1 width=100%>\n"
      "<tr bgColor=#f1f1f1  align=center><td width=50 height=25 nowrap><b><font color=#555555>序号</font></b></td>\n"
      "<td width=362  height=25 nowrap><b><font color=#555555>名称</font></b></td>\n"
      "<td width=317  height=25 nowrap><b><font color=#555555>费用</font></b></td>\n"
      "</tr></table></td></tr>\n<tr><td colspan=4><div id=child style='overflow: auto'>"
      "<table border=1 border=1 cellpadding=0 cellspacing=0 bordercolordark=#ffffff bordercolor=#909090>"
      "<tr  bgcolor=white id=tdt onclick=lightOn() ln=0><td ln=0 width=50 height=25 align=center nowrap>1\n</td>"
      "<td ln=0 width=362 align=left nowrap>&nbsp;a</td>\n"
      "<td ln=0 width=317 align=right nowrap>12.5</td>\n"
      "</tr>\n"
      "<tr  bgcolor=#f5f5f5 id=tdt onclick=lightOn() ln=1><td ln=1 width=50 height=25 align=center nowrap>2\n</td>"
      "<td ln=1 width=362 align=left nowrap>&nbsp;O&#39;Brien &lt;b&gt;</td>\n"
      "<td ln=1 width=317 align=right nowrap>&nbsp;</td>\n"
      "</tr>\n"
      "</table></div></td></tr></table></div>\n</table></div></td></tr></table></div>\n");
}

TEST_F(RenderersTest, GridCellsFollowTheColumnKind) {
  // An empty name, a date, an undescribed column and an integer show the four ways a cell is
  // formatted.
  run("insert into t_grid (name, rq, other, yscs) values ('', '2024-01-01', 'x<y', 3)");
  std::string html = renderers().getGrid("select name, rq, other, yscs from t_grid", "T_GRID", "");
  EXPECT_NE(html.find(" align=left nowrap>&nbsp;</td>"), std::string::npos) << "empty value";
  EXPECT_NE(html.find(" align=left nowrap><p align=center>2024-01-01</p></td>"), std::string::npos);
  EXPECT_NE(html.find(" align=left nowrap>x&lt;y</td>"), std::string::npos) << "undescribed column";
  EXPECT_NE(html.find(" align=right nowrap>3</td>"), std::string::npos);
  EXPECT_NE(html.find("<font color=#555555></font>"), std::string::npos) << "no title for an undescribed column";
}

TEST_F(RenderersTest, GridHeaderNamesAreUpperCasedBeforeTheLookup) {
  run("insert into t_grid (name, fy) values ('a', 1)");
  // The lower-case header list must still find the dictionary titles, so names are upper-cased
  // before the lookup.
  std::string html = renderers().getGrid("select name, fy from t_grid", "T_GRID", "name,fy");
  EXPECT_NE(html.find(">名称</font>"), std::string::npos);
  EXPECT_NE(html.find(">费用</font>"), std::string::npos);
}

TEST_F(RenderersTest, GridGetsTheSpacerFromTwelveRows) {
  const std::string spacer = "<td  height=25 width=15><IMG height=25  width=15></td>";
  insertRows(11);
  // Eleven rows give no spacer cell; the twelfth adds exactly one, and that row is numbered 12
  // with ln 11.
  EXPECT_EQ(occurrences(renderers().getGrid("select name from t_grid", "T_GRID", ""), spacer), 0);
  insertRows(1);
  std::string html = renderers().getGrid("select name from t_grid", "T_GRID", "");
  EXPECT_EQ(occurrences(html, spacer), 1);
  EXPECT_NE(html.find("ln=11><td ln=11 width=50 height=25 align=center nowrap>12\n</td>"), std::string::npos);
}

TEST_F(RenderersTest, GridWidthsAreScaledTo680OnlyBelow720) {
  // Undescribed columns have the two-byte label "N."; a value adds five bytes.
  run("insert into t_grid (name, other) values ('" + std::string(55, 'a') + "', '" + std::string(35, 'b') + "')");
  // Each byte counts 7 pixels. The 55-byte and 35-byte values become 60 and 40, giving 420 and
  // 280. Their sum of 700 is below 720, so both are scaled by 680/700 to 408 and 272.
  EXPECT_EQ(headerWidths(renderers().getGrid("select name, other from t_grid", "NOT_DESCRIBED", "")),
            (std::vector<int>{408, 272}))
      << "raw 60 and 40: 420 + 280 = 700, scaled by 680 / 700";
  run("delete from t_grid");
  run("insert into t_grid (name, other) values ('" + std::string(55, 'a') + "', '" + std::string(43, 'b') + "')");
  // Here 43 + 5 = 48 gives 336, and 420 + 336 = 756 is not below 720, so the raw widths stay.
  EXPECT_EQ(headerWidths(renderers().getGrid("select name, other from t_grid", "NOT_DESCRIBED", "")),
            (std::vector<int>{420, 336}));
  run("delete from t_grid");
  run("insert into t_grid (name) values ('单价单价')");
  // Four CJK characters are 12 UTF-8 bytes, plus 5 gives 17 or 119 pixels, and the single column
  // is scaled up to the full 680.
  EXPECT_EQ(headerWidths(renderers().getGrid("select name from t_grid", "NOT_DESCRIBED", "")),
            (std::vector<int>{680})) << "widths count UTF-8 bytes";
}

TEST_F(RenderersTest, FailedQueryRendersAnEmptyGrid) {
  // A failed query keeps the grid frame, with a colspan of 2, but renders no data rows.
  std::string html = renderers().getGrid("select broken", "T_GRID", "");
  EXPECT_NE(html.find("<tr><td colspan=2>"), std::string::npos);
  EXPECT_EQ(occurrences(html, "id=tdt"), 0);
}

TEST_F(RenderersTest, SumGridTotalsFeesButNotPricesOrRevisions) {
  // Fees 12.5 and 1.25 sum to 13.75, shown with four decimals. The NULL row adds nothing, and the
  // price and revision columns get no total.
  run("insert into t_grid (name, fy, dj, yscs) values ('a', 12.5, 3, 1)");
  run("insert into t_grid (name, fy, dj, yscs) values ('b', 1.25, 4, 2)");
  run("insert into t_grid (name, fy, dj, yscs) values ('c', NULL, NULL, NULL)");
  std::string html = renderers().getSumGrid("select name, fy, dj, yscs from t_grid", "T_GRID", "");
  std::smatch total;
  ASSERT_TRUE(std::regex_search(html, total, std::regex("<tr><td width=50 height=25 align=center nowrap>合 计</td>"
                                                        "((?:<td align=right width=\\d+ nowrap>[^<]*</td>\n){4})</tr>\n"
                                                        "</table></div>")));
  std::regex cell("nowrap>([^<]*)</td>");
  std::vector<std::string> totals;
  std::string cells = total[1];
  for (std::sregex_iterator it(cells.begin(), cells.end(), cell), end; it != end; ++it) totals.push_back((*it)[1]);
  EXPECT_EQ(totals, (std::vector<std::string>{"&nbsp;", "13.7500", "&nbsp;", "&nbsp;"}));
  // Only getSumGrid adds the total row; getGrid over the same rows has none.
  EXPECT_EQ(occurrences(renderers().getGrid("select name, fy from t_grid", "T_GRID", ""), "合 计"), 0);
}

TEST_F(RenderersTest, EditGridNamesInputsByColumnAndRow) {
  run("insert into t_grid (name, fy, other) values ('a', 12.5, 'ab')");
  run("insert into t_grid (name, fy, other) values ('O''Brien', 0, 'abcdefghij')");
  std::string html = renderers().getEditGrid("T_GRID");
  // Inputs are named by column index from 0, in the table's column order, and row index from 1.
  // The visible value is trimmed while the hidden one keeps the stored six decimals.
  EXPECT_NE(html.find("<input type=text name=V1_1 value='12.5' size='7'><input type=hidden name=H1_1 "
                      "value='12.500000'>"),
            std::string::npos);
  EXPECT_NE(html.find("name=V0_2 value='O&#39;Brien' size='6'><input type=hidden name=H0_2 value='O&#39;Brien'>"),
            std::string::npos);
  EXPECT_NE(html.find("name=V2_2 value='0' size='6'><input type=hidden name=H2_2 value='0.000000'>"), std::string::npos)
      << "the third column of the second row";
  EXPECT_NE(html.find("name=V5_1 value='ab' size='3'>"), std::string::npos);
  EXPECT_NE(html.find("name=V5_2 value='abcdefghij' size='8'>"), std::string::npos)
      << "the size follows the width reached so far";
  // Each row ends with save and delete buttons named by the row index.
  EXPECT_NE(html.find("<td width=120 align=center nowrap><input type=button class=button2 name=B_2 value='保存' "
                      "onclick=upd(this)>&nbsp;&nbsp;<input type=button class=button2 name=D_2 value='删除' "
                      "onclick=del(this)></td>\n</tr>\n"),
            std::string::npos);
  EXPECT_NE(html.find("<tr><td align=center colspan=9><div id=child"), std::string::npos);
  EXPECT_NE(html.find("<td width=120 height=25 nowrap><b><font color=#555555>操作</font></b></td>\n</tr>"),
            std::string::npos);
  // The fragment closes with a button for adding a row.
  EXPECT_TRUE(html.ends_with("</table></div></td></tr></table><p align=center><button name=ADD "
                             "onclick=insert_new()>增加新行</button></div>\n"));
}

TEST_F(RenderersTest, EditGridRefusesATableNameThatIsNoIdentifier) {
  run("insert into t_grid (name) values ('a')");
  // A name that is no identifier must give no inputs and run no statement, so the row count stays
  // 1.
  std::string html = renderers().getEditGrid("t_grid; delete from t_grid");
  EXPECT_EQ(occurrences(html, "<input"), 0);
  EXPECT_EQ(db().getValue("select count(*) from t_grid"), "1");
}

TEST_F(RenderersTest, RecordViewShowsTheFirstRowVerticallyFromZero) {
  // An empty result still gives the header table with no record rows.
  EXPECT_EQ(renderers().getRecordView("select name from t_grid", "T_GRID"),
            "<table border='1' cellspacing='0' cellpadding='0' bordercolordark='#ffffff' bordercolor='#d1d1d1' "
            "width='96%'>\n"
            "<tr><td background='images/td_bg1.jpg' height='25' width='40' align='center'><b><font "
            "color='555555'>序号</font></b></td>\n"
            "<td background='images/td_bg1.jpg' height='25' width='160' align='center'><b><font "
            "color='555555'>记录名称</font></b></td>\n"
            "<td background='images/td_bg1.jpg' height='25'><b><font color='555555'>&nbsp;记录值</font></b></td>\n"
            "</tr>\n</table>\n");
  run("insert into t_grid (name, fy) values ('O''Brien', 12.5)");
  // Only the first row is shown, one field per line, numbered from 0 and alternating #EEEEEE and
  // white. The fee appears unformatted, and the undescribed 'other' gets no title and a blank
  // value.
  std::string html = renderers().getRecordView("select name, fy, other from t_grid", "T_GRID");
  EXPECT_NE(html.find("<tr  bgcolor='#EEEEEE' onmouseout='this.style.backgroundColor=\"#EEEEEE\"' "
                      "onmouseover='this.style.backgroundColor=\"#C1DCFD\"'><td height='25' width='40' "
                      "align='center'>0\n</td><td height='25' width='160' align='center'>名称</td>"
                      "<td height='25'>&nbsp;O&#39;Brien</td>\n</tr>\n"),
            std::string::npos);
  EXPECT_NE(html.find("<tr  bgcolor='white' onmouseout='this.style.backgroundColor=\"white\"' "
                      "onmouseover='this.style.backgroundColor=\"#C1DCFD\"'><td height='25' width='40' "
                      "align='center'>1\n</td><td height='25' width='160' align='center'>费用</td>"
                      "<td height='25'>&nbsp;12.500000</td>\n</tr>\n"),
            std::string::npos);
  EXPECT_NE(html.find("align='center'>2\n</td><td height='25' width='160' align='center'></td>"
                      "<td height='25'>&nbsp;&nbsp;</td>\n</tr>\n</table>\n"),
            std::string::npos);
}

class ItemListTest : public RenderersTest {
 protected:
  void addFee(const std::string& ysmc, const std::string& gcdm, int yscs, const std::string& fee,
              const std::string& treeType) {
    // The fee text is put into the SQL unquoted, so it is a numeric literal or NULL; the name is
    // escaped.
    run("insert into b_ys_fyb (ysnf, yslb, ysmc, gcdm, yscs, gc1, ys_fy, tree_type) values ('2024', '预算', '" +
        sqlEscape(ysmc) + "', '" + gcdm + "', " + std::to_string(yscs) + ", 'G', " + fee + ", '" + treeType + "')");
  }

  ItemListRequest feeRequest(const std::string& ysmc) {
    ItemListRequest request;
    // Only rows of the named budget with gc1 'G', the '预算' category and year 2024 are listed, and
    // sfee rows are left out.
    request.sql = "select yslb,yscs,ys_fy from B_YS_FYB where ysmc='" + sqlEscape(ysmc) +
                  "' and gc1='G' and yslb='预算' and ysnf='2024' and tree_type!='sfee'";
    // notSummed names the columns left out of subtotals and totals.
    request.notSummed = "DJ,YSCS,FY,TZ_FY,FY_XS";
    request.table = "B_YS_FYB";
    request.ysmc = ysmc;
    request.yslb = "预算";
    request.prefix = "ys";
    // A leaf found in menuTypes gets that menu's links; other leaves take their links from the
    // tree type.
    request.menuTypes = {{"DJ002", "multi"}, {"DJ005", "single"}};
    // The leaf lists are parallel, one entry per leaf at the same index: code, name, path and tree
    // type.
    request.leaves.codes = {"DJ001", "DJ002", "DJ003", "DJ004", "DJ005"};
    request.leaves.names = {"叶一", "叶二", "叶三", "叶四", "叶五"};
    request.leaves.paths = {"1.G|2.x|3.y|4.z|5.叶一", "1.G|2.叶二", "1.G|2.叶三", "1.G|2.叶四", "1.G|2.叶五"};
    request.leaves.treeTypes = {"input", "base", "sfee", "rate", "clone"};
    return request;
  }
};

TEST_F(ItemListTest, LeavesWithCountsLinksItemsSubtotalsAndTotal) {
  addFee("M", "DJ001", 1, "12.5", "input");
  addFee("M", "DJ001", 2, "7.5", "input");
  addFee("M", "DJ002", 1, "100", "base");
  addFee("M", "DJ003", 1, "5", "sfee");
  // Budget N's row must not appear, so the 999 fee stays out of every figure.
  addFee("N", "DJ001", 1, "999", "input");
  std::string html = renderers().getItemList(feeRequest("M"));

  // Widths: labels of 14 bytes; 100.000000 widens the fee column to 15; 98+98+105 scaled by 680/301.
  EXPECT_NE(html.find("<tr align='center' ><td width='50' height='25' nowrap><b><font color='555555'>序号</font></b>"
                      "</td>\n<td width='221' height='25' nowrap><b><font color='555555'>预算类别</font></b></td>\n"
                      "<td width='221' height='25' nowrap><b><font color='555555'>预算次数</font></b></td>\n"
                      "<td width='237' height='25' nowrap><b><font color='555555'>预算费用</font></b></td>\n"
                      "</tr></table></td></tr>\n<tr><td colspan='5'>"),
            std::string::npos);
  // The first leaf's header shows its path cut to the last four levels. Its line shows the item
  // count and links for the input type, then two items and their subtotal 12.50 + 7.50 = 20.00,
  // with ln running from 0 to 4.
  const std::string firstLeaf =
      "<tr id='tdt' ln='0'><td ln='0' colspan=4 height='40'>&nbsp;<font color='#fff'>[1]</font>&nbsp;&nbsp;&nbsp;"
      "<font color='#b23744'>2.x|3.y|4.z|5.叶一</font></td>"
      "<tr id='tdt' ln='1'><td ln='1' colspan=3 height='25'>叶一&nbsp;(2)</td><td ln='1' colspan=1 height='25'>"
      "<a href='ys3_insert.htm?ysmc=M&leaf=DJ001&yslb=%E9%A2%84%E7%AE%97' target='main'>增加\n"
      "<a href='ys3_update.htm?ysmc=M&leaf=DJ001&yslb=%E9%A2%84%E7%AE%97' target='main'>修改\n"
      "<a href='ys_delete.htm?ysmc=M&leaf=DJ001&yslb=%E9%A2%84%E7%AE%97' target='main'>删除\n</td></font></tr>"
      "<tr  bgcolor='white' id='tdt' ln='2'><td ln='2' width='50' height='25' align='center' nowrap>1&nbsp;"
      "<a target=main href='ys_mx.htm?ysnf=2024&yslb=%E9%A2%84%E7%AE%97&ysmc=M&gcdm=DJ001&yscs=1'>明细\n</td>"
      "<td ln='2' width='221' align='left' nowrap>&nbsp;预算</td>\n"
      "<td ln='2' width='221' align='right' nowrap>1.00</td>\n"
      "<td ln='2' width='237' align='right' nowrap>12.50</td>\n</tr>\n"
      "<tr  bgcolor='#f5f5f5' id='tdt' ln='3'><td ln='3' width='50' height='25' align='center' nowrap>2&nbsp;"
      "<a target=main href='ys_mx.htm?ysnf=2024&yslb=%E9%A2%84%E7%AE%97&ysmc=M&gcdm=DJ001&yscs=2'>明细\n</td>"
      "<td ln='3' width='221' align='left' nowrap>&nbsp;预算</td>\n"
      "<td ln='3' width='221' align='right' nowrap>2.00</td>\n"
      "<td ln='3' width='237' align='right' nowrap>7.50</td>\n</tr>\n"
      "<tr id='tdt' ln='4' align='right' height='25'><td ln='4' align='center' width='50' nowrap>小计</td>\n"
      "<td ln='4' nowrap>&nbsp;</td>\n<td ln='4' nowrap>&nbsp;</td>\n<td ln='4' nowrap>20.00</td>\n</tr>\n";
  EXPECT_NE(html.find(firstLeaf), std::string::npos) << html;

  // The multi menu gives DJ002 a single batch link carrying the prefix.
  EXPECT_NE(html.find("<tr id='tdt' ln='6'><td ln='6' colspan=3 height='25'>叶二&nbsp;(1)</td><td ln='6' colspan=1 "
                      "height='25'><a href='multiRow_insert2.htm?ysmc=M&leaf=DJ002&jsp=ys' target='main'>批量修改\n"
                      "</td></font></tr>"),
            std::string::npos);
  // DJ002's one item gets no subtotal, so only DJ001's remains.
  EXPECT_EQ(occurrences(html, "小计"), 1) << "a leaf with one item has no subtotal";
  EXPECT_EQ(occurrences(html, "叶三"), 0) << "sfee leaves are skipped";
  EXPECT_EQ(occurrences(html, "[3]"), 0);
  // Leaf numbers count every leaf, including the skipped sfee one, so [4] follows [2] without a
  // [3].
  EXPECT_NE(html.find("<tr id='tdt' ln='8'><td ln='8' colspan=4 height='40'>&nbsp;<font color='#fff'>[4]</font>"),
            std::string::npos);
  // A rate leaf with no menu and no items gets a count of 0 and an empty link cell.
  EXPECT_NE(html.find("叶四&nbsp;(0)</td><td ln='9' colspan=1 height='25'>&nbsp;</td></font></tr>"),
            std::string::npos);
  // The single menu gives DJ005 the plain ys_ links even though its tree type is clone.
  EXPECT_NE(html.find("<td ln='11' colspan=1 height='25'><a href='ys_insert.htm?ysmc=M&leaf=DJ005&yslb=%E9%A2%84%E7%AE%97' "
                      "target='main'>增加\n<a href='ys_update.htm?ysmc=M&leaf=DJ005&yslb=%E9%A2%84%E7%AE%97' target='main'>修改\n"
                      "<a href='ys_delete.htm?ysmc=M&leaf=DJ005&yslb=%E9%A2%84%E7%AE%97' target='main'>删除\n</td></font></tr>"),
            std::string::npos);
  // The total 20 + 100 = 120.00 adds the listed leaves only.
  EXPECT_TRUE(html.ends_with("<tr align='right' height='25'><td align='center' width='50' nowrap "
                             "bgcolor='#FFFFFF'>合计</td>\n<td width='221' nowrap bgcolor='#FFFFFF'>&nbsp;</td>\n"
                             "<td width='221' nowrap bgcolor='#FFFFFF'>&nbsp;</td>\n"
                             "<td width='237' nowrap bgcolor='#FFFFFF'>120.00</td>\n</tr>\n</table></div>"
                             "</td></tr></table></div>\n"))
      << html;
}

TEST_F(ItemListTest, BudgetNamesAreEscapedInSqlAndEncodedInLinks) {
  const std::string name = "O'Brien 李家&一期";
  addFee(name, "DJ001", 1, "1", "input");
  addFee(name, "DJ001", 2, "2", "input");
  std::string html = renderers().getItemList(feeRequest(name));
  EXPECT_NE(html.find("叶一&nbsp;(2)</td>"), std::string::npos);
  // The name is UTF-8 percent-encoded, with the quote, the space and the ampersand encoded too.
  const std::string encoded = "O%27Brien%20%E6%9D%8E%E5%AE%B6%26%E4%B8%80%E6%9C%9F";
  EXPECT_NE(html.find("ys3_insert.htm?ysmc=" + encoded + "&leaf=DJ001"), std::string::npos) << html;
  EXPECT_NE(html.find("ys_mx.htm?ysnf=2024&yslb=%E9%A2%84%E7%AE%97&ysmc=" + encoded + "&gcdm=DJ001&yscs=2'>"),
            std::string::npos);
  // The two items give a subtotal of 1 + 2 = 3.00.
  EXPECT_NE(html.find("<td ln='4' nowrap>3.00</td>"), std::string::npos);
}

TEST_F(ItemListTest, SubtotalsAndTotalsAddTheFiguresShown) {
  // Each fee shows as 0.38 (half away from zero on the decimal value), so the
  // subtotal a calculator gives from the column is 0.76, not the 0.75 of the
  // unrounded values; 1.005 shows as 1.01, which doubles held as 1.00.
  addFee("M", "DJ001", 1, "0.375", "input");
  addFee("M", "DJ001", 2, "0.375", "input");
  addFee("M", "DJ002", 1, "1.005", "base");
  std::string html = renderers().getItemList(feeRequest("M"));
  EXPECT_EQ(occurrences(html, "nowrap>0.38</td>"), 2) << html;
  EXPECT_NE(html.find("<td ln='4' nowrap>0.76</td>"), std::string::npos) << html;
  EXPECT_NE(html.find("nowrap>1.01</td>"), std::string::npos) << html;
  // The total adds the shown figures: 0.76 + 1.01 = 1.77.
  EXPECT_NE(html.find("nowrap bgcolor='#FFFFFF'>1.77</td>"), std::string::npos) << html;
}

TEST_F(ItemListTest, WorkloadsShowFourDecimals) {
  run("insert into b_ys_gzlb (ysnf, yslb, ysmc, gcdm, yscs, gzl1, ys_gzl, tree_type) values "
      "('2024', '预算', 'M', 'DJ001', 1, 'W', 2.5, 'input')");
  ItemListRequest request = feeRequest("M");
  // Rows come from the workload table, whose figures are shown with four decimals instead of two.
  request.sql = "SELECT yslb,yscs,ys_gzl FROM B_YS_GZLB WHERE ysmc='M' and gzl1='W' and tree_type!='sfee'";
  request.table = "B_YS_GZLB";
  std::string html = renderers().getItemList(request);
  EXPECT_NE(html.find("叶一&nbsp;(1)</td>"), std::string::npos);
  EXPECT_NE(html.find("ys_mx.htm?ysnf=2024&yslb=%E9%A2%84%E7%AE%97&ysmc=M&gcdm=DJ001&yscs=1'>"), std::string::npos);
  EXPECT_NE(html.find("align='right' nowrap>2.5000</td>"), std::string::npos);
  // The single 2.5 workload is both the item figure and the total, shown as 2.5000.
  EXPECT_NE(html.find("nowrap bgcolor='#FFFFFF'>2.5000</td>"), std::string::npos);
}

}  // namespace
}  // namespace qw::test
