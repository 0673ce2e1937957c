// "Listen while you move": a steady sound at the source heard through the 25 echoes, following the
// points frame by frame, made by the program's echo bank (listen.wasm) in an AudioWorklet. Nothing
// plays before the switch is turned on, and no audio starts before a press on it; the sound fades out
// when the motion is paused or stopped by Esc, when the tab is hidden and when the switch is turned off.
import { applyTexts } from './i18n.js';
import * as program from './program.js';
import { onStopped } from './page.js';

/// The fade in and out, seconds: short enough to follow the pause at once, long enough not to click.
const FadeSeconds = 0.08;
/// Samples a second of the bank: the AudioContext runs at this rate and the browser resamples.
const SampleRate = 48000;
/// The block the browser's audio thread renders at each wake-up, asked as the AudioContext's latency:
/// 2048 samples, 43 ms. A steady sound that follows a drag needs no game's latency, and each wake-up
/// crosses three threads in two processes: in headless Chromium here the browser's audio path took
/// 3.0 % of a core at 'playback' (1024 samples), 2.5 % at 1536 and 1.5 % at 2048 (a tone through a
/// worklet, five alternating 6 s windows each). The sound then comes some 170 ms behind the picture
/// (the context's 43 ms and the output's 128 ms) where it came some 85 ms behind at 'playback'.
export const LatencySeconds = 2048 / SampleRate;

/// What the tests and the benchmark read.
export const listenState = {
  on: false, context: null, switchedAt: 0, firstSampleMs: null, audible: false, aims: 0,
};

/// listen.wasm's bytes: from the one-file page, where they are written in, else beside the page.
let wasmBytes = null;
function listenWasm() {
  if (!wasmBytes) {
    const inPage = document.getElementById('varnotel-listen-wasm');
    wasmBytes = inPage
      ? Promise.resolve(Uint8Array.from(atob(inPage.textContent.trim()), (c) => c.charCodeAt(0)).buffer)
      : fetch('listen.wasm').then((r) => {
        if (!r.ok) throw new Error(`listen.wasm: ${r.status}`);
        return r.arrayBuffer();
      });
  }
  return wasmBytes;
}

/// The worklet's script: from the one-file page as a data: address (a page opened from a disk has no
/// origin, and the worklet refuses a Blob's address there), else the file beside the page.
function workletAddress() {
  const inPage = document.getElementById('varnotel-listen-worklet');
  if (!inPage) return 'listen_worklet.js';
  const bytes = new TextEncoder().encode(inPage.textContent);
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return `data:text/javascript;base64,${btoa(binary)}`;
}

/// listen.wasm compiled, once a page: handed to the worklet compiled, the audio thread need not.
let compiled = null;
function listenModule() {
  if (!compiled) {
    compiled = listenWasm().then((bytes) => WebAssembly.compile(bytes));
    compiled.catch(() => { compiled = null; });
  }
  return compiled;
}

/// The worklet's module added to `context`, once a context.
const workletsAdded = new WeakMap();
function addWorklet(context) {
  if (!workletsAdded.has(context)) {
    const adding = context.audioWorklet.addModule(workletAddress());
    adding.catch(() => workletsAdded.delete(context));
    workletsAdded.set(context, adding);
  }
  return workletsAdded.get(context);
}

/// Adds the bank to `context` playing `sound` (0 claps, 1 voice), with positions to take at given
/// samples (`schedule`, for a test); resolves to its AudioWorkletNode, not yet connected.
export async function echoesNode(context, sound, schedule = []) {
  const [wasm] = await Promise.all([listenModule(), addWorklet(context)]);
  return new AudioWorkletNode(context, 'varnotel-echoes', {
    numberOfInputs: 0, outputChannelCount: [1], processorOptions: { wasm, sound, schedule },
  });
}

/// Puts the switch and the choice of sound after `after`; `room()` gives the settings in use, {width,
/// reflection}, or null while they are refused.
export function startListening(after, room) {
  const box = document.createElement('fieldset');
  box.className = 'choice';
  box.id = 'listen';
  box.innerHTML = `
    <legend data-t="listen.sound"></legend>
    <label><input type="checkbox" id="listen-switch" role="switch"> <span data-t="listen.switch"></span></label>
    <label><input type="radio" name="listen-sound" value="0" checked> <span data-t="listen.claps"></span></label>
    <label><input type="radio" name="listen-sound" value="1"> <span data-t="listen.voice"></span></label>
    <p id="listen-note" role="status"></p>`;
  after.after(box);
  applyTexts(box);
  // The bank's bytes are fetched when a pointer or the keyboard comes to the switch, so that a click
  // finds them at hand, and never with the page's load, which most lessons never need them for.
  const early = () => listenWasm().catch(() => { wasmBytes = null; });
  box.addEventListener('pointerover', early, { once: true });
  box.addEventListener('focusin', early, { once: true });
  const toggle = box.querySelector('#listen-switch');
  const note = box.querySelector('#listen-note');
  const chosen = () => Number(box.querySelector('input[name="listen-sound"]:checked').value);

  let context = null, node = null, gain = null, silencing = null;
  /// The positions and settings last sent to the node: the same again would change nothing there.
  let fed = '';

  /// The AudioContext, made at the first need: no audio starts before the user's gesture on the switch.
  function makeContext() {
    if (!context) listenState.context = context = new AudioContext({ sampleRate: SampleRate, latencyHint: LatencySeconds });
    return context;
  }
  // A head start while the hand is still down: the press of the pointer or of Space on the switch,
  // which the browser counts as the user's gesture, makes the AudioContext and adds the worklet's
  // module, whose thread takes some 50 to 100 ms to start; the click that turns the switch on then
  // finds them ready. Nothing is connected, so nothing plays; a press that never became a click lets
  // the audio rest again.
  function headStart() {
    if (toggle.checked || listenState.on) return;
    try {
      const made = makeContext();
      Promise.all([listenModule(), addWorklet(made)]).then(() => {
        setTimeout(() => { if (!listenState.on && made.state === 'running') made.suspend(); }, 1000);
      }, () => {});
    } catch (e) {
      // The switch's own click says what failed.
    }
  }
  toggle.parentElement.addEventListener('pointerdown', headStart);
  toggle.addEventListener('keydown', (e) => { if (e.key === ' ') headStart(); });

  function feed() {
    // Called with every picture shown: nothing is read while no sound plays.
    if (!node || !program.isReady()) return;
    const settings = room();
    if (!settings) return;
    const [sx, sy, lx, ly] = program.roomPoints();
    if (sx === 0) return;  // before the first frame
    const aim = [sx, sy, lx, ly, settings.width, settings.reflection];
    const key = aim.join();
    if (key === fed) return;
    fed = key;
    node.port.postMessage({ aim });
    listenState.aims++;
  }

  /// Fades in or out as the switch, the motion and the tab say.
  function follow() {
    if (!context || !gain) return;
    const audible = listenState.on && !program.isPaused() && program.runState() !== program.RunState.Ended &&
      !document.hidden;
    if (audible === listenState.audible) return;
    listenState.audible = audible;
    const now = context.currentTime;
    gain.gain.cancelScheduledValues(now);
    gain.gain.setValueAtTime(gain.gain.value, now);
    gain.gain.linearRampToValueAtTime(audible ? 1 : 0, now + FadeSeconds);
    clearTimeout(silencing);
    if (audible) {
      context.resume();
    } else {
      // Once faded, the audio stops altogether: no work at all while nothing is heard.
      silencing = setTimeout(() => { if (!listenState.audible) context.suspend(); }, FadeSeconds * 1000 + 50);
    }
  }

  async function switchOn() {
    listenState.switchedAt = performance.now();
    listenState.firstSampleMs = null;
    try {
      makeContext();
      const made = await echoesNode(context, chosen());
      if (!toggle.checked) return;  // turned off while it was being made
      if (node) {
        node.port.postMessage({ stop: true });
        node.disconnect();
      }
      node = made;
      fed = '';
      node.port.onmessage = (e) => {
        if (e.data.started && listenState.firstSampleMs === null) listenState.firstSampleMs = performance.now() - listenState.switchedAt;
      };
      gain = context.createGain();
      gain.gain.value = 0;
      node.connect(gain).connect(context.destination);
      feed();
      listenState.on = true;
      listenState.audible = false;
      follow();
      note.textContent = '';
    } catch (e) {
      toggle.checked = false;
      note.dataset.t = 'listen.unavailable';
      applyTexts(box);
      console.warn(`listen: ${e.message}`);
    }
  }

  function switchOff() {
    listenState.on = false;
    follow();
  }

  toggle.addEventListener('change', () => (toggle.checked ? switchOn() : switchOff()));
  // Another sound: the old one fades out and the new one starts from its beginning.
  for (const choice of box.querySelectorAll('input[name="listen-sound"]')) {
    choice.addEventListener('change', () => {
      if (!listenState.on) return;
      switchOff();
      toggle.checked = true;
      setTimeout(switchOn, FadeSeconds * 1000);
    });
  }
  // The motion held or let go, Esc, the tab hidden or shown: no timer looks for them.
  document.addEventListener('visibilitychange', follow);
  program.whenPausedChanges(follow);
  onStopped(follow);
  program.whenShown(() => {
    feed();
    follow();
  });
}
