// The browser input's translation, without a browser: canvas pixels, button codes, key bytes, touch.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { importSite } = require('./site_modules.js');

// The built site's copy: its key codes are written from the desktop program's table at build time.
let input;
test.before(async () => { input = await importSite('input.js'); });

test('a viewport point maps to the canvas pixel under it, whatever the canvas is scaled to', () => {
  const cases = [
    // [clientX, clientY, rect, expected]
    [10, 20, { left: 10, top: 20, width: 800, height: 600 }, { x: 0, y: 0 }],
    [809.9, 619.9, { left: 10, top: 20, width: 800, height: 600 }, { x: 799, y: 599 }],
    [810, 620, { left: 10, top: 20, width: 800, height: 600 }, { x: 800, y: 600 }],
    [5, 5, { left: 10, top: 20, width: 800, height: 600 }, { x: -5, y: -15 }],
    [200, 150, { left: 0, top: 0, width: 400, height: 300 }, { x: 400, y: 300 }],
    [399.9, 299.9, { left: 0, top: 0, width: 400, height: 300 }, { x: 799, y: 599 }],
  ];
  for (const [cx, cy, rect, expected] of cases)
    assert.deepEqual(input.canvasPixel(cx, cy, rect), expected, `client (${cx}, ${cy}) in ${JSON.stringify(rect)}`);
});

test('buttons and modifiers sum to the button code', () => {
  const cases = [
    [0, false, false, 0], [1, false, false, 1], [2, false, false, 2], [4, false, false, 4], [3, false, false, 3],
    [0, true, false, 8], [1, true, false, 9], [0, false, true, 16], [7, true, true, 31],
    [8 | 16, false, false, 0],  // back and forward buttons are not part of the code
  ];
  for (const [buttons, shift, ctrl, code] of cases)
    assert.equal(input.mouseCode(buttons, shift, ctrl), code, `buttons ${buttons}, Shift ${shift}, Ctrl ${ctrl}`);
});

test('keys give the desktop program\'s bytes: characters, control codes and pairs after a 0', () => {
  const key = (k, code, mods = {}) => ({ key: k, code, shiftKey: false, ctrlKey: false, altKey: false, ...mods });
  const cases = [
    [key('Escape', 'Escape'), [27]],
    [key('a', 'KeyA'), [97]],
    [key('A', 'KeyA', { shiftKey: true }), [65]],
    [key('é', 'Digit2'), [233]],
    [key('€', 'KeyE'), []],
    [key('Enter', 'Enter'), [13]],
    [key('Tab', 'Tab'), [9]],
    [key('Tab', 'Tab', { shiftKey: true }), [0, 15]],
    [key('ArrowLeft', 'ArrowLeft'), [0, 75]],
    [key('ArrowUp', 'ArrowUp', { ctrlKey: true }), [0, 141]],
    [key('F1', 'F1'), [0, 59]],
    [key('F4', 'F4', { altKey: true }), [0, 107]],
    [key('F12', 'F12', { shiftKey: true }), [0, 136]],
    [key('c', 'KeyC', { ctrlKey: true }), [3]],
    [key('[', 'BracketLeft', { ctrlKey: true }), [27]],
    [key('x', 'KeyX', { altKey: true }), [0, 45]],
    [key('1', 'Digit1', { altKey: true }), [0, 120]],
    [key('0', 'Digit0', { altKey: true }), [0, 129]],
    [key('@', 'KeyQ', { ctrlKey: true, altKey: true }), [64]],  // AltGr types its character
    [key('Shift', 'ShiftLeft', { shiftKey: true }), []],
    [key('Dead', 'BracketRight'), []],
  ];
  for (const [e, bytes] of cases) assert.deepEqual(input.keyBytes(e), bytes, `key ${JSON.stringify(e)}`);
  // No key but Esc and Ctrl+[ gives 27 as a character, and no pair's code is 27.
  for (const k of ['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12', 'Home', 'End', 'PageUp',
    'PageDown', 'Insert', 'Delete', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'])
    for (const mods of [{}, { shiftKey: true }, { ctrlKey: true }, { altKey: true }])
      assert.notEqual(input.keyBytes(key(k, k, mods))[1], 27, `${k} ${JSON.stringify(mods)}`);
});

/// Runs a touch script: [time ms, points] changes and ticks every 5 ms; returns the samples with their times.
function runTouches(script, until) {
  const tracker = input.createTouchTracker();
  const out = [];
  let next = 0;
  for (let t = 0; t <= until; t += 5) {
    while (next < script.length && script[next][0] <= t) {
      for (const s of input.touchChange(tracker, script[next][1], t)) out.push({ t, ...s });
      next++;
    }
    for (const s of input.touchTick(tracker, t)) out.push({ t, ...s });
  }
  return out;
}

test('one finger is the left button, after a short wait for a second one', () => {
  const settle = input.TouchSettleMs;
  const samples = runTouches([[0, [{ x: 10, y: 20 }]], [50, [{ x: 30, y: 40 }]], [300, [{ x: 50, y: 60 }]], [400, []]], 500);
  assert.deepEqual(samples, [
    { t: settle, x: 30, y: 40, code: 1 },
    { t: 300, x: 50, y: 60, code: 1 },
    { t: 400, x: 50, y: 60, code: 0 },
  ]);
});

test('a tap is a press held for a few frames, then a release', () => {
  const samples = runTouches([[0, [{ x: 5, y: 6 }]], [30, []]], 200);
  assert.deepEqual(samples, [{ t: 30, x: 5, y: 6, code: 1 }, { t: 30 + input.TapHoldMs, x: 5, y: 6, code: 0 }]);
});

test('two fingers are the right button at their centroid, held until both have lifted; three are the middle', () => {
  const a = { x: 100, y: 100 }, b = { x: 201, y: 300 }, c = { x: 400, y: 500 };
  // The second finger lands within the wait: the source never moves.
  const two = runTouches([[0, [a]], [40, [a, b]], [100, [a, { x: 301, y: 300 }]], [200, [a]], [250, [{ x: 0, y: 0 }]],
    [300, []]], 400);
  assert.deepEqual(two, [
    { t: 40, x: 151, y: 200, code: 2 },
    { t: 100, x: 201, y: 200, code: 2 },
    { t: 300, x: 201, y: 200, code: 0 },
  ]);
  const three = runTouches([[0, [a, b, c]], [50, []]], 100);
  assert.deepEqual(three, [{ t: 0, x: 234, y: 300, code: 4 }, { t: 50, x: 234, y: 300, code: 0 }]);
});
