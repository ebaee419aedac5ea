"use strict";

// Fee items of a registered budget, end to end: the work area of 预算明细修改 over
// the prepared class 装饰工程 (墙面 priced by its definition at 120 per unit of
// 面积 for 材质 木, 其他 entered by hand, 管理费 a rate fee of 10% of the wall
// fees), quick entry, the query and the sums.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { makeQuotaFixture, frame, openWork, startLoggedIn, stopSession, freshDir } = require("../lib/app");
const { text, until, press, parameter, workArea } = require("../lib/items");

const YEAR = "2016";
const BUDGET = "张家 新居 A&B";

let dir;
let wallItem;
let app;
let browser;

const items = () => workArea(browser.page, "ys_left.htm");
const itemList = () => items().itemList();
const work = (title) => items().work(title);
const leafRows = (name) => items().leafRows(name);
const follow = (leaf, action, title) => items().follow(leaf, action, title);

async function recordValues(page) {
  const rows = await page.locator("#mxDiv tr").evaluateAll((items) =>
    items.map((row) => Array.from(row.cells).map((cell) => cell.textContent)));
  const values = {};
  for (const row of rows.slice(1)) values[text(row[1])] = text(row[2]);
  return values;
}

before(async () => {
  dir = freshDir("quillwork-e2e-fees-");
  wallItem = makeQuotaFixture(dir, { budget: true }).wallItem;
  ({ app, browser } = await startLoggedIn({ dir, users: [["admin", "secret"]] }));
});

after(async () => {
  await stopSession({ app, browser }, dir);
});

test("a budget registered through djjc.htm opens in the fee work area with its class", async () => {
  const menu = await openWork(browser.page, app, "ysm.htm", "base.htm");
  await menu.click("text=预算基础输入");
  const register = await frame(browser.page, "mid", "djjc.htm");
  await register.selectOption("#YSNF", YEAR);
  await register.fill("#YSMC", BUDGET);
  assert.deepEqual(await press(register, "#saveButton"), { type: "msg", text: "保存成功！" });

  const choose = await openWork(browser.page, app, "ysm.htm", "base.htm");
  await choose.click("text=预算明细修改");
  const input = await frame(browser.page, "mid", "ys_input.htm");
  assert.deepEqual(await press(input, "#openButton"), { type: "err", text: "请选择预算名称！" });
  await input.selectOption("#YSNF", YEAR);
  await input.selectOption("select[name=LIST]", BUDGET);
  assert.deepEqual(await press(input, "#openButton"), { type: "err", text: "请选择工程一级分类！" });
  await input.selectOption("select[name=GC1]", "装饰工程");
  await input.click("#openButton");
  await frame(browser.page, "mid", "工程直接费增加");
  const list = await itemList();
  assert.equal(text(await list.locator("#msgDiv").first().textContent()), BUDGET);
  for (const leaf of ["地面", "墙面", "其他", "管理费"]) assert.deepEqual(await leafRows(leaf), []);
  await work("ys_head.htm");
});

test("a fee item is priced through ys_insert and ys_insert2, and the rate fee follows", async () => {
  const params = await follow("墙面", "增加", "ys_insert.htm");
  await (await parameter(params, "材质")).selectOption("木");
  await (await parameter(params, "面积")).fill("10");
  await params.click("#nextButton");

  const confirm = await work("ys_insert2.htm");
  assert.equal(await confirm.inputValue("[name=YSCS]"), "1");
  assert.equal(await confirm.inputValue("[name=DJ]"), "120.00");
  assert.equal(await confirm.inputValue("[name=FY]"), "1200.00");
  assert.equal(await confirm.inputValue("[name=GC1]"), "装饰工程");
  assert.equal(await confirm.inputValue("[name=GC2]"), "墙面");
  await confirm.selectOption("[name=GYLB]", "甲供");
  await confirm.fill("[name=TZ_FY]", "abc");
  assert.deepEqual(await press(confirm, "#insertButton"), { type: "err", text: "调整费用必须是数字：abc" });
  await confirm.fill("[name=TZ_FY]", "");
  assert.deepEqual(await press(confirm, "#insertButton"), { type: "msg", text: "增加成功！" });
  assert.equal(await confirm.locator("#insertButton").isDisabled(), true);

  await until(() => leafRows("管理费"), [["预算", "1.00", "120.00"]]);
  assert.deepEqual(await leafRows("墙面"), [["预算", "1.00", "1200.00"]]);
  // The list drawn again keeps the line the user followed.
  const lit = (await itemList()).locator("#treeDiv tr.lit td").first();
  assert.equal(text(await lit.textContent()), "墙面 (1)");
});

test("the item changes through ys_update and ys_update2, keeping its supply category", async () => {
  const params = await follow("墙面", "修改", "ys_update.htm");
  assert.equal(await params.inputValue("select[name=YSCS2]"), `${YEAR}|预算|${BUDGET}|${wallItem}|1`);
  assert.equal(Number(await (await parameter(params, "面积")).inputValue()), 10);
  await (await parameter(params, "面积")).fill("15");
  await params.click("#nextButton");

  const confirm = await work("ys_update2.htm");
  assert.equal(await confirm.inputValue("[name=FY]"), "1800.00");
  assert.equal(await confirm.inputValue("[name=GYLB]"), "甲供");
  await confirm.fill("[name=TZ_XS]", "1.1");
  assert.deepEqual(await press(confirm, "#updateButton"), { type: "msg", text: "修改成功！" });
  await until(() => leafRows("管理费"), [["预算", "1.00", "198.00"]]);
  assert.deepEqual(await leafRows("墙面"), [["预算", "1.00", "1980.00"]]);

  const list = await itemList();
  await list.locator("#treeDiv a", { hasText: "明细" }).first().click();
  const detail = await work("ys_mx.htm");
  const values = await recordValues(detail);
  assert.equal(Number(values["单价"]), 120);
  assert.equal(Number(values["费用"]), 1800);
  assert.equal(values["供应类别"], "甲供");
  await detail.click("#backButton");
});

test("an item without a definition is entered and changed by hand", async () => {
  const entry = await follow("其他", "增加", "ys3_insert.htm");
  assert.equal(await entry.inputValue("[name=YSCS]"), "1");
  await entry.fill("[name=FY]", "");
  assert.deepEqual(await press(entry, "#insertButton"), { type: "err", text: "请输入费用！" });
  await entry.fill("[name=FY]", "80");
  assert.deepEqual(await press(entry, "#insertButton"), { type: "msg", text: "增加成功！" });
  await until(() => leafRows("其他"), [["预算", "1.00", "80.00"]]);

  // A second entry offers the next revision; the stored one is not entered twice.
  const again = await follow("其他", "增加", "ys3_insert.htm");
  assert.equal(await again.inputValue("[name=YSCS]"), "2");
  await again.fill("[name=FY]", "5");
  await again.fill("[name=YSCS]", "1.5");
  assert.deepEqual(await press(again, "#insertButton"), { type: "err", text: "预算次数必须是正整数！" });
  await again.fill("[name=YSCS]", "1");
  assert.deepEqual(await press(again, "#insertButton"),
    { type: "err", text: "增加失败，数据录入不全或这组记录已录入，请查询核对！" });
  assert.deepEqual(await leafRows("其他"), [["预算", "1.00", "80.00"]]);

  const change = await follow("其他", "修改", "ys3_update.htm");
  assert.equal(Number(await change.inputValue("[name=FY]")), 80);
  await change.fill("[name=FY]", "90");
  assert.deepEqual(await press(change, "#updateButton"), { type: "msg", text: "修改成功！" });
  await until(() => leafRows("其他"), [["预算", "1.00", "90.00"]]);
  // The rate fee counts the wall fees only.
  assert.deepEqual(await leafRows("管理费"), [["预算", "1.00", "198.00"]]);
});

test("the fee query lists and filters the items, the sums group them", async () => {
  const query = await openWork(browser.page, app, "ys_select.htm");
  await query.selectOption("#YSNF", YEAR);
  await query.selectOption("select[name=LIST]", BUDGET);
  await query.selectOption("#GYLB", "甲供");
  await query.click("#queryButton");
  const found = await frame(browser.page, "mid", "ys_select2.htm");
  await until(async () => /GYLB='甲供'/.test(await found.inputValue("#SQL")), true);
  assert.equal(await found.locator("#main tr[id=tdt]").count(), 1);

  // With no condition at all every stored item is listed.
  const all = await openWork(browser.page, app, "ys_select.htm");
  await all.selectOption("#YSNF", "");
  await all.click("#queryButton");
  const everything = await frame(browser.page, "mid", "ys_select2.htm");
  await until(async () => / from B_YS_FYB order by /i.test(await everything.inputValue("#SQL")), true);
  assert.equal(await everything.locator("#main tr[id=tdt]").count(), 3);

  const sums = await openWork(browser.page, app, "ys_sum.htm");
  await sums.selectOption("#YSNF", YEAR);
  await sums.selectOption("select[name=LIST]", BUDGET);
  await sums.selectOption("#HZTJ", "GC2");
  await sums.click("#sumButton");
  const summed = await frame(browser.page, "mid", "ys_sum2.htm");
  await until(async () => /group by GC2/.test(await summed.inputValue("#SQL")), true);
  const grouped = await summed.locator("#main tr[id=tdt]").evaluateAll((items) =>
    items.map((row) => Array.from(row.cells).slice(1, 2).map((cell) => cell.textContent)));
  assert.deepEqual(grouped.map((row) => text(row[0])).sort(), ["其他", "墙面", "管理费"]);
});

test("deleting the item asks first and takes its rate fee along", async () => {
  const choose = await openWork(browser.page, app, "ys_input.htm");
  await choose.selectOption("#YSNF", YEAR);
  await choose.selectOption("select[name=LIST]", BUDGET);
  await choose.selectOption("select[name=GC1]", "装饰工程");
  await choose.click("#openButton");
  await frame(browser.page, "mid", "工程直接费增加");

  const page = await follow("墙面", "删除", "ys_delete.htm");
  assert.equal(Number(await page.inputValue("[name=FY]")), 1800);
  let asked = "";
  browser.page.once("dialog", (dialog) => (asked = dialog.message()));
  assert.deepEqual(await press(page, "#deleteButton"), { type: "msg", text: "删除成功！" });
  assert.match(asked, /确定删除/);
  await until(() => leafRows("墙面"), []);
  const rate = await leafRows("管理费");
  assert.ok(rate.length === 0 || rate[0][2] === "", `rate fee left: ${JSON.stringify(rate)}`);
});

test("quick entry stores a priced item in one step", async () => {
  const address = `auto_insert.htm?leaf=${encodeURIComponent(wallItem)}&ysmc=${encodeURIComponent(BUDGET)}` +
    `&yslb=${encodeURIComponent("预算")}&ysnf=${YEAR}&jsp=ys`;
  const main = await work();
  await main.goto(`${app.origin}/${address}`);
  const quick = await work("auto_insert.htm");
  await (await parameter(quick, "材质")).selectOption("木");
  await (await parameter(quick, "面积")).fill("5");
  assert.deepEqual(await press(quick, "#countButton"), { type: "msg", text: "增加成功： 600.00" });
  await until(() => leafRows("管理费"), [["预算", "1.00", "60.00"]]);
});
