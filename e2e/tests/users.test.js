"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { login, frame, alertOf, closeAlerts, startLoggedIn, stopSession } = require("../lib/app");

let app;
let browser;
let mid;

// The options of a list; the lists of the delete form start with an empty option.
async function optionTexts(target, name) {
  return target.locator(`select[name=${name}] option`).allTextContents();
}

async function submitAndRead(button) {
  await mid.click(button);
  const shown = await alertOf(mid);
  await closeAlerts(mid);
  return shown;
}

async function canLogIn(user, password) {
  const page = await browser.context.newPage();
  try {
    await page.goto(app.url);
    await page.locator("#loginBox").waitFor();
    await page.fill("#userName", user);
    await page.fill("#password", password);
    await page.click("#loginButton");
    const outcome = await Promise.race([
      page.waitForURL(/frame\.htm$/).then(() => true),
      page.locator(".sAlertBox").waitFor().then(() => false),
    ]);
    return outcome;
  } finally {
    await page.close();
  }
}

before(async () => {
  ({ app, browser } = await startLoggedIn({ users: [["admin", "secret"]] }));
  const menu = await frame(browser.page, "MenuFrame", "menu");
  await menu.click("text=用户密码修改");
  mid = await frame(browser.page, "mid", "passwd.htm");
});

after(async () => {
  await stopSession({ app, browser });
});

test("the password page lists the users in both lists on load", async () => {
  assert.deepEqual(await optionTexts(mid, "USER3"), ["用户名：admin"]);
  assert.deepEqual(await optionTexts(mid, "USER4"), ["", "admin"]);
});

test("adding a user shows the outcome and refreshes both lists", async () => {
  await mid.fill("#newUserName", "bob");
  await mid.fill("#newPassword", "b-1");
  await mid.fill("#Password", "b-1");
  assert.deepEqual(await submitAndRead("#addButton"), { type: "msg", text: "用户和密码增加成功！" });
  assert.deepEqual((await optionTexts(mid, "USER4")).sort(), ["", "admin", "bob"]);
  assert.equal((await optionTexts(mid, "USER3")).length, 2);
  assert.equal(await mid.inputValue("#newUserName"), "");

  await mid.fill("#newUserName", "bob");
  await mid.fill("#newPassword", "other");
  await mid.fill("#Password", "different");
  assert.deepEqual(await submitAndRead("#addButton"), { type: "err", text: "这个用户名系统已经存在，请更换用户名..." });

  await mid.fill("#newUserName", "carol");
  assert.deepEqual(await submitAndRead("#addButton"), { type: "err", text: "新密码和确认密码不相同，请重新输入..." });
  assert.deepEqual((await optionTexts(mid, "USER4")).sort(), ["", "admin", "bob"]);
});

test("the page refuses an empty user name, an empty password and a '|' before calling", async () => {
  await mid.fill("#newUserName", "");
  await mid.fill("#newPassword", "x");
  await mid.fill("#Password", "x");
  assert.deepEqual(await submitAndRead("#addButton"), { type: "err", text: "用户名不能为空，请输入用户名..." });
  await mid.fill("#newUserName", "   ");
  assert.deepEqual(await submitAndRead("#addButton"), { type: "err", text: "用户名不能为空，请输入用户名..." });
  await mid.fill("#newUserName", "dave");
  await mid.fill("#newPassword", "");
  await mid.fill("#Password", "");
  assert.deepEqual(await submitAndRead("#addButton"), { type: "err", text: "密码不能为空，请输入密码..." });
  await mid.fill("#newPassword", "a|b");
  await mid.fill("#Password", "a|b");
  assert.deepEqual(await submitAndRead("#addButton"), { type: "err", text: "用户名和密码中不能含有“|”，请重新输入..." });
  assert.deepEqual((await optionTexts(mid, "USER4")).sort(), ["", "admin", "bob"]);
});

test("changing a password checks the confirmation and takes effect at the next login", async () => {
  await mid.selectOption("select[name=USER3]", "bob");
  await mid.fill("#newPassword3", "b-2");
  await mid.fill("#Password3", "b-3");
  assert.deepEqual(await submitAndRead("#updateButton"), { type: "err", text: "新密码和确认密码不相同，请重新输入..." });
  assert.equal(await mid.inputValue("select[name=USER3]"), "bob", "the chosen user stays chosen");
  await mid.fill("#Password3", "b-2");
  assert.deepEqual(await submitAndRead("#updateButton"), { type: "msg", text: "用户和密码修改成功！" });
  assert.equal(await canLogIn("bob", "b-1"), false);
  assert.equal(await canLogIn("bob", "b-2"), true);
});

test("deleting a user removes it from the lists and from the login", async () => {
  assert.equal(await canLogIn("admin", "secret"), true, "the run is logged in as admin again, not as bob");
  await mid.selectOption("select[name=USER4]", "bob");
  assert.deepEqual(await submitAndRead("#deleteButton"), { type: "msg", text: "用户和删除修改成功！" });
  assert.deepEqual(await optionTexts(mid, "USER4"), ["", "admin"]);
  assert.deepEqual(await optionTexts(mid, "USER3"), ["用户名：admin"]);
  assert.equal(await canLogIn("bob", "b-2"), false);
  assert.equal(await canLogIn("admin", "secret"), true);
});

test("a user name is taken without blanks around it", async () => {
  await mid.fill("#newUserName", "  eve ");
  await mid.fill("#newPassword", "e-1");
  await mid.fill("#Password", "e-1");
  assert.deepEqual(await submitAndRead("#addButton"), { type: "msg", text: "用户和密码增加成功！" });
  assert.deepEqual((await optionTexts(mid, "USER4")).sort(), ["", "admin", "eve"]);
  await mid.fill("#newUserName", "eve ");
  await mid.fill("#newPassword", "e-1");
  await mid.fill("#Password", "e-1");
  assert.deepEqual(await submitAndRead("#addButton"), { type: "err", text: "这个用户名系统已经存在，请更换用户名..." });
  await mid.selectOption("select[name=USER4]", "eve");
  assert.deepEqual(await submitAndRead("#deleteButton"), { type: "msg", text: "用户和删除修改成功！" });
});

test("the account the run is logged in with cannot be deleted", async () => {
  await mid.selectOption("select[name=USER4]", "admin");
  assert.deepEqual(await submitAndRead("#deleteButton"), {
    type: "err",
    text: "不能删除当前登录的用户，请用其他用户登录后再删除...",
  });
  assert.deepEqual(await optionTexts(mid, "USER4"), ["", "admin"]);
  assert.equal(await canLogIn("admin", "secret"), true);
});
