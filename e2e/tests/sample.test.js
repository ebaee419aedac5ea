"use strict";

// The sample library on a fresh directory: `quillwork init --sample` loads it,
// the program then serves it, and the summary report of the sample budget shows
// every class of work with the rate fees and the hand-worked total.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { initSample, freshDir, openWork, startLoggedIn, stopSession } =
  require("../lib/app");

let dir;
let app;
let browser;

before(async () => {
  dir = freshDir("qw-sample-");
  const loaded = initSample(dir);
  assert.equal(loaded.status, 0, loaded.stderr);
  ({ app, browser } = await startLoggedIn({ dir, users: [["admin", "secret"]] }));
});

after(async () => {
  await stopSession({ app, browser }, dir);
});

test("the summary report of the sample budget adds up its classes and rate fees and prints", async () => {
  const page = await openWork(browser.page, app, "ys_rp.htm");
  await page.selectOption("#YSNF", "2026");
  await page.selectOption("select[name=LIST]", "样板间装修预算");
  await page.selectOption("select[name=GC1]", "装饰工程");
  const [report] = await Promise.all([browser.page.context().waitForEvent("page"), page.click("#rpAButton")]);
  await report.waitForLoadState("load");
  const rows = await report.locator("tbody tr").evaluateAll((trs) =>
    trs.map((tr) => Array.from(tr.cells).map((td) => td.textContent.replace(/\s+/g, " ").trim())));
  const amounts = Object.fromEntries(rows.map((row) => [row[1], row[2]]));
  // Direct costs 32920.00; management fee 8 % of them, tax 9 % of both.
  assert.deepEqual(amounts, {
    "地面工程": "18480.00",
    "地面铺贴": "18480.00",
    "墙面工程": "4170.00",
    "墙面涂刷": "3306.00",
    "顶面涂刷": "864.00",
    "吊顶工程": "3160.00",
    "吊顶安装": "3160.00",
    "门窗工程": "6510.00",
    "室内门安装": "6510.00",
    "其他工程": "600.00",
    "垃圾清运": "600.00",
    "费率": "5833.42",
    "管理费": "2633.60",
    "税金": "3199.82",
    "合 计": "38753.42",
  });
  assert.match(await report.locator(".sub").textContent(), /样板间装修预算/);
  await report.emulateMedia({ media: "print" });
  const pdf = await report.pdf({ format: "A4" });
  assert.equal(pdf.subarray(0, 4).toString(), "%PDF");
  await report.close();
});

test("a second load into the served directory's databases is refused", async () => {
  await app.stop();
  app = null;
  const again = initSample(dir);
  assert.equal(again.status, 1);
  assert.match(again.stderr, /nothing was changed/);
});
