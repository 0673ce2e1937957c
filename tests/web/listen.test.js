// "Listen while you move" in headless Chromium: the page's sound rendered offline for a scripted
// motion against varnotel-render --listen for the same script, nothing played before the switch, and
// silence after pause, Esc, a hidden tab and the switch turned off.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const web = require('./browser.js');

let url, browser;
web.siteForTests(test, (started) => ({ url, browser } = started));

/// The pixel the room's largest coordinates have: 799 across, 599 down.
const MaxX = 799, MaxY = 599;
/// Samples from the start of the sound at which frame `k` (from 1) is heard: 4.22 ms a frame at 48 kHz.
const frameStart = (k) => Math.floor((k - 1) * ((4 + 0.22) / 1000 * 48000) + 0.5);

/// Positions of every frame of a script of mouse events, as the program takes them: the defaults
/// at frame 1, then the source for the left button and the listener for any other.
function framePositions(events, frames) {
  const at = { sx: 1 / 3, sy: 1 / 3, lx: 2 / 3, ly: 2 / 3 };
  const positions = [];
  for (let k = 1; k <= frames; k++) {
    for (const e of events.filter((e) => e.frame === k)) {
      if (e.buttons === 1) Object.assign(at, { sx: e.x / MaxX, sy: e.y / MaxY });
      else if (e.buttons >= 2) Object.assign(at, { lx: e.x / MaxX, ly: e.y / MaxY });
    }
    positions.push([at.sx, at.sy, at.lx, at.ly]);
  }
  return positions;
}

/// The 16-bit samples of a mono WAV file.
function wavSamples(file) {
  const b = fs.readFileSync(file);
  for (let at = 12; at + 8 <= b.length;) {
    const id = b.toString('latin1', at, at + 4), size = b.readUInt32LE(at + 4);
    if (id === 'data') return Array.from({ length: size / 2 }, (_, k) => b.readInt16LE(at + 8 + 2 * k));
    at += 8 + size + (size & 1);
  }
  throw new Error(`${file}: no data chunk`);
}

const motions = [
  {
    name: 'the source dragged towards the listener, claps, a 30 m room', sound: 'clap', width: 30, reflection: 0.7,
    frames: 400,
    events: [{ frame: 1, x: 120, y: 450, buttons: 1 }, { frame: 2, x: 640, y: 220, buttons: 2 },
      ...Array.from({ length: 60 }, (_, k) => ({ frame: 60 + 3 * k, x: 120 + 7 * k, y: 450 - 3 * k, buttons: 1 }))],
  },
  {
    name: 'the listener thrown across the room and back, voice, the default room', sound: 'voice', width: 50,
    reflection: 0.8, frames: 300,
    events: [{ frame: 40, x: 60, y: 500, buttons: 2 }, { frame: 160, x: 700, y: 80, buttons: 2 }],
  },
];

test('the page\'s sound for a scripted motion is varnotel-render --listen\'s, within one 16-bit step', async () => {
  const { page, errors, close } = await web.openSite(browser, url);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'varnotel-listen-'));
  try {
    for (const motion of motions) {
      const script = path.join(folder, 'motion.txt');
      fs.writeFileSync(script, motion.events.map((e) => `${e.frame} mouse ${e.x} ${e.y} ${e.buttons}`).join('\n') + '\n');
      const wav = path.join(folder, 'listen.wav');
      execFileSync(web.renderPath, ['--script', script, '--frames', String(motion.frames), '--room-width',
        String(motion.width), '--reflection', String(motion.reflection), '--listen-sound', motion.sound, '--listen', wav]);
      const expected = wavSamples(wav);
      assert.equal(expected.length, frameStart(motion.frames + 1), `${motion.name}: the renderer's length`);

      const schedule = framePositions(motion.events, motion.frames)
        .map((p, k) => [frameStart(k + 1), ...p, motion.width, motion.reflection]);
      const heard = await page.evaluate(async ({ sound, schedule, length }) => {
        const context = new OfflineAudioContext(1, length, 48000);
        const node = await window.varnotel.echoesNode(context, sound, schedule);
        node.connect(context.destination);
        const rendered = await context.startRendering();
        return Array.from(rendered.getChannelData(0), (v) => Math.round(v * 32767));
      }, { sound: motion.sound === 'voice' ? 1 : 0, schedule, length: expected.length });

      let worst = 0, at = 0, loudest = 0;
      for (let n = 0; n < expected.length; n++) {
        const d = Math.abs(heard[n] - expected[n]);
        if (d > worst) [worst, at] = [d, n];
        loudest = Math.max(loudest, Math.abs(expected[n]));
      }
      assert.ok(loudest > 5000, `${motion.name}: the renderer's sound is all but silent (${loudest})`);
      assert.ok(worst <= 1, `${motion.name}: sample ${at} is ${heard[at]} in the page, ${expected[at]} in the renderer`);
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
  assert.deepEqual(errors, []);
  await close();
});

/// The sound's files the page opened last has fetched, in order.
let soundFilesFetched = [];

/// Opens the page counting every AudioContext made, and waits for the lesson.
async function openCounting() {
  const pageWithCount = await browser.newPage({ viewport: { width: 1100, height: 900 } });
  await pageWithCount.addInitScript(web.countCallbacks);
  await pageWithCount.addInitScript(() => {
    window.audioContextsMade = 0;
    const Made = window.AudioContext;
    window.AudioContext = class extends Made {
      constructor(...args) {
        super(...args);
        window.audioContextsMade++;
      }
    };
  });
  const errors = [];
  pageWithCount.on('pageerror', (e) => errors.push(String(e)));
  // The files the sound needs, fetched only when it is first switched on: not part of the page's load.
  soundFilesFetched = [];
  pageWithCount.on('request', (r) => {
    const name = new URL(r.url()).pathname.split('/').pop();
    if (name === 'listen.wasm' || name === 'listen_worklet.js') soundFilesFetched.push(name);
  });
  await pageWithCount.goto(url);
  await pageWithCount.waitForFunction(() => window.varnotel && window.varnotel.framesShown() > 2 &&
    document.getElementById('listen-switch'), null, { timeout: 20000 });
  return { page: pageWithCount, errors };
}

/// Switches the sound on and waits until it plays: the context running and the first samples made.
async function switchOn(page) {
  await page.click('#listen-switch');
  await page.waitForFunction(() => window.varnotel.listen.audible && window.varnotel.listen.firstSampleMs !== null &&
    window.varnotel.listen.context.state === 'running', null, { timeout: 10000 });
}

/// Waits until the sound has faded out and the audio stopped.
async function silent(page, what) {
  await page.waitForFunction(() => !window.varnotel.listen.audible && window.varnotel.listen.context.state === 'suspended',
    null, { timeout: 5000 }).catch(() => assert.fail(`${what}: still playing`));
}

test('nothing plays before the switch; pause, a hidden tab, Esc and the switch silence the sound', async () => {
  const { page, errors } = await openCounting();
  await web.waitFrames(page, 30);
  assert.equal(await page.evaluate(() => window.audioContextsMade), 0, 'an AudioContext before the switch');
  assert.equal(await page.evaluate(() => window.varnotel.listen.context), null);
  assert.deepEqual(soundFilesFetched, [], 'the sound\'s files fetched before the switch');

  // A press on the switch readies the audio, but one slid off before it is let go is no click: the
  // switch stays off, nothing is heard and the audio rests again.
  await page.locator('#listen-switch').scrollIntoViewIfNeeded();
  const box = await page.locator('#listen-switch').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  const legend = await page.locator('#listen legend').boundingBox();
  await page.mouse.move(legend.x + legend.width / 2, legend.y + legend.height / 2);
  await page.mouse.up();
  assert.equal(await page.isChecked('#listen-switch'), false, 'a press slid off turned the switch on');
  await page.waitForFunction(() => window.varnotel.listen.context && window.varnotel.listen.context.state === 'suspended',
    null, { timeout: 5000 }).catch(() => assert.fail('the audio readied by a press that was no click still runs'));
  assert.equal(await page.evaluate(() => window.varnotel.listen.audible), false);

  await switchOn(page);
  // (The worklet's own script is fetched by the audio thread, which the page's requests do not show.)
  assert.deepEqual(soundFilesFetched, ['listen.wasm']);
  assert.ok(await page.evaluate(() => window.varnotel.listen.aims) > 0, 'no positions reached the sound');

  // Paused: silent; let go again: it plays on.
  await page.evaluate(() => window.varnotel.setPaused(true));
  await silent(page, 'paused');
  // Paused with the switch on, nothing looks on a timer for the motion to go on.
  await page.waitForTimeout(1500);
  const timersBefore = await page.evaluate(() => window.wakeCounts.timers);
  await page.waitForTimeout(1000);
  assert.equal(await page.evaluate(() => window.wakeCounts.timers) - timersBefore, 0, 'timers run while paused with the sound on');
  await page.evaluate(() => window.varnotel.setPaused(false));
  await page.waitForFunction(() => window.varnotel.listen.audible && window.varnotel.listen.context.state === 'running');

  // A hidden tab, as the browser reports it.
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await silent(page, 'hidden tab');
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.waitForFunction(() => window.varnotel.listen.audible);

  // The switch off.
  await page.click('#listen-switch');
  await silent(page, 'switched off');

  // On again, then Esc on the room stops the program, and the sound with it.
  await switchOn(page);
  await page.click('#room');
  await page.keyboard.press('Escape');
  await silent(page, 'Esc');
  assert.equal(await page.evaluate(() => window.audioContextsMade), 1, 'one AudioContext for the page');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the one-file page plays the sound from the worklet and the bank written inside it', async () => {
  const single = await browser.newPage({ viewport: { width: 1100, height: 900 } });
  const errors = [];
  single.on('pageerror', (e) => errors.push(String(e)));
  await single.goto('file://' + path.join(web.siteDir, '..', 'varnotel.html'));
  await single.waitForFunction(() => window.varnotel && window.varnotel.framesShown() > 2 &&
    document.getElementById('listen-switch'), null, { timeout: 20000 });
  await switchOn(single);
  assert.equal(await single.evaluate(() => document.getElementById('listen-note').textContent), '');
  assert.deepEqual(errors, []);
  await single.close();
});
