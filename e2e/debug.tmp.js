"use strict";
const fs = require("node:fs"), os = require("node:os"), path = require("node:path");
const { startApp, makeQuotaFixture, openBrowser, login, frame, openWork } = require("./lib/app");
(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quillwork-dbg-"));
  makeQuotaFixture(dir, { budget: true });
  const app = await startApp({ dir, users: [["admin", "secret"]] });
  const browser = await openBrowser();
  const page = browser.page;
  await page.setViewportSize({ width: 1366, height: 768 });
  await page.goto(app.url);
  await login(page, "admin", "secret");
  const name = process.env.NAME || "张家";
  const reg = await openWork(page, app, "djjc.htm");
  await reg.selectOption("#YSNF", "2016"); await reg.fill("#YSMC", name); await reg.click("#saveButton");
  const inp = await openWork(page, app, "ys_input.htm");
  await inp.selectOption("#YSNF", "2016"); await inp.selectOption("select[name=LIST]", name);
  await inp.selectOption("select[name=GC1]", "装饰工程"); await inp.click("#openButton");
  await frame(page, "mid", "工程直接费增加");
  const left = await frame(page, "contents", "ys_left.htm");
  
  await left.locator("#treeDiv a", { hasText: "增加" }).first().click();
  const ins = await frame(page, "main", "ys_insert.htm");
  console.log("URL", ins.url());
  console.log(await ins.locator("#menuDiv").first().innerHTML());
  await page.screenshot({ path: `/tmp/i12p/debug.png` });
  await browser.close(); await app.stop(); fs.rmSync(dir, { recursive: true, force: true });
})().catch((e) => { console.error(e); process.exit(1); });
