"use strict";

// The reports of a priced budget, end to end: the summary report (通 表) opens in
// a new window with its rows, prints with the print style sheet, and saves as a
// workbook; the fee category report (分类表) opens as well; a report without a
// chosen budget is refused with the page's message.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { makeQuotaFixture, runSql, openWork, alertOf, closeAlerts, startLoggedIn, stopSession, freshDir } =
  require("../lib/app");

const YEAR = "2016";
const BUDGET = "李家 <新居>";

let dir;
let app;
let browser;

function itemRow(code, revision, gc2, amount, params, gc4) {
  const q = (text) => `'${text.replace(/'/g, "''")}'`;
  return "insert into b_ys_fyb (ysnf,yslb,ysmc,gcdm,yscs,gc1,gc2,gc4,gc8,gylb,yfdw3,fy,ys_fy,ys_fy2,gzlcs,tree_type) values (" +
    [q(YEAR), q("预算"), q(BUDGET), q(code), revision, q("装饰工程"), q(gc2), q(gc4), q(" "), q(" "), q("乙方三级"),
      amount, amount, amount * 2, q(params), q("base")].join(",") + ")";
}

before(async () => {
  dir = freshDir("qw-reports-");
  const { wallItem } = makeQuotaFixture(dir, { budget: true });
  runSql(dir, "YS.FDB", [
    `insert into b_djb (ysnf,ysmc) values ('${YEAR}','${BUDGET}')`,
    itemRow(wallItem, 1, "墙面", 240, "面积=2.00,高度=3", "直接费"),
    itemRow(wallItem, 2, "墙面", 60.5, "面积=0.5", "直接费"),
  ]);
  ({ app, browser } = await startLoggedIn({ dir, users: [["admin", "secret"]] }));
});

after(async () => {
  await stopSession({ app, browser }, dir);
});

async function reportPage() {
  const page = await openWork(browser.page, app, "ys_rp.htm");
  await page.selectOption("#YSNF", YEAR);
  await page.selectOption("select[name=LIST]", BUDGET);
  await page.selectOption("select[name=GC1]", "装饰工程");
  return page;
}

async function openReport(page, button) {
  const [report] = await Promise.all([browser.page.context().waitForEvent("page"), page.click(button)]);
  await report.waitForLoadState("load");
  return report;
}

test("the summary report of a priced budget opens, prints on A4 and saves as .xlsx", async () => {
  const page = await reportPage();
  const report = await openReport(page, "#rpAButton");
  assert.match(report.url(), /\/files\/1\.htm$/);
  const rows = await report.locator("tbody tr").evaluateAll((trs) =>
    trs.map((tr) => Array.from(tr.cells).map((td) => td.textContent.replace(/\s+/g, " ").trim())));
  assert.deepEqual(rows, [
    ["一", "墙面", "300.50", "", ""],
    ["", "合 计", "300.50", "", ""],
  ]);
  assert.match(await report.locator(".sub").textContent(), /李家 <新居>/);

  await report.emulateMedia({ media: "print" });
  assert.equal(await report.locator(".toolbar").isVisible(), false);
  assert.equal(await report.locator("thead").evaluate((e) => getComputedStyle(e).display), "table-header-group");
  const pdf = await report.pdf({ format: "A4" });
  assert.equal(pdf.subarray(0, 4).toString(), "%PDF");
  await report.emulateMedia({ media: "screen" });

  const [download] = await Promise.all([report.waitForEvent("download"), report.click("#xlsx")]);
  const saved = await download.path();
  const bytes = fs.readFileSync(saved);
  assert.equal(bytes.subarray(0, 2).toString(), "PK");
  assert.match(download.suggestedFilename(), /\.xlsx$/);
  await report.close();
});

test("the fee category report opens with the budget's sums", async () => {
  const page = await reportPage();
  const report = await openReport(page, "#rp2Button");
  assert.match(report.url(), /\/files\/2\.htm$/);
  const direct = report.locator("tbody tr", { hasText: /^\s*直接费/ }).first();
  assert.match(await direct.textContent(), /300\.50/);
  await report.close();
});

test("a report without a chosen class is refused with the page's message", async () => {
  const page = await reportPage();
  await page.evaluate(() => { document.getElementsByName("GC1")[0].selectedIndex = -1; });
  await page.click("#rpAButton");
  const shown = await alertOf(page);
  await closeAlerts(page);
  assert.equal(shown.type, "err");
  assert.match(shown.text, /不能有空值，请重新输入或选择/);
});
