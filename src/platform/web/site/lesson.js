// The lesson beside the room: the table of the 25 paths, the mirrored rooms, the echo to hear and to
// download, and a link that keeps the positions. Everything is computed by the program's own
// explanations for the positions of the last frame; nothing is ever drawn on the room's canvas.
import { DefaultRoomWidthMetres, DefaultReflection } from './program_constants.js';
import { parseLink, linkOf } from './link.js';
import { startTable, fillTable, pickRow } from './lesson_table.js';
import { startMirroredRooms, showDrawing, pickPath } from './mirrored_rooms.js';
import * as points from './points.js';
import * as program from './program.js';
import { wavBytes, play, played } from './sound.js';

/// How often the panels look whether the points or the settings changed, ms: a few times a second.
const LookMs = 400;
/// After a point is released, how long until the program has drawn it there, ms.
const SettleMs = 120;

// What the tests read.
export const state = {
  placed: false, refreshed: 0, table: null, width: DefaultRoomWidthMetres,
  get audio() { return played.audio; },
  get played() { return played.count; },
};

/// The room width the panels show, metres, or null while the settings are refused or there is no lesson.
let shownWidth = null;
export const lessonWidth = () => shownWidth;

/// Builds the lesson's panels and follows the points from now on; the program runs already.
export function startLesson() {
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
        value="${DefaultRoomWidthMetres}"></label>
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
  const download = $('lesson-download');

  const highlight = (rank) => { pickRow(rank); pickPath(rank); };
  startTable(lesson.querySelector('tbody'), highlight);
  startMirroredRooms($('lesson-lattice'));

  /// The width and reflection asked for, or null with the refusal shown.
  function settings() {
    const width = Number(widthInput.value), reflection = Number(reflectionInput.value);
    const refusal = widthInput.value.trim() === '' || reflectionInput.value.trim() === ''
      ? 'Give both the room width and the reflection factor.'
      : program.roomRefusal(width, reflection);
    // Written only when it changes: the message is an alert, which a screen reader reads at every write.
    if (message.textContent !== refusal) message.textContent = refusal;
    widthInput.setAttribute('aria-invalid', String(refusal !== '' && /width/.test(refusal)));
    reflectionInput.setAttribute('aria-invalid', String(refusal !== '' && /reflection/.test(refusal)));
    return refusal === '' ? { width, reflection } : null;
  }

  let shown = '';  // the positions and settings the panels show, as the link spells them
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
      table = program.lessonTable(room.width, room.reflection);
      if (table.error) return false;  // no frame watched yet: looked at again shortly
    }
    const picture = program.lessonDrawing();
    if (table) {
      state.table = table.paths;
      state.width = room.width;
      fillTable(table.paths);
    }
    shownWidth = room ? room.width : null;
    shown = now;
    // The address follows the points, replacing its entry rather than adding one per move.
    if (state.placed && room) history.replaceState(null, '', '#' + linkOf(where, room));
    painting = true;
    requestAnimationFrame(() => {
      painting = false;
      if (picture.error) return;
      showDrawing(picture);
      state.refreshed++;
    });
    return true;
  }

  /// The impulse response (clap false) or the clap heard in the room, {rate, samples}, or null.
  function sound(clap) {
    refresh(false);
    const room = settings();
    if (!room) return null;
    const answer = program.lessonSound(clap, room.width, room.reflection);
    if (answer.refusal !== undefined) {
      note.textContent = answer.refusal;
      return null;
    }
    return answer;
  }

  function hear() {
    const clap = sound(true);
    if (clap) play(clap);
  }

  let downloadUrl = null;
  download.addEventListener('click', (e) => {
    // Made at the click, for the positions and settings of that moment.
    const response = sound(false);
    if (!response) { e.preventDefault(); return; }
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = URL.createObjectURL(new Blob([wavBytes(response.samples, response.rate)], { type: 'audio/wav' }));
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
    if (program.framesShown() === 0) { setTimeout(start, 50); return; }
    openLink();
    setInterval(() => refresh(false), LookMs);
  }
  start();
}
