// sAlert(type, html): a modal message box. Type "msg" is an operation message,
// anything else an error. The box goes into the page's element "msgDiv", sized to
// its text and centred over a translucent layer; while it is open, every other frame
// of the window (banner, menu, splitter) is covered too, so nothing behind it can be
// clicked. "关闭", Enter and Escape close the newest box. The blank lines that pages
// put around a message ("<br>" + text + "<br><br><br><br>") are dropped: the box
// itself gives the text its room.
var sAlert = (function () {
  "use strict";

  var MESSAGE_COLOUR = "#4fbfa7";
  var ERROR_COLOUR = "#CC0000";
  var LAYER_STYLE = "position:fixed;left:0;top:0;width:100%;height:100%;max-width:none;margin:0;z-index:1000;" +
    "background:rgba(0,0,0,0.3);";
  var BOX_STYLE = "position:fixed;left:50%;top:50%;transform:translate(-50%,-50%);z-index:1001;" +
    "box-sizing:border-box;min-width:300px;max-width:min(560px,calc(100vw - 24px));max-height:calc(100vh - 24px);" +
    "display:flex;flex-direction:column;background:#fff;border-radius:4px;" +
    "box-shadow:0 6px 24px rgba(0,0,0,0.35);font:inherit;font-size:14px;line-height:1.6;color:#1d2b36;text-align:center;";
  var BLANK_LINES = /^(\s|&nbsp;|<br\s*\/?>)+|(\s|&nbsp;|<br\s*\/?>)+$/gi;

  var open = [];

  // The documents of the other frames of this window that show a page (frame-set
  // documents have nothing to cover); frames of another origin are passed over.
  function otherDocuments() {
    var documents = [];
    function visit(frameWindow) {
      var doc;
      try {
        doc = frameWindow.document;
      } catch (error) {
        return;
      }
      if (frameWindow !== window && doc && doc.body && doc.body.tagName === "BODY") documents.push(doc);
      for (var i = 0; i < frameWindow.frames.length; i++) visit(frameWindow.frames[i]);
    }
    var top = window;
    try {
      if (window.top.document) top = window.top;
    } catch (error) {
      top = window;
    }
    visit(top);
    return documents;
  }

  function coverLayer(doc, onPress) {
    var layer = doc.createElement("div");
    layer.className = "sAlertLayer";
    layer.style.cssText = LAYER_STYLE;
    layer.addEventListener("mousedown", function (event) {
      event.preventDefault();
      onPress();
    });
    doc.body.appendChild(layer);
    return layer;
  }

  function closeNewest() {
    if (open.length) open[open.length - 1].close();
  }

  function onKey(event) {
    if (!open.length || (event.key !== "Enter" && event.key !== "Escape")) return;
    event.preventDefault();
    event.stopPropagation();
    closeNewest();
  }

  document.addEventListener("keydown", onKey, true);
  window.addEventListener("pagehide", function () {
    while (open.length) open[open.length - 1].close();
  });

  return function (type, html) {
    var isMessage = type === "msg";
    var holder = document.getElementById("msgDiv") || document.body;

    var close = document.createElement("input");
    var refocus = function () {
      close.focus();
    };
    var layers = [coverLayer(document, refocus)];
    var others = otherDocuments();
    for (var i = 0; i < others.length; i++) layers.push(coverLayer(others[i], refocus));
    holder.appendChild(layers[0]);

    var box = document.createElement("div");
    box.className = "sAlertBox";
    box.setAttribute("role", "alertdialog");
    box.style.cssText = BOX_STYLE + "border:1px solid " + (isMessage ? MESSAGE_COLOUR : ERROR_COLOUR) + ";";

    var title = document.createElement("div");
    title.className = "sAlertTitle";
    title.style.cssText = "padding:4px 12px;font-weight:bold;border-radius:3px 3px 0 0;" +
      (isMessage ? "color:#0f2f28;background:" + MESSAGE_COLOUR + ";" : "color:#fff;background:" + ERROR_COLOUR + ";");
    title.textContent = isMessage ? "操 作 信 息" : "错 误 信 息";

    var text = document.createElement("div");
    text.className = "sAlertText";
    text.style.cssText = "flex:1 1 auto;overflow:auto;padding:18px 22px 8px 22px;overflow-wrap:anywhere;";
    text.innerHTML = String(html).replace(BLANK_LINES, "");

    close.type = "button";
    close.className = "sAlertClose primary";
    close.value = "关闭";
    close.style.cssText = "margin:10px auto 14px auto;min-width:88px;height:30px;font:inherit;cursor:pointer;" +
      "color:#fff;background:#2a6f9e;border:1px solid #1f5a82;border-radius:3px;";

    var entry = {
      close: function () {
        var at = open.indexOf(entry);
        if (at < 0) return;
        open.splice(at, 1);
        if (box.parentNode) box.parentNode.removeChild(box);
        for (var k = 0; k < layers.length; k++) {
          if (layers[k].parentNode) layers[k].parentNode.removeChild(layers[k]);
        }
        if (open.length) open[open.length - 1].focus();
      },
      focus: refocus,
    };
    close.onclick = entry.close;

    box.appendChild(title);
    box.appendChild(text);
    box.appendChild(close);
    holder.appendChild(box);
    open.push(entry);
    close.focus();
  };
})();

// Text typed by the user, made safe to show inside an sAlert message.
function escapeHtml(text) {
  "use strict";
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;").replace(/'/g, "&#39;");
}
