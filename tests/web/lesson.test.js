// The lesson beside the room in headless Chromium: a link's positions, the table, the download and the
// clap against varnotel-render's own outputs for the same inputs, and the panels' accessibility.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const web = require('./browser.js');

const catalogDir = path.join(__dirname, '..', '..', 'src', 'platform', 'web', 'site', 'catalogs');
const catalog = (code) => JSON.parse(fs.readFileSync(path.join(catalogDir, `${code}.json`), 'utf8'));

let url, browser;
web.siteForTests(test, (started) => ({ url, browser } = started));

/// Opens the page at `fragment` and waits until the link has been followed and the panels filled.
async function openLesson(fragment) {
  const opened = await web.openSite(browser, url + fragment);
  await opened.page.waitForFunction(() => window.varnotel.lesson && window.varnotel.lesson.placed &&
    window.varnotel.lesson.refreshed > 0, null, { timeout: 15000 });
  await web.waitFrames(opened.page);
  return opened;
}

function render(args) {
  return execFileSync(web.renderPath, ['--frames', '3', ...args]);
}

/// The renderer's text table as rows of {rank, cell, delay}.
function rendererTable(args) {
  const lines = render(['--table', ...args]).toString().trim().split('\n').slice(1);
  return lines.map((line) => {
    const f = line.trim().split(/\s+/);
    return { rank: Number(f[0]), cell: `${f[1]}, ${f[2]}`, delay: Number(f[10]) };
  });
}

/// The page's table as rows of {rank, cell, delay}, from the cells as shown, in rank order.
async function pageTable(page) {
  const rows = await page.$$eval('#lesson-table tbody tr', (trs) => trs.map((r) => ({
    rank: Number(r.cells[6].textContent), cell: r.cells[5].textContent.replace(/\u2212/g, '-'),
    delay: Number(r.cells[2].textContent),
  })));
  return rows.sort((a, b) => a.rank - b.rank);
}

/// The 16-bit samples of a WAV file's data chunk, and its rate, channels and sample width.
function wavSamples(bytes) {
  const b = Buffer.from(bytes);
  assert.equal(b.toString('latin1', 0, 4), 'RIFF');
  assert.equal(b.toString('latin1', 8, 12), 'WAVE');
  let format = null;
  for (let at = 12; at + 8 <= b.length;) {
    const id = b.toString('latin1', at, at + 4), size = b.readUInt32LE(at + 4);
    if (id === 'fmt ') format = { channels: b.readUInt16LE(at + 10), rate: b.readUInt32LE(at + 12), bits: b.readUInt16LE(at + 22) };
    if (id === 'data') {
      const samples = [];
      for (let k = 0; k + 1 < size; k += 2) samples.push(b.readInt16LE(at + 8 + k));
      return { format, samples };
    }
    at += 8 + size + (size & 1);
  }
  throw new Error('no data chunk');
}

test('a link places the points: the renderer\'s picture, and the table of its --table for that width', async () => {
  const cases = [
    { source: { x: 150, y: 420 }, listener: { x: 610, y: 180 }, width: 30 },
    // Both points against the walls, at the default width.
    { source: { x: 799, y: 0 }, listener: { x: 0, y: 599 }, width: null },
  ];
  for (const c of cases) {
    const fragment = `#source=${c.source.x},${c.source.y}&listener=${c.listener.x},${c.listener.y}` +
      (c.width ? `&width=${c.width}` : '');
    const { page, errors, close } = await openLesson(fragment);
    await web.assertPicture(page, c.source, c.listener, fragment);
    const expected = rendererTable(['--source', `${c.source.x},${c.source.y}`, '--listener',
      `${c.listener.x},${c.listener.y}`, ...(c.width ? ['--room-width', String(c.width)] : [])]);
    const shown = await pageTable(page);
    assert.equal(shown.length, 25, `${fragment}: rows`);
    for (let k = 0; k < expected.length; k++) {
      assert.equal(shown[k].cell, expected[k].cell, `${fragment}: rank ${k + 1}'s image cell`);
      // Both show three decimals of the same double.
      assert.ok(Math.abs(shown[k].delay - expected[k].delay) < 0.0011,
        `${fragment}: rank ${k + 1} delay ${shown[k].delay} ms, the renderer's ${expected[k].delay} ms`);
    }
    assert.equal(await page.evaluate(() => location.hash), fragment, 'the link as opened is the link kept');
    assert.deepEqual(errors, []);
    await close();
  }
});

test('the downloaded impulse response is the renderer\'s --impulse within one step per sample', async () => {
  const { page, close } = await openLesson('#source=300,200&listener=520,470&width=20&reflection=0.6');
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('link', { name: /Download the impulse response/ }).click(),
  ]);
  assert.equal(download.suggestedFilename(), 'impulse-response.wav');
  const got = wavSamples(fs.readFileSync(await download.path()));
  const file = `${fs.mkdtempSync('/tmp/varnotel-lesson-')}/impulse.wav`;
  render(['--source', '300,200', '--listener', '520,470', '--room-width', '20', '--reflection', '0.6', '--impulse', file]);
  const want = wavSamples(fs.readFileSync(file));
  assert.deepEqual(got.format, { channels: 1, rate: 48000, bits: 16 });
  assert.deepEqual(got.format, want.format);
  assert.equal(got.samples.length, want.samples.length, 'samples');
  let worst = 0, at = -1;
  for (let n = 0; n < want.samples.length; n++) {
    const d = Math.abs(got.samples[n] - want.samples[n]);
    if (d > worst) { worst = d; at = n; }
  }
  assert.ok(worst <= 1, `sample ${at}: ${got.samples[at]}, the renderer's ${want.samples[at]}`);
  assert.ok(want.samples.some((s) => s !== 0), 'the renderer\'s response is not silent');
  await close();
});

test('Hear starts audio only when asked, and plays the clap', async () => {
  const { page, errors, close } = await openLesson('');
  assert.equal(await page.evaluate(() => window.varnotel.lesson.audio), null, 'an audio context before any click');
  await page.getByRole('button', { name: 'Hear a clap in this room' }).click();
  await page.waitForFunction(() => window.varnotel.lesson.audio && window.varnotel.lesson.audio.state === 'running',
    null, { timeout: 5000 });
  assert.equal(await page.evaluate(() => window.varnotel.lesson.played), 1);
  // With the switch on, releasing a point plays again.
  await page.getByRole('checkbox', { name: /Play again/ }).check();
  const at = await web.clientPoint(page, 400, 100);
  await page.mouse.click(at.x, at.y);
  await page.waitForFunction(() => window.varnotel.lesson.played === 2, null, { timeout: 5000 });
  assert.deepEqual(errors, []);
  await close();
});

test('the link follows a drag without adding history, and reopens to the same picture', async () => {
  const { page, close } = await openLesson('#source=200,300&listener=600,300');
  const historyBefore = await page.evaluate(() => history.length);
  const from = await web.clientPoint(page, 200, 300), to = await web.clientPoint(page, 330, 140);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 8 });
  await page.mouse.up();
  await page.waitForFunction(() => location.hash === '#source=330,140&listener=600,300', null, { timeout: 5000 });
  assert.equal(await page.evaluate(() => history.length), historyBefore, 'entries added to the history');
  const link = page.url();
  await web.waitFrames(page);
  await web.assertPicture(page, { x: 330, y: 140 }, { x: 600, y: 300 }, 'after the drag');
  await close();
  const reopened = await openLesson(link.slice(link.indexOf('#')));
  await web.assertPicture(reopened.page, { x: 330, y: 140 }, { x: 600, y: 300 }, `reopened at ${link}`);
  await reopened.close();
});

test('a bad link or setting is refused with a note, never a broken page', async () => {
  const cases = [
    { fragment: '#source=abc&listener=1,2', where: '#lesson-note', says: /could not be read/ },
    { fragment: '#source=900,10&listener=1,2', where: '#lesson-note', says: /could not be read/ },
    { fragment: '#source=10,10&listener=1,2&volume=3', where: '#lesson-note', says: /could not be read/ },
    { fragment: '#source=10,10&listener=1,2&width=5000', where: '#lesson-note', says: /width of 5000 .*1000/ },
    { fragment: '#source=10,10&listener=1,2&reflection=1.5', where: '#lesson-note', says: /reflection factor of 1\.5 / },
  ];
  for (const c of cases) {
    const { page, errors, close } = await openLesson(c.fragment);
    assert.match(await page.locator(c.where).textContent(), c.says, c.fragment);
    assert.ok(await page.locator(c.where).isVisible(), `${c.fragment}: the note is not shown`);
    assert.deepEqual(errors, [], c.fragment);
    await close();
  }
  // A width typed out of range is refused at once, and the download with it.
  const { page, close } = await openLesson('');
  await page.locator('#lesson-width').fill('0');
  assert.match(await page.locator('#lesson-message').textContent(), /width/);
  await page.locator('#lesson-width').fill('50');
  assert.equal(await page.locator('#lesson-message').textContent(), '');
  await close();
});

test('the settings take a decimal comma or point in any language, ask about a thousands mark, and refuse in the user\'s words', async () => {
  const cases = [
    // [the browser's language, the page's language, the reflection factor as shown at first, an example in its notation]
    ['de-DE', 'de', '0,8', '0,8'],
    ['en-US', 'en', '0.8', '0.8'],
  ];
  for (const [locale, code, shown, example] of cases) {
    const words = catalog(code);
    const context = await browser.newContext({ locale, viewport: { width: 1100, height: 900 } });
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.varnotel && window.varnotel.lesson && window.varnotel.lesson.refreshed > 0,
      null, { timeout: 20000 });
    assert.equal(await page.inputValue('#lesson-reflection'), shown, locale);
    for (const [typed, read] of [['0,5', 0.5], ['0.25', 0.25]]) {
      await page.fill('#lesson-reflection', typed);
      assert.equal(await page.textContent('#lesson-message'), '', `${locale}: "${typed}" refused`);
      // The address ends with the page's language where it is not English.
      await page.waitForFunction((r) => /&reflection=([\d.]+)(&lang=[\w-]+)?$/.exec(location.hash)?.[1] === String(r), read,
        { timeout: 3000 }).catch(() => {});
      assert.match(await page.evaluate(() => location.hash), new RegExp(`&reflection=${read}(&lang=[\\w-]+)?$`), `${locale}: "${typed}"`);
    }
    await page.fill('#lesson-reflection', '2');
    assert.equal(await page.textContent('#lesson-message'),
      words['settings.reflection-range'].replace('{max}', '1').replace('{example}', example), locale);
    assert.equal(await page.getAttribute('#lesson-reflection', 'aria-invalid'), 'true');
    assert.equal(await page.getAttribute('#lesson-width', 'aria-invalid'), 'false');
    await page.fill('#lesson-reflection', '0,8');
    await page.fill('#lesson-width', '12,5');
    assert.equal(await page.textContent('#lesson-message'), '', `${locale}: "12,5" m refused`);
    await page.waitForFunction(() => window.varnotel.lesson.width === 12.5, null, { timeout: 3000 });
    // "1,000" is 1 to a German and 1000 to an English reader: asked about, and the room stays as it was.
    await page.fill('#lesson-width', '1,000');
    assert.equal(await page.textContent('#lesson-message'), words['settings.width-unclear']
      .replace('{typed}', '1,000').replace(/\{small\}/g, '1').replace(/\{large\}/g, '1000'), locale);
    assert.equal(await page.getAttribute('#lesson-width', 'aria-invalid'), 'true');
    assert.equal(await page.evaluate(() => window.varnotel.lesson.width), 12.5, `${locale}: "1,000" was read as a number`);
    await context.close();
  }
});

test('in German the table has decimal commas and German words; a change of language rewrites the panels and keeps the settings', async () => {
  const de = catalog('de'), ar = catalog('ar'), fr = catalog('fr');
  const { page, errors, close } = await openLesson('#source=150,420&listener=610,180&width=12.5&reflection=0.6&lang=de');
  const shown = () => page.evaluate(() => ({
    width: document.getElementById('lesson-width').value, reflection: document.getElementById('lesson-reflection').value,
    caption: document.querySelector('#lesson-table caption').textContent,
    heads: [...document.querySelectorAll('#lesson-table thead th')].map((th) => th.textContent),
    row: [...document.querySelector('#lesson-table tbody tr').cells].map((td) => td.textContent),
    sentence: document.getElementById('path-sentence').textContent,
    stepper: [...document.querySelectorAll('#walls-choice label')].map((l) => l.textContent.trim()),
    values: [window.varnotel.lesson.width, window.varnotel.lesson.reflection],
  }));
  let now = await shown();
  assert.equal(now.caption, de['table.caption.delay']);
  assert.deepEqual(now.heads.slice(0, 4), [de['table.heard'], de['table.walls'], de['table.delay'], de['table.gain']]);
  assert.equal(now.row[1], de['table.walls.none']);
  assert.match(now.row[2], /^\d+,\d{3}$/, 'the delay with a decimal comma');
  assert.match(now.row[3], /^0,\d{3,}$/, 'the gain with a decimal comma');
  assert.deepEqual([now.width, now.reflection], ['12,5', '0,6']);
  await page.locator('#lesson-table tbody tr').nth(3).click();
  assert.match((await shown()).sentence, /^Weg \d+: prallt /);

  // The menu: every number and word anew, the values the same.
  await page.locator('#language').selectOption('ar');
  await page.waitForFunction(() => document.documentElement.dir === 'rtl');
  now = await shown();
  assert.deepEqual([now.width, now.reflection], ['\u0661\u0662\u066B\u0665', '\u0660\u066B\u0666']);
  assert.deepEqual(now.values, [12.5, 0.6]);
  assert.equal(now.caption, ar['table.caption.delay']);
  assert.match(now.row[2], /^[\u0660-\u0669]+\u066B[\u0660-\u0669]{3}$/, 'the delay in Arabic digits');
  assert.match(now.sentence, /^المسار [\u0660-\u0669]+: ينعكس /);
  assert.deepEqual(now.stepper, ['\u0660', '\u0661', '\u0662', '\u0663']);
  assert.match(await page.evaluate(() => location.hash), /&width=12\.5&reflection=0\.6&lang=ar$/);
  // The mirrored rooms read right to left, but stay geometry: the listener's label stands right of its mark.
  await page.locator('input[name=view][value=mirrored]').check();
  const listener = await page.evaluate(() => {
    const label = document.querySelector('#mirrored-rooms .mirror-listener-label');
    return { text: label.textContent, label: label.getBoundingClientRect().toJSON(),
      mark: document.querySelector('#mirrored-rooms .mirror-listener').getBoundingClientRect().toJSON() };
  });
  assert.equal(listener.text, ar['mirror.label.listener']);
  assert.ok(listener.label.left >= listener.mark.right - 1, `the label ${JSON.stringify(listener.label)} runs over its mark`);

  // A refusal is rewritten in the next language, the text typed kept as typed.
  await page.fill('#lesson-width', '2.500');
  await page.locator('#language').selectOption('fr');
  await page.waitForFunction(() => document.documentElement.lang === 'fr');
  assert.equal(await page.inputValue('#lesson-width'), '2.500');
  assert.equal(await page.textContent('#lesson-message'), fr['settings.width-unclear']
    .replace('{typed}', '2.500').replace(/\{small\}/g, '2,5').replace(/\{large\}/g, '2500'));
  assert.equal(await page.inputValue('#lesson-reflection'), '0,6');
  assert.deepEqual(await page.evaluate(() => [window.varnotel.lesson.width, window.varnotel.lesson.reflection]), [12.5, 0.6]);
  assert.deepEqual(errors, []);
  await close();
});

test('in every language the mirrored rooms\' labels of the source and the listener stay clear of each other and of the marks', async () => {
  for (const fragment of ['#source=150,420&listener=610,180', '#source=300,300&listener=420,300', '#source=420,300&listener=300,300']) {
    const { page, errors, close } = await openLesson(fragment);
    await page.locator('input[name=view][value=mirrored]').check();
    for (const code of ['en', 'de', 'fr', 'es', 'pt-BR', 'zh-CN', 'ar']) {
      await page.locator('#language').selectOption(code);
      await page.waitForFunction((c) => document.querySelector('#mirrored-rooms .mirror-listener-label').textContent ===
        c, catalog(code)['mirror.label.listener']);
      const boxes = await page.evaluate(() => {
        const box = (selector) => document.querySelector(`#mirrored-rooms ${selector}`).getBoundingClientRect().toJSON();
        return { source: box('.mirror-label[data-rank="1"]'), listener: box('.mirror-listener-label'),
          listenerMark: box('.mirror-listener'), sourceMark: box('.mirror-source .mirror-mark') };
      });
      const meets = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
      for (const [one, other] of [['source', 'listener'], ['source', 'listenerMark'], ['listener', 'sourceMark']])
        assert.ok(!meets(boxes[one], boxes[other]), `${fragment} in ${code}: the ${one} label meets the ${other}`);
    }
    assert.deepEqual(errors, []);
    await close();
  }
});

test('axe-core finds nothing to fault with the panels shown, in English, Arabic and Chinese', async () => {
  for (const fragment of ['', '#lang=ar', '#lang=zh-CN']) {
    const { page, close } = await openLesson(fragment);
    // A path picked and the mirrored rooms shown: their words, names and labels in the language too.
    await page.locator('#lesson-table tbody tr').nth(3).click();
    await page.locator('input[name=view][value=mirrored]').check();
    await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
    const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
    const found = result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')}`);
    assert.deepEqual(found, [], fragment || 'English');
    await close();
  }
});
