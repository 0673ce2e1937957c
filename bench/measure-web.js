// Prints the web page's figures in headless Chromium: frames computed and canvas updates per second,
// the CPU of the browser's processes while animating beside the desktop program's, where the page's
// time goes, the site's gzipped size, the time to the first picture, and the frames computed with the
// lesson's panels beside the room against the page without them (?lesson=off), windows taken in turn.
//
// usage: node bench/measure-web.js [seconds]      (after cmake --build --preset web and npm ci in tests/web)
//
// The desktop program ($VARNOTEL_DESKTOP, else build/release/bin/varnotel, else build/default/bin/varnotel)
// runs under its own Xvfb after the browser's window, for the same number of seconds. CPU times are
// read from /proc/PID/stat at the start and the end of each window.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { spawn } = require('node:child_process');
const web = require('../tests/web/browser.js');

const seconds = Number(process.argv[2] || 10);
const root = path.resolve(__dirname, '..');
/// Fresh page loads timed for the first picture.
const LoadRuns = 5;
/// How long the page's own profiler samples, seconds.
const ProfileSeconds = 3;
const ticksPerSecond = 100;  // USER_HZ on Linux

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function statFields(pid) {
  const text = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  // The name sits in parentheses and may hold spaces: fields count from the closing one.
  return text.slice(text.lastIndexOf(')') + 2).split(' ');
}

/// CPU seconds (user and system) of a process so far.
function cpuSeconds(pid) {
  const f = statFields(pid);
  return (Number(f[11]) + Number(f[12])) / ticksPerSecond;
}

/// Chromium's processes, as the browser itself lists them: { pid, type }.
async function chromiumProcesses(browser) {
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  return processInfo.map((p) => ({ pid: p.id, type: p.type }));
}

/// CPU seconds of each process over `ms` milliseconds, per second of wall time: by type summed, and
/// the busiest renderer (the page's own; Chromium keeps idle ones beside it).
async function cpuShares(processes, ms) {
  const before = new Map(processes.map((p) => [p.pid, cpuSeconds(p.pid)]));
  const started = process.hrtime.bigint();
  await sleep(ms);
  const wall = Number(process.hrtime.bigint() - started) / 1e9;
  const shares = {};
  let renderer = 0;
  for (const p of processes) {
    let used = 0;
    try { used = cpuSeconds(p.pid) - before.get(p.pid); } catch { /* ended meanwhile */ }
    shares[p.type] = (shares[p.type] || 0) + used / wall;
    if (p.type === 'renderer') renderer = Math.max(renderer, used / wall);
  }
  return { shares, renderer, wall };
}

function siteSize() {
  let raw = 0, gzipped = 0;
  const files = [];
  for (const name of fs.readdirSync(web.siteDir).sort()) {
    const bytes = fs.readFileSync(path.join(web.siteDir, name));
    const gz = zlib.gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    gzipped += gz;
    files.push(`${name} ${(gz / 1024).toFixed(1)}`);
  }
  return { raw, gzipped, files };
}

async function firstPictureTimes(browser, url) {
  const times = [];
  for (let i = 0; i < LoadRuns; i++) {
    const page = await browser.newPage({ viewport: { width: 1100, height: 900 } });
    await page.goto(url);
    await page.waitForFunction(() => window.varnotel && window.varnotel.counters.firstPictureMs !== null);
    times.push(await page.evaluate(() => window.varnotel.counters.firstPictureMs));
    await page.close();
  }
  return times.sort((a, b) => a - b);
}

/// Frames, canvas updates and animation frames per second over the window, with the CPU shares.
async function animate(browser, url) {
  const { page } = await web.openSite(browser, url);
  await page.evaluate(() => {
    window.rafCount = 0;
    const count = () => { window.rafCount++; requestAnimationFrame(count); };
    requestAnimationFrame(count);
  });
  await sleep(1000);
  const read = () => page.evaluate(() => [window.varnotel.framesShown(), window.varnotel.counters.canvasUpdates,
    window.rafCount, performance.now()]);
  const a = await read();
  const cpu = await cpuShares(await chromiumProcesses(browser), seconds * 1000);
  const b = await read();
  const wall = (b[3] - a[3]) / 1000;
  return { page, frames: (b[0] - a[0]) / wall, updates: (b[1] - a[1]) / wall, display: (b[2] - a[2]) / wall, cpu };
}

/// Windows in which the page with the panels and the page without them (?lesson=off) run side by side,
/// each in its own tab and renderer process, so that whatever else the machine does slows both alike;
/// seconds of each window.
const PanelRounds = 6;
const PanelWindowSeconds = 2;

/// Opens the page at `address`; with `moving`, the listener is dragged round a circle all the while,
/// so that the panels follow it.
async function openDriven(browser, address, moving) {
  const { page } = await web.openSite(browser, address);
  // Tall enough that the room and every panel are on screen, painted as a reader would see them.
  await page.setViewportSize({ width: 1100, height: 2200 });
  if (moving) {
    await page.evaluate(() => {
      let t = 0;
      setInterval(() => {
        t += 0.05;
        window.Module._WebMouseEvent(Math.round(400 + 250 * Math.cos(t)), Math.round(300 + 200 * Math.sin(t)), 2);
      }, 20);
    });
  }
  return page;
}

const frameCount = (page) => page.evaluate(() => [window.varnotel.framesShown(), performance.now()]);

/// The lesson's panels against none, still and with a point being dragged: frames per second of each.
async function panelsCost(browser, url) {
  const lines = [];
  const mean = (v) => v.reduce((s, x) => s + x, 0) / v.length;
  for (const moving of [false, true]) {
    const shown = [], hidden = [];
    let refreshed = 0;
    for (let round = 0; round < PanelRounds; round++) {
      // Opened in turn first, in case the first tab is favoured.
      const order = round % 2 === 0 ? [url, `${url}?lesson=off`] : [`${url}?lesson=off`, url];
      const pages = [];
      for (const address of order) pages.push(await openDriven(browser, address, moving));
      const [withPanels, without] = round % 2 === 0 ? pages : [pages[1], pages[0]];
      await sleep(1000);
      const a = await Promise.all([frameCount(withPanels), frameCount(without)]);
      const before = await withPanels.evaluate(() => window.varnotel.lesson.refreshed);
      await sleep(PanelWindowSeconds * 1000);
      const b = await Promise.all([frameCount(withPanels), frameCount(without)]);
      refreshed += (await withPanels.evaluate(() => window.varnotel.lesson.refreshed)) - before;
      shown.push((b[0][0] - a[0][0]) / ((b[0][1] - a[0][1]) / 1000));
      hidden.push((b[1][0] - a[1][0]) / ((b[1][1] - a[1][1]) / 1000));
      for (const page of pages) await page.close();
    }
    lines.push(`${moving ? 'listener dragged' : 'points still'}: with the panels ${mean(shown).toFixed(0)} /s ` +
      `(${shown.map((x) => x.toFixed(0)).join(', ')}), without ${mean(hidden).toFixed(0)} /s ` +
      `(${hidden.map((x) => x.toFixed(0)).join(', ')}): ${(100 * mean(shown) / mean(hidden)).toFixed(1)} % ` +
      `(goal >= 95 %); panels redrawn ${(refreshed / (PanelRounds * PanelWindowSeconds)).toFixed(1)} /s`);
  }
  return lines;
}

/// Splits a frame's period: the program's own work from a pause's wake-up to its next pause, and the
/// pause itself, as asked (4 ms) and as the browser's timer delivered it.
async function framePeriod(page) {
  return page.evaluate((ms) => new Promise((resolve) => {
    const original = window.setTimeout;
    let wokeAt = null, work = 0, pause = 0, n = 0;
    window.setTimeout = function (callback, delay, ...rest) {
      const calledAt = performance.now();
      if (delay !== 4) return original.call(window, callback, delay, ...rest);
      if (wokeAt !== null) { work += calledAt - wokeAt; n++; }
      return original.call(window, (...a) => {
        wokeAt = performance.now();
        pause += wokeAt - calledAt;
        callback(...a);
      }, delay, ...rest);
    };
    original(() => {
      window.setTimeout = original;
      resolve({ work: work / n, pause: pause / n });
    }, ms);
  }), 3000);
}

/// The browser's own floor: how many 4 ms timeouts in a row it runs in a second on an empty page.
async function timerFloor(browser) {
  const page = await browser.newPage();
  const rate = await page.evaluate((ms) => new Promise((resolve) => {
    let n = 0;
    const t0 = performance.now();
    const step = () => {
      n++;
      if (performance.now() - t0 < ms) setTimeout(step, 4);
      else resolve(n / ((performance.now() - t0) / 1000));
    };
    step();
  }), 3000);
  await page.close();
  return rate;
}

/// Self time of the page's functions over a few seconds, from the DevTools profiler.
async function profile(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  await sleep(ProfileSeconds * 1000);
  const { profile: p } = await cdp.send('Profiler.stop');
  const selfTime = new Map();
  const byId = new Map(p.nodes.map((n) => [n.id, n]));
  for (let i = 0; i < p.samples.length; i++) {
    const n = byId.get(p.samples[i]);
    const f = n.callFrame;
    const file = f.url ? path.basename(f.url) : '';
    const name = `${f.functionName || '(anonymous)'}${file ? ' ' + file : ''}`;
    selfTime.set(name, (selfTime.get(name) || 0) + (p.timeDeltas[i] || 0));
  }
  const total = [...selfTime.values()].reduce((s, v) => s + v, 0);
  return [...selfTime.entries()].sort((x, y) => y[1] - x[1]).slice(0, 10)
    .map(([name, us]) => `${(100 * us / total).toFixed(1).padStart(5)} %  ${name}`);
}

/// The desktop program's CPU share under a private Xvfb over the same window.
async function desktopCpu() {
  const program = process.env.VARNOTEL_DESKTOP || ['release', 'default']
    .map((p) => path.join(root, 'build', p, 'bin', 'varnotel')).find((p) => fs.existsSync(p));
  if (!program) return null;
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  let display = '';
  await new Promise((resolve, reject) => {
    xvfb.stdio[3].on('data', (d) => { display += d; if (display.includes('\n')) resolve(); });
    xvfb.on('exit', () => reject(new Error('Xvfb ended')));
  });
  const child = spawn(program, [], { env: { ...process.env, DISPLAY: `:${display.trim()}` }, stdio: 'ignore' });
  try {
    await sleep(1500);
    const { shares } = await cpuShares([{ pid: child.pid, type: 'varnotel' }], seconds * 1000);
    return { program, share: shares.varnotel };
  } finally {
    child.kill('SIGTERM');
    xvfb.kill('SIGTERM');
  }
}

async function main() {
  const { url, server } = await web.serveSite();
  const browser = await web.launchChromium();
  try {
    const size = siteSize();
    console.log(`site: ${(size.raw / 1024).toFixed(1)} KB, ${(size.gzipped / 1024).toFixed(1)} KB gzipped ` +
      `(goal <= 120 KB): ${size.files.join(', ')}`);

    const times = await firstPictureTimes(browser, url);
    console.log(`first picture after page load: median ${times[LoadRuns >> 1].toFixed(0)} ms, ` +
      `worst ${times[LoadRuns - 1].toFixed(0)} ms of ${LoadRuns} loads (goal <= 1000 ms)`);

    console.log(`frames computed with the lesson's panels against without them, ${PanelRounds} windows of ` +
      `${PanelWindowSeconds} s, the two pages side by side:`);
    for (const line of await panelsCost(browser, url)) console.log(`  ${line}`);

    const run = await animate(browser, url);
    console.log(`frames computed: ${run.frames.toFixed(0)} /s (goal >= 200); the browser's floor, 4 ms ` +
      `timeouts in a row on an empty page: ${(await timerFloor(browser)).toFixed(0)} /s`);
    const period = await framePeriod(run.page);
    console.log(`a frame's period: ${period.work.toFixed(2)} ms of the program's work (wake-up to next pause), ` +
      `${period.pause.toFixed(2)} ms of pause (4 ms asked)`);
    console.log(`canvas updates: ${run.updates.toFixed(1)} /s, animation frames (the display's rate) ` +
      `${run.display.toFixed(1)} /s`);
    const shares = Object.entries(run.cpu.shares).sort((a, b) => b[1] - a[1]);
    const total = shares.reduce((s, [, v]) => s + v, 0);
    console.log(`CPU while animating, ${seconds} s: the page's renderer ${(100 * run.cpu.renderer).toFixed(1)} % ` +
      `of a core; all of Chromium ${(100 * total).toFixed(1)} % (` +
      shares.map(([t, v]) => `${t} ${(100 * v).toFixed(1)}`).join(', ') + ')');
    console.log(`where the page's main thread goes (${ProfileSeconds} s of samples, self time):`);
    for (const line of await profile(run.page)) console.log(`  ${line}`);
    await run.page.close();

    const desktop = await desktopCpu();
    if (desktop) {
      console.log(`desktop program for comparison, ${seconds} s under Xvfb: ${(100 * desktop.share).toFixed(1)} % ` +
        `of a core (${path.relative(root, desktop.program)})`);
    } else {
      console.log('desktop program: not built (build/release or build/default), not compared');
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => { console.error(`measure-web: ${e.stack || e}`); process.exit(1); });
