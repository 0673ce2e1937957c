// One plain sentence for a path of the table: the walls it meets in order, its length, when it is
// heard and how loud it is beside the direct sound, in the page's language. The sentence is one text of
// the catalogs for each number of walls, since languages order its parts differently; the walls and
// the loudness are texts of their own put into it. Pure functions, tested under plain node.

import { SurfaceWidth, SurfaceHeight } from './program_constants.js';
import { textIn, language } from './i18n.js';
import { inNotation, fixedIn } from './numbers.js';

/// The largest pixel column and row: a reflection point on a wall has one of these, or 0.
const MaxX = SurfaceWidth - 1, MaxY = SurfaceHeight - 1;
/// A reflection point lies on a wall when it is this close to it, pixels: the walk puts it there exactly.
const OnWall = 1e-6;

/// The walls a path meets, in order, from its reflection points ([x, y] pixels): 'left', 'right',
/// 'top', 'bottom', or a corner such as 'top-left', which the walk lists as one point twice.
export function wallsMet(points) {
  const walls = [];
  for (let k = 0; k < points.length; k++) {
    const [x, y] = points[k];
    const across = Math.abs(x) <= OnWall ? 'left' : Math.abs(x - MaxX) <= OnWall ? 'right' : null;
    const down = Math.abs(y) <= OnWall ? 'top' : Math.abs(y - MaxY) <= OnWall ? 'bottom' : null;
    if (across && down) {
      walls.push(`${down}-${across}`);
      if (k + 1 < points.length && points[k + 1][0] === x && points[k + 1][1] === y) k++;
    } else if (across || down) {
      walls.push(across || down);
    } else {
      // Off every wall by more than rounding, which the walk never leaves: the nearest wall.
      const near = [[x, 'left'], [MaxX - x, 'right'], [y, 'top'], [MaxY - y, 'bottom']].sort((a, b) => a[0] - b[0]);
      walls.push(near[0][1]);
    }
  }
  return walls;
}

/// The walls' names in the sentence ("the left wall") and in the table's column ("left").
export const WallNames = Object.freeze({
  left: 'path.wall.left', right: 'path.wall.right', top: 'path.wall.top', bottom: 'path.wall.bottom',
  'top-left': 'path.corner.top-left', 'top-right': 'path.corner.top-right',
  'bottom-left': 'path.corner.bottom-left', 'bottom-right': 'path.corner.bottom-right',
});

/// The sentence for a path off 1, 2 or 3 walls (a corner counts as one place).
const Sentences = ['path.direct', 'path.walls.1', 'path.walls.2', 'path.walls.3'];

/// "about a half" to "about a tenth as loud as the direct sound", by how many times quieter.
const Fractions = [null, 'path.loudness.same', 'path.loudness.2', 'path.loudness.3', 'path.loudness.4',
  'path.loudness.5', 'path.loudness.6', 'path.loudness.7', 'path.loudness.8', 'path.loudness.9', 'path.loudness.10'];

/// How loud a path of `gain` is beside the direct sound's `directGain`, in the language of `code`:
/// "about a fifth as loud as the direct sound".
export function loudnessWords(gain, directGain, code = language().code) {
  const n = Math.round(directGain / gain);
  if (n <= 1) return textIn(code, 'path.loudness.same');
  return n < Fractions.length ? textIn(code, Fractions[n]) : textIn(code, 'path.loudness.more', { n: inNotation(code, n) });
}

/// The sentence for `path` (a row of the lesson's table) among `paths`, in the language of `code`:
/// "Path 7: off the left wall, then the bottom wall; 62.5 m; heard 182 ms after the clap; about a
/// fifth as loud as the direct sound."
export function pathSentence(path, paths, code = language().code) {
  const walls = wallsMet(path.points.slice(1, -1));
  const direct = paths.find((p) => p.order === 0);
  const words = {
    rank: inNotation(code, path.rank), metres: fixedIn(code, path.metres, 1),
    ms: inNotation(code, path.delay, { maximumFractionDigits: 0 }),
  };
  walls.forEach((wall, k) => { words[`wall${k + 1}`] = textIn(code, WallNames[wall]); });
  if (walls.length > 0) words.loudness = loudnessWords(path.gain, direct.gain, code);
  return textIn(code, Sentences[Math.min(walls.length, Sentences.length - 1)], words);
}
