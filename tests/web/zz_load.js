const web = require('./browser.js');
const fs = require('fs');
const cpu = () => { const f = fs.readFileSync('/proc/stat', 'utf8').split('\n')[0].split(/\s+/).slice(1).map(Number); return (f[0]+f[1]+f[2]+f[5]+f[6]) / 100; };
(async () => {
  const { url, server } = await web.serveSite();
  const browser = await web.launchChromium();
  const frag = process.argv[2] || '';
  for (let i = 0; i < 6; i++) {
    const c0 = cpu(), t0 = Date.now();
    const { page, close } = await web.openPage(browser, url + frag);
    await page.waitForFunction(() => window.varnotel && window.varnotel.lesson && window.varnotel.lesson.placed && window.varnotel.lesson.refreshed > 0, null, { timeout: 20000 });
    const c1 = cpu(), t1 = Date.now();
    await new Promise((r) => setTimeout(r, 2000));
    const c2 = cpu();
    await close();
    const c3 = cpu(), t3 = Date.now();
    console.log(`load ${(c1-c0).toFixed(2)} cpu ${(t1-t0)} ms; 2 s open ${(c2-c1).toFixed(2)}; close ${(c3-c2).toFixed(2)}`);
  }
  await browser.close(); server.close();
})();
