// The link's fragment read and written, without a browser.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { importSite } = require('./site_modules.js');

let link;
test.before(async () => { link = await importSite('link.js'); });

test('a fragment gives its positions and settings, or null when any part is unreadable', () => {
  const cases = [
    // [fragment, expected]
    ['source=266,200&listener=533,399', { source: { x: 266, y: 200 }, listener: { x: 533, y: 399 } }],
    ['listener=0,599&source=1,0', { source: { x: 1, y: 0 }, listener: { x: 0, y: 599 } }],
    ['source=799,599&listener=799,599&width=12.5&reflection=.5',
      { source: { x: 799, y: 599 }, listener: { x: 799, y: 599 }, width: 12.5, reflection: 0.5 }],
    ['source=0,10&listener=1,2', null],        // column 0 under the left button is the reset
    ['source=800,10&listener=1,2', null],      // beyond the picture
    ['source=10,600&listener=1,2', null],
    ['source=10,10', null],                    // a point missing
    ['source=10,10&listener=1,2&volume=3', null],
    ['source=10,10&listener=1,2&width=1e3', null],
    ['source=10,10&listener=1,2&width=-5', null],
    ['source=1010,10&listener=1,2', null],
    ['source=+10,10&listener=1,2', null],
  ];
  for (const [fragment, expected] of cases) assert.deepEqual(link.parseLink(fragment), expected, fragment);
});

test('a written link reads back, the settings given only where they are not the defaults', () => {
  const where = { source: { x: 100, y: 80 }, listener: { x: 700, y: 500 } };
  assert.equal(link.linkOf(where, { width: 50, reflection: 0.8 }), 'source=100,80&listener=700,500');
  assert.equal(link.linkOf(where, null), 'source=100,80&listener=700,500');
  const fragment = link.linkOf(where, { width: 12.5, reflection: 1 });
  assert.equal(fragment, 'source=100,80&listener=700,500&width=12.5&reflection=1');
  assert.deepEqual(link.parseLink(fragment), { ...where, width: 12.5, reflection: 1 });
});
