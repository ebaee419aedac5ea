"use strict";

// The page side of uploads: a file chosen in a page goes to POST /upload and the
// answered path lands in the form field the bean reads.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { frame, startLoggedIn, stopSession } = require("../lib/app");

let app;
let browser;
let mid;

before(async () => {
  ({ app, browser } = await startLoggedIn({ users: [["admin", "secret"]] }));
  mid = await frame(browser.page, "mid", "head.htm");
  // A form as the customisation pages have it: a file chooser and the path field.
  await mid.evaluate(
    () =>
      new Promise((resolve) => {
        const form = document.createElement("form");
        form.innerHTML = "<input type=file id=chosen><input type=hidden name=EFile_Path value=typed/by/hand.xlsx>";
        document.body.appendChild(form);
        const script = document.createElement("script");
        script.src = "upload.js";
        script.onload = resolve;
        document.head.appendChild(script);
      })
  );
});

after(async () => {
  await stopSession({ app, browser });
});

async function choose(name, bytes) {
  await mid.setInputFiles("#chosen", { name, mimeType: "application/octet-stream", buffer: bytes });
  return mid.evaluate(
    () =>
      new Promise((resolve) => {
        const started = window.quillworkUpload(document.getElementById("chosen"), "EFile_Path", (stored, message) =>
          resolve({ stored, message, field: document.getElementsByName("EFile_Path")[0].value })
        );
        if (!started) resolve({ started });
      })
  );
}

test("a chosen workbook is stored under a name of its own and its path fills the field", async () => {
  const bytes = Buffer.from("名称,单位,价格\r\n砂浆,m2,12\r\n");
  const first = await choose("定额 表.CSV", bytes);
  assert.equal(first.message, "");
  assert.match(first.field, /^uploads\/[0-9a-f]{32}\.csv$/);
  assert.equal(first.stored, first.field);
  assert.deepEqual(fs.readFileSync(path.join(app.dir, first.field)), bytes);

  const second = await choose("定额 表.CSV", Buffer.from("other"));
  assert.notEqual(second.field, first.field, "a new upload never reuses an earlier file");
  assert.deepEqual(fs.readFileSync(path.join(app.dir, first.field)), bytes);
});

test("an upload without the page's cookie is refused", async () => {
  const answer = await fetch(`${app.origin}/upload`, {
    method: "POST",
    headers: { "Content-Type": "application/octet-stream", "X-Quillwork-Name": "a.csv" },
    body: "x",
  });
  assert.equal(answer.status, 403);
});
