"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { startApp, openBrowser, login, frame, alertOf, closeAlerts, stopSession } = require("../lib/app");

let app;
let browser;

before(async () => {
  app = await startApp();
  browser = await openBrowser();
});

after(async () => {
  await stopSession({ app, browser });
});

test("a fresh installation asks for the first user, then logs it in", async () => {
  const page = browser.page;
  await page.goto(app.url);
  assert.match(page.url(), /\/index\.htm/);
  assert.equal(await page.title(), "Quillwork v1.1", "the main window shows the product name and version");
  await page.locator("#firstUserBox").waitFor();
  assert.equal(await page.locator("#loginBox").isVisible(), false);

  await page.fill("#newUserName", "管理员");
  await page.fill("#newPassword", "pw-1");
  await page.fill("#Password", "pw-2");
  await page.click("#firstUserButton");
  assert.deepEqual(await alertOf(page), { type: "err", text: "新密码和确认密码不相同，请重新输入..." });
  await closeAlerts(page);

  await page.fill("#Password", "pw-1");
  await page.click("#firstUserButton");
  assert.deepEqual(await alertOf(page), { type: "msg", text: "用户和密码增加成功！" });
  await closeAlerts(page);
  assert.equal(await page.locator("#loginBox").isVisible(), true);
  assert.equal(await page.inputValue("#userName"), "管理员");

  await page.fill("#password", "PW-1");
  await page.click("#loginButton");
  assert.deepEqual(await alertOf(page), { type: "err", text: "用户名或密码错误，请重新输入！" });
  await closeAlerts(page);
  assert.match(page.url(), /\/index\.htm/);

  await login(page, "管理员", "pw-1");
  assert.match(page.url(), /\/frame\.htm$/);
  assert.equal(await page.title(), "Quillwork v1.1", "the main window shows the product name and version");
  const titles = [];
  for (const [name, title] of [["top", "top.htm"], ["MenuFrame", "menu"], ["SwapHidd", "swaphidd.htm"], ["mid", "head.htm"]]) {
    titles.push(await (await frame(page, name, title)).title());
  }
  assert.deepEqual(titles, ["top.htm", "menu", "swaphidd.htm", "head.htm"]);
  const mid = await frame(page, "mid", "head.htm");
  assert.match(await mid.locator("h1").textContent(), /系 统 开 始/);
});

test("once a user exists the login page offers only the login", async () => {
  const page = browser.page;
  await page.goto(app.url);
  await page.locator("#loginBox").waitFor();
  assert.equal(await page.locator("#firstUserBox").isVisible(), false);
});

test("the login page refuses empty fields and unknown users without leaving the page", async () => {
  const page = browser.page;
  await page.goto(app.url);
  await page.locator("#loginBox").waitFor();
  await page.click("#loginButton");
  assert.deepEqual(await alertOf(page), { type: "err", text: "请输入用户名和密码！" });
  await closeAlerts(page);
  await page.fill("#userName", "nobody");
  await page.fill("#password", "pw-1");
  await page.click("#loginButton");
  assert.deepEqual(await alertOf(page), { type: "err", text: "用户名或密码错误，请重新输入！" });
  assert.match(page.url(), /\/index\.htm/);
});
