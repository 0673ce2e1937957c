// When the direct sound and the first echo reach the listener, for the words read out beside the room:
// the room as wide as the lesson's setting (a hall 50 m wide unless it says otherwise) and, its pixels
// being square, 599/799 of that deep; sound at 343 m/s; the echo the shortest route off one wall,
// found as the straight line from the source's mirror image.
'use strict';

(function (exports) {
  const RoomWidthM = 50;
  /// The room's depth for each metre of its width: the picture's 599 pixels down for 799 across.
  const DepthPerWidth = 599 / 799;
  const SpeedOfSoundMs = 343;
  const Walls = ['left', 'right', 'top', 'bottom'];

  /// The direct sound's and the first echo's arrival times in milliseconds, and the wall of that echo,
  /// for a source and a listener in room units ({x, y}, 0 to 1 across and down) in a room `widthM` wide.
  function arrivals(source, listener, widthM = RoomWidthM) {
    const depthM = widthM * DepthPerWidth;
    const sx = source.x * widthM, sy = source.y * depthM;
    const lx = listener.x * widthM, ly = listener.y * depthM;
    const images = [[-sx, sy], [2 * widthM - sx, sy], [sx, -sy], [sx, 2 * depthM - sy]];
    let echo = Infinity, wall = null;
    images.forEach(([x, y], k) => {
      const d = Math.hypot(x - lx, y - ly);
      if (d < echo) { echo = d; wall = Walls[k]; }
    });
    const toMs = (metres) => (metres / SpeedOfSoundMs) * 1000;
    return { directMs: toMs(Math.hypot(sx - lx, sy - ly)), echoMs: toMs(echo), wall };
  }

  Object.assign(exports, { RoomWidthM, DepthPerWidth, SpeedOfSoundMs, arrivals });
})(typeof module === 'object' && module.exports ? module.exports : (window.VarnotelDelays = {}));
