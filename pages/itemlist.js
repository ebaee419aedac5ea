// The item list of a budget work area (ys_left.htm): the list keeps its scroll
// position and highlighted line across the pages it opens. A followed link
// carries both ("scrollB", "LnB"); the program hands them back in the hidden
// fields of the same names when the list is drawn again.
var itemList = (function () {
  "use strict";

  function hidden(name) {
    return document.getElementsByName(name)[0];
  }

  function lineOf(element) {
    for (var node = element; node && node.getAttribute; node = node.parentNode) {
      if (node.getAttribute("ln") !== null) return node.getAttribute("ln");
    }
    return "";
  }

  function highlight(line) {
    var lit = document.querySelectorAll("#treeDiv tr.lit");
    for (var i = 0; i < lit.length; i++) lit[i].classList.remove("lit");
    if (line === "") return;
    var rows = document.querySelectorAll("#treeDiv tr[ln]");
    for (var r = 0; r < rows.length; r++) {
      if (rows[r].getAttribute("ln") === line) rows[r].classList.add("lit");
    }
  }

  function scrollPosition() {
    return String(Math.round(document.scrollingElement ? document.scrollingElement.scrollTop : window.pageYOffset));
  }

  function followed(event) {
    var anchor = event.target.closest ? event.target.closest("a[href]") : null;
    if (!anchor) return;
    var line = lineOf(anchor);
    highlight(line);
    hidden("scrollB").value = scrollPosition();
    hidden("LnB").value = line;
    anchor.setAttribute("href", budgetPage.appendValues(anchor.getAttribute("href").replace(/&scrollB=.*$/, ""),
      { scrollB: hidden("scrollB").value, LnB: line }));
  }

  function restore() {
    var top = parseInt(hidden("scrollB").value, 10);
    if (!isNaN(top)) window.scrollTo(0, top);
    highlight(hidden("LnB").value);
  }

  // Draws the list with the given call and keeps its place.
  function show(draw) {
    draw();
    restore();
    document.getElementById("treeDiv").addEventListener("click", followed);
  }

  return { show: show };
})();
