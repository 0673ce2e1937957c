// Where the source and the listener stand, read from the program, and placing them with the same mouse
// input a click on the canvas gives, for the controls, markers and links around the canvas.
import { LeftButtonCode, RightButtonCode } from './key_codes.js';
import { SurfaceWidth, SurfaceHeight } from './program_constants.js';
import * as program from './program.js';

/// The largest pixel x and y: a room coordinate times these is a canvas pixel.
export const MaxX = SurfaceWidth - 1, MaxY = SurfaceHeight - 1;
/// Frames a placing press is held down: the frame loop samples the mouse once a frame, so the
/// press must outlast a whole frame to be seen; the release then waits one more. While the motion is
/// held the program draws one frame for each sample that moves a point, so there one is enough.
const PressFrames = 2;
/// After a move ends, how long until the program has drawn it and the next move would count as the
/// same one, ms: arrow keys pressed in a row end one move.
const SettleMs = 120;

/// The two points in canvas pixels, {source: {x, y}, listener: {x, y}}, or null before the first
/// frame. A click at pixel p puts a point at p / 799 of the room, so rounding recovers p.
export function read() {
  if (program.framesShown() === 0) return null;
  const v = program.roomPoints();
  return {
    source: { x: Math.round(v[0] * MaxX), y: Math.round(v[1] * MaxY) },
    listener: { x: Math.round(v[2] * MaxX), y: Math.round(v[3] * MaxY) },
  };
}

// Placements waiting for frames: each resolves with the first picture shown after its frame.
const waiting = [];
program.whenShown(() => {
  for (let k = waiting.length - 1; k >= 0; k--) {
    if (program.framesShown() < waiting[k].frame) continue;
    waiting[k].resolve();
    waiting.splice(k, 1);
  }
});

/// Resolves once the program has run frame `frame`.
function untilFrame(frame) {
  if (program.framesShown() >= frame) return Promise.resolve();
  return new Promise((resolve) => waiting.push({ frame, resolve }));
}

/// Resolves once `count` more frames have been run.
const afterFrames = (count) => untilFrame(program.framesShown() + count);

// Placements run one after the other, each a press held for PressFrames frames and its release.
let queue = Promise.resolve();
const placedListeners = [];

/// Calls `callback` after each placement, once the point stands where it was put.
export function onPlaced(callback) {
  placedListeners.push(callback);
}

/// Presses button `code` at canvas pixel (x, y) and releases it there, as a click would.
function click(x, y, code) {
  queue = queue.then(async () => {
    // Before the first frame and while stopped by Esc the program takes no input: the placement waits.
    await untilFrame(1);
    while (program.runState() !== program.RunState.Running) await afterFrames(1);
    program.mouseEvent(x, y, code);
    await afterFrames(program.isHeld() ? 1 : PressFrames);
    program.mouseEvent(x, y, 0);
    await afterFrames(1);
    for (const callback of placedListeners) callback();
  });
  return queue;
}

/// Puts the source ('source') or the listener ('listener') at canvas pixel (x, y); x from 1, since a
/// left click in column 0 is the reset.
export function place(which, x, y) {
  return click(x, y, which === 'source' ? LeftButtonCode : RightButtonCode);
}

/// Both points back to their starting places: the left click in the leftmost column.
export function reset() {
  return click(0, 0, LeftButtonCode);
}

const moveListeners = [];
let moveTimer = null;

/// Calls `callback` whenever a move of a point by the user has ended (on the room, with a slider or a
/// key, or by Reset) and the program has drawn it.
export function onMoveEnded(callback) {
  moveListeners.push(callback);
}

/// Says that a move has ended; moves that end within SettleMs of each other are told once, after the last.
export function moveEnded() {
  clearTimeout(moveTimer);
  moveTimer = setTimeout(() => { for (const callback of moveListeners) callback(); }, SettleMs);
}
