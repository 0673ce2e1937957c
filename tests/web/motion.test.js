// When the room moves and when it holds still, in headless Chromium: Esc and "Start again", a system
// that asks for less motion, points moved while the motion is paused, and the clap played again after
// every move that ends.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const web = require('./browser.js');

let url, browser;
web.siteForTests(test, (started) => ({ url, browser } = started));

const frames = (page) => page.evaluate(() => window.varnotel.framesShown());

/// Waits until the marker of `which` says the point stands at `at`.
async function waitMarker(page, which, at, what) {
  const name = which === 'source' ? 'Source' : 'Listener';
  const prefix = `${name} at pixel ${at.x}, ${at.y}:`;
  await page.waitForFunction(([w, p]) => ((document.querySelector(`.marker.${w}`) || {}).ariaLabel || '').startsWith(p),
    [which, prefix], { timeout: 5000 }).catch(() => {});
  const label = await page.$eval(`.marker.${which}`, (m) => m.ariaLabel);
  assert.ok(label && label.startsWith(prefix), `${what}: the ${which}'s marker says "${label}"`);
}

/// Asserts that no frame is drawn for a while: the motion is held.
async function assertStill(page, what) {
  await page.waitForTimeout(150);
  const before = await frames(page);
  await page.waitForTimeout(400);
  assert.equal(await frames(page), before, `${what}: frames drawn while the motion should stand still`);
}

test('Esc stops the motion and says so; "Start again" goes on where it stood, without a reload', async () => {
  const { page, errors, close } = await web.openSite(browser, url);
  await page.evaluate(() => { window.sameDocument = true; });
  const source = { x: 300, y: 150 };
  await page.evaluate((s) => { const x = document.getElementById('source-x'); x.value = s.x; x.dispatchEvent(new Event('input')); }, source);
  await waitMarker(page, 'source', { x: 300, y: 200 }, 'placed with a slider');

  await page.focus('#room');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => /Esc/.test(document.getElementById('status').textContent), null, { timeout: 5000 });
  assert.match(await page.textContent('#status'), /stopped.*Start again/i);
  const again = page.locator('#start-again');
  assert.ok(await again.isVisible(), 'no "Start again" button');
  assert.equal(await again.textContent(), 'Start again');
  // The controls say that the motion is stopped: nothing they do could take effect.
  for (const id of ['pause', 'reset', 'source-x', 'source-y', 'listener-x', 'listener-y'])
    assert.equal(await page.isDisabled(`#${id}`), true, `#${id} is not disabled while stopped`);
  await assertStill(page, 'after Esc');
  const held = await web.canvasDots(page);
  await web.assertPicture(page, { x: 300, y: 200 }, null, 'after Esc');

  const stoppedAt = await frames(page);
  await again.click();
  await page.waitForFunction((n) => window.varnotel.framesShown() > n + 10, stoppedAt, { timeout: 5000 });
  assert.equal(await page.evaluate(() => window.sameDocument), true, 'the page was reloaded');
  assert.equal(await again.isVisible(), false, '"Start again" stays after starting again');
  assert.equal(await page.textContent('#pause'), 'Pause');
  assert.equal(await page.isDisabled('#pause'), false);
  assert.match(await page.textContent('#status'), /Running/);
  // Where it stood: the source where it was put, not back at its start as after a reload.
  await waitMarker(page, 'source', { x: 300, y: 200 }, 'after "Start again"');
  await web.waitFrames(page);
  await web.assertPicture(page, { x: 300, y: 200 }, null, 'after "Start again"');

  // Esc while paused stops too, and "Start again" then runs the motion.
  await page.click('#pause');
  await page.focus('#room');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => /Esc/.test(document.getElementById('status').textContent), null, { timeout: 5000 });
  await again.click();
  const restarted = await frames(page);
  await page.waitForFunction((n) => window.varnotel.framesShown() > n + 10, restarted, { timeout: 5000 });
  assert.equal(await page.textContent('#pause'), 'Pause');
  assert.deepEqual(errors, []);
  await close();
});

test('with less motion asked for, the page opens still on the starting picture, and "Start" sets it going', async () => {
  const context = await browser.newContext({ viewport: { width: 1100, height: 900 }, reducedMotion: 'reduce' });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  await page.waitForFunction(() => window.varnotel && window.varnotel.framesShown() > 0, null, { timeout: 20000 });
  await assertStill(page, 'opened with less motion');
  assert.ok(await frames(page) <= 2, `${await frames(page)} frames drawn before anyone asked`);
  await web.nextPaint(page);
  await web.assertPicture(page, null, null, 'the still starting picture');
  const start = page.locator('#pause');
  assert.equal(await start.textContent(), 'Start');
  assert.match(await page.textContent('#status'), /less motion.*Start/);

  await start.click();
  const at = await frames(page);
  await page.waitForFunction((n) => window.varnotel.framesShown() > n + 10, at, { timeout: 5000 });
  assert.equal(await start.textContent(), 'Pause');
  assert.deepEqual(errors, []);
  await context.close();
});

test('while paused, the mouse, a finger and the keyboard move a point at once: marker, line, panels, one picture', async () => {
  const context = await browser.newContext({ viewport: { width: 1100, height: 900 }, hasTouch: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  await page.waitForFunction(() => window.varnotel && window.varnotel.framesShown() > 2, null, { timeout: 20000 });
  await page.click('#pause');
  await assertStill(page, 'paused');

  /// After a move of `which`: its marker, the spoken line and the address (which the panels keep) say
  /// where it now stands, the picture is the program's for both points `at`, and the motion stays held.
  const check = async (at, which, what) => {
    const p = at[which];
    await waitMarker(page, which, p, what);
    const words = `${which === 'source' ? 'Source' : 'listener'} at ${p.x}, ${p.y}`;
    await page.waitForFunction((w) => document.getElementById('where').textContent.includes(w), words,
      { timeout: 2000 }).catch(() => {});
    assert.ok((await page.textContent('#where')).includes(words), `${what}: the line says "${await page.textContent('#where')}"`);
    const link = `${which}=${p.x},${p.y}`;
    await page.waitForFunction((l) => location.hash.includes(l), link, { timeout: 2000 }).catch(() => {});
    assert.ok((await page.evaluate(() => location.hash)).includes(link), `${what}: the panels' link`);
    await assertStill(page, what);
    await web.assertPicture(page, at.source, at.listener, what);
  };

  const before = await frames(page);
  const from = await web.clientPoint(page, 400, 300), to = await web.clientPoint(page, 123, 456);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 4 });
  await waitMarker(page, 'source', { x: 123, y: 456 }, 'dragged while paused, button still down');
  await page.mouse.up();
  await check({ source: { x: 123, y: 456 }, listener: null }, 'source', 'dragged with the mouse');
  // One frame for each sample that moved the point or let it go, not a run of frames.
  assert.ok(await frames(page) - before <= 8, `${await frames(page) - before} frames for a drag of 6 samples`);
  // Passing over the room with no button held moves nothing and draws nothing.
  const hovered = await frames(page);
  await page.mouse.move(from.x, from.y, { steps: 5 });
  await page.waitForTimeout(200);
  assert.equal(await frames(page), hovered, 'frames drawn for a pointer passing over the paused room');

  const cdp = await context.newCDPSession(page);
  const finger = async (type, points) => {
    const touchPoints = [];
    for (const [id, p] of points.entries()) touchPoints.push({ ...(await web.clientPoint(page, p.x, p.y)), id });
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  };
  await finger('touchStart', [{ x: 500, y: 500 }]);
  await finger('touchMove', [{ x: 210, y: 150 }]);
  await page.waitForTimeout(200);
  await finger('touchEnd', []);
  await check({ source: { x: 210, y: 150 }, listener: null }, 'source', 'moved with a finger');

  await page.focus('#listener-y');
  await page.keyboard.press('PageDown');
  await check({ source: { x: 210, y: 150 }, listener: { x: 533, y: 409 } }, 'listener', 'moved with the keyboard');
  assert.equal(await page.textContent('#pause'), 'Resume');
  assert.deepEqual(errors, []);
  await context.close();
});

test('"Play again when a point is released" plays after every move that ends: room, slider and keyboard', async () => {
  const context = await browser.newContext({ viewport: { width: 1100, height: 900 } });
  // Each clap played starts one buffer source: counted here, whatever the page calls its parts.
  await context.addInitScript(() => {
    window.claps = 0;
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) { window.claps++; return start.apply(this, args); };
  });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.varnotel && window.varnotel.framesShown() > 2, null, { timeout: 20000 });
  await page.check('#lesson-replay');
  const claps = () => page.evaluate(() => window.claps);
  // The claps so far, as each step expects them.
  let heard = 0;
  const waitClaps = async (n, what) => {
    await page.waitForFunction((k) => window.claps >= k, n, { timeout: 3000 }).catch(() => {});
    assert.equal(await claps(), n, what);
    heard = n;
  };

  const a = await web.clientPoint(page, 400, 300), b = await web.clientPoint(page, 200, 100);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 3 });
  await page.mouse.up();
  await waitClaps(heard + 1, 'after a drag on the room');

  // Presses in a row are one move when each comes within the page's settle time (120 ms) of the one
  // before. A busy machine may space the test's presses further apart: the page then rightly plays
  // more than once, and the three presses are tried again.
  await page.focus('#source-x');
  await page.evaluate(() => {
    document.getElementById('source-x').addEventListener('keydown', () => window.pressedAt.push(performance.now()));
  });
  for (let attempt = 1; ; attempt++) {
    await page.evaluate(() => { window.pressedAt = []; });
    for (let k = 0; k < 3; k++) await page.keyboard.press('ArrowRight');
    const at = await page.evaluate(() => window.pressedAt);
    const inARow = at.length === 3 && at.every((t, k) => k === 0 || t - at[k - 1] < 90);
    if (inARow) {
      await waitClaps(heard + 1, 'after three arrow presses in a row, once');
      break;
    }
    assert.ok(attempt < 5, `three presses never came within 90 ms of each other: ${at}`);
    await page.waitForTimeout(500);
    heard = await claps();
  }

  const slider = await page.$eval('#listener-x', (s) => { const r = s.getBoundingClientRect(); return { x: r.left, y: r.top + r.height / 2, w: r.width }; });
  await page.mouse.move(slider.x + slider.w * 0.5, slider.y);
  await page.mouse.down();
  await page.mouse.move(slider.x + slider.w * 0.3, slider.y, { steps: 4 });
  await page.mouse.up();
  await waitClaps(heard + 1, 'after a slider dragged with the mouse');

  await page.click('#reset');
  await waitClaps(heard + 1, 'after Reset positions');
  await page.waitForTimeout(500);
  assert.equal(await claps(), heard, 'a clap with no move');
  await context.close();
});
