// Numbers typed in the settings and written back, without a browser: a decimal comma or point in any
// language, a number that could be read two ways asked about rather than guessed, and the notation of
// each of the page's languages.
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
    ['0,80', 0.8], ['12,5', 12.5], ['12.25', 12.25], ['1000,5', 1000.5], ['1,0005', 1.0005],
    // No digit groups after a lone 0: three decimals.
    ['0,500', 0.5], ['0.125', 0.125],
    // Arabic digits with the Arabic decimal mark or a point; Persian digits; full-width Chinese typing.
    ['\u0660\u066B\u0665', 0.5], ['\u0660.\u0665', 0.5], ['\u06F1\u06F2', 12], ['\uFF10\uFF0E\uFF15', 0.5],
    ['\uFF11\uFF12\uFF0C\uFF15', 12.5],
    // The Arabic decimal mark is never a thousands mark.
    ['\u0661\u066B\u0660\u0660\u0660', 1],
    ['', NaN], [' ', NaN], [',', NaN], ['1,000.5', NaN], ['1.000,5', NaN], ['1 000', NaN], ['-1', NaN],
    ['+1', NaN], ['1e3', NaN], ['0,5m', NaN], ['Infinity', NaN], ['0x10', NaN], ['1.000.000', NaN],
    ['\u0661\u066C\u0660\u0660\u0660', NaN],
  ];
  for (const [typed, read] of cases) {
    assert.deepEqual(numbers.readDecimal(typed), { value: read }, JSON.stringify(typed));
    assert.deepEqual(numbers.parseDecimal(typed), read, JSON.stringify(typed));
  }
});

test('a comma or point that could be a thousands mark is never guessed: both readings are given', () => {
  const cases = [
    // [typed, [as a decimal mark, as a thousands mark]]
    ['1,000', [1, 1000]], ['1.000', [1, 1000]], ['12.500', [12.5, 12500]], ['100,000', [100, 100000]],
    [' 2,750 ', [2.75, 2750]], ['\uFF11\uFF0C\uFF10\uFF10\uFF10', [1, 1000]],
  ];
  for (const [typed, either] of cases) {
    assert.deepEqual(numbers.readDecimal(typed), { either }, JSON.stringify(typed));
    assert.ok(Number.isNaN(numbers.parseDecimal(typed)), `${typed} read as one number`);
  }
});

test('numbers are written in the notation of the user\'s language, with no digit groups, and read back', () => {
  const cases = [
    // [value, languages, written]
    [0.8, ['de-DE'], '0,8'], [0.8, ['en-US'], '0.8'], [0.8, ['fr', 'en'], '0,8'], [1000, ['de'], '1000'],
    [1000, ['en'], '1000'], [12.5, ['pt-BR'], '12,5'], [0.000001, ['en'], '0.000001'],
    [12.5, [numbers.notationOf('ar')], '\u0661\u0662\u066B\u0665'], [12.5, [numbers.notationOf('qps')], '12.5'],
    // Three decimals after 1 to 999 would read as a thousands mark: a fourth decimal says which.
    [999.125, ['de'], '999,1250'], [1.5, ['en'], '1.5'], [0.125, ['en'], '0.125'],
  ];
  for (const [value, locales, written] of cases)
    assert.equal(numbers.formatDecimal(value, locales), written, `${value} in ${locales}`);
  // What is written reads back, in every language of the page.
  for (const code of ['en', 'de', 'fr', 'es', 'pt-BR', 'zh-CN', 'ar', 'qps', 'hi'])
    for (const value of [12.25, 1000, 0.8, 999.125])
      assert.equal(numbers.parseDecimal(numbers.formatDecimal(value, [numbers.notationOf(code)])), value, `${value} in ${code}`);
});

test('the panels\' numbers: fixed decimals, no digit groups, a true minus sign', () => {
  const cases = [
    // [language, value, decimals, written]
    ['en', 1182.188, 3, '1182.188'], ['de', 1182.188, 3, '1182,188'], ['fr', 12345.5, 1, '12345,5'],
    ['ar', 1182.188, 3, '\u0661\u0661\u0668\u0662\u066B\u0661\u0668\u0668'], ['en', -3, 0, '\u22123'],
    ['de', 0, 1, '0,0'], ['zh-CN', 399.44, 1, '399.4'],
  ];
  for (const [code, value, decimals, written] of cases)
    assert.equal(numbers.fixedIn(code, value, decimals), written, `${code} ${value}`);
  assert.equal(numbers.inNotation('de', 0.015512, { maximumSignificantDigits: 3 }), '0,0155');
});
