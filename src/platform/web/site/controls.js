// The controls beside the room for those without a mouse: sliders that place the source and the
// listener with the same input a click gives, a pause for the motion, the reset the leftmost column
// does, and a line, read out by screen readers, of where the points are and when the sound arrives.
import * as points from './points.js';
import * as program from './program.js';
import { counters } from './page.js';
import { DefaultRoomWidthMetres } from './program_constants.js';

/// The room width the live line times its sounds for, metres: the lesson's, once it shows one.
let widthOf = () => null;
/// Lets the live line follow the room width `width()` gives (metres, or null for the program's default).
export function followWidth(width) { widthOf = width; }

/// Wires the controls beside the room.
export function startControls() {
  const pauseButton = document.getElementById('pause');
  const resetButton = document.getElementById('reset');
  const where = document.getElementById('where');
  const status = document.getElementById('status');
  const sliders = {
    source: { x: document.getElementById('source-x'), y: document.getElementById('source-y') },
    listener: { x: document.getElementById('listener-x'), y: document.getElementById('listener-y') },
  };
  /// How often the sliders and the spoken line catch up with the points, ms: the line is read out
  /// at most this often, and only when it has changed.
  const FollowMs = 1000;
  /// Pixels a Page key moves a slider.
  const PageStep = 10;

  let held = false;   // the user has paused the motion
  let placing = 0;    // placements not yet done

  // A placement needs frames to run: while the motion is held it is let go for the placement and
  // held again once the last one is done, so the held picture shows the points where they now are.
  function run(placement) {
    placing++;
    if (held) program.setPaused(false);
    return placement().finally(() => {
      placing--;
      if (placing === 0 && held) program.setPaused(true);
    });
  }

  function placeFrom(which) {
    const s = sliders[which];
    return run(() => points.place(which, Number(s.x.value), Number(s.y.value)));
  }

  for (const which of ['source', 'listener']) {
    for (const slider of [sliders[which].x, sliders[which].y]) {
      slider.addEventListener('input', () => placeFrom(which));
      // Arrows move by one pixel (the slider's own step); Page keys by ten.
      slider.addEventListener('keydown', (e) => {
        const sign = e.key === 'PageUp' ? 1 : e.key === 'PageDown' ? -1 : 0;
        if (sign === 0) return;
        e.preventDefault();
        const value = Math.min(Number(slider.max), Math.max(Number(slider.min), Number(slider.value) + sign * PageStep));
        if (value === Number(slider.value)) return;
        slider.value = String(value);
        placeFrom(which);
      });
    }
  }

  pauseButton.addEventListener('click', () => {
    if (!program.isReady()) return;
    held = !held;
    if (placing === 0) program.setPaused(held);
    pauseButton.textContent = held ? 'Resume' : 'Pause';
    if (!counters.ended) status.textContent = held ? 'Paused.' : 'Running.';
  });

  resetButton.addEventListener('click', () => run(() => points.reset()));

  const metres = new Intl.NumberFormat('en', { minimumFractionDigits: 1, maximumFractionDigits: 1 });

  /// "Source at 266, 200 (16.6 m across, 12.5 m down); listener at ...": pixels, and metres of the
  /// room as wide as the lesson says, its pixels being square.
  function describe(at) {
    const width = widthOf() ?? DefaultRoomWidthMetres;
    const a = program.liveArrivals(width);
    if (a === null) return '';
    const m = (pixels) => metres.format((pixels / points.MaxX) * width);
    const place = (p) => `${p.x}, ${p.y} (${m(p.x)} m across, ${m(p.y)} m down)`;
    return `Source at ${place(at.source)}; listener at ${place(at.listener)}: pixels across and down the ` +
      `${points.MaxX + 1} by ${points.MaxY + 1} picture of a room ${m(points.MaxX)} m wide and ${m(points.MaxY)} m long. ` +
      `The direct sound arrives after ${Math.round(a.directMs)} ms, the first echo, off the ${a.wall} wall, ` +
      `after ${Math.round(a.echoMs)} ms.`;
  }

  function follow() {
    const at = points.read();
    if (at === null) return;
    if (placing === 0) {
      for (const which of ['source', 'listener']) {
        sliders[which].x.value = String(at[which].x);
        sliders[which].y.value = String(at[which].y);
      }
    }
    const text = describe(at);
    if (where.textContent !== text) where.textContent = text;
  }
  setInterval(follow, FollowMs);
}
