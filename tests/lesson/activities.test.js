// The lesson's activities (src/platform/web/site/activities.json): every set-up can be read, every
// text they name exists, and every claim holds in the table varnotel-render gives for that set-up.
// VARNOTEL_RENDER names the renderer (default: the default preset's).
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { parseSetup, claimFault } = require('./activity_claims.js');

const root = path.join(__dirname, '..', '..');
const render = process.env.VARNOTEL_RENDER || path.join(root, 'build', 'default', 'bin', 'varnotel-render');
const site = path.join(root, 'src', 'platform', 'web', 'site');
const data = JSON.parse(fs.readFileSync(path.join(site, 'activities.json'), 'utf8'));
// The words are the English catalog's; the other catalogs are held to it by tests/web/catalogs.test.js.
const words = JSON.parse(fs.readFileSync(path.join(site, 'catalogs', 'en.json'), 'utf8'));

/// The 25 rows of varnotel-render --table for a set-up: rank, order, delay (ms) and the gain the
/// page shows, the reflection factor to the power of the order over the length in metres (at least 1).
function tableOf(fragment) {
  const setup = parseSetup(fragment);
  const csv = execFileSync(render, ['--table', '--format', 'csv', '--source', `${setup.source.x},${setup.source.y}`,
    '--listener', `${setup.listener.x},${setup.listener.y}`, '--room-width', String(setup.width)], { encoding: 'utf8' });
  const [header, ...lines] = csv.trim().split('\n');
  const column = header.split(',');
  const at = (name) => column.indexOf(name);
  return lines.map((line) => {
    const f = line.split(',');
    const order = Number(f[at('order')]), delay = Number(f[at('delay_ms')]);
    const metres = (delay / 1000) * 343;
    return { rank: Number(f[at('rank')]), order, delay, gain: setup.reflection ** order / Math.max(metres, 1) };
  });
}

test('every activity has a set-up, claims and words', () => {
  const ids = new Set();
  for (const a of data.activities) {
    assert.ok(/^[a-z-]+$/.test(a.id) && !ids.has(a.id), `activity id ${a.id}`);
    ids.add(a.id);
    for (const fragment of [a.setup, a.compare].filter(Boolean)) assert.doesNotThrow(() => parseSetup(fragment), a.id);
    assert.ok(a.claims.length > 0, `${a.id} makes no claim`);
    for (const field of ['title', 'do', 'notice']) {
      assert.strictEqual(a[field], `activity.${a.id}.${field}`, `${a.id}'s ${field} key`);
      assert.ok(typeof words[a[field]] === 'string' && words[a[field]].length > 0, `${a[field]} has no words`);
    }
  }
  assert.ok(data.activities.length >= 5 && data.activities.length <= 6, 'five or six activities');
});

test('every activity\'s words are named by an activity', () => {
  const used = new Set(data.activities.flatMap((a) => [a.title, a.do, a.notice]));
  for (const key of Object.keys(words).filter((k) => k.startsWith('activity.')))
    assert.ok(used.has(key), `${key} is named by no activity`);
});

for (const a of data.activities) {
  test(`${a.id}: every claim holds in the renderer's table`, () => {
    const rows = tableOf(a.setup);
    const compared = a.compare ? tableOf(a.compare) : null;
    for (const claim of a.claims) assert.strictEqual(claimFault(claim, rows, compared), '', JSON.stringify(claim));
  });
}

test('a claim that does not hold is caught', () => {
  const rows = tableOf('source=266,200&listener=533,399');
  const wider = tableOf('source=266,200&listener=533,399&width=100');
  const faults = [
    claimFault({ check: 'echoGapBelow', ms: 5 }, rows, null),
    claimFault({ check: 'firstEchoNear', ms: 100, within: 1 }, rows, null),
    claimFault({ check: 'sameDelays', within: 0.001 }, rows, wider),
    claimFault({ check: 'delaysTimes', factor: 3, within: 0.001 }, wider, rows),
    claimFault({ check: 'gainsTimes', factors: [1, 0.5, 0.25, 0.125], within: 1e-9 }, rows, rows),
    claimFault({ check: 'quieterThan', order: 1, than: 3 }, rows, null),
    claimFault({ check: 'arriveTogether', order: 3, count: 3, within: 0.001 }, rows, null),
    claimFault({ check: 'noSuchCheck' }, rows, null),
  ];
  faults.forEach((fault, k) => assert.notStrictEqual(fault, '', `case ${k} passed`));
});
