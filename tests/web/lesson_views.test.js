// The lesson's views in headless Chromium: the mirrored rooms as real text, a path picked everywhere
// at once and drawn over the room where the renderer's table puts its reflection points, the palette
// apart for every eye and visible in forced colours, the table by delay, the glossary, the activities'
// set-ups and claims, and the room in view with the part of the lesson in use on every screen.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const web = require('./browser.js');
const { claimFault, parseSetup } = require('../lesson/activity_claims.js');
const Activities = JSON.parse(require('node:fs').readFileSync(
  path.join(__dirname, '..', '..', 'src', 'platform', 'web', 'site', 'activities.json'), 'utf8'));

let url, browser;
web.siteForTests(test, (started) => ({ url, browser } = started));

const openLesson = (fragment, options) => web.openLesson(browser, url, fragment, options);

/// The renderer's table for a set-up, as rows of {rank, order, delay, reflections [[x, y], ...]}.
function rendererRows(source, listener, width = 50) {
  const csv = execFileSync(web.renderPath, ['--table', '--format', 'csv', '--source', `${source.x},${source.y}`,
    '--listener', `${listener.x},${listener.y}`, '--room-width', String(width)], { encoding: 'utf8' });
  const [header, ...lines] = csv.trim().split('\n');
  const at = (name) => header.split(',').indexOf(name);
  return lines.map((line) => {
    const f = line.split(',');
    const count = Number(f[at('reflections')]);
    const reflections = [];
    for (let k = 1; k <= count; k++) reflections.push([Number(f[at(`reflection_${k}_x`)]), Number(f[at(`reflection_${k}_y`)])]);
    return { rank: Number(f[at('rank')]), order: Number(f[at('order')]), delay: Number(f[at('delay_ms')]), reflections };
  });
}

const screens = [
  // [width, height, device pixels per CSS pixel]: the page's own screens, two projectors and a monitor.
  [1366, 657, 1], [1280, 720, 1], [375, 667, 2], [360, 640, 2], [320, 480, 2], [412, 915, 2.625], [390, 844, 3],
  [667, 375, 2], [1920, 1080, 1.25], [1024, 768, 1], [1280, 800, 1], [1600, 1200, 1],
];

/// Whether the box `r` lies wholly inside the viewport, within half a pixel.
const inView = (r, v) => r.top >= -0.5 && r.left >= -0.5 && r.bottom <= v.height + 0.5 && r.right <= v.width + 0.5;

for (const [width, height, density] of screens) {
  test(`${width} x ${height}: the mirrored rooms' text is real and at least 12 px; the room stays in view with Hear and a picked row`, async () => {
    const viewport = { width, height };
    const { page, errors, close } = await openLesson('', { viewport, deviceScaleFactor: density,
      isMobile: density > 1.5, hasTouch: density > 1.5 });
    const box = (selector) => page.locator(selector).evaluate((e) => e.getBoundingClientRect().toJSON());

    // Hear, reached as a reader would, leaves the room in view beside it.
    // In the middle of the screen, as a reader brings it there: the live line above it changes length.
    await page.locator('#lesson-hear').evaluate((e) => e.scrollIntoView({ block: 'center' }));
    await page.locator('#lesson-hear').click();
    assert.ok(inView(await box('#room'), viewport), `the room left the screen when Hear was pressed: ${JSON.stringify(await box('#room'))}`);
    const hear = await box('#lesson-hear');
    assert.ok(inView(hear, viewport), `Hear is not in view: ${JSON.stringify(hear)}`);

    // A row picked from the keyboard: the row, the room and the sentence are in view together.
    await page.locator('#lesson-table tbody tr').first().focus();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    const row = page.locator('#lesson-table tbody tr:focus');
    const rowBox = await row.evaluate((e) => e.getBoundingClientRect().toJSON());
    assert.ok(rowBox.top >= -0.5 && rowBox.bottom <= height + 0.5, `the picked row is off screen: ${JSON.stringify(rowBox)}`);
    assert.ok(inView(await box('#room'), viewport), 'the room left the screen when a row was picked');
    const stage = await box('#stage');
    assert.ok(rowBox.top >= stage.bottom - 0.5 || rowBox.left >= stage.right - 0.5, 'the picked row is under the room');
    // Nor under the views' panel that heads the column beside the room.
    const panel = await box('#view-panel');
    if (panel.height > 0) assert.ok(rowBox.top >= panel.bottom - 0.5, 'the picked row is under the views\' panel');
    assert.ok(inView(await box('#path-sentence'), viewport), 'the picked path\'s sentence is not in view');
    assert.match(await page.locator('#path-sentence').textContent(), /^Path \d+: /);

    // The mirrored rooms in the room's place: every image of three walls and the listener labelled.
    await page.locator('input[name=view][value=mirrored]').check();
    await page.waitForFunction(() => document.querySelectorAll('#mirrored-rooms text').length === 26);
    // The labels are sized for the view's width on screen once the browser has laid it out: measured
    // before that, on a busy machine, they may still have the size they were first drawn with.
    await web.nextPaint(page);
    const texts = await page.evaluate(() => {
      const svg = document.getElementById('mirrored-rooms');
      const scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
      return [...svg.querySelectorAll('text')].map((t) => ({ text: t.textContent, px: parseFloat(getComputedStyle(t).fontSize) * scale }));
    });
    const small = texts.filter((t) => t.px < 12 - 1e-6);
    assert.deepEqual(small, [], 'text under 12 CSS px');
    assert.ok(texts.some((t) => t.text === 'listener') && texts.some((t) => t.text === 'source'));
    assert.ok(inView(await box('#mirrored-rooms'), viewport), 'the mirrored rooms are not wholly in view');
    // Selectable text, read by a screen reader: a text node with a role in the accessibility tree.
    const snapshot = await page.locator('#mirrored-rooms').ariaSnapshot();
    assert.match(snapshot, /−1, 0/);
    assert.deepEqual(errors, []);
    await close();
  });
}

test('the reflections stepper shows 1, 5, 13 and 25 paths in both views', async () => {
  const { page, close } = await openLesson('');
  await page.locator('input[name=view][value=mirrored]').check();
  for (const [walls, images] of [[0, 1], [1, 5], [2, 13], [3, 25]]) {
    await page.locator(`input[name=walls][value="${walls}"]`).check();
    const counted = await page.evaluate(() => ({
      mirrored: document.querySelectorAll('#mirrored-rooms .mirror-line').length,
      room: document.querySelectorAll('#room-paths .room-route').length,
      layer: getComputedStyle(document.getElementById('room-paths')).display,
    }));
    assert.equal(counted.mirrored, images, `${walls} walls: images in the mirrored rooms`);
    // All three walls are what the dots show already; fewer are drawn over the dimmed room. With
    // nothing to draw (no path picked) the layer itself goes: the browser composites every layer over
    // the canvas with each picture, an empty one too.
    assert.equal(counted.room, walls === 3 ? 0 : images, `${walls} walls: routes over the room`);
    assert.equal(counted.layer, walls === 3 ? 'none' : 'block', `${walls} walls: the routes' layer shown`);
  }
  await close();
});

test('a path picked in the table, the mirrored rooms or by key is drawn over the room at the renderer\'s reflection points', async () => {
  const source = { x: 150, y: 420 }, listener = { x: 610, y: 180 };
  const { page, errors, close } = await openLesson(`#source=${source.x},${source.y}&listener=${listener.x},${listener.y}`);
  const expected = rendererRows(source, listener);
  /// The rings drawn at the picked path's reflection points, in CSS pixels of the page, and the room's box.
  const drawn = () => page.evaluate(() => ({
    rings: [...document.querySelectorAll('#room-paths .room-reflection')].map((c) => {
      const r = c.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    }),
    room: document.getElementById('room').getBoundingClientRect().toJSON(),
    picked: window.varnotel.lesson.picked,
  }));
  const check = async (how) => {
    const now = await drawn();
    const path = expected.find((p) => p.rank === now.picked);
    assert.ok(path, `${how}: nothing picked`);
    assert.equal(now.rings.length, path.reflections.length, `${how}: rank ${path.rank}'s reflection points`);
    path.reflections.forEach(([x, y], k) => {
      // Where a click on that pixel lands: its centre.
      const want = [now.room.left + ((x + 0.5) * now.room.width) / 800, now.room.top + ((y + 0.5) * now.room.height) / 600];
      const off = Math.hypot(now.rings[k][0] - want[0], now.rings[k][1] - want[1]);
      assert.ok(off <= 2, `${how}: rank ${path.rank}, point ${k + 1} drawn ${off.toFixed(2)} px from (${x}, ${y})`);
    });
    const row = await page.locator('#lesson-table tbody tr.picked').getAttribute('data-rank');
    assert.equal(Number(row), now.picked, `${how}: the table's picked row`);
    // The mirrored rooms, drawn while shown, show the same path bold when switched to.
    await page.locator('input[name=view][value=mirrored]').check();
    const line = await page.locator('#mirrored-rooms .mirror-line.picked').getAttribute('data-rank');
    assert.equal(Number(line), now.picked, `${how}: the mirrored rooms' picked line`);
    await page.locator('input[name=view][value=room]').check();
  };

  await page.locator('#lesson-table tbody tr').nth(6).click();
  await check('a row clicked');
  await page.locator('#lesson-table tbody tr.picked').focus();
  await page.keyboard.press('ArrowDown');
  await check('the next row by key');
  await page.locator('input[name=view][value=mirrored]').check();
  await page.locator('#mirrored-rooms .mirror-image[data-rank="20"] .mirror-hit').click({ force: true });
  assert.equal(await page.evaluate(() => window.varnotel.lesson.picked), 20);
  await page.locator('#mirrored-rooms').focus();
  await page.keyboard.press('ArrowRight');
  await page.locator('input[name=view][value=room]').check();
  await check('an image clicked, then the arrow key');
  assert.match(await page.locator('#path-sentence').textContent(),
    /^Path \d+: off the \w+ (wall|corner)(, then the [\w ]+)*; [\d.]+ m; heard \d+ ms after the clap; about .* the direct sound\.$/);
  // The highlight is above the canvas, whose pixels stay the program's.
  await web.assertPicture(page, source, listener, 'with a path picked');
  assert.deepEqual(errors, []);
  await close();
});

// ---- the palette ----
const Machado = {
  normal: [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
  protanopia: [[0.152286, 1.052583, -0.204868], [0.114503, 0.786281, 0.099216], [-0.003882, -0.048116, 1.051998]],
  deuteranopia: [[0.367322, 0.860646, -0.227968], [0.280085, 0.672501, 0.047413], [-0.011820, 0.042940, 0.968881]],
  tritanopia: [[1.255528, -0.076749, -0.178779], [-0.078411, 0.930809, 0.147602], [0.004733, 0.691367, 0.303900]],
};
/// CIELAB of an "rgb(r, g, b)" colour as an eye of `sight` sees it.
function lab(css, sight) {
  const lin = css.match(/\d+/g).slice(0, 3).map(Number).map((c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4));
  const m = Machado[sight];
  const [r, g, b] = m.map((row) => Math.min(1, Math.max(0, row[0] * lin[0] + row[1] * lin[1] + row[2] * lin[2])));
  const x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const f = (t) => (t > 216 / 24389 ? Math.cbrt(t) : (24389 / 27 * t + 16) / 116);
  return [116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))];
}
/// CIE76: the straight distance in CIELAB, which the program's own test refines to CIEDE2000.
const distance = (one, two, sight) => Math.hypot(...lab(one, sight).map((v, k) => v - lab(two, sight)[k]));

test('the marks\' colours stand apart from every reflection order\'s, for every eye, in the page as drawn', async () => {
  const { page, close } = await openLesson('');
  await page.locator('input[name=view][value=mirrored]').check();
  const colours = await page.evaluate(() => ({
    source: getComputedStyle(document.querySelector('.marker.source')).borderTopColor,
    listener: getComputedStyle(document.querySelector('.marker.listener')).borderTopColor,
    mirroredSource: getComputedStyle(document.querySelector('#mirrored-rooms .mirror-source .mirror-mark')).stroke,
    mirroredListener: getComputedStyle(document.querySelector('#mirrored-rooms .mirror-listener')).stroke,
    orders: [0, 1, 2, 3].map((o) => {
      const line = [...document.querySelectorAll('#mirrored-rooms .mirror-line')].find((l) =>
        window.varnotel.lesson.table.find((p) => p.rank === Number(l.dataset.rank)).order === o);
      return getComputedStyle(line).stroke;
    }),
  }));
  assert.equal(colours.mirroredSource, colours.source, 'the source has one colour in both views');
  assert.equal(colours.mirroredListener, colours.listener, 'the listener has one colour in both views');
  for (const sight of Object.keys(Machado))
    for (const [name, colour] of [['source', colours.source], ['listener', colours.listener]]) {
      colours.orders.forEach((order, k) => {
        const d = distance(colour, order, sight);
        assert.ok(d >= 20, `${name} ${colour} against order ${k} ${order} under ${sight}: CIE76 ${d.toFixed(1)}`);
      });
    }
  await close();
});

test('in forced colours, light and dark, both marks stay visible over the black room', async () => {
  for (const colorScheme of ['light', 'dark']) {
    const { page, close } = await openLesson('', { forcedColors: 'active', colorScheme });
    await page.waitForFunction(() => !document.querySelector('.marker.source').hidden);
    const marks = await page.evaluate(() => ['source', 'listener'].map((which) => {
      const m = document.querySelector(`.marker.${which}`);
      const style = getComputedStyle(m);
      return { which, colour: style.borderTopColor, width: parseFloat(style.borderTopWidth), shown: m.getBoundingClientRect().width > 0 };
    }));
    for (const m of marks) {
      const [r, g, b] = m.colour.match(/\d+/g).map(Number);
      const lum = [r, g, b].map((c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4));
      const contrast = (0.2126 * lum[0] + 0.7152 * lum[1] + 0.0722 * lum[2] + 0.05) / 0.05;
      assert.ok(m.shown && m.width >= 2, `${colorScheme}: the ${m.which} mark is not drawn`);
      assert.ok(contrast >= 4.5, `${colorScheme}: the ${m.which} mark ${m.colour} has contrast ${contrast.toFixed(2)} on the black room`);
    }
    await close();
  }
});

test('the table is by delay, says so, keeps the rank as a column, switches to rank, and is one tab stop', async () => {
  const { page, close } = await openLesson('#source=150,420&listener=610,180');
  const rows = () => page.$$eval('#lesson-table tbody tr', (trs) => trs.map((r) => ({
    heard: Number(r.cells[0].textContent), delay: Number(r.cells[2].textContent), rank: Number(r.cells[6].textContent),
    stop: r.tabIndex })));
  let shown = await rows();
  assert.equal(shown.length, 25);
  shown.forEach((r, k) => {
    assert.equal(r.heard, k + 1);
    if (k > 0) assert.ok(r.delay >= shown[k - 1].delay, `row ${k + 1} arrives before row ${k}`);
  });
  assert.match(await page.locator('#lesson-table caption').textContent(), /order the listener hears them: shortest delay first/);
  assert.deepEqual(shown.map((r) => r.rank).sort((a, b) => a - b), Array.from({ length: 25 }, (_, k) => k + 1));
  assert.equal(shown.filter((r) => r.stop === 0).length, 1, 'one row in the tab order');
  // Every column is explained.
  const heads = await page.$$eval('#lesson-table thead th', (ths) => ths.map((t) => t.textContent));
  const explained = await page.$$eval('#lesson-columns dt', (dts) => dts.map((t) => t.textContent));
  assert.deepEqual(explained, heads);

  await page.locator('#order-choice input[value=rank]').check();
  shown = await rows();
  assert.deepEqual(shown.map((r) => r.rank), Array.from({ length: 25 }, (_, k) => k + 1));
  assert.match(await page.locator('#lesson-table caption').textContent(), /order the program draws them: by rank/);

  // Tab reaches the table once and leaves it at the next stop; the arrows move within.
  await page.locator('#order-choice input[value=rank]').focus();
  await page.keyboard.press('Tab');
  const first = await page.evaluate(() => document.activeElement.dataset.rank);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.rank), String(Number(first) + 2));
  assert.equal(await page.evaluate(() => window.varnotel.lesson.picked), Number(first) + 2);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.closest('#lesson-table')), null, 'Tab stayed in the table');
  await close();
});

test('the glossary\'s terms are <dfn>s in a <dl>, and every term link leads to one', async () => {
  const { page, close } = await openLesson('');
  const found = await page.evaluate(() => ({
    terms: [...document.querySelectorAll('#glossary dl > dt > dfn')].map((d) => d.id),
    links: [...document.querySelectorAll('a.term')].map((a) => a.getAttribute('href')),
  }));
  for (const key of ['echo', 'reflection', 'image-source', 'path', 'delay', 'loudness', 'reflection-factor', 'impulse-response'])
    assert.ok(found.terms.includes(`term-${key}`), `no <dfn> for ${key}`);
  assert.ok(found.links.length >= 6, 'the words in the page link to the glossary');
  for (const href of found.links) assert.ok(found.terms.includes(href.slice(1)), `${href} leads to no <dfn>`);
  await close();
});

test('each activity sets up its positions and settings, and its claims hold in the table the page shows', async () => {
  const { page, errors, close } = await openLesson('');
  /// Presses the button of `setup` and waits until the page shows its table.
  async function setUp(id, setup) {
    const s = parseSetup(setup);
    await page.locator(`#activity-${id} button[data-setup="${setup}"]`).click();
    await page.waitForFunction((e) => {
      const at = window.varnotel.points.read(), l = window.varnotel.lesson;
      return at && at.source.x === e.source.x && at.source.y === e.source.y && at.listener.x === e.listener.x &&
        at.listener.y === e.listener.y && l.width === e.width && l.reflection === e.reflection &&
        location.hash === `#${e.link}`;
    }, { ...s, link: setup.replace(/&width=50$|&reflection=0\.8$/, '') }, { timeout: 10000 });
    return page.evaluate(() => window.varnotel.lesson.table.map((p) => ({ rank: p.rank, order: p.order, delay: p.delay, gain: p.gain })));
  }
  for (const a of Activities.activities) {
    const rows = await setUp(a.id, a.setup);
    const compared = a.compare ? await setUp(a.id, a.compare) : null;
    for (const claim of a.claims) assert.equal(claimFault(claim, rows, compared), '', `${a.id}: ${JSON.stringify(claim)}`);
    // The words of the activity are shown, none a bare key.
    const words = await page.locator(`#activity-${a.id}`).textContent();
    assert.ok(!/activity\./.test(words), `${a.id} shows a key instead of its words`);
  }
  assert.deepEqual(errors, []);
  await close();
});

test('the position line gives metres of the room as wide as it is set', async () => {
  const { page, close } = await openLesson('#source=400,300&listener=100,599&width=20');
  await page.waitForFunction(() => /Source at 400, 300 \(10\.0 m across, 7\.5 m down\); listener at 100, 599 \(2\.5 m across, 15\.0 m down\)/
    .test(document.getElementById('where').textContent), null, { timeout: 5000 });
  assert.match(await page.locator('#where').textContent(), /room 20\.0 m wide and 15\.0 m long/);
  await close();
});

test('the teacher\'s notes are linked from the page and open from the one-file page too', async () => {
  const { page, close } = await openLesson('');
  assert.equal(await page.locator('#teacher-link').getAttribute('href'), 'teacher.html');
  const notes = await page.context().newPage();
  await notes.goto(url + 'teacher.html');
  assert.match(await notes.locator('h1').textContent(), /notes for the teacher/);
  await close();

  const context = await browser.newContext({ viewport: { width: 1100, height: 900 } });
  const single = await context.newPage();
  await single.goto('file://' + path.join(web.siteDir, '..', 'varnotel.html'));
  await single.waitForFunction(() => window.varnotel && window.varnotel.lesson && window.varnotel.lesson.refreshed > 0,
    null, { timeout: 20000 });
  const [opened] = await Promise.all([context.waitForEvent('page'), single.locator('#teacher-link').click()]);
  await opened.waitForLoadState();
  assert.match(await opened.locator('h1').textContent(), /notes for the teacher/);
  assert.match(await opened.locator('body').textContent(), /A 45-minute lesson/);
  await context.close();
});

test('axe-core finds nothing to fault with the mirrored rooms shown and a path picked', async () => {
  const { page, close } = await openLesson('');
  await page.locator('input[name=view][value=mirrored]').check();
  await page.locator('#lesson-table tbody tr').nth(3).click();
  await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const found = result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')}`);
  assert.deepEqual(found, []);
  await close();
});
