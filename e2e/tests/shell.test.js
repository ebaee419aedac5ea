"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { frame, startLoggedIn, stopSession } = require("../lib/app");

let app;
let browser;

before(async () => {
  ({ app, browser } = await startLoggedIn({ users: [["admin", "secret"]] }));
});

after(async () => {
  await stopSession({ app, browser });
});

// Waits until the work frame shows the page at the given address.
async function workPageAt(address) {
  const deadline = Date.now() + 10000;
  for (;;) {
    const mid = await frame(browser.page, "mid");
    if (new URL(mid.url()).pathname === `/${address}`) return mid;
    if (Date.now() > deadline) throw new Error(`the work frame shows ${mid.url()}, not ${address}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test("every main menu entry loads its page into the work frame", async () => {
  const menu = await frame(browser.page, "MenuFrame", "menu");
  const entries = await menu.locator("#mainMenu a").allTextContents();
  assert.deepEqual(entries, [
    "造价定额维护", "定额规则查询", "定额数据查询", "工程预算管理",
    "预算费用报表", "基础数据维护", "数据备份恢复", "用户密码修改",
  ]);
  const expected = {
    造价定额维护: "dem.htm",
    定额规则查询: "de_tree_select.htm",
    定额数据查询: "de_data_select.htm",
    工程预算管理: "ysm.htm",
    预算费用报表: "ys_rp.htm",
    基础数据维护: "base.htm",
    数据备份恢复: "dbbak.htm",
    用户密码修改: "passwd.htm",
  };
  for (const entry of entries) {
    await menu.click(`text=${entry}`);
    assert.ok(expected[entry], `${entry} has a page`);
    await workPageAt(expected[entry]);
  }
});

test("the quota menu leads to the quota test page", async () => {
  const menu = await frame(browser.page, "MenuFrame", "menu");
  await menu.click("text=造价定额维护");
  const quotaMenu = await workPageAt("dem.htm");
  await quotaMenu.click("text=定制定额测试");
  const mid = await workPageAt("de_test.htm");
  await mid.waitForLoadState("load");
  assert.equal(await mid.title(), "de_test.htm");
});

test("the base data menu leads to the lists and trees", async () => {
  const menu = await frame(browser.page, "MenuFrame", "menu");
  const expected = [
    ["预算工程树", "gc.htm"], ["工作量树", "zt.htm"], ["甲方单位树", "jfdw.htm"], ["乙方单位树", "yfdw.htm"],
    ["定额整库更换", "db_change.htm"], ["类别一", "lb1.htm"], ["类别四", "lb4.htm"], ["材料类别", "cllb.htm"],
    ["编辑XML文件", "edit_xml.htm"],
  ];
  for (const [entry, address] of expected) {
    await menu.click("text=基础数据维护");
    const base = await workPageAt("base.htm");
    await base.click(`text=${entry}`);
    const mid = await workPageAt(address);
    await mid.waitForLoadState("load");
    assert.equal(await mid.title(), address, entry);
  }
});

test("the splitter hides the menu and shows it again", async () => {
  const columns = () => browser.page.evaluate(() => document.getElementById("bodySet").cols);
  const menuWidth = async () => (await browser.page.locator("frame[name=MenuFrame]").boundingBox()).width;
  assert.equal(await columns(), "216,8,*");
  assert.equal(await menuWidth(), 216);

  await (await frame(browser.page, "SwapHidd", "swaphidd.htm")).click("#splitter");
  await frame(browser.page, "SwapHidd", "swaphidd2.htm");
  assert.equal(await columns(), "0,20,*");
  assert.equal(await menuWidth(), 0);

  await (await frame(browser.page, "SwapHidd", "swaphidd2.htm")).click("#splitter");
  await frame(browser.page, "SwapHidd", "swaphidd.htm");
  assert.equal(await columns(), "216,8,*");
  assert.equal(await menuWidth(), 216);
});

test("the backup page lists ten unused slots for each database", async () => {
  const menu = await frame(browser.page, "MenuFrame", "menu");
  await menu.click("text=数据备份恢复");
  const mid = await frame(browser.page, "mid", "dbbak.htm");
  const numerals = ["一", "二", "三", "四", "五", "六", "七", "八", "九", "十"];
  const unused = numerals.map((numeral) => `备份${numeral} (未使用)`);
  for (const list of ["bfYsList", "reYsList", "bfDeList", "reDeList"]) {
    assert.deepEqual(await mid.locator(`#${list} option`).allTextContents(), unused, list);
  }
  assert.equal(await mid.locator("#bfYsList option").first().getAttribute("value"), "ys_bak1.fdb");
  assert.equal(await mid.locator("#bfDeList option").last().getAttribute("value"), "de_bak10.fdb");
});

test("the banner's back and forward buttons walk the work frame's history", async () => {
  const menu = await frame(browser.page, "MenuFrame", "menu");
  await menu.click("text=基础数据维护");
  await frame(browser.page, "mid", "base.htm");
  await menu.click("text=用户密码修改");
  await frame(browser.page, "mid", "passwd.htm");
  const banner = await frame(browser.page, "top", "top.htm");
  await banner.click("#backButton");
  await frame(browser.page, "mid", "base.htm");
  await banner.click("#forwardButton");
  await frame(browser.page, "mid", "passwd.htm");
});

test("the help button opens the help page in a new window", async () => {
  const banner = await frame(browser.page, "top", "top.htm");
  const [helpPage] = await Promise.all([browser.context.waitForEvent("page"), banner.click("#helpButton")]);
  await helpPage.waitForLoadState("load");
  assert.equal(await helpPage.title(), "help.htm");
  assert.match(await helpPage.locator("body").textContent(), /预算工作流程/);
  await helpPage.close();
});

test("a link whose value is Chinese with a blank and an '&' hands the whole value to the bridge", async () => {
  const mid = await frame(browser.page, "mid");
  await mid.goto(`${app.origin}/head.htm`);
  const name = "李家 新居&一期";
  // Links carry their values percent-encoded, as the item lists write them.
  await mid.evaluate((href) => {
    const link = document.createElement("a");
    link.id = "itemLink";
    link.href = href;
    link.textContent = name;
    document.body.appendChild(link);
  }, `head.htm?ysmc=${encodeURIComponent(name)}&leaf=0101&LIST=${encodeURIComponent(name)}`);
  await Promise.all([mid.waitForURL(/head\.htm\?ysmc=/), mid.click("#itemLink")]);
  // The item page hands its query string to the bridge (the budget-run selector
  // loads it as the current form); the session then shows the budget name.
  const shown = await mid.evaluate(() => {
    document.body.insertAdjacentHTML("beforeend", "<div id=YscsDiv></div><div id=msgDiv></div>");
    external.userBeans("", "YsFy", "getYscs", document.location.search);
    external.userBeans("", "session", "set", "");
    external.userBeans("", "session", "ysMsg", "");
    return document.getElementById("msgDiv").textContent;
  });
  assert.equal(shown, name);
});

// A window the program did not open itself may stay: it then says that
// Quillwork has ended and offers nothing to click.
test("the exit button ends the program and leaves nothing to click", async () => {
  const banner = await frame(browser.page, "top", "top.htm");
  await banner.click("#exitButton");
  const code = await Promise.race([app.exited, new Promise((resolve) => setTimeout(() => resolve("still running"), 10000))]);
  assert.equal(code, 0);
  await browser.page.locator("#ended").waitFor();
  assert.match(await browser.page.locator("body").textContent(), /Quillwork 已经结束/);
  assert.equal(browser.page.frames().length, 1);
  assert.equal(await browser.page.locator("a, input, button, select, textarea, frame, iframe").count(), 0);
});
