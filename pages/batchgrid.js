// The multi-row grid of batch entry (multirow_insert.htm, multirow_insert2.htm):
// the program draws the grid into "menuDiv"; the rows with a quantity are checked
// here and stored in one call, all of them or none.
//
// Every page that loads this script names its own title in PAGE.
var batchGrid = (function () {
  "use strict";

  var QUANTITY = /^A(\d+)B(\d+)_GZL$/;

  // The kind of item the link names: "ys" (fee) or "gzl" (workload).
  function kind() {
    var match = /[?&]jsp=([^&]*)/.exec(document.location.search);
    return match ? decodeURIComponent(match[1]) : "ys";
  }

  function draw(method) {
    external.userBeans(PAGE, "AutoCount", method, document.location.search);
  }

  // The filled rows: each quantity and its price must be numbers. Returns the
  // first complaint, or "" when all is well; none filled is a complaint too.
  function check() {
    var priceColumn = parseInt(budgetPage.value("GzlCol"), 10) - 1;
    if (isNaN(priceColumn)) return "没有可录入的表格，请从左侧列表重新选择项目...";
    var inputs = document.querySelectorAll("#menuDiv input[type=text]");
    var filled = 0;
    for (var i = 0; i < inputs.length; i++) {
      var match = QUANTITY.exec(inputs[i].name);
      if (!match || inputs[i].value.replace(/\s+/g, "") === "") continue;
      filled++;
      if (!budgetPage.isNumber(inputs[i].value)) return "第 " + match[1] + " 行的数量必须是数字：" + inputs[i].value;
      var price = budgetPage.value("A" + match[1] + "B" + priceColumn + "_DJ");
      if (!budgetPage.isNumber(price)) return "第 " + match[1] + " 行的单价必须是数字：" + price;
    }
    return filled ? "" : "请至少在一行中填写数量！";
  }

  // The program's message may name several refused rows, one per line.
  function showOutcome(ok) {
    var text = budgetPage.value("msg") || (ok ? "保存成功！" : "数据保存出错 !");
    sAlert(ok ? "msg" : "err", "<br>" + escapeHtml(text).replace(/\n/g, "<br>") + "<br><br><br><br>");
  }

  // Stores the grid with insertPL or updatePL; on success the item list is
  // drawn again and so is the grid (with drawMethod).
  function store(storeMethod, drawMethod) {
    var complaint = check();
    if (complaint) {
      budgetPage.showMessage(false, complaint);
      return false;
    }
    budgetPage.clearMessage();
    var stored = external.userBeans(PAGE, "AutoCount", storeMethod, kind());
    showOutcome(stored);
    if (stored) {
      budgetPage.refreshItemList();
      draw(drawMethod);
    }
    return stored;
  }

  return { draw: draw, store: store };
})();
