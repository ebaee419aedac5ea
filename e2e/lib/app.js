// Helpers for the browser tests: a Quillwork process on a fresh working directory,
// a headless Chromium with a fresh profile, and the few page steps most tests share.
//
//   const { startApp, openBrowser, login, frame, alertOf } = require("../lib/app");
//   const app = await startApp({ users: [["admin", "secret"]] });  // adduser before start
//   const browser = await openBrowser();          // confirm() dialogs are accepted
//   await browser.page.goto(app.url);              // index.htm?token=...
//   await login(browser.page, "admin", "secret");  // now on frame.htm
//   const mid = await frame(browser.page, "mid", "passwd.htm");
//   ... await alertOf(mid) ...                      // { type: "msg" | "err", text }
//   await browser.close();
//   await app.stop();
//
// Pages over prepared quota definitions: makeQuotaFixture(dir) before startApp({ dir })
// (see bench/make_quota_fixture.cpp; { budget: true } adds a wall item, a hand-entry
// item and a rate fee, { workloads: true } also workload items and a rate fee that
// divides by a workload); openWork(page, app, "djjc.htm") shows a page in the work frame.
// startApp({ window: true }) starts the program with its window, whose browser is a
// stand-in that only notes the one-time launch address it was given: the result's
// launchUrl, for a test browser to open. runSql(dir, "YS.FDB", [sql, ...]) changes a
// database of a stopped program (start it with options.dir to keep the directory).
//
// The program is $QUILLWORK_BIN (default: build/quillwork of the checkout). Set
// QUILLWORK_KEEP=1 to keep the working directories for a look after a failure.
"use strict";

const { spawn, spawnSync } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");

const BIN = process.env.QUILLWORK_BIN || path.resolve(__dirname, "../../build/quillwork");
const QUOTA_FIXTURE = path.join(path.dirname(BIN), "make_quota_fixture");
const CHROMIUM = process.env.QUILLWORK_CHROMIUM || "/usr/bin/chromium";
const START_TIMEOUT_MS = 60000;
const STOP_TIMEOUT_MS = 10000;
const ADDRESS_LINE = /http:\/\/127\.0\.0\.1:(\d+)\/index\.htm\?token=([0-9A-Za-z_-]+)/;
const LAUNCH_ARGUMENT = /--app=(\S+)/;

function freshDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

function removeDir(dir) {
  if (!process.env.QUILLWORK_KEEP) fs.rmSync(dir, { recursive: true, force: true });
}

// Adds a user with `quillwork adduser NAME` (password on standard input) while no
// server holds the databases of dir.
function addUser(dir, name, password) {
  const result = spawnSync(BIN, ["adduser", name, "--dir", dir], { input: password + "\n", encoding: "utf8" });
  if (result.status !== 0) {
    throw new Error(`adduser ${name} failed (${result.status}): ${result.stderr}`);
  }
}

// Loads the sample library with `quillwork init --sample` into dir (while no
// server holds its databases). Returns { status, stdout, stderr }.
function initSample(dir) {
  return spawnSync(BIN, ["init", "--sample", "--dir", dir], { encoding: "utf8" });
}

// Writes the prepared quota definitions into the databases of dir (while no server
// holds them). Returns { code: the floor definition's code, wallItem: the code of
// the budget fixture's wall item (with { budget: true } or { workloads: true }),
// areaItem: the code of its area workload (with { workloads: true }) }.
function makeQuotaFixture(dir, options = {}) {
  const args = options.workloads ? [dir, "--workloads"] : options.budget ? [dir, "--budget"] : [dir];
  const result = spawnSync(QUOTA_FIXTURE, args, { encoding: "utf8" });
  if (result.status !== 0) throw new Error(`make_quota_fixture failed (${result.status}): ${result.stderr}`);
  const [code, wallItem, areaItem] = result.stdout.trim().split("\n");
  return { code, wallItem, areaItem };
}

// Runs SQL statements on a database of dir with the engine's own isql while no
// server holds it: a stand-in for rows stored by an older program.
function runSql(dir, file, statements) {
  const result = spawnSync("isql-fb", ["-user", "SYSDBA", "-password", "x", "-q", "-bail", path.join(dir, file)], {
    input: statements.map((sql) => `${sql};\n`).join("") + "commit;\n",
    encoding: "utf8",
  });
  if (result.status !== 0 || result.stderr) throw new Error(`isql-fb failed (${result.status}): ${result.stderr}`);
}

function waitForExit(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve(child.exitCode);
    else child.once("exit", (code) => resolve(code));
  });
}

// A folder with a stand-in "chromium" that prints its arguments (into the program's
// browser log) and waits until the program ends it.
function standInBrowser() {
  const bin = freshDir("quillwork-browser-");
  const script = path.join(bin, "chromium");
  fs.writeFileSync(script, '#!/bin/sh\nfor a in "$@"; do echo "$a"; done\nexec sleep 600\n', { mode: 0o755 });
  return bin;
}

// The launch address the stand-in browser was given, once its log shows it.
async function launchAddress(dir) {
  const deadline = Date.now() + START_TIMEOUT_MS;
  for (;;) {
    const log = path.join(dir, "browser.log");
    const match = fs.existsSync(log) ? LAUNCH_ARGUMENT.exec(fs.readFileSync(log, "utf8")) : null;
    if (match) return match[1];
    if (Date.now() > deadline) throw new Error("the window was never given an address");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Starts `quillwork --no-window` (or, with options.window, with a stand-in window) on
// a fresh working directory (or options.dir) with a known token; resolves when the
// address line has been printed.
// Returns { url, launchUrl, origin, port, token, dir, child, exited, stop }: exited
// resolves with the exit code, stop() ends the process (SIGTERM, then SIGKILL) and
// removes dir.
async function startApp(options = {}) {
  const dir = options.dir || freshDir("quillwork-e2e-");
  for (const [name, password] of options.users || []) addUser(dir, name, password);
  const token = crypto.randomBytes(16).toString("hex");
  const browserBin = options.window ? standInBrowser() : null;
  const env = browserBin ? { ...process.env, PATH: `${browserBin}:${process.env.PATH}` } : process.env;
  const child = spawn(BIN, [...(options.window ? [] : ["--no-window"]), "--token", token, "--dir", dir], {
    stdio: ["ignore", "pipe", "pipe"],
    env,
  });
  let output = "";
  const exited = waitForExit(child);
  const address = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address line within ${START_TIMEOUT_MS} ms:\n${output}`)), START_TIMEOUT_MS);
    const look = (chunk) => {
      output += chunk.toString();
      const match = ADDRESS_LINE.exec(output);
      if (match) {
        clearTimeout(timer);
        resolve(match);
      }
    };
    child.stdout.on("data", look);
    child.stderr.on("data", (chunk) => (output += chunk.toString()));
    exited.then((code) => {
      clearTimeout(timer);
      reject(new Error(`quillwork exited with ${code} before serving:\n${output}`));
    });
  });
  child.stdout.resume();
  child.stderr.resume();
  const port = Number(address[1]);
  const origin = `http://127.0.0.1:${port}`;
  const launchUrl = options.window ? await launchAddress(dir) : null;

  async function stop() {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill("SIGTERM");
      const timer = setTimeout(() => child.kill("SIGKILL"), STOP_TIMEOUT_MS);
      await exited;
      clearTimeout(timer);
    }
    if (!options.dir) removeDir(dir);
    if (browserBin) removeDir(browserBin);
  }

  return { url: address[0], launchUrl, origin, port, token: address[2], dir, child, exited, stop };
}

// Headless Chromium on a fresh profile. Returns { context, page, close }; dialogs
// (confirm before deletions) are accepted.
async function openBrowser() {
  const profile = freshDir("quillwork-chromium-");
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
  context.on("page", (page) => page.on("dialog", (dialog) => dialog.accept()));
  const page = context.pages()[0] || (await context.newPage());
  page.on("dialog", (dialog) => dialog.accept());
  async function close() {
    await context.close();
    removeDir(profile);
  }
  return { context, page, close };
}

// The frame of the given name once it shows the page with the given title.
async function frame(page, name, title) {
  const deadline = Date.now() + 10000;
  for (;;) {
    const found = page.frame({ name });
    if (found) {
      try {
        await found.waitForLoadState("load");
        if (!title || (await found.title()) === title) return found;
      } catch (error) {
        // the frame navigated while we looked; look again
      }
    }
    if (Date.now() > deadline) throw new Error(`frame ${name} never showed ${title}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Shows a page in the work frame the way a menu entry does; resolves with the frame
// once it shows the page (title: the page's own unless given).
async function openWork(page, app, address, title) {
  const mid = await frame(page, "mid");
  await mid.goto(`${app.origin}/${address}`);
  return frame(page, "mid", title || address.split("?")[0]);
}

// Logs in on the login page and waits until the frame page with the welcome page.
async function login(page, user, password) {
  await page.fill("#userName", user);
  await page.fill("#password", password);
  await Promise.all([page.waitForURL(/frame\.htm$/), page.click("#loginButton")]);
  await frame(page, "mid", "head.htm");
}

// Starts Quillwork (startApp's options), opens a browser on it and logs in
// with [user, password]: by default the first of options.users.
async function startLoggedIn(options, [user, password] = options.users[0]) {
  const app = await startApp(options);
  const browser = await openBrowser();
  await browser.page.goto(app.url);
  await login(browser.page, user, password);
  return { app, browser };
}

// Closes what startLoggedIn opened and removes dir, when given (kept with
// QUILLWORK_KEEP).
async function stopSession(session, dir) {
  await session.browser?.close();
  await session.app?.stop();
  if (dir) removeDir(dir);
}

// The newest sAlert box of a page or frame: its type ("msg" or "err") and its text.
async function alertOf(target) {
  const box = target.locator(".sAlertBox").last();
  await box.waitFor();
  const title = await box.locator(".sAlertTitle").textContent();
  const text = (await box.locator(".sAlertText").textContent()).trim();
  return { type: title === "操 作 信 息" ? "msg" : "err", text };
}

// Closes every open sAlert box of a page or frame.
async function closeAlerts(target) {
  const buttons = target.locator(".sAlertClose");
  while ((await buttons.count()) > 0) await buttons.first().click();
}

module.exports = {
  startApp,
  startLoggedIn,
  stopSession,
  addUser,
  initSample,
  runSql,
  makeQuotaFixture,
  freshDir,
  removeDir,
  openBrowser,
  frame,
  openWork,
  login,
  alertOf,
  closeAlerts,
};
