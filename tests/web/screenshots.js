// Writes the README's pictures of the page in two languages, docs/page-de.png and docs/page-ar.png:
// the page's first screen on a 1366 x 768 laptop, from this build's site, in headless Chromium. Run by hand
// after building the site (not a test):
//   cd tests/web && VARNOTEL_SITE=$PWD/../../build/web/site node screenshots.js [OUTPUT_DIR]
'use strict';

const path = require('node:path');
const web = require('./browser.js');

const outputDir = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'docs'));
const Languages = ['de', 'ar'];

async function main() {
  const { url, server } = await web.serveSite();
  const browser = await web.launchChromium();
  try {
    for (const code of Languages) {
      const context = await browser.newContext({ viewport: { width: 1366, height: 768 }, deviceScaleFactor: 1, locale: code });
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(String(e)));
      await page.goto(`${url}#lang=${code}`);
      await page.waitForFunction((c) => document.documentElement.lang === c && window.varnotel &&
        window.varnotel.framesShown() > 20 && window.varnotel.lesson && window.varnotel.lesson.refreshed > 0,
      code, { timeout: 30000 });
      if (errors.length > 0) throw new Error(`${code}: ${errors.join('; ')}`);
      // The dots held where they are, so that the picture is one frame of the room.
      await page.evaluate(() => window.varnotel.setPaused(true));
      await page.waitForTimeout(300);
      const file = path.join(outputDir, `page-${code}.png`);
      await page.screenshot({ path: file });
      console.log(`wrote ${path.relative(process.cwd(), file)}`);
      await context.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
