#include "quota/RateCondition.h"

#include <array>
#include <utility>

#include "store/TextTools.h"

namespace qw {

namespace {

using Word = std::pair<const char*, const char*>;  // the word and what it stands for in SQL

constexpr std::array<Word, 14> kFields{{{"工程一级", "gc1"},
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
// 不等于 is tried first: 等于 is its tail.
constexpr std::array<Word, 2> kComparisons{{{"不等于", "!="}, {"等于", "="}}};
constexpr std::array<Word, 2> kJoins{{{"并且", " and "}, {"或者", " or "}}};
constexpr std::array<const char*, 2> kOpen{{"(", "（"}};
constexpr std::array<const char*, 2> kClose{{")", "）"}};

// A recursive-descent reading of the condition; every step answers false
// when the text does not continue as the grammar says.
class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  std::optional<std::string> sql() {
    skipSeparators();
    if (at_ == text_.size()) return std::string();
    std::string out;
    if (!condition(out, 0)) return std::nullopt;
    skipSeparators();
    if (at_ != text_.size()) return std::nullopt;
    return out;
  }

 private:
  static constexpr int kDeepestNesting = 50;

  void skipSeparators() {
    while (at_ < text_.size()) {
      if (text_[at_] == ' ' || text_[at_] == ',' || text_[at_] == '\t') {
        ++at_;
      } else if (text_.compare(at_, 3, "　") == 0 || text_.compare(at_, 3, "，") == 0) {
        at_ += 3;
      } else {
        return;
      }
    }
  }

  bool take(const char* word) {
    skipSeparators();
    std::string w(word);
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }

  template <std::size_t N>
  const char* takeWord(const std::array<Word, N>& words) {
    for (const Word& word : words)
      if (take(word.first)) return word.second;
    return nullptr;
  }

  template <std::size_t N>
  bool takeAny(const std::array<const char*, N>& words) {
    for (const char* word : words)
      if (take(word)) return true;
    return false;
  }

  bool condition(std::string& out, int depth) {
    if (!term(out, depth)) return false;
    while (const char* join = takeWord(kJoins)) {
      out += join;
      if (!term(out, depth)) return false;
    }
    return true;
  }

  bool term(std::string& out, int depth) {
    if (takeAny(kOpen)) {
      if (depth >= kDeepestNesting) return false;
      out += "(";
      if (!condition(out, depth + 1) || !takeAny(kClose)) return false;
      out += ")";
      return true;
    }
    const char* field = takeWord(kFields);
    if (!field) return false;
    const char* comparison = takeWord(kComparisons);
    if (!comparison) return false;
    std::string value;
    if (!bracketedValue(value)) return false;
    out += std::string(field) + comparison + sqlQuote(value);
    return true;
  }

  bool bracketedValue(std::string& value) {
    if (!take("[")) return false;
    std::size_t end = text_.find_first_of("[]',", at_);
    if (end == std::string::npos || text_[end] != ']') return false;
    value = text_.substr(at_, end - at_);
    at_ = end + 1;
    return true;
  }

  const std::string& text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<std::string> rateConditionSql(const std::string& condition) { return Parser(condition).sql(); }

}  // namespace qw
