"use strict";

// The page side of the bridge on its own: pages/bridge.js is loaded into fixture pages
// served under a made-up origin, and the requests it sends are answered by the test.
const { test, before, after, beforeEach } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { openBrowser } = require("../lib/app");

const ORIGIN = "http://quillwork.test";
const PAGES = path.resolve(__dirname, "../../pages");

const head = (title) => `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title><script src="bridge.js"></script></head>`;

const fixtures = {
  "/top.htm": `${head("outer")}<frameset cols="50%,*"><frame name="a" src="a.htm"><frame name="work" src="work.htm"></frameset></html>`,
  "/work.htm": `${head("work set")}<frameset rows="50%,*"><frame name="c" src="c.htm"><frame name="d" src="d.htm"></frameset></html>`,
  "/a.htm": `${head("a.htm")}<body>
    <div id="first">one</div><span name="first">two</span>
    <form name="form2" method="post" action="next.htm">
      <input type="text" name="A" id="A" value="1">
      <input type="text" value="no name">
      <input type="checkbox" name="C" value="cv">
      <input type="radio" name="R" value="r1" checked><input type="radio" name="R" value="r2">
      <select name="S" id="S"><option value="s1">一</option><option value="s2" selected>二</option></select>
      <input type="button" name="Btn" value="按钮">
      <button type="button" name="B">按 下</button>
      <textarea name="T">文本</textarea>
      <input type="HIDDEN" name="title" id="title" value="a.htm">
    </form>
    <form name="form3"><input type="hidden" name="message" id="message" value="old"><input type="password" name="P" id="P" value="pw"></form>
    <form name="form4" method="get" action="next.htm"><input type="hidden" name="title" value="a.htm"></form>
    </body></html>`,
  "/c.htm": `${head("c.htm")}<body><p>list</p></body></html>`,
  "/d.htm": `${head("d.htm")}<body><div id="target"><div id="target">old</div></div></body></html>`,
  "/alone.htm": `${head("alone.htm")}<body><div id="banner">x</div><form><input type="hidden" name="message" id="message"></form></body></html>`,
  "/next.htm": `${head("next.htm")}<body>next</body></html>`,
};

let browser;
let page;
const sent = [];
let answer = { result: false, ops: [] };
let status = 200;

before(async () => {
  browser = await openBrowser();
  page = browser.page;
  await browser.context.route(`${ORIGIN}/**`, async (route) => {
    const url = new URL(route.request().url());
    if (url.pathname === "/bridge" || url.pathname === "/capture" || url.pathname === "/help") {
      sent.push({ path: url.pathname, headers: route.request().headers(), body: route.request().postDataJSON() });
      return route.fulfill({ status, contentType: "application/json", body: JSON.stringify(answer) });
    }
    if (fixtures[url.pathname]) return route.fulfill({ contentType: "text/html; charset=utf-8", body: fixtures[url.pathname] });
    const file = path.join(PAGES, path.basename(url.pathname));
    if (fs.existsSync(file)) return route.fulfill({ contentType: "application/javascript", body: fs.readFileSync(file) });
    return route.fulfill({ status: 404, body: "" });
  });
});

after(async () => {
  await browser?.close();
});

beforeEach(() => {
  sent.length = 0;
  answer = { result: false, ops: [] };
  status = 200;
});

async function openFrames() {
  await page.goto(`${ORIGIN}/top.htm`);
  for (const name of ["a", "c", "d"]) {
    await page.frame({ name }).waitForLoadState("load");
  }
  return { a: page.frame({ name: "a" }), c: page.frame({ name: "c" }), d: page.frame({ name: "d" }) };
}

test("a bean call carries its arguments and a snapshot of every frame in lookup order", async () => {
  const { c } = await openFrames();
  answer = { result: true, ops: [] };
  const result = await c.evaluate(() => external.userBeans("a.htm", "LB", "option", 3));
  assert.equal(result, true);
  assert.equal(sent.length, 1);
  const body = sent[0].body;
  assert.deepEqual([body.page, body.bean, body.method, body.params], ["a.htm", "LB", "option", "3"]);
  assert.deepEqual(body.frames.map((frame) => [frame.path, frame.title]), [[[0], "a.htm"], [[1, 0], "c.htm"], [[1, 1], "d.htm"]]);
  assert.equal(body.top.title, "outer");
});

test("the form snapshot holds every element of every form in order, as a read of the page gives it", async () => {
  const { c } = await openFrames();
  await c.evaluate(() => external.userBeans("", "x", "y", ""));
  const forms = sent[0].body.frames[0].forms;
  assert.deepEqual(forms, [
    ["A", "1"],
    [null, "no name"],
    ["C", "cv"],
    ["R", "r1"],
    ["R", "r2"],
    ["S", "s2"],
    ["Btn", "按钮"],
    ["B", "按 下"],
    ["T", "文本"],
    ["title", "a.htm"],
    ["message", "old"],
    ["P", "pw"],
    ["title", "a.htm"],
  ]);
  assert.deepEqual(sent[0].body.frames[1].forms, []);
});

test("the element snapshot maps each id and name to the first element carrying it", async () => {
  const { c } = await openFrames();
  await c.evaluate(() => external.userBeans("", "x", "y", ""));
  const elements = sent[0].body.frames[0].elements;
  assert.equal(elements.first.tag, "DIV");
  assert.deepEqual(elements.title, { tag: "INPUT", type: "hidden" });
  assert.deepEqual(elements.message, { tag: "INPUT", type: "hidden" });
  assert.deepEqual(elements.A, { tag: "INPUT", type: "text" });
  assert.equal(elements.S.tag, "SELECT");
  assert.equal(elements.T.tag, "TEXTAREA");
  assert.equal(elements.form2.tag, "FORM");
});

test("answers write html and text values into the addressed frames", async () => {
  const { a, c, d } = await openFrames();
  answer = {
    result: false,
    ops: [
      { path: [1, 1], op: "html", id: "target", text: "<div id=target><b>new</b></div>" },
      { path: [0], op: "value", id: "message", text: "保存成功" },
      { path: [0], op: "value", id: "S", text: "s1" },
      { path: [0], op: "value", id: "T", text: "changed" },
      { path: [0], op: "value", id: "P", text: "changed" },
      { path: [0], op: "html", id: "first", text: "by id or name" },
      { path: [], op: "html", id: "nowhere", text: "ignored" },
    ],
  };
  assert.equal(await c.evaluate(() => external.userBeans("", "x", "y", "")), false);
  assert.equal(await d.innerHTML("body"), '<div id="target"><div id="target"><b>new</b></div></div>');
  assert.equal(await a.inputValue("#message"), "保存成功");
  assert.equal(await a.inputValue("#S"), "s2");
  assert.equal(await a.inputValue("textarea"), "文本");
  assert.equal(await a.inputValue("#P"), "pw");
  assert.equal(await a.textContent("#first"), "by id or name");
});

test("a page without frames sends no frames and receives writes to the top document", async () => {
  await page.goto(`${ORIGIN}/alone.htm`);
  answer = { result: true, ops: [{ path: [], op: "value", id: "message", text: "已建立" }] };
  assert.equal(await page.evaluate(() => external.userBeans("", "Login", "firstUser", "")), true);
  assert.deepEqual(sent[0].body.frames, []);
  assert.equal(sent[0].body.top.title, "alone.htm");
  assert.deepEqual(sent[0].body.top.forms, [["message", ""]]);
  assert.equal(await page.inputValue("#message"), "已建立");
});

test("a refused or broken answer gives false", async () => {
  await page.goto(`${ORIGIN}/alone.htm`);
  status = 403;
  answer = { result: true, ops: [{ path: [], op: "html", id: "banner", text: "changed" }] };
  assert.equal(await page.evaluate(() => external.userBeans("", "Login", "hasUsers", "")), false);
  assert.equal(await page.textContent("#banner"), "x");
});

test("a call refused for want of a login takes the whole window to the login page", async () => {
  const { c } = await openFrames();
  answer = { result: true, ops: [{ path: [0], op: "html", id: "first", text: "changed" }], login: true };
  assert.equal(await c.evaluate(() => external.userBeans("", "LB", "option", "1")), false);
  await page.waitForURL(`${ORIGIN}/index.htm`);
  assert.equal(sent.length, 1);
});

test("the token of the page address travels as a header", async () => {
  await page.goto(`${ORIGIN}/alone.htm?token=abc123`);
  await page.evaluate(() => external.userBeans("", "Login", "hasUsers", ""));
  assert.equal(sent[0].headers["x-quillwork-token"], "abc123");
});

test("posting a form hands its fields to the program before the navigation", async () => {
  const { a } = await openFrames();
  await Promise.all([a.waitForNavigation(), a.evaluate(() => document.form2.submit())]);
  assert.equal(await a.title(), "next.htm");
  assert.equal(sent.length, 1);
  assert.equal(sent[0].path, "/capture");
  const postData = sent[0].body.postData;
  assert.match(postData, /(^|&)title=a\.htm(&|$)/);
  assert.match(postData, /(^|&)A=1(&|$)/);
  assert.equal(sent[0].body.frames[0].title, "a.htm");
});

test("a submit event captures too, a GET form does not", async () => {
  let { a } = await openFrames();
  await a.evaluate(() => {
    const button = document.createElement("input");
    button.type = "submit";
    button.id = "go";
    document.form2.appendChild(button);
  });
  await Promise.all([a.waitForNavigation(), a.click("#go")]);
  assert.deepEqual(sent.map((entry) => entry.path), ["/capture"]);

  sent.length = 0;
  ({ a } = await openFrames());
  await Promise.all([a.waitForNavigation(), a.evaluate(() => document.form4.submit())]);
  assert.deepEqual(sent, []);
});

test("help opens the page the program names in a new window", async () => {
  await page.goto(`${ORIGIN}/alone.htm`);
  answer = { result: false, ops: [], open: "next.htm" };
  const [opened] = await Promise.all([browser.context.waitForEvent("page"), page.evaluate(() => external.help())]);
  await opened.waitForLoadState("load");
  assert.equal(await opened.title(), "next.htm");
  assert.equal(sent[0].path, "/help");
  await opened.close();
});
