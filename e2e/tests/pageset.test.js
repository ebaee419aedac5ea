"use strict";

// Contract of the page set as files: every page is UTF-8, loads the bridge script,
// is titled by its own file name (the bridge finds pages by title), and every local
// address in href or src names a file of the set (addresses match case-insensitively).
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");

const PAGES = path.resolve(__dirname, "../../pages");
const files = fs.readdirSync(PAGES);
const pages = files.filter((name) => name.endsWith(".htm"));

// Titles other than the file name: the menu, the budget menu and the parameter head
// page carry fixed titles; work-area frame sets carry Chinese captions.
const FIXED_TITLES = { "left.htm": "menu", "ysm.htm": "base.htm", "parm_head.htm": "ys_head.htm" };
const isWorkFrameSet = (name) => /_frame\.htm$/.test(name);

function read(name) {
  return fs.readFileSync(path.join(PAGES, name), "utf8");
}

function titleOf(text) {
  const match = /<title>([^<]*)<\/title>/i.exec(text);
  return match ? match[1] : null;
}

test("every page is UTF-8 and loads the bridge script", () => {
  for (const name of pages) {
    const text = read(name);
    assert.match(text, /<meta charset="?utf-8"?>/i, name);
    assert.match(text, /<script src="bridge\.js"><\/script>/, name);
  }
});

test("every page is titled by its lower-case file name, apart from the fixed exceptions", () => {
  for (const name of pages) {
    assert.equal(name, name.toLowerCase(), name);
    const title = titleOf(read(name));
    if (FIXED_TITLES[name]) assert.equal(title, FIXED_TITLES[name], name);
    else if (isWorkFrameSet(name)) assert.ok(title && !title.endsWith(".htm"), `${name}: ${title}`);
    else assert.equal(title, name);
  }
});

test("titles are unique, except the budget menu's and the parameter head page's", () => {
  const seen = new Map();
  for (const name of pages) {
    const title = titleOf(read(name));
    if (name === "ysm.htm" || name === "parm_head.htm") continue;
    assert.ok(!seen.has(title), `${name} and ${seen.get(title)} are both titled ${title}`);
    seen.set(title, name);
  }
});

test("every local href and src names a file of the page set", () => {
  const known = new Set(files.map((file) => file.toLowerCase()));
  const missing = [];
  for (const name of files.filter((file) => /\.(htm|js|css|xsl)$/.test(file))) {
    const text = read(name);
    for (const match of text.matchAll(/\b(?:href|src)\s*=\s*["']?([^"'\s>]+)/gi)) {
      const address = match[1].split(/[?#]/)[0];
      if (address === "" || /^[a-z]+:/i.test(address) || address.includes("+")) continue;
      if (!known.has(address.toLowerCase())) missing.push(`${name} -> ${address}`);
    }
  }
  assert.deepEqual(missing, []);
});
