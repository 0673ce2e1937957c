// The marks over the room in headless Chromium: centred on the source and the listener wherever they
// are put and however the page is laid out (and laid out anew), named for assistive technology, never
// in the pointer's way, hidden by their switch, and never drawn on the room canvas itself.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const web = require('./browser.js');

/// How far a mark's centre may lie from the middle of its point's pixel, CSS pixels.
const Tolerance = 2;

const layouts = [
  { name: 'laptop 1366x657', viewport: { width: 1366, height: 657 }, deviceScaleFactor: 1 },
  { name: 'phone 375x667@2', viewport: { width: 375, height: 667 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
];

const positions = [
  { name: 'opposite corners', source: { x: 1, y: 0 }, listener: { x: 799, y: 599 } },
  { name: 'on the right and bottom walls', source: { x: 799, y: 300 }, listener: { x: 0, y: 599 } },
  { name: 'close together', source: { x: 400, y: 300 }, listener: { x: 403, y: 302 } },
];

let url, browser;
web.siteForTests(test, (started) => ({ url, browser } = started));

async function openLayout(layout) {
  const { name, ...options } = layout;
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  await page.waitForFunction(() => window.varnotel && window.varnotel.framesShown() > 2, null, { timeout: 20000 });
  return { context, page, errors };
}

const sourceMark = (page) => page.getByRole('img', { name: /^Source/ });
const listenerMark = (page) => page.getByRole('img', { name: /^Listener/ });

/// Waits until both marks name the points' pixels, then the marks' centres and names.
async function marksAt(page, source, listener) {
  await page.waitForFunction(([s, l]) => {
    const named = (m, p) => m && (m.getAttribute('aria-label') || '').includes(`pixel ${p.x}, ${p.y}:`);
    return named(document.querySelector('.marker.source'), s) && named(document.querySelector('.marker.listener'), l);
  }, [source, listener], { timeout: 10000 });
  const found = {};
  for (const [which, mark] of [['source', sourceMark(page)], ['listener', listenerMark(page)]]) {
    const box = await mark.boundingBox();
    assert.ok(box, `the ${which} mark is shown`);
    found[which] = { x: box.x + box.width / 2, y: box.y + box.height / 2, name: await mark.getAttribute('aria-label') };
  }
  return found;
}

async function assertCentred(page, which, mark, point, what) {
  const want = await web.clientPoint(page, point.x, point.y);
  const off = Math.hypot(mark.x - want.x, mark.y - want.y);
  assert.ok(off <= Tolerance,
    `${what}: the ${which} mark's centre (${mark.x.toFixed(1)}, ${mark.y.toFixed(1)}) is ${off.toFixed(1)} px from ` +
    `pixel (${point.x}, ${point.y}) at (${want.x.toFixed(1)}, ${want.y.toFixed(1)})`);
}

for (const layout of layouts) {
  test(`${layout.name}: each mark is centred on its point, placed by the page or by clicks`, async () => {
    const { context, page, errors } = await openLayout(layout);
    for (const p of positions) {
      await page.evaluate(([s, l]) => Promise.all([
        window.varnotel.points.place('source', s.x, s.y), window.varnotel.points.place('listener', l.x, l.y),
      ]), [p.source, p.listener]);
      assert.deepEqual(await page.evaluate(() => window.varnotel.points.read()), { source: p.source, listener: p.listener },
        `${p.name}: the points stand where they were put`);
      const marks = await marksAt(page, p.source, p.listener);
      await assertCentred(page, 'source', marks.source, p.source, p.name);
      await assertCentred(page, 'listener', marks.listener, p.listener, p.name);
    }
    // Clicks on the canvas, left for the source and right for the listener, each held long enough for
    // the frame loop, which looks at the mouse once a frame, to see it.
    const source = { x: 123, y: 456 }, listener = { x: 650, y: 100 };
    for (const [point, button] of [[source, 'left'], [listener, 'right']]) {
      const at = await web.clientPoint(page, point.x, point.y);
      await page.mouse.click(at.x, at.y, { button, delay: 100 });
      await web.waitFrames(page);
    }
    const marks = await marksAt(page, source, listener);
    await assertCentred(page, 'source', marks.source, source, 'clicked');
    await assertCentred(page, 'listener', marks.listener, listener, 'clicked');
    assert.equal(marks.source.name, 'Source at pixel 123, 456: 15 % from the left wall, 76 % from the top wall');
    assert.equal(marks.listener.name, 'Listener at pixel 650, 100: 81 % from the left wall, 17 % from the top wall');
    // The page laid out anew with the points still (the device turned): the room moves and changes
    // size, and the marks go with it although no point moved.
    await page.setViewportSize({ width: layout.viewport.height, height: layout.viewport.width });
    await web.waitFrames(page);
    const turned = await marksAt(page, source, listener);
    await assertCentred(page, 'source', turned.source, source, 'turned');
    await assertCentred(page, 'listener', turned.listener, listener, 'turned');
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('the marks leave the canvas as the program drew it and let a drag through to it', async () => {
  const { context, page, errors } = await openLayout(layouts[0]);
  const source = { x: 200, y: 150 }, listener = { x: 600, y: 420 };
  await page.evaluate(([s, l]) => Promise.all([
    window.varnotel.points.place('source', s.x, s.y), window.varnotel.points.place('listener', l.x, l.y),
  ]), [source, listener]);
  const marks = await marksAt(page, source, listener);
  await web.waitFrames(page);
  const { text, wrong } = await web.canvasDots(page);
  assert.deepEqual(wrong, [], 'lit pixels that are not the dots\' grey');
  const match = web.matchPhase(text, web.referencePictures(source, listener));
  assert.ok(match.index >= 0, `with the marks shown the canvas is not the renderer's picture; closest differs in ${match.closest} pixels`);

  // A drag that starts on the source's mark moves the source, as it would on a bare canvas.
  assert.equal(await page.evaluate(([x, y]) => document.elementFromPoint(x, y).id, [marks.source.x, marks.source.y]), 'room');
  const to = { x: 300, y: 320 };
  const end = await web.clientPoint(page, to.x, to.y);
  await page.mouse.move(marks.source.x, marks.source.y);
  await page.mouse.down();
  await page.mouse.move(end.x, end.y, { steps: 4 });
  await page.mouse.up();
  await web.waitFrames(page);
  const moved = await marksAt(page, to, listener);
  await assertCentred(page, 'source', moved.source, to, 'after the drag');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the legend names both marks and one switch hides and shows them', async () => {
  const { context, page, errors } = await openLayout(layouts[1]);
  await marksAt(page, { x: 266, y: 200 }, { x: 533, y: 399 });
  for (const word of ['source', 'listener'])
    assert.ok(await page.locator('#marker-key').getByText(word, { exact: true }).isVisible(), `legend "${word}"`);
  const toggle = page.getByLabel('Show markers');
  assert.equal(await toggle.isChecked(), true, 'shown from the start');
  await toggle.click();
  assert.equal(await page.locator('.marker.source').isVisible(), false, 'source hidden');
  assert.equal(await page.locator('.marker.listener').isVisible(), false, 'listener hidden');
  await toggle.click();
  await marksAt(page, { x: 266, y: 200 }, { x: 533, y: 399 });
  assert.equal(await sourceMark(page).isVisible(), true, 'source shown again');
  assert.equal(await listenerMark(page).isVisible(), true, 'listener shown again');
  assert.deepEqual(errors, []);
  await context.close();
});
