// The page in every language in headless Chromium: chosen by the browser's language, by the link's
// lang= and by the menu, each shows its own words (the menu's label, the teacher's link, the
// activities, the glossary, the table's decimal mark) with the right lang and direction on the document, having fetched no
// catalog but English and its own; the address and "Copy link" keep the language, and the teacher's
// notes open in it, from the site and from the one-file page.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const web = require('./browser.js');

const catalogDir = path.join(__dirname, '..', '..', 'src', 'platform', 'web', 'site', 'catalogs');
const catalog = (code) => JSON.parse(fs.readFileSync(path.join(catalogDir, `${code}.json`), 'utf8'));
const Codes = ['en', 'de', 'fr', 'es', 'pt-BR', 'zh-CN', 'ar'];

let url, browser;
web.siteForTests(test, (started) => ({ url, browser } = started));

const catalogFile = (code) => `strings_${code.replace(/-/g, '_')}.js`;

/// Opens the page at `fragment` with the browser's language `locale` (navigator.languages and the
/// Accept-Language header) and waits for the panels; `catalogs` lists the catalogs it fetches, in order.
async function openIn(fragment, locale = 'en-US') {
  const catalogs = [];
  const request = (r) => { const m = /\/(strings_\w+\.js)$/.exec(new URL(r.url()).pathname); if (m) catalogs.push(m[1]); };
  const { page, errors, close } = await web.openPage(browser, url + fragment, { locale }, { request });
  await page.waitForFunction(() => window.varnotel && window.varnotel.lesson && window.varnotel.lesson.placed &&
    window.varnotel.lesson.refreshed > 0, null, { timeout: 20000 });
  return { page, errors, close, catalogs };
}

/// Asserts that `page` shows `code`'s words, lang and direction.
async function assertLanguage(page, code, how) {
  const words = catalog(code);
  const shown = await page.evaluate(() => ({
    lang: document.documentElement.lang, dir: document.documentElement.dir,
    heading: document.getElementById('try-this-title').textContent,
    term: document.getElementById('term-echo').textContent,
    hear: document.querySelector('#activity-near-wall .activity-hear').textContent,
    glossary: document.getElementById('glossary-title').textContent,
    menu: document.getElementById('language').value,
    menuLabel: document.querySelector('label.language span').textContent,
    teacher: document.getElementById('teacher-link').getAttribute('href'),
    teacherWords: document.getElementById('teacher-link').textContent,
    delay: document.getElementById('lesson-table').tBodies[0].rows[0].cells[2].textContent,
  }));
  // The table's delays in the language's digits and decimal mark: three decimals, no other mark.
  const locale = code === 'ar' ? 'ar-u-nu-arab' : code;
  const digits = new Intl.NumberFormat(locale, { useGrouping: false }).format(1234567890);
  const mark = new Intl.NumberFormat(locale).formatToParts(1.5).find((p) => p.type === 'decimal').value;
  assert.match(shown.delay, new RegExp(`^[${digits}]+${mark.replace('.', '\\.')}[${digits}]{3}$`), `${code} ${how}: delay ${shown.delay}`);
  delete shown.delay;
  assert.deepEqual(shown, {
    lang: code, dir: code === 'ar' ? 'rtl' : 'ltr', heading: words['activities.heading'],
    term: words['glossary.echo.term'], hear: words['activities.hear'], glossary: words['glossary.heading'],
    menu: code, menuLabel: words['page.language'],
    teacher: code === 'en' ? 'teacher.html' : `teacher.html#lang=${code}`, teacherWords: words['page.teacher-link'],
  }, `${code} ${how}`);
}

/// The catalogs a page in `code` may have fetched: English, the page's own, and its language's.
const fetchedFor = (code) => [...new Set(['en', code].map(catalogFile))];

test('each language is chosen by the browser\'s language and by the link, and shows its own words', async () => {
  for (const code of Codes) {
    const byBrowser = await openIn('', code === 'pt-BR' ? 'pt-BR' : code === 'zh-CN' ? 'zh-CN' : code);
    await assertLanguage(byBrowser.page, code, 'by the browser');
    assert.deepEqual(byBrowser.errors, []);
    assert.deepEqual(byBrowser.catalogs, fetchedFor(code), `${code} by the browser: the catalogs fetched`);
    await byBrowser.close();
    // The link wins over the browser, whose language's catalog is then never fetched.
    const byLink = await openIn(`#source=200,300&listener=600,300&lang=${code}`, 'fr-FR');
    await assertLanguage(byLink.page, code, 'by the link');
    assert.deepEqual(byLink.errors, []);
    assert.deepEqual(byLink.catalogs, fetchedFor(code), `${code} by the link: the catalogs fetched`);
    await byLink.close();
  }
});

test('the menu changes the language, fetching its catalog once, and the address keeps it and is followed', async () => {
  const { page, errors, close, catalogs } = await openIn('#source=200,300&listener=600,300');
  await assertLanguage(page, 'en', 'at the start');
  assert.deepEqual(catalogs, [catalogFile('en')], 'the catalogs fetched at the start');
  // Each language by the menu, Arabic last: each change fetches the chosen language's catalog alone.
  const chosen = Codes.filter((c) => c !== 'en');
  for (const [k, code] of chosen.entries()) {
    await page.locator('#language').selectOption(code);
    await page.waitForFunction((c) => document.documentElement.lang === c, code, { timeout: 5000 });
    await assertLanguage(page, code, 'by the menu');
    assert.deepEqual(catalogs, ['en', ...chosen.slice(0, k + 1)].map(catalogFile),
      `the catalogs fetched on the way to ${code}`);
  }
  assert.match(await page.evaluate(() => location.hash), /^#source=200,300&listener=600,300&lang=ar$/);
  // Moving a point rewrites the address: the language stays in it.
  await page.evaluate(() => window.varnotel.points.place('source', 300, 300));
  await page.waitForFunction(() => /^#source=300,300&listener=600,300&lang=ar$/.test(location.hash), null, { timeout: 10000 });
  // A link of only a language changes the language and leaves the points.
  await page.evaluate(() => { location.hash = 'lang=de'; });
  await page.waitForFunction(() => document.documentElement.lang === 'de', null, { timeout: 5000 });
  await assertLanguage(page, 'de', 'by the address');
  const where = await page.evaluate(() => window.varnotel.points.read());
  assert.deepEqual(where.source, { x: 300, y: 300 });
  // A language chosen again is not fetched again.
  for (const code of ['ar', 'en']) {
    await page.locator('#language').selectOption(code);
    await page.waitForFunction((c) => document.documentElement.lang === c, code, { timeout: 5000 });
  }
  assert.equal(catalogs.length, Codes.length, `each catalog fetched once: ${catalogs.join(', ')}`);
  await assertLanguage(page, 'en', 'back to English');
  assert.doesNotMatch(await page.evaluate(() => location.hash), /lang=/);
  assert.deepEqual(errors, []);
  await close();
});

test('the teacher\'s notes open in the language of their link, from the site and from the one-file page', async () => {
  const context = await browser.newContext({ viewport: { width: 1100, height: 900 }, locale: 'en-US' });
  const notes = await context.newPage();
  for (const code of ['de', 'zh-CN', 'ar']) {
    await notes.goto(url + `teacher.html#lang=${code}`);
    await notes.waitForFunction((c) => document.documentElement.lang === c, code, { timeout: 5000 });
    assert.equal(await notes.locator('h1').textContent(), catalog(code)['teacher.intro.2']);
    assert.equal(await notes.evaluate(() => document.documentElement.dir), code === 'ar' ? 'rtl' : 'ltr');
    // Every way back to the room keeps the language.
    assert.deepEqual(await notes.locator('.back a').evaluateAll((links) => [...new Set(links.map((a) => a.getAttribute('href')))]),
      [`index.html#lang=${code}`]);
  }
  const single = await context.newPage();
  await single.goto('file://' + path.join(web.siteDir, '..', 'varnotel.html') + '#lang=fr');
  await single.waitForFunction(() => window.varnotel && window.varnotel.lesson && window.varnotel.lesson.refreshed > 0,
    null, { timeout: 20000 });
  const [opened] = await Promise.all([context.waitForEvent('page'), single.locator('#teacher-link').click()]);
  await opened.waitForLoadState();
  assert.equal(await opened.locator('h1').textContent(), catalog('fr')['teacher.intro.2']);
  assert.equal(await opened.evaluate(() => document.documentElement.lang), 'fr');
  await context.close();
});

test('the room is drawn while its language\'s words are on their way, which never show in English meanwhile', async () => {
  const context = await browser.newContext({ viewport: { width: 1100, height: 900 }, locale: 'en-US' });
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await context.route('**/strings_de.js', async (route) => { await held; await route.continue(); });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url + '#lang=de');
  // At once, the scripts run and the catalog asked for: no English word shows.
  const waiting = await page.evaluate(() => {
    const laidOut = [...document.querySelectorAll('[data-t], [data-t-html]')].filter((e) => e.getClientRects().length > 0);
    return {
      lang: document.documentElement.lang,
      shown: laidOut.filter((e) => getComputedStyle(e).visibility === 'visible').map((e) => e.dataset.t || e.dataset.tHtml),
      waiting: laidOut.length > 0,
    };
  });
  assert.deepEqual(waiting, { lang: 'en', shown: [], waiting: true }, 'English words shown while the German ones were on their way');
  // The room does not wait for the words.
  await page.waitForFunction(() => window.varnotel && window.varnotel.framesShown() > 2, null, { timeout: 20000 });
  await web.assertPicture(page, null, null, 'drawn with the words held back');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en', 'the words were not held back');
  release();
  await page.waitForFunction(() => window.varnotel.lesson && window.varnotel.lesson.refreshed > 0, null, { timeout: 20000 });
  await assertLanguage(page, 'de', 'once its words arrived');
  assert.deepEqual(errors, []);
  await context.close();
});
