// The category list pages (类别一 … 类别四 and 材料类别) share this script: each
// page calls categoryPage with its list number and the list's caption, and the
// script builds the page, keeps the list current and adds or deletes entries.
function categoryPage(listNumber, caption) {
  var pageTitle = document.title;

  function showMessage(ok, text) {
    sAlert(ok ? "msg" : "err", "<br>" + text + "<br><br><br><br>");
  }

  function currentList() {
    return document.getElementsByName("LB")[0];
  }

  function refreshList() {
    external.userBeans(pageTitle, "LB", "option", listNumber);
  }

  function isListed(text) {
    var list = currentList();
    for (var i = 0; list && i < list.options.length; i++) {
      if (list.options[i].value == text) return true;
    }
    return false;
  }

  // Entries are named without blanks around them; the program refuses an entry
  // holding "|" or already listed and says why in the hidden field "message".
  function addItem() {
    var entry = document.form2.LB2;
    entry.value = entry.value.trim();
    if (entry.value == "") {
      showMessage(false, "请输入" + caption + "名称！");
      return;
    }
    if (isListed(entry.value)) {
      showMessage(false, "“" + escapeHtml(entry.value) + "”已经在列表中！");
      return;
    }
    var message = document.form2.message;
    message.value = "";
    var tag = external.userBeans("", "LB", "add", listNumber);
    showMessage(tag, message.value ? escapeHtml(message.value) : tag ? "增加成功！" : "增加失败！");
    if (tag) entry.value = "";
    refreshList();
  }

  function deleteItem() {
    var list = currentList();
    if (!list || list.value == "") {
      showMessage(false, "请先在列表中选择要删除的" + caption + "！");
      return;
    }
    var tag = external.userBeans("", "LB", "del", listNumber);
    showMessage(tag, tag ? "删除成功！" : "删除失败！");
    refreshList();
  }

  function pageMarkup() {
    return '<h1 class="heading">' + caption + '维护</h1>' +
      '<form name="form2" id="form2" onsubmit="return false">' +
      '<input type="hidden" name="message" id="message">' +
      '<div class="columns">' +
      '<fieldset class="panel side"><legend>' + caption + '列表</legend>' +
      '<div id="divLB" class="listBox"><select size="16" name="LB" id="LB"></select></div>' +
      '</fieldset>' +
      '<fieldset class="panel"><legend>增加和删除</legend>' +
      '<div class="formGrid">' +
      '<label for="LB2">新' + caption + '</label>' +
      '<input type="text" name="LB2" id="LB2" maxlength="100">' +
      '<div class="buttonRow">' +
      '<input type="button" class="primary" name="addButton" id="addButton" value="增加">' +
      '<input type="button" class="danger" name="deleteButton" id="deleteButton" value="删除">' +
      '</div>' +
      '</div>' +
      '<p class="hint">输入名称后增加；在左侧列表中选中一项后删除。</p>' +
      '</fieldset></div></form>' +
      '<div id="msgDiv"></div>';
  }

  window.onload = function () {
    document.body.innerHTML = pageMarkup();
    document.getElementById("addButton").onclick = addItem;
    document.getElementById("deleteButton").onclick = deleteItem;
    refreshList();
  };
}
