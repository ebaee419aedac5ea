"use strict";

// The budget tools of 工程预算管理, end to end: a class copied into another budget,
// a parameter value changed and its items repriced, a class deleted. The prepared
// class 装饰工程 holds 墙面, priced at 120 per unit of the workload 面积 for 材质 木.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { makeQuotaFixture, runSql, frame, openWork, startLoggedIn, stopSession, freshDir } = require("../lib/app");
const { text, until, press } = require("../lib/items");

const YEAR = "2016";
const SOURCE = "源预算 A&B";
const TARGET = "目标预算 <1>";

let dir;
let app;
let browser;

async function chooseBudget(page, budget) {
  await page.selectOption("#YSNF", YEAR);
  await page.selectOption("select[name=LIST]", budget);
  await page.selectOption("select[name=GC1]", "装饰工程");
}

// The parameter table of the left frame as rows of cell texts.
async function parameterRows() {
  const left = await frame(browser.page, "contents", "parm_left.htm");
  const rows = await left.locator("#treeDiv tr").evaluateAll((items) =>
    items.map((row) => Array.from(row.cells).map((cell) => cell.textContent)));
  return rows.slice(1).map((row) => row.map(text));
}

// The lines of the repricing's result list.
async function resultLines(page) {
  return (await page.locator("#reDiv").first().locator("tr").allTextContents()).map(text);
}

async function openParameters(budget) {
  const choose = await openWork(browser.page, app, "ys_parm.htm");
  await chooseBudget(choose, budget);
  await choose.click("#openButton");
  await frame(browser.page, "mid", "预算参数调整");
}

before(async () => {
  dir = freshDir("quillwork-e2e-tools-");
  const { wallItem } = makeQuotaFixture(dir, { budget: true });
  runSql(dir, "YS.FDB", [
    `insert into b_djb (ysnf,ysmc,jfdw1) values ('${YEAR}','${SOURCE}','甲方一')`,
    `insert into b_djb (ysnf,ysmc,jfdw1) values ('${YEAR}','${TARGET}','甲方二')`,
    "insert into b_ys_fyb (ysnf,yslb,ysmc,gcdm,yscs,gc1,gc2,gylb,dj,fy,ys_fy,gccs,gzlcs,tree_type) values " +
      `('${YEAR}','预算','${SOURCE}','${wallItem}',1,'装饰工程','墙面',' ',120,1200,1200,'材质=木','面积=10.0000','singe')`,
  ]);
  ({ app, browser } = await startLoggedIn({ dir, users: [["admin", "secret"]] }));
});

after(async () => {
  await stopSession({ app, browser }, dir);
});

test("the budget menu leads to the copy, parameter and delete pages", async () => {
  const pages = { 预算明细拷贝: "ys_copy.htm", 预算参数调整: "ys_parm.htm", 预算明细删除: "ys_all_delete.htm" };
  for (const [entry, page] of Object.entries(pages)) {
    const menu = await openWork(browser.page, app, "ysm.htm", "base.htm");
    await menu.click(`text=${entry}`);
    await frame(browser.page, "mid", page);
  }
});

test("a class is copied into another budget once, and a second copy is refused", async () => {
  const copy = await openWork(browser.page, app, "ys_copy.htm");
  await chooseBudget(copy, SOURCE);
  assert.deepEqual(await press(copy, "#copyButton"), { type: "err", text: "不能有空值，请重新输入或选择..." });
  await copy.selectOption("#YSNF2", YEAR);
  await copy.fill("#YSMC2", TARGET);
  assert.deepEqual(await press(copy, "#copyButton"), { type: "msg", text: "拷贝成功！" });
  assert.deepEqual(await press(copy, "#copyButton"), {
    type: "err",
    text: "目标预算的该工程一级已有明细，不能重复拷贝；请先删除目标预算的这部分明细。",
  });

  await openParameters(TARGET);
  assert.deepEqual(await parameterRows(), [["材质", "木", "1", "墙面"], ["面积", "10.0000", "1", "墙面"]]);
});

test("a changed parameter value reprices the items that use it", async () => {
  await openParameters(SOURCE);
  const left = await frame(browser.page, "contents", "parm_left.htm");
  assert.equal(text(await left.locator("#msgDiv").first().textContent()), SOURCE);
  await left.locator("#treeDiv a", { hasText: "面积" }).click();
  const adjust = await frame(browser.page, "main", "ys_parm2.htm");
  assert.equal(await adjust.inputValue("#IN"), "10.0000");
  await adjust.fill("#IN", "15");
  await adjust.click("#adjustButton");
  await until(() => resultLines(adjust), ["墙面,增加成功： 1800.00", "调整完成：共重新计价 1 条明细。"]);
  await until(parameterRows, [["材质", "木", "1", "墙面"], ["面积", "15.0000", "1", "墙面"]]);

  // 材质 is chosen from the values of the quota table.
  const again = await frame(browser.page, "contents", "parm_left.htm");
  await again.locator("#treeDiv a", { hasText: "材质" }).click();
  const choose = await frame(browser.page, "main", "ys_parm2.htm");
  await choose.selectOption("#IN", "石");
  await choose.click("#adjustButton");
  await until(() => resultLines(choose), ["墙面,增加成功： 4500.00", "调整完成：共重新计价 1 条明细。"]);
  await until(parameterRows, [["材质", "石", "1", "墙面"], ["面积", "15.0000", "1", "墙面"]]);
});

test("a class of a budget is deleted after a confirmation", async () => {
  const remove = await openWork(browser.page, app, "ys_all_delete.htm");
  await chooseBudget(remove, TARGET);
  // The browser of the tests accepts every confirmation; the question is kept.
  let asked = "";
  browser.page.once("dialog", (dialog) => (asked = dialog.message()));
  assert.deepEqual(await press(remove, "#deleteButton"), { type: "msg", text: "删除成功！" });
  assert.equal(asked, `确定删除预算“${TARGET}”中“装饰工程”的全部明细吗？删除后不能恢复。`);
  assert.deepEqual(await press(remove, "#deleteButton"), { type: "err", text: "所选预算的该工程一级没有明细！" });

  await openParameters(TARGET);
  assert.deepEqual(await parameterRows(), []);
  await openParameters(SOURCE);
  assert.deepEqual(await parameterRows(), [["材质", "石", "1", "墙面"], ["面积", "15.0000", "1", "墙面"]]);
});
