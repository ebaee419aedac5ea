// The page side of the bean bridge. Every page loads this script first.
//
// window.external offers the three methods page script calls:
//   userBeans(page, bean, method, params) -> boolean, a synchronous POST /bridge
//                                             (until a user has logged in, the
//                                             program answers only the login page;
//                                             any other call leads there)
//   closeWindow()                          -> ends the program
//   help()                                 -> opens the help page in a new window
// Each bean call carries a snapshot of every frame the program may address (title,
// form fields, element ids and names). The answer lists the writes to make: element
// html and input values, each aimed at a frame by its path from the top window.
// Posted forms are handed to the program (POST /capture) before the browser leaves
// the page, so the next page's bean calls find the posted fields.
(function () {
  "use strict";

  var TOKEN_COOKIE = "quillwork_token";
  var TOKEN_HEADER = "X-Quillwork-Token";

  function readToken() {
    var query = /[?&]token=([^&#]*)/.exec(window.location.search);
    if (query) return decodeURIComponent(query[1]);
    var cookie = new RegExp("(?:^|;\\s*)" + TOKEN_COOKIE + "=([^;]*)").exec(document.cookie);
    return cookie ? decodeURIComponent(cookie[1]) : "";
  }

  // The HttpOnly cookie travels with every request by itself; the header is only
  // sent when this page still knows the token from its own address.
  var token = readToken();

  function post(address, body) {
    try {
      var request = new XMLHttpRequest();
      request.open("POST", address, false);
      request.setRequestHeader("Content-Type", "application/json; charset=utf-8");
      if (token) request.setRequestHeader(TOKEN_HEADER, token);
      request.send(JSON.stringify(body));
      if (request.status !== 200) return null;
      return JSON.parse(request.responseText);
    } catch (error) {
      return null;
    }
  }

  // What a form element contributes to a read of the page: every element of every
  // form, selects with the value of their selected option, check boxes and radio
  // buttons with their value whether ticked or not, buttons with their caption.
  function fieldValue(element) {
    if (element.tagName === "BUTTON" && !element.hasAttribute("value")) return element.textContent;
    var value = element.value;
    if (value === undefined || value === null) return "";
    return String(value);
  }

  function snapshotForms(doc) {
    var fields = [];
    for (var f = 0; f < doc.forms.length; f++) {
      var elements = doc.forms[f].elements;
      for (var e = 0; e < elements.length; e++) {
        var element = elements[e];
        var name = element.hasAttribute("name") ? element.getAttribute("name") : null;
        fields.push([name, fieldValue(element)]);
      }
    }
    return fields;
  }

  function snapshotElements(doc) {
    var found = {};
    var all = doc.getElementsByTagName("*");
    for (var i = 0; i < all.length; i++) {
      var element = all[i];
      var entry = null;
      var keys = [element.getAttribute("id"), element.getAttribute("name")];
      for (var k = 0; k < keys.length; k++) {
        var key = keys[k];
        if (key === null || key === "" || Object.prototype.hasOwnProperty.call(found, key)) continue;
        if (!entry) entry = { tag: element.tagName.toUpperCase(), type: typeof element.type === "string" ? element.type : null };
        found[key] = entry;
      }
    }
    return found;
  }

  function snapshotDocument(doc) {
    return { title: doc.title, forms: snapshotForms(doc), elements: snapshotElements(doc) };
  }

  function frameDocument(frameWindow) {
    try {
      return frameWindow.document;
    } catch (error) {
      return null;
    }
  }

  // The documents the program examines, in its order: for each frame of the top
  // window one entry per sub-frame when it has sub-frames, else the frame itself.
  function snapshotFrames() {
    var frames = [];
    var top = window.top;
    for (var i = 0; i < top.frames.length; i++) {
      var frame = top.frames[i];
      var doc = frameDocument(frame);
      if (!doc) continue;
      if (frame.frames.length === 0) {
        var entry = snapshotDocument(doc);
        entry.path = [i];
        frames.push(entry);
        continue;
      }
      for (var j = 0; j < frame.frames.length; j++) {
        var subDoc = frameDocument(frame.frames[j]);
        if (!subDoc) continue;
        var subEntry = snapshotDocument(subDoc);
        subEntry.path = [i, j];
        frames.push(subEntry);
      }
    }
    return frames;
  }

  function documentAt(path) {
    var target = window.top;
    for (var i = 0; i < path.length; i++) {
      if (!target || path[i] >= target.frames.length) return null;
      target = target.frames[path[i]];
    }
    return target ? frameDocument(target) : null;
  }

  function firstElementNamed(doc, id) {
    var all = doc.getElementsByTagName("*");
    for (var i = 0; i < all.length; i++) {
      if (all[i].getAttribute("id") === id || all[i].getAttribute("name") === id) return all[i];
    }
    return null;
  }

  function isTextInput(element) {
    if (element.tagName.toUpperCase() !== "INPUT") return false;
    var type = String(element.type).toUpperCase();
    return type === "TEXT" || type === "HIDDEN";
  }

  function applyOp(op) {
    var doc = documentAt(op.path || []);
    if (!doc) return;
    var element = firstElementNamed(doc, op.id);
    if (!element) return;
    if (op.op === "html") element.innerHTML = op.text;
    else if (op.op === "value" && isTextInput(element)) element.value = op.text;
  }

  // A call refused for want of a login takes the whole window to the login page.
  function applyAnswer(answer) {
    if (!answer) return false;
    if (answer.login === true) {
      window.top.location.replace("/index.htm");
      return false;
    }
    var ops = answer.ops || [];
    for (var i = 0; i < ops.length; i++) applyOp(ops[i]);
    if (answer.open) window.open(answer.open);
    return answer.result === true;
  }

  function asText(value) {
    return value === undefined || value === null ? "" : String(value);
  }

  function userBeans(page, bean, method, params) {
    var answer = post("/bridge", {
      page: asText(page),
      bean: asText(bean),
      method: asText(method),
      params: asText(params),
      frames: snapshotFrames(),
      top: snapshotDocument(window.top.document)
    });
    return applyAnswer(answer);
  }

  // The program has ended: the window closes, or where the browser keeps it
  // open (a window the user opened), it says so and offers nothing to click.
  // The frames go last, since the calling page is one of them.
  function showEnded() {
    var doc = window.top.document;
    var page = doc.createElement("body");
    page.setAttribute("style", "margin:0;height:100vh;display:flex;align-items:center;justify-content:center;" +
      "font:20px sans-serif;color:#1f5f8b;background:#f4f8fb;user-select:none");
    var note = doc.createElement("p");
    note.id = "ended";
    note.textContent = "Quillwork 已经结束，可以关闭这个窗口。";
    page.appendChild(note);
    doc.title = "Quillwork";
    if (doc.body) doc.documentElement.replaceChild(page, doc.body);
    else doc.documentElement.appendChild(page);
  }

  function closeWindow() {
    post("/closeWindow", {});
    window.top.close();
    showEnded();
  }

  function help() {
    applyAnswer(post("/help", {}));
  }

  window.external = { userBeans: userBeans, closeWindow: closeWindow, help: help };

  // Form capture: the posted fields as the browser encodes them, sent before the
  // navigation starts.
  function postData(form, submitter) {
    var data;
    try {
      data = new FormData(form, submitter || undefined);
    } catch (error) {
      data = new FormData(form);
    }
    var pieces = [];
    data.forEach(function (value, name) {
      var text = typeof value === "string" ? value : value.name;
      pieces.push(encodeURIComponent(name) + "=" + encodeURIComponent(text));
    });
    return pieces.join("&").replace(/%20/g, "+");
  }

  function capture(form, submitter) {
    if ((form.getAttribute("method") || "get").toLowerCase() !== "post") return;
    var text = postData(form, submitter);
    if (text === "") return;
    post("/capture", { postData: text, frames: snapshotFrames() });
  }

  document.addEventListener("submit", function (event) {
    if (!event.defaultPrevented) capture(event.target, event.submitter);
  });

  var submitForm = HTMLFormElement.prototype.submit;
  HTMLFormElement.prototype.submit = function () {
    capture(this, null);
    return submitForm.call(this);
  };
})();
