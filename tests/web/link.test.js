// The link's fragment read and written, without a browser.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { importSite } = require('./site_modules.js');

let link;
test.before(async () => { link = await importSite('link.js'); });

test('a fragment gives its positions and settings, or null when its points or its fields are unreadable', () => {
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
    ['source=1010,10&listener=1,2', null],
    ['source=+10,10&listener=1,2', null],
    [`source=10,10&listener=1,2&width=${'9'.repeat(200)}`, null],  // longer than any link of the page
    // A setting unreadable or out of range is left out and named; the points still stand.
    ['source=10,10&listener=1,2&width=1e3',
      { source: { x: 10, y: 10 }, listener: { x: 1, y: 2 }, ignored: [{ name: 'width', text: '1e3' }] }],
    ['source=10,10&listener=1,2&width=-5&reflection=0.5', { source: { x: 10, y: 10 }, listener: { x: 1, y: 2 },
      reflection: 0.5, ignored: [{ name: 'width', text: '-5' }] }],
    ['source=10,10&listener=1,2&width=1000&reflection=1',
      { source: { x: 10, y: 10 }, listener: { x: 1, y: 2 }, width: 1000, reflection: 1 }],
    ['source=10,10&listener=1,2&width=0&reflection=1.01', { source: { x: 10, y: 10 }, listener: { x: 1, y: 2 },
      ignored: [{ name: 'width', text: '0' }, { name: 'reflection', text: '1.01' }] }],
    ['source=10,10&listener=1,2&width=1000.5&reflection=0', { source: { x: 10, y: 10 }, listener: { x: 1, y: 2 },
      ignored: [{ name: 'width', text: '1000.5' }, { name: 'reflection', text: '0' }] }],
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

test('the longest link the page writes is read back', () => {
  const where = { source: { x: 799, y: 599 }, listener: { x: 799, y: 599 } };
  const room = { width: 0.30000000000000004, reflection: 0.30000000000000004 };
  const fragment = link.linkOf(where, room);
  assert.ok(fragment.length <= link.MaxLinkLength, `${fragment.length} characters`);
  assert.deepEqual(link.parseLink(fragment), { ...where, ...room });
});
