"use strict";

// The quota test page over a prepared definition: 地面 prices 单价 by 材质 and
// the value range of 面积 (10, 20, 30 at 100, 150, 220 for 木), interpolated,
// times 1.2 in winter, times the workload 房间数 (at least 1) and divided by the
// workload 间距.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { makeQuotaFixture, openWork, alertOf, closeAlerts, startLoggedIn, stopSession, freshDir } =
  require("../lib/app");

let dir;
let code;
let app;
let browser;
let mid;

// The visible field of an input row, found through its hidden parameter name.
async function field(name) {
  const hidden = mid.locator(`#pMenu input[type=hidden][value="${name}"]`);
  const k = (await hidden.getAttribute("name")).slice(2);
  return mid.locator(`#pMenu [name="IN${k}"]`);
}

async function resultRows() {
  return mid.locator("#deResult tr").evaluateAll((rows) =>
    rows.map((row) => Array.from(row.cells).map((cell) => cell.textContent.replace(/\u00a0/g, " ").trim())));
}

before(async () => {
  dir = freshDir("quillwork-e2e-quota-");
  code = makeQuotaFixture(dir).code;
  ({ app, browser } = await startLoggedIn({ dir, users: [["admin", "secret"]] }));
  mid = await openWork(browser.page, app, "de_test.htm");
});

after(async () => {
  await stopSession({ app, browser }, dir);
});

test("computing without a chosen definition is refused by the page", async () => {
  await mid.click("#A1");
  assert.deepEqual(await alertOf(mid), { type: "err", text: "没有选择定额项，请重新选择..." });
  await closeAlerts(mid);
});

test("the definition list offers the prepared definition with its path", async () => {
  const options = await mid.locator("#gcDiv select[name=tableName] option").evaluateAll((items) =>
    items.map((item) => [item.value, item.textContent]));
  assert.deepEqual(options, [["", ""], [code, "1.装饰工程|2.地面|"]]);
});

test("choosing the definition shows its inputs, conditions and workloads", async () => {
  await mid.selectOption("#gcDiv select[name=tableName]", code);
  await mid.locator("#pMenu input[type=hidden][value=房间数]").waitFor({ state: "attached" });
  const labels = await mid.locator("#pMenu tr").evaluateAll((rows) => rows.map((row) => row.cells[0].textContent));
  assert.deepEqual(labels, ["地面", "材质", "面积", "冬季", "房间数", "间距"]);
  const materials = await (await field("材质")).locator("option").evaluateAll((items) => items.map((o) => o.value));
  assert.deepEqual(materials, ["木", "木", "木", "石", "石", "石"]);
  assert.equal(await (await field("房间数")).inputValue(), "1");
});

test("the value row shows the interpolated price times the workload", async () => {
  await (await field("材质")).selectOption("木");
  await (await field("面积")).fill("15");
  await (await field("房间数")).fill("3");
  await mid.click("#A1");
  await mid.locator("#deResult tr").first().waitFor();
  // The output field, the adjusted value, then every input in name order.
  assert.deepEqual(await resultRows(), [
    ["单价", ""],
    ["定额值", "375.00"],
    ["冬季", ""],
    ["房间数", "3"],
    ["材质", "木"],
    ["间距", "1"],
    ["面积", "15"],
  ]);
});

test("winter work and a workload below its minimum", async () => {
  await (await field("冬季")).selectOption("是");
  await (await field("房间数")).fill("0");
  await mid.click("#A1");
  const rows = await resultRows();
  assert.deepEqual(rows[1], ["定额值", "150.00"]);
  assert.equal(await mid.locator(".sAlertBox").count(), 0);
});

test("a material without rows computes zero and says why", async () => {
  await mid.evaluate(() => {
    const select = document.querySelector("#pMenu select");
    select.add(new Option("铁", "铁"));
    select.value = "铁";
  });
  await mid.click("#A1");
  assert.deepEqual(await alertOf(mid), { type: "err", text: "定额表中没有符合条件的值！查询结果是零。" });
  await closeAlerts(mid);
  assert.deepEqual((await resultRows())[1], ["定额值", "0"]);
});

test("a division by zero shows the message and no value", async () => {
  await (await field("材质")).selectOption("木");
  await (await field("间距")).fill("0");
  await mid.click("#A1");
  assert.deepEqual(await alertOf(mid), { type: "err", text: "计算错误：除数为零" });
  await closeAlerts(mid);
  assert.deepEqual((await resultRows())[1], ["定额值", ""]);
});

test("a value that is not a number is reported with its field and prices nothing", async () => {
  await (await field("间距")).fill("1");
  for (const typed of ["abc", "1.2.3", "12-5"]) {
    await (await field("面积")).fill(typed);
    await mid.click("#A1");
    assert.deepEqual(await alertOf(mid), { type: "err", text: `计算错误：输入的值不是数字：面积=${typed}` });
    await closeAlerts(mid);
    assert.deepEqual((await resultRows())[1], ["定额值", ""]);
  }
});

test("thousands separators and surrounding spaces still read as numbers", async () => {
  await (await field("冬季")).selectOption("");
  await (await field("面积")).fill(" 15 ");
  await (await field("房间数")).fill("1,000");
  await (await field("间距")).fill(" 8");
  await mid.click("#A1");
  // 125 at 面积 15, times 1,000 rooms, divided by 8.
  assert.deepEqual((await resultRows())[1], ["定额值", "15625.00"]);
  assert.equal(await mid.locator(".sAlertBox").count(), 0);
});
