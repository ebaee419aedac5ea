// The sample library: four small quota tables of ordinary fit-out work and a
// factor table of wall areas, the definitions that price them, two rate fees
// and one budget, built through the same beans the pages use.
#include "app/SampleLibrary.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "budget/YsFy.h"
#include "budget/YsGzl.h"
#include "quota/DeCustom.h"
#include "quota/XMLTools.h"
#include "registers/DJJC.h"
#include "registers/XmlTree.h"
#include "store/TextTools.h"
#include "store/UploadedFile.h"

namespace qw {

namespace {

constexpr const char* kClassTree = "gc";
constexpr const char* kWorkloadTree = "zt";
constexpr const char* kClientTree = "jfdw";
constexpr const char* kContractorTree = "yfdw";
constexpr const char* kFirstFreeRevision = "0";
// Each workbook's upload is this prefix plus its resource name in the upload folder, so
// "floor_tiling.csv" is written as the upload folder followed by "/sample-floor_tiling.csv".
constexpr const char* kUploadPrefix = "sample-";

// Items are named by their path of names from the top, joined by "/".
struct TreeItems {
  const char* tree;
  std::vector<const char*> paths;  // parents before their children
};

// addTrees adds these items in this order and looks up each parent's code from the items already
// added. A parent listed after its child would be read as an empty code.
const TreeItems kTrees[] = {
    {kClassTree,
     {"装饰工程", "装饰工程/地面工程", "装饰工程/地面工程/地面铺贴", "装饰工程/墙面工程",
      "装饰工程/墙面工程/墙面涂刷", "装饰工程/墙面工程/顶面涂刷", "装饰工程/吊顶工程", "装饰工程/吊顶工程/吊顶安装",
      "装饰工程/门窗工程", "装饰工程/门窗工程/室内门安装", "装饰工程/其他工程", "装饰工程/其他工程/垃圾清运",
      "装饰工程/费率", "装饰工程/费率/管理费", "装饰工程/费率/税金"}},
    {kWorkloadTree, {"装饰工程", "装饰工程/墙面面积"}},
    {kClientTree, {"样板业主", "样板业主/物业管理处", "样板业主/物业管理处/三号楼二单元"}},
    {kContractorTree, {"样板装饰公司", "样板装饰公司/工程部", "样板装饰公司/工程部/第一项目组"}},
};
// The level-3 units the budget is registered with.
constexpr const char* kClientUnit = "三号楼二单元";
constexpr const char* kContractorUnit = "第一项目组";

// The direct work whose fees the rate fees are taken on.
const char* const kDirectGroups[] = {"装饰工程/地面工程", "装饰工程/墙面工程", "装饰工程/吊顶工程",
                                     "装饰工程/门窗工程", "装饰工程/其他工程"};
// Besides being priced as a rate fee, this item's code joins the base of the tax (see kRateFees).
constexpr const char* kManagementFee = "装饰工程/费率/管理费";
constexpr const char* kTax = "装饰工程/费率/税金";

// One column of a quota table. baseForm sends it as field_nameN, field_typeN, in_outN and enumN.
struct Field {
  const char* name;
  const char* type;  // "char" or "num"
  const char* use;   // "input", "output" or ""
  bool listed;       // offered as a select
};

// Two strings whose meaning depends on the vector holding them; the trailing comments of
// BaseDefinition and BudgetItem name it.
struct Pair {
  const char* first;
  const char* second;
};

// One workload column of a definition. addWorkloads writes it as ztN, gzlN, jsffN and default_vN.
struct SampleWorkload {
  const char* name;
  const char* type;
  const char* jsff;
  const char* defaultValue;
};

// A base definition and the workbook its quota table is made from.
struct BaseDefinition {
  const char* item;
  bool workloadItem;  // a workload category (customGzl) rather than a fee item (customDj)
  // The name of a resource of sampleFiles(). baseForm turns it into its upload path through
  // uploads_, so a name missing there is sent as an empty path.
  const char* file;
  const char* description;
  std::vector<Field> keyFields;  // the tail fields follow
  std::vector<Pair> conditions;  // field, comparison
  std::vector<Pair> results;     // field, number of results
  std::vector<Pair> parms;       // field, source
  std::vector<Pair> supplementary;  // name, value
  // Sent as count_result and formulaType as f_sel. Both are passed through unchanged.
  const char* countResult;
  const char* formulaType;
  const char* formulaDescription;
  std::vector<SampleWorkload> workloads;
};

// Quota number, unit, winter surcharge and notes close every table.
const Field kTailFields[] = {
    {"定额编号", "char", "", false}, {"定额单位", "char", "", false}, {"冬季施工", "num", "", false},
    {"说明", "char", "", false}};

// The area workload with no default, shared by three base definitions and by the ceiling clone.
const SampleWorkload kArea{"面积", "input-gzl", "乘法", ""};

// Built once, on first call. addBaseDefinitions saves them in this order. The wall-area entry is
// the only workload item: it goes through customGzl, and its code comes from the workload tree.
const std::vector<BaseDefinition>& baseDefinitions() {
  static const std::vector<BaseDefinition> definitions = {
      {"装饰工程/地面工程/地面铺贴", false, "floor_tiling.csv", "地面铺贴，按材质和面积区段",
       {{"材质", "char", "input", true}, {"面积", "num", "input", false}, {"单价", "num", "output", false}},
       {{"材质", "等于"}, {"面积", "区间取值"}},
       {{"面积", "2"}, {"单价", "2"}},
       {{"面积", "input"}},
       {{"步长", "-0.1"}},
       "单价", "3", "区段取值，超过最大面积的部分每平方米单价降0.1元",
       {kArea}},
      {"装饰工程/墙面工程/墙面涂刷", false, "wall_painting.csv", "墙面涂刷，按涂料和遍数",
       {{"涂料", "char", "input", true}, {"遍数", "num", "input", true}, {"单价", "num", "output", false}},
       {{"涂料", "等于"}, {"遍数", "等于"}},
       {{"单价", "1"}},
       {{"单价", "select"}},
       {},
       "单价", "1", "直接取值",
       {kArea}},
      {"装饰工程/吊顶工程/吊顶安装", false, "suspended_ceiling.csv", "吊顶安装，按类型，面积之间插入取值",
       {{"类型", "char", "input", true}, {"面积", "num", "input", false}, {"单价", "num", "output", false}},
       {{"类型", "等于"}, {"面积", "区间取值"}},
       {{"面积", "2"}, {"单价", "2"}},
       {{"面积", "input"}},
       {},
       "单价", "2", "平均插入法",
       {kArea}},
      {"装饰工程/门窗工程/室内门安装", false, "door_installation.csv", "室内门安装，按门类和宽度",
       {{"门类", "char", "input", true}, {"宽度", "num", "input", false}, {"单价", "num", "output", false}},
       {{"门类", "等于"}, {"宽度", "区间取值"}},
       {{"宽度", "2"}, {"单价", "2"}},
       {{"宽度", "input"}},
       {{"步长", "100"}, {"递增", "80"}},
       "单价", "10", "超过最大宽度每100毫米加80元，不足100毫米按100毫米计",
       {{"樘数", "input-gzl", "乘法", "1"}}},
      {"装饰工程/墙面面积", true, "wall_area.csv", "墙面面积，地面面积乘房间系数",
       {{"房间", "char", "input", true}, {"系数", "num", "output", false}},
       {{"房间", "等于"}},
       {{"系数", "1"}},
       {{"系数", "select"}},
       {},
       "系数", "1", "直接取值",
       {{"地面面积", "input-gzl", "乘法", ""}}},
  };
  return definitions;
}

// Ceiling painting is priced like wall painting.
constexpr const char* kCloneItem = "装饰工程/墙面工程/顶面涂刷";
// addClone runs after addBaseDefinitions, so this reference already holds a definition when the
// clone is made from it.
constexpr const char* kCloneReference = "装饰工程/墙面工程/墙面涂刷";

struct RateFee {
  const char* item;
  const char* description;
  const char* rateName;
  const char* rate;
  bool onManagementFee;  // the management fee is part of the base
};

// The management fee comes before the tax. The tax's base lists the management fee's class code,
// and its own fee is taken on that code.
const RateFee kRateFees[] = {
    {kManagementFee, "管理费，直接费的8%", "管理费率", "0.08", false},
    {kTax, "税金，直接费与管理费之和的9%", "税率", "0.09", true},
};

// Chooses the bean addItem calls. Priced goes to countFy with the parameter form, Typed goes to
// countFy3 with the amount, and Workload goes to countGzl.
enum class ItemEntry { Priced, Typed, Workload };

struct BudgetItem {
  const char* item;
  ItemEntry entry;
  // For Typed only the first pair is used, as a field name and its amount, so a Typed item needs
  // at least one pair.
  std::vector<Pair> values;  // parameter and workload values; the typed amount
};

const std::vector<BudgetItem>& budgetItems() {
  static const std::vector<BudgetItem> items = {
      {"装饰工程/地面工程/地面铺贴", ItemEntry::Priced, {{"材质", "瓷砖"}, {"面积", "30"}}},
      {"装饰工程/地面工程/地面铺贴", ItemEntry::Priced, {{"材质", "木地板"}, {"面积", "18"}}},
      {"装饰工程/地面工程/地面铺贴", ItemEntry::Priced, {{"材质", "石材"}, {"面积", "60"}}},
      {"装饰工程/墙面工程/墙面涂刷", ItemEntry::Priced, {{"涂料", "乳胶漆"}, {"遍数", "2"}, {"面积", "85"}}},
      {"装饰工程/墙面工程/墙面涂刷", ItemEntry::Priced, {{"涂料", "乳胶漆"}, {"遍数", "3"}, {"面积", "40"}}},
      {"装饰工程/墙面工程/墙面涂刷", ItemEntry::Priced, {{"涂料", "艺术涂料"}, {"遍数", "2"}, {"面积", "12"}}},
      {"装饰工程/墙面工程/顶面涂刷", ItemEntry::Priced, {{"涂料", "乳胶漆"}, {"遍数", "2"}, {"面积", "48"}}},
      {"装饰工程/吊顶工程/吊顶安装", ItemEntry::Priced, {{"类型", "石膏板"}, {"面积", "20"}}},
      {"装饰工程/吊顶工程/吊顶安装", ItemEntry::Priced, {{"类型", "铝扣板"}, {"面积", "6"}}},
      {"装饰工程/门窗工程/室内门安装", ItemEntry::Priced, {{"门类", "实木门"}, {"宽度", "850"}, {"樘数", "3"}}},
      {"装饰工程/门窗工程/室内门安装", ItemEntry::Priced, {{"门类", "防火门"}, {"宽度", "1050"}, {"樘数", "1"}}},
      {"装饰工程/其他工程/垃圾清运", ItemEntry::Typed, {{"MYINPUT", "600"}}},
      {"装饰工程/墙面面积", ItemEntry::Workload, {{"房间", "客厅"}, {"地面面积", "25"}}},
      {"装饰工程/墙面面积", ItemEntry::Workload, {{"房间", "卧室"}, {"地面面积", "15"}}},
  };
  return items;
}

// "装饰工程/地面工程" -> "1.装饰工程|2.地面工程|", as trees write paths.
std::string levelPath(const std::string& path) {
  std::string text;
  int level = 0;
  // Levels count from 1 per name, so a three-name path ends with "3.<name>|".
  for (const std::string& name : split(path, '/')) text += std::to_string(++level) + "." + name + "|";
  return text;
}

std::string parentOf(const std::string& path) {
  // "a/b/c" gives "a/b"; a top-level name gives "", which addTrees reads as no parent.
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// When there is no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is
// returned.
std::string lastName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Builds the library step by step; the first refused step ends it.
class SampleBuilder {
 public:
  // Keeps references to both databases, so they must outlive the builder.
  SampleBuilder(SQLTools& quota, SQLTools& budget, std::string workingDirectory)
      : quota_(quota), budget_(budget), directory_(std::move(workingDirectory)) {}

  SampleOutcome run() {
    // The && chain stops at the first step that returns false. Later steps never run, and outcome_
    // keeps that step's failedStep and message.
    bool done = writeUploads() && changingDatabases() && addTrees() && registerBudget() && addBaseDefinitions() &&
                addClone() && addRateFees() && addItems();
    // Runs whether or not the steps succeeded, so the copied workbooks never outlast the run.
    removeUploads();
    // status starts as Failed and becomes Loaded only here.
    if (done) outcome_.status = SampleStatus::Loaded;
    return outcome_;
  }

 private:
  // Returns false so a step can end with "return refuse(...)" or "saved || refuse(...)".
  bool refuse(const std::string& step, const std::string& message) {
    outcome_.failedStep = step;
    outcome_.message = message;
    return false;
  }

  // The code of an item of a tree, read from the stored tree.
  std::string codeOf(const char* tree, const std::string& path) {
    // The stored tree is loaded afresh on each call, so it includes the item just added. If the
    // tree cannot be loaded, or no item has that path, the result is "" and addTrees refuses.
    XMLTools xml;
    if (!xml.loadTree(budget_.getXml("b_xml2", tree))) return "";
    std::string wanted = levelPath(path), code;
    xml.forEachItem([&](XmlNode item) {
      // Only the first item whose level path matches is kept.
      if (code.empty() && XMLTools::pathOf(item) == wanted) code = XMLTools::getAttr(item, "dm");
    });
    return code;
  }

  bool addTrees() {
    for (const TreeItems& tree : kTrees) {
      for (const char* path : tree.paths) {
        // A new XmlTree for each item, so each add works on the tree as stored after the previous
        // one.
        XmlTree items(tree.tree, budget_);
        std::string parent = parentOf(path);
        // Top-level items get an empty parent code. Any other item gets its parent's code,
        // recorded by an earlier pass.
        std::string parentCode = parent.empty() ? "" : codes_[tree.tree][parent];
        if (!items.addItem(parentCode, lastName(path))) return refuse(std::string("tree ") + tree.tree, path);
        std::string code = codeOf(tree.tree, path);
        if (code.empty()) return refuse(std::string("tree ") + tree.tree, path);
        codes_[tree.tree][path] = code;
      }
    }
    return true;
  }

  // operator[] returns "" for a path addTrees never recorded, and leaves an empty entry behind.
  std::string classCode(const std::string& path) { return codes_[kClassTree][path]; }
  // Class-tree items are tried first. Paths found only in the workload tree, such as the wall
  // area, fall back to it.
  std::string itemCode(const std::string& path) {
    std::string code = classCode(path);
    return code.empty() ? codes_[kWorkloadTree][path] : code;
  }

  bool registerBudget() {
    std::string message;
    DJJC book(budget_);
    FieldMap form{{"YSNF", kSampleYear},     {"YSMC", kSampleBudget},    {"LIST", ""},
                  {"JFDW3", kClientUnit},    {"YFDW3", kContractorUnit},
                  {"LB1", "住宅"},           {"LB2", "样板间"},          {"LB3", "全包"},
                  {"LB4", "2026年"}};
    // save fills message when it refuses, and refuse passes that text on.
    return book.save(form, message) || refuse("register", message);
  }

  // Marks the point after which the databases may have been changed. It runs after writeUploads,
  // so a failed copy of the workbooks reports that nothing was changed.
  bool changingDatabases() {
    outcome_.databasesChanged = true;
    return true;
  }

  // Every workbook as an upload of this run, the only kind of file the
  // customisation opens, written before anything else is changed. A file or
  // link already at an upload's name is replaced, never written through.
  bool writeUploads() {
    std::error_code failed;
    // An error here is ignored. A missing folder shows up as a failed flush below.
    std::filesystem::create_directories(directory_ + "/" + kUploadFolder, failed);
    for (const PageResource& resource : sampleFiles()) {
      std::string path = std::string(kUploadFolder) + "/" + kUploadPrefix + resource.name;
      // Recorded before writing, so removeUploads also clears a file left half written by a failed
      // write.
      uploads_[resource.name] = path;
      // Removes whatever is at the name first, so the stream creates a new file rather than
      // opening an existing file or link.
      std::filesystem::remove(directory_ + "/" + path, failed);
      std::ofstream out(directory_ + "/" + path, std::ios::binary | std::ios::trunc);
      out.write(resource.data, static_cast<std::streamsize>(resource.size));
      // A failed open or write leaves the stream failed, so flush reports it here.
      if (!out.flush()) return refuse("copy of the sample's workbooks", directory_ + "/" + path);
    }
    return true;
  }

  void removeUploads() {
    std::error_code ignored;
    // Removal errors are ignored. Only names recorded in uploads_ are touched.
    for (const auto& [name, path] : uploads_) std::filesystem::remove(directory_ + "/" + path, ignored);
  }

  static void addWorkloads(FieldMap& form, const std::vector<SampleWorkload>& workloads) {
    // Numbered from 1. The first workload gives zt1, gzl1, jsff1, default_v1 and sum1 = "Yes", and
    // the second gives the same fields ending in 2.
    int n = 0;
    for (const SampleWorkload& workload : workloads) {
      std::string k = std::to_string(++n);
      form["zt" + k] = workload.name;
      form["gzl" + k] = workload.type;
      form["jsff" + k] = workload.jsff;
      form["default_v" + k] = workload.defaultValue;
      form["sum" + k] = "Yes";
    }
  }

  static void addPairs(FieldMap& form, const std::vector<Pair>& pairs, const std::string& first,
                       const std::string& second) {
    // For the floor-tiling conditions this writes sel_tj1 = 材质, bool_1 = 等于, sel_tj2 = 面积 and
    // bool_2 = 区间取值.
    int n = 0;
    for (const Pair& pair : pairs) {
      std::string k = std::to_string(++n);
      form[first + k] = pair.first;
      form[second + k] = pair.second;
    }
  }

  // The form of the base customisation page for one definition.
  FieldMap baseForm(const BaseDefinition& definition) {
    // gc is the item's code from the trees, and EFile_Path is the upload path relative to exePath,
    // the working directory.
    FieldMap form{{"gc", itemCode(definition.item)},
                  {"exePath", directory_},
                  {"EFile_Path", uploads_[definition.file]},
                  {"debz", definition.description},
                  {"menuType", "singe"},
                  {"count_result", definition.countResult},
                  {"f_sel", definition.formulaType},
                  {"f_bz", definition.formulaDescription}};
    std::vector<Field> fields = definition.keyFields;
    // Key fields come first, then the four tail fields. For floor tiling, fields 1 to 3 are its
    // key fields and field_name4 is 定额编号.
    fields.insert(fields.end(), std::begin(kTailFields), std::end(kTailFields));
    int n = 0;
    for (const Field& field : fields) {
      std::string k = std::to_string(++n);
      form["field_name" + k] = field.name;
      form["field_type" + k] = field.type;
      form["in_out" + k] = field.use;
      // Only listed fields are marked "是"; all others get an empty value.
      form["enum" + k] = field.listed ? "是" : "";
    }
    addPairs(form, definition.conditions, "sel_tj", "bool_");
    addPairs(form, definition.results, "result_field", "result_num");
    addPairs(form, definition.parms, "parm", "source");
    addPairs(form, definition.supplementary, "parm_bu", "value_bu");
    addWorkloads(form, definition.workloads);
    return form;
  }

  bool addBaseDefinitions() {
    for (const BaseDefinition& definition : baseDefinitions()) {
      std::string message;
      DeCustom custom(quota_, budget_);
      FieldMap form = baseForm(definition);
      // Each definition gets a new DeCustom. The first refused save ends the loop, and the
      // definitions saved before it stay.
      bool saved = definition.workloadItem ? custom.customGzl(form, message) : custom.customDj(form, message);
      if (!saved) return refuse(std::string("definition of ") + definition.item, message);
    }
    return true;
  }

  bool addClone() {
    std::string message;
    // gc names the new item and ck names the item whose pricing it copies; both codes come from
    // the class tree.
    FieldMap form{{"gc", classCode(kCloneItem)},
                  {"ck", classCode(kCloneReference)},
                  {"debz", "顶面涂刷，单价同墙面涂刷"},
                  {"menuType", "singe"}};
    addWorkloads(form, {kArea});
    return DeCustom(quota_, budget_).customDj2(form, message) || refuse(std::string("clone ") + kCloneItem, message);
  }

  bool addRateFees() {
    for (const RateFee& fee : kRateFees) {
      std::string codes;
      // The five direct groups' class codes joined by commas, for example "c1,c2,c3,c4,c5".
      for (const char* group : kDirectGroups) codes += (codes.empty() ? "" : ",") + classCode(group);
      // The tax adds the management fee's code, giving "c1,c2,c3,c4,c5,cM".
      if (fee.onManagementFee) codes += "," + classCode(kManagementFee);
      // The rate is the definition's only workload. It is of type rate, multiplied in, and its
      // default is the fee's rate, such as 0.08.
      FieldMap form{{"gc", classCode(fee.item)}, {"FList", codes},     {"debz", fee.description},
                    {"SQL_WHERE", ""},          {"zt1", fee.rateName}, {"gzl1", "rate"},
                    {"jsff1", "乘法"},          {"default_v1", fee.rate}};
      std::string message;
      if (!DeCustom(quota_, budget_).customDj3(form, message))
        return refuse(std::string("rate fee ") + fee.item, message);
    }
    return true;
  }

  static FieldMap parameterForm(const BudgetItem& item) {
    FieldMap form;
    // Numbered from 1. {材质 = 瓷砖, 面积 = 30} gives HD1 = 材质, IN1 = 瓷砖, HD2 = 面积 and IN2 = 30.
    int n = 0;
    for (const Pair& value : item.values) {
      std::string k = std::to_string(++n);
      form["HD" + k] = value.first;
      form["IN" + k] = value.second;
    }
    return form;
  }

  bool addItem(const BudgetItem& item) {
    std::string message;
    std::string code = itemCode(item.item);
    bool stored = false;
    if (item.entry == ItemEntry::Workload) {
      stored = YsGzl(quota_, budget_).countGzl(parameterForm(item), kFirstFreeRevision, kSampleClass, code,
                                               kSampleCategory, kSampleBudget, kSampleYear, {}, message);
    } else if (item.entry == ItemEntry::Typed) {
      // The typed amount is sent under its own name, here MYINPUT = 600.
      FieldMap form{{item.values.front().first, item.values.front().second}};
      stored = YsFy(quota_, budget_).countFy3(form, kFirstFreeRevision, kSampleClass, code, kSampleCategory,
                                              kSampleBudget, kSampleYear, {}, message);
    } else {
      stored = YsFy(quota_, budget_).countFy(parameterForm(item), kFirstFreeRevision, kSampleClass, code,
                                             kSampleCategory, kSampleBudget, kSampleYear, {}, message);
    }
    return stored || refuse(std::string("item ") + item.item, message);
  }

  bool addItems() {
    for (const BudgetItem& item : budgetItems())
      if (!addItem(item)) return false;
    return true;
  }

  SQLTools& quota_;
  SQLTools& budget_;
  std::string directory_;
  // Filled by addTrees and read by classCode and itemCode. For example, codes_["gc"]["装饰工程"] is
  // the code stored for that top-level item.
  std::map<std::string, std::map<std::string, std::string>> codes_;  // tree -> path -> code
  std::map<std::string, std::string> uploads_;  // file of sample/ -> its upload path
  SampleOutcome outcome_;
};

// Only the exact text "0" counts. An empty or failed result reads as a database that is not empty.
bool isZero(const std::string& count) { return count == "0"; }

}  // namespace

// The database counts must all be "0", and both trees must load with no items. A tree that cannot
// be loaded counts as not empty.
bool holdsNoLibrary(SQLTools& quota, SQLTools& budget) {
  const char* quotaCounts[] = {"select count(*) from b_xml", "select count(*) from b_data_dic2"};
  const char* budgetCounts[] = {"select count(*) from b_djb", "select count(*) from b_ys_fyb",
                                "select count(*) from b_ys_gzlb"};
  for (const char* sql : quotaCounts)
    if (!isZero(quota.getValue(sql))) return false;
  for (const char* sql : budgetCounts)
    if (!isZero(budget.getValue(sql))) return false;
  for (const char* tree : {kClassTree, kWorkloadTree}) {
    XMLTools xml;
    if (!xml.loadTree(budget.getXml("b_xml2", tree))) return false;
    bool hasItems = false;
    xml.forEachItem([&](XmlNode) { hasItems = true; });
    if (hasItems) return false;
  }
  return true;
}

SampleOutcome loadSample(SQLTools& quota, SQLTools& budget, const std::string& workingDirectory) {
  // Checked before any step runs, so a NotEmpty outcome has an empty step and message and
  // databasesChanged false.
  if (!holdsNoLibrary(quota, budget)) return {SampleStatus::NotEmpty, "", ""};
  return SampleBuilder(quota, budget, workingDirectory).run();
}

std::string sampleOutcomeText(const SampleOutcome& outcome) {
  switch (outcome.status) {
    case SampleStatus::Loaded:
      return std::string("the sample library and the budget ") + kSampleYear + " " + kSampleBudget + " are loaded";
    case SampleStatus::NotEmpty:
      return "the databases already hold a quota library or budgets; the sample is loaded only into empty ones "
             "(nothing was changed)";
    case SampleStatus::Failed:
      // Failed has no text of its own here; it falls through to the line after the switch.
      break;
  }
  return "loading the sample stopped at the " + outcome.failedStep + ": " + outcome.message +
         (outcome.databasesChanged ? " (what was loaded before it stays; remove DE.FDB and YS.FDB to start again)"
                                   : " (nothing was changed)");
}

}  // namespace qw
