// Display frames for the web backend's tests under node, which has none: requestAnimationFrame runs its
// callback on the next turn of the event loop, with a time that advances by Module.displayIntervalMs a
// frame, and counts the requests in Module.displayFramesAsked.
var fakeDisplayNowMs = 1000;
globalThis.requestAnimationFrame = function (callback) {
  Module['displayFramesAsked'] = (Module['displayFramesAsked'] || 0) + 1;
  setTimeout(function () {
    fakeDisplayNowMs += Module['displayIntervalMs'];
    callback(fakeDisplayNowMs);
  }, 0);
};
