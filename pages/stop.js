// Common page behaviour: no context menu, no text selection outside input fields,
// no script error reports, the Enter key does nothing outside text areas (forms
// are sent by their buttons only), and long texts that a list or field clips show
// in full on hover.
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

  // The full text of what the pointer is over: a list entry, the chosen entry of a
  // drop-down list, the value of a text field that is cut off. Titles that a page
  // sets itself stay.
  function fullText(element) {
    var tag = element.tagName ? element.tagName.toUpperCase() : "";
    if (tag === "OPTION") return element.text;
    if (tag === "SELECT") return element.selectedIndex >= 0 ? element.options[element.selectedIndex].text : "";
    if (tag === "INPUT" && /^(text|search|)$/i.test(element.getAttribute("type") || "")) {
      return element.scrollWidth > element.clientWidth ? element.value : "";
    }
    return "";
  }

  document.addEventListener("mouseover", function (event) {
    var element = event.target;
    var ours = element.hasAttribute("data-full-text");
    if (element.hasAttribute("title") && !ours) return;
    var text = fullText(element);
    if (text !== "") {
      element.title = text;
      element.setAttribute("data-full-text", "");
    } else if (ours) {
      element.removeAttribute("title");
      element.removeAttribute("data-full-text");
    }
  });

  window.onerror = function () {
    return true;
  };
})();
