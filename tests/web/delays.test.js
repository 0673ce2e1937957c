// When the direct sound and the first echo arrive, without a browser: the mirror image in each wall.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const delays = require('../../src/platform/web/site/delays.js');

const ms = (metres) => (metres / 343) * 1000;

test('the direct sound takes the straight line and the first echo the nearest wall\'s mirror image', () => {
  const D = (50 * 599) / 799;  // the default room's depth: 50 m across, pixels square
  const cases = [
    // [source, listener, width m, direct m, echo m, wall], the room 50 m wide unless given
    [{ x: 0.5, y: 0.5 }, { x: 0.5, y: 0.5 }, 50, 0, D, 'top'],                  // both in the middle: top and bottom tie
    [{ x: 0.1, y: 0.5 }, { x: 0.3, y: 0.5 }, 50, 10, 20, 'left'],               // near the left wall
    [{ x: 0.9, y: 0.9 }, { x: 0.9, y: 0.5 }, 50, 0.4 * D, Math.hypot(10, 0.4 * D), 'right'],  // the right wall beats the bottom
    [{ x: 0.5, y: 0.96 }, { x: 0.5, y: 0.92 }, 50, 0.04 * D, 0.12 * D, 'bottom'],
    [{ x: 0, y: 0 }, { x: 1, y: 1 }, 50, Math.hypot(50, D), Math.hypot(50, D), 'left'],  // a source on the walls: its image is itself
    [{ x: 0.1, y: 0.5 }, { x: 0.3, y: 0.5 }, 10, 2, 4, 'left'],                 // a classroom 10 m wide: a fifth of the times
  ];
  for (const [source, listener, width, direct, echo, wall] of cases) {
    const a = delays.arrivals(source, listener, width);
    const what = `source ${JSON.stringify(source)}, listener ${JSON.stringify(listener)}, ${width} m wide`;
    assert.ok(Math.abs(a.directMs - ms(direct)) < 1e-9, `${what}: direct ${a.directMs} ms, expected ${ms(direct)}`);
    assert.ok(Math.abs(a.echoMs - ms(echo)) < 1e-9, `${what}: echo ${a.echoMs} ms, expected ${ms(echo)}`);
    assert.equal(a.wall, wall, what);
  }
});

test('swapping the source and the listener leaves both times unchanged, and no echo beats the direct sound', () => {
  for (let k = 0; k < 200; k++) {
    const s = { x: ((k * 37) % 101) / 100, y: ((k * 53) % 97) / 96 };
    const l = { x: ((k * 71) % 89) / 88, y: ((k * 29) % 83) / 82 };
    const there = delays.arrivals(s, l), back = delays.arrivals(l, s);
    assert.ok(Math.abs(there.directMs - back.directMs) < 1e-9 && Math.abs(there.echoMs - back.echoMs) < 1e-9,
      `${JSON.stringify(s)} and ${JSON.stringify(l)}`);
    assert.ok(there.echoMs >= there.directMs - 1e-9, `${JSON.stringify(s)} to ${JSON.stringify(l)}: echo before the direct sound`);
  }
});
