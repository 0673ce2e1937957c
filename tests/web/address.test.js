// The page's address in headless Chromium: a link followed whenever it changes (a new link in the same
// tab, back and forward), "Copy link" copying what is shown, and links the page cannot use as they stand.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const web = require('./browser.js');

let url, browser;
web.siteForTests(test, (started) => ({ url, browser } = started));

/// Waits until the markers, which follow the program's points, say the points stand at `at`. The room
/// is brought into view first, as a user looks at it: back and forward restore a page scrolled down to
/// the panels, and a room out of sight runs no frames.
async function waitShown(page, at, what) {
  await page.evaluate(() => document.getElementById('room').scrollIntoView({ block: 'nearest' }));
  await page.waitForFunction((e) => {
    const label = (which) => (document.querySelector(`.marker.${which}`) || {}).ariaLabel || '';
    return label('source').startsWith(`Source at pixel ${e.source.x}, ${e.source.y}:`) &&
      label('listener').startsWith(`Listener at pixel ${e.listener.x}, ${e.listener.y}:`);
  }, at, { timeout: 10000 }).catch(() => {});
  const labels = await page.$$eval('.marker', (marks) => marks.map((m) => m.ariaLabel).join('; '));
  assert.match(labels, new RegExp(`Source at pixel ${at.source.x}, ${at.source.y}:.*Listener at pixel ` +
    `${at.listener.x}, ${at.listener.y}:`), `${what}: the markers say "${labels}"`);
}

const fragmentOf = (at) => `source=${at.source.x},${at.source.y}&listener=${at.listener.x},${at.listener.y}`;

test('a new link in the same tab, back and forward are followed, and "Copy link" copies what is shown', async () => {
  const context = await browser.newContext({ viewport: { width: 1100, height: 900 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(url).origin });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const first = { source: { x: 100, y: 100 }, listener: { x: 200, y: 200 } };
  const second = { source: { x: 700, y: 500 }, listener: { x: 600, y: 100 } };
  const copied = async () => {
    await page.evaluate(() => navigator.clipboard.writeText(''));
    await page.click('#lesson-copy');
    await page.waitForFunction(() => /copied/i.test(document.getElementById('lesson-note').textContent), null,
      { timeout: 3000 });
    return page.evaluate(() => navigator.clipboard.readText());
  };

  await page.goto(`${url}#${fragmentOf(first)}`);
  await waitShown(page, first, 'the first link');
  // A second link in the same tab, as a worksheet's link or a typed address gives it.
  await page.goto(`${url}#${fragmentOf(second)}`);
  await waitShown(page, second, 'a second link in the same tab');
  await web.waitFrames(page);
  await web.assertPicture(page, second.source, second.listener, 'a second link in the same tab');
  assert.equal(await copied(), `${url}#${fragmentOf(second)}`, 'copied after the second link');

  await page.goBack();
  await waitShown(page, first, 'back');
  await web.waitFrames(page);
  await web.assertPicture(page, first.source, first.listener, 'back');
  await page.goForward();
  await waitShown(page, second, 'forward');

  // Copied at once after a move: the link is that of the points shown, not of the address as it last stood.
  await page.focus('#source-x');
  await page.keyboard.press('PageUp');
  const moved = { source: { x: 710, y: 500 }, listener: second.listener };
  await waitShown(page, moved, 'moved with a slider');
  assert.equal(await copied(), `${url}#${fragmentOf(moved)}`, 'copied right after a move');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a link with settings out of range places its points with the default settings and says what was ignored', async () => {
  const at = { source: { x: 150, y: 420 }, listener: { x: 610, y: 180 } };
  const cases = [
    // [the link's settings, the words of the note]
    ['&width=0', /width of 0 .*50/],
    ['&width=1001', /width of 1001 .*50/],
    ['&reflection=2', /reflection factor of 2 .*0\.8/],
    ['&reflection=0&width=30', /reflection factor of 0 .*0\.8/],
    ['&width=wide', /width .*50/],
  ];
  for (const [settings, words] of cases) {
    const { page, errors, close } = await web.openSite(browser, `${url}#${fragmentOf(at)}${settings}`);
    await waitShown(page, at, settings);
    await page.waitForFunction(() => document.querySelectorAll('#lesson-table tbody tr').length === 25, null,
      { timeout: 5000 }).catch(() => {});
    assert.equal(await page.$$eval('#lesson-table tbody tr', (rows) => rows.length), 25, `${settings}: the table's rows`);
    const note = await page.textContent('#lesson-note');
    assert.match(note, words, `${settings}: the note says "${note}"`);
    assert.equal(await page.textContent('#lesson-message'), '', `${settings}: a refusal beside the settings`);
    const kept = settings === '&reflection=0&width=30' ? '30' : '50';
    assert.equal(await page.inputValue('#lesson-width'), kept, `${settings}: the width`);
    // The address then shows what the page shows: the settings it ignored are gone from it.
    await page.waitForFunction((f) => location.hash === `#${f}`,
      fragmentOf(at) + (kept === '30' ? '&width=30' : ''), { timeout: 3000 }).catch(() => {});
    assert.equal(await page.evaluate(() => location.hash), `#${fragmentOf(at)}${kept === '30' ? '&width=30' : ''}`,
      settings);
    assert.deepEqual(errors, []);
    await close();
  }
});

test('a fragment longer than any link of the page is dropped from the address bar', async () => {
  for (const fragment of [`source=150,420&listener=610,180&width=${'9'.repeat(100000)}`, 'x'.repeat(5000)]) {
    const { page, errors, close } = await web.openSite(browser, `${url}#${fragment}`);
    await page.waitForFunction(() => location.href.length < 200, null, { timeout: 5000 }).catch(() => {});
    const address = await page.evaluate(() => location.href);
    assert.ok(address.length < 200, `the address still holds ${address.length} characters`);
    assert.match(await page.textContent('#lesson-note'), /link/);
    assert.deepEqual(errors, []);
    await close();
  }
});
