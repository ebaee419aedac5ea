// Helpers for the browser tests of a budget work area (fee items in ys_left.htm,
// workload items in gzl_left.htm): the item list, its links, the parameter rows
// of an item form and the alert a button leaves.
//
//   const items = workArea(browser.page, "gzl_left.htm");
//   const params = await items.follow("面积量", "增加", "gzl_insert.htm");
//   await (await parameter(params, "面积")).fill("10");
//   await until(() => items.leafRows("面积量"), [["预算", "1.0000", "10.0000"]]);
"use strict";

const assert = require("node:assert/strict");
const { frame, alertOf, closeAlerts } = require("./app");

function text(value) {
  return value.replace(/\u00a0/g, " ").replace(/\s+/g, " ").trim();
}

// Waits until read() gives the expected value (an item list is drawn again
// after every change); fails with the last value read.
async function until(read, expected) {
  const deadline = Date.now() + 10000;
  let last;
  for (;;) {
    try {
      last = await read();
      if (JSON.stringify(last) === JSON.stringify(expected)) return;
    } catch (error) {
      last = error.message;
    }
    if (Date.now() > deadline) assert.deepEqual(last, expected);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Clicks a button and returns the alert it left ({ type, text }), closed.
async function press(target, button) {
  await target.click(button);
  const shown = await alertOf(target);
  await closeAlerts(target);
  return shown;
}

// The visible field of a parameter row, found through its hidden parameter name.
async function parameter(page, name) {
  const hidden = page.locator(`#menuDiv input[type=hidden][value="${name}"]`);
  const k = (await hidden.getAttribute("name")).slice(2);
  return page.locator(`#menuDiv [name="IN${k}"]`);
}

// The work area whose item list has the given title, in the frames of page.
function workArea(page, listTitle) {
  const itemList = () => frame(page, "contents", listTitle);
  const work = (title) => frame(page, "main", title);

  // The rows of the item list below the leaf's heading, as cell texts.
  async function leafRows(name) {
    const rows = await (await itemList()).locator("#treeDiv tr").evaluateAll((items) =>
      items.map((row) => Array.from(row.cells).map((cell) => cell.textContent)));
    const cells = rows.map((row) => row.map(text));
    const start = cells.findIndex((row) => new RegExp(`^${name} \\(\\d+\\)$`).test(row[0] || ""));
    assert.ok(start >= 0, `no leaf ${name} in the item list`);
    const items = [];
    for (let i = start + 1; i < cells.length && /^\d+ 明细$/.test(cells[i][0]); i++) items.push(cells[i].slice(1));
    return items;
  }

  // Follows the action link ("增加", "修改", "删除") of a leaf; the page it opens.
  async function follow(leaf, action, title) {
    const list = await itemList();
    const block = list.locator("#treeDiv tr", { hasText: new RegExp(`^\\s*${leaf}\\s*\\(`) });
    await block.locator("a", { hasText: action }).first().click();
    return work(title);
  }

  return { itemList, work, leafRows, follow };
}

module.exports = { text, until, press, parameter, workArea };
