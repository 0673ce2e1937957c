// The claims the lesson's activities make, checked against a table of the 25 paths: each row with
// its rank, reflection order, delay (ms) and gain, as the page's table and varnotel-render --table
// give them. Pure functions, for node and the page alike.
'use strict';

/// The positions and settings of a link fragment such as source=200,300&listener=600,300&width=20.
function parseSetup(fragment) {
  const fields = new URLSearchParams(fragment);
  const point = (name) => {
    const m = /^(\d+),(\d+)$/.exec(fields.get(name) || '');
    if (!m) throw new Error(`the set-up "${fragment}" has no ${name} X,Y`);
    return { x: Number(m[1]), y: Number(m[2]) };
  };
  return {
    source: point('source'),
    listener: point('listener'),
    width: fields.has('width') ? Number(fields.get('width')) : 50,
    reflection: fields.has('reflection') ? Number(fields.get('reflection')) : 0.8,
  };
}

const byDelay = (rows) => [...rows].sort((a, b) => a.delay - b.delay);
const ofOrder = (rows, order) => rows.filter((r) => r.order === order);
const ms = (value) => value.toFixed(3);

/// What is wrong with `claim` for the rows of the set-up (`rows`) and of the one it is compared with
/// (`compared`, or null): "" when it holds, else a sentence naming the numbers that break it.
function claimFault(claim, rows, compared) {
  const needsComparison = ['sameDelays', 'delaysTimes', 'gainsTimes'].includes(claim.check);
  if (needsComparison && !compared) return `${claim.check} needs a set-up to compare with`;
  switch (claim.check) {
    case 'echoGapBelow': {
      const direct = ofOrder(rows, 0)[0], first = byDelay(rows.filter((r) => r.order > 0))[0];
      const gap = first.delay - direct.delay;
      return gap < claim.ms ? '' : `the first echo (rank ${first.rank}) follows the direct sound by ${ms(gap)} ms`;
    }
    case 'firstEchoNear': {
      const first = byDelay(rows.filter((r) => r.order > 0))[0];
      return Math.abs(first.delay - claim.ms) <= claim.within ? '' : `the first echo arrives after ${ms(first.delay)} ms`;
    }
    case 'sameDelays': {
      const one = byDelay(rows), two = byDelay(compared);
      for (let k = 0; k < one.length; k++)
        if (Math.abs(one[k].delay - two[k].delay) > claim.within)
          return `the ${k + 1}th arrival: ${ms(one[k].delay)} ms against ${ms(two[k].delay)} ms`;
      return one.length === two.length ? '' : `${one.length} paths against ${two.length}`;
    }
    case 'delaysTimes': {
      for (const row of rows) {
        const other = compared.find((r) => r.rank === row.rank);
        if (!other || Math.abs(row.delay - claim.factor * other.delay) > claim.within)
          return `rank ${row.rank}: ${ms(row.delay)} ms against ${other ? ms(other.delay) : 'nothing'} ms`;
      }
      return '';
    }
    case 'gainsTimes': {
      for (const row of rows) {
        const other = compared.find((r) => r.rank === row.rank);
        const expected = other ? claim.factors[row.order] * other.gain : NaN;
        if (!(Math.abs(row.gain - expected) <= claim.within * Math.abs(expected)))
          return `rank ${row.rank} (order ${row.order}): gain ${row.gain} against ${expected}`;
      }
      return '';
    }
    case 'quieterThan': {
      const loudest = Math.max(...ofOrder(rows, claim.order).map((r) => r.gain));
      const quietest = Math.min(...ofOrder(rows, claim.than).map((r) => r.gain));
      return loudest < quietest ? '' :
        `the loudest order-${claim.order} path has gain ${loudest}, the quietest order-${claim.than} one ${quietest}`;
    }
    case 'arriveTogether': {
      const delays = ofOrder(rows, claim.order).map((r) => r.delay).sort((a, b) => a - b);
      for (let k = 0; k + claim.count <= delays.length; k++)
        if (delays[k + claim.count - 1] - delays[k] <= claim.within) return '';
      return `no ${claim.count} order-${claim.order} paths arrive within ${claim.within} ms: ${delays.map(ms).join(', ')}`;
    }
    default:
      return `no such check: ${claim.check}`;
  }
}

if (typeof module !== 'undefined') module.exports = { parseSetup, claimFault };
