// Files chosen in a page reach the program only as uploads: the file goes to
// POST /upload, the program stores it under a name of its own and answers
// {"path": "uploads/NAME"}, and that path goes into the form field the bean
// reads (EFile_Path by default). Load after bridge.js:
//
//   <input type=file id=chosen onchange="quillworkUpload(this, 'EFile_Path', function (path, message) { ... })">
//
// quillworkUpload(fileInput, pathField, done): sends the first chosen file;
// when it is stored, the path field holds its path and done(path, "") runs;
// otherwise the field is emptied and done(null, message) runs with the reason.
// Returns false when no file is chosen.
(function () {
  "use strict";

  var TOKEN_HEADER = "X-Quillwork-Token";
  var NAME_HEADER = "X-Quillwork-Name";
  var TOO_LARGE = 413;

  function pageToken() {
    var query = /[?&]token=([^&#]*)/.exec(window.location.search);
    return query ? decodeURIComponent(query[1]) : "";
  }

  function fieldNamed(doc, name) {
    return doc.getElementsByName(name)[0] || doc.getElementById(name);
  }

  function quillworkUpload(fileInput, pathField, done) {
    var file = fileInput && fileInput.files && fileInput.files[0];
    var field = fieldNamed(fileInput.ownerDocument, pathField || "EFile_Path");
    var finish = typeof done === "function" ? done : function () {};
    if (!file) return false;
    if (field) field.value = "";
    var request = new XMLHttpRequest();
    request.open("POST", "/upload", true);
    request.setRequestHeader("Content-Type", "application/octet-stream");
    request.setRequestHeader(NAME_HEADER, encodeURIComponent(file.name));
    var token = pageToken();
    if (token) request.setRequestHeader(TOKEN_HEADER, token);
    request.onload = function () {
      var path = null;
      try {
        path = request.status === 200 ? JSON.parse(request.responseText).path : null;
      } catch (error) {
        path = null;
      }
      if (!path) {
        finish(null, request.status === TOO_LARGE ? "文件超过 200 MB，不能上传。" : "文件上传失败，请重新选择文件。");
        return;
      }
      if (field) field.value = path;
      finish(path, "");
    };
    request.onerror = function () {
      finish(null, "文件上传失败，请重新选择文件。");
    };
    request.send(file);
    return true;
  }

  window.quillworkUpload = quillworkUpload;
})();
