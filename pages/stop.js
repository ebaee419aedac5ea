// Common page behaviour: no context menu, no text selection outside input fields,
// no script error reports, and the Enter key does nothing outside text areas (forms
// are sent by their buttons only).
(function () {
  "use strict";

  function isEditable(element) {
    var tag = element && element.tagName ? element.tagName.toUpperCase() : "";
    return tag === "INPUT" || tag === "TEXTAREA";
  }

  document.addEventListener("contextmenu", function (event) {
    event.preventDefault();
  });

  document.addEventListener("selectstart", function (event) {
    if (!isEditable(event.target)) event.preventDefault();
  });

  document.addEventListener("keydown", function (event) {
    if (event.key !== "Enter") return;
    var tag = event.target && event.target.tagName ? event.target.tagName.toUpperCase() : "";
    if (tag !== "TEXTAREA") event.preventDefault();
  });

  window.onerror = function () {
    return true;
  };
})();
