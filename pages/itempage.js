// The actions of the item pages of a budget work area, shared by the fee item
// pages (bean YsFy) and the workload item pages (bean YsGzl, gzl_*.htm): the
// checks made before a change, the call and its outcome. A page names its
// title in PAGE and its bean in BEAN, and loads budget.js first.
var itemPage = (function () {
  "use strict";

  // The typed fields of each bean's forms: on the confirmation form (after
  // pricing) and on the hand-entry form.
  var FIELDS = {
    YsFy: {
      noun: "费用",
      confirmed: { names: ["TZ_FY", "TZ_XS"], labels: ["调整费用", "费用调整系数"], required: [false, false] },
      typed: { names: ["DJ", "FY", "TZ_FY", "TZ_XS"], labels: ["单价", "费用", "调整费用", "费用调整系数"],
        required: [false, true, false, false] }
    },
    YsGzl: {
      noun: "工作量",
      confirmed: { names: ["GZL_TZ", "GZL_XS"], labels: ["工作量调整", "工作量调整系数"], required: [false, false] },
      typed: { names: ["DE_GZL", "GZL_TZ", "GZL_XS"], labels: ["工作量", "工作量调整值", "工作量调整系数"],
        required: [true, false, false] }
    }
  };
  var REFUSED = "数据录入不全或这组记录已录入，请查询核对！";

  function complaintOf(bean, form) {
    var set = FIELDS[bean][form];
    return budgetPage.checkAmounts(set.names, set.labels, set.required);
  }

  function call(page, bean, method, done, successText, failureText) {
    budgetPage.clearMessage();
    var tag = external.userBeans(page, bean, method, "");
    budgetPage.outcome(tag, successText, failureText);
    if (tag) done();
    return tag;
  }

  // Stores a new item from the confirmation ("confirmed") or hand-entry
  // ("typed") form.
  function insert(page, bean, form) {
    if (!budgetPage.field("GCDM")) {
      budgetPage.showMessage(false, "计算错误或没有选择项目，这项" + FIELDS[bean].noun + "不能增加！");
      return;
    }
    var complaint = budgetPage.isRevision(budgetPage.value("YSCS")) ? "" : "预算次数必须是正整数！";
    if (complaint === "") complaint = complaintOf(bean, form);
    if (complaint !== "") {
      budgetPage.showMessage(false, complaint);
      return;
    }
    call(page, bean, "insert", function () {
      budgetPage.field("insertButton").disabled = true;
      budgetPage.refreshItemList();
    }, "增加成功！", "增加失败，" + REFUSED);
  }

  // Replaces the chosen revision as a whole.
  function update(page, bean, form) {
    if (!budgetPage.field("GCDM")) {
      budgetPage.showMessage(false, "请选择要修改的预算次数！");
      return;
    }
    var complaint = complaintOf(bean, form);
    if (complaint !== "") {
      budgetPage.showMessage(false, complaint);
      return;
    }
    call(page, bean, "update", budgetPage.refreshItemList, "修改成功！", "修改失败，" + REFUSED);
  }

  // Deletes the chosen revision after a confirmation, then offers the rest.
  function remove(page, bean) {
    if (budgetPage.value("YSCS2") === "" || !budgetPage.field("GCDM")) {
      budgetPage.showMessage(false, "请选择要删除的预算次数！");
      return;
    }
    if (!confirm("确定删除第 " + budgetPage.value("YSCS") + " 次预算的这项" + FIELDS[bean].noun + "吗？")) return;
    call(page, bean, "delete", function () {
      budgetPage.refreshItemList();
      document.getElementById("menuDiv").innerHTML = "";
      budgetPage.chooseRevision(page, bean, document.location.search);
    }, "删除成功！", "删除失败，请查询核对！");
  }

  // The form of the chosen revision (method getUpdParams or getUpdMenu3).
  function showRevision(page, bean, method) {
    if (budgetPage.value("YSCS2") === "") {
      document.getElementById("menuDiv").innerHTML = "";
      return;
    }
    external.userBeans(page, bean, method, "");
  }

  // A parameter form goes on to its confirmation page only when it shows one.
  function canGoOn(needsRevision) {
    if (needsRevision && budgetPage.value("YSCS2") === "") {
      budgetPage.showMessage(false, "请选择要修改的预算次数！");
      return false;
    }
    if (!document.querySelector("#menuDiv table")) {
      budgetPage.showMessage(false, "没有可录入的参数，请从左侧列表重新选择项目...");
      return false;
    }
    return true;
  }

  return { insert: insert, update: update, remove: remove, showRevision: showRevision, canGoOn: canGoOn };
})();
