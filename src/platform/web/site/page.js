// The browser half of the web backend: copies the page shown to the canvas when it changes, passes the
// mouse, touch and keys to the program, scales the canvas so that no dot is lost, holds the motion on
// request and says on the status line when the program cannot load. Loaded before varnotel.js, which
// picks up `Module`.
'use strict';

(function () {
  const input = window.VarnotelInput;
  const canvas = document.getElementById('room');
  const status = document.getElementById('status');
  const context = canvas.getContext('2d', { alpha: false });
  const RunState = { NotStarted: 0, Running: 1, Ended: 2 };
  /// How often a pending touch sample is looked at, ms.
  const TouchTickMs = 10;
  /// How long the program may take to start before the status line says it is late, ms.
  const StartLimitMs = 6000;

  // What the tests and the benchmark read.
  const counters = { canvasUpdates: 0, firstPictureMs: null, ended: false };
  // The module's functions exist before its WebAssembly is ready, and fail when called that early.
  let ready = false;
  let failed = false;

  /// Holds the motion (true) or lets it go on; false before the program runs.
  function setPaused(paused) {
    if (!ready) return false;
    window.Module._WebSetPaused(paused ? 1 : 0);
    return true;
  }

  window.varnotel = {
    counters,
    framesShown: () => (ready ? window.Module._WebFramesShown() >>> 0 : 0),
    isReady: () => ready,
    setPaused,
    isPaused: () => ready && window.Module._WebPaused() !== 0,
  };

  // Loading can fail in ways the console alone would tell: the status line says what and what to do.
  function fail(what) {
    if (failed || counters.ended) return;
    failed = true;
    const fromDisk = location.protocol === 'file:';
    status.textContent = fromDisk && !ready
      ? `The program could not be loaded (${what}). A page opened from a disk folder may not load its ` +
        'program file: open it through a web server, or open varnotel.html, the one-file page, instead.'
      : ready
        ? `Something on this page failed (${what}). If the room stops responding, reload the page.`
        : `The program could not start (${what}). Reload the page; if it fails again, open ` +
          'varnotel.html, the one-file page, instead.';
    if (!ready) document.body.classList.add('failed');
  }

  // A script or program file that does not arrive, and any error thrown by a script of the page.
  window.addEventListener('error', (e) => {
    const target = e.target;
    if (target && target !== window && (target.src || target.href)) fail(`${target.src || target.href} did not load`);
    else fail(e.message || 'a script error');
  }, true);
  window.addEventListener('unhandledrejection', (e) => fail(String(e.reason && e.reason.message || e.reason)));
  // A slow connection is not a failure: the program still starts if it arrives later.
  setTimeout(() => {
    if (!ready && !failed)
      status.textContent = `Still loading after ${StartLimitMs / 1000} seconds: the program has not arrived yet. ` +
        'If nothing changes, reload the page; if it never loads, open varnotel.html, the one-file page, instead.';
  }, StartLimitMs);

  // Each canvas pixel kept sharp where it gets at least one whole device pixel; smoothed where the
  // screen has fewer, since there whole rows and columns of single dots would otherwise drop out.
  let densityChosen = 0;
  function chooseRendering() {
    densityChosen = window.devicePixelRatio;
    const perPixel = (canvas.getBoundingClientRect().width * window.devicePixelRatio) / input.SurfaceWidth;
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
  watchDensity();
  window.addEventListener('resize', chooseRendering);
  if (window.ResizeObserver) new ResizeObserver(chooseRendering).observe(canvas);
  chooseRendering();

  let picture = null;  // an ImageData over the module's canvas buffer, made once: the memory never grows

  // The program calls this (Module.onPicture) when a picture is ready, once a display frame at most,
  // and when it has stopped; it keeps no animation frame or timer of its own.
  function present() {
    // Not every change of density is announced (an emulated one is not): it is also looked at here.
    if (window.devicePixelRatio !== densityChosen) onDensity();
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
    if (M._WebState() === RunState.Ended && !counters.ended) {
      counters.ended = true;
      status.textContent = 'Stopped by Esc. Reload the page to start again.';
      document.body.classList.add('ended');
    }
  }

  // The motion runs only while someone can see the room: the tab shown and the canvas on screen.
  let roomOnScreen = true;
  function reportWatched() {
    if (ready) window.Module._WebSetWatched(document.visibilityState !== 'hidden' && roomOnScreen ? 1 : 0);
  }
  document.addEventListener('visibilitychange', reportWatched);
  if ('IntersectionObserver' in window) {
    new IntersectionObserver((entries) => {
      roomOnScreen = entries[entries.length - 1].isIntersecting;
      reportWatched();
    }).observe(canvas);
  }

  function sendMouse(e) {
    const p = input.canvasPixel(e.clientX, e.clientY, canvas.getBoundingClientRect());
    window.Module._WebMouseEvent(p.x, p.y, input.mouseCode(e.buttons, e.shiftKey, e.ctrlKey));
  }

  // Touches arrive as touch events below; the pointer events they also make are not the mouse.
  function onPointer(e) {
    if (e.pointerType === 'touch') return;
    if (e.type === 'pointerdown') {
      canvas.setPointerCapture(e.pointerId);
      canvas.focus({ preventScroll: true });
    }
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

  // Keys reach the program only while the room has the focus, so typing elsewhere on the page never
  // stops it. Tab is the program's key too but still leaves the canvas: the page is never a trap.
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
    canvas.addEventListener('keydown', onKey);
  }

  // The program's WebAssembly is fetched here rather than by varnotel.js, whose own fetch fails
  // unseen from a disk folder (a page there may not read the file beside it). The one-file page has
  // the WebAssembly inside its script and no file to fetch: there this script, too, is written into
  // the page rather than loaded from a file of its own.
  const separateProgram = Boolean(document.currentScript && document.currentScript.src);
  function loadProgram(imports, receive) {
    fetch('varnotel.wasm', { credentials: 'same-origin' })
      .then((response) => {
        if (!response.ok) throw new Error(`varnotel.wasm: ${response.status} ${response.statusText}`.trim());
        return response.arrayBuffer();
      })
      .then((bytes) => WebAssembly.instantiate(bytes, imports))
      .then((result) => receive(result.instance, result.module))
      .catch((e) => fail(/varnotel\.wasm/.test(e.message) ? e.message : `varnotel.wasm: ${e.message}`));
    return {};
  }

  window.Module = {
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => fail(String(what)),
    instantiateWasm: separateProgram ? loadProgram : undefined,
    onPicture: () => { if (!failed) present(); },
    onRuntimeInitialized() {
      ready = true;
      if (failed) return;
      attach();
      reportWatched();
      status.textContent = 'Running.';
    },
  };
})();
