// Where the source and the listener stand, read from the program, and placing them with the same mouse
// input a click on the canvas gives, for the controls, markers and links around the canvas.
'use strict';

(function () {
  const input = window.VarnotelInput;
  const LeftCode = 1, RightCode = 2;
  /// The largest pixel x and y: a room coordinate times these is a canvas pixel.
  const MaxX = input.SurfaceWidth - 1, MaxY = input.SurfaceHeight - 1;
  /// Frames a placing press is held down: the frame loop samples the mouse once a frame, so the
  /// press must outlast a whole frame to be seen; the release then waits one more.
  const PressFrames = 2;

  const M = () => window.Module;
  const framesShown = () => M()._WebFramesShown() >>> 0;

  /// The two points in canvas pixels, {source: {x, y}, listener: {x, y}}, or null before the first
  /// frame. A click at pixel p puts a point at p / 799 of the room, so rounding recovers p.
  function read() {
    if (!window.varnotel || window.varnotel.framesShown() === 0) return null;
    const v = new Float64Array(M().HEAPU8.buffer, M()._WebPoints(), 4);
    return {
      source: { x: Math.round(v[0] * MaxX), y: Math.round(v[1] * MaxY) },
      listener: { x: Math.round(v[2] * MaxX), y: Math.round(v[3] * MaxY) },
    };
  }

  /// Resolves once `count` more frames have been shown.
  function afterFrames(count) {
    const until = framesShown() + count;
    return new Promise((resolve) => {
      const look = () => (framesShown() >= until ? resolve() : setTimeout(look, 2));
      look();
    });
  }

  // Placements run one after the other, each a press held for PressFrames frames and its release.
  let queue = Promise.resolve();

  /// Presses button `code` at canvas pixel (x, y) and releases it there, as a click would.
  function click(x, y, code) {
    queue = queue.then(async () => {
      while (!window.varnotel || window.varnotel.framesShown() === 0) await new Promise((r) => setTimeout(r, 10));
      M()._WebMouseEvent(x, y, code);
      await afterFrames(PressFrames);
      M()._WebMouseEvent(x, y, 0);
      await afterFrames(1);
    });
    return queue;
  }

  /// Puts the source ('source') or the listener ('listener') at canvas pixel (x, y); x from 1, since a
  /// left click in column 0 is the reset.
  function place(which, x, y) {
    return click(x, y, which === 'source' ? LeftCode : RightCode);
  }

  /// Both points back to their starting places: the left click in the leftmost column.
  function reset() {
    return click(0, 0, LeftCode);
  }

  window.VarnotelPoints = { MaxX, MaxY, read, place, reset };
})();
