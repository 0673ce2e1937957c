// The page around the canvas in headless Chromium: the whole room in view on every screen with every
// lit pixel visible, the one-file page from a disk, what the status line says when the program cannot
// load, the controls beside the room for keyboard users, the pause, and axe-core's audit.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const web = require('./browser.js');

const onePage = process.env.VARNOTEL_ONE_FILE || path.join(web.siteDir, '..', 'varnotel.html');
/// The least brightness (of 255) a lit canvas pixel must leave on the screen where it is shown.
const VisibleLevel = 16;

let url, browser;
web.siteForTests(test, (started) => ({ url, browser } = started));

async function waitStarted(page) {
  await page.waitForFunction(() => window.varnotel && window.varnotel.framesShown() > 2, null, { timeout: 20000 });
}

/// Holds the motion and waits until no new frame comes and the canvas shows the last one.
async function holdStill(page) {
  await page.evaluate(() => window.varnotel.setPaused(true));
  let frames = -1;
  for (;;) {
    await page.waitForTimeout(60);
    const now = await page.evaluate(() => window.varnotel.framesShown());
    if (now === frames) break;
    frames = now;
  }
  await web.nextPaint(page);
  return frames;
}

/// Waits until the points read back as `expected` (canvas pixels; listener or source may be omitted).
async function waitPoints(page, expected) {
  await page.waitForFunction((e) => {
    const at = window.varnotel.points.read();
    return at && (!e.source || (at.source.x === e.source.x && at.source.y === e.source.y)) &&
      (!e.listener || (at.listener.x === e.listener.x && at.listener.y === e.listener.y));
  }, expected, { timeout: 10000 });
}

const screens = [
  // [width, height, device pixels per CSS pixel]
  [1366, 657, 1], [1280, 720, 1], [375, 667, 2], [360, 640, 2], [320, 480, 2], [412, 915, 2.625], [390, 844, 3],
  [667, 375, 2], [1920, 1080, 1.25],
];

for (const [width, height, density] of screens) {
  test(`${width} x ${height} at ${density}: the whole room in view at 4:3, every lit pixel lit on the screen`, async () => {
    const { page, close } = await web.openPage(browser, url, { viewport: { width, height }, deviceScaleFactor: density,
      isMobile: density > 1.5, hasTouch: density > 1.5 });
    await waitStarted(page);
    const box = await page.evaluate(() => {
      const r = document.getElementById('room').getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
        scrollWidth: document.documentElement.scrollWidth };
    });
    const where = `canvas at ${JSON.stringify(box)}`;
    assert.ok(box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height, `${where}: not all in view`);
    assert.ok(box.scrollWidth <= width, `${where}: the page scrolls sideways`);
    assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.005, `${where}: not 4:3`);
    assert.ok(box.width >= Math.min(300, width - 20), `${where}: smaller than the screen allows`);

    // The markers sit over the room by design and hide the dots beneath their outlines: this checks the
    // canvas's own pixels on the screen, so they are switched off for the screenshot.
    await page.evaluate(() => { const show = document.getElementById('show-markers'); if (show.checked) show.click(); });
    await holdStill(page);
    const shot = (await page.screenshot()).toString('base64');
    const result = await page.evaluate(async ({ shot, box, density, level }) => {
      const canvas = document.getElementById('room');
      const lit = canvas.getContext('2d').getImageData(0, 0, 800, 600).data;
      const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${shot}`)).blob());
      const screen = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = screen.getContext('2d');
      g.drawImage(bitmap, 0, 0);
      const seen = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const sx = (box.width / 800) * density, sy = (box.height / 600) * density;
      let count = 0;
      const lost = [];
      for (let y = 0; y < 600; y++) {
        for (let x = 0; x < 800; x++) {
          if (lit[4 * (y * 800 + x)] === 0) continue;
          count++;
          // The device pixels the canvas pixel covers, whole or in part, and one more on every side: the
          // browser snaps the canvas to whole device pixels and its smoothing filter spreads a dot.
          const x0 = Math.floor(box.left * density + x * sx) - 1, x1 = Math.ceil(box.left * density + (x + 1) * sx) + 1;
          const y0 = Math.floor(box.top * density + y * sy) - 1, y1 = Math.ceil(box.top * density + (y + 1) * sy) + 1;
          let brightest = 0;
          for (let v = y0; v < y1; v++)
            for (let u = x0; u < x1; u++) brightest = Math.max(brightest, seen[4 * (v * bitmap.width + u)]);
          if (brightest < level) lost.push(`(${x}, ${y})`);
        }
      }
      return { count, lost, rendering: getComputedStyle(canvas).imageRendering, size: [bitmap.width, bitmap.height] };
    }, { shot, box, density, level: VisibleLevel });
    assert.ok(result.count > 2000, `only ${result.count} lit canvas pixels`);
    assert.deepEqual(result.lost.slice(0, 10), [],
      `${result.lost.length} of ${result.count} lit canvas pixels not visible on the ${result.size} screenshot ` +
      `(image-rendering ${result.rendering})`);
    await close();
  });
}

test('the controls stack under the room where no 320 px column fits beside it; every slider is long enough', async () => {
  // The screens above, 1920 x 1080 at 200 % zoom, 1366 x 768 at 400 % zoom and the narrowest phone.
  const zoomed = [[960, 540, 2], [342, 192, 4], [320, 568, 2]];
  for (const [width, height, density] of [...screens, ...zoomed]) {
    const { page, close } = await web.openPage(browser, url, { viewport: { width, height }, deviceScaleFactor: density });
    await waitStarted(page);
    const box = await page.evaluate(() => {
      const rect = (e) => e.getBoundingClientRect();
      const room = rect(document.getElementById('room')), controls = rect(document.getElementById('controls'));
      return { room: { left: room.left, right: room.right, top: room.top, bottom: room.bottom },
        controls: { left: controls.left, top: controls.top, width: controls.width },
        tracks: Array.from(document.querySelectorAll('input[type=range]'), (s) => Math.round(rect(s).width)) };
    });
    const where = `${width} x ${height} at ${density}: ${JSON.stringify(box)}`;
    const beside = box.controls.left >= box.room.right;
    if (beside) assert.ok(box.controls.width >= 300, `${where}: a column beside the room narrower than 300 px`);
    else assert.ok(box.controls.top >= box.room.bottom, `${where}: the controls are neither beside nor under the room`);
    assert.ok(box.tracks.length === 4 && box.tracks.every((w) => w >= 150), `${where}: a slider shorter than 150 px`);
    assert.ok(box.room.top >= 0 && box.room.bottom <= height + 0.5 && box.room.right <= width, `${where}: the room is cut`);
    await close();
  }
});

test('the scaling is chosen again when the window is resized or the pixel density changes', async () => {
  const context = await browser.newContext({ viewport: { width: 1366, height: 657 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.goto(url);
  await waitStarted(page);
  const rendering = () => page.evaluate(() => getComputedStyle(document.getElementById('room')).imageRendering);
  assert.equal(await rendering(), 'pixelated', 'at its own size');
  // Stacked on a screen too narrow for a column beside the room.
  await page.setViewportSize({ width: 600, height: 500 });
  await page.waitForFunction(() => getComputedStyle(document.getElementById('room')).imageRendering === 'auto',
    null, { timeout: 3000 }).catch(() => {});
  assert.equal(await rendering(), 'auto', 'shrunk to fewer device pixels than its own');
  // Moving the window to a denser screen: 600 x 500 at 2 gives each canvas pixel more than one.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 600, height: 500, deviceScaleFactor: 2, mobile: false });
  await page.waitForFunction(() => getComputedStyle(document.getElementById('room')).imageRendering === 'pixelated',
    null, { timeout: 3000 }).catch(() => {});
  assert.equal(await rendering(), 'pixelated', 'on a denser screen');
  await context.close();
});

test('the one-file page opens from a disk with nothing else loaded and draws the same picture', async () => {
  assert.ok(fs.existsSync(onePage), `${onePage} was not built`);
  const page = await browser.newPage({ viewport: { width: 1366, height: 657 } });
  const elsewhere = [];
  page.on('request', (r) => { if (!/^(file|data):/.test(r.url())) elsewhere.push(r.url()); });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`file://${onePage}`);
  await waitStarted(page);
  await holdStill(page);
  await web.assertPicture(page, null, null, 'the one-file page');
  assert.deepEqual(elsewhere, []);
  assert.deepEqual(errors, []);
  assert.match(await page.textContent('#status'), /Running/);
  await page.close();
});

test('when the program cannot load, the status line says what failed and what to do', async () => {
  const cases = [
    // [what, how the page is opened, the words expected]
    ['index.html from a disk', async (page) => page.goto(`file://${path.join(web.siteDir, 'index.html')}`),
      /web server.*varnotel\.html/],
    ['varnotel.wasm missing', async (page) => {
      await page.route('**/varnotel.wasm', (r) => r.fulfill({ status: 404, body: 'not found' }));
      await page.goto(url);
    }, /could not start.*Reload the page.*varnotel\.html/],
    ['varnotel.wasm blocked', async (page) => {
      await page.route('**/varnotel.wasm', (r) => r.abort('blockedbyclient'));
      await page.goto(url);
    }, /could not start.*Reload the page/],
    ['varnotel.js missing', async (page) => {
      await page.route('**/varnotel.js', (r) => r.fulfill({ status: 404, body: 'not found' }));
      await page.goto(url);
    }, /varnotel\.js did not load/],
    ['a script error', async (page) => {
      await page.route('**/varnotel.js', (r) => r.fulfill({ status: 200, contentType: 'text/javascript',
        body: 'throw new Error("broken program");' }));
      await page.goto(url);
    }, /could not start \(.*broken program\)/],
  ];
  for (const [what, open, words] of cases) {
    const page = await browser.newPage();
    await open(page);
    await page.waitForFunction(() => !/Loading/.test(document.getElementById('status').textContent), null,
      { timeout: 5000 }).catch(() => {});
    const status = await page.textContent('#status');
    assert.match(status, words, `${what}: the status line says "${status}"`);
    await page.close();
  }
});

test('a program that arrives late is waited for with a word on the status line, then runs', async () => {
  const page = await browser.newPage();
  await page.route('**/varnotel.wasm', (r) => setTimeout(() => r.continue(), 7500));
  await page.goto(url);
  await page.waitForFunction(() => /Still loading/.test(document.getElementById('status').textContent), null,
    { timeout: 7000 });
  await waitStarted(page);
  assert.equal(await page.textContent('#status'), 'Running.');
  await page.close();
});

test('with scripts off the page says it needs JavaScript, and shows nothing that would need them', async () => {
  const context = await browser.newContext({ javaScriptEnabled: false });
  const page = await context.newPage();
  await page.goto(url);
  // In every language, each paragraph marked with its own.
  const said = await page.locator('noscript p').evaluateAll((ps) => ps.map((p) => [p.lang, p.dir, p.textContent]));
  assert.deepEqual(said.map(([lang, dir]) => `${lang} ${dir}`).sort(),
    ['ar rtl', 'de ltr', 'en ltr', 'es ltr', 'fr ltr', 'pt-BR ltr', 'zh-CN ltr']);
  assert.match(said.find(([lang]) => lang === 'en')[2], /needs JavaScript/);
  assert.match(said.find(([lang]) => lang === 'de')[2], /braucht JavaScript/);
  assert.ok(await page.isVisible('noscript p[lang="en"]'));
  for (const selector of ['#status', '#stage', '#room', '#controls', '#pause', '#source-x', '#about'])
    assert.equal(await page.isVisible(selector), false, `${selector} shows with scripts off`);
  await context.close();
});

test('when the program cannot load, every control that needs it is disabled and says why', async () => {
  const cases = [
    // [what, how the page is opened]
    ['varnotel.wasm missing', async (page) => {
      await page.route('**/varnotel.wasm', (r) => r.fulfill({ status: 404, body: 'not found' }));
      await page.goto(url);
    }],
    ['index.html from a disk, whose modules the browser refuses',
      async (page) => page.goto(`file://${path.join(web.siteDir, 'index.html')}`)],
  ];
  for (const [what, open] of cases) {
    const page = await browser.newPage();
    await open(page);
    await page.waitForFunction(() => /could not/.test(document.getElementById('status').textContent), null,
      { timeout: 10000 });
    // Each control's description, as a screen reader reads it, and whether it can be used.
    const controls = await page.evaluate(() => Array.from(
      document.querySelectorAll('main button, main input, main a[download], main #lesson-download'), (c) => ({
        id: c.id,
        usable: !c.disabled && c.getAttribute('aria-disabled') !== 'true' && !c.hidden && c.offsetParent !== null,
        why: (c.getAttribute('aria-describedby') || '').split(' ').map((id) => (document.getElementById(id) || {}).textContent || '').join(' '),
      })));
    for (const id of ['pause', 'reset', 'source-x', 'source-y', 'listener-x', 'listener-y'])
      assert.ok(controls.find((k) => k.id === id), `${what}: #${id} is missing`);
    // The lesson's panels are not made without the program; any control that is there is disabled.
    for (const c of controls) {
      assert.equal(c.usable, false, `${what}: #${c.id} can still be used`);
      assert.match(c.why, /could not (start|load)/, `${what}: #${c.id} does not say why it cannot be used`);
    }
    await page.close();
  }
});

test('the page describes itself to search engines and link previews, the one-file page too', async () => {
  for (const address of [url, `file://${onePage}`]) {
    const page = await browser.newPage();
    await page.goto(address);
    const meta = await page.evaluate(() => {
      const content = (selector) => (document.querySelector(selector) || {}).content || '';
      return { description: content('meta[name="description"]'), title: content('meta[property="og:title"]'),
        preview: content('meta[property="og:description"]'), image: content('meta[property="og:image"]') };
    });
    assert.match(meta.description, /echo.*room/i, address);
    assert.match(meta.title, /VARNOTEL/, address);
    assert.ok(meta.preview.length > 40, `${address}: og:description "${meta.preview}"`);
    assert.match(meta.image, /room\.png$/, address);
    await page.close();
  }
  // The preview's picture is the room as the renderer draws it, 800 x 600.
  const image = fs.readFileSync(path.join(web.siteDir, 'room.png'));
  assert.equal(image.toString('latin1', 1, 4), 'PNG');
  assert.deepEqual([image.readUInt32BE(16), image.readUInt32BE(20)], [800, 600]);
});

test('the canvas is named, reached with Tab with a visible ring, and every control has a name', async () => {
  const { page, close } = await web.openSite(browser, url);
  assert.equal(await page.getAttribute('#room', 'role'), 'img');
  assert.match(await page.getAttribute('#room', 'aria-label'), /room.*source.*listener/);
  const reached = [];
  // The header's language menu and link to the teacher's notes come first.
  for (let k = 0; k < 14; k++) {
    await page.keyboard.press('Tab');
    const id = await page.evaluate(() => document.activeElement.id);
    reached.push(id);
    if (id === 'room') {
      const outline = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
      assert.notEqual(outline, 'none', 'no focus ring on the canvas');
    }
  }
  for (const id of ['room', 'pause', 'reset', 'source-x', 'source-y', 'listener-x', 'listener-y'])
    assert.ok(reached.includes(id), `#${id} not reached with Tab: ${reached.join(', ')}`);
  for (const [id, name] of [['source-x', /source/], ['source-y', /source/], ['listener-x', /listener/], ['listener-y', /listener/]])
    assert.match(await page.evaluate((i) => document.getElementById(i).labels[0].textContent, id), name);
  await close();
});

test('the sliders place the points as a mouse click would: arrows by one pixel, Page keys by ten', async () => {
  const { page, errors, close } = await web.openSite(browser, url);
  await waitPoints(page, { source: { x: 266, y: 200 } });
  await page.waitForTimeout(1100);  // the sliders catch up with the points
  await page.focus('#source-x');
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'PageUp']) await page.keyboard.press(key);
  // The "down" sliders move the point the way the arrow points: Up up, Page Down ten pixels down.
  await page.focus('#source-y');
  for (const key of ['PageDown', 'ArrowUp', 'ArrowUp', 'ArrowDown', 'ArrowDown', 'ArrowDown']) await page.keyboard.press(key);
  const source = { x: 279, y: 211 };
  await waitPoints(page, { source });
  await web.waitFrames(page);
  await web.assertPicture(page, source, null, 'source moved with the keys');

  await page.focus('#listener-x');
  for (const key of ['PageDown', 'PageDown', 'ArrowLeft']) await page.keyboard.press(key);
  await page.focus('#listener-y');
  for (const key of ['PageUp', 'ArrowUp']) await page.keyboard.press(key);
  const listener = { x: 512, y: 388 };
  await waitPoints(page, { source, listener });
  await web.waitFrames(page);
  await web.assertPicture(page, source, listener, 'listener moved with the keys');

  // Keys typed in a control do not reach the program: Esc there leaves it running.
  await page.keyboard.press('Escape');
  await web.waitFrames(page, 10);
  assert.equal(await page.evaluate(() => window.varnotel.counters.ended), false, 'Esc in a slider stopped the program');

  await page.click('#reset');
  await waitPoints(page, { source: { x: 266, y: 200 }, listener: { x: 533, y: 399 } });
  await web.waitFrames(page);
  await web.assertPicture(page, null, null, 'after the reset button');
  assert.deepEqual(errors, []);
  await close();
});

test('Pause holds the picture, a slider still moves a point, Resume goes on, Esc still ends it', async () => {
  const { page, errors, close } = await web.openSite(browser, url);
  const button = page.locator('#pause');
  await button.click();
  assert.equal(await button.textContent(), 'Resume');
  assert.equal(await page.textContent('#status'), 'Paused.');
  const framesHeld = await page.evaluate(() => window.varnotel.framesShown());
  const before = await web.canvasDots(page);
  await page.waitForTimeout(400);
  assert.ok(await page.evaluate((n) => window.varnotel.framesShown() <= n + 1, framesHeld), 'frames drawn while paused');
  const held = await web.canvasDots(page);
  await page.waitForTimeout(300);
  assert.equal((await web.canvasDots(page)).text, held.text, 'the picture moved while paused');
  assert.ok(before.text.length > 0);

  // A placement while paused lets the frames it needs run, then holds the new picture.
  await page.focus('#source-x');
  await page.keyboard.press('PageUp');
  await page.waitForFunction(() => {
    const at = window.varnotel.points.read();
    return at && at.source.x !== 266;
  }, null, { timeout: 10000 });
  const sourceX = await page.evaluate(() => window.varnotel.points.read().source.x);
  await page.waitForTimeout(200);
  const stillAt = await page.evaluate(() => window.varnotel.framesShown());
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.varnotel.framesShown()), stillAt, 'the motion went on after the placement');
  assert.equal(await page.evaluate(() => window.varnotel.isPaused()), true);
  await web.nextPaint(page);
  await web.assertPicture(page, { x: sourceX, y: 200 }, null, 'placed while paused');

  await button.click();
  assert.equal(await button.textContent(), 'Pause');
  await web.waitFrames(page, 10);

  await button.click();
  await page.focus('#room');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.varnotel.counters.ended, null, { timeout: 5000 });
  assert.deepEqual(errors, []);
  await close();
});

test('the spoken line says where the points are and when the sound arrives, and is quiet while nothing moves', async () => {
  const { page, close } = await web.openSite(browser, url);
  await page.waitForFunction(() => document.getElementById('where').textContent.length > 0, null, { timeout: 5000 });
  assert.equal(await page.getAttribute('#where', 'aria-live'), 'polite');
  const changes = await page.evaluate(() => new Promise((resolve) => {
    let n = 0;
    const watch = new MutationObserver((m) => { n += m.length; });
    watch.observe(document.getElementById('where'), { childList: true, characterData: true, subtree: true });
    setTimeout(() => { watch.disconnect(); resolve(n); }, 2500);
  }));
  assert.equal(changes, 0, 'the line changed while nothing moved');

  await page.evaluate(() => window.varnotel.points.place('source', 100, 300));
  await page.waitForFunction(() => /Source at 100, 300/.test(document.getElementById('where').textContent), null,
    { timeout: 5000 });
  // The line's times are those of the lesson's table beside it, the program's own path lengths: the
  // direct path and the earliest one-wall echo, in the room as wide as the table's setting says.
  const walls = { '-1,0': 'left', '1,0': 'right', '0,-1': 'top', '0,1': 'bottom' };
  const agreesWithTable = async (width) => {
    // The table is looked at a few times a second: wait for one of these points and this width.
    await page.waitForFunction((w) => {
      const lesson = window.varnotel.lesson;
      const direct = lesson.table && lesson.table.find((p) => p.order === 0);
      return lesson.width === w && direct && Math.round(direct.points[0][0]) === 100 &&
        Math.round(direct.points[0][1]) === 300;
    }, width, { timeout: 5000 });
    const paths = await page.evaluate(() => window.varnotel.lesson.table);
    const direct = paths.find((p) => p.order === 0);
    const echo = paths.filter((p) => p.order === 1).reduce((a, b) => (b.delay < a.delay ? b : a));
    const expected = `direct sound arrives after ${Math.round(direct.delay)} ms, the first echo, off the ` +
      `${walls[`${echo.i},${echo.j}`]} wall, after ${Math.round(echo.delay)} ms`;
    // The line is looked at once a second.
    await page.waitForFunction((e) => document.getElementById('where').textContent.includes(e), expected,
      { timeout: 5000 }).catch(() => {});
    const text = await page.textContent('#where');
    assert.ok(text.includes(expected), `${width} m: "${text}", expected "${expected}"`);
  };
  await agreesWithTable(50);
  await page.locator('#lesson-width').fill('10');
  await agreesWithTable(10);
  await close();
});

test('axe-core finds nothing serious on a phone and on a laptop', async () => {
  for (const viewport of [{ width: 375, height: 667 }, { width: 1366, height: 657 }]) {
    const { page, close } = await web.openPage(browser, url, { viewport });
    await waitStarted(page);
    await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
    const violations = await page.evaluate(async () => (await window.axe.run()).violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
    assert.deepEqual(violations, [], `${viewport.width} x ${viewport.height}`);
    await close();
  }
});
