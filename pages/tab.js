// Turns every div of class "tabs" into tabs: each child H1 becomes the caption of a
// tab whose content is the DIV that follows it. The first tab is shown.
(function () {
  "use strict";

  function buildTabs(container) {
    var captions = [];
    var panels = [];
    var children = Array.prototype.slice.call(container.children);
    for (var i = 0; i < children.length; i++) {
      if (children[i].tagName === "H1" && children[i + 1] && children[i + 1].tagName === "DIV") {
        captions.push(children[i]);
        panels.push(children[i + 1]);
      }
    }
    var bar = document.createElement("ul");
    bar.className = "tabBar";
    var buttons = [];

    function show(index) {
      for (var k = 0; k < panels.length; k++) {
        panels[k].style.display = k === index ? "" : "none";
        buttons[k].className = k === index ? "tabCurrent" : "";
      }
    }

    captions.forEach(function (caption, index) {
      var button = document.createElement("li");
      button.textContent = caption.textContent;
      button.onclick = function () {
        show(index);
      };
      buttons.push(button);
      bar.appendChild(button);
      caption.style.display = "none";
    });
    container.insertBefore(bar, container.firstChild);
    if (panels.length > 0) show(0);
  }

  function buildAll() {
    var containers = document.querySelectorAll("div.tabs");
    for (var i = 0; i < containers.length; i++) buildTabs(containers[i]);
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", buildAll);
  else buildAll();
})();
