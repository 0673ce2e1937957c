// The words around the room in the reader's language, in headless Chromium: the controls, the status
// line and the live line as the link's language writes them, numbers included; a change of language
// rewrites them at once, whatever the program's state; the Arabic page keeps the room left to right;
// and the messages said when the program or the scripts cannot load.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const web = require('./browser.js');

const catalogDir = path.join(__dirname, '..', '..', 'src', 'platform', 'web', 'site', 'catalogs');
const catalog = (code) => JSON.parse(fs.readFileSync(path.join(catalogDir, `${code}.json`), 'utf8'));

let url, browser;
web.siteForTests(test, (started) => ({ url, browser } = started));

/// A pattern for `template` (a catalog text) with each placeholder caught by name, as `holes` says
/// (a pattern per name; any text where it names none).
function templatePattern(template, holes = {}) {
  const parts = template.split(/(\{\w+\})/);
  return new RegExp('^' + parts.map((part) => {
    const hole = /^\{(\w+)\}$/.exec(part);
    if (!hole) return part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    return `(?<${hole[1]}>${holes[hole[1]] || '.+?'})`;
  }).join('') + '$');
}

/// Opens the page at `fragment` and waits until the live line has something to say.
async function open(fragment, locale = 'en-US') {
  const { page, errors, close } = await web.openPage(browser, url + fragment, { locale });
  await page.waitForFunction(() => window.varnotel && window.varnotel.framesShown() > 2 &&
    document.getElementById('where').textContent !== '', null, { timeout: 20000 });
  return { page, errors, close };
}

/// What the page shows around the room, as the reader sees and hears it.
const shownWords = (page) => page.evaluate(() => {
  const text = (selector) => document.querySelector(selector).textContent.trim();
  const attribute = (selector, name) => document.querySelector(selector).getAttribute(name);
  return {
    title: document.title, description: attribute('meta[name="description"]', 'content'),
    status: text('#status'), pause: text('#pause'), reset: text('#reset'), legend: text('#controls legend'),
    slider: text('label:has(#source-x)'), about: text('#about p'), aboutName: attribute('#about', 'aria-label'),
    room: attribute('#room', 'aria-label'), footer: text('footer a'), show: text('label:has(#show-markers)'),
    marker: attribute('.marker.source', 'aria-label'), where: text('#where'),
  };
});

/// The words `code`'s catalog gives those parts while the motion runs, the marker's and live line's as
/// patterns.
function expectedWords(code) {
  const words = catalog(code);
  return {
    title: words['page.title'], description: words['page.description'], status: words['status.running'],
    pause: words['controls.pause'], reset: words['controls.reset'], legend: words['controls.source'],
    slider: words['controls.source-across'], about: words['page.about'], aboutName: words['page.about-name'],
    room: words['page.room-name'], footer: words['page.project'], show: words['markers.show'],
  };
}

test('a link\'s language writes the controls, the status line and the live line, numbers as it writes them', async () => {
  const cases = [
    // [language, a digit, the decimal mark]
    ['de', '[0-9]', ','], ['fr', '[0-9]', ','], ['pt-BR', '[0-9]', ','], ['zh-CN', '[0-9]', '\\.'],
    ['ar', '[\u0660-\u0669]', '\u066b'], ['en', '[0-9]', '\\.'],
  ];
  for (const [code, digit, mark] of cases) {
    const { page, errors, close } = await open(`#source=200,300&listener=600,300&lang=${code}`, 'en-US');
    // The points stand where the link put them once the panels follow it.
    await page.waitForFunction(() => window.varnotel.lesson.placed, null, { timeout: 20000 });
    await web.waitFrames(page);
    const shown = await shownWords(page);
    const { marker, where, ...words } = shown;
    assert.deepEqual(words, expectedWords(code), code);
    const integer = `${digit}+`, metres = `${digit}+${mark}${digit}`;
    const markerForm = templatePattern(catalog(code)['markers.source-at'], { x: integer, y: integer, left: integer, top: integer });
    assert.match(marker, markerForm, `${code}: the source's marker`);
    // Every number of the live line in the language's digits, the metres with one digit after its mark.
    const line = templatePattern(catalog(code)['live.line'], {
      sourceX: integer, sourceY: integer, listenerX: integer, listenerY: integer, pixelsWide: integer,
      pixelsHigh: integer, direct: integer, echo: integer, sourceAcross: metres, sourceDown: metres,
      listenerAcross: metres, listenerDown: metres, roomWide: metres, roomLong: metres,
    }).exec(where);
    assert.ok(line, `${code}: the live line "${where}" is not the catalog's sentence with its numbers`);
    const wall = ['live.off-left', 'live.off-right', 'live.off-top', 'live.off-bottom'].map((k) => catalog(code)[k]);
    assert.ok(wall.includes(line.groups.wall), `${code}: the echo's wall "${line.groups.wall}"`);
    assert.deepEqual(errors, [], code);
    await close();
  }
});

test('a change of language rewrites the status line and the live line at once, running, paused and stopped', async () => {
  const { page, errors, close } = await open('#source=200,300&listener=600,300');
  const status = () => page.textContent('#status');
  const where = () => page.textContent('#where');
  // A language's words arrive a moment after it is chosen; the page writes them all in one go.
  const choose = async (code) => {
    await page.locator('#language').selectOption(code);
    await page.waitForFunction((c) => document.documentElement.lang === c, code, { timeout: 10000 });
  };
  await page.waitForFunction(() => window.varnotel.lesson.placed, null, { timeout: 20000 });

  await choose('es');
  assert.equal(await status(), catalog('es')['status.running']);
  assert.match(await where(), /^Fuente sonora en 200, 300 \(/);

  await page.click('#pause');
  assert.equal(await status(), catalog('es')['status.paused']);
  await choose('de');
  assert.equal(await status(), catalog('de')['status.paused']);
  assert.equal(await page.textContent('#pause'), catalog('de')['controls.resume']);
  await page.click('#pause');
  assert.equal(await status(), catalog('de')['status.running']);

  // Stopped by Esc nothing moves, so nothing else would write the lines again.
  await page.focus('#room');
  await page.keyboard.press('Escape');
  await page.waitForFunction((t) => document.getElementById('status').textContent === t,
    catalog('de')['status.stopped'], { timeout: 5000 });
  for (const code of ['fr', 'ar', 'en']) {
    await choose(code);
    assert.equal(await status(), catalog(code)['status.stopped'], `${code}: stopped`);
    assert.equal(await page.textContent('#start-again'), catalog(code)['controls.start-again'], code);
    assert.ok((await where()).startsWith(catalog(code)['live.line'].split('{')[0]), `${code}: "${await where()}"`);
  }
  await choose('zh-CN');
  await page.click('#start-again');
  assert.equal(await status(), catalog('zh-CN')['status.running']);
  assert.deepEqual(errors, []);
  await close();
});

test('the Arabic page writes its live line in Arabic-Indic digits and keeps the room left to right', async () => {
  const { page, errors, close } = await open('#lang=ar');
  const line = await page.textContent('#where');
  assert.match(line, /[\u0660-\u0669]/);
  assert.doesNotMatch(line, /[0-9]/, `an ASCII digit in "${line}"`);
  const directions = await page.evaluate(() => ({
    document: document.documentElement.dir, status: getComputedStyle(document.getElementById('status')).direction,
    stage: getComputedStyle(document.getElementById('stage')).direction,
    room: getComputedStyle(document.getElementById('room')).direction,
  }));
  assert.deepEqual(directions, { document: 'rtl', status: 'rtl', stage: 'ltr', room: 'ltr' });
  // The left wall stays on the left: a drag near the room's left puts the source there, as the
  // marker over the room shows and the renderer draws it.
  const at = await web.clientPoint(page, 150, 300);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  // Held over a few frames: the program looks at the mouse once a frame.
  await web.waitFrames(page, 3);
  await page.mouse.up();
  await page.waitForFunction(() => { const p = window.varnotel.points.read(); return p && p.source.x === 150; }, null,
    { timeout: 5000 });
  await web.waitFrames(page);
  await web.assertPicture(page, { x: 150, y: 300 }, null, 'the Arabic page');
  assert.deepEqual(errors, []);
  await close();
});

test('when the program or the scripts cannot load, the status line says so in the reader\'s language', async () => {
  const disk = `file://${path.join(web.siteDir, 'index.html')}`;
  const cases = [
    // [what, address, the browser's language, the program's file refused, language, key]
    ['scripts from a disk, by the link', `${disk}#lang=de`, 'fr-FR', false, 'de', 'status.scripts-from-disk'],
    ['scripts from a disk, by the browser', disk, 'pt-BR', false, 'pt-BR', 'status.scripts-from-disk'],
    ['scripts from a disk, neither known', `${disk}#lang=xx`, 'ja-JP', false, 'en', 'status.scripts-from-disk'],
    ['program missing', `${url}#lang=zh-CN`, 'en-US', true, 'zh-CN', 'status.failed-start'],
    ['program missing, by the browser', url, 'ar-EG', true, 'ar', 'status.failed-start'],
  ];
  for (const [what, address, locale, refused, code, key] of cases) {
    const context = await browser.newContext({ locale });
    const page = await context.newPage();
    if (refused) await page.route('**/varnotel.wasm', (r) => r.fulfill({ status: 404, body: 'not found' }));
    await page.goto(address);
    await page.waitForFunction((loading) => !Object.values(loading).includes(document.getElementById('status').textContent),
      Object.fromEntries(['en', 'de', 'pt-BR', 'zh-CN', 'ar'].map((c) => [c, catalog(c)['status.loading']])), { timeout: 10000 });
    assert.match(await page.textContent('#status'), templatePattern(catalog(code)[key]), what);
    await context.close();
  }
});
