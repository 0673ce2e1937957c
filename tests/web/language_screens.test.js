// The page's languages on every screen, in headless Chromium: in the pseudo-language (every text 40 %
// longer, accented) no text is cut or overlaps another on any screen the page's tests know; the room's
// pixels stay the program's, and on the screen where they are, in Arabic, right to left, and in the
// pseudo-language; axe-core finds nothing to fault in Arabic and in Chinese.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const web = require('./browser.js');

let url, browser;
web.siteForTests(test, (started) => ({ url, browser } = started));

/// The least brightness (of 255) a lit canvas pixel must leave on the screen where it is shown.
const VisibleLevel = 16;

/// Holds the motion and waits until no new frame comes and the canvas shows the last one.
async function holdStill(page) {
  await page.evaluate(() => window.varnotel.setPaused(true));
  for (let frames = -1; ;) {
    await page.waitForTimeout(60);
    const now = await page.evaluate(() => window.varnotel.framesShown());
    if (now === frames) break;
    frames = now;
  }
  await web.nextPaint(page);
}

const openAt = (fragment, options) => web.openLesson(browser, url, fragment, options);

/// Every text of the page that is cut (wider or taller than a box that hides its overflow, ended by an
/// ellipsis, or running off the side of the screen) and every two texts of different elements whose
/// boxes overlap, each said in a line. Texts are the rendered lines of each text node; a box that
/// scrolls its overflow shows only the part of a text within it.
function textFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const name = (el) => `${el.tagName.toLowerCase()}${el.id ? '#' + el.id : ''}${el.classList.length ? '.' + [...el.classList].join('.') : ''}`;
    const said = (node) => JSON.stringify(node.data.trim().slice(0, 30));
    const texts = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const el = node.parentElement;
      if (!node.data.trim() || el.closest('script, style, noscript, select')) continue;
      // Not shown: hidden, transparent, or below a closed <details>, whose boxes Chromium keeps.
      if (!el.checkVisibility({ visibilityProperty: true, opacityProperty: true, checkVisibilityCSS: true, checkOpacity: true })) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      let lines = [...range.getClientRects()].filter((r) => r.width > 0.5 && r.height > 0.5)
        .map((r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom }));
      if (lines.length === 0) continue;
      for (let box = el; box && box !== document.body; box = box.parentElement) {
        const style = getComputedStyle(box);
        if (style.textOverflow === 'ellipsis' && box.scrollWidth > box.clientWidth + 1) {
          faults.push(`${name(el)} ${said(node)}: ended by an ellipsis in ${name(box)}`);
          break;
        }
        const hides = [style.overflowX, style.overflowY].some((o) => o === 'hidden' || o === 'clip');
        const scrolls = [style.overflowX, style.overflowY].some((o) => o === 'auto' || o === 'scroll');
        if (!hides && !scrolls) continue;
        const b = box.getBoundingClientRect();
        const inner = { left: b.left + box.clientLeft, top: b.top + box.clientTop };
        inner.right = inner.left + box.clientWidth;
        inner.bottom = inner.top + box.clientHeight;
        if (hides && lines.some((r) => r.left < inner.left - 1 || r.right > inner.right + 1 ||
            r.top < inner.top - 1 || r.bottom > inner.bottom + 1)) {
          faults.push(`${name(el)} ${said(node)}: cut by ${name(box)}`);
          break;
        }
        lines = lines.map((r) => ({ left: Math.max(r.left, inner.left), top: Math.max(r.top, inner.top),
          right: Math.min(r.right, inner.right), bottom: Math.min(r.bottom, inner.bottom) }))
          .filter((r) => r.right - r.left > 0.5 && r.bottom - r.top > 0.5);
      }
      const across = document.documentElement.clientWidth;
      if (lines.some((r) => r.left < -1 || r.right > across + 1))
        faults.push(`${name(el)} ${said(node)}: runs off the side of the screen`);
      for (const r of lines) texts.push({ el, node, r });
    }
    // Two lines overlap when they share more than 2 px across and a quarter of the lower one's height:
    // a line's box is its font's full height, which a tight line-height lets touch the next line's.
    for (let i = 0; i < texts.length; i++) {
      for (let j = i + 1; j < texts.length; j++) {
        const a = texts[i], b = texts[j];
        if (a.el === b.el) continue;
        const across = Math.min(a.r.right, b.r.right) - Math.max(a.r.left, b.r.left);
        const down = Math.min(a.r.bottom, b.r.bottom) - Math.max(a.r.top, b.r.top);
        const lower = Math.min(a.r.bottom - a.r.top, b.r.bottom - b.r.top);
        if (across > 2 && down > lower / 4)
          faults.push(`${name(a.el)} ${said(a.node)} overlaps ${name(b.el)} ${said(b.node)}`);
      }
    }
    if (document.documentElement.scrollWidth > document.documentElement.clientWidth)
      faults.push(`the page scrolls sideways: ${document.documentElement.scrollWidth} px on a screen of ${document.documentElement.clientWidth}`);
    return [...new Set(faults)];
  });
}

const screens = [
  // [width, height, device pixels per CSS pixel]: the page's own screens, a laptop, two projectors and a monitor.
  [1366, 657, 1], [1366, 768, 1], [1280, 720, 1], [375, 667, 2], [360, 640, 2], [320, 480, 2], [412, 915, 2.625],
  [390, 844, 3], [667, 375, 2], [1920, 1080, 1.25], [1024, 768, 1], [1280, 800, 1], [1600, 1200, 1],
];

test('in the pseudo-language no text is cut and none overlaps another, on every screen', async () => {
  const faults = {};
  for (const [width, height, density] of screens) {
    const { page, errors, close } = await openAt('#lang=qps', { viewport: { width, height }, deviceScaleFactor: density,
      isMobile: density > 1.5, hasTouch: density > 1.5 });
    // The pseudo-language's texts are the ones shown: a text left in English would hide a fault.
    assert.match(await page.textContent('#glossary-title'), /^⟦.*⟧$/, `${width} x ${height}: the pseudo-language is shown`);
    // A path picked, so that its sentence and highlight are shown too; then back at the top of the
    // page, where the room, which stays on the screen while the text scrolls, covers no text.
    await page.locator('#lesson-table tbody tr').nth(3).dispatchEvent('click');
    await page.evaluate(() => window.scrollTo(0, 0));
    await web.nextPaint(page);
    const found = await textFaults(page);
    if (found.length > 0) faults[`${width} x ${height} at ${density}`] = found;
    assert.deepEqual(errors, []);
    await close();
  }
  assert.deepEqual(faults, {});
});

test('the room\'s pixels stay the program\'s, in its place on the screen, in Arabic and in the pseudo-language', async () => {
  for (const code of ['ar', 'qps']) {
    const { page, errors, close } = await openAt(`#lang=${code}`, { viewport: { width: 1366, height: 768 } });
    await web.waitFrames(page);
    await web.assertPicture(page, null, null, code);
    // On the screen the room is not mirrored: each lit pixel of the canvas shows where the program put
    // it (the markers, drawn above the room by design, switched off for the screenshot).
    await page.evaluate(() => { const show = document.getElementById('show-markers'); if (show.checked) show.click(); });
    await holdStill(page);
    await page.evaluate(() => document.getElementById('room').scrollIntoView({ block: 'nearest' }));
    const shot = (await page.screenshot()).toString('base64');
    const result = await page.evaluate(async ({ shot, level }) => {
      const canvas = document.getElementById('room');
      const box = canvas.getBoundingClientRect();
      const lit = canvas.getContext('2d').getImageData(0, 0, 800, 600).data;
      const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${shot}`)).blob());
      const screen = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = screen.getContext('2d');
      g.drawImage(bitmap, 0, 0);
      const seen = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const sx = box.width / 800, sy = box.height / 600;
      let count = 0, lost = 0;
      for (let y = 0; y < 600; y++) {
        for (let x = 0; x < 800; x++) {
          if (lit[4 * (y * 800 + x)] === 0) continue;
          count++;
          let brightest = 0;
          for (let v = Math.floor(box.top + y * sy) - 1; v < Math.ceil(box.top + (y + 1) * sy) + 1; v++)
            for (let u = Math.floor(box.left + x * sx) - 1; u < Math.ceil(box.left + (x + 1) * sx) + 1; u++)
              brightest = Math.max(brightest, seen[4 * (v * bitmap.width + u)]);
          if (brightest < level) lost++;
        }
      }
      return { count, lost, dir: getComputedStyle(canvas).direction };
    }, { shot, level: VisibleLevel });
    assert.ok(result.count > 2000, `${code}: only ${result.count} lit canvas pixels`);
    assert.equal(result.lost, 0, `${code}: ${result.lost} of ${result.count} lit canvas pixels not where the program put them`);
    assert.equal(result.dir, 'ltr', `${code}: the room's direction`);
    assert.deepEqual(errors, []);
    await close();
  }
});

test('axe-core finds nothing to fault in Arabic and in Chinese', async () => {
  for (const code of ['ar', 'zh-CN']) {
    const { page, close } = await openAt(`#lang=${code}`);
    await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
    const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
    const found = result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')}`);
    assert.deepEqual(found, [], code);
    await close();
  }
});
