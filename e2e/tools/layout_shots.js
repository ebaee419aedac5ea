// node e2e/tools/layout_shots.js LIBDIR OUTDIR : three screenshots at 1366x768 of the
// binary in QUILLWORK_BIN: the category list, the budget register and a message box.
const path = require("path");
const fs = require("fs");
const lib = require(path.join(process.argv[2], "app.js"));
const out = process.argv[3];
(async () => {
  fs.mkdirSync(out, { recursive: true });
  const app = await lib.startApp({ users: [["admin", "secret"]] });
  const browser = await lib.openBrowser();
  const page = browser.page;
  await page.setViewportSize({ width: 1366, height: 768 });
  await page.goto(app.url);
  await lib.login(page, "admin", "secret");
  const show = async (address, title) => {
    const mid = page.frame({ name: "mid" });
    await mid.goto(new URL(address, mid.url()).href);
    const f = await lib.frame(page, "mid", title);
    await page.waitForTimeout(800);
    return f;
  };
  const lb1 = await show("lb1.htm", "lb1.htm");
  await page.screenshot({ path: path.join(out, "lb1.png") });
  await lb1.click("input[type=button], button").catch(() => {});
  await page.waitForTimeout(800);
  await page.screenshot({ path: path.join(out, "message-box.png") });
  await show("djjc.htm", "djjc.htm");
  await page.screenshot({ path: path.join(out, "djjc.png") });
  await browser.close();
  await app.stop();
})().catch((e) => { console.error(e); process.exit(1); });
