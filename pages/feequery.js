// The condition form of the item query and sum pages (ys_select.htm,
// ys_sum.htm, gzl_select.htm): budget year and name, category, units,
// categories and the levels of the classification; for fee items also the
// supply and material categories. A condition left empty does not restrict.
// The page calls feeQuery.build(title) on load, or feeQuery.build(title,
// feeQuery.WORKLOADS) for workload items.
var feeQuery = (function () {
  "use strict";

  var LEVELS = ["一", "二", "三", "四", "五", "六", "七", "八", "九"];
  // The classification of each kind of item: fee items by the nine levels of
  // the engineering tree, workload items by the four of the workload tree.
  var FEES = { levels: 9, field: "GC", title: "工程", categories: true };
  var WORKLOADS = { levels: 4, field: "GZL", title: "工作量", categories: false };

  function row(label, control) {
    return "<div class=\"label\">" + label + "</div><div>" + control + "</div>";
  }

  function choice(name, values) {
    var options = "";
    for (var i = 0; i < values.length; i++) {
      options += "<option value=\"" + values[i][0] + "\">" + values[i][1] + "</option>";
    }
    return "<select name=\"" + name + "\" id=\"" + name + "\">" + options + "</select>";
  }

  function holder(id, name) {
    return "<div id=\"" + id + "\"><select name=\"" + name + "\"></select></div>";
  }

  function conditionRows(kind) {
    var html = row("预算年份", "<select name=\"YSNF\" id=\"YSNF\"></select>");
    html += row("预算名称", holder("listDiv", "LIST"));
    html += row("预算类别", choice("YSLB", [["", ""], ["预算", "预算"], ["结算", "结算"]]));
    if (kind.categories) html += row("供应类别", choice("GYLB", [["", ""], ["甲供", "甲供"], ["乙供", "乙供"], ["乙方", "乙方费用（非甲供）"]]));
    for (var j = 1; j <= 3; j++) html += row("甲方单位" + LEVELS[j - 1] + "级", holder("jfdw" + j + "Div", "JFDW" + j));
    for (var k = 1; k <= 3; k++) html += row("乙方单位" + LEVELS[k - 1] + "级", holder("yfdw" + k + "Div", "YFDW" + k));
    for (var n = 1; n <= 4; n++) html += row("类别" + LEVELS[n - 1], holder("lb" + n + "Div", "LB" + n));
    if (kind.categories) html += row("材料类别", holder("lb5Div", "LB5"));
    for (var g = 1; g <= kind.levels; g++) {
      html += row(kind.title + LEVELS[g - 1] + "级", holder(kind.field + g + "Div", kind.field + g));
    }
    return html;
  }

  function build(pageTitle, kind) {
    kind = kind || FEES;
    document.getElementById("conditions").innerHTML = conditionRows(kind);
    var year = document.getElementsByName("YSNF")[0];
    fillYears(year);
    year.insertBefore(new Option("", ""), year.firstChild);
    year.onchange = function () {
      external.userBeans(pageTitle, "DJJC", "getList", " size=1 ");
    };
    external.userBeans(pageTitle, "DJJC", "getList", " size=1 ");
    for (var level = 1; level <= 3; level++) {
      external.userBeans(pageTitle, "jfdw", "option2", String(level));
      external.userBeans(pageTitle, "yfdw", "option2", String(level));
    }
    for (var n = 1; n <= (kind.categories ? 5 : 4); n++) external.userBeans(pageTitle, "LB", "option2", String(n));
    for (var g = 1; g <= kind.levels; g++) {
      if (kind.categories) external.userBeans(pageTitle, "gc", "option3", String(g));
      else external.userBeans(pageTitle, "zt", "option2", g + "|GZL");
    }
  }

  return { build: build, WORKLOADS: WORKLOADS };
})();
