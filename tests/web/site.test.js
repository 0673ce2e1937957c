// End to end in headless Chromium: the page loads cleanly, its canvas shows the headless renderer's
// picture pixel for pixel, and the mouse, touch and keys have the desktop program's meanings.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const web = require('./browser.js');

let url, browser;
web.siteForTests(test, (started) => ({ url, browser } = started));

async function dragMouse(page, from, to, button) {
  const a = await web.clientPoint(page, from.x, from.y);
  const b = await web.clientPoint(page, to.x, to.y);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down({ button });
  await page.mouse.move(b.x, b.y, { steps: 5 });
  await web.waitFrames(page);
}

/// Touches through the DevTools protocol, as a touch screen sends them; points in canvas pixels.
async function touch(page, cdp, type, points) {
  const touchPoints = [];
  for (const [i, p] of points.entries()) {
    const c = await web.clientPoint(page, p.x, p.y);
    touchPoints.push({ x: c.x, y: c.y, id: i });
  }
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
}

test('the page loads with no console error and shows the default positions', async () => {
  const { page, errors, close } = await web.openSite(browser, url);
  await web.waitFrames(page);
  await web.assertPicture(page, null, null, 'after loading');
  assert.match(await page.title(), /VARNOTEL/);
  assert.deepEqual(errors, []);
  await close();
});

test('a left drag moves the source; releasing it leaves the source there', async () => {
  const { page, errors, close } = await web.openSite(browser, url);
  const to = { x: 123, y: 456 };
  await dragMouse(page, { x: 400, y: 300 }, to, 'left');
  await web.assertPicture(page, to, null, 'left button held');
  await page.mouse.up({ button: 'left' });
  await web.waitFrames(page);
  await web.assertPicture(page, to, null, 'left button released');
  assert.deepEqual(errors, []);
  await close();
});

test('the right button and Shift move the listener, and a click in the leftmost column resets both', async () => {
  const { page, errors, close } = await web.openSite(browser, url);
  const source = { x: 650, y: 120 };
  await dragMouse(page, { x: 300, y: 300 }, source, 'left');
  await page.mouse.up({ button: 'left' });
  const listener = { x: 88, y: 520 };
  await dragMouse(page, { x: 500, y: 300 }, listener, 'right');
  await web.assertPicture(page, source, listener, 'right button held');
  await page.mouse.up({ button: 'right' });

  // Shift with no button: the listener follows the pointer.
  const shifted = { x: 700, y: 40 };
  const p = await web.clientPoint(page, shifted.x, shifted.y);
  await page.keyboard.down('Shift');
  await page.mouse.move(p.x, p.y, { steps: 3 });
  await web.waitFrames(page);
  await web.assertPicture(page, source, shifted, 'Shift held');
  await page.keyboard.up('Shift');

  // Held for a few frames, as a person's click is: a frame must see the button down.
  const edge = await web.clientPoint(page, 0, 300);
  await page.mouse.move(edge.x, edge.y);
  await page.mouse.down();
  await web.waitFrames(page, 2);
  await page.mouse.up();
  await web.waitFrames(page);
  await web.assertPicture(page, null, null, 'after a click in column 0');
  assert.deepEqual(errors, []);
  await close();
});

test('a click quicker than a frame moves the source, and a right one the listener', async () => {
  const { page, errors, close } = await web.openSite(browser, url);
  await web.waitFrames(page);
  // Press and release sent back to back, as a tap on a touchpad sends them: no frame may run between.
  const click = async (at, button) => {
    const p = await web.clientPoint(page, at.x, at.y);
    await page.mouse.move(p.x, p.y);
    await web.waitFrames(page);
    await Promise.all([page.mouse.down({ button }), page.mouse.up({ button })]);
    await web.waitFrames(page);
  };
  const source = { x: 200, y: 400 };
  await click(source, 'left');
  await web.assertPicture(page, source, null, 'after a quick left click');
  const listener = { x: 610, y: 90 };
  await click(listener, 'right');
  await web.assertPicture(page, source, listener, 'after a quick right click');
  assert.deepEqual(errors, []);
  await close();
});

test('one finger moves the source, two fingers move the listener to the point between them', async () => {
  const { page, errors, close } = await web.openSite(browser, url);
  const cdp = await page.context().newCDPSession(page);
  const source = { x: 210, y: 150 };
  await touch(page, cdp, 'touchStart', [{ x: 400, y: 400 }]);
  await touch(page, cdp, 'touchMove', [source]);
  await page.waitForTimeout(200);  // past the wait for a second finger
  await web.waitFrames(page);
  await web.assertPicture(page, source, null, 'one finger down');
  await touch(page, cdp, 'touchEnd', []);
  await web.waitFrames(page);

  // Both fingers land together; the listener goes to their centroid, the source stays.
  const listener = { x: 600, y: 400 };
  await touch(page, cdp, 'touchStart', [{ x: 560, y: 380 }, { x: 640, y: 420 }]);
  await web.waitFrames(page);
  await web.assertPicture(page, source, listener, 'two fingers down');
  // Lifting one finger of two keeps the gesture: nothing moves until both are up.
  await touch(page, cdp, 'touchEnd', [{ x: 560, y: 380 }]);
  await web.waitFrames(page);
  await web.assertPicture(page, source, listener, 'one of two fingers lifted');
  await touch(page, cdp, 'touchEnd', []);
  await cdp.detach();
  assert.deepEqual(errors, []);
  await close();
});

test('other keys leave the animation running; Esc stops it with the last picture on the canvas', async () => {
  const { page, errors, close } = await web.openSite(browser, url);
  // Keys go to the program while the room has the focus.
  await page.focus('#room');
  await page.keyboard.press('a');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('F4');
  await web.waitFrames(page, 10);
  assert.equal(await page.evaluate(() => window.varnotel.counters.ended), false);

  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.varnotel.counters.ended, null, { timeout: 5000 });
  const stoppedAt = await page.evaluate(() => window.varnotel.framesShown());
  const before = await web.canvasDots(page);
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.varnotel.framesShown()), stoppedAt, 'frames after Esc');
  const after = await web.canvasDots(page);
  assert.equal(after.text, before.text, 'the picture changed after Esc');
  await web.assertPicture(page, null, null, 'after Esc');
  assert.match(await page.textContent('#status'), /Stopped by Esc.*Start again/);
  assert.deepEqual(errors, []);
  await close();
});
