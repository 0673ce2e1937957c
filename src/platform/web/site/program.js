// The program as the page's scripts see it: loading it, and every call the page makes into it. The
// only module that touches the WebAssembly module's functions and memory; the rest import these.
import { SurfaceWidth, SurfaceHeight } from './program_constants.js';
import { t } from './i18n.js';

/// Where the program is: before the page opened, running frames, or stopped by Esc.
export const RunState = Object.freeze({ NotStarted: 0, Running: 1, Ended: 2 });

let ready = false;
const M = () => window.Module;

/// Whether the program has started: its functions fail before then.
export const isReady = () => ready;

/// Text the program returns: a pointer to UTF-8 ending in a zero byte, valid until its next answer.
function text(pointer) {
  const heap = M().HEAPU8;
  let end = pointer;
  while (heap[end] !== 0) end++;
  return new TextDecoder().decode(heap.subarray(pointer, end));
}

/// Loads the program (varnotel.js, or the one-file page's copy written into it) with `hooks`:
/// onReady() once it runs, onFail(what) when it cannot load or aborts (what: the browser's or the
/// program's words, or a function giving ours in the language in use), and onPicture() whenever the
/// program has a picture for the canvas (at most once a display frame, never while the motion is held)
/// or has stopped.
export function loadProgram(hooks) {
  // The program's WebAssembly is fetched here rather than by varnotel.js, whose own fetch fails
  // unseen from a disk folder (a page there may not read the file beside it). The one-file page has
  // the WebAssembly inside its script and no file to fetch.
  const inPage = document.getElementById('varnotel-program');
  function loadWasm(imports, receive) {
    fetch('varnotel.wasm', { credentials: 'same-origin' })
      .then((response) => {
        if (!response.ok) throw new Error(`varnotel.wasm: ${response.status} ${response.statusText}`.trim());
        return response.arrayBuffer();
      })
      .then((bytes) => WebAssembly.instantiate(bytes, imports))
      .then((result) => receive(result.instance, result.module))
      .catch((e) => hooks.onFail(/varnotel\.wasm/.test(e.message) ? e.message : `varnotel.wasm: ${e.message}`));
    return {};
  }
  window.Module = {
    print: (line) => console.log(line),
    printErr: (line) => console.error(line),
    onAbort: (what) => hooks.onFail(String(what)),
    instantiateWasm: inPage ? undefined : loadWasm,
    onPicture: () => hooks.onPicture(),
    onRuntimeInitialized() {
      ready = true;
      hooks.onReady();
    },
  };
  const script = document.createElement('script');
  if (inPage) {
    script.textContent = inPage.textContent;
  } else {
    script.src = 'varnotel.js';
    script.onerror = () => hooks.onFail(() => t('status.not-loaded', { file: script.src }));
  }
  document.body.appendChild(script);
}

const shownCallbacks = [];

/// Calls `callback` after every picture put on the canvas, and once the program has stopped: the
/// parts around the room look there whether the points moved, rather than on a timer of their own.
export function whenShown(callback) {
  shownCallbacks.push(callback);
}

/// Tells the parts that follow the pictures that one has been put on the canvas (page.js calls it).
export function pictureShown() {
  for (const callback of shownCallbacks) callback();
}

// ---- the backend's functions ----
export const mouseEvent = (x, y, code) => M()._WebMouseEvent(x, y, code);
export const keyChar = (code) => M()._WebKeyChar(code);
export const keyPair = (code) => M()._WebKeyPair(code);
export const runState = () => (ready ? M()._WebState() : RunState.NotStarted);
/// Frames the program has run since it started, each ending with its picture shown (the canvas gets
/// the last of those run at one display frame); 0 before.
export const framesShown = () => (ready ? M()._WebFramesShown() >>> 0 : 0);
/// Display frames the program has woken for: none while the motion is held or nobody looks.
export const displayWakeUps = () => (ready ? M()._WebDisplayWakeUps() >>> 0 : 0);
/// The display frame last woken for, ms of performance.now(), and the time the motion did not make up
/// after display frames far apart, ms: for the tests.
export const clockTimes = () => ({ displayFrameMs: M()._WebDisplayFrameMs(), skippedMs: M()._WebSkippedMs() });
let watchedNow = true;
/// Tells the program whether anyone can see the room; while nobody can, the motion waits.
export function setWatched(watched) {
  watchedNow = watched;
  if (ready) M()._WebSetWatched(watched ? 1 : 0);
}
const pauseCallbacks = [];
/// Calls `callback` after every call of setPaused that reached the program.
export function whenPausedChanges(callback) {
  pauseCallbacks.push(callback);
}
/// Holds the motion (true) or lets it go on; false before the program runs.
export function setPaused(paused) {
  if (!ready) return false;
  M()._WebSetPaused(paused ? 1 : 0);
  for (const callback of pauseCallbacks) callback();
  return true;
}
export const isPaused = () => ready && M()._WebPaused() !== 0;
/// Whether no frame runs but for a moved point's one: paused, or the room out of sight.
export const isHeld = () => isPaused() || !watchedNow;
/// While held: lets one more frame be drawn, then holds again.
export const step = () => M()._WebStep();
/// After Esc: runs the frames on from where they stood.
export const startAgain = () => M()._WebStartAgain();

let picture = null;  // an ImageData over the module's canvas buffer, made once: the memory never grows
/// The picture shown, as an ImageData, when it changed since the last call; else null.
export function changedPicture() {
  const pointer = M()._WebChangedPicture();
  if (pointer === 0) return null;
  if (picture === null) {
    const bytes = new Uint8ClampedArray(M().HEAPU8.buffer, pointer, SurfaceWidth * SurfaceHeight * 4);
    picture = new ImageData(bytes, SurfaceWidth, SurfaceHeight);
  }
  return picture;
}

/// The source's and the listener's positions in room units as the last frame left them, [sx, sy, lx, ly].
export const roomPoints = () => new Float64Array(M().HEAPU8.buffer, M()._WebPoints(), 4);

// ---- the explanations of the last frame ----
/// Starts watching the path walk, which the explanations below describe.
export const watchWalk = () => M()._WebLessonWatch(1);
/// "" when a room `width` metres wide with walls sending back `reflection` is in range, else why not.
export const roomRefusal = (width, reflection) => text(M()._WebLessonRefusal(width, reflection));
/// The ranked paths of the last frame: {paths: [...]} or {error}.
export const lessonTable = (width, reflection) => JSON.parse(text(M()._WebLessonTable(width, reflection)));
/// The impulse response (clap false) or the clap heard in the room: {rate, samples} or {refusal}, the
/// program's own words, which the page does not show: with the settings in range it refuses only
/// before a frame has been watched.
export function lessonSound(clap, width, reflection) {
  const count = M()._WebLessonSound(clap ? 1 : 0, width, reflection);
  if (count < 0) return { refusal: text(M()._WebLessonText()) };
  const samples = new Int16Array(M().HEAPU8.buffer, M()._WebLessonSamples(), count).slice();
  return { rate: M()._WebLessonSampleRate(), samples };
}
/// Walls by the number the program gives them.
const Walls = ['left', 'right', 'top', 'bottom'];
/// When the direct sound and the first echo arrive in the last frame, in a room `width` metres wide:
/// {directMs, echoMs, wall}, or null before a frame has been watched.
export function liveArrivals(width) {
  const pointer = M()._WebLiveArrivals(width);
  if (pointer === 0) return null;
  const v = new Float64Array(M().HEAPU8.buffer, pointer, 3);
  return { directMs: v[0], echoMs: v[1], wall: Walls[v[2]] };
}
