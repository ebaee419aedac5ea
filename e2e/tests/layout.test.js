"use strict";

// Every page of the page set, opened in the work frame at 1366×768 and 1920×1080 over
// data with 100-character names (categories, tree items, a budget, a user, a quota
// definition): no document of the window may scroll sideways, no button may lie
// outside its frame and no text may have less than 4.5:1 contrast. The pages are the .htm files of pages/, apart from the login
// page (checked on its own before logging in), the main frame set and the pages of
// its banner, menu and splitter (checked on every shot as part of the window), so pages added later
// are checked too. Each page, the login page and an open message box are saved as
// screenshots under e2e/test-results/layout/WIDTHxHEIGHT/ (LAYOUT_SHOTS names another
// folder) for a reviewer to look through.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { startApp, openBrowser, login, frame, alertOf, closeAlerts, stopSession, freshDir } = require("../lib/app");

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

// The frame set's own pages: those its banner, menu and splitter frames show, and
// those they turn into (the splitter replaces itself with its other state). The work
// frame's first page (the welcome page) is a work page like the others.
function shellPages() {
  const read = (name) => fs.readFileSync(path.join(PAGES, name), "utf8");
  const parts = [];
  for (const match of read("frame.htm").matchAll(/<frame\b[^>]*>/gi)) {
    const name = /\bname="([^"]*)"/i.exec(match[0]);
    const src = /\bsrc="([^"]+)"/i.exec(match[0]);
    if (src && !(name && name[1] === "mid")) parts.push(src[1].toLowerCase());
  }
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
const loginFaults = [];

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

// Faults of one document of the window: sideways scrolling of the page, buttons
// that are shown but lie outside the frame (a button inside a box that scrolls by
// itself is reachable and passes), and text with less than 4.5:1 contrast against
// its background (backgrounds with a picture or gradient are not judged). Frame-set
// documents have nothing to check.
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

  const colour = (text) => {
    const parts = /rgba?\(([^)]*)\)/.exec(text);
    if (!parts) return null;
    const values = parts[1].split(/[\s,/]+/).filter(Boolean).map(Number);
    return [values[0], values[1], values[2], values.length > 3 ? values[3] : 1];
  };
  const over = (top, under) => [0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3]));
  const backgroundOf = (element) => {
    const layers = [];
    for (let up = element; up; up = up.parentElement) {
      const style = getComputedStyle(up);
      if (style.backgroundImage !== "none") return null;
      const fill = colour(style.backgroundColor);
      if (fill && fill[3] > 0) layers.push(fill);
      if (fill && fill[3] === 1) break;
    }
    return layers.reduceRight((under, top) => over(top, under), [255, 255, 255]);
  };
  const luminance = (rgb) => {
    const linear = rgb.map((v) => (v / 255 <= 0.03928 ? v / 255 / 12.92 : Math.pow((v / 255 + 0.055) / 1.055, 2.4)));
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
  };
  const hasText = (element) =>
    /^(INPUT|SELECT|TEXTAREA|BUTTON)$/.test(element.tagName) ||
    Array.from(element.childNodes).some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim() !== "");
  const reported = new Set();
  for (const element of body.querySelectorAll("*")) {
    if (element.closest("option, script, style") || element.getClientRects().length === 0 || !hasText(element)) continue;
    if (element.type === "hidden") continue;
    const background = backgroundOf(element);
    const ink = colour(getComputedStyle(element).color);
    if (!background || !ink) continue;
    const [light, dark] = [luminance(over(ink, background)), luminance(background)].sort((a, b) => b - a);
    const ratio = (light + 0.05) / (dark + 0.05);
    const key = `${getComputedStyle(element).color} on ${background.map(Math.round).join(",")}`;
    if (ratio < 4.5 && !reported.has(key)) {
      reported.add(key);
      const text = (element.value || element.textContent).trim().slice(0, 20);
      faults.push(`text "${text}" has contrast ${ratio.toFixed(2)}:1 (${key})`);
    }
  }
  return faults;
}

async function shoot(size, name) {
  const folder = path.join(SHOTS, `${size.width}x${size.height}`);
  fs.mkdirSync(folder, { recursive: true });
  await browser.page.screenshot({ path: path.join(folder, `${name}.png`) });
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
  dir = freshDir("quillwork-e2e-layout-");
  const made = spawnSync(FIXTURE, [dir], { encoding: "utf8" });
  assert.equal(made.status, 0, made.stderr);
  app = await startApp({ dir, users: [["admin", "secret"]] });
  browser = await openBrowser();
  await browser.page.goto(app.url);
  for (const size of SIZES) {
    await browser.page.setViewportSize(size);
    await shoot(size, "index");
    for (const fault of await windowFaults()) loginFaults.push(`${size.width}x${size.height} index.htm: ${fault}`);
  }
  await login(browser.page, "admin", "secret");
  mid = await frame(browser.page, "mid");
  await addCategories();
  await addTrees();
  await addBudget();
  await addUser();
});

after(async () => {
  await stopSession({ app, browser }, dir);
});

test("no page scrolls sideways, hides a button or shows faint text, at 1366×768 and 1920×1080", async () => {
  const pages = workPages();
  assert.ok(pages.includes("passwd.htm") && pages.includes("lb1.htm") && pages.includes("head.htm") && !pages.includes("left.htm") && !pages.includes("swaphidd2.htm"), pages.join(" "));
  const faults = [...loginFaults];
  for (const size of SIZES) {
    await browser.page.setViewportSize(size);
    for (const name of pages) {
      await openPage(name);
      if (SHOW_DATA[name]) await SHOW_DATA[name]();
      await closeAlerts(mid);
      await shoot(size, name.replace(/\.htm$/, ""));
      for (const fault of await windowFaults()) faults.push(`${size.width}x${size.height} ${name}: ${fault}`);
    }
  }
  assert.deepEqual(faults, []);
});

// Where the newest message box lies on the window.
async function boxOnWindow() {
  const box = await mid.locator(".sAlertBox").last().boundingBox();
  const work = await browser.page.locator("frame[name=mid]").boundingBox();
  return { box, work };
}

// Whether a message box layer lies over the first menu entry and over the banner's
// exit button.
async function menuEntryIsCovered() {
  const covered = async (frameName, title, selector) => {
    const target = await frame(browser.page, frameName, title);
    return target.evaluate((wanted) => {
      const place = document.querySelector(wanted).getBoundingClientRect();
      return document.elementFromPoint(place.right - 3, place.bottom - 3).className === "sAlertLayer";
    }, selector);
  };
  const menu = await covered("MenuFrame", "menu", "a");
  const banner = await covered("top", "top.htm", "#exitButton");
  assert.equal(menu, banner, "the menu and the banner are covered alike");
  return menu;
}

async function openBoxes() {
  return mid.locator(".sAlertBox").count();
}

test("the message box fits its text, is centred, covers the menu and closes with Enter, Escape or its button", async () => {
  await browser.page.setViewportSize(SIZES[0]);
  await openPage("lb1.htm");
  const refuse = async () => {
    await mid.click("#deleteButton");
    assert.deepEqual(await alertOf(mid), { type: "err", text: "请先在列表中选择要删除的类别一！" });
  };

  await refuse();
  await shoot(SIZES[0], "message-box");
  const { box, work } = await boxOnWindow();
  assert.ok(box.height < 160 && box.width < 400, JSON.stringify(box));
  assert.ok(Math.abs(box.x + box.width / 2 - (work.x + work.width / 2)) < 2, JSON.stringify({ box, work }));
  assert.ok(Math.abs(box.y + box.height / 2 - (work.y + work.height / 2)) < 2, JSON.stringify({ box, work }));
  assert.equal(await menuEntryIsCovered(), true);
  const menuFrame = await browser.page.locator("frame[name=MenuFrame]").boundingBox();
  await browser.page.mouse.click(menuFrame.x + 40, menuFrame.y + 70);
  assert.equal(await mid.title(), "lb1.htm");
  await browser.page.keyboard.press("Escape");
  assert.equal(await openBoxes(), 0);
  assert.equal(await menuEntryIsCovered(), false);

  await refuse();
  await browser.page.keyboard.press("Enter");
  assert.equal(await openBoxes(), 0);

  await refuse();
  await mid.click(".sAlertClose");
  assert.equal(await openBoxes(), 0);
  assert.equal(await menuEntryIsCovered(), false);

  await mid.evaluate(() => sAlert("msg", "<br>" + "很长的说明文字。".repeat(400) + "<br><br><br><br>"));
  const long = await boxOnWindow();
  assert.ok(long.box.width <= 560 && long.box.y >= long.work.y && long.box.y + long.box.height <= long.work.y + long.work.height, JSON.stringify(long));
  await mid.click(".sAlertClose");
  assert.equal(await openBoxes(), 0);
});

test("entries too long for their list, field or tree show in full on hover", async () => {
  await browser.page.setViewportSize(SIZES[0]);
  const titleAfterHover = async (selector) => {
    await mid.hover(selector);
    return mid.getAttribute(selector, "title");
  };

  await openPage("lb1.htm");
  assert.equal(await titleAfterHover(`select[name=LB] option[value="${LONG_LATIN}"]`), LONG_LATIN);
  await mid.fill("#LB2", LONG_CHINESE);
  assert.equal(await titleAfterHover("#LB2"), LONG_CHINESE);

  await openPage("djjc.htm");
  await mid.selectOption("select[name=LIST]", LONG_CHINESE);
  assert.equal(await titleAfterHover("select[name=LB1]"), LONG_CHINESE);

  await openPage("gc.htm");
  const label = (name) => `#treeView li[mc="3.${name}"] > .label`;
  assert.equal(await titleAfterHover(label(LONG_LATIN)), `3.${LONG_LATIN}`);
});
