// Prints the web page's figures in headless Chromium, each beside what it is measured against in the
// same run: the CPU of every Chromium process (browser, renderer, GPU, utility) while the dots move
// (with the lesson's panels, and without them: "bare"), paused and in a hidden tab, against the
// browser's floor (a minimal page that puts a changing 800 x 600 picture on a canvas once per display
// frame, shown at its own size and as wide as the room's), a page that only runs animation frames
// (the floor's wake-ups alone), an idle page and the desktop program under Xvfb; the motion's frames a
// second against the desktop's; the first picture, in English and in Arabic (its words fetched while
// the program starts); the frames with the lesson's panels beside the room against the page without
// them (?lesson=off); and "Listen while you move": the page moving with the sound on against the same
// page with it off and against it playing silence through a worklet of the bench's (the browser's
// audio path alone), each scrolled to the sound's switch, and the time from the switch to the first
// sample the sound's worklet makes.
//
// usage: node bench/measure-web.js [seconds] [rounds]     (after cmake --build --preset web)
//        node bench/measure-web.js --size                 (the site's size only, no browser)
//
// The site's size is what a visitor downloads in one language, gzipped, against its budget: index.html,
// every file it loads (its stylesheets, its script modules and those they import, the program's script
// and WebAssembly) and the catalog of that language, fetched only when it is chosen; for each language,
// the largest against the budget; then the whole folder.
//
// Each round measures every case for `seconds` (default 5) in its own window, the order turned by one
// from round to round (default 4 rounds): on a shared machine the figures swing by half from one window
// to the next, so cases are only compared within a round and over all of them. Only the case's tab is
// open during its window (besides the browser's first, blank one); the desktop program
// ($VARNOTEL_DESKTOP, else build/release, build/app-render or build/default's bin/varnotel) is held
// stopped (SIGSTOP) outside its own windows. CPU times are read from /proc/PID/stat at the start and
// the end of each window; the desktop's frames are its main thread's 4 ms pauses, counted by perf
// (else its voluntary context switches, said in the output). Chromium is driven over the DevTools
// protocol on a pipe (bench/cdp.js), with nothing from the tests.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const { spawn, execFile } = require('node:child_process');
const cdp = require('./cdp.js');

const sizeOnly = process.argv[2] === '--size';
const seconds = Number((!sizeOnly && process.argv[2]) || 5);
const rounds = Number(process.argv[3] || 4);
/// What a visitor may download in one language, gzipped, bytes.
const SiteBudget = 150 * 1024;
const root = path.resolve(__dirname, '..');
const siteDir = process.env.VARNOTEL_SITE || path.join(root, 'build', 'web', 'site');
/// Fresh page loads timed for the first picture.
const LoadRuns = 5;
/// How long the switch's button is held down, ms: about a hand's click.
const PressMs = 100;
/// Time a case is given to settle before its window, ms: the page loaded, the program running.
const SettleMs = 1500;
/// Windows in which the page with the panels and the page without them run side by side, each in a
/// window and renderer of its own, and the seconds of each.
const PanelRounds = 6;
const PanelWindowSeconds = 2;
const ticksPerSecond = 100;  // USER_HZ on Linux
const { sleep } = cdp;

// The browser's floor: a new picture of as many grey dots as the room's on an 800 x 600 canvas every
// display frame, put there whole as the page puts the room's, and nothing else. With ?w=W the canvas
// is shown W CSS pixels wide, as the page's layout shows the room's: the compositor then scales it.
const floorPage = `<!doctype html><meta charset="utf-8"><title>floor</title>
<canvas id="c" width="800" height="600"></canvas><script>
const shown = Number(new URLSearchParams(location.search).get('w'));
if (shown > 0) document.getElementById('c').style.width = shown + 'px';
const context = document.getElementById('c').getContext('2d', { alpha: false });
const picture = context.createImageData(800, 600);
const pixels = new Uint32Array(picture.data.buffer);
pixels.fill(0xff000000);
let lit = [], n = 0;
window.framesDrawn = 0;
function frame() {
  for (const i of lit) pixels[i] = 0xff000000;
  lit = [];
  for (let k = 0; k < 4250; k++) { const i = (k * 7919 + n * 97) % 480000; pixels[i] = 0xffa8a8a8; lit.push(i); }
  n++;
  context.putImageData(picture, 0, 0);
  window.framesDrawn++;
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script>`;
const idlePage = '<!doctype html><meta charset="utf-8"><title>idle</title><p>A still page.</p>';
// What the floor's animation frames cost alone: one every display frame, nothing drawn.
const framesPage = `<!doctype html><meta charset="utf-8"><title>frames</title><p>Animation frames only.</p><script>
window.framesDrawn = 0;
function frame() { window.framesDrawn++; requestAnimationFrame(frame); }
requestAnimationFrame(frame);
</script>`;

const contentTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css' };

/// Serves the site folder, and the floor and idle pages, on a free local port.
function serve() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const made = { '/floor.html': floorPage, '/idle.html': idlePage, '/frames.html': framesPage }[name];
    if (made) {
      response.writeHead(200, { 'Content-Type': contentTypes['.html'] });
      response.end(made);
      return;
    }
    const file = path.join(siteDir, name.endsWith('/') ? `${name}index.html` : name);
    if (!file.startsWith(siteDir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': contentTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ url: `http://127.0.0.1:${server.address().port}/`, server }));
  });
}

/// CPU seconds (user and system) of a process so far, or null once it has ended.
function cpuSeconds(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const f = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return (Number(f[11]) + Number(f[12])) / ticksPerSecond;
  } catch {
    return null;
  }
}

/// Shares of a core by process type over `ms`, for the processes `list()` gives at the start and at
/// the end (a process that ends inside the window counts up to its last reading).
async function cpuWindow(list, ms) {
  const before = new Map(list().map((p) => [p.pid, { ...p, cpu: cpuSeconds(p.pid) }]));
  const started = process.hrtime.bigint();
  await sleep(ms);
  const wall = Number(process.hrtime.bigint() - started) / 1e9;
  for (const p of list()) if (!before.has(p.pid)) before.set(p.pid, { ...p, cpu: 0 });
  const byType = {};
  let total = 0;
  for (const p of before.values()) {
    const now = cpuSeconds(p.pid);
    if (now === null || p.cpu === null) continue;
    const share = (now - p.cpu) / wall;
    byType[p.type] = (byType[p.type] || 0) + share;
    total += share;
  }
  return { byType, total, wall };
}

const gzipped = (bytes) => zlib.gzipSync(bytes, { level: 9 }).length;

/// The whole site folder, raw and gzipped.
function folderSize() {
  let raw = 0, zipped = 0;
  for (const name of fs.readdirSync(siteDir)) {
    const bytes = fs.readFileSync(path.join(siteDir, name));
    raw += bytes.length;
    zipped += gzipped(bytes);
  }
  return { raw, gzipped: zipped };
}

/// The files index.html loads, by reading them: its stylesheets and its entry script, each module's
/// imports, and every other file of the folder a script names in quotes (the program's script and
/// WebAssembly); and apart the modules fetched only on demand (import('./x.js')), each a language's
/// catalog.
function pageFiles() {
  const inFolder = (name) => fs.existsSync(path.join(siteDir, name));
  // The sound's worklet and its WebAssembly, fetched when "Listen while you move" is first switched on
  // (tests/web/listen.test.js holds it): counted apart, as the catalogs are.
  const soundFiles = ['listen.wasm', 'listen_worklet.js'];
  const html = fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8');
  const loaded = new Set(['index.html']);
  const onDemand = new Set();
  const scripts = [];
  for (const m of html.matchAll(/<link rel="stylesheet" href="([\w.-]+)">/g)) loaded.add(m[1]);
  for (const m of html.matchAll(/<script[^>]*\ssrc="([\w.-]+)"/g)) scripts.push(m[1]);
  while (scripts.length > 0) {
    const name = scripts.pop();
    if (loaded.has(name) || !inFolder(name)) continue;
    loaded.add(name);
    if (!name.endsWith('.js')) continue;
    const text = fs.readFileSync(path.join(siteDir, name), 'utf8');
    for (const m of text.matchAll(/\bimport\(\s*'\.\/([\w.-]+\.js)'\s*\)/g)) onDemand.add(m[1]);
    for (const m of text.matchAll(/^import\s[^;]*?from\s+'\.\/([\w.-]+\.js)'/gm)) scripts.push(m[1]);
    for (const m of text.matchAll(/['"]([\w.-]+\.(?:js|wasm))['"]/g)) if (!onDemand.has(m[1])) scripts.push(m[1]);
  }
  for (const name of onDemand) loaded.delete(name);
  for (const name of soundFiles) loaded.delete(name);
  return { loaded: [...loaded].sort(), onDemand: [...onDemand].sort(), sound: soundFiles.filter(inFolder) };
}

/// Prints the site's size as a visitor downloads it in each language, and the whole folder's.
function printSiteSize() {
  const size = (name) => {
    const bytes = fs.readFileSync(path.join(siteDir, name));
    return { raw: bytes.length, gzipped: gzipped(bytes) };
  };
  const { loaded, onDemand } = pageFiles();
  const sizes = (list) => list.reduce((a, b) => ({ raw: a.raw + b.raw, gzipped: a.gzipped + b.gzipped }), { raw: 0, gzipped: 0 });
  const base = sizes(loaded.map(size));
  const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
  console.log(`the page as a visitor downloads it: index.html and the ${loaded.length - 1} files it loads ` +
    `(${loaded.filter((n) => n !== 'index.html').join(', ')}): ${kb(base.raw)}, ${kb(base.gzipped)} gzipped`);
  let largest = { name: 'English alone', gzipped: base.gzipped };
  for (const name of onDemand) {
    const own = size(name);
    const total = base.gzipped + own.gzipped;
    console.log(`  with ${name.padEnd(18)} ${kb(own.gzipped).padStart(9)}: ${kb(total).padStart(9)} gzipped`);
    if (total > largest.gzipped) largest = { name: `with ${name}`, gzipped: total };
  }
  console.log(`site in one language, the largest (${largest.name}): ${kb(largest.gzipped)} gzipped, budget ` +
    `${kb(SiteBudget)}: ${largest.gzipped <= SiteBudget ? 'within it' : 'OVER it'}`);
  const sound = sizes(pageFiles().sound.map(size));
  console.log(`fetched when the sound is first switched on (${pageFiles().sound.join(', ')}): ${kb(sound.gzipped)} gzipped`);
  const folder = folderSize();
  console.log(`the whole site folder (every language, the teacher's notes): ${kb(folder.raw)}, ${kb(folder.gzipped)} gzipped`);
}

const pageReady = 'window.varnotel && window.varnotel.framesShown() > 2';
/// What the page counts: frames run, canvas updates, display frames the program woke for, and its clock.
const pageCounts = `[window.varnotel.framesShown(), window.varnotel.counters.canvasUpdates,
  window.Module._WebDisplayWakeUps(), performance.now()]`;

function rates(a, b) {
  const s = (b[3] - a[3]) / 1000;
  return { frames: (b[0] - a[0]) / s, updates: (b[1] - a[1]) / s, wakeUps: (b[2] - a[2]) / s };
}

const renderers = (browser) => new Set(cdp.browserProcesses(browser.pid).filter((p) => p.type === 'renderer').map((p) => p.pid));

/// Opens a case's tab; its close() returns once the renderers it started have ended, so that their
/// winding down is not counted in the next case's window.
async function openCase(browser, url, options) {
  const before = renderers(browser);
  const tab = await cdp.openTab(browser, url, options);
  const close = tab.close;
  tab.close = async () => {
    const started = [...renderers(browser)].filter((pid) => !before.has(pid));
    await close();
    for (let waited = 0; waited < 5000 && started.some((pid) => fs.existsSync(`/proc/${pid}`)); waited += 50) await sleep(50);
  };
  return tab;
}

/// Brings the sound's switch to the middle of the window, as a pupil scrolls to it: the room, which
/// stays on screen above it, then costs more to show (some 3 % of a core here), so the sound is only
/// compared with the page scrolled alike.
const scrollToSwitch = "document.getElementById('listen-switch').scrollIntoView({ block: 'center' })";
/// The browser's audio path alone: silence played through a worklet of its own at the sound's rate
/// and latency (the page's own, from its module), the bank's switch untouched.
const playSilence = `(async () => {
  ${scrollToSwitch};
  const { LatencySeconds } = await import('./listen.js');
  const context = new AudioContext({ sampleRate: 48000, latencyHint: LatencySeconds });
  const source = "registerProcessor('silence', class extends AudioWorkletProcessor { process() { return true; } });";
  await context.audioWorklet.addModule(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
  new AudioWorkletNode(context, 'silence', { numberOfInputs: 0, outputChannelCount: [1] }).connect(context.destination);
  await context.resume();
  return context.state;
})()`;

/// The room's page in a case: 'moving', 'scrolled' (moving, the sound's switch scrolled to), 'listening'
/// (scrolled so, moving with the sound on), 'silence' (scrolled so, moving, playing silence through a
/// worklet of the bench's), 'paused', or 'hidden' (another tab in front of it).
async function sitePage(browser, url, how) {
  const tab = await openCase(browser, url);
  await cdp.waitFor(tab, pageReady);
  let front = null, firstSampleMs;
  if (how === 'listening') {
    // The browser runs with autoplay allowed (cdp.js): the switch's click needs no user of its own.
    await cdp.waitFor(tab, "document.getElementById('listen-switch') !== null");
    // Clicked as a hand clicks: the button pressed for 100 ms, then let go, which turns the switch on.
    const [x, y] = await tab.evaluate(`(() => { ${scrollToSwitch}; const r = document.getElementById('listen-switch')
      .getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
    const mouse = (type) => tab.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
    await mouse('mouseMoved');
    await mouse('mousePressed');
    await sleep(PressMs);
    await mouse('mouseReleased');
    await cdp.waitFor(tab, 'window.varnotel.listen.firstSampleMs !== null && window.varnotel.listen.audible');
    firstSampleMs = await tab.evaluate('window.varnotel.listen.firstSampleMs');
  }
  if (how === 'silence') {
    await cdp.waitFor(tab, "document.getElementById('listen-switch') !== null");
    const state = await tab.evaluate(playSilence);
    if (state !== 'running') throw new Error(`the silent worklet's audio is ${state}`);
  }
  if (how === 'scrolled') {
    await cdp.waitFor(tab, "document.getElementById('listen-switch') !== null");
    await tab.evaluate(scrollToSwitch);
  }
  if (how === 'paused') await tab.evaluate('window.varnotel.setPaused(true)');
  if (how === 'hidden') {
    front = await cdp.openTab(browser, 'about:blank', { sameWindow: true });
    await browser.send('Target.activateTarget', { targetId: front.targetId });
  }
  await sleep(SettleMs);
  const visibility = await tab.evaluate('document.visibilityState');
  const a = await tab.evaluate(pageCounts);
  const cpu = await cpuWindow(() => cdp.browserProcesses(browser.pid), seconds * 1000);
  const b = await tab.evaluate(pageCounts);
  if (front) await front.close();
  await tab.close();
  return { cpu, ...rates(a, b), visibility, firstSampleMs };
}

/// A page that is not the room's ('floor.html', 'idle.html'), with its display frames a second.
async function otherPage(browser, url) {
  const tab = await openCase(browser, url);
  await sleep(SettleMs);
  const count = '[window.framesDrawn || 0, performance.now()]';
  const a = await tab.evaluate(count);
  const cpu = await cpuWindow(() => cdp.browserProcesses(browser.pid), seconds * 1000);
  const b = await tab.evaluate(count);
  await tab.close();
  return { cpu, frames: (b[0] - a[0]) / ((b[1] - a[1]) / 1000) };
}

/// The desktop program under its own Xvfb, started once and held stopped outside its windows.
async function startDesktop() {
  const program = process.env.VARNOTEL_DESKTOP || ['release', 'app-render', 'app', 'default']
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
  await sleep(1500);
  child.kill('SIGSTOP');
  return { program, child, xvfb };
}

/// Frames of the desktop program over `ms`: its main thread's pauses, by perf if it can count them.
function desktopFrames(pid, ms) {
  return new Promise((resolve) => {
    execFile('perf', ['stat', '-x,', '-e', 'syscalls:sys_enter_clock_nanosleep', '--per-thread', '-p', String(pid),
      '--', 'sleep', String(ms / 1000)], (error, stdout, stderr) => {
      const line = (stderr || '').split('\n').find((l) => l.startsWith(`varnotel-${pid},`));
      resolve(error || !line ? null : Number(line.split(',')[1]));
    });
  });
}

function voluntarySwitches(pid) {
  const text = fs.readFileSync(`/proc/${pid}/task/${pid}/status`, 'utf8');
  return Number(/voluntary_ctxt_switches:\s+(\d+)/.exec(text)[1]);
}

async function desktopWindow(desktop) {
  const pid = desktop.child.pid;
  desktop.child.kill('SIGCONT');
  await sleep(SettleMs);
  const switches = voluntarySwitches(pid);
  const counted = desktopFrames(pid, seconds * 1000);
  const cpu = await cpuWindow(() => [{ pid, type: 'varnotel' }, { pid: desktop.xvfb.pid, type: 'Xvfb' }], seconds * 1000);
  let frames = await counted;
  const byPerf = frames !== null;
  if (!byPerf) frames = voluntarySwitches(pid) - switches;
  desktop.child.kill('SIGSTOP');
  return { cpu, frames: frames / cpu.wall, byPerf };
}

async function firstPictureTimes(browser, url) {
  const times = [];
  for (let i = 0; i < LoadRuns; i++) {
    const tab = await openCase(browser, url);
    await cdp.waitFor(tab, 'window.varnotel && window.varnotel.counters.firstPictureMs !== null');
    times.push(await tab.evaluate('window.varnotel.counters.firstPictureMs'));
    await tab.close();
  }
  return times.sort((a, b) => a - b);
}

/// The lesson's panels against none, still and with the listener dragged round a circle (so that the
/// panels follow it): frames run and canvas updates a second of each, the two pages side by side.
async function panelsCost(browser, url) {
  const lines = [];
  const mean = (v) => v.reduce((s, x) => s + x, 0) / v.length;
  const drag = `(() => { let t = 0; setInterval(() => { t += 0.05;
    window.Module._WebMouseEvent(Math.round(400 + 250 * Math.cos(t)), Math.round(300 + 200 * Math.sin(t)), 2); }, 20); })()`;
  for (const moving of [false, true]) {
    const withPanels = [], without = [];
    for (let round = 0; round < PanelRounds; round++) {
      const order = round % 2 === 0 ? [url, `${url}?lesson=off`] : [`${url}?lesson=off`, url];
      const tabs = [];
      for (const address of order) {
        // Tall enough that the room and every panel are on screen, painted as a reader would see them.
        const tab = await cdp.openTab(browser, address, { height: 2200 });
        await cdp.waitFor(tab, pageReady);
        if (moving) await tab.evaluate(drag);
        tabs.push(tab);
      }
      const [panels, bare] = round % 2 === 0 ? tabs : [tabs[1], tabs[0]];
      await sleep(1000);
      const a = await Promise.all([panels.evaluate(pageCounts), bare.evaluate(pageCounts)]);
      await sleep(PanelWindowSeconds * 1000);
      const b = await Promise.all([panels.evaluate(pageCounts), bare.evaluate(pageCounts)]);
      withPanels.push(rates(a[0], b[0]));
      without.push(rates(a[1], b[1]));
      for (const tab of tabs) await tab.close();
    }
    const f = (list, key) => mean(list.map((r) => r[key]));
    lines.push(`${moving ? 'listener dragged' : 'points still'}: frames ${f(withPanels, 'frames').toFixed(1)} /s with ` +
      `the panels, ${f(without, 'frames').toFixed(1)} without: ${(100 * f(withPanels, 'frames') / f(without, 'frames')).toFixed(1)} % ` +
      `(goal >= 95 %); canvas updates ${f(withPanels, 'updates').toFixed(1)} /s against ${f(without, 'updates').toFixed(1)} ` +
      `(${(100 * f(withPanels, 'updates') / f(without, 'updates')).toFixed(1)} %)`);
  }
  return lines;
}

const percent = (x) => `${(100 * x).toFixed(1)} %`;
const mean = (v) => v.reduce((s, x) => s + x, 0) / v.length;
/// The middle of the rounds' figures: one window disturbed by another job on the machine moves it little.
const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function main() {
  if (!fs.existsSync(path.join(siteDir, 'varnotel.wasm'))) throw new Error(`no site in ${siteDir}: build the web preset`);
  if (sizeOnly) {
    printSiteSize();
    return;
  }
  const { url, server } = await serve();
  const desktop = await startDesktop();
  const browser = await cdp.launch();
  try {
    printSiteSize();
    // In English, and in Arabic, whose catalog the page fetches while the program starts.
    for (const [fragment, what] of [['', ''], ['#lang=ar', ' in Arabic']]) {
      const times = await firstPictureTimes(browser, url + fragment);
      console.log(`first picture after the page load${what}: median ${times[LoadRuns >> 1].toFixed(0)} ms, worst ` +
        `${times[LoadRuns - 1].toFixed(0)} ms of ${LoadRuns} loads (goal <= 1000 ms)`);
    }

    // The room's canvas as this window's layout shows it, for the floor page shown alike.
    const probe = await openCase(browser, url);
    await cdp.waitFor(probe, pageReady);
    const shownWidth = await probe.evaluate("document.querySelector('canvas').getBoundingClientRect().width");
    await probe.close();
    console.log(`the room's canvas is shown ${shownWidth.toFixed(2)} CSS px wide in a 1100 x 900 window (800 pixels)`);

    const cases = {
      moving: () => sitePage(browser, url, 'moving'),
      scrolled: () => sitePage(browser, url, 'scrolled'),
      listening: () => sitePage(browser, url, 'listening'),
      silence: () => sitePage(browser, url, 'silence'),
      bare: () => sitePage(browser, `${url}?lesson=off`, 'moving'),
      floor: () => otherPage(browser, `${url}floor.html`),
      floorshown: () => otherPage(browser, `${url}floor.html?w=${shownWidth}`),
      frames: () => otherPage(browser, `${url}frames.html`),
      paused: () => sitePage(browser, url, 'paused'),
      idle: () => otherPage(browser, `${url}idle.html`),
      hidden: () => sitePage(browser, url, 'hidden'),
    };
    if (desktop) cases.desktop = () => desktopWindow(desktop);
    const names = Object.keys(cases);
    const results = Object.fromEntries(names.map((n) => [n, []]));
    console.log(`${rounds} rounds of ${names.length} windows of ${seconds} s, the order turned each round:`);
    for (let round = 0; round < rounds; round++) {
      const order = names.map((_, k) => names[(k + round) % names.length]);
      for (const name of order) results[name].push(await cases[name]());
      console.log(`  round ${round + 1}: ` + names.map((n) => {
        const r = results[n][round];
        return `${n} ${percent(r.cpu.total)}`;
      }).join(', '));
    }

    console.log('CPU of all of Chromium, median of the rounds (by process type, medians too):');
    for (const name of names.filter((n) => n !== 'desktop')) {
      const list = results[name];
      const types = [...new Set(list.flatMap((r) => Object.keys(r.cpu.byType)))];
      const byType = types.map((t) => [t, median(list.map((r) => r.cpu.byType[t] || 0))]).sort((x, y) => y[1] - x[1]);
      let extra = '';
      if (list[0].wakeUps !== undefined) {
        extra = `; frames ${mean(list.map((r) => r.frames)).toFixed(1)} /s, canvas updates ` +
          `${mean(list.map((r) => r.updates)).toFixed(1)} /s, display wake-ups ${mean(list.map((r) => r.wakeUps)).toFixed(1)} /s, ` +
          `page ${[...new Set(list.map((r) => r.visibility))].join('/')}`;
      } else if (name.startsWith('floor') || name === 'frames') {
        extra = `; pictures ${mean(list.map((r) => r.frames)).toFixed(1)} /s (the display's rate)`;
      }
      console.log(`  ${name.padEnd(10)} ${percent(median(list.map((r) => r.cpu.total))).padStart(7)} ` +
        `(${byType.map(([t, v]) => `${t} ${percent(v)}`).join(', ')})${extra}`);
    }
    const ratios = results.moving.map((r, k) => r.cpu.total / results.floor[k].cpu.total);
    console.log(`moving against the floor page, all of Chromium: ${(median(results.moving.map((r) => r.cpu.total)) /
      median(results.floor.map((r) => r.cpu.total))).toFixed(2)} x of the medians, ${median(ratios).toFixed(2)} x the median round; by round ` +
      `${ratios.map((x) => x.toFixed(2)).join(', ')} (goal <= 1.25 x)`);
    const shownRatios = results.moving.map((r, k) => r.cpu.total / results.floorshown[k].cpu.total);
    console.log(`moving against the floor page shown as wide as the room's canvas: ${(median(results.moving.map((r) => r.cpu.total)) /
      median(results.floorshown.map((r) => r.cpu.total))).toFixed(2)} x of the medians, ${median(shownRatios).toFixed(2)} x the median ` +
      `round; by round ${shownRatios.map((x) => x.toFixed(2)).join(', ')}`);
    const signed = (x) => (x < 0 ? '' : '+') + percent(x);
    const scrolling = results.scrolled.map((r, k) => r.cpu.total - results.moving[k].cpu.total);
    console.log(`the page moving scrolled to the sound's switch against at the top: ${signed(median(scrolling))} of a core, ` +
      `the median round; by round ${scrolling.map(signed).join(', ')}`);
    const listening = results.listening.map((r, k) => r.cpu.total - results.scrolled[k].cpu.total);
    console.log(`sound on ("Listen while you move") against off, the page moving, scrolled alike: ${signed(median(listening))} ` +
      `of a core, the median round; by round ${listening.map(signed).join(', ')} (goal <= 3 %)`);
    const audioPath = results.silence.map((r, k) => r.cpu.total - results.scrolled[k].cpu.total);
    const bank = results.listening.map((r, k) => r.cpu.total - results.silence[k].cpu.total);
    console.log(`  of which the browser's audio path (silence through a worklet) ${signed(median(audioPath))}, by round ` +
      `${audioPath.map(signed).join(', ')}; the sound over the silence ${signed(median(bank))}, by round ${bank.map(signed).join(', ')}`);
    const firsts = results.listening.map((r) => r.firstSampleMs).sort((x, y) => x - y);
    console.log(`first sample after the switch: median ${median(firsts).toFixed(0)} ms, worst ${firsts[firsts.length - 1].toFixed(0)} ms ` +
      `(${firsts.map((x) => x.toFixed(0)).join(', ')}; goal <= 100 ms)`);
    console.log(`paused ${percent(median(results.paused.map((r) => r.cpu.total)))}, hidden ` +
      `${percent(median(results.hidden.map((r) => r.cpu.total)))}, idle page ${percent(median(results.idle.map((r) => r.cpu.total)))} ` +
      'of a core, all of Chromium (goal <= 3 %)');
    if (desktop) {
      const d = results.desktop;
      const web = median(results.moving.map((r) => r.frames)), desk = median(d.map((r) => r.frames));
      console.log(`desktop program (${path.relative(root, desktop.program)}) under Xvfb: ` +
        `${percent(median(d.map((r) => r.cpu.byType.varnotel)))} of a core, Xvfb ${percent(median(d.map((r) => r.cpu.byType.Xvfb)))}; ` +
        `${desk.toFixed(1)} frames /s (${d.map((r) => r.frames.toFixed(0)).join(', ')}; ` +
        `${d.every((r) => r.byPerf) ? 'its pauses counted by perf' : 'its voluntary context switches, perf unavailable'})`);
      console.log(`pace: the page ${web.toFixed(1)} frames /s (${results.moving.map((r) => r.frames.toFixed(0)).join(', ')}), ` +
        `${(100 * (web / desk - 1)).toFixed(1)} % from the desktop's (goal within 5 %)`);
    } else {
      console.log('desktop program: not built (build/release, build/app-render, build/app or build/default), not compared');
    }

    console.log(`the lesson's panels against none, ${PanelRounds} windows of ${PanelWindowSeconds} s, side by side:`);
    for (const line of await panelsCost(browser, url)) console.log(`  ${line}`);
  } finally {
    await browser.close();
    server.close();
    if (desktop) {
      desktop.child.kill('SIGKILL');
      desktop.xvfb.kill('SIGTERM');
    }
  }
}

main().catch((e) => { console.error(`measure-web: ${e.stack || e}`); process.exit(1); });
