// Result grids of the query pages: a clicked row lights up (the grid rows call
// lightOn()), and the query behind the grid opens as a workbook.
function lightOn() {
  "use strict";
  var row = window.event && window.event.currentTarget;
  if (!row) return;
  var rows = document.querySelectorAll("tr[id=tdt]");
  for (var i = 0; i < rows.length; i++) rows[i].classList.remove("lit");
  row.classList.add("lit");
}

function exportGrid() {
  "use strict";
  var sql = document.getElementsByName("SQL")[0].value;
  if (sql !== "") external.userBeans("", "SQLTools", "openExcel", sql);
}
