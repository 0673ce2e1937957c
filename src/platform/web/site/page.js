// The browser half of the web backend: puts the program's picture on the canvas when the program says
// one is ready, tells the program whether anyone can see the room, passes the mouse, touch and keys to
// it, scales the canvas so that no dot is lost, says on the status line when the program cannot load
// (and disables what needs it) and when Esc has stopped it, and starts it again on request. The page
// keeps no animation frame or timer of its own running: the parts around the room follow the program
// through program.whenShown.
import * as input from './input.js';
import { SurfaceWidth } from './program_constants.js';
import * as program from './program.js';
import { moveEnded } from './points.js';
import { t, onLanguage } from './i18n.js';

/// How often a pending touch sample is looked at, ms.
const TouchTickMs = 10;
/// How long the program may take to start before the status line says it is late, ms.
const StartLimitMs = 6000;
/// Pictures between two touches of the room's wall line, which make Chromium look again whether the
/// canvas can go to the screen as it is (present): a second at a display's usual rate.
const RelayerPictures = 60;

// What the tests and the benchmark read: the pictures put on the canvas, when the first and the last
// of them came (performance.now()) and the program's frame count at the last.
export const counters = { canvasUpdates: 0, firstPictureMs: null, lastPictureMs: null, lastPictureFrame: 0, ended: false };
let failed = false;
let canvas = null, status = null, context = null;
/// What the status line says, as a function that writes it in the language in use: a change of
/// language writes it again, whatever the program's state.
let statusWords = () => t('status.loading');

/// Puts `words()` on the status line, now and after every change of language.
export function sayStatus(words) {
  statusWords = words;
  if (status !== null) status.textContent = words();
}
const readyCallbacks = [];
const stoppedCallbacks = [];

/// Calls `callback` each time Esc has stopped the program.
export function onStopped(callback) {
  stoppedCallbacks.push(callback);
}

/// After Esc: lets the program go on from where it stood, with the same points and the same picture.
export function startAgain() {
  if (!counters.ended) return;
  program.startAgain();
  counters.ended = false;
  document.body.classList.remove('ended');
  sayStatus(() => t('status.running'));
}

/// Disables every control of the page, each described by the status line that says why.
function disableControls() {
  for (const control of document.querySelectorAll('main button, main input, main a[download]')) {
    if (control.tagName === 'A') {
      control.removeAttribute('href');
      control.setAttribute('aria-disabled', 'true');
    } else {
      control.disabled = true;
    }
    control.setAttribute('aria-describedby', 'status');
  }
}

/// Calls `callback` once the program runs and the page is attached to it (at once if it already is).
export function whenReady(callback) {
  if (program.isReady() && canvas !== null && !failed) callback();
  else readyCallbacks.push(callback);
}

// Loading can fail in ways the console alone would tell: the status line says what and what to do.
// `what` is the browser's or the program's own words, or a function that gives ours in the language
// in use.
function fail(what) {
  if (failed || counters.ended) return;
  failed = true;
  const ready = program.isReady();
  const fromDisk = location.protocol === 'file:';
  const detail = () => (typeof what === 'function' ? what() : String(what));
  sayStatus(fromDisk && !ready
    ? () => t('status.failed-from-disk', { what: detail() })
    : ready
      ? () => t('status.failed-later', { what: detail() })
      : () => t('status.failed-start', { what: detail() }));
  if (!ready) {
    document.body.classList.add('failed');
    disableControls();
  }
}

// Each canvas pixel kept sharp where it gets at least one whole device pixel; smoothed where the
// screen has fewer, since there whole rows and columns of single dots would otherwise drop out.
let densityChosen = 0;
function chooseRendering() {
  densityChosen = window.devicePixelRatio;
  const perPixel = (canvas.getBoundingClientRect().width * window.devicePixelRatio) / SurfaceWidth;
  canvas.style.imageRendering = perPixel >= 1 ? 'pixelated' : 'auto';
}
let densityQuery = null;
function watchDensity() {
  if (densityQuery) densityQuery.removeEventListener('change', onDensity);
  densityQuery = window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
  densityQuery.addEventListener('change', onDensity);
}
function onDensity() {
  watchDensity();
  chooseRendering();
}

// Called by the program (onPicture), inside the display frame whose frames it has just run.
function present() {
  // Not every change of density is announced (an emulated one is not): it is also looked at here.
  if (window.devicePixelRatio !== densityChosen) onDensity();
  const picture = program.changedPicture();
  if (picture !== null) {
    context.putImageData(picture, 0, 0);
    // Chromium hands the canvas's pictures to the screen as they are only where it has decided so after
    // a first one: a change of the canvas's style (a new language, a new size) can leave it painting the
    // page around the room again, and rasterizing it, for every picture (in headless Chromium some 10 %
    // of a core). A change to how the canvas itself is painted makes it decide again, so once a second
    // the wall line round the room takes another colour that gives the same pixels (markers.css).
    if (counters.canvasUpdates % RelayerPictures === 0) canvas.classList.toggle('relayered');
    counters.canvasUpdates++;
    counters.lastPictureMs = performance.now();
    counters.lastPictureFrame = program.framesShown();
    if (counters.firstPictureMs === null && program.framesShown() > 0) counters.firstPictureMs = counters.lastPictureMs;
  }
  // Stopped by Esc: the last picture stays, and the parts around the room are told once.
  if (program.runState() === program.RunState.Ended && !counters.ended) {
    counters.ended = true;
    sayStatus(() => t('status.stopped'));
    document.body.classList.add('ended');
    for (const callback of stoppedCallbacks) callback();
  }
  program.pictureShown();
}

// The motion runs only while someone can see the room: the tab shown and the canvas on screen.
let roomOnScreen = true;
function reportWatched() {
  program.setWatched(document.visibilityState !== 'hidden' && roomOnScreen);
}

function sendMouse(e) {
  const p = input.canvasPixel(e.clientX, e.clientY, canvas.getBoundingClientRect());
  program.mouseEvent(p.x, p.y, input.mouseCode(e.buttons, e.shiftKey, e.ctrlKey));
}

// Touches arrive as touch events below; the pointer events they also make are not the mouse.
function onPointer(e) {
  if (e.pointerType === 'touch') return;
  if (e.type === 'pointerdown') {
    canvas.setPointerCapture(e.pointerId);
    canvas.focus({ preventScroll: true });
  }
  sendMouse(e);
  if (e.type === 'pointerup') moveEnded();
}

const touch = input.createTouchTracker();
let touchTimer = null;

function sendSamples(samples) {
  for (const s of samples) program.mouseEvent(s.x, s.y, s.code);
}

function tickTouch() {
  touchTimer = null;
  sendSamples(input.touchTick(touch, performance.now()));
  if (touch.pending) touchTimer = setTimeout(tickTouch, TouchTickMs);
}

function onTouch(e) {
  e.preventDefault();
  const rect = canvas.getBoundingClientRect();
  const points = Array.from(e.touches, (t) => input.canvasPixel(t.clientX, t.clientY, rect));
  sendSamples(input.touchChange(touch, points, performance.now()));
  if (touch.pending && touchTimer === null) touchTimer = setTimeout(tickTouch, TouchTickMs);
  if (e.touches.length === 0) moveEnded();
}

// Keys reach the program only while the room has the focus, so typing elsewhere on the page never
// stops it. Tab is the program's key too but still leaves the canvas: the page is never a trap.
function onKey(e) {
  const bytes = input.keyBytes(e);
  if (bytes.length === 2) program.keyPair(bytes[1]);
  else if (bytes.length === 1) program.keyChar(bytes[0]);
}

function attach() {
  for (const type of ['pointerdown', 'pointermove', 'pointerup']) canvas.addEventListener(type, onPointer);
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel'])
    canvas.addEventListener(type, onTouch, { passive: false });
  // No context menu under the right button and no autoscroll under the middle one.
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('mousedown', (e) => { if (e.button === 1) e.preventDefault(); });
  canvas.addEventListener('keydown', onKey);
}

/// Starts the program on the room's canvas and shows its pictures there.
export function startPage() {
  canvas = document.getElementById('room');
  status = document.getElementById('status');
  // From now on the status line is this module's to write, in every language.
  delete status.dataset.t;
  sayStatus(statusWords);
  onLanguage(() => { status.textContent = statusWords(); });
  context = canvas.getContext('2d', { alpha: false });

  // A script or program file that does not arrive, and any error thrown by a script of the page.
  window.addEventListener('error', (e) => {
    const target = e.target;
    if (target && target !== window && (target.src || target.href)) {
      const file = target.src || target.href;
      fail(() => t('status.not-loaded', { file }));
    } else {
      fail(e.message ? e.message : () => t('status.script-error'));
    }
  }, true);
  window.addEventListener('unhandledrejection', (e) => fail(String((e.reason && e.reason.message) || e.reason)));
  // A slow connection is not a failure: the program still starts if it arrives later.
  const late = setTimeout(() => {
    if (!program.isReady() && !failed) sayStatus(() => t('status.late', { seconds: StartLimitMs / 1000 }));
  }, StartLimitMs);

  watchDensity();
  window.addEventListener('resize', chooseRendering);
  if (window.ResizeObserver) new ResizeObserver(chooseRendering).observe(canvas);
  chooseRendering();

  document.addEventListener('visibilitychange', reportWatched);
  if (window.IntersectionObserver) {
    new IntersectionObserver((entries) => {
      roomOnScreen = entries[entries.length - 1].isIntersecting;
      reportWatched();
    }).observe(canvas);
  }

  program.loadProgram({
    onFail: fail,
    onPicture() { if (!failed) present(); },
    onReady() {
      clearTimeout(late);
      if (failed) return;
      attach();
      reportWatched();
      sayStatus(() => t('status.running'));
      for (const callback of readyCallbacks.splice(0)) callback();
    },
  });
}
