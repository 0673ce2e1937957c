// The browser half of the web backend: copies the page shown to the canvas when it changes, and passes
// the mouse, touch and keys to the program. Loaded before varnotel.js, which picks up `Module`.
'use strict';

(function () {
  const input = window.VarnotelInput;
  const canvas = document.getElementById('room');
  const status = document.getElementById('status');
  const context = canvas.getContext('2d', { alpha: false });
  const RunState = { NotStarted: 0, Running: 1, Ended: 2 };
  /// How often a pending touch sample is looked at, ms.
  const TouchTickMs = 10;

  // What the tests and the benchmark read.
  const counters = { canvasUpdates: 0, firstPictureMs: null, ended: false };
  // The module's functions exist before its WebAssembly is ready, and fail when called that early.
  let ready = false;
  window.varnotel = {
    counters,
    framesShown: () => (ready ? window.Module._WebFramesShown() >>> 0 : 0),
  };

  let picture = null;  // an ImageData over the module's canvas buffer, made once: the memory never grows

  function present() {
    const M = window.Module;
    const pointer = M._WebChangedPicture();
    if (pointer !== 0) {
      if (picture === null) {
        const bytes = new Uint8ClampedArray(M.HEAPU8.buffer, pointer, input.SurfaceWidth * input.SurfaceHeight * 4);
        picture = new ImageData(bytes, input.SurfaceWidth, input.SurfaceHeight);
      }
      context.putImageData(picture, 0, 0);
      counters.canvasUpdates++;
      if (counters.firstPictureMs === null && M._WebFramesShown() > 0) counters.firstPictureMs = performance.now();
    }
    if (M._WebState() === RunState.Ended) {
      counters.ended = true;
      status.textContent = 'Stopped by Esc. Reload the page to start again.';
      document.body.classList.add('ended');
      return;
    }
    requestAnimationFrame(present);
  }

  function sendMouse(e) {
    const p = input.canvasPixel(e.clientX, e.clientY, canvas.getBoundingClientRect());
    window.Module._WebMouseEvent(p.x, p.y, input.mouseCode(e.buttons, e.shiftKey, e.ctrlKey));
  }

  // Touches arrive as touch events below; the pointer events they also make are not the mouse.
  function onPointer(e) {
    if (e.pointerType === 'touch') return;
    if (e.type === 'pointerdown') canvas.setPointerCapture(e.pointerId);
    sendMouse(e);
  }

  const touch = input.createTouchTracker();
  let touchTimer = null;

  function sendSamples(samples) {
    for (const s of samples) window.Module._WebMouseEvent(s.x, s.y, s.code);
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
  }

  function onKey(e) {
    const bytes = input.keyBytes(e);
    if (bytes.length === 2) window.Module._WebKeyPair(bytes[1]);
    else if (bytes.length === 1) window.Module._WebKeyChar(bytes[0]);
  }

  function attach() {
    for (const type of ['pointerdown', 'pointermove', 'pointerup']) canvas.addEventListener(type, onPointer);
    for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel'])
      canvas.addEventListener(type, onTouch, { passive: false });
    // No context menu under the right button and no autoscroll under the middle one.
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    canvas.addEventListener('mousedown', (e) => { if (e.button === 1) e.preventDefault(); });
    window.addEventListener('keydown', onKey);
  }

  window.Module = {
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onRuntimeInitialized() {
      ready = true;
      attach();
      status.textContent = 'Running.';
      requestAnimationFrame(present);
    },
  };
})();
