// The quota customisation pages: repeating rows of the definition form, the field
// table of an imported workbook, messages.
//
//   Custom.rows("workload", 3)       builds the rows of a group into <table id="rows_workload">
//   Custom.fields(list)              fills <table id="rows_field"> from the workbook titles
//                                    ("a|b|c") and the field selects of every group
//   Custom.finish(page, method)      calls DeCustom.method and shows the page's message
//   Custom.showMessage(ok, text)     sAlert with the "msg" or "err" style
//   Custom.chosen()                  the definition chosen in the list "tableName", or ""
//                                    after telling the user that none is chosen
//
// Row fields are named as the bean reads them: a prefix and the row number from 1
// (zt1, gzl1, ...). A group's "增加一行" button adds a row at the end.
var Custom = (function () {
  "use strict";

  var WORKLOAD_TYPES = [["input-gzl", "输入"], ["rate", "固定系数"], ["count-gzl", "计算一级"],
    ["sum-gzl2", "计算二级"], ["count-gzl2", "列表二级"], ["count-gzl3", "列表三级"],
    ["sum_b_gzl", "汇总取值"], ["show_list", "显示列表"]];
  var METHODS = [["", ""], ["乘法", "乘法"], ["除法", "工作量是除数"], ["被除数", "工作量是被除数"],
    ["工作量相加", "工作量相加"], ["工作量相减", "工作量相减"], ["工作量相加乘单价", "工作量相加乘单价"],
    ["工作量相减乘单价", "工作量相减乘单价"]];
  var COMPARISONS = [["等于", "等于"], ["区间取值", "区间取值"], ["区间含下限", "区间含下限"],
    ["区间含上限", "区间含上限"], ["外链取值", "外链取值"], ["取值来源表", "取值来源表"]];
  var SIGNS = [["乘法", "乘法"], ["除法", "除法"], ["加法", "加法"], ["与", "与"], ["多值乘法", "多值乘法"]];

  var GROUPS = {
    workload: [["zt", "工作量名称", "text"], ["gzl", "工作量属性", WORKLOAD_TYPES], ["jsff", "计算方法", METHODS],
      ["default_v", "默认值", "text"], ["min_v", "最小值", "text"], ["sum", "汇总", [["", "否"], ["Yes", "是"]]]],
    condition: [["sel_tj", "查询条件", "field"], ["bool_", "比较运算符", COMPARISONS]],
    result: [["result_field", "结果字段", "field"], ["result_num", "结果个数", [["1", "1"], ["2", "2"], ["综合单价", "综合单价"]]]],
    parm: [["parm", "公式参数", "field"], ["source", "参数来源", [["select", "查询"], ["input", "输入"]]]],
    supplement: [["parm_bu", "补充参数名", "text"], ["value_bu", "补充参数值", "text"]],
    special: [["where_key", "特殊条件名", "text"], ["where_value", "特殊条件值", "text"], ["sign", "操作符", SIGNS],
      ["sign_v", "单值(系数)", "text"], ["muti_v", "多值(A|1|B|2)", "text"]],
    field: [["field_name", "字段名称", "readonly"], ["in_out", "输入/输出", [["", ""], ["input", "输入项"], ["output", "输出项"]]],
      ["field_type", "字段类型", [["char", "文本"], ["num", "数字"]]],
      ["enum", "下拉菜单", [["", "否"], ["是", "是"], ["SumGzl", "工作量汇总"]]]]
  };

  var NOTHING_CHOSEN = "没有选择定额项，请重新选择...";

  var fieldNames = [];

  function escapeText(text) {
    var holder = document.createElement("div");
    holder.textContent = text;
    return holder.innerHTML;
  }

  function showMessage(ok, text) {
    sAlert(ok ? "msg" : "err", "<br>" + escapeText(text) + "<br><br><br><br>");
  }

  function options(pairs) {
    var html = "";
    for (var i = 0; i < pairs.length; i++) {
      html += "<option value=\"" + escapeText(pairs[i][0]) + "\">" + escapeText(pairs[i][1]) + "</option>";
    }
    return html;
  }

  function fieldOptions() {
    var pairs = [["", ""]];
    for (var i = 0; i < fieldNames.length; i++) pairs.push([fieldNames[i], fieldNames[i]]);
    return options(pairs);
  }

  function cell(column, number, value) {
    var name = column[0] + number;
    var kind = column[2];
    if (kind === "field") return "<select name=\"" + name + "\" id=\"" + name + "\" class=\"fieldList\">" + fieldOptions() + "</select>";
    if (typeof kind !== "string") return "<select name=\"" + name + "\" id=\"" + name + "\">" + options(kind) + "</select>";
    return "<input type=\"text\" name=\"" + name + "\" id=\"" + name + "\" value=\"" + escapeText(value || "") + "\"" +
      (kind === "readonly" ? " readonly" : "") + ">";
  }

  function table(group) {
    var found = document.getElementById("rows_" + group);
    if (found.rows.length === 0) {
      var head = found.insertRow(-1);
      head.className = "head";
      head.insertCell(-1).textContent = "序号";
      for (var i = 0; i < GROUPS[group].length; i++) head.insertCell(-1).textContent = GROUPS[group][i][1];
    }
    return found;
  }

  function addRow(group, value) {
    var rows = table(group);
    var number = rows.rows.length;
    var row = rows.insertRow(-1);
    row.insertCell(-1).textContent = number;
    var columns = GROUPS[group];
    for (var i = 0; i < columns.length; i++) row.insertCell(-1).innerHTML = cell(columns[i], number, i === 0 ? value : "");
  }

  function rows(group, count) {
    for (var i = 0; i < count; i++) addRow(group);
  }

  // The field table gets one row per workbook title; every field select of the
  // other groups offers the titles.
  function fields(list) {
    fieldNames = list === "" ? [] : list.split("|");
    var rowsOfFields = table("field");
    while (rowsOfFields.rows.length > 1) rowsOfFields.deleteRow(-1);
    for (var i = 0; i < fieldNames.length; i++) addRow("field", fieldNames[i]);
    var selects = document.querySelectorAll("select.fieldList");
    for (var s = 0; s < selects.length; s++) selects[s].innerHTML = fieldOptions();
  }

  function finish(page, method) {
    var form = document.form2;
    form.message.value = "";
    var ok = external.userBeans(page, "DeCustom", method, "");
    showMessage(ok, form.message.value);
    return ok;
  }

  function chosen() {
    var list = document.getElementsByName("tableName")[0];
    var code = list ? list.value : "";
    if (code === "") showMessage(false, NOTHING_CHOSEN);
    return code;
  }

  return { chosen: chosen, rows: rows, addRow: addRow, fields: fields, finish: finish, showMessage: showMessage, escapeText: escapeText };
})();
