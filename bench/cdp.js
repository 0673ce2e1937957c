// Headless Chromium driven over the DevTools protocol on a pipe, with nothing but node: the browser's
// own behaviour, tabs hidden behind others included (a driver that keeps every page "visible" for its
// own sake, as Playwright does, would hide that), and its processes found in /proc.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');

const chromiumPath = process.env.VARNOTEL_CHROMIUM || '/usr/bin/chromium';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/// Starts headless Chromium; resolves to { send(method, params, sessionId), close(), pid }.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'varnotel-bench-'));
  const child = spawn(chromiumPath, ['--headless', '--remote-debugging-pipe', '--no-sandbox', '--disable-gpu',
    '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`, 'about:blank'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
  const ended = new Promise((resolve) => child.once('exit', resolve));
  let next = 0, buffer = '';
  const pending = new Map();
  // Messages are JSON, each ended by a NUL byte.
  child.stdio[4].on('data', (data) => {
    buffer += data;
    for (let end; (end = buffer.indexOf('\0')) >= 0; buffer = buffer.slice(end + 1)) {
      const message = JSON.parse(buffer.slice(0, end));
      const waiting = message.id !== undefined && pending.get(message.id);
      if (!waiting) continue;
      pending.delete(message.id);
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
    }
  });
  const send = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
    const message = { id: ++next, method, params };
    if (sessionId) message.sessionId = sessionId;
    pending.set(message.id, { resolve, reject, method });
    child.stdio[3].write(`${JSON.stringify(message)}\0`);
  });
  // The browser ends its own helpers when asked to close; only one that hangs is killed.
  const close = async () => {
    send('Browser.close').catch(() => {});
    if (await Promise.race([ended.then(() => true), sleep(5000)]) !== true) child.kill('SIGKILL');
    await ended;
    for (let attempt = 0; attempt < 10; attempt++) {
      try { fs.rmSync(profile, { recursive: true, force: true }); break; } catch { await sleep(300); }
    }
  };
  await send('Target.getTargets');
  return { send, close, pid: child.pid };
}

/// Opens `url` in a tab, in a window of its own unless `sameWindow`; resolves to a tab with
/// evaluate(expression) (awaiting a promise the expression gives), close() and the target's id.
async function openTab(browser, url, { width = 1100, height = 900, sameWindow = false } = {}) {
  const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank', newWindow: !sameWindow });
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
  await browser.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false }, sessionId);
  await browser.send('Page.navigate', { url }, sessionId);
  const evaluate = async (expression) => {
    const { result, exceptionDetails } = await browser.send('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true }, sessionId);
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
    return result.value;
  };
  const close = () => browser.send('Target.closeTarget', { targetId });
  return { targetId, sessionId, evaluate, close, send: (m, p) => browser.send(m, p, sessionId) };
}

/// Waits until `expression` is true in the tab, looking every 50 ms.
async function waitFor(tab, expression, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    try { if (await tab.evaluate(expression)) return; } catch { /* the page is still loading */ }
    if (Date.now() > until) throw new Error(`timed out waiting for ${expression}`);
    await sleep(50);
  }
}

/// Every process of the browser started as `pid`, with its type from its command line (the browser
/// itself has none): [{ pid, type }].
function browserProcesses(pid) {
  const parents = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(text.slice(text.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* ended meanwhile */ }
  }
  const family = new Set([pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [child, parent] of parents) if (family.has(parent) && !family.has(child)) { family.add(child); grew = true; }
  }
  return [...family].map((p) => {
    let type = 'browser';
    try {
      const match = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${p}/cmdline`, 'utf8'));
      if (match) type = match[1];
    } catch { /* ended meanwhile */ }
    return { pid: p, type };
  });
}

module.exports = { launch, openTab, waitFor, browserProcesses, sleep };
