// Where the source and the listener stand, read from the program, and placing them with the same mouse
// input a click on the canvas gives, for the controls, markers and links around the canvas.
import { LeftButtonCode, RightButtonCode } from './key_codes.js';
import { SurfaceWidth, SurfaceHeight } from './program_constants.js';
import * as program from './program.js';

/// The largest pixel x and y: a room coordinate times these is a canvas pixel.
export const MaxX = SurfaceWidth - 1, MaxY = SurfaceHeight - 1;
/// Frames a placing press is held down: the frame loop samples the mouse once a frame, so the
/// press must outlast a whole frame to be seen; the release then waits one more.
const PressFrames = 2;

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

/// Resolves once `count` more frames have been shown.
function afterFrames(count) {
  const until = program.framesShown() + count;
  return new Promise((resolve) => {
    const look = () => (program.framesShown() >= until ? resolve() : setTimeout(look, 2));
    look();
  });
}

// Placements run one after the other, each a press held for PressFrames frames and its release.
let queue = Promise.resolve();

/// Presses button `code` at canvas pixel (x, y) and releases it there, as a click would.
function click(x, y, code) {
  queue = queue.then(async () => {
    while (program.framesShown() === 0) await new Promise((r) => setTimeout(r, 10));
    program.mouseEvent(x, y, code);
    await afterFrames(PressFrames);
    program.mouseEvent(x, y, 0);
    await afterFrames(1);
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
