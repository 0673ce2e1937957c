// Numbers typed in the settings and written back, without a browser: a decimal comma or point in any
// language, and the user's own notation.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { importSite } = require('./site_modules.js');

let numbers;
test.before(async () => { numbers = await importSite('numbers.js'); });

test('a number typed with a decimal comma or a decimal point is read; anything else is not a number', () => {
  const cases = [
    // [typed, read]
    ['0,5', 0.5], ['0.5', 0.5], [',5', 0.5], ['.5', 0.5], ['12', 12], ['12,', 12], [' 1000 ', 1000],
    ['0,80', 0.8], ['\u0660\u066B\u0665', 0.5], ['\u06F1\u06F2', 12],
    ['', NaN], [' ', NaN], [',', NaN], ['1,000.5', NaN], ['1.000,5', NaN], ['1 000', NaN], ['-1', NaN],
    ['+1', NaN], ['1e3', NaN], ['0,5m', NaN], ['Infinity', NaN], ['0x10', NaN],
  ];
  for (const [typed, read] of cases) assert.deepEqual(numbers.parseDecimal(typed), read, JSON.stringify(typed));
});

test('numbers are written in the notation of the user\'s language, with no digit groups', () => {
  const cases = [
    // [value, languages, written]
    [0.8, ['de-DE'], '0,8'], [0.8, ['en-US'], '0.8'], [0.8, ['fr', 'en'], '0,8'], [1000, ['de'], '1000'],
    [1000, ['en'], '1000'], [12.5, ['pt-BR'], '12,5'], [0.000001, ['en'], '0.000001'],
  ];
  for (const [value, locales, written] of cases)
    assert.equal(numbers.formatDecimal(value, locales), written, `${value} in ${locales}`);
  // What is written reads back.
  for (const locales of [['de'], ['en'], ['fr'], ['hi']])
    assert.equal(numbers.parseDecimal(numbers.formatDecimal(12.25, locales)), 12.25, String(locales));
  assert.equal(numbers.inNotation('The room\'s width must be above 0 and at most 1000 metres, such as 12.5.', ['de']),
    'The room\'s width must be above 0 and at most 1000 metres, such as 12,5.');
});
