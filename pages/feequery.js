// The condition form of the fee item query and sum pages (ys_select.htm,
// ys_sum.htm): budget year and name, category, supply category, units,
// categories and the nine engineering levels. A condition left empty does not
// restrict. The page calls feeQuery.build(title) on load.
var feeQuery = (function () {
  "use strict";

  var LEVELS = ["一", "二", "三", "四", "五", "六", "七", "八", "九"];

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

  function conditionRows() {
    var html = row("预算年份", "<select name=\"YSNF\" id=\"YSNF\"></select>");
    html += row("预算名称", holder("listDiv", "LIST"));
    html += row("预算类别", choice("YSLB", [["", ""], ["预算", "预算"], ["结算", "结算"]]));
    html += row("供应类别", choice("GYLB", [["", ""], ["甲供", "甲供"], ["乙供", "乙供"], ["乙方", "乙方费用（非甲供）"]]));
    for (var j = 1; j <= 3; j++) html += row("甲方单位" + LEVELS[j - 1] + "级", holder("jfdw" + j + "Div", "JFDW" + j));
    for (var k = 1; k <= 3; k++) html += row("乙方单位" + LEVELS[k - 1] + "级", holder("yfdw" + k + "Div", "YFDW" + k));
    for (var n = 1; n <= 4; n++) html += row("类别" + LEVELS[n - 1], holder("lb" + n + "Div", "LB" + n));
    html += row("材料类别", holder("lb5Div", "LB5"));
    for (var g = 1; g <= 9; g++) html += row("工程" + LEVELS[g - 1] + "级", holder("GC" + g + "Div", "GC" + g));
    return html;
  }

  function build(pageTitle) {
    document.getElementById("conditions").innerHTML = conditionRows();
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
    for (var n = 1; n <= 5; n++) external.userBeans(pageTitle, "LB", "option2", String(n));
    for (var g = 1; g <= 9; g++) external.userBeans(pageTitle, "gc", "option3", String(g));
  }

  return { build: build };
})();
