"use strict";

// The quota library made from nothing in the pages: an engineering tree, a
// workbook uploaded and turned into a base fee definition (a range condition,
// formula type 3), priced on the test page, cloned, a rate fee over it, its
// rules and rows browsed, a row edited and one deleted, the rows re-imported,
// exported and the export opened.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { frame, alertOf, closeAlerts, startLoggedIn, stopSession, freshDir } = require("../lib/app");

const TITLES = "材质,面积,单价,定额编号,定额单位,冬季施工,说明";
const FLOOR_SHEET = [TITLES, "木,10,100,A-10,平方米,1.1,", "木,20,150,A-20,平方米,1.1,",
  "木,30,220,A-30,平方米,1.1,", "石,10,300,B-10,平方米,1.3,石材"].join("\n") + "\n";
const NEW_SHEET = [TITLES, "木,10,110,A-10,平方米,1.1,", "木,20,160,A-20,平方米,1.1,",
  "木,30,230,A-30,平方米,1.1,", "石,10,310,B-10,平方米,1.3,", "石,20,330,B-20,平方米,1.3,"].join("\n") + "\n";
const FLOOR = "1.装饰工程|2.地面|";
const WALL = "1.装饰工程|2.墙面|";
const FEE = "1.装饰工程|2.管理费|";

let files;
let app;
let browser;
let mid;
let floorCode;

async function openPage(name) {
  await mid.goto(`${app.origin}/${name}`);
  mid = await frame(browser.page, "mid", name);
}

// The message box a button brings up, closed again.
async function press(selector) {
  await mid.click(selector);
  const shown = await alertOf(mid);
  await closeAlerts(mid);
  return shown;
}

function sheet(name, text) {
  const file = path.join(files, name);
  fs.writeFileSync(file, text);
  return file;
}

async function upload(file) {
  await mid.setInputFiles("#workbookFile", file);
  await mid.waitForFunction(() => document.getElementsByName("EFile_Path")[0].value.startsWith("uploads/"));
}

async function chooseDefinition(label) {
  await mid.selectOption("#gcDiv select[name=tableName]", { label });
}

// The visible input of a test page row, found through its hidden parameter name.
async function testField(name) {
  const hidden = mid.locator(`#pMenu input[type=hidden][value="${name}"]`);
  await hidden.waitFor({ state: "attached" });
  const k = (await hidden.getAttribute("name")).slice(2);
  return mid.locator(`#pMenu [name="IN${k}"]`);
}

async function price(label, area) {
  await openPage("de_test.htm");
  await chooseDefinition(label);
  await (await testField("材质")).selectOption("木");
  await (await testField("面积")).fill(area);
  await (await testField("房间数")).fill("1");
  await mid.click("#A1");
  await mid.locator("#deResult tr").first().waitFor();
  const rows = await mid.locator("#deResult tr").evaluateAll((all) =>
    all.map((row) => Array.from(row.cells).map((cell) => cell.textContent.replace(/\u00a0/g, " ").trim())));
  return Object.fromEntries(rows.filter((row) => row.length === 2));
}

// The values of one column of the edit grid, sorted (a saved row moves to the end).
async function gridValues(column) {
  const values = await mid.locator(`#main input[type=text][name^="V${column}_"]`).evaluateAll((inputs) =>
    inputs.map((i) => i.value));
  return values.sort();
}

before(async () => {
  files = freshDir("quillwork-e2e-sheets-");
  ({ app, browser } = await startLoggedIn({ users: [["admin", "secret"]] }));
  mid = await frame(browser.page, "mid");
  await openPage("gc.htm");
  await mid.click("#topButton");
  await mid.fill("#GCXM2", "装饰工程");
  assert.equal((await press("#addButton")).type, "msg");
  for (const name of ["地面", "墙面", "管理费"]) {
    await mid.evaluate(() => {
      const top = Array.from(document.querySelectorAll("#treeView li")).find((li) => li.getAttribute("mc") === "1.装饰工程");
      top.querySelector(".label").click();
    });
    await mid.fill("#GCXM2", name);
    assert.equal((await press("#addButton")).type, "msg", name);
  }
});

after(async () => {
  await stopSession({ app, browser }, files);
});

test("the quota menu leads to the customisation and data pages", async () => {
  await openPage("dem.htm");
  const links = await mid.locator("#quotaMenu a").evaluateAll((all) => all.map((a) => a.getAttribute("href")));
  assert.deepEqual(links, ["de_base.htm", "de_clone.htm", "de_sfee.htm", "gzl_base.htm", "gzl_clone.htm",
    "de_tree_select.htm", "de_test.htm", "de_data_select.htm", "de_pl_insert.htm", "de_input.htm"]);
});

test("an uploaded workbook becomes a base fee definition", async () => {
  await openPage("de_base.htm");
  await upload(sheet("floor.csv", FLOOR_SHEET));
  await mid.click("#nextButton");
  mid = await frame(browser.page, "mid", "de_base2.htm");
  const fields = await mid.locator("#rows_field input[name^=field_name]").evaluateAll((all) => all.map((i) => i.value));
  assert.deepEqual(fields, TITLES.split(","));

  await mid.selectOption("select[name=gc]", { label: FLOOR });
  await mid.fill("#debz", "地面铺装");
  await mid.selectOption("#in_out1", "input");
  await mid.selectOption("#enum1", "是");
  await mid.selectOption("#in_out2", "input");
  for (const n of [2, 3, 6]) await mid.selectOption(`#field_type${n}`, "num");
  await mid.selectOption("#in_out3", "output");
  // The second condition row stays blank: the third still counts.
  await mid.selectOption("#sel_tj1", "材质");
  await mid.selectOption("#sel_tj3", "面积");
  await mid.selectOption("#bool_3", "区间取值");
  await mid.selectOption("#result_field1", "面积");
  await mid.selectOption("#result_num1", "2");
  await mid.selectOption("#result_field2", "单价");
  await mid.selectOption("#result_num2", "2");
  await mid.selectOption("#parm1", "面积");
  await mid.selectOption("#source1", "input");
  await mid.fill("#parm_bu1", "步长");
  await mid.fill("#value_bu1", "5");
  await mid.selectOption("#count_result", "单价");
  await mid.selectOption("#f_sel", "3");
  await mid.fill("#f_bz", "区段步长法");
  await mid.fill("#zt1", "房间数");
  await mid.fill("#default_v1", "1");
  assert.deepEqual(await press("#finishButton"), { type: "msg", text: "定制成功，请测试结果." });
});

test("the test page prices the definition within and beyond its range", async () => {
  const within = await price(FLOOR, "15");
  assert.equal(within["定额值"], "100.00");
  const beyond = await price(FLOOR, "34");
  assert.equal(beyond["定额值"], "240.00", "220 + 5 × (34 − 30)");
  floorCode = await mid.locator("#gcDiv select[name=tableName]").inputValue();
  assert.match(floorCode, /^DJ/);
});

test("a clone prices with the formula of its reference", async () => {
  await openPage("de_clone.htm");
  await mid.selectOption("select[name=gc]", { label: WALL });
  await mid.selectOption("select[name=ck]", { label: FLOOR });
  await mid.fill("#zt1", "房间数");
  assert.equal((await press("#finishButton")).type, "msg");
  assert.equal((await price(WALL, "34"))["定额值"], "240.00");
});

test("a rate definition needs a condition in words", async () => {
  await openPage("de_sfee.htm");
  await mid.selectOption("select[name=gc]", { label: FEE });
  await mid.selectOption("select[name=ck]", { label: FLOOR });
  await mid.click("#addFeeButton");
  assert.match(await mid.inputValue("#FList"), /^DM2/);
  await mid.fill("#SQL_WHERE", "gc1='装饰工程' or 1=1");
  const refused = await press("#finishButton");
  assert.equal(refused.type, "err");
  assert.match(refused.text, /^高级条件错误/);
  await mid.fill("#SQL_WHERE", "工程一级等于[装饰工程]并且供应类别不等于[甲供]");
  await mid.fill("#zt1", "费率");
  await mid.selectOption("#gzl1", "rate");
  await mid.selectOption("#jsff1", "乘法");
  await mid.fill("#default_v1", "0.05");
  assert.deepEqual(await press("#finishButton"), { type: "msg", text: "定制成功，请测试结果." });
});

test("the rules of each definition are shown by kind", async () => {
  await openPage("de_tree_select.htm");
  await chooseDefinition(FLOOR);
  await mid.locator("#treeView table").first().waitFor();
  const rules = await mid.locator("#treeView").first().textContent();
  for (const part of ["地面铺装", "区间取值", "3 区段取值，区段外按步长递增", "房间数"]) assert.ok(rules.includes(part), part);
  await chooseDefinition(FEE);
  await mid.waitForFunction(() => document.getElementById("treeView").textContent.includes("高级条件"));
  assert.ok((await mid.locator("#treeView").first().textContent()).includes("工程一级等于[装饰工程]"));
});

test("the quota rows are queried by their list fields and exported", async () => {
  await openPage("de_data_select.htm");
  await chooseDefinition(FLOOR);
  const materials = await mid.locator("#pMenu select[name=IN1] option").evaluateAll((all) => all.map((o) => o.value));
  assert.deepEqual(materials, ["", "木", "石"]);
  await mid.selectOption("#pMenu select[name=IN1]", "木");
  await mid.click("#A1");
  mid = await frame(browser.page, "mid", "de_data_select2.htm");
  await mid.locator("#main table").first().waitFor();
  const shown = await mid.locator("#main").first().textContent();
  assert.ok(shown.includes("A-30") && !shown.includes("B-10"), shown);

  const [exported] = await Promise.all([browser.context.waitForEvent("page"), mid.click("#exportButton")]);
  await exported.waitForLoadState("load");
  const sheetText = await exported.locator("body").textContent();
  for (const part of ["定额编号", "A-10", "A-30"]) assert.ok(sheetText.includes(part), part);
  assert.ok(!sheetText.includes("B-10"));
  await exported.close();
});

test("a quota row is edited and another deleted by its key", async () => {
  await openPage("de_input.htm");
  const options = await mid.locator("#gcDiv option").allTextContents();
  assert.ok(!options.includes(WALL) && !options.includes(FEE), "only base definitions are edited");
  await chooseDefinition(FLOOR);
  await mid.locator("#main input[name=V0_1]").waitFor();
  assert.deepEqual(await gridValues(3), ["A-10", "A-20", "A-30", "B-10"]);
  assert.equal(await mid.inputValue("#main input[name=V3_1]"), "A-10");
  await mid.fill("#main input[name=V2_1]", "105");
  assert.deepEqual(await press("#main input[name=B_1]"), { type: "msg", text: "保存成功！" });
  await mid.locator("#main input[name=V0_1]").waitFor();
  assert.deepEqual(await gridValues(2), ["105", "150", "220", "300"]);
  const stone = await mid.locator("#main input[type=text][name^=V3_][value=B-10]").getAttribute("name");
  assert.deepEqual(await press(`#main input[name=D_${stone.split("_")[1]}]`), { type: "msg", text: "删除成功！" });
  assert.deepEqual(await gridValues(3), ["A-10", "A-20", "A-30"]);
  assert.equal((await price(FLOOR, "10"))["定额值"], "105.00");
});

test("re-importing replaces the rows, a faulty workbook keeps them", async () => {
  await openPage("de_pl_insert.htm");
  await chooseDefinition(FLOOR);
  await upload(sheet("bad.csv", NEW_SHEET.replace("石,20,330", "石,二十,330")));
  const refused = await press("#updateButton");
  assert.equal(refused.type, "err");
  assert.match(refused.text, /第 6 行第 2 列.*批量更新失败/);
  await upload(sheet("new.csv", NEW_SHEET));
  assert.deepEqual(await press("#updateButton"), { type: "msg", text: "批量更新，操作成功！" });

  await openPage("de_input.htm");
  await chooseDefinition(FLOOR);
  await mid.locator("#main input[name=V0_1]").waitFor();
  assert.deepEqual(await gridValues(2), ["110", "160", "230", "310", "330"]);
});

test("removing a definition takes its rules and rows", async () => {
  await openPage("de_drop.htm");
  await chooseDefinition(WALL);
  assert.deepEqual(await press("#dropButton"), { type: "msg", text: "清除成功。" });
  const left = await mid.locator("#gcDiv option").allTextContents();
  assert.deepEqual(left, ["", FLOOR, FEE]);
});
