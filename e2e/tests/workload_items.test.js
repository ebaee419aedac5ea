"use strict";

// Workload items of a registered budget, end to end: the work area of 工作量修改
// over the prepared workload class 装饰工程 (面积量 quantified by 材质 木 at 1 per
// unit of the entered 面积, 房间数 entered by hand) and the rate fee 单方造价 of
// the fee class (the wall fees divided by the workload 面积量), which follows
// every change of the workload.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { makeQuotaFixture, freshDir, frame, openWork, startLoggedIn, stopSession } = require("../lib/app");
const { text, until, press, parameter, workArea } = require("../lib/items");

const YEAR = "2016";
const BUDGET = "李家 <旧居> 翻新";

let dir;
let fixture;
let app;
let browser;
let workloads;
let fees;

// Opens a work area from its choice page (ys_input.htm or gzl_input.htm).
async function openArea(choicePage, classField, frameTitle) {
  const choose = await openWork(browser.page, app, choicePage);
  await choose.selectOption("#YSNF", YEAR);
  await choose.selectOption("select[name=LIST]", BUDGET);
  await choose.selectOption(`select[name=${classField}]`, "装饰工程");
  await choose.click("#openButton");
  await frame(browser.page, "mid", frameTitle);
}

async function unitCost() {
  await openArea("ys_input.htm", "GC1", "工程直接费增加");
  return fees.leafRows("单方造价");
}

before(async () => {
  dir = freshDir("quillwork-e2e-workloads-");
  fixture = makeQuotaFixture(dir, { workloads: true });
  ({ app, browser } = await startLoggedIn({ dir, users: [["admin", "secret"]] }));
  workloads = workArea(browser.page, "gzl_left.htm");
  fees = workArea(browser.page, "ys_left.htm");
});

after(async () => {
  await stopSession({ app, browser }, dir);
});

test("a budget with a wall fee opens in the workload work area from the menu", async () => {
  const register = await openWork(browser.page, app, "djjc.htm");
  await register.selectOption("#YSNF", YEAR);
  await register.fill("#YSMC", BUDGET);
  assert.deepEqual(await press(register, "#saveButton"), { type: "msg", text: "保存成功！" });

  // The wall fee 1200.00; the unit cost waits for the area.
  await openArea("ys_input.htm", "GC1", "工程直接费增加");
  const params = await fees.follow("墙面", "增加", "ys_insert.htm");
  await (await parameter(params, "材质")).selectOption("木");
  await (await parameter(params, "面积")).fill("10");
  await params.click("#nextButton");
  const confirm = await fees.work("ys_insert2.htm");
  assert.deepEqual(await press(confirm, "#insertButton"), { type: "msg", text: "增加成功！" });
  await until(() => fees.leafRows("墙面"), [["预算", "1.00", "1200.00"]]);
  assert.deepEqual(await fees.leafRows("单方造价"), []);

  const menu = await openWork(browser.page, app, "ysm.htm", "base.htm");
  await menu.click("text=工作量修改");
  const input = await frame(browser.page, "mid", "gzl_input.htm");
  assert.deepEqual(await press(input, "#openButton"), { type: "err", text: "请选择预算名称！" });
  await input.selectOption("#YSNF", YEAR);
  await input.selectOption("select[name=LIST]", BUDGET);
  assert.deepEqual(await press(input, "#openButton"), { type: "err", text: "请选择工作量一级分类！" });
  await input.selectOption("select[name=GZL1]", "装饰工程");
  await input.click("#openButton");
  await frame(browser.page, "mid", "工作量增加");
  const list = await workloads.itemList();
  assert.equal(text(await list.locator("#msgDiv").first().textContent()), BUDGET);
  for (const leaf of ["面积量", "房间数"]) assert.deepEqual(await workloads.leafRows(leaf), []);
});

test("a workload is quantified through gzl_insert and gzl_insert2, and the rate fee follows", async () => {
  const params = await workloads.follow("面积量", "增加", "gzl_insert.htm");
  await (await parameter(params, "材质")).selectOption("木");
  await (await parameter(params, "面积")).fill("10");
  await params.click("#nextButton");

  const confirm = await workloads.work("gzl_insert2.htm");
  assert.equal(await confirm.inputValue("[name=YSCS]"), "1");
  assert.equal(await confirm.inputValue("[name=DE_GZL]"), "10.0000");
  assert.equal(await confirm.inputValue("[name=GZL1]"), "装饰工程");
  assert.equal(await confirm.inputValue("[name=GZL2]"), "面积量");
  assert.equal(await confirm.inputValue("[name=DEBH]"), "G-1");
  await confirm.fill("[name=GZL_XS]", "two");
  assert.deepEqual(await press(confirm, "#insertButton"), { type: "err", text: "工作量调整系数必须是数字：two" });
  await confirm.fill("[name=GZL_XS]", "");
  assert.deepEqual(await press(confirm, "#insertButton"), { type: "msg", text: "增加成功！" });
  await until(() => workloads.leafRows("面积量"), [["预算", "1.0000", "10.0000"]]);

  assert.deepEqual(await unitCost(), [["预算", "1.00", "120.00"]]);
});

test("a workload without a definition is entered by hand", async () => {
  await openArea("gzl_input.htm", "GZL1", "工作量增加");
  const entry = await workloads.follow("房间数", "增加", "gzl3_insert.htm");
  assert.equal(await entry.inputValue("[name=YSCS]"), "1");
  assert.deepEqual(await press(entry, "#insertButton"), { type: "err", text: "请输入工作量！" });
  await entry.fill("[name=DE_GZL]", "3");
  await entry.fill("[name=GZL_DW]", "间");
  assert.deepEqual(await press(entry, "#insertButton"), { type: "msg", text: "增加成功！" });
  await until(() => workloads.leafRows("房间数"), [["预算", "1.0000", "3.0000"]]);
});

test("changing the workload through gzl_update recomputes the rate fee", async () => {
  const params = await workloads.follow("面积量", "修改", "gzl_update.htm");
  assert.equal(await params.inputValue("select[name=YSCS2]"), `${YEAR}|预算|${BUDGET}|${fixture.areaItem}|1`);
  assert.equal(Number(await (await parameter(params, "面积")).inputValue()), 10);
  await (await parameter(params, "面积")).fill("15");
  await params.click("#nextButton");

  const confirm = await workloads.work("gzl_update2.htm");
  assert.equal(await confirm.inputValue("[name=DE_GZL]"), "15.0000");
  await confirm.fill("[name=GZL_TZ]", "5");
  assert.deepEqual(await press(confirm, "#updateButton"), { type: "msg", text: "修改成功！" });
  await until(() => workloads.leafRows("面积量"), [["预算", "1.0000", "20.0000"]]);

  const list = await workloads.itemList();
  await list.locator("#treeDiv a", { hasText: "明细" }).first().click();
  const detail = await workloads.work("gzl_mx.htm");
  await until(async () => text(await detail.locator("#mxDiv").first().textContent()).includes("预算工作量"), true);

  assert.deepEqual(await unitCost(), [["预算", "1.00", "60.00"]]);
});

test("the workload query selects by the workload levels", async () => {
  const query = await openWork(browser.page, app, "gzl_select.htm");
  await query.selectOption("#YSNF", YEAR);
  await query.selectOption("select[name=LIST]", BUDGET);
  await query.selectOption("select[name=GZL2]", "房间数");
  await query.click("#queryButton");
  const found = await frame(browser.page, "mid", "gzl_select2.htm");
  await until(async () => /GZL2='房间数'/.test(await found.inputValue("#SQL")), true);
  assert.equal(await found.locator("#main tr[id=tdt]").count(), 1);
});

test("deleting the workload asks first and takes the rate fee along", async () => {
  await openArea("gzl_input.htm", "GZL1", "工作量增加");
  const page = await workloads.follow("面积量", "删除", "gzl_delete.htm");
  assert.equal(Number(await page.inputValue("[name=DE_GZL]")), 15);
  let asked = "";
  browser.page.once("dialog", (dialog) => (asked = dialog.message()));
  assert.deepEqual(await press(page, "#deleteButton"), { type: "msg", text: "删除成功！" });
  assert.match(asked, /确定删除.*工作量/);
  await until(() => workloads.leafRows("面积量"), []);
  assert.deepEqual(await workloads.leafRows("房间数"), [["预算", "1.0000", "3.0000"]]);

  const rate = await unitCost();
  assert.ok(rate.length === 0 || rate[0][2] === "", `rate fee left: ${JSON.stringify(rate)}`);
  assert.deepEqual(await fees.leafRows("墙面"), [["预算", "1.00", "1200.00"]]);
});
