"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { frame, alertOf, closeAlerts, startLoggedIn, stopSession } = require("../lib/app");

let app;
let browser;
let mid;

async function press(button) {
  await mid.click(button);
  const shown = await alertOf(mid);
  await closeAlerts(mid);
  return shown;
}

before(async () => {
  ({ app, browser } = await startLoggedIn({ users: [["admin", "secret"]] }));
  const menu = await frame(browser.page, "MenuFrame", "menu");
  await menu.click("text=基础数据维护");
  const base = await frame(browser.page, "mid", "base.htm");
  await base.click("text=编辑XML文件");
  mid = await frame(browser.page, "mid", "edit_xml.htm");
});

after(async () => {
  await stopSession({ app, browser });
});

test("a tree document is shown indented and stored without line breaks and tabs", async () => {
  await mid.selectOption("#treeName", "gc");
  await mid.click("#loadTreeButton");
  const shown = await mid.inputValue("#XML_TEXT");
  assert.match(shown, /^<tree/);
  assert.match(shown, /\n<\/tree>$/);

  await mid.fill("#XML_TEXT", '<tree>\n\t<node name="装饰" dm="01">\r\n\t\t<node name="木作" dm="0101"></node>\n\t</node>\n</tree>');
  assert.deepEqual(await press("#saveButton"), { type: "msg", text: "保存成功！" });
  const stored = await mid.inputValue("#XML_TEXT2");
  assert.doesNotMatch(stored, /[\n\r\t]/);
  assert.match(stored, /<node name="装饰" dm="01"><node name="木作" dm="0101"><\/node><\/node>/);
  assert.equal(await mid.inputValue("#XML_TEXT"), '<tree>\n\t<node name="装饰" dm="01">\n\t\t<node name="木作" dm="0101">\n\t\t</node>\n\t</node>\n</tree>');
});

test("malformed XML is refused before it reaches the database", async () => {
  await mid.selectOption("#treeName", "gc");
  await mid.click("#loadTreeButton");
  const before = await mid.inputValue("#XML_TEXT2");
  await mid.fill("#XML_TEXT", "<tree><node></tree>");
  assert.deepEqual(await press("#saveButton"), { type: "err", text: "XML格式不正确，请检查后再保存！" });
  await mid.click("#loadTreeButton");
  assert.equal(await mid.inputValue("#XML_TEXT2"), before);
});

test("the quota side needs a chosen definition", async () => {
  await mid.click("text=定额定义文档");
  assert.equal(await mid.locator("#gcDiv select[name=tableName]").count(), 1);
  assert.deepEqual(await press("#loadDefinitionButton"), { type: "err", text: "请先选择定额定义！" });
});

test("a document that is not a tree is refused with its reason and nothing is stored", async () => {
  await mid.click("text=预算树文档");
  await mid.selectOption("#treeName", "gc");
  await mid.click("#loadTreeButton");
  const before = await mid.inputValue("#XML_TEXT2");
  await mid.fill("#XML_TEXT", "<foo><bar/></foo>");
  const refused = await press("#saveButton");
  assert.equal(refused.type, "err");
  assert.match(refused.text, /根元素须为 tree/);
  await mid.click("#loadTreeButton");
  assert.equal(await mid.inputValue("#XML_TEXT2"), before);
});

test("markup saved into a tree reaches the tree page as text, never as markup", async () => {
  await mid.click("text=预算树文档");
  await mid.selectOption("#treeName", "gc");
  await mid.click("#loadTreeButton");
  const name = '1.<img src=x onerror="window.top.islandRan=1">';
  await mid.fill("#XML_TEXT", '<tree><node name="1.&lt;img src=x onerror=&quot;window.top.islandRan=1&quot;&gt;" dm="DM1A"></node></tree>');
  assert.deepEqual(await press("#saveButton"), { type: "msg", text: "保存成功！" });
  const menu = await frame(browser.page, "MenuFrame", "menu");
  await menu.click("text=基础数据维护");
  const base = await frame(browser.page, "mid", "base.htm");
  await base.click("text=预算工程树");
  const gc = await frame(browser.page, "mid", "gc.htm");
  await gc.locator("#treeView .label").first().waitFor();
  assert.deepEqual(await gc.locator("#treeView .label").allTextContents(), [name]);
  assert.equal(await gc.locator("img").count(), 0);
  assert.equal(await browser.page.evaluate(() => window.islandRan), undefined);
});
