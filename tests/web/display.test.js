// The page's display loop in headless Chromium: while the dots move it wakes at most once a display
// frame and shows the program's frame for the time elapsed; paused, hidden, scrolled out of view or
// stopped by Esc it runs no timer and no animation frame at all.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const web = require('./browser.js');
const { importSite } = require('./site_modules.js');

let url, browser;
web.siteForTests(test, (started) => ({ url, browser } = started));

/// How long the page is watched for wake-ups, ms, and how long it is first given to settle: the panels
/// and the spoken line follow a change within a second.
const WatchMs = 2000;
const SettleMs = 1500;
/// Display frames of motion after which the picture is compared with the program's.
const DisplayFrames = 120;

async function openCounted(address, viewport = { width: 1100, height: 900 }) {
  const page = await browser.newPage({ viewport });
  await page.addInitScript(web.countCallbacks);
  await page.goto(address);
  await page.waitForFunction(() => window.varnotel && window.varnotel.framesShown() > 2, null, { timeout: 20000 });
  return page;
}

/// Timer and animation-frame callbacks, display frames the program woke for and frames it ran over WatchMs.
async function wakeUpsOver(page) {
  const read = () => page.evaluate(() => [window.wakeCounts.timers, window.wakeCounts.frames,
    window.varnotel.displayWakeUps(), window.varnotel.framesShown()]);
  const a = await read();
  await page.waitForTimeout(WatchMs);
  const b = await read();
  return { timers: b[0] - a[0], frames: b[1] - a[1], wakeUps: b[2] - a[2], programFrames: b[3] - a[3] };
}

// Playwright keeps every page it drives visible, so the hidden tab is told the way the browser tells
// a page that its tab went to the background.
const hideTab = () => {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
  document.dispatchEvent(new Event('visibilitychange'));
};

test('a page paused, hidden, scrolled away or stopped runs no timer and no animation frame', async () => {
  const cases = [
    { name: 'paused by its button', act: (page) => page.click('#pause') },
    { name: 'in a hidden tab', act: (page) => page.evaluate(hideTab) },
    {
      name: 'with the room scrolled out of view',
      // Without the panels, beside which the room stays on screen, and with room below the page to
      // scroll the room away.
      lessonOff: true,
      viewport: { width: 420, height: 400 },
      async act(page) {
        await page.evaluate(() => {
          const below = document.createElement('div');
          below.style.height = '3000px';
          document.body.appendChild(below);
          window.scrollTo(0, document.body.scrollHeight);
        });
        const bottom = await page.evaluate(() => document.getElementById('room').getBoundingClientRect().bottom);
        assert.ok(bottom < 0, `the room is still in view after scrolling (its bottom at ${bottom} px)`);
      },
    },
    { name: 'stopped by Esc', act: async (page) => { await page.focus('#room'); await page.keyboard.press('Escape'); } },
  ];
  // The cases side by side, each in a page of its own: most of each is waiting. Each ends, passed or
  // failed, before the test does, and the first failure is the test's.
  const ends = await Promise.allSettled(cases.map(async (c) => {
    const page = await openCounted(c.lessonOff ? `${url}?lesson=off` : url, c.viewport);
    try {
      const moving = await wakeUpsOver(page);
      assert.ok(moving.wakeUps > 0 && moving.programFrames > moving.wakeUps,
        `${c.name}, before: the dots should move (${JSON.stringify(moving)})`);
      await c.act(page);
      await page.waitForTimeout(SettleMs);
      const still = await wakeUpsOver(page);
      assert.deepEqual(still, { timers: 0, frames: 0, wakeUps: 0, programFrames: 0 },
        `${c.name}: callbacks over ${WatchMs} ms`);
    } finally {
      await page.close();
    }
  }));
  const failed = ends.find((e) => e.status === 'rejected');
  if (failed) throw failed.reason;
});

test('while the dots move the page wakes once a display frame, runs nothing else and paints nothing around the room', async () => {
  const page = await openCounted(url);
  try {
    await page.waitForTimeout(SettleMs);
    // What Chromium paints meanwhile: the canvas goes to the screen as it is, and the page around it,
    // the lesson's panels and the wall line, stays painted as it was.
    await browser.startTracing(page, { categories: ['devtools.timeline'] });
    const updatesBefore = await page.evaluate(() => window.varnotel.counters.canvasUpdates);
    const moving = await wakeUpsOver(page);
    const updates = (await page.evaluate(() => window.varnotel.counters.canvasUpdates)) - updatesBefore;
    const paints = JSON.parse(await browser.stopTracing()).traceEvents.filter((e) => e.name === 'Paint');
    // Headless Chromium shows 60 frames a second; the program's are all of the page's animation frames.
    assert.ok(moving.wakeUps <= (WatchMs / 1000) * 62, `display frames woken for: ${JSON.stringify(moving)}`);
    assert.equal(moving.frames, moving.wakeUps, `animation frames besides the program's: ${JSON.stringify(moving)}`);
    assert.equal(moving.timers, 0, `timers while the points stand still: ${JSON.stringify(moving)}`);
    // The wall line is touched once every 60 pictures (page.js), a paint or two each time; a page
    // painted for every picture paints once or twice a picture.
    assert.ok(updates >= 30, `canvas updates: ${updates}`);
    assert.ok(paints.length <= 4 + updates / 10, `${paints.length} paints for ${updates} pictures: ` +
      [...new Set(paints.map((e) => e.args.data.nodeName))].join(', '));
  } finally {
    await page.close();
  }
});

test('after N display frames the picture shown is the program\'s frame for the time elapsed', async () => {
  const { FramePeriodMs } = await importSite('program_constants.js');
  const page = await openCounted(`${url}?lesson=off`);
  try {
    // Between display frames the frames due have all run and the last of them is on the canvas. With
    // `hold` the motion is held at once, so that the canvas keeps that picture and no frame runs after it.
    const clockNow = (hold) => {
      if (hold) window.varnotel.setPaused(true);
      return { frame: window.varnotel.framesShown(), wakeUps: window.varnotel.displayWakeUps(),
        canvasFrame: window.varnotel.counters.lastPictureFrame, ...window.varnotel.clockTimes() };
    };
    const first = await page.evaluate(clockNow, false);
    await page.waitForFunction((n) => window.varnotel.displayWakeUps() >= n, first.wakeUps + DisplayFrames);
    const last = await page.evaluate(clockNow, true);
    await page.waitForTimeout(100);
    assert.equal(await page.evaluate(() => window.varnotel.framesShown()), last.frame, 'a frame ran after the hold');
    assert.equal(last.canvasFrame, last.frame, 'the canvas shows the last frame run');

    // The frames due between the two display frames, less the time a thread held up for longer than the
    // page catches up on (counted by the program): each display frame stands between two frames.
    const elapsed = last.displayFrameMs - first.displayFrameMs - (last.skippedMs - first.skippedMs);
    const ran = last.frame - first.frame;
    assert.ok(Math.abs(ran - elapsed / FramePeriodMs) <= 1,
      `${ran} frames ran in ${elapsed.toFixed(1)} ms, where ${(elapsed / FramePeriodMs).toFixed(1)} were due`);

    const { text, wrong } = await web.canvasDots(page);
    assert.deepEqual(wrong, [], 'lit pixels that are not light grey');
    const program = execFileSync(web.renderPath, ['--frames', String(last.frame), '--dots'], { encoding: 'utf8' });
    assert.ok(text === program, `the canvas after frame ${last.frame} is not the renderer's picture of that frame ` +
      `(${text.split('\n').length - 1} lit pixels against ${program.split('\n').length - 1})`);
  } finally {
    await page.close();
  }
});
