/*
 * Describes the tables of the two database kinds as data, turns those descriptions into a new
 * database file, and checks or upgrades existing files. Each TableDef holds ColumnDefs in creation
 * order, and createStatement writes them out. shippedRows also walks the budget definitions to
 * fill the B_DATA_DIC dictionary, so the dictionary always matches the columns that were created.
 * buildSchema runs its steps in a fixed order, each in its own committed transaction: tables, then
 * indexes, then (budget only) the fee-sum table and its trigger, then shipped rows. ensureDatabase
 * builds the file under a temporary name and then renames it; isCompleteDatabase and ensureFeeSums
 * inspect or repair files that already exist.
 */
#include "store/Schema.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "store/FbConnection.h"
#include "store/SQLTools.h"
#include "store/TextTools.h"

namespace qw {

namespace {

// Shared column types, so that columns with the same role get the same width across every table.
constexpr const char* kText = "VARCHAR(100)";
constexpr const char* kName = "VARCHAR(200)";
constexpr const char* kNumber = "NUMERIC(16,6)";

// One column. Name and sqlType go into the create statement; title and kind become this column's
// B_DATA_DIC row when its table is listed there. Unlisted tables leave both empty.
struct ColumnDef {
  const char* name;
  const char* sqlType;
  const char* title;  // for the budget dictionary; empty: not listed
  const char* kind;   // "char" or "num"
};

// One table. inDictionary selects whether shippedRows writes one B_DATA_DIC row for each of its
// columns.
struct TableDef {
  const char* name;
  std::vector<ColumnDef> columns;
  bool inDictionary;
};

// The five columns that identify one budget item, in the same order as the unique item indexes.
// yscs must stay last because feeSumKey drops the last column.
std::vector<ColumnDef> budgetKey() {
  return {{"ysnf", "VARCHAR(20)", "预算年份", "char"},
          {"yslb", "VARCHAR(20)", "预算类别", "char"},
          {"ysmc", kName, "预算名称", "char"},
          {"gcdm", kText, "定额代码", "char"},
          {"yscs", "INTEGER", "预算次数", "num"}};
}

std::vector<ColumnDef> registerCopies() {
  return {{"jfdw1", kName, "甲方单位一级", "char"}, {"jfdw2", kName, "甲方单位二级", "char"},
          {"jfdw3", kName, "甲方单位三级", "char"}, {"yfdw1", kName, "乙方单位一级", "char"},
          {"yfdw2", kName, "乙方单位二级", "char"}, {"yfdw3", kName, "乙方单位三级", "char"},
          {"lb1", kName, "类别一", "char"},         {"lb2", kName, "类别二", "char"},
          {"lb3", kName, "类别三", "char"},         {"lb4", kName, "类别四", "char"}};
}

std::vector<ColumnDef> itemTexts() {
  return {{"gccs", "VARCHAR(2000)", "工程参数", "char"},
          {"gzlcs", "VARCHAR(2000)", "工作量参数", "char"},
          {"jsgs", "VARCHAR(500)", "计算公式", "char"},
          {"bz", "VARCHAR(1000)", "备注", "char"},
          {"tree_type", "VARCHAR(20)", "定额类型", "char"}};
}

// The fold expression appends each list in argument order, so the order of the arguments is the
// column order of the created table.
template <typename... Lists>
std::vector<ColumnDef> join(Lists&&... lists) {
  std::vector<ColumnDef> all;
  (all.insert(all.end(), lists.begin(), lists.end()), ...);
  return all;
}

// Declared ahead because budgetTables and quotaTables both use it before its definition further
// down.
std::vector<ColumnDef> dictionaryColumns();

// The columns of a fee row that rate fees select on: the nine levels, the
// material and supply categories and the three working conditions.
std::vector<ColumnDef> feeSelecting() {
  // The two arrays are parallel: entry i gives column gc(i+1) and its title.
  static const char* levelNames[] = {"gc1", "gc2", "gc3", "gc4", "gc5", "gc6", "gc7", "gc8", "gc9"};
  static const char* levelTitles[] = {"工程一级", "工程二级", "工程三级", "工程四级", "工程五级",
                                      "工程六级", "工程七级", "工程八级", "工程九级"};
  std::vector<ColumnDef> columns;
  for (int i = 0; i < 9; ++i) columns.push_back({levelNames[i], kName, levelTitles[i], "char"});
  return join(columns, std::vector<ColumnDef>{{"lb5", kName, "材料类别", "char"},
                                              {"gylb", "VARCHAR(50)", "供应类别", "char"},
                                              {"lb6", kText, "冬季施工", "char"},
                                              {"lb7", kText, "夜间施工", "char"},
                                              {"lb8", kText, "干扰施工", "char"}});
}

// The fee table gets 5 key, 14 selecting, 9 money, 5 text and 10 register columns, 43 in all. The
// workload table gets 5 + 11 + 5 + 10 = 31.
std::vector<TableDef> budgetTables() {
  std::vector<ColumnDef> feeColumns = join(
      budgetKey(), feeSelecting(),
      std::vector<ColumnDef>{{"dj", kNumber, "单价", "num"},
                             {"djdw", kText, "单价单位", "char"},
                             {"debh", kName, "定额编号", "char"},
                             {"fy", kNumber, "费用", "num"},
                             {"tz_fy", kNumber, "调整费用", "num"},
                             {"tz_xs", kNumber, "费用调整系数", "num"},
                             {"ys_fy", kNumber, "预算费用", "num"},
                             {"fy_xs2", kNumber, "费用系数二", "num"},
                             {"ys_fy2", kNumber, "预算费用二", "num"}},
      itemTexts(), registerCopies());

  std::vector<ColumnDef> workloadColumns = join(
      budgetKey(),
      std::vector<ColumnDef>{{"gzl1", kName, "工作量一级", "char"},
                             {"gzl2", kName, "工作量二级", "char"},
                             {"gzl3", kName, "工作量三级", "char"},
                             {"gzl4", kName, "工作量四级", "char"},
                             {"gzl_dw", kText, "工作量单位", "char"},
                             {"debh", kName, "定额编号", "char"},
                             {"dj", kNumber, "单价", "num"},
                             {"de_gzl", kNumber, "定额工作量", "num"},
                             {"gzl_tz", kNumber, "工作量调整值", "num"},
                             {"gzl_xs", kNumber, "工作量调整系数", "num"},
                             {"ys_gzl", kNumber, "预算工作量", "num"}},
      itemTexts(), registerCopies());

  // Tables are created in this order in one transaction. Only tables marked true get dictionary
  // rows, and B_DATA_DIC itself is not one of them.
  return {
      {"ACL", {{"username", kName, "", ""}, {"password", "VARCHAR(400)", "", ""}}, false},
      {"b_djb",
       join(std::vector<ColumnDef>{{"ysnf", "VARCHAR(20)", "预算年份", "char"}, {"ysmc", kName, "预算名称", "char"}},
            registerCopies()),
       true},
      {"b_lb1", {{"lb", kName, "", ""}}, false},
      {"b_lb2", {{"lb", kName, "", ""}}, false},
      {"b_lb3", {{"lb", kName, "", ""}}, false},
      {"b_lb4", {{"lb", kName, "", ""}}, false},
      {"b_lb5", {{"lb", kName, "", ""}}, false},
      {"b_gylb", {{"gylb", "VARCHAR(50)", "", ""}}, false},
      {"b_xml2", {{"filename", kText, "", ""}, {"xml_str", "BLOB SUB_TYPE TEXT", "", ""}}, false},
      {"b_ys_fyb", feeColumns, true},
      {"b_ys_gzlb", workloadColumns, true},
      {"b_gzl",
       {{"ysnf", "VARCHAR(20)", "预算年份", "char"},
        {"yslb", "VARCHAR(20)", "预算类别", "char"},
        {"ysmc", kName, "预算名称", "char"},
        {"yscs", "INTEGER", "预算次数", "num"},
        {"gc1", kName, "工程一级", "char"},
        {"gcdm", kText, "定额代码", "char"},
        {"delb", "VARCHAR(50)", "定额类别", "char"},
        {"gzl_mc", kName, "工作量名称", "char"},
        {"gzl", kNumber, "工作量", "num"}},
       true},
      {"b_gzl_tmp",
       {{"ysnf", "VARCHAR(20)", "", ""},
        {"yslb", "VARCHAR(20)", "", ""},
        {"ysmc", kName, "", ""},
        {"gc1", kName, "", ""},
        {"gcdm", kText, "", ""},
        {"gzl_mc", kName, "", ""},
        {"gzl", kNumber, "", ""}},
       false},
      // Budget copies write parameter rows through the generic insert too.
      {"b_ys_pb",
       {{"ysnf", "VARCHAR(20)", "预算年份", "char"},
        {"yslb", "VARCHAR(20)", "预算类别", "char"},
        {"ysmc", kName, "预算名称", "char"},
        {"gc1", kName, "工程一级", "char"},
        {"p_mc", kName, "参数名称", "char"},
        {"pv", "VARCHAR(1000)", "参数值", "char"}},
       true},
      {"B_DATA_DIC", dictionaryColumns(), false},
  };
}

// The quota database has no dictionary-listed tables, so shippedRows gives it no rows at all.
std::vector<TableDef> quotaTables() {
  return {
      {"b_xml",
       {{"filename", kText, "", ""},
        {"gc_all", "VARCHAR(2000)", "", ""},
        {"bz", "VARCHAR(1000)", "", ""},
        {"sum_fields", "VARCHAR(4000)", "", ""},
        {"gcdm", kText, "", ""},
        {"tree_type", "VARCHAR(20)", "", ""},
        {"menu_type", "VARCHAR(20)", "", ""},
        {"xml_str", "BLOB SUB_TYPE TEXT", "", ""}},
       false},
      {"b_de_dic", {{"name", kName, "", ""}, {"field_type", "VARCHAR(10)", "", ""}, {"list", "VARCHAR(20)", "", ""}},
       false},
      {"b_data_dic2", dictionaryColumns(), false},
  };
}

// VARCHAR(63) matches the longest name isIdentifier accepts.
std::vector<ColumnDef> dictionaryColumns() {
  return {{"table_name", "VARCHAR(63)", "", ""},
          {"field_name", "VARCHAR(63)", "", ""},
          {"field_china", kName, "", ""},
          {"field_type", "VARCHAR(10)", "", ""}};
}

// Writes names and types only, with no keys or constraints. For example, b_lb1 becomes "create
// table b_lb1 (lb VARCHAR(200))".
std::string createStatement(const TableDef& table) {
  std::string sql = "create table " + std::string(table.name) + " (";
  for (std::size_t i = 0; i < table.columns.size(); ++i)
    sql += (i ? ", " : "") + std::string(table.columns[i].name) + " " + table.columns[i].sqlType;
  return sql + ")";
}

// These statements run after the table transaction has committed. Because the unique item indexes
// exist from the start, an insert that repeats a stored key fails.
std::vector<std::string> indexStatements(DatabaseKind kind) {
  if (kind == DatabaseKind::Quota)
    return {"create index ix_b_xml_filename on b_xml (filename)", "create index ix_b_xml_gcdm on b_xml (gcdm)",
            "create index ix_b_data_dic2_table on b_data_dic2 (table_name)",
            "create index ix_b_de_dic_name on b_de_dic (name)"};
  return {"create index ix_b_xml2_filename on b_xml2 (filename)",
          "create index ix_b_djb_budget on b_djb (ysnf, ysmc)",
          "create index ix_b_ys_fyb_budget on b_ys_fyb (ysmc, gcdm)",
          "create index ix_b_ys_gzlb_budget on b_ys_gzlb (ysmc, gcdm)",
          // One item key, one row: a second row under a stored key is refused.
          "create unique index ux_b_ys_fyb_item on b_ys_fyb (ysnf, yslb, ysmc, gcdm, yscs)",
          "create unique index ux_b_ys_gzlb_item on b_ys_gzlb (ysnf, yslb, ysmc, gcdm, yscs)",
          // Rate fees and listings sum the items of one level-1 class.
          "create index ix_b_ys_fyb_class on b_ys_fyb (ysmc, gc1)",
          "create index ix_b_gzl_budget on b_gzl (ysmc, gcdm, yscs)",
          "create index ix_b_gzl_tmp_budget on b_gzl_tmp (ysmc, gzl_mc)",
          "create index ix_b_ys_pb_budget on b_ys_pb (ysmc, p_mc)",
          "create index ix_acl_username on ACL (username)"};
}


// The columns that tell one fee sum from another: the budget, the code, the
// values a rate fee selects on and the register's copies.
std::vector<ColumnDef> feeSumKey() {
  // Dropping yscs from the key means one sum covers every round (yscs) of the same budget and
  // code. The key is 4 + 14 + 10 = 28 columns.
  std::vector<ColumnDef> key = budgetKey();
  key.pop_back();
  return join(key, feeSelecting(), registerCopies());
}

// Produces "ysnf is not distinct from old.ysnf and yslb is not distinct from old.yslb and …". This
// comparison treats two NULLs as equal, so a sum row whose key columns are NULL is still found; a
// plain "=" would never match it.
std::string feeSumMatch(const std::vector<ColumnDef>& key, const char* row) {
  std::string match;
  for (const ColumnDef& column : key)
    match += std::string(match.empty() ? "" : " and ") + column.name + " is not distinct from " + row + "." + column.name;
  return match;
}

// The fee sums: one row per budget, code and key values holding the sum of
// the fee rows' ys_fy, kept by a trigger on every insert, update and delete
// of a fee row, so rate fees read a few narrow rows instead of every item of
// a class.
std::vector<std::string> feeSumTable() {
  std::vector<ColumnDef> key = feeSumKey();
  // ys_fy is two digits wider than a fee row's ys_fy, so a sum of many rows fits. item_rows counts
  // the fee rows in each sum so the trigger can tell when the last one leaves.
  TableDef table{kFeeSums, join(key, std::vector<ColumnDef>{{"ys_fy", "NUMERIC(18,6)", "", ""},
                                                            {"item_rows", "INTEGER", "", ""}}),
                 false};
  // The (ysmc, gcdm) index serves readers that look up the sums of one budget and code.
  return {createStatement(table), std::string("create index ix_") + kFeeSums + " on " + kFeeSums + " (ysmc, gcdm)"};
}

// Fills the fee sums from the fee rows and starts the trigger that keeps
// them, in one transaction, so the sums never miss a change.
std::vector<std::string> feeSumFilling() {
  std::vector<ColumnDef> key = feeSumKey();
  // Three fragments are built per key column. columns is a comma list. newValues ends in a comma,
  // ready for the ys_fy value that follows. unchanged ends in " and ", ready for the ys_fy test
  // that closes it.
  std::string columns, newValues, unchanged;
  for (const ColumnDef& column : key) {
    std::string name = column.name;
    columns += (columns.empty() ? "" : ",") + name;
    newValues += "new." + name + ",";
    unchanged += "old." + name + " is not distinct from new." + name + " and ";
  }
  std::string table = kFeeSums, oldMatch = feeSumMatch(key, "old"), newMatch = feeSumMatch(key, "new");
  // Deleting first lets the fill run over a table that already holds rows. The insert then
  // rebuilds every sum with one group by over b_ys_fyb. In the trigger, an update is handled as
  // removing the old row and adding the new one. For example, a row moving from 10 to 12 under the
  // same key first subtracts 10 and one row, then adds 12 and one row. An update that changes
  // neither key nor ys_fy exits at once. A sum whose count reaches zero is deleted. An add that
  // updates nothing (row_count=0) inserts a new sum row with count 1.
  return {"delete from " + table,
          "insert into " + table + " (" + columns + ",ys_fy,item_rows) select " + columns +
              ",sum(coalesce(ys_fy,0)),count(*) from b_ys_fyb group by " + columns,
          std::string("create trigger ") + kFeeSumsTrigger +
              " for b_ys_fyb active after insert or update or delete as\n"
              "declare variable left_rows integer;\n"
              "begin\n"
              "  if (updating and " + unchanged + "old.ys_fy is not distinct from new.ys_fy) then exit;\n"
              "  if (not inserting) then\n"
              "  begin\n"
              "    update " + table + " set ys_fy=ys_fy-coalesce(old.ys_fy,0),item_rows=item_rows-1 where " +
              oldMatch + " returning item_rows into :left_rows;\n"
              "    if (left_rows<=0) then delete from " + table + " where " + oldMatch + ";\n"
              "  end\n"
              "  if (not deleting) then\n"
              "  begin\n"
              "    update " + table + " set ys_fy=ys_fy+coalesce(new.ys_fy,0),item_rows=item_rows+1 where " +
              newMatch + ";\n"
              "    if (row_count=0) then insert into " + table + " (" + columns + ",ys_fy,item_rows) values (" +
              newValues + "coalesce(new.ys_fy,0),1);\n"
              "  end\n"
              "end"};
}

// Dictionary names are upper-cased to match how the engine stores unquoted identifiers. Each of
// the four trees gets a base row and an "_re" row holding an empty tree scrambled with kXmlKey,
// eight rows in all.
std::vector<std::string> shippedRows(DatabaseKind kind) {
  std::vector<std::string> rows;
  if (kind == DatabaseKind::Quota) return rows;
  for (const TableDef& table : budgetTables()) {
    if (!table.inDictionary) continue;
    for (const ColumnDef& column : table.columns)
      rows.push_back("insert into B_DATA_DIC (table_name,field_name,field_china,field_type) values (" +
                     sqlQuote(toUpper(table.name)) + "," + sqlQuote(toUpper(column.name)) + "," + sqlQuote(column.title) +
                     "," + sqlQuote(column.kind) + ")");
  }
  rows.push_back("insert into b_gylb values ('甲供')");
  rows.push_back("insert into b_gylb values ('乙供')");
  // Each tree has its undo row from the start, so the first undo finds it.
  std::string emptyTree = sqlQuote(scrambleText("<tree></tree>", kXmlKey));
  for (const char* tree : {"gc", "zt", "jfdw", "yfdw"}) {
    rows.push_back("insert into b_xml2 (filename,xml_str) values (" + sqlQuote(tree) + "," + emptyTree + ")");
    rows.push_back("insert into b_xml2 (filename,xml_str) values (" + sqlQuote(std::string(tree) + "_re") + "," +
                   emptyTree + ")");
  }
  return rows;
}

// Each step commits before the next one starts, so later steps use tables an earlier transaction
// has committed. The shipped rows come last, which is what lets isCompleteDatabase use the tree
// rows as its completion mark.
void buildSchema(const std::string& path, DatabaseKind kind) {
  fb::Connection connection(path);
  auto definitions = kind == DatabaseKind::Quota ? quotaTables() : budgetTables();
  {
    auto transaction = connection.begin();
    for (const TableDef& table : definitions) transaction->execute(createStatement(table));
    transaction->commit();
  }
  {
    auto transaction = connection.begin();
    for (const std::string& sql : indexStatements(kind)) transaction->execute(sql);
    transaction->commit();
  }
  if (kind == DatabaseKind::Budget) {
    // The fee-sum table is committed in its own transaction before the fill and trigger statements
    // that refer to it run.
    for (const std::vector<std::string>& step : {feeSumTable(), feeSumFilling()}) {
      auto transaction = connection.begin();
      for (const std::string& sql : step) transaction->execute(sql);
      transaction->commit();
    }
  }
  auto transaction = connection.begin();
  for (const std::string& sql : shippedRows(kind)) transaction->execute(sql);
  transaction->commit();
}

}  // namespace

// The names come from the same definitions buildSchema creates, so a table added there shows up
// here too. B_DATA_DIC is included.
TextList schemaTables(DatabaseKind kind) {
  TextList names;
  for (const TableDef& table : kind == DatabaseKind::Quota ? quotaTables() : budgetTables())
    names.push_back(toUpper(table.name));
  return names;
}

bool ensureDatabase(const std::string& workingDirectory, const std::string& fileName, DatabaseKind kind,
                    std::string& error) {
  // An existing path is accepted without opening it; isCompleteDatabase is the check on what it
  // contains.
  std::string path = workingDirectory + "/" + fileName;
  std::error_code ignored;
  if (std::filesystem::exists(path, ignored)) return true;
  // The file is built under a name of its own and takes its real name only
  // when it is whole, so a creation that stops part-way (a full disk, a
  // kill) never leaves a file that looks like a database.
  std::string building = path + ".creating-" + std::to_string(getpid());
  std::filesystem::remove(building, ignored);
  try {
    fb::Connection::create(building);
    buildSchema(building, kind);
  } catch (const fb::DbError& failure) {
    error = failure.what();
    std::filesystem::remove(building, ignored);
    return false;
  }
  // The engine makes its files readable by the group; a database is its
  // owner's alone.
  std::error_code failed;
  std::filesystem::permissions(building, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               failed);
  // RENAME_NOREPLACE makes the rename fail rather than overwrite, so if another process created
  // the real file in the meantime, this copy is removed and the call returns false. Both paths
  // resolve against the current directory.
  if (failed || renameat2(AT_FDCWD, building.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    error = failed ? failed.message() : std::strerror(errno);
    std::filesystem::remove(building, ignored);
    return false;
  }
  return true;
}

bool isCompleteDatabase(SQLTools& db, DatabaseKind kind) {
  // Checks three tables that every file of the kind is created with. getValue returns text, so the
  // counts are compared as "3" and "4".
  std::string core = kind == DatabaseKind::Quota ? "'B_XML','B_DATA_DIC2','B_DE_DIC'" : "'ACL','B_XML2','B_DJB'";
  std::string tables = db.getValue("select count(*) from rdb$relations where rdb$relation_name in (" + core + ")");
  if (tables != "3") return false;
  if (kind == DatabaseKind::Quota) return true;
  // The trees are the last rows a new budget database receives.
  return db.getValue("select count(*) from b_xml2 where filename in ('gc','zt','jfdw','yfdw')") == "4";
}

bool ensureFeeSums(SQLTools& budget) {
  // Builds, for example, "select count(*) from rdb$triggers where
  // rdb$trigger_name='B_YS_FYB_SUMS'" and holds when exactly one such row exists.
  auto holds = [&](const std::string& catalogue, const char* name) {
    return budget.getValue("select count(*) from " + catalogue + "=" + sqlQuote(toUpper(name))) == "1";
  };
  // The trigger is the last thing feeSumFilling creates, so when it is present, nothing is left to
  // do.
  if (holds("rdb$triggers where rdb$trigger_name", kFeeSumsTrigger)) return true;
  // The short-circuit runs feeSumTable only when the table is missing. An existing table without
  // the trigger is emptied and refilled by the delete at the start of feeSumFilling.
  bool tableMade = holds("rdb$relations where rdb$relation_name", kFeeSums) || budget.executeBatch(feeSumTable());
  return tableMade && budget.executeBatch(feeSumFilling());
}

}  // namespace qw
