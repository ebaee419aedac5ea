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

// Last: it logs the run in.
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
