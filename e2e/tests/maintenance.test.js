"use strict";

// Backup, restore, replacement of the quota database and clearing, as the user
// reaches them: the backup page, the base data menu and the replacement page.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { openBrowser, login, frame, alertOf, closeAlerts, startLoggedIn, stopSession } = require("../lib/app");

let app;
let browser;

async function openPage(address, title) {
  const mid = await frame(browser.page, "mid");
  await mid.goto(`${app.origin}/${address}`);
  return frame(browser.page, "mid", title || address);
}

async function press(mid, button) {
  await mid.click(button);
  const shown = await alertOf(mid);
  await closeAlerts(mid);
  return shown;
}

async function registerBudget(name) {
  const mid = await openPage("djjc.htm");
  await mid.selectOption("#YSNF", "2016");
  await mid.fill("#YSMC", name);
  assert.deepEqual(await press(mid, "#saveButton"), { type: "msg", text: "保存成功！" });
}

async function budgetNames() {
  const mid = await openPage("djjc.htm");
  await mid.selectOption("#YSNF", "2016");
  return (await mid.locator("select[name=LIST] option").allTextContents()).filter((name) => name !== "");
}

// The backup page with the tab of one database shown.
async function backupPage(tab) {
  const mid = await openPage("dbbak.htm");
  await mid.click(`ul.tabBar li:has-text("${tab}")`);
  return mid;
}

before(async () => {
  ({ app, browser } = await startLoggedIn({ users: [["admin", "secret"]] }));
});

after(async () => {
  await stopSession({ app, browser });
});

test("a budget changed after a backup is as it was once the backup is restored", async () => {
  await registerBudget("张宅");
  let mid = await backupPage("预算数据库");
  await mid.selectOption("#bfYsList", "ys_bak3.fdb");
  assert.deepEqual(await press(mid, "#backupYsButton"), { type: "msg", text: "预算备份成功..." });
  assert.match(await mid.locator("#reYsList option").nth(2).textContent(), /^备份三 \(备份时间：\d{4}年\d\d月\d\d日  \d\d:\d\d:\d\d\)$/);

  await registerBudget("李宅");
  assert.deepEqual(await budgetNames(), ["张宅", "李宅"]);

  mid = await backupPage("预算数据库");
  await mid.selectOption("#reYsList", "ys_bak3.fdb");
  assert.deepEqual(await press(mid, "#restoreYsButton"), { type: "msg", text: "预算恢复成功..." });
  assert.deepEqual(await budgetNames(), ["张宅"]);
});

test("a damaged backup is refused and the live data stays", async () => {
  fs.writeFileSync(path.join(app.dir, "db", "ys_bak4.fdb"), Buffer.alloc(8192, 7));
  const mid = await backupPage("预算数据库");
  assert.deepEqual(await press(mid, "#restoreYsButton"), { type: "err", text: "没有选择预算备份名称，请重新选择..." });

  await mid.selectOption("#reYsList", "ys_bak4.fdb");
  const shown = await press(mid, "#restoreYsButton");
  assert.equal(shown.type, "err");
  assert.match(shown.text, /^预算恢复失败\.\.\..*当前预算数据没有改变/);
  assert.deepEqual(await budgetNames(), ["张宅"]);
});

test("the quota database is replaced by an uploaded backup", async () => {
  let mid = await backupPage("定额数据库");
  await mid.selectOption("#bfDeList", "de_bak1.fdb");
  assert.deepEqual(await press(mid, "#backupDeButton"), { type: "msg", text: "定额备份成功..." });
  const delivered = path.join(app.dir, "delivered.fdb");
  fs.copyFileSync(path.join(app.dir, "db", "de_bak1.fdb"), delivered);
  const broken = path.join(app.dir, "broken.fdb");
  fs.writeFileSync(broken, "not a backup");

  const base = await openPage("base.htm");
  await base.click("text=定额整库更换");
  mid = await frame(browser.page, "mid", "db_change.htm");
  assert.deepEqual(await press(mid, "#changeButton"), { type: "err", text: "请先选择定额数据库备份文件..." });

  await mid.setInputFiles("#chosenFile", broken);
  await mid.waitForFunction(() => document.getElementById("EFile_Path").value.startsWith("uploads/"));
  const refused = await press(mid, "#changeButton");
  assert.equal(refused.type, "err");
  assert.match(refused.text, /^定额数据库更新失败！ 请检查数据库文件的正确性。/);

  await mid.setInputFiles("#chosenFile", delivered);
  await mid.waitForFunction(() => /^uploads\/.+\.fdb$/.test(document.getElementById("EFile_Path").value));
  assert.deepEqual(await press(mid, "#changeButton"), { type: "msg", text: "定额数据库更新，操作成功！" });
});

test("clearing all data after confirming empties the budgets and keeps the user", async () => {
  assert.deepEqual(await budgetNames(), ["张宅"]);
  const base = await openPage("base.htm");
  assert.deepEqual(await press(base, "#clearAllLink"), { type: "msg", text: "所有数据已清空！" });
  assert.deepEqual(await budgetNames(), []);

  const second = await openBrowser();
  try {
    await second.page.goto(app.url);
    await login(second.page, "admin", "secret");
  } finally {
    await second.close();
  }
});
