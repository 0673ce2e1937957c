// The sound heard while the points move, made on the audio thread: the program's echo bank
// (listen.wasm) started from the bytes the page hands over, fed the positions of each frame it shows.
// Not a module of the page: the page loads it into its AudioContext (listen.js).

/// Samples the bank renders at one call, at most: one render quantum.
const Quantum = 128;

/// The bank's module, made by the first processor and kept by every later one of the same page, with
/// the tables it has made: one processor plays at a time (the page stops the one before).
let bank = null;

class EchoesProcessor extends AudioWorkletProcessor {
  /// options.processorOptions: { wasm (listen.wasm compiled, by the page), sound (0 the clap train, 1 the voice),
  /// schedule: [[sample, sx, sy, lx, ly, width, reflection], ...] positions to take at given samples, for a test }.
  constructor(options) {
    super();
    const { wasm, sound, schedule } = options.processorOptions;
    if (!bank) {
      // The bank calls nothing outside itself but the C library's few system calls, which never run:
      // each import answers 0.
      const imports = {};
      for (const { module: from, name, kind } of WebAssembly.Module.imports(wasm)) {
        if (kind !== 'function') continue;
        (imports[from] = imports[from] || {})[name] = () => 0;
      }
      bank = new WebAssembly.Instance(wasm, imports).exports;
      if (bank._initialize) bank._initialize();
    }
    this.bank = bank;
    this.bank.ListenStart(sound);
    this.waiting = (schedule || []).slice().sort((a, b) => a[0] - b[0]);
    this.latest = null;  // positions to take at the next quantum
    this.port.onmessage = (e) => {
      if (e.data.sound !== undefined) {
        this.bank.ListenStart(e.data.sound);
        if (this.taken) this.bank.ListenAim(...this.taken);
      }
      if (e.data.aim) this.latest = e.data.aim;
      if (e.data.stop) this.stopped = true;
    };
  }

  aim(values) {
    if (this.bank.ListenAim(...values)) this.taken = values;
  }

  /// The next `count` samples into `out` from `at`, through a view of the bank's memory made again
  /// only if the memory moved: the audio thread makes no garbage of its own while it plays.
  render(out, at, count) {
    const pointer = this.bank.ListenRender(count);
    const memory = this.bank.memory.buffer;
    if (!this.view || this.view.buffer !== memory || this.viewAt !== pointer) {
      this.view = new Float32Array(memory, pointer, Quantum);
      this.viewAt = pointer;
    }
    out.set(count === Quantum ? this.view : this.view.subarray(0, count), at);
  }

  process(inputs, outputs) {
    if (this.stopped) return false;
    const out = outputs[0][0];
    if (!this.reported) {
      this.reported = true;
      this.port.postMessage({ started: true });
    }
    if (this.latest) {
      this.aim(this.latest);
      this.latest = null;
    }
    // Scheduled positions are taken at their very sample.
    let done = 0;
    const now = this.bank.ListenNow();
    while (this.waiting.length > 0 && this.waiting[0][0] < now + out.length) {
      const [sample, ...values] = this.waiting.shift();
      const upTo = Math.max(done, Math.min(out.length, sample - now));
      if (upTo > done) this.render(out, done, upTo - done);
      done = upTo;
      this.aim(values);
    }
    if (done < out.length) this.render(out, done, Math.min(Quantum, out.length - done));
    for (let c = 1; c < outputs[0].length; c++) outputs[0][c].set(out);
    return true;
  }
}

registerProcessor('varnotel-echoes', EchoesProcessor);
