"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const http = require("node:http");
const { startApp, openBrowser, login, frame } = require("../lib/app");

let app;

// A raw request, so that tests can send any Host header and cookie.
function request(method, path, headers = {}, body = "") {
  return new Promise((resolve, reject) => {
    const outgoing = http.request({ host: "127.0.0.1", port: app.port, method, path, headers }, (response) => {
      let text = "";
      response.setEncoding("utf8");
      response.on("data", (chunk) => (text += chunk));
      response.on("end", () => resolve({ status: response.statusCode, headers: response.headers, text }));
    });
    outgoing.on("error", reject);
    outgoing.end(body);
  });
}

const loginCall = JSON.stringify({ page: "", bean: "Login", method: "hasUsers", params: "", frames: [] });

before(async () => {
  app = await startApp({ users: [["admin", "secret"]] });
});

after(async () => {
  await app?.stop();
});

test("requests without the token are refused", async () => {
  assert.equal((await request("GET", "/index.htm")).status, 403);
  assert.equal((await request("GET", "/frame.htm")).status, 403);
  assert.equal((await request("GET", "/index.htm?token=wrong")).status, 403);
  assert.equal((await request("POST", "/bridge", { "Content-Type": "application/json" }, loginCall)).status, 403);
  assert.equal((await request("POST", "/closeWindow")).status, 403);
  assert.equal((await request("GET", "/frame.htm", { Cookie: "quillwork_token=wrong" })).status, 403);
});

test("the token in the address sets the cookie that opens the other pages", async () => {
  const first = await request("GET", `/index.htm?token=${app.token}`);
  assert.equal(first.status, 200);
  const cookie = (first.headers["set-cookie"] || []).map((line) => line.split(";")[0]).find((pair) => pair.startsWith("quillwork_token="));
  assert.equal(cookie, `quillwork_token=${app.token}`);
  const frame = await request("GET", "/frame.htm", { Cookie: cookie });
  assert.equal(frame.status, 200);
  assert.match(frame.text, /<title>frame\.htm<\/title>/);
  const call = await request("POST", "/bridge", { Cookie: cookie, "Content-Type": "application/json" }, loginCall);
  assert.equal(call.status, 200);
  assert.equal(JSON.parse(call.text).result, true);
});

test("the token header is accepted, but not from a foreign Host", async () => {
  const header = { "X-Quillwork-Token": app.token };
  assert.equal((await request("GET", "/left.htm", header)).status, 200);
  assert.equal((await request("GET", "/left.htm", { ...header, Host: "evil.example" })).status, 403);
  assert.equal((await request("GET", "/left.htm", { ...header, Host: `evil.example:${app.port}` })).status, 403);
  assert.equal((await request("GET", "/left.htm", { ...header, Host: `localhost:${app.port}` })).status, 200);
});

// It logs the run in; the tests after it run logged in.
test("until a user logs in only the login page is answered, and the frame page leads back to it", async () => {
  const first = await request("GET", `/index.htm?token=${app.token}`);
  const cookie = (first.headers["set-cookie"] || []).map((line) => line.split(";")[0]).find((pair) => pair.startsWith("quillwork_token="));
  const headers = { Cookie: cookie, "Content-Type": "application/json" };
  const callOf = (bean, method, params) => JSON.stringify({ page: "", bean, method, params, frames: [] });
  for (const [bean, method, params] of [["LB", "option", "1"], ["Login", "option", ""], ["Login", "loggedIn", ""]]) {
    const answer = JSON.parse((await request("POST", "/bridge", headers, callOf(bean, method, params))).text);
    assert.deepEqual(answer, { result: false, ops: [], login: true }, `${bean}.${method}`);
  }

  const browser = await openBrowser();
  try {
    await browser.page.goto(app.url);
    await browser.page.locator("#loginBox").waitFor();
    await browser.page.goto(`${app.origin}/frame.htm`);
    await browser.page.waitForURL(/\/index\.htm$/);
    await browser.page.locator("#loginBox").waitFor();

    await login(browser.page, "admin", "secret");
    await browser.page.goto(`${app.origin}/frame.htm`);
    await frame(browser.page, "mid", "head.htm");
    assert.match(browser.page.url(), /\/frame\.htm$/);
    const answer = JSON.parse((await request("POST", "/bridge", headers, callOf("Login", "loggedIn", ""))).text);
    assert.equal(answer.result, true);
  } finally {
    await browser.close();
  }
});

// A page served from another port of 127.0.0.1 counts as the same site, so the
// cookie travels with what it sends; only a JSON body from the program's own
// origin (or the token header) gets through.
test("posts from another local page are refused and change nothing", async () => {
  const first = await request("GET", `/index.htm?token=${app.token}`);
  const cookie = first.headers["set-cookie"][0].split(";")[0];
  const change = JSON.stringify({
    page: "", bean: "Login", method: "update", params: "",
    frames: [{ path: [0], title: "passwd.htm", forms: [["USER3", "admin"], ["newPassword3", "owned"], ["Password3", "owned"]], elements: {} }],
  });
  const probes = [
    [{ Cookie: cookie, "Content-Type": "text/plain" }, 415],
    [{ Cookie: cookie, "Content-Type": "application/x-www-form-urlencoded" }, 415],
    [{ Cookie: cookie, "Content-Type": "application/json", Origin: "http://127.0.0.1:1" }, 403],
    [{ Cookie: cookie, "Content-Type": "application/json", Origin: "null" }, 403],
  ];
  for (const [headers, status] of probes) {
    assert.equal((await request("POST", "/bridge", headers, change)).status, status, JSON.stringify(headers));
  }
  assert.equal((await request("POST", "/closeWindow", { Cookie: cookie, "Content-Type": "text/plain" }, "{}")).status, 415);
  const check = (password) =>
    JSON.stringify({ page: "", bean: "Login", method: "loginCheck", params: `admin|${password}`, frames: [] });
  const own = { Cookie: cookie, "Content-Type": "application/json", Origin: app.origin };
  assert.equal(JSON.parse((await request("POST", "/bridge", own, check("secret"))).text).result, true);
  assert.equal(JSON.parse((await request("POST", "/bridge", own, check("owned"))).text).result, false);
});

test("the window's launch code lets one browser in, once", async () => {
  const windowed = await startApp({ users: [["admin", "secret"]], window: true });
  const first = await openBrowser();
  const second = await openBrowser();
  try {
    assert.match(windowed.launchUrl, /^http:\/\/127\.0\.0\.1:\d+\/index\.htm\?launch=[0-9a-f]+$/);
    assert.equal(windowed.launchUrl.includes(windowed.token), false);
    const opened = await first.page.goto(windowed.launchUrl);
    assert.equal(opened.status(), 200);
    assert.equal(new URL(first.page.url()).search, "", "the code leaves the address at once");
    await login(first.page, "admin", "secret");
    const again = await second.page.goto(windowed.launchUrl);
    assert.equal(again.status(), 403);
  } finally {
    await first.close();
    await second.close();
    await windowed.stop();
  }
});
