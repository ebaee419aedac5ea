#pragma once

namespace qw {

// What tells fee items and workload items apart: the same item logic runs on
// either, reading its table, tree and decimals from here.
struct ItemKind {
  const char* table;             // item table: B_YS_FYB or B_YS_GZLB
  const char* definitionPrefix;  // "DJ" (unit price) or "GZ" (workload)
  const char* tree;              // classification tree document: "gc" or "zt"
  const char* levelField;        // level fields GC1 … GC9 or GZL1 … GZL4
  int levels;                    // 9 or 4
  int amountDecimals;            // fees are money (2), workloads quantities (4)
  const char* ledgerKind;        // delb of the B_GZL rows the item books
  const char* pagePrefix;        // item pages: ys_… or gzl_…
  const char* amountField;       // FY or DE_GZL
  const char* adjustmentField;   // TZ_FY or GZL_TZ
  const char* coefficientField;  // TZ_XS or GZL_XS
  const char* derivedField;      // YS_FY or YS_GZL
  bool dividendMethod;           // workloads know "被除数" (amount = v ÷ amount)
};

inline constexpr ItemKind kFeeItems{"B_YS_FYB", "DJ", "gc", "GC", 9, 2, "定额费用", "ys",
                                    "FY", "TZ_FY", "TZ_XS", "YS_FY", false};
inline constexpr ItemKind kWorkloadItems{"B_YS_GZLB", "GZ", "zt", "GZL", 4, 4, "定额工作量", "gzl",
                                         "DE_GZL", "GZL_TZ", "GZL_XS", "YS_GZL", true};

}  // namespace qw
