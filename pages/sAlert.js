// sAlert(type, html): a modal message box over a translucent layer that covers the
// window. Type "msg" is an operation message, anything else an error. The box and
// the layer go into the page's element "msgDiv" and are removed by "关 闭".
function sAlert(type, html) {
  "use strict";
  var isMessage = type === "msg";
  var holder = document.getElementById("msgDiv") || document.body;

  var layer = document.createElement("div");
  layer.className = "sAlertLayer";
  layer.style.cssText = "position:fixed;left:0;top:0;width:100%;height:100%;z-index:1000;" +
    "background:#000;opacity:0.3;";

  var box = document.createElement("div");
  box.className = "sAlertBox";
  box.style.cssText = "position:fixed;left:50%;top:50%;width:400px;height:200px;margin:-100px 0 0 -200px;" +
    "z-index:1001;background:#fff;border:1px solid " + (isMessage ? "#4fbfa7" : "#CC0000") + ";" +
    "box-shadow:0 4px 16px rgba(0,0,0,0.3);font-size:13px;text-align:center;display:flex;flex-direction:column;";

  var title = document.createElement("div");
  title.className = "sAlertTitle";
  title.style.cssText = "height:26px;line-height:26px;color:#fff;font-weight:bold;background:" +
    (isMessage ? "#4fbfa7" : "#CC0000") + ";";
  title.textContent = isMessage ? "操 作 信 息" : "错 误 信 息";

  var text = document.createElement("div");
  text.className = "sAlertText";
  text.style.cssText = "flex:1;overflow:auto;padding:0 12px;";
  text.innerHTML = html;

  var close = document.createElement("input");
  close.type = "button";
  close.className = "sAlertClose";
  close.value = "关 闭";
  close.style.cssText = "margin:8px auto 12px auto;width:80px;";
  close.onclick = function () {
    holder.removeChild(box);
    holder.removeChild(layer);
  };

  box.appendChild(title);
  box.appendChild(text);
  box.appendChild(close);
  holder.appendChild(layer);
  holder.appendChild(box);
  close.focus();
}

// Text typed by the user, made safe to show inside an sAlert message.
function escapeHtml(text) {
  "use strict";
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;").replace(/'/g, "&#39;");
}
