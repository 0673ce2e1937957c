// The controls beside the room for those without a mouse: sliders that place the source and the
// listener with the same input a click gives, a pause for the motion (the page opens paused where the
// system asks for less motion), the reset the leftmost column does, "Start again" after Esc, and a line,
// read out by screen readers, of where the points are and when the sound arrives.
import * as points from './points.js';
import * as program from './program.js';
import { counters, onStopped, startAgain, sayStatus } from './page.js';
import { t, num, onLanguage } from './i18n.js';
import { DefaultRoomWidthMetres } from './program_constants.js';

/// The room width the live line times its sounds for, metres: the lesson's, once it shows one.
let widthOf = () => null;
/// Lets the live line follow the room width `width()` gives (metres, or null for the program's default).
export function followWidth(width) { widthOf = width; }

/// Wires the controls beside the room.
export function startControls() {
  const pauseButton = document.getElementById('pause');
  const resetButton = document.getElementById('reset');
  const againButton = document.getElementById('start-again');
  const where = document.getElementById('where');
  const sliders = {
    source: { x: document.getElementById('source-x'), y: document.getElementById('source-y') },
    listener: { x: document.getElementById('listener-x'), y: document.getElementById('listener-y') },
  };
  /// How often at most the sliders and the spoken line catch up with the points while they move, ms:
  /// the line is read out at most this often, and only when it has changed; a move's end at once.
  const FollowMs = 1000;
  /// Pixels a Page key moves a slider.
  const PageStep = 10;

  let held = false;   // the user has paused the motion
  let placing = 0;    // placements not yet done
  let lastPlacement = Promise.resolve();

  // While the motion is held the program draws one frame for each move, so a placement shows at once
  // and the motion stays held.
  function run(placement) {
    placing++;
    lastPlacement = placement().finally(() => {
      placing--;
      catchUp();
    });
    return lastPlacement;
  }

  function placeFrom(which) {
    const s = sliders[which];
    return run(() => points.place(which, Number(s.x.value), Number(s.y.value)));
  }

  // Keys that move a point by hand rather than by the slider's own step: Page keys by ten pixels, and
  // on the "down" sliders the arrows the way they point (Up up, which is a smaller value).
  const stepOf = (key, down) => ({
    PageUp: down ? -PageStep : PageStep, PageDown: down ? PageStep : -PageStep,
    ArrowUp: down ? -1 : undefined, ArrowDown: down ? 1 : undefined,
  })[key];

  for (const which of ['source', 'listener']) {
    for (const slider of [sliders[which].x, sliders[which].y]) {
      const down = slider === sliders[which].y;
      slider.addEventListener('input', () => placeFrom(which));
      // A mouse lets go, or a key press ends: once the point stands there, the move has ended.
      slider.addEventListener('change', () => lastPlacement.then(points.moveEnded));
      slider.addEventListener('keydown', (e) => {
        const step = stepOf(e.key, down);
        if (step === undefined || e.altKey || e.ctrlKey || e.metaKey) return;
        e.preventDefault();
        const value = Math.min(Number(slider.max), Math.max(Number(slider.min), Number(slider.value) + step));
        if (value === Number(slider.value)) return;
        slider.value = String(value);
        placeFrom(which).then(points.moveEnded);
      });
    }
  }

  const allSliders = [sliders.source.x, sliders.source.y, sliders.listener.x, sliders.listener.y];

  /// Writes the text of `key` on `element`, which keeps it through a change of language.
  function label(element, key) {
    element.dataset.t = key;
    element.textContent = t(key);
  }

  /// Holds the motion or lets it go, with the pause button and the status line saying which.
  function hold(on, words) {
    held = on;
    program.setPaused(held);
    label(pauseButton, held ? 'controls.resume' : 'controls.pause');
    if (!counters.ended) sayStatus(words || (held ? () => t('status.paused') : () => t('status.running')));
  }

  // With less motion asked for, nothing moves until the user asks. The program's first frame shows the
  // page it did not draw on, an empty room: the hold lets the second through, the first with its dots.
  if (window.matchMedia('(prefers-reduced-motion: reduce)').matches) {
    hold(true, () => t('status.paused-less-motion'));
    if (program.framesShown() < 2) program.step();
    label(pauseButton, 'controls.start');
  }

  pauseButton.addEventListener('click', () => {
    if (program.isReady() && !counters.ended) hold(!held);
  });

  resetButton.addEventListener('click', () => run(() => points.reset()).then(points.moveEnded));

  // Esc stops the program: what would act on it waits, and "Start again" goes on where it stood.
  const stoppable = [pauseButton, resetButton, ...allSliders];
  onStopped(() => {
    for (const control of stoppable) control.disabled = true;
    againButton.hidden = false;
    againButton.focus();
  });
  againButton.addEventListener('click', () => {
    againButton.hidden = true;
    for (const control of stoppable) control.disabled = false;
    startAgain();
    hold(false);
    document.getElementById('room').focus({ preventScroll: true });
  });

  /// The wall the first echo comes off, as the live line says it.
  const offWall = {
    left: () => t('live.off-left'), right: () => t('live.off-right'),
    top: () => t('live.off-top'), bottom: () => t('live.off-bottom'),
  };

  /// "Source at 266, 200 (16.6 m across, 12.5 m down); listener at ...": pixels, and metres of the
  /// room as wide as the lesson says, its pixels being square, in the page's language.
  function describe(at) {
    const width = widthOf() ?? DefaultRoomWidthMetres;
    const a = program.liveArrivals(width);
    if (a === null) return '';
    const m = (pixels) => num((pixels / points.MaxX) * width, 1);
    return t('live.line', {
      sourceX: at.source.x, sourceY: at.source.y, sourceAcross: m(at.source.x), sourceDown: m(at.source.y),
      listenerX: at.listener.x, listenerY: at.listener.y,
      listenerAcross: m(at.listener.x), listenerDown: m(at.listener.y),
      pixelsWide: points.MaxX + 1, pixelsHigh: points.MaxY + 1, roomWide: m(points.MaxX), roomLong: m(points.MaxY),
      direct: Math.round(a.directMs), wall: offWall[a.wall](), echo: Math.round(a.echoMs),
    });
  }

  /// The sliders to where the points stand, unless one of them is being moved.
  function followSliders(at) {
    if (placing !== 0) return;
    for (const which of ['source', 'listener']) {
      sliders[which].x.value = String(at[which].x);
      sliders[which].y.value = String(at[which].y);
    }
  }

  function follow() {
    const at = points.read();
    if (at === null) return;
    followSliders(at);
    const text = describe(at);
    if (where.textContent !== text) where.textContent = text;
  }

  // Caught up once a change is seen (the points moved, or a setting of the page was typed), at most
  // once each FollowMs: no timer runs while nothing changes.
  let followed = -Infinity, pending = null, seen = '';
  function catchUp() {
    if (pending !== null) return;
    pending = setTimeout(() => {
      pending = null;
      followed = performance.now();
      follow();
    }, Math.max(0, followed + FollowMs - performance.now()));
  }
  program.whenShown(() => {
    const at = points.read();
    const now = at === null ? '' : [at.source.x, at.source.y, at.listener.x, at.listener.y].join();
    if (now === seen) return;
    seen = now;
    catchUp();
  });
  document.addEventListener('input', catchUp);
  points.onMoveEnded(follow);
  // Another language: the line is written again at once, in it.
  onLanguage(follow);
  // A placement from elsewhere (a link followed, Reset) puts the sliders there at once, so that a key
  // pressed on one right after moves from where the point now stands.
  points.onPlaced(() => {
    const at = points.read();
    if (at !== null) followSliders(at);
  });
}
