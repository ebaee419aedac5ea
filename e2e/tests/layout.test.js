"use strict";

// Every page of the page set, opened in the work frame at 1366×768 and 1920×1080 over
// data with 100-character names (categories, tree items, a budget, a user, a quota
// definition): no document of the window may scroll sideways and no button may lie
// outside its frame. Each page is saved as a screenshot under
// e2e/test-results/layout/WIDTHxHEIGHT/ (LAYOUT_SHOTS names another folder) for a
// reviewer to look through. The pages are the .htm files of pages/, apart from the
// login page, the main frame set and the pages its frames show (checked on every
// shot as part of the window), so pages added later are checked too.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { startApp, openBrowser, login, frame, alertOf, closeAlerts } = require("../lib/app");

const BIN = process.env.QUILLWORK_BIN || path.resolve(__dirname, "../../build/quillwork");
const FIXTURE = path.join(path.dirname(BIN), "make_quota_fixture");
const PAGES = path.resolve(__dirname, "../../pages");
const SHOTS = path.resolve(process.env.LAYOUT_SHOTS || path.join(__dirname, "../test-results/layout"));
const SIZES = [
  { width: 1366, height: 768 },
  { width: 1920, height: 1080 },
];

// 100 characters each: Chinese text breaks anywhere, a long Latin word nowhere.
const LONG_CHINESE = "超长名称".repeat(24) + "结束标记";
const LONG_LATIN = "Renovation".repeat(9) + "EndOfName!";
const USER = "长用户名".repeat(25);

// The frame set's own pages: those its frames show, and those they turn into
// (the splitter replaces itself with its other state).
function shellPages() {
  const read = (name) => fs.readFileSync(path.join(PAGES, name), "utf8");
  const parts = [...read("frame.htm").matchAll(/<frame\b[^>]*\bsrc="([^"]+)"/gi)].map((match) => match[1].toLowerCase());
  for (let i = 0; i < parts.length; i++) {
    for (const match of read(parts[i]).matchAll(/location\.replace\("([^"]+\.htm)"\)/g)) {
      if (!parts.includes(match[1])) parts.push(match[1]);
    }
  }
  return new Set(["index.htm", "frame.htm", ...parts]);
}

function workPages() {
  const shell = shellPages();
  return fs.readdirSync(PAGES).filter((name) => name.endsWith(".htm") && !shell.has(name)).sort();
}

let dir;
let app;
let browser;
let mid;

async function openPage(name) {
  await mid.goto(`${app.origin}/${name}`);
  await mid.waitForLoadState("load");
}

async function press(button) {
  await mid.click(button);
  const shown = await alertOf(mid);
  await closeAlerts(mid);
  return shown;
}

// Clicks the label of the tree item whose name (after its "level." prefix) is name.
async function chooseItem(name) {
  await mid.evaluate((wanted) => {
    const items = Array.from(document.querySelectorAll("#treeView li"));
    const found = items.find((item) => item.getAttribute("mc").replace(/^\d+\./, "") === wanted);
    found.querySelector(".label").click();
  }, name);
}

// Chooses the entry with the longest text in each named list of the work page.
async function chooseLongest(names) {
  await mid.evaluate((lists) => {
    for (const name of lists) {
      const list = document.getElementsByName(name)[0];
      let best = 0;
      for (let i = 0; i < list.options.length; i++) {
        if (list.options[i].text.length > list.options[best].text.length) best = i;
      }
      list.selectedIndex = best;
    }
  }, names);
}

async function addCategories() {
  for (const page of ["lb1.htm", "lb2.htm", "lb3.htm", "lb4.htm", "cllb.htm"]) {
    await openPage(page);
    for (const name of ["住宅", LONG_CHINESE, LONG_LATIN]) {
      await mid.fill("#LB2", name);
      assert.equal((await press("#addButton")).type, "msg", `${page} ${name}`);
    }
  }
}

// Three levels of long names under a short first-level item, and a short sibling.
async function addTrees() {
  for (const page of ["gc.htm", "zt.htm", "jfdw.htm", "yfdw.htm"]) {
    await openPage(page);
    const chain = ["土建", LONG_CHINESE, LONG_LATIN];
    for (let level = 0; level < chain.length; level++) {
      if (level > 0) await chooseItem(chain[level - 1]);
      else await mid.click("#topButton");
      await mid.fill("#GCXM2", chain[level]);
      assert.equal((await press("#addButton")).type, "msg", `${page} ${chain[level]}`);
    }
    await mid.click("#topButton");
    await mid.fill("#GCXM2", "安装");
    assert.equal((await press("#addButton")).type, "msg", page);
  }
}

async function addBudget() {
  await openPage("djjc.htm");
  await mid.fill("#YSMC", LONG_CHINESE);
  await chooseLongest(["JFDW3", "YFDW3", "LB1", "LB2", "LB3", "LB4"]);
  assert.equal((await press("#saveButton")).type, "msg");
}

async function addUser() {
  await openPage("passwd.htm");
  await mid.fill("#newUserName", USER);
  await mid.fill("#newPassword", "secret");
  await mid.fill("#Password", "secret");
  assert.equal((await press("#addButton")).type, "msg");
}

// Steps after loading that show the long data the way a user would see it.
const SHOW_DATA = {
  "djjc.htm": () => mid.selectOption("select[name=LIST]", LONG_CHINESE),
  "gc.htm": () => chooseItem(LONG_LATIN),
  "jfdw.htm": () => chooseItem(LONG_LATIN),
  "de_test.htm": () => mid.selectOption("select[name=tableName]", { index: 1 }),
  "edit_xml.htm": () => mid.click("#loadTreeButton"),
};

// Faults of one document of the window: sideways scrolling of the page, and buttons
// that are shown but lie outside the frame (a button inside a box that scrolls by
// itself is reachable and passes). Frame-set documents have nothing to check.
function layoutFaults() {
  const body = document.body;
  if (!body || body.tagName !== "BODY") return [];
  const root = document.documentElement;
  const faults = [];
  if (body.scrollWidth > body.clientWidth) faults.push(`body scrolls sideways (${body.scrollWidth} > ${body.clientWidth})`);
  if (root.scrollWidth > root.clientWidth) faults.push(`page scrolls sideways (${root.scrollWidth} > ${root.clientWidth})`);
  const insideScrollBox = (element) => {
    for (let up = element.parentElement; up && up !== body; up = up.parentElement) {
      if (/(auto|scroll)/.test(getComputedStyle(up).overflowX)) return true;
    }
    return false;
  };
  const buttons = document.querySelectorAll("input[type=button], input[type=submit], input[type=reset], button");
  for (const button of buttons) {
    if (button.getClientRects().length === 0 || insideScrollBox(button)) continue;
    const box = button.getBoundingClientRect();
    if (box.left < 0 || box.right > root.clientWidth + 0.5 || box.top + window.scrollY < 0) {
      faults.push(`button ${button.id || button.name || button.value} at ${Math.round(box.left)}…${Math.round(box.right)} outside 0…${root.clientWidth}`);
    }
  }
  return faults;
}

async function windowFaults() {
  const faults = [];
  for (const each of browser.page.frames()) {
    const found = await each.evaluate(layoutFaults).catch((error) => [`not readable: ${error.message}`]);
    for (const fault of found) faults.push(`${each.name() || "window"}: ${fault}`);
  }
  return faults;
}

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), "quillwork-e2e-layout-"));
  const made = spawnSync(FIXTURE, [dir], { encoding: "utf8" });
  assert.equal(made.status, 0, made.stderr);
  app = await startApp({ dir, users: [["admin", "secret"]] });
  browser = await openBrowser();
  await browser.page.goto(app.url);
  await login(browser.page, "admin", "secret");
  mid = await frame(browser.page, "mid");
  await addCategories();
  await addTrees();
  await addBudget();
  await addUser();
});

after(async () => {
  await browser?.close();
  await app?.stop();
  if (dir && !process.env.QUILLWORK_KEEP) fs.rmSync(dir, { recursive: true, force: true });
});

test("no page scrolls sideways or hides a button, at 1366×768 and 1920×1080", async () => {
  const pages = workPages();
  assert.ok(pages.includes("passwd.htm") && pages.includes("lb1.htm") && !pages.includes("left.htm") && !pages.includes("swaphidd2.htm"), pages.join(" "));
  const faults = [];
  for (const size of SIZES) {
    await browser.page.setViewportSize(size);
    const folder = path.join(SHOTS, `${size.width}x${size.height}`);
    fs.mkdirSync(folder, { recursive: true });
    for (const name of pages) {
      await openPage(name);
      if (SHOW_DATA[name]) await SHOW_DATA[name]();
      await closeAlerts(mid);
      await browser.page.screenshot({ path: path.join(folder, name.replace(/\.htm$/, ".png")) });
      for (const fault of await windowFaults()) faults.push(`${size.width}x${size.height} ${name}: ${fault}`);
    }
  }
  assert.deepEqual(faults, []);
});
