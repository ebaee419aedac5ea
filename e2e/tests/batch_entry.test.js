"use strict";

// Batch entry end to end: 预算快速录入 over the prepared class 装饰工程, whose wall
// item (墙面, priced by 材质: 木 120, 石 300) is entered in the multi-row grid,
// and whose rate fee 管理费 is 10% of the wall fees. Five rows are stored in one
// step, reopened with their stored values from the fee list, two of them changed
// and stored again; the fee list and the rate fee show each result. Then the
// workload 面积量 (factor by 材质: 木 1, 石 0) is entered in its own grid, and the
// rate fee 单方造价 (the wall fees divided by 面积量) follows it.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { makeQuotaFixture, runSql, frame, openWork, startLoggedIn, stopSession, freshDir } = require("../lib/app");
const { text, until, press } = require("../lib/items");

const YEAR = "2016";
const BUDGET = "王家 新居 A&B";

let dir;
let app;
let browser;

const work = (title) => frame(browser.page, "main", title);

// The rows of the batch item list: [label, booked amount].
async function autoList() {
  const list = await frame(browser.page, "contents", "auto_left.htm");
  const rows = await list.locator("#treeDiv tr").evaluateAll((items) =>
    items.map((row) => Array.from(row.cells).map((cell) => cell.textContent)));
  return rows.map((row) => row.map(text)).filter((row) => row.length === 2);
}

// The booked amount of the item of the batch item list whose label ends with name.
async function booked(name) {
  const row = (await autoList()).find((item) => item[0].endsWith(`|2.${name}|`));
  assert.ok(row, `no item ${name} in the batch list`);
  return row[1];
}

// The stored fees of a leaf of the fee list (ys_left.htm), one per revision.
async function leafFees(name) {
  const list = await frame(browser.page, "contents", "ys_left.htm");
  const rows = (await list.locator("#treeDiv tr").evaluateAll((items) =>
    items.map((row) => Array.from(row.cells).map((cell) => cell.textContent)))).map((row) => row.map(text));
  const start = rows.findIndex((row) => new RegExp(`^${name} \\(\\d+\\)$`).test(row[0] || ""));
  assert.ok(start >= 0, `no leaf ${name} in the fee list`);
  const fees = [];
  for (let i = start + 1; i < rows.length && /^\d+ 明细$/.test(rows[i][0]); i++) fees.push(rows[i][3]);
  return fees;
}

async function openFeeList() {
  const choose = await openWork(browser.page, app, "ys_input.htm");
  await choose.selectOption("#YSNF", YEAR);
  await choose.selectOption("select[name=LIST]", BUDGET);
  await choose.selectOption("select[name=GC1]", "装饰工程");
  await choose.click("#openButton");
  await frame(browser.page, "mid", "工程直接费增加");
}

// Fills row r of the grid: for blank rows also 材质; then price and quantity.
async function fillRow(grid, r, { material, price, quantity }) {
  if (material !== undefined) await grid.fill(`[name=A${r}B0]`, material);
  if (price !== undefined) await grid.fill(`[name=A${r}B1_DJ]`, price);
  if (quantity !== undefined) await grid.fill(`[name=A${r}B2_GZL]`, quantity);
}

before(async () => {
  dir = freshDir("quillwork-e2e-batch-");
  const { wallItem, areaItem } = makeQuotaFixture(dir, { workloads: true });
  runSql(dir, "DE.FDB", [`update b_xml set menu_type='multi' where gcdm in ('${wallItem}', '${areaItem}')`]);
  ({ app, browser } = await startLoggedIn({ dir, users: [["admin", "secret"]] }));

  const menu = await openWork(browser.page, app, "ysm.htm", "base.htm");
  await menu.click("text=预算基础输入");
  const register = await frame(browser.page, "mid", "djjc.htm");
  await register.selectOption("#YSNF", YEAR);
  await register.fill("#YSMC", BUDGET);
  assert.deepEqual(await press(register, "#saveButton"), { type: "msg", text: "保存成功！" });
});

after(async () => {
  await stopSession({ app, browser }, dir);
});

test("the batch work area lists the items of the class without the rate fee", async () => {
  const menu = await openWork(browser.page, app, "ysm.htm", "base.htm");
  await menu.click("text=预算快速录入");
  const input = await frame(browser.page, "mid", "auto_input.htm");
  await input.selectOption("#YSNF", YEAR);
  await input.selectOption("select[name=LIST]", BUDGET);
  await input.selectOption("select[name=GC1]", "装饰工程");
  await input.click("#openButton");
  await frame(browser.page, "mid", "预算快速录入");
  // Workload categories first, then the engineering items.
  await until(async () => (await autoList()).map((row) => row[0].replace(/^\(\d+\) +/, "")),
    ["1.装饰工程|2.面积量|", "1.装饰工程|2.房间数|", "1.装饰工程|2.地面|", "1.装饰工程|2.墙面|", "1.装饰工程|2.其他|"]);
  assert.deepEqual((await autoList()).map((row) => row[1]), ["0", "0", "0", "0", "0"]);
  await work("auto_head.htm");
});

test("five rows of the grid are stored in one step, a refused row stores none", async () => {
  const list = await frame(browser.page, "contents", "auto_left.htm");
  await list.locator("#treeDiv a", { hasText: "墙面" }).click();
  const grid = await work("multirow_insert.htm");
  // The two quota rows, then ten blank rows.
  assert.equal(await grid.inputValue("[name=A1B0]"), "木");
  assert.equal(Number(await grid.inputValue("[name=A1B1_DJ]")), 120);
  assert.equal(await grid.inputValue("[name=A2B0]"), "石");
  assert.equal(await grid.locator("[name=A12B2_GZL]").count(), 1);
  assert.equal(await grid.locator("[name=A13B2_GZL]").count(), 0);

  assert.deepEqual(await press(grid, "#storeButton"), { type: "err", text: "请至少在一行中填写数量！" });
  await fillRow(grid, 1, { quantity: "2" });
  await fillRow(grid, 2, { quantity: "1" });
  await fillRow(grid, 3, { material: "砖", price: "50", quantity: "3" });
  await fillRow(grid, 4, { material: "瓷<b>", price: "0", quantity: "1" });
  await fillRow(grid, 5, { material: "漆", price: "20", quantity: "10" });
  await fillRow(grid, 6, { material: "钢", price: "abc", quantity: "1" });
  assert.deepEqual(await press(grid, "#storeButton"), { type: "err", text: "第 6 行的单价必须是数字：abc" });
  await fillRow(grid, 6, { material: "", price: "", quantity: "" });
  // The program refuses the row priced 0 and stores nothing of the batch.
  assert.deepEqual(await press(grid, "#storeButton"),
    { type: "err", text: "以下各行未能保存，整批都没有保存：第 4 行（瓷<b>）：零费用 !" });
  assert.equal(await booked("墙面"), "0");

  await fillRow(grid, 4, { price: "80" });
  assert.deepEqual(await press(grid, "#storeButton"), { type: "msg", text: "增加成功： 200.00" });
  // 240 + 300 + 150 + 80 + 200
  await until(() => booked("墙面"), "970.00");
  // The grid is drawn again without the quantities.
  assert.equal(await (await work("multirow_insert.htm")).inputValue("[name=A1B2_GZL]"), "");

  await openFeeList();
  await until(() => leafFees("墙面"), ["240.00", "300.00", "150.00", "80.00", "200.00"]);
  assert.deepEqual(await leafFees("管理费"), ["97.00"]);
});

test("the stored rows reopen in the grid, and two changed rows replace them", async () => {
  const list = await frame(browser.page, "contents", "ys_left.htm");
  const block = list.locator("#treeDiv tr", { hasText: /^\s*墙面\s*\(/ });
  await block.locator("a", { hasText: "批量修改" }).click();
  const grid = await work("multirow_insert2.htm");
  const stored = [];
  for (let r = 1; r <= 5; r++) {
    stored.push([await grid.inputValue(`[name=A${r}B0]`), Number(await grid.inputValue(`[name=A${r}B1_DJ]`)),
      Number(await grid.inputValue(`[name=A${r}B2_GZL]`))]);
  }
  assert.deepEqual(stored, [["木", 120, 2], ["石", 300, 1], ["砖", 50, 3], ["瓷<b>", 80, 1], ["漆", 20, 10]]);
  // The quota rows follow the stored ones.
  assert.equal(await grid.inputValue("[name=A6B0]"), "木");

  await fillRow(grid, 1, { quantity: "4" });
  await fillRow(grid, 3, { price: "60" });
  assert.deepEqual(await press(grid, "#storeButton"), { type: "msg", text: "增加成功： 200.00" });
  // 480 + 300 + 180 + 80 + 200
  await until(() => leafFees("墙面"), ["480.00", "300.00", "180.00", "80.00", "200.00"]);
  assert.deepEqual(await leafFees("管理费"), ["124.00"]);
  // The grid shows the stored rows again, changed.
  const again = await work("multirow_insert2.htm");
  await until(async () => Number(await again.inputValue("[name=A1B2_GZL]")), 4);
});

test("a grid of workload rows is stored whole, and the rate fee that divides by it follows", async () => {
  const menu = await openWork(browser.page, app, "ysm.htm", "base.htm");
  await menu.click("text=预算快速录入");
  const input = await frame(browser.page, "mid", "auto_input.htm");
  await input.selectOption("#YSNF", YEAR);
  await input.selectOption("select[name=LIST]", BUDGET);
  await input.selectOption("select[name=GC1]", "装饰工程");
  await input.click("#openButton");
  await frame(browser.page, "mid", "预算快速录入");
  const list = await frame(browser.page, "contents", "auto_left.htm");
  await list.locator("#treeDiv a", { hasText: "面积量" }).click();
  const grid = await work("multirow_insert.htm");
  // The factor table's two rows: 木 1, 石 0.
  assert.equal(await grid.inputValue("[name=A1B0]"), "木");
  assert.equal(await grid.inputValue("[name=A2B0]"), "石");
  await fillRow(grid, 1, { quantity: "30" });
  await fillRow(grid, 2, { quantity: "5" });
  await fillRow(grid, 3, { material: "砖", price: "2", quantity: "4" });
  // 石 has the factor 0: the row is refused and nothing of the batch is stored.
  assert.deepEqual(await press(grid, "#storeButton"),
    { type: "err", text: "以下各行未能保存，整批都没有保存：第 2 行（石）：零工作量 !" });
  assert.equal(await booked("面积量"), "0");

  await fillRow(grid, 2, { price: "2" });
  assert.deepEqual(await press(grid, "#storeButton"), { type: "msg", text: "增加成功： 8.0000" });
  // 30 + 10 + 8
  await until(() => booked("面积量"), "48.0000");

  // 单方造价 divides the wall fees (1240) by the first stored 面积量 (30).
  await openFeeList();
  await until(() => leafFees("单方造价"), ["41.33"]);
  assert.deepEqual(await leafFees("管理费"), ["124.00"]);
});
