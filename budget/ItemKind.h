#pragma once

#include "store/Schema.h"

namespace qw {

// What tells fee items and workload items apart: the same item logic runs on
// either, reading its table, tree, decimals, columns and fields from here.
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
  const char* unitField;         // DJDW or GZL_DW
  bool dividendMethod;           // workloads know "被除数" (amount = v ÷ amount)
  const char* levelTitle;        // "工程" or "工作量": the level rows read 工程一级 …
  const char* notSummed;         // item list columns without totals
  const char* materialField;     // the query condition on the material category, or ""
  const char* supplyField;       // the query condition on the supply category, or ""
  const char* recordColumns;     // the columns of one item's record view
  const char* listColumns;       // the columns of the query page
  const char* listOrder;         // and their order
  const char* sums;              // the sums the database keeps of the items, or ""
};

inline constexpr ItemKind kFeeItems{
    "B_YS_FYB", "DJ", "gc", "GC", 9, 2, "定额费用", "ys", "FY", "TZ_FY", "TZ_XS", "YS_FY", "DJDW", false, "工程",
    "DJ,YSCS,FY,TZ_FY,FY_XS", "LB5", "GYLB",
    "ysnf,yslb,ysmc,yscs,gc1,gc2,gc3,gc4,gc5,gc6,gc7,gc8,gc9,lb5,gylb,lb6,lb7,lb8,dj,djdw,debh,"
    "fy,tz_fy,tz_xs,ys_fy,fy_xs2,ys_fy2,gccs,gzlcs,jsgs,bz",
    "ysnf,yslb,ysmc,jfdw1,jfdw2,jfdw3,yfdw1,yfdw2,yfdw3,lb1,lb2,lb3,lb4,"
    "gc1,gc2,gc3,gc4,gc5,gc6,gc7,lb5,gylb,yscs,dj,djdw,fy,tz_fy,tz_xs,ys_fy,fy_xs2,ys_fy2,gccs,gzlcs,jsgs,bz",
    "ysnf,yslb,ysmc,gc1,gc2,gc3,gc4,gc5,yscs", kFeeSums};
inline constexpr ItemKind kWorkloadItems{
    "B_YS_GZLB", "GZ", "zt", "GZL", 4, 4, "定额工作量", "gzl", "DE_GZL", "GZL_TZ", "GZL_XS", "YS_GZL", "GZL_DW", true, "工作量",
    "DJ,YSCS,YS_GZL", "", "",
    "ysnf,yslb,ysmc,yscs,gzl1,gzl2,gzl3,gzl4,gzl_dw,debh,de_gzl,gzl_tz,gzl_xs,ys_gzl,gccs,gzlcs,jsgs,bz",
    "ysnf,yslb,ysmc,yscs,gzl1,gzl2,gzl3,gzl4,gzl_dw,debh,de_gzl,gzl_tz,gzl_xs,ys_gzl,gccs,gzlcs,jsgs,bz", "gzl1", ""};

}  // namespace qw
