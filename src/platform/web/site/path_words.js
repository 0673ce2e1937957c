// One plain sentence for a path of the table: the walls it meets in order, its length, when it is
// heard and how loud it is beside the direct sound. Pure functions, tested under plain node.

import { SurfaceWidth, SurfaceHeight } from './program_constants.js';

/// The largest pixel column and row: a reflection point on a wall has one of these, or 0.
const MaxX = SurfaceWidth - 1, MaxY = SurfaceHeight - 1;
/// A reflection point lies on a wall when it is this close to it, pixels: the walk puts it there exactly.
const OnWall = 1e-6;

/// The walls a path meets, in order, from its reflection points ([x, y] pixels): 'left', 'right',
/// 'top', 'bottom', or a corner such as 'top left corner', which the walk lists as one point twice.
export function wallsMet(points) {
  const walls = [];
  for (let k = 0; k < points.length; k++) {
    const [x, y] = points[k];
    const across = Math.abs(x) <= OnWall ? 'left' : Math.abs(x - MaxX) <= OnWall ? 'right' : null;
    const down = Math.abs(y) <= OnWall ? 'top' : Math.abs(y - MaxY) <= OnWall ? 'bottom' : null;
    if (across && down) {
      walls.push(`${down} ${across} corner`);
      if (k + 1 < points.length && points[k + 1][0] === x && points[k + 1][1] === y) k++;
    } else {
      walls.push(across || down || 'wall');
    }
  }
  return walls;
}

/// "off the left wall, then the bottom wall", or "straight from the source".
export function routeWords(walls) {
  if (walls.length === 0) return 'straight from the source';
  return walls.map((w, k) => (k === 0 ? 'off the ' : 'then the ') + (w.endsWith('corner') ? w : `${w} wall`)).join(', ');
}

const Fractions = ['', 'as loud as', 'half as loud as', 'a third as loud as', 'a quarter as loud as',
  'a fifth as loud as', 'a sixth as loud as', 'a seventh as loud as', 'an eighth as loud as', 'a ninth as loud as',
  'a tenth as loud as'];

/// How loud a path of `gain` is beside the direct sound's `directGain`: "about a fifth as loud as the direct sound".
export function loudnessWords(gain, directGain) {
  const times = directGain / gain;
  if (times < 1.15) return 'about as loud as the direct sound';
  const n = Math.round(times);
  return `about ${n < Fractions.length ? Fractions[n] : `1/${n} as loud as`} the direct sound`;
}

const metres = new Intl.NumberFormat('en', { minimumFractionDigits: 1, maximumFractionDigits: 1 });
const whole = new Intl.NumberFormat('en', { maximumFractionDigits: 0 });

/// The sentence for `path` (a row of the lesson's table) among `paths`: "Path 7: off the left wall,
/// then the bottom wall; 62.5 m; heard 182 ms after the clap; about a fifth as loud as the direct sound."
export function pathSentence(path, paths) {
  const direct = paths.find((p) => p.order === 0);
  const loudness = path.order === 0 ? 'this is the direct sound' : loudnessWords(path.gain, direct.gain);
  return `Path ${path.rank}: ${routeWords(wallsMet(path.points.slice(1, -1)))}; ${metres.format(path.metres)} m; ` +
    `heard ${whole.format(path.delay)} ms after the clap; ${loudness}.`;
}
