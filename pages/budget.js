// Shared by the pages that choose a budget and by the item pages of its work area:
// the fields of the page's form, messages, the checks made before a bean call and
// the refresh of the item list in the left frame after a change.
//
// Every page that loads this script names its own title in PAGE.
var budgetPage = (function () {
  "use strict";

  function field(name) {
    return document.getElementsByName(name)[0] || null;
  }

  function value(name) {
    var element = field(name);
    return element ? String(element.value) : "";
  }

  function showMessage(ok, text) {
    sAlert(ok ? "msg" : "err", "<br>" + escapeHtml(text) + "<br><br><br><br>");
  }

  // What a data-changing call left in the hidden field "msg" (cleared before
  // the call), or the page's own text when the program left nothing.
  function outcome(ok, successText, failureText) {
    var left = value("msg");
    showMessage(ok, left !== "" ? left : ok ? successText : failureText);
  }

  function clearMessage() {
    var holder = field("msg");
    if (holder) holder.value = "";
  }

  function isNumber(text) {
    return /^\s*[-+]?(\d+(\.\d*)?|\.\d+)\s*$/.test(text);
  }

  function isRevision(text) {
    return /^\s*[1-9]\d{0,8}\s*$/.test(text);
  }

  // The fields a confirmation form offers for typing: a value must be a number
  // where one is expected. Returns the first complaint, or "" when all is well.
  function checkAmounts(names, labels, required) {
    for (var i = 0; i < names.length; i++) {
      var text = value(names[i]);
      if (text.replace(/\s+/g, "") === "") {
        if (required[i]) return "请输入" + labels[i] + "！";
        continue;
      }
      if (!isNumber(text)) return labels[i] + "必须是数字：" + text;
    }
    return "";
  }

  // The item list of the work area shows every stored item with the rate fees;
  // after a change it is drawn again (it keeps its scroll position and line).
  function refreshItemList() {
    try {
      var list = window.parent && window.parent !== window ? window.parent.frames["contents"] : null;
      if (list) list.location.reload();
    } catch (error) {
      // a work page shown outside its frame set has no list to refresh
    }
  }

  // An address with more name=value pairs, every name and value percent-encoded.
  function appendValues(address, values) {
    var pieces = [];
    for (var name in values) {
      if (Object.prototype.hasOwnProperty.call(values, name)) {
        pieces.push(encodeURIComponent(name) + "=" + encodeURIComponent(values[name]));
      }
    }
    if (!pieces.length) return address;
    return address + (address.indexOf("?") >= 0 ? "&" : "?") + pieces.join("&");
  }

  return {
    field: field,
    value: value,
    showMessage: showMessage,
    outcome: outcome,
    clearMessage: clearMessage,
    isNumber: isNumber,
    isRevision: isRevision,
    checkAmounts: checkAmounts,
    refreshItemList: refreshItemList,
    appendValues: appendValues
  };
})();

// Supply category (GYLB) and material category (LB5) of an item. A page offers
// its own two fields in the element "categoryRows" for confirmation forms that
// do not carry them; a form that carries them keeps its own and the page's go.
budgetPage.offerCategories = function (pageTitle) {
  "use strict";
  var rows = document.getElementById("categoryRows");
  if (!rows) return;
  var menu = document.getElementById("menuDiv");
  var carried = menu.querySelector("[name=GYLB]") || menu.querySelector("[name=LB5]");
  if (carried || !menu.querySelector("[name=GCDM]")) {
    rows.parentNode.removeChild(rows);
    return;
  }
  external.userBeans(pageTitle, "LB", "option2", "5");
};

// The revision chooser of a change or deletion page: the stored revisions of the
// item the link names, in the select "YSCS2" whose change calls getMenu(). A
// single revision is chosen at once.
budgetPage.chooseRevision = function (pageTitle, bean, search) {
  "use strict";
  external.userBeans(pageTitle, bean, "getYscs", search);
  var chooser = budgetPage.field("YSCS2");
  if (chooser && chooser.options.length === 2) {
    chooser.selectedIndex = 1;
    getMenu();
  }
};

// The budget chooser of a page that works on one class of a budget: when the
// page loads, the years, the budgets of the chosen year (again whenever the
// year changes) and the level-1 classes of `tree` ("gc" or "zt") are filled.
budgetPage.chooseBudget = function (pageTitle, tree) {
  "use strict";
  function refreshBudgets() {
    external.userBeans(pageTitle, "DJJC", "getList", " size=1 ");
  }
  window.addEventListener("load", function () {
    var years = budgetPage.field("YSNF");
    fillYears(years);
    years.addEventListener("change", refreshBudgets);
    external.userBeans(pageTitle, tree, "option2", tree === "zt" ? "1|GZL" : "1|GC");
    refreshBudgets();
  });
};

// A work area opens only on a chosen budget and level-1 class (the select
// `classField`); otherwise the page says what is missing.
budgetPage.workAreaChosen = function (classField, missingClassText) {
  "use strict";
  if (budgetPage.value("LIST") === "") {
    budgetPage.showMessage(false, "请选择预算名称！");
    return false;
  }
  if (budgetPage.value(classField) === "") {
    budgetPage.showMessage(false, missingClassText);
    return false;
  }
  return true;
};
