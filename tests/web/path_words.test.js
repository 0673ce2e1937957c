// The words for a picked path and the table's orders, without a browser.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { importSite } = require('./site_modules.js');

let words, table;
test.before(async () => {
  words = await importSite('path_words.js');
  table = await importSite('lesson_table.js');
  // The page fetches a language's words when it is chosen; here every language is wanted at once.
  const i18n = await importSite('i18n.js');
  await Promise.all(i18n.Languages.map((l) => i18n.loadCatalog(l.code)));
});

test('the walls a path meets are read from its reflection points, a corner once', () => {
  const cases = [
    // [name, reflection points in pixels, walls]
    ['direct', [], []],
    ['left, then bottom', [[0, 399.4], [266.3, 599]], ['left', 'bottom']],
    ['through the top left corner, listed twice', [[0, 0], [0, 0]], ['top-left']],
    ['a corner, then a wall', [[799, 599], [799, 599], [0, 300]], ['bottom-right', 'left']],
    ['three walls, one of them twice', [[799, 244], [0, 310.6], [799, 377.1]], ['right', 'left', 'right']],
    ['a point off every wall goes to the nearest', [[3, 300]], ['left']],
  ];
  for (const [name, points, walls] of cases) assert.deepEqual(words.wallsMet(points), walls, name);
});

test('loudness beside the direct sound in words a pupil reads', () => {
  const cases = [
    // [language, gain, the direct sound's gain, words]
    ['en', 1, 1, 'about as loud as the direct sound'],
    ['en', 0.5, 1, 'about half as loud as the direct sound'],
    ['en', 0.0102, 0.048, 'about a fifth as loud as the direct sound'],
    ['en', 0.125, 1, 'about an eighth as loud as the direct sound'],
    ['en', 0.0034, 0.048, 'about 1/14 as loud as the direct sound'],
    // Nearer the same loudness than half of it.
    ['en', 0.7, 1, 'about as loud as the direct sound'],
    ['en', 0.6, 1, 'about half as loud as the direct sound'],
    ['de', 0.0034, 0.048, 'etwa 1/14 so laut wie der direkte Schall'],
    ['fr', 0.0034, 0.048, 'environ 14 fois moins fort que le son direct'],
    ['ar', 0.0034, 0.048, 'علوّ صوته نحو ١/١٤ من علوّ الصوت المباشر'],
  ];
  for (const [code, gain, direct, expected] of cases)
    assert.equal(words.loudnessWords(gain, direct, code), expected, `${code} ${gain} / ${direct}`);
});

const direct = { rank: 1, order: 0, metres: 20.84, delay: 60.754, gain: 0.04799, points: [[266, 200], [533, 399]] };
const twoWalls = { rank: 7, order: 2, metres: 62.49, delay: 182.188, gain: 0.01024,
  points: [[266, 200], [0, 399.4], [266.3, 599], [533, 399]] };
const cornerThenWall = { rank: 19, order: 3, metres: 1234.56, delay: 3599.5, gain: 0.0009,
  points: [[266, 200], [799, 599], [799, 599], [0, 300], [533, 399]] };

test('the sentence is one whole text of each language, its numbers written the language\'s way', () => {
  const paths = [direct, twoWalls, cornerThenWall];
  const cases = [
    // [language, path, sentence]
    ['en', twoWalls, 'Path 7: off the left wall, then the bottom wall; 62.5 m; heard 182 ms after the clap; ' +
      'about a fifth as loud as the direct sound.'],
    ['en', direct, 'Path 1: straight from the source; 20.8 m; heard 61 ms after the clap; this is the direct sound.'],
    ['en', cornerThenWall, 'Path 19: off the bottom right corner, then the left wall; 1234.6 m; heard 3600 ms after ' +
      'the clap; about 1/53 as loud as the direct sound.'],
    // German puts the walls in the dative and the verb's particle between them; a decimal comma.
    ['de', twoWalls, 'Weg 7: prallt erst von der linken Wand ab, dann von der unteren Wand; 62,5 m; zu hören 182 ms ' +
      'nach dem Klatschen; etwa ein Fünftel so laut wie der direkte Schall.'],
    ['fr', twoWalls, 'Chemin 7\u00a0: rebondit sur le mur de gauche, puis sur le mur du bas\u202f; 62,5 m\u202f; ' +
      'entendu 182 ms après le claquement de mains\u202f; environ cinq fois moins fort que le son direct.'],
    ['zh-CN', twoWalls, '路径7：先经左墙反射，再经下墙反射；62.5 m；拍手后182 ms听到；响度约为直达声的五分之一。'],
    // Arabic with its own digits and decimal mark, and its own comma and semicolon.
    ['ar', twoWalls, 'المسار ٧: ينعكس عن الجدار الأيسر، ثم عن الجدار السفلي؛ ٦٢٫٥ م؛ يُسمع بعد ١٨٢ مللي ثانية من ' +
      'التصفيقة؛ علوّ صوته نحو خُمس علوّ الصوت المباشر.'],
    ['ar', direct, 'المسار ١: مباشرةً من المصدر؛ ٢٠٫٨ م؛ يُسمع بعد ٦١ مللي ثانية من التصفيقة؛ هذا هو الصوت المباشر.'],
  ];
  for (const [code, path, sentence] of cases) assert.equal(words.pathSentence(path, paths, code), sentence, `${code} path ${path.rank}`);
});

test('every language fills every part of the sentence for every wall, corner and loudness', () => {
  const walls = [[0, 300], [799, 300], [400, 0], [400, 599], [0, 0], [799, 0], [0, 599], [799, 599]];
  for (const code of ['en', 'de', 'fr', 'es', 'pt-BR', 'zh-CN', 'ar']) {
    const seen = new Set();
    for (let k = 0; k < walls.length; k++) {
      for (let count = 1; count <= 3; count++) {
        const points = [[266, 200], ...Array.from({ length: count }, (_, n) => walls[(k + n) % walls.length]), [533, 399]];
        for (const times of [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 30]) {
          const path = { rank: 9, order: count, metres: 40, delay: 120, gain: direct.gain / times, points };
          const sentence = words.pathSentence(path, [direct, path], code);
          assert.doesNotMatch(sentence, /\{|\}|undefined|NaN/, `${code}: ${sentence}`);
          seen.add(sentence);
        }
      }
    }
    // Each wall, corner, number of walls and loudness gives a sentence of its own.
    assert.equal(seen.size, walls.length * 3 * 11, `${code}: sentences alike`);
  }
});

test('the table is by delay with ties by rank, or by rank, its cells in the language\'s notation', () => {
  const paths = [{ rank: 1, delay: 60 }, { rank: 3, delay: 119 }, { rank: 2, delay: 150 }, { rank: 5, delay: 119 }];
  assert.deepEqual(table.orderedPaths(paths, 'delay').map((p) => p.rank), [1, 3, 5, 2]);
  assert.deepEqual(table.orderedPaths(paths, 'rank').map((p) => p.rank), [1, 2, 3, 5]);
  const path = { rank: 7, order: 2, i: -1, j: 1, metres: 62.49, delay: 1182.188, gain: 0.01024,
    points: [[266, 200], [0, 399.4], [266.3, 599], [533, 399]] };
  const cases = [
    // [language, cells]: no digit groups anywhere, a coordinate pair never split by a decimal comma.
    ['en', ['7', 'left, bottom', '1182.188', '0.0102', '62.49', '\u22121, 1', '7', '(0.0, 399.4) (266.3, 599.0)']],
    ['de', ['7', 'links, unten', '1182,188', '0,0102', '62,49', '\u22121, 1', '7', '(0,0; 399,4) (266,3; 599,0)']],
    ['zh-CN', ['7', '左墙、下墙', '1182.188', '0.0102', '62.49', '\u22121, 1', '7', '(0.0, 399.4) (266.3, 599.0)']],
    ['ar', ['٧', 'الأيسر، السفلي', '١١٨٢٫١٨٨', '٠٫٠١٠٢', '٦٢٫٤٩', '\u061C\u2212١، ١', '٧', '(٠٫٠، ٣٩٩٫٤) (٢٦٦٫٣، ٥٩٩٫٠)']],
  ];
  for (const [code, cells] of cases) assert.deepEqual(table.rowCells(path, 7, code), cells, code);
  assert.deepEqual(table.rowCells({ ...path, points: [[266, 200], [533, 399]] }, 1, 'de').slice(1, 2), ['keine: direkt']);
});
