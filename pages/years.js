// fillYears(select): the budget years a page offers, from next year back to 2000,
// with the current year chosen.
function fillYears(select) {
  "use strict";
  var thisYear = new Date().getFullYear();
  for (var year = thisYear + 1; year >= 2000; year--) {
    var option = document.createElement("option");
    option.value = option.textContent = String(year);
    select.appendChild(option);
  }
  select.value = String(thisYear);
}
