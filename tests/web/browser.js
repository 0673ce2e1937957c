// What the web page's tests and benchmark share: the site on a local server, headless Chromium, the
// canvas as a list of lit pixels, and the reference pictures of the headless renderer.
'use strict';

const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const assert = require('node:assert/strict');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '..', '..');
const { siteDir } = require('./site_modules.js');
const renderPath = process.env.VARNOTEL_RENDER || path.join(root, 'build', 'default', 'bin', 'varnotel-render');
const chromiumPath = process.env.VARNOTEL_CHROMIUM || '/usr/bin/chromium';

/// Frames in one cycle of the moving dots, and one to spare.
const PhaseFrames = 12;

const contentTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css',
};

/// Serves the site folder on a free local port; resolves to { url, server }.
function serveSite() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(siteDir, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(siteDir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': contentTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ url: `http://127.0.0.1:${server.address().port}/`, server }));
  });
}

/// Serves the site and starts Chromium once for a test file, before its first test, and ends both after
/// its last; `started` receives { url, browser } when they are up.
function siteForTests(test, started) {
  let server = null, browser = null;
  test.before(async () => {
    let url;
    ({ server, url } = await serveSite());
    browser = await launchChromium();
    started({ url, browser });
  });
  test.after(async () => {
    if (browser) await browser.close();
    if (server) server.close();
  });
}

/// Headless Chromium as this machine allows it: root, no GPU, no network of its own.
function launchChromium() {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

/// Pages of one browser kept between the tests of a file, idle on about:blank, by the options they were
/// opened with (the viewport apart, which a page takes again before each load). Loading the site into
/// an open page costs Chromium about a third of a new page in a new context, which starts a renderer
/// process; nothing of the site outlives its navigation, as it keeps no storage.
const idlePages = new WeakMap();

/// Options as a pool's key: the viewport left out, Playwright's defaults written out.
function poolKey(options) {
  const { viewport, ...rest } = { deviceScaleFactor: 1, isMobile: false, hasTouch: false, ...options };
  return JSON.stringify(Object.keys(rest).sort().map((k) => [k, rest[k]]));
}

/// Loads `address` in a page of `browser` with `options` (viewport, density, locale, ...; the viewport
/// 1100 x 900 unless given), one that an earlier test of the file has closed where there is one, with
/// `listeners` ({event: handler}) on it from before the load: {page, errors (console errors and
/// uncaught exceptions), close}. After close() the page is idle: off the site, the pointer out of the
/// room, no button or modifier held, its listeners gone.
async function openPage(browser, address, options = {}, listeners = {}) {
  const viewport = options.viewport || { width: 1100, height: 900 };
  const key = poolKey(options);
  if (!idlePages.has(browser)) idlePages.set(browser, new Map());
  const pool = idlePages.get(browser);
  let page = (pool.get(key) || []).pop();
  if (page) await page.setViewportSize(viewport);
  else page = await (await browser.newContext({ ...options, viewport })).newPage();
  const errors = [];
  const onConsole = (m) => { if (m.type() === 'error') errors.push(m.text()); };
  const onError = (e) => errors.push(String(e));
  page.on('console', onConsole);
  page.on('pageerror', onError);
  for (const [event, handler] of Object.entries(listeners)) page.on(event, handler);
  await page.goto(address);
  const close = async () => {
    page.off('console', onConsole);
    page.off('pageerror', onError);
    for (const [event, handler] of Object.entries(listeners)) page.off(event, handler);
    // A page a test has left with more than this one open, or closed, is not kept.
    if (page.isClosed() || page.context().pages().length !== 1) {
      await page.context().close();
      return;
    }
    await page.goto('about:blank');
    await page.mouse.move(0, 0);
    await page.mouse.up();
    for (const held of ['Shift', 'Control', 'Alt', 'Meta']) await page.keyboard.up(held);
    if (!pool.has(key)) pool.set(key, []);
    pool.get(key).push(page);
  };
  return { page, errors, close };
}

/// Opens the site in a page of `browser`, large enough for the canvas at its own size, and waits for
/// the program's first frames: {page, errors, close} as openPage gives them.
async function openSite(browser, url) {
  const opened = await openPage(browser, url);
  await opened.page.waitForFunction(() => window.varnotel && window.varnotel.framesShown() > 2, null, { timeout: 20000 });
  return opened;
}

/// Waits until the program has shown `frames` more frames and the canvas has been repainted after them.
/// Waits until the browser has drawn two more times: what the resize observers and the last frame
/// changed is on the screen and in the computed styles.
function nextPaint(page) {
  return page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

async function waitFrames(page, frames = 4) {
  const start = await page.evaluate(() => window.varnotel.framesShown());
  await page.waitForFunction((n) => window.varnotel.framesShown() >= n, start + frames, { timeout: 10000 });
  await nextPaint(page);
}

/// The canvas as the renderer's --dots lists it ("x y" lines of the lit pixels, row by row), and
/// every lit pixel whose colour is not the dots' light grey.
function canvasDots(page) {
  return page.evaluate(() => {
    const data = document.getElementById('room').getContext('2d').getImageData(0, 0, 800, 600).data;
    let text = '';
    const wrong = [];
    for (let i = 0; i < 800 * 600; i++) {
      const r = data[4 * i], g = data[4 * i + 1], b = data[4 * i + 2];
      if (r === 0 && g === 0 && b === 0) continue;
      text += `${i % 800} ${Math.floor(i / 800)}\n`;
      if ((r !== 168 || g !== 168 || b !== 168) && wrong.length < 5) wrong.push(`(${i % 800}, ${Math.floor(i / 800)}) = ${r},${g},${b}`);
    }
    return { text, wrong };
  });
}

const referenceCache = new Map();

/// The renderer's pictures of one cycle with the source and the listener at the given canvas pixels
/// (null for the default position), as --dots text, one for each phase.
function referencePictures(source, listener) {
  const key = JSON.stringify([source, listener]);
  if (referenceCache.has(key)) return referenceCache.get(key);
  const args = [];
  if (source) args.push('--source', `${source.x},${source.y}`);
  if (listener) args.push('--listener', `${listener.x},${listener.y}`);
  const pictures = [];
  // From frame 2 both points stand where asked; the cycle then repeats every 11 frames.
  for (let frames = 2; frames < 2 + PhaseFrames; frames++)
    pictures.push(execFileSync(renderPath, ['--frames', String(frames), '--dots', ...args], { encoding: 'utf8' }));
  referenceCache.set(key, pictures);
  return pictures;
}

/// Which of the reference pictures `text` equals, or -1; with the fewest differing pixels for a message.
function matchPhase(text, pictures) {
  const index = pictures.indexOf(text);
  if (index >= 0) return { index, closest: 0 };
  const lit = new Set(text.split('\n'));
  let closest = Infinity;
  for (const p of pictures) {
    const other = new Set(p.split('\n'));
    let differ = 0;
    for (const l of lit) if (!other.has(l)) differ++;
    for (const l of other) if (!lit.has(l)) differ++;
    closest = Math.min(closest, differ);
  }
  return { index: -1, closest };
}

/// Asserts that the canvas shows the renderer's picture of these positions (null: the default one) at
/// some phase of the dots, lit in light grey only.
async function assertPicture(page, source, listener, what) {
  const { text, wrong } = await canvasDots(page);
  assert.deepEqual(wrong, [], `${what}: lit pixels that are not light grey`);
  const match = matchPhase(text, referencePictures(source, listener));
  assert.ok(match.index >= 0,
    `${what}: source ${JSON.stringify(source)}, listener ${JSON.stringify(listener)} (null: default): ` +
    `the canvas's ${text.split('\n').length - 1} lit pixels equal no phase of the renderer's picture; ` +
    `the closest differs in ${match.closest} pixels`);
}

/// The viewport point over canvas pixel (x, y), the canvas first scrolled into view if the page had
/// scrolled it away (a click on a control below the room does): the mouse reaches only what is shown.
async function clientPoint(page, x, y) {
  const r = await page.evaluate(() => {
    const room = document.getElementById('room');
    room.scrollIntoView({ block: 'nearest' });
    const b = room.getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  return { x: r.left + ((x + 0.5) * r.width) / 800, y: r.top + ((y + 0.5) * r.height) / 600 };
}

/// Runs in a page before its first script (page.addInitScript): every callback of a timer or an
/// animation frame the page's scripts ask for is counted in window.wakeCounts, {timers, frames}.
function countCallbacks() {
  const counts = { timers: 0, frames: 0 };
  window.wakeCounts = counts;
  const wrap = (original, key) => function (callback, ...rest) {
    if (typeof callback !== 'function') return original.call(window, callback, ...rest);
    return original.call(window, function (...args) { counts[key]++; return callback.apply(this, args); }, ...rest);
  };
  window.setTimeout = wrap(window.setTimeout, 'timers');
  window.setInterval = wrap(window.setInterval, 'timers');
  window.requestAnimationFrame = wrap(window.requestAnimationFrame, 'frames');
}

/// Opens the site at `url` + `fragment` in a page of `browser` with `options` (viewport, density, locale,
/// ...) and waits for the lesson's panels: {page, errors, close} as openPage gives them.
async function openLesson(browser, url, fragment, options = {}) {
  const opened = await openPage(browser, url + fragment, options);
  await opened.page.waitForFunction(() => window.varnotel && window.varnotel.lesson && window.varnotel.lesson.placed &&
    window.varnotel.lesson.refreshed > 0, null, { timeout: 20000 });
  return opened;
}

module.exports = {
  openPage, openLesson, nextPaint, siteDir, renderPath, serveSite, siteForTests, launchChromium, openSite, waitFrames, canvasDots, referencePictures,
  matchPhase, assertPicture, clientPoint, countCallbacks,
};
