// When the direct sound and the first echo reach the listener, for the words read out beside the room:
// the room taken as a hall 50 m wide (and 37.5 m deep, the picture's 4:3), sound at 343 m/s, the echo
// the shortest route off one wall, found as the straight line from the source's mirror image.
'use strict';

(function (exports) {
  const RoomWidthM = 50;
  const RoomDepthM = 37.5;
  const SpeedOfSoundMs = 343;
  const Walls = ['left', 'right', 'top', 'bottom'];

  /// The direct sound's and the first echo's arrival times in milliseconds, and the wall of that echo,
  /// for a source and a listener in room units ({x, y}, 0 to 1 across and down).
  function arrivals(source, listener) {
    const sx = source.x * RoomWidthM, sy = source.y * RoomDepthM;
    const lx = listener.x * RoomWidthM, ly = listener.y * RoomDepthM;
    const images = [[-sx, sy], [2 * RoomWidthM - sx, sy], [sx, -sy], [sx, 2 * RoomDepthM - sy]];
    let echo = Infinity, wall = null;
    images.forEach(([x, y], k) => {
      const d = Math.hypot(x - lx, y - ly);
      if (d < echo) { echo = d; wall = Walls[k]; }
    });
    const toMs = (metres) => (metres / SpeedOfSoundMs) * 1000;
    return { directMs: toMs(Math.hypot(sx - lx, sy - ly)), echoMs: toMs(echo), wall };
  }

  Object.assign(exports, { RoomWidthM, RoomDepthM, SpeedOfSoundMs, arrivals });
})(typeof module === 'object' && module.exports ? module.exports : (window.VarnotelDelays = {}));
