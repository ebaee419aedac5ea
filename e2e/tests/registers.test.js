"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { runSql, freshDir, frame, alertOf, closeAlerts, startLoggedIn, stopSession } = require("../lib/app");

let app;
let browser;
let dir;

// Opens a page in the work frame the way its menu entry does.
async function openPage(address, title) {
  const mid = await frame(browser.page, "mid");
  await mid.goto(`${app.origin}/${address}`);
  return frame(browser.page, "mid", title);
}

async function press(mid, button) {
  await mid.click(button);
  const shown = await alertOf(mid);
  await closeAlerts(mid);
  return shown;
}

function item(name) {
  return `#treeView li[mc="${name}"]`;
}

async function choose(mid, name) {
  await mid.click(`${item(name)} > .label`);
}

async function addItem(mid, parent, name) {
  if (parent) await choose(mid, parent);
  else await mid.click("#topButton");
  await mid.fill("#GCXM2", name);
  return press(mid, "#addButton");
}

async function treeNames(mid) {
  return mid.locator("#treeView li").evaluateAll((items) => items.map((li) => li.getAttribute("mc")));
}

// Three levels, one name each, built by clicking.
async function buildUnits(list, names) {
  const mid = await openPage(`${list}.htm`, `${list}.htm`);
  let parent = "";
  for (let level = 1; level <= names.length; level++) {
    assert.deepEqual(await addItem(mid, parent, names[level - 1]), { type: "msg", text: "增加成功！" });
    parent = `${level}.${names[level - 1]}`;
  }
  return mid;
}

// The text of the chosen option of a select.
async function chosenText(mid, name) {
  return mid.locator(`select[name=${name}]`).evaluate((select) => (select.selectedIndex < 0 ? "" : select.options[select.selectedIndex].text));
}

async function addCategory(n, name) {
  const mid = await openPage(`lb${n}.htm`, `lb${n}.htm`);
  await mid.fill("#LB2", name);
  assert.equal((await press(mid, "#addButton")).type, "msg");
}

async function startAndLogin(users) {
  ({ app, browser } = await startLoggedIn({ dir, users }, ["admin", "secret"]));
}

before(async () => {
  dir = freshDir("quillwork-e2e-");
  await startAndLogin([["admin", "secret"]]);
});

after(async () => {
  await stopSession({ app, browser }, dir);
});

test("the engineering tree grows by clicking, refuses duplicates and undoes one change", async () => {
  const mid = await openPage("gc.htm", "gc.htm");
  assert.equal(await mid.locator("h1").textContent(), "工程增加（维护到九级）");
  assert.deepEqual(await treeNames(mid), []);

  assert.deepEqual(await addItem(mid, "", "土建"), { type: "msg", text: "增加成功！" });
  await choose(mid, "1.土建");
  assert.match(await mid.inputValue("#GCXM"), /^DM1[0-9A-F]{16}$/);
  assert.deepEqual(await addItem(mid, "1.土建", "墙面"), { type: "msg", text: "增加成功！" });
  assert.deepEqual(await addItem(mid, "2.墙面", "抹灰"), { type: "msg", text: "增加成功！" });
  assert.equal(await mid.locator(`#treeView li#foldheader[mc="1.土建"] > ul > li#foldheader[mc="2.墙面"] > ul > li#folditem[mc="3.抹灰"]`).count(), 1);
  await choose(mid, "3.抹灰");
  assert.match(await mid.inputValue("#GCXM"), /^DM3[0-9A-F]{16}$/);

  const duplicate = await addItem(mid, "2.墙面", "  抹灰 ");
  assert.equal(duplicate.type, "err");
  assert.deepEqual(await treeNames(mid), ["1.土建", "2.墙面", "3.抹灰"]);

  assert.deepEqual(await addItem(mid, "", "安装"), { type: "msg", text: "增加成功！" });
  assert.deepEqual(await treeNames(mid), ["1.土建", "2.墙面", "3.抹灰", "1.安装"]);
  assert.deepEqual(await press(mid, "#undoButton"), { type: "msg", text: "撤销成功！" });
  assert.deepEqual(await treeNames(mid), ["1.土建", "2.墙面", "3.抹灰"]);

  await choose(mid, "2.墙面");
  assert.deepEqual(await press(mid, "#deleteButton"), { type: "msg", text: "删除成功！" });
  assert.deepEqual(await treeNames(mid), ["1.土建"]);
  assert.deepEqual(await press(mid, "#undoButton"), { type: "msg", text: "撤销成功！" });
  assert.deepEqual(await treeNames(mid), ["1.土建", "2.墙面", "3.抹灰"]);

  // A page that still shows an item another window has deleted changes nothing.
  await choose(mid, "3.抹灰");
  const stale = await mid.inputValue("#GCXM");
  assert.equal(await mid.evaluate((code) => external.userBeans("", "gc", "del", code), stale), true);
  await mid.fill("#GCXM2", "底层");
  assert.equal((await press(mid, "#addButton")).type, "err");
  assert.deepEqual(await treeNames(mid), ["1.土建", "2.墙面"]);
  assert.deepEqual(await press(mid, "#undoButton"), { type: "msg", text: "撤销成功！" });
  assert.deepEqual(await treeNames(mid), ["1.土建", "2.墙面", "3.抹灰"]);

  // Folding hides the subtree.
  await mid.click(`${item("1.土建")} > .fold`);
  assert.equal(await mid.locator(`${item("3.抹灰")}`).isVisible(), false);
});

test("a unit tree stops at its third level and keeps names with markup as typed", async () => {
  const mid = await buildUnits("jfdw", ["甲方集团", "甲方公司", "甲方工地"]);
  assert.equal((await addItem(mid, "3.甲方工地", "四级")).type, "err");
  const odd = `O'Neil <i>x</i> & "q"`;
  assert.deepEqual(await addItem(mid, "", odd), { type: "msg", text: "增加成功！" });
  assert.deepEqual(await treeNames(mid), ["1.甲方集团", "2.甲方公司", "3.甲方工地", `1.${odd}`]);
  assert.equal(await mid.locator("#treeView i").count(), 0);
  assert.equal(await mid.locator(`#treeView li[mc="1.${odd.replace(/"/g, '\\"')}"] > .label`).textContent(), `1.${odd}`);
});

test("a budget is registered with its units and categories and found again", async () => {
  await buildUnits("yfdw", ["乙方集团", "乙方公司", "乙方班组"]);
  await addCategory(1, "住宅");
  await addCategory(4, "翻新");

  const menu = await openPage("ysm.htm", "base.htm");
  await menu.click("text=预算基础输入");
  let mid = await frame(browser.page, "mid", "djjc.htm");
  const name = `李家 "新居" <一期> & 'A'`;
  await mid.selectOption("#YSNF", "2016");
  await mid.fill("#YSMC", name);
  await mid.selectOption("select[name=JFDW3]", "甲方工地");
  await mid.selectOption("select[name=YFDW3]", "乙方班组");
  await mid.selectOption("select[name=LB1]", "住宅");
  await mid.selectOption("select[name=LB4]", "翻新");
  assert.deepEqual(await press(mid, "#saveButton"), { type: "msg", text: "保存成功！" });
  assert.deepEqual(await mid.locator("select[name=LIST] option").allTextContents(), ["", name]);
  assert.equal(await mid.inputValue("select[name=LIST]"), name);

  // The same name again as a new budget is refused.
  await mid.click("#newButton");
  await mid.fill("#YSMC", name);
  assert.deepEqual(await press(mid, "#saveButton"), { type: "err", text: "这个预算名称已经登记，请更换预算名称..." });
  assert.deepEqual(await mid.locator("select[name=LIST] option").allTextContents(), ["", name]);

  // Choosing it in the list fills the form again.
  mid = await openPage("djjc.htm", "djjc.htm");
  await mid.selectOption("#YSNF", "2016");
  await mid.selectOption("select[name=LIST]", name);
  assert.equal(await mid.inputValue("#YSMC"), name);
  assert.equal(await chosenText(mid, "JFDW3"), "甲方工地");
  assert.equal(await chosenText(mid, "YFDW3"), "乙方班组");
  assert.equal(await mid.inputValue("select[name=LB1]"), "住宅");
  assert.equal(await mid.inputValue("select[name=LB2]"), "");
  assert.equal(await mid.inputValue("select[name=LB4]"), "翻新");

  // The query page finds it with the upper unit levels filled in.
  const query = await openPage("djjc_select.htm", "djjc_select.htm");
  await query.selectOption("#YSNF", "2016");
  await query.selectOption("select[name=JFDW1]", "甲方集团");
  await query.click("#queryButton");
  const result = await frame(browser.page, "mid", "djjc_select2.htm");
  const cells = await result.locator("#main tr[id=tdt] td").allTextContents();
  assert.deepEqual(cells.map((text) => text.trim()), [
    "1", "2016", name, "甲方集团", "甲方公司", "甲方工地", "乙方集团", "乙方公司", "乙方班组", "住宅", "", "", "翻新",
  ]);

  const other = await openPage("djjc_select.htm", "djjc_select.htm");
  await other.selectOption("#YSNF", "2017");
  await other.click("#queryButton");
  const none = await frame(browser.page, "mid", "djjc_select2.htm");
  assert.equal(await none.locator("#main tr[id=tdt]").count(), 0);

  // Deleting the registration empties the list.
  mid = await openPage("djjc.htm", "djjc.htm");
  await mid.selectOption("#YSNF", "2016");
  await mid.selectOption("select[name=LIST]", name);
  assert.deepEqual(await press(mid, "#deleteButton"), { type: "msg", text: "删除成功！" });
  assert.deepEqual(await mid.locator("select[name=LIST] option").allTextContents(), [""]);
});

test("units of equal names are told apart, stored with their own ancestors and found again", async () => {
  const units = await openPage("jfdw.htm", "jfdw.htm");
  const added = { type: "msg", text: "增加成功！" };
  assert.deepEqual(await addItem(units, "", "京沪集团"), added);
  assert.deepEqual(await addItem(units, "1.京沪集团", "北京分公司"), added);
  assert.deepEqual(await addItem(units, "2.北京分公司", "工程部"), added);
  assert.deepEqual(await addItem(units, "1.京沪集团", "上海分公司"), added);
  assert.deepEqual(await addItem(units, "2.上海分公司", "工程部"), added);
  assert.deepEqual(await addItem(units, "2.上海分公司", "审计部"), added);

  let mid = await openPage("djjc.htm", "djjc.htm");
  const texts = await mid.locator("select[name=JFDW3] option").allTextContents();
  assert.deepEqual(texts.filter((text) => text.includes("工程部")).sort(), ["上海分公司 / 工程部", "北京分公司 / 工程部"].sort());
  assert.ok(texts.includes("审计部"), "a unit whose name is unique shows the name alone");
  await mid.selectOption("#YSNF", "2018");
  await mid.fill("#YSMC", "沪上工程");
  await mid.selectOption("select[name=JFDW3]", { label: "上海分公司 / 工程部" });
  assert.deepEqual(await press(mid, "#saveButton"), { type: "msg", text: "保存成功！" });

  mid = await openPage("djjc.htm", "djjc.htm");
  await mid.selectOption("#YSNF", "2018");
  await mid.selectOption("select[name=LIST]", "沪上工程");
  assert.equal(await chosenText(mid, "JFDW3"), "上海分公司 / 工程部");

  const query = await openPage("djjc_select.htm", "djjc_select.htm");
  await query.selectOption("#YSNF", "2018");
  await query.selectOption("select[name=JFDW2]", { label: "上海分公司" });
  await query.click("#queryButton");
  const result = await frame(browser.page, "mid", "djjc_select2.htm");
  const cells = (await result.locator("#main tr[id=tdt] td").allTextContents()).map((text) => text.trim());
  assert.deepEqual(cells.slice(1, 6), ["2018", "沪上工程", "京沪集团", "上海分公司", "工程部"]);
});

test("with an unreadable unit tree the register refuses to save and leaves the page's fields alone", async () => {
  let mid = await openPage("djjc.htm", "djjc.htm");
  await mid.selectOption("#YSNF", "2016");
  await mid.fill("#YSMC", "王宅");
  await mid.selectOption("select[name=YFDW3]", "乙方班组");
  assert.deepEqual(await press(mid, "#saveButton"), { type: "msg", text: "保存成功！" });

  // The program stores only readable trees; an unreadable one can only be an
  // old row, which an empty text stands for.
  assert.equal(await mid.evaluate(() => external.userBeans("djjc.htm", "SQLTools", "saveXMLys", "yfdw")), false);
  await browser.close();
  await app.stop();
  runSql(dir, "YS.FDB", ["update b_xml2 set xml_str='' where filename='yfdw'"]);
  await startAndLogin([]);
  mid = await openPage("djjc.htm", "djjc.htm");
  await mid.selectOption("#YSNF", "2016");
  await mid.fill("#YSMC", "李宅");
  assert.deepEqual(await press(mid, "#saveButton"), {
    type: "err",
    text: "甲方单位树或乙方单位树无法读取，请先检查单位树！",
  });
  await mid.selectOption("select[name=LIST]", "王宅");
  assert.equal(await mid.inputValue("#YSMC"), "李宅");
  assert.deepEqual(await mid.locator("select[name=LIST] option").allTextContents(), ["", "王宅"]);
});
