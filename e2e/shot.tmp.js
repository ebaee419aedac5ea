"use strict";
const fs = require("node:fs"), os = require("node:os"), path = require("node:path");
const { startApp, makeQuotaFixture, openBrowser, login, frame, openWork } = require("./lib/app");
(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quillwork-shot-"));
  makeQuotaFixture(dir, { budget: true });
  const app = await startApp({ dir, users: [["admin", "secret"]] });
  const browser = await openBrowser();
  const page = browser.page;
  await page.setViewportSize({ width: 1366, height: 768 });
  await page.goto(app.url);
  await login(page, "admin", "secret");
  const reg = await openWork(page, app, "djjc.htm");
  await reg.selectOption("#YSNF", "2016"); await reg.fill("#YSMC", "张家"); await reg.click("#saveButton");
  for (const p of (process.argv[2] || "ys_input.htm,ys_select.htm,ys_sum.htm").split(",")) {
    const f = await openWork(page, app, p);
    const wide = await f.evaluate(() => document.documentElement.scrollWidth > document.documentElement.clientWidth);
    console.log(p, "overflows sideways:", wide);
    await page.screenshot({ path: `/tmp/i12p/${p}.png` });
  }
  const inp = await openWork(page, app, "ys_input.htm");
  await inp.selectOption("#YSNF", "2016"); await inp.selectOption("select[name=LIST]", "张家");
  await inp.selectOption("select[name=GC1]", "装饰工程"); await inp.click("#openButton");
  await frame(page, "mid", "工程直接费增加");
  await frame(page, "main", "ys_head.htm");
  await new Promise((r) => setTimeout(r, 500));
  await page.screenshot({ path: `/tmp/i12p/ys_frame.png` });
  await browser.close(); await app.stop(); fs.rmSync(dir, { recursive: true, force: true });
})().catch((e) => { console.error(e); process.exit(1); });
