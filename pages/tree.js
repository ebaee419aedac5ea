// The maintenance page of one reference tree (gc.htm, zt.htm, jfdw.htm, yfdw.htm).
// The page sets treeList (the list name, also the bean),
// treeDepth (the deepest level the page maintains), treeLevels (its Chinese
// number) and treeHeading before it loads this script, which builds the page. The program writes the tree document as the
// text of a data island in the element treeList + "Xml"; this script parses that text
// as XML and shows it as a folding
// list: an item with children is a "foldheader" with a nested list, a leaf a
// "folditem", both carrying mc (the item name) and dm (its code). A click on an
// item chooses it as the parent of the next item added.
(function () {
  "use strict";

  function showMessage(ok, text) {
    sAlert(ok ? "msg" : "err", "<br>" + text + "<br><br><br><br>");
  }

  function field(name) {
    return document.getElementById(name);
  }

  // The island's text is the tree document: it is parsed as an XML document of
  // its own, so nothing in it ever becomes markup of this page.
  function islandDocument() {
    var holder = field(treeList + "Xml");
    var text = holder ? holder.textContent : "";
    if (!text) return null;
    var doc = new DOMParser().parseFromString(text, "application/xml");
    if (doc.getElementsByTagName("parsererror").length) return null;
    return doc.documentElement.localName === "tree" ? doc : null;
  }

  function childItems(element) {
    var items = [];
    for (var child = element.firstElementChild; child; child = child.nextElementSibling) {
      if (child.localName === "node") items.push(child);
    }
    return items;
  }

  function choose(item) {
    var chosen = document.querySelectorAll("#treeView .chosen");
    for (var i = 0; i < chosen.length; i++) chosen[i].classList.remove("chosen");
    if (item) item.querySelector(".label").classList.add("chosen");
    field("GCXM").value = item ? item.getAttribute("dm") : "";
    field("GCXM_MC").value = item ? item.getAttribute("mc") : "";
  }

  function toggle(item) {
    var open = item.classList.toggle("open");
    item.querySelector(".fold").textContent = open ? "−" : "+";
  }

  function buildItem(node) {
    var children = childItems(node);
    var item = document.createElement("li");
    item.id = children.length ? "foldheader" : "folditem";
    item.className = children.length ? "foldheader open" : "folditem";
    item.setAttribute("mc", node.getAttribute("name") || "");
    item.setAttribute("dm", node.getAttribute("dm") || "");

    var fold = document.createElement("span");
    fold.className = "fold";
    fold.textContent = children.length ? "−" : "";
    fold.onclick = function () {
      if (children.length) toggle(item);
    };
    var label = document.createElement("span");
    label.className = "label";
    label.textContent = item.getAttribute("mc");
    label.title = item.getAttribute("mc");
    label.onclick = function () {
      choose(item);
    };
    item.appendChild(fold);
    item.appendChild(label);
    if (children.length) item.appendChild(buildList(children));
    return item;
  }

  function buildList(nodes) {
    var list = document.createElement("ul");
    for (var i = 0; i < nodes.length; i++) list.appendChild(buildItem(nodes[i]));
    return list;
  }

  // The chosen item keeps its place when it is still in the tree.
  function showTree() {
    var view = field("treeView");
    var chosenCode = field("GCXM").value;
    view.textContent = "";
    var doc = islandDocument();
    if (!doc) {
      view.textContent = "树文档无法读取。";
      choose(null);
      return;
    }
    var top = childItems(doc.documentElement);
    if (!top.length) view.textContent = "（空）";
    else view.appendChild(buildList(top));
    var items = view.querySelectorAll("li");
    var again = null;
    for (var i = 0; i < items.length; i++) {
      if (items[i].getAttribute("dm") === chosenCode) again = items[i];
    }
    choose(again);
  }

  // A tree the program cannot read leaves the island empty.
  function loadTree() {
    field(treeList + "Xml").textContent = "";
    external.userBeans("", treeList, "isLand", "");
    showTree();
  }

  function chosenLevel() {
    var name = field("GCXM_MC").value;
    return name ? parseInt(name, 10) || 0 : 0;
  }

  function addItem() {
    var name = field("GCXM2").value.replace(/^\s+|\s+$/g, "");
    if (name === "") {
      showMessage(false, "请输入名称！");
      return;
    }
    if (chosenLevel() >= treeDepth) {
      showMessage(false, "只维护到" + treeLevels + "级，请选择上一级的项目！");
      return;
    }
    var tag = external.userBeans("", treeList, "add", "");
    showMessage(tag, tag ? "增加成功！" : "增加失败，同一上级下已有“" + escapeHtml(name) + "”，或所选上级已经不存在！");
    if (tag) field("GCXM2").value = "";
    loadTree();
  }

  function deleteItem() {
    var code = field("GCXM").value;
    if (code === "") {
      showMessage(false, "请先在树中选择要删除的项目！");
      return;
    }
    if (!confirm("确定删除“" + field("GCXM_MC").value + "”及其所有下级项目吗？")) return;
    var tag = external.userBeans("", treeList, "del", code);
    showMessage(tag, tag ? "删除成功！" : "删除失败，所选项目已经不存在！");
    loadTree();
  }

  function undoChange() {
    if (!confirm("确定撤销最后一次修改吗？")) return;
    var tag = external.userBeans("", treeList, "re", "");
    showMessage(tag, tag ? "撤销成功！" : "撤销失败！");
    loadTree();
  }

  window.treeAdd = addItem;
  window.treeDelete = deleteItem;
  window.treeUndo = undoChange;
  window.treeChooseTop = function () {
    choose(null);
  };
  function pageMarkup() {
    return '<h1 class="heading">' + treeHeading + '</h1>' +
      '<div id="' + treeList + 'Xml" style="display:none"></div>' +
      '<form name="form2" id="form2" onsubmit="return false">' +
      '<div class="columns">' +
      '<fieldset class="panel side"><legend>树</legend>' +
      '<div id="treeView" class="treeView"></div>' +
      '</fieldset>' +
      '<fieldset class="panel">' +
      '<legend>维护</legend>' +
      '<div class="formGrid">' +
      '<label for="GCXM_MC">上级项目</label>' +
      '<input type="text" name="GCXM_MC" id="GCXM_MC" readonly>' +
      '<label for="GCXM">上级代码</label>' +
      '<input type="text" name="GCXM" id="GCXM" readonly title="上级项目代码">' +
      '<div class="buttonRow">' +
      '<input type="button" name="topButton" id="topButton" value="不选上级" onclick="treeChooseTop()">' +
      '</div>' +
      '<label for="GCXM2">新项目名称</label>' +
      '<input type="text" name="GCXM2" id="GCXM2" maxlength="100">' +
      '<div class="buttonRow">' +
      '<input type="button" class="primary" name="addButton" id="addButton" value="增加" onclick="treeAdd()">' +
      '<input type="button" class="danger" name="deleteButton" id="deleteButton" value="删除" onclick="treeDelete()">' +
      '<input type="button" name="undoButton" id="undoButton" value="撤销" onclick="treeUndo()">' +
      '</div>' +
      '</div>' +
      '<p class="hint">在左侧树中单击项目选为上级，不选上级时增加一级项目。' +
      '删除会同时删除所选项目的全部下级项目；撤销恢复最后一次修改之前的树。</p>' +
      '</fieldset>' +
      '</div>' +
      '</form>' +
      '<div id="msgDiv"></div>';
  }

  window.addEventListener("load", function () {
    document.body.innerHTML = pageMarkup();
    loadTree();
  });
})();
