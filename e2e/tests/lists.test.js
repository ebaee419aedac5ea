"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { frame, alertOf, closeAlerts, startLoggedIn, stopSession } = require("../lib/app");

let app;
let browser;

async function openList(linkText, title) {
  const menu = await frame(browser.page, "MenuFrame", "menu");
  await menu.click("text=基础数据维护");
  const base = await frame(browser.page, "mid", "base.htm");
  await base.click(`text=${linkText}`);
  return frame(browser.page, "mid", title);
}

// The entries of the list, after its leading empty option. The page fills
// the list after it loads, so this waits for that option first.
async function items(mid) {
  await mid.locator("#divLB select[name=LB] option").first().waitFor({ state: "attached" });
  const texts = await mid.locator("#divLB select[name=LB] option").allTextContents();
  assert.equal(texts[0], "");
  return texts.slice(1);
}

async function press(mid, button) {
  await mid.click(button);
  const shown = await alertOf(mid);
  await closeAlerts(mid);
  return shown;
}

before(async () => {
  ({ app, browser } = await startLoggedIn({ users: [["admin", "secret"]] }));
});

after(async () => {
  await stopSession({ app, browser });
});

test("a category list adds and deletes entries of its own table only", async () => {
  let mid = await openList("类别二", "lb2.htm");
  assert.equal(await mid.locator("h1").textContent(), "类别二维护");
  assert.deepEqual(await items(mid), []);

  await mid.fill("#LB2", "木工");
  assert.deepEqual(await press(mid, "#addButton"), { type: "msg", text: "增加成功！" });
  await mid.fill("#LB2", "水电");
  assert.deepEqual(await press(mid, "#addButton"), { type: "msg", text: "增加成功！" });
  assert.deepEqual((await items(mid)).sort(), ["木工", "水电"].sort());
  assert.equal(await mid.inputValue("#LB2"), "");

  await mid.fill("#LB2", "木工");
  assert.deepEqual(await press(mid, "#addButton"), { type: "err", text: "“木工”已经在列表中！" });
  assert.equal((await items(mid)).length, 2);

  mid = await openList("类别一", "lb1.htm");
  assert.deepEqual(await items(mid), []);

  mid = await openList("类别二", "lb2.htm");
  await mid.selectOption("select[name=LB]", "木工");
  assert.deepEqual(await press(mid, "#deleteButton"), { type: "msg", text: "删除成功！" });
  assert.deepEqual(await items(mid), ["水电"]);
});

test("deleting without a chosen entry and adding an empty name are refused", async () => {
  const mid = await openList("材料类别", "cllb.htm");
  assert.deepEqual(await press(mid, "#deleteButton"), { type: "err", text: "请先在列表中选择要删除的材料类别！" });
  assert.deepEqual(await press(mid, "#addButton"), { type: "err", text: "请输入材料类别名称！" });
});

test("text with quotes and markup is stored and shown as typed", async () => {
  const mid = await openList("材料类别", "cllb.htm");
  const name = "O'Neil <b>板材</b> & \"胶\"";
  await mid.fill("#LB2", name);
  assert.deepEqual(await press(mid, "#addButton"), { type: "msg", text: "增加成功！" });
  assert.deepEqual(await items(mid), [name]);
  assert.equal(await mid.locator("#divLB b").count(), 0);
  await mid.selectOption("select[name=LB]", name);
  assert.deepEqual(await press(mid, "#deleteButton"), { type: "msg", text: "删除成功！" });
  assert.deepEqual(await items(mid), []);
});

test("entries are taken without blanks around them; blank entries, a '|' and repeats are refused", async () => {
  const mid = await openList("类别一", "lb1.htm");
  await mid.fill("#LB2", "   ");
  assert.deepEqual(await press(mid, "#addButton"), { type: "err", text: "请输入类别一名称！" });
  await mid.fill("#LB2", " 住宅 ");
  assert.deepEqual(await press(mid, "#addButton"), { type: "msg", text: "增加成功！" });
  await mid.fill("#LB2", "住宅 ");
  assert.deepEqual(await press(mid, "#addButton"), { type: "err", text: "“住宅”已经在列表中！" });
  await mid.fill("#LB2", "a|b");
  assert.deepEqual(await press(mid, "#addButton"), { type: "err", text: "类别一名称中不能含有“|”，请重新输入..." });
  assert.deepEqual(await items(mid), ["住宅"]);
  await mid.selectOption("select[name=LB]", "住宅");
  assert.deepEqual(await press(mid, "#deleteButton"), { type: "msg", text: "删除成功！" });
  assert.deepEqual(await items(mid), []);
});
