// The words for a picked path and the table's orders, without a browser.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { importSite } = require('./site_modules.js');

let words, table;
test.before(async () => {
  words = await importSite('path_words.js');
  table = await importSite('lesson_table.js');
});

test('the walls a path meets are read from its reflection points, a corner once', () => {
  const cases = [
    // [name, reflection points in pixels, walls]
    ['direct', [], []],
    ['left, then bottom', [[0, 399.4], [266.3, 599]], ['left', 'bottom']],
    ['through the top left corner, listed twice', [[0, 0], [0, 0]], ['top left corner']],
    ['a corner, then a wall', [[799, 599], [799, 599], [0, 300]], ['bottom right corner', 'left']],
    ['three walls, one of them twice', [[799, 244], [0, 310.6], [799, 377.1]], ['right', 'left', 'right']],
  ];
  for (const [name, points, walls] of cases) assert.deepEqual(words.wallsMet(points), walls, name);
  assert.equal(words.routeWords(['left', 'bottom']), 'off the left wall, then the bottom wall');
  assert.equal(words.routeWords([]), 'straight from the source');
  assert.equal(words.routeWords(['top left corner']), 'off the top left corner');
});

test('loudness beside the direct sound in words a pupil reads', () => {
  const cases = [
    // [gain, the direct sound's gain, words]
    [1, 1, 'about as loud as the direct sound'],
    [0.5, 1, 'about half as loud as the direct sound'],
    [0.0102, 0.048, 'about a fifth as loud as the direct sound'],
    [0.125, 1, 'about an eighth as loud as the direct sound'],
    [0.0034, 0.048, 'about 1/14 as loud as the direct sound'],
  ];
  for (const [gain, direct, expected] of cases) assert.equal(words.loudnessWords(gain, direct), expected, `${gain} / ${direct}`);
});

test('the sentence names the path, its route, length, delay and loudness', () => {
  const paths = [
    { rank: 1, order: 0, metres: 20.84, delay: 60.754, gain: 0.04799, points: [[266, 200], [533, 399]] },
    { rank: 7, order: 2, metres: 62.49, delay: 182.188, gain: 0.01024, points: [[266, 200], [0, 399.4], [266.3, 599], [533, 399]] },
  ];
  assert.equal(words.pathSentence(paths[1], paths), 'Path 7: off the left wall, then the bottom wall; 62.5 m; ' +
    'heard 182 ms after the clap; about a fifth as loud as the direct sound.');
  assert.equal(words.pathSentence(paths[0], paths),
    'Path 1: straight from the source; 20.8 m; heard 61 ms after the clap; this is the direct sound.');
});

test('the table is by delay with ties by rank, or by rank', () => {
  const paths = [{ rank: 1, delay: 60 }, { rank: 3, delay: 119 }, { rank: 2, delay: 150 }, { rank: 5, delay: 119 }];
  assert.deepEqual(table.orderedPaths(paths, 'delay').map((p) => p.rank), [1, 3, 5, 2]);
  assert.deepEqual(table.orderedPaths(paths, 'rank').map((p) => p.rank), [1, 2, 3, 5]);
  const row = table.rowCells({ rank: 7, order: 2, i: -1, j: 1, metres: 62.49, delay: 1182.188, gain: 0.01024,
    points: [[266, 200], [0, 399.4], [266.3, 599], [533, 399]] }, 7);
  assert.deepEqual(row, ['7', 'left, bottom', '1182.188', '0.0102', '62.49', '\u22121, 1', '7', '(0.0, 399.4) (266.3, 599.0)']);
});
