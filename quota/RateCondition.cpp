/*
 * Parses the worded condition of a rate definition into an immutable tree of comparisons joined by
 * and/or. The tree is then either evaluated against a fee row or rendered as SQL. The
 * recursive-descent Parser reads the text once, left to right, records the first error, and builds
 * shared Nodes. evaluate and sqlOf both walk the same tree. A comparison node keeps only the index
 * of its field word, which serves as the column index for both the row and the SQL column.
 */
#include "quota/RateCondition.h"

#include <array>
#include <utility>

#include "store/TextTools.h"

namespace qw {

namespace {

struct FieldWord {
  const char* word;
  const char* column;
};

// Order matters: a word's index here is its index in columns() and in Row, and the parser tries
// the words in this order.
constexpr std::array<FieldWord, 14> kFieldWords = {{{"工程一级", "gc1"},
                                                    {"工程二级", "gc2"},
                                                    {"工程三级", "gc3"},
                                                    {"工程四级", "gc4"},
                                                    {"工程五级", "gc5"},
                                                    {"工程六级", "gc6"},
                                                    {"工程七级", "gc7"},
                                                    {"工程八级", "gc8"},
                                                    {"工程九级", "gc9"},
                                                    {"材料类别", "lb5"},
                                                    {"供应类别", "gylb"},
                                                    {"冬季施工", "lb6"},
                                                    {"夜间施工", "lb7"},
                                                    {"干扰施工", "lb8"}}};

constexpr const char* kEqual = "等于";
constexpr const char* kNotEqual = "不等于";
constexpr const char* kAnd = "并且";
constexpr const char* kOr = "或者";

// SQL's three-valued logic: a comparison with NULL is unknown.
enum class Truth { False, Unknown, True };

// And: any False gives False, two Trues give True, and anything else is Unknown; for example, True
// and Unknown is Unknown.
Truth both(Truth a, Truth b) {
  if (a == Truth::False || b == Truth::False) return Truth::False;
  return a == Truth::True && b == Truth::True ? Truth::True : Truth::Unknown;
}

// Or: any True gives True, two Falses give False, and anything else is Unknown.
Truth either(Truth a, Truth b) {
  if (a == Truth::True || b == Truth::True) return Truth::True;
  return a == Truth::False && b == Truth::False ? Truth::False : Truth::Unknown;
}

// Only spaces are dropped, and a value made only of spaces becomes empty, so "A  " equals "A".
std::string withoutTrailingBlanks(const std::string& text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

}  // namespace

struct RateCondition::Node {
  enum class Kind { Compare, And, Or } kind = Kind::Compare;
  std::size_t column = 0;  // Compare: index into columns()
  bool equal = true;
  std::string value;
  std::shared_ptr<const Node> left, right;
};

namespace {

using Node = RateCondition::Node;
using NodePtr = std::shared_ptr<const Node>;

class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  NodePtr parseAll(std::string& error) {
    NodePtr root = disjunction();
    skipFiller();
    // Text left over after a complete condition fails with its 1-based byte offset, for example a
    // stray ")" at the end.
    if (root && at_ != text_.size()) root = fail("条件在第" + std::to_string(at_ + 1) + "个字节处无法识别");
    // Only the earliest failure is reported, because fail keeps the first reason it was given.
    if (!root) error = error_;
    return root;
  }

 private:
  // Spaces, commas and tabs are skipped before every word, which is why commas between words have
  // no effect.
  void skipFiller() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == ',' || text_[at_] == '\t')) ++at_;
  }
  bool take(const std::string& word) {
    skipFiller();
    // At the end of the text, compare sees an empty tail and does not match, so take returns
    // false.
    if (text_.compare(at_, word.size(), word) != 0) return false;
    at_ += word.size();
    return true;
  }
  NodePtr fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    return nullptr;
  }
  static NodePtr join(Node::Kind kind, NodePtr left, NodePtr right) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
  }

  // Or binds loosest and both loops fold to the left, so "a 或者 b 并且 c" becomes a or (b and c).
  NodePtr disjunction() {
    NodePtr left = conjunction();
    while (left && take(kOr)) {
      NodePtr right = conjunction();
      if (!right) return nullptr;
      left = join(Node::Kind::Or, left, right);
    }
    return left;
  }

  NodePtr conjunction() {
    NodePtr left = factor();
    while (left && take(kAnd)) {
      NodePtr right = factor();
      if (!right) return nullptr;
      left = join(Node::Kind::And, left, right);
    }
    return left;
  }

  NodePtr factor() {
    // ASCII and full-width parentheses are both accepted and may be mixed in one pair.
    if (take("(") || take("（")) {
      if (++depth_ > kDeepestNesting) return fail("括号嵌套过深");
      NodePtr inner = disjunction();
      if (!inner) return nullptr;
      if (!take(")") && !take("）")) return fail("括号没有闭合");
      --depth_;
      return inner;
    }
    return comparison();
  }

  NodePtr comparison() {
    auto node = std::make_shared<Node>();
    bool found = false;
    for (std::size_t i = 0; i < kFieldWords.size() && !found; ++i)
      if (take(kFieldWords[i].word)) {
        node->column = i;
        found = true;
      }
    if (!found) return fail("缺少字段名（工程一级…工程九级、材料类别、供应类别、冬季施工、夜间施工、干扰施工）");
    // 不等于 is tried first: 等于 is its tail.
    if (take(kNotEqual))
      node->equal = false;
    else if (!take(kEqual))
      return fail("字段名后缺少“等于”或“不等于”");
    if (!take("[")) return fail("比较值要写在 [ ] 中");
    // The value runs to the first ] after the [. A [ inside it is rejected, and commas inside it
    // are removed, so [1,000] is stored as 1000.
    std::size_t close = text_.find(']', at_);
    if (close == std::string::npos) return fail("比较值缺少 ]");
    node->value = replaceAll(text_.substr(at_, close - at_), ",", "");
    if (node->value.find('[') != std::string::npos) return fail("比较值中不能有 [");
    at_ = close + 1;
    return node;
  }

  // Parentheses nest this deep at most, so no text can exhaust the stack.
  static constexpr int kDeepestNesting = 32;

  const std::string& text_;
  std::size_t at_ = 0;
  int depth_ = 0;
  std::string error_;
};

Truth evaluate(const Node& node, const RateCondition::Row& row) {
  switch (node.kind) {
    case Node::Kind::And:
      return both(evaluate(*node.left, row), evaluate(*node.right, row));
    case Node::Kind::Or:
      return either(evaluate(*node.left, row), evaluate(*node.right, row));
    case Node::Kind::Compare:
      break;
  }
  // A column that the row lacks or holds as NULL makes the comparison Unknown, so neither 等于 nor
  // 不等于 matches.
  if (node.column >= row.size() || !row[node.column]) return Truth::Unknown;
  bool same = withoutTrailingBlanks(*row[node.column]) == withoutTrailingBlanks(node.value);
  return same == node.equal ? Truth::True : Truth::False;
}

std::string sqlOf(const Node& node) {
  switch (node.kind) {
    case Node::Kind::And:
      return "(" + sqlOf(*node.left) + " and " + sqlOf(*node.right) + ")";
    case Node::Kind::Or:
      return "(" + sqlOf(*node.left) + " or " + sqlOf(*node.right) + ")";
    case Node::Kind::Compare:
      break;
  }
  // The column name comes from the fixed table and never from the text; the value reaches SQL only
  // through sqlQuote.
  return std::string(kFieldWords[node.column].column) + (node.equal ? "=" : "!=") + sqlQuote(node.value);
}

}  // namespace

const TextList& RateCondition::columns() {
  // The list is built once, on the first call, in kFieldWords order.
  static const TextList names = [] {
    TextList all;
    for (const FieldWord& field : kFieldWords) all.push_back(field.column);
    return all;
  }();
  return names;
}

std::optional<RateCondition> RateCondition::parse(const std::string& text, std::string& error) {
  Parser parser(text);
  NodePtr root = parser.parseAll(error);
  if (!root) return std::nullopt;
  return RateCondition(root);
}

// Unknown counts as no match, as in a SQL WHERE clause.
bool RateCondition::matches(const Row& row) const { return evaluate(*root_, row) == Truth::True; }

std::string RateCondition::toSql() const { return sqlOf(*root_); }

bool isRateCondition(const std::string& condition) {
  // An empty or blank condition is allowed without parsing.
  if (trim(condition).empty()) return true;
  // Each bracketed value is checked before parsing, because the parser itself would drop the
  // commas. Without a closing ], the rest of the text is checked.
  for (std::size_t open = condition.find('['); open != std::string::npos; open = condition.find('[', open + 1)) {
    std::string value = condition.substr(open + 1, condition.find(']', open) - open - 1);
    if (value.find_first_of(",'") != std::string::npos) return false;
  }
  std::string error;
  return RateCondition::parse(condition, error).has_value();
}

}  // namespace qw
