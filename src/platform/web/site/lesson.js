// The lesson beside the room: the table of the 25 paths, the mirrored rooms, the echo to hear and to
// download, and a link that keeps the positions. Everything is computed by the program's own
// explanations for the positions of the last frame; nothing is ever drawn on the room's canvas.
'use strict';

(function () {
  // ?lesson=off leaves the page as it was without the panels, for comparing the frame rate.
  if (new URLSearchParams(location.search).get('lesson') === 'off') return;

  const points = window.VarnotelPoints;
  const M = () => window.Module;
  /// How often the panels look whether the points or the settings changed, ms: a few times a second.
  const LookMs = 400;
  /// Room width in metres and reflection factor the renderer starts from.
  const DefaultWidth = 50, DefaultReflection = 0.8;
  /// After a point is released, how long until the program has drawn it there, ms.
  const SettleMs = 120;
  /// Shapes of the drawing, numbered as the program numbers them.
  const Shape = { Paint: 0, Fill: 1, Frame: 2, Path: 3, Disc: 4, Ring: 5, Text: 6, Clip: 7, Unclip: 8 };
  const Aligns = ['left', 'center', 'right'];

  let lesson = document.getElementById('lesson');
  if (!lesson) {
    lesson = document.createElement('section');
    lesson.id = 'lesson';
    (document.querySelector('main') || document.body).appendChild(lesson);
  }
  lesson.setAttribute('aria-labelledby', 'lesson-title');
  lesson.innerHTML = `
    <h2 id="lesson-title">The echoes, path by path</h2>
    <div class="lesson-settings">
      <label>Room width, metres <input id="lesson-width" type="number" inputmode="decimal" step="any"
        value="${DefaultWidth}"></label>
      <label>Reflection factor of the walls <input id="lesson-reflection" type="number" inputmode="decimal"
        step="any" value="${DefaultReflection}"></label>
      <p id="lesson-message" role="alert"></p>
    </div>
    <div class="lesson-actions">
      <button type="button" id="lesson-hear">Hear a clap in this room</button>
      <label><input type="checkbox" id="lesson-replay"> Play again when a point is released</label>
      <a id="lesson-download" href="#" download="impulse-response.wav">Download the impulse response (WAV)</a>
      <button type="button" id="lesson-copy">Copy link</button>
      <p id="lesson-note" role="status"></p>
    </div>
    <figure class="lesson-figure">
      <canvas id="lesson-lattice" width="1600" height="900" role="img"
        aria-label="The mirrored rooms: the 25 images of the source and their straight lines to the listener, and the same paths folded in the room"></canvas>
      <figcaption>The mirrored rooms: each image of the source sends a straight line to the listener; folded at
        the walls it is the path of the same colour in the room. Point at a row of the table to pick out its path.</figcaption>
    </figure>
    <div class="lesson-table-wrap" tabindex="0" role="region" aria-label="The 25 paths, a table that scrolls sideways on a narrow screen">
      <table id="lesson-table">
        <caption>The 25 paths from the source to the listener, loudest image first</caption>
        <thead><tr>
          <th scope="col">Rank</th><th scope="col">Walls</th><th scope="col">Image cell (i, j)</th>
          <th scope="col">Length, m</th><th scope="col">Delay, ms</th><th scope="col">Gain</th>
          <th scope="col">Reflection points, px</th>
        </tr></thead>
        <tbody></tbody>
      </table>
    </div>`;

  const $ = (id) => document.getElementById(id);
  const widthInput = $('lesson-width'), reflectionInput = $('lesson-reflection');
  const message = $('lesson-message'), note = $('lesson-note');
  const lattice = $('lesson-lattice');
  const tbody = lesson.querySelector('tbody');
  const download = $('lesson-download');

  // What the tests read.
  const state = { audio: null, played: 0, refreshed: 0, placed: false, table: null, width: DefaultWidth };
  window.VarnotelLesson = state;

  function text(pointer) {
    const heap = M().HEAPU8;
    let end = pointer;
    while (heap[end] !== 0) end++;
    return new TextDecoder().decode(heap.subarray(pointer, end));
  }

  /// The width and reflection asked for, or null with the refusal shown.
  function settings() {
    const width = Number(widthInput.value), reflection = Number(reflectionInput.value);
    const refusal = widthInput.value.trim() === '' || reflectionInput.value.trim() === ''
      ? 'Give both the room width and the reflection factor.'
      : text(M()._WebLessonRefusal(width, reflection));
    // Written only when it changes: the message is an alert, which a screen reader reads at every write.
    if (message.textContent !== refusal) message.textContent = refusal;
    widthInput.setAttribute('aria-invalid', String(refusal !== '' && /width/.test(refusal)));
    reflectionInput.setAttribute('aria-invalid', String(refusal !== '' && /reflection/.test(refusal)));
    return refusal === '' ? { width, reflection } : null;
  }

  // ---- the mirrored rooms ----
  let drawing = null;
  let highlighted = 0;
  // Painted only while on screen: a drawing that came while it was scrolled away waits until it returns.
  let visible = true, stale = false;
  if ('IntersectionObserver' in window) {
    new IntersectionObserver((entries) => {
      visible = entries[entries.length - 1].isIntersecting;
      if (visible && stale && drawing) paint();
    }).observe(lattice);
  }

  /// Paints the drawing at the size the canvas is shown, in device pixels: no larger than the
  /// program's 1600 x 900, and no more pixels than the screen shows, which keeps each repaint cheap.
  function paint() {
    if (!visible) { stale = true; return; }
    stale = false;
    const scale = Math.min(1, (lattice.clientWidth * (window.devicePixelRatio || 1)) / drawing.width) || 1;
    const w = Math.round(drawing.width * scale), h = Math.round(drawing.height * scale);
    if (lattice.width !== w || lattice.height !== h) { lattice.width = w; lattice.height = h; }
    const c = lattice.getContext('2d');
    c.save();
    c.setTransform(scale, 0, 0, scale, 0, 0);
    c.lineCap = 'butt';
    for (const [shape, colour, width, radius, p, label, align, rank] of drawing.items) {
      const style = '#' + colour.toString(16).padStart(6, '0');
      const picked = highlighted !== 0 && rank === highlighted;
      c.globalAlpha = highlighted !== 0 && rank !== 0 && !picked ? 0.22 : 1;
      const lineWidth = picked ? width * 2.5 : width;
      switch (shape) {
        case Shape.Paint: c.fillStyle = style; c.fillRect(0, 0, drawing.width, drawing.height); break;
        case Shape.Fill: c.fillStyle = style; c.fillRect(p[0], p[1], p[2], p[3]); break;
        case Shape.Frame: c.strokeStyle = style; c.lineWidth = lineWidth; c.strokeRect(p[0], p[1], p[2], p[3]); break;
        case Shape.Path:
          c.beginPath();
          c.moveTo(p[0], p[1]);
          for (let k = 2; k < p.length; k += 2) c.lineTo(p[k], p[k + 1]);
          c.strokeStyle = style; c.lineWidth = lineWidth; c.stroke();
          break;
        case Shape.Disc:
          c.beginPath(); c.arc(p[0], p[1], picked ? radius * 1.5 : radius, 0, 2 * Math.PI);
          c.fillStyle = style; c.fill();
          break;
        case Shape.Ring:
          c.beginPath(); c.arc(p[0], p[1], picked ? radius * 1.5 : radius, 0, 2 * Math.PI);
          c.strokeStyle = style; c.lineWidth = width; c.stroke();
          break;
        case Shape.Text:
          c.font = `${width}px "DejaVu Sans", sans-serif`;
          c.textAlign = Aligns[align];
          c.fillStyle = style;
          c.fillText(label, p[0], p[1]);
          break;
        case Shape.Clip: c.save(); c.beginPath(); c.rect(p[0], p[1], p[2], p[3]); c.clip(); break;
        case Shape.Unclip: c.restore(); break;
      }
    }
    c.restore();
  }

  function highlight(rank) {
    highlighted = rank;
    for (const row of tbody.rows) row.classList.toggle('picked', Number(row.dataset.rank) === rank);
    if (drawing) paint();
  }

  // ---- the table ----
  const pair = (x, y) => `(${x.toFixed(1)}, ${y.toFixed(1)})`;

  /// Writes the rows' cells in place, only those whose text changed: the table keeps its layout and
  /// the row with the focus keeps it.
  function fillTable(paths) {
    if (tbody.rows.length !== paths.length) {
      tbody.innerHTML = paths.map(() => '<tr tabindex="0"><td></td><td></td><td></td><td></td><td></td><td></td><td></td></tr>').join('');
    }
    paths.forEach((path, k) => {
      const row = tbody.rows[k];
      const reflections = path.points.slice(1, -1).map(([x, y]) => pair(x, y)).join(' ');
      const cells = [String(path.rank), String(path.order), `${path.i}, ${path.j}`, path.metres.toFixed(2),
        path.delay.toFixed(3), path.gain.toPrecision(3), reflections || '–'];
      row.dataset.rank = String(path.rank);
      cells.forEach((value, c) => { if (row.cells[c].textContent !== value) row.cells[c].textContent = value; });
      row.classList.toggle('picked', path.rank === highlighted);
    });
  }

  // Pointing at a row or focusing it picks out its path; leaving the table lets it go.
  for (const type of ['mouseover', 'focusin'])
    tbody.addEventListener(type, (e) => {
      const row = e.target.closest('tr');
      if (row) highlight(Number(row.dataset.rank));
    });
  for (const type of ['mouseleave', 'focusout']) tbody.addEventListener(type, () => highlight(0));

  // ---- following the points ----
  let shown = '';  // the positions and settings the panels show, as the link spells them

  function linkOf(where, room) {
    let fragment = `source=${where.source.x},${where.source.y}&listener=${where.listener.x},${where.listener.y}`;
    if (room && room.width !== DefaultWidth) fragment += `&width=${room.width}`;
    if (room && room.reflection !== DefaultReflection) fragment += `&reflection=${room.reflection}`;
    return fragment;
  }

  let painting = false;  // a drawing read from the program waits for the next animation frame

  /// Shows the table and the drawing for the current points, when they or the settings changed. The
  /// program's answers are read at once, for one and the same frame; the drawing is painted at the
  /// next animation frame, so that neither task holds the frame loop up for long.
  function refresh(force) {
    if (painting) return true;
    const where = points.read();
    if (!where) return false;
    const room = settings();
    const now = linkOf(where, room) + (room ? '' : '&refused');
    if (!force && now === shown) return true;
    let table = null;
    if (room) {
      table = JSON.parse(text(M()._WebLessonTable(room.width, room.reflection)));
      if (table.error) return false;  // no frame watched yet: looked at again shortly
    }
    const picture = text(M()._WebLessonDrawing());
    if (table) {
      state.table = table.paths;
      state.width = room.width;
      fillTable(table.paths);
    }
    shown = now;
    // The address follows the points, replacing its entry rather than adding one per move.
    if (state.placed && room) history.replaceState(null, '', '#' + linkOf(where, room));
    painting = true;
    requestAnimationFrame(() => {
      painting = false;
      const parsed = JSON.parse(picture);
      if (parsed.error) return;
      drawing = parsed;
      paint();
      state.refreshed++;
    });
    return true;
  }

  // ---- sound ----
  /// The impulse response (clap false) or the clap heard in the room, as 16-bit samples, or null.
  function sound(clap) {
    refresh(false);
    const room = settings();
    if (!room) return null;
    const count = M()._WebLessonSound(clap ? 1 : 0, room.width, room.reflection);
    if (count < 0) {
      note.textContent = text(M()._WebLessonText());
      return null;
    }
    return { rate: M()._WebLessonSampleRate(), samples: new Int16Array(M().HEAPU8.buffer, M()._WebLessonSamples(), count).slice() };
  }

  function hear() {
    const clap = sound(true);
    if (!clap) return;
    // Made on the first request only: nothing plays, and no audio starts, before the user asks.
    if (!state.audio) state.audio = new AudioContext();
    const audio = state.audio;
    const buffer = audio.createBuffer(1, clap.samples.length, clap.rate);
    const channel = buffer.getChannelData(0);
    for (let n = 0; n < clap.samples.length; n++) channel[n] = clap.samples[n] / 32768;
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    if (audio.state === 'suspended') audio.resume();
    source.start();
    state.played++;
  }

  /// A mono 16-bit PCM WAV file of `samples`.
  function wav(samples, rate) {
    const bytes = new ArrayBuffer(44 + samples.length * 2);
    const v = new DataView(bytes);
    const tag = (at, s) => { for (let k = 0; k < 4; k++) v.setUint8(at + k, s.charCodeAt(k)); };
    tag(0, 'RIFF'); v.setUint32(4, 36 + samples.length * 2, true); tag(8, 'WAVE');
    tag(12, 'fmt '); v.setUint32(16, 16, true); v.setUint16(20, 1, true); v.setUint16(22, 1, true);
    v.setUint32(24, rate, true); v.setUint32(28, rate * 2, true); v.setUint16(32, 2, true); v.setUint16(34, 16, true);
    tag(36, 'data'); v.setUint32(40, samples.length * 2, true);
    for (let n = 0; n < samples.length; n++) v.setInt16(44 + 2 * n, samples[n], true);
    return new Blob([bytes], { type: 'audio/wav' });
  }

  let downloadUrl = null;
  download.addEventListener('click', (e) => {
    // Made at the click, for the positions and settings of that moment.
    const response = sound(false);
    if (!response) { e.preventDefault(); return; }
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = URL.createObjectURL(wav(response.samples, response.rate));
    download.href = downloadUrl;
  });

  $('lesson-hear').addEventListener('click', hear);

  // A point is released on the room's canvas: once the program has drawn it there, play again.
  const room = document.getElementById('room');
  const released = () => {
    if (!$('lesson-replay').checked) return;
    setTimeout(hear, SettleMs);
  };
  room.addEventListener('pointerup', (e) => { if (e.pointerType !== 'touch') released(); });
  room.addEventListener('touchend', (e) => { if (e.touches.length === 0) released(); });

  for (const input of [widthInput, reflectionInput]) input.addEventListener('input', () => refresh(true));

  $('lesson-copy').addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText(location.href);
      note.textContent = 'Link copied.';
    } catch (_) {
      note.textContent = 'Copy this address to keep the positions: ' + location.href;
    }
  });

  // ---- the link ----
  /// The positions and settings of a fragment such as source=200,300&listener=600,300&width=20, or
  /// null when it is not one.
  function parseLink(fragment) {
    const fields = new URLSearchParams(fragment);
    const known = ['source', 'listener', 'width', 'reflection'];
    for (const key of fields.keys()) if (!known.includes(key)) return null;
    const pointOf = (value, lowestX) => {
      const m = /^(\d{1,3}),(\d{1,3})$/.exec(value || '');
      if (!m) return null;
      const x = Number(m[1]), y = Number(m[2]);
      return x >= lowestX && x <= points.MaxX && y <= points.MaxY ? { x, y } : null;
    };
    // Column 0 under the left button is the reset, so a source stands from column 1.
    const link = { source: pointOf(fields.get('source'), 1), listener: pointOf(fields.get('listener'), 0) };
    if (!link.source || !link.listener) return null;
    for (const key of ['width', 'reflection']) {
      if (!fields.has(key)) continue;
      if (!/^\d*\.?\d+$/.test(fields.get(key))) return null;
      link[key] = Number(fields.get(key));
    }
    return link;
  }

  async function openLink() {
    const fragment = location.hash.replace(/^#/, '');
    if (fragment !== '') {
      const link = parseLink(fragment);
      if (!link) {
        note.textContent = 'The link\'s positions could not be read, so the room starts as usual.';
      } else {
        if (link.width !== undefined) widthInput.value = String(link.width);
        if (link.reflection !== undefined) reflectionInput.value = String(link.reflection);
        await points.place('source', link.source.x, link.source.y);
        await points.place('listener', link.listener.x, link.listener.y);
      }
    }
    state.placed = true;
    refresh(true);
  }

  function start() {
    if (!window.varnotel || window.varnotel.framesShown() === 0) { setTimeout(start, 50); return; }
    M()._WebLessonWatch(1);
    openLink();
    setInterval(() => refresh(false), LookMs);
  }
  start();
})();
