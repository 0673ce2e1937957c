// The lesson beside the room: the table of the 25 paths, the mirrored rooms, the echo to hear and to
// download, and a link that keeps the positions. Everything is computed by the program's own
// explanations for the positions of the last frame; nothing is ever drawn on the room's canvas.
import { DefaultRoomWidthMetres, DefaultReflection, MaxRoomWidthMetres, MaxReflection } from './program_constants.js';
import { parseLink, linkOf, MaxLinkLength } from './link.js';
import { parseDecimal, formatDecimal, inNotation } from './numbers.js';
import { startTable, fillTable, pickRow } from './lesson_table.js';
import { startMirroredRooms, showDrawing, pickPath } from './mirrored_rooms.js';
import * as points from './points.js';
import * as program from './program.js';
import { wavBytes, play, played } from './sound.js';

/// How often at most the panels follow moving points, ms: a few times a second.
const LookMs = 400;
/// The user's languages, whose notation the settings are shown and refused in.
const locales = navigator.languages && navigator.languages.length > 0 ? [...navigator.languages] : undefined;
/// A number in the user's notation.
const written = (value) => formatDecimal(value, locales);
/// Examples given with a refusal, so that it shows the decimal mark to type.
const Examples = { width: 12.5, reflection: DefaultReflection };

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
      <label>Room width, metres <input id="lesson-width" type="text" inputmode="decimal" autocomplete="off"
        spellcheck="false" value="${written(DefaultRoomWidthMetres)}"></label>
      <label>Reflection factor of the walls <input id="lesson-reflection" type="text" inputmode="decimal"
        autocomplete="off" spellcheck="false" value="${written(DefaultReflection)}"></label>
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

  /// The width and reflection asked for, or null with the refusal shown. Either decimal mark is read;
  /// a refusal names the range, and an example, as the user's language writes numbers.
  function settings() {
    const width = parseDecimal(widthInput.value), reflection = parseDecimal(reflectionInput.value);
    let refusal = 'Give both the room width and the reflection factor.';
    if (widthInput.value.trim() !== '' && reflectionInput.value.trim() !== '') {
      refusal = program.roomRefusal(width, reflection);
      const example = Examples[/width/.test(refusal) ? 'width' : 'reflection'];
      if (refusal !== '') refusal = `${inNotation(refusal, locales)} Type a number such as ${written(example)}.`;
    }
    // Written only when it changes: the message is an alert, which a screen reader reads at every write.
    if (message.textContent !== refusal) message.textContent = refusal;
    widthInput.setAttribute('aria-invalid', String(refusal !== '' && /width/.test(refusal)));
    reflectionInput.setAttribute('aria-invalid', String(refusal !== '' && /reflection/.test(refusal)));
    return refusal === '' ? { width, reflection } : null;
  }

  let shown = '';  // the positions and settings the panels show, as the link spells them
  let painting = false;  // a drawing read from the program waits for the next animation frame
  let again = null;      // a refresh asked for meanwhile: null, or whether it was forced

  /// Shows the table and the drawing for the current points, when they or the settings changed. The
  /// program's answers are read at once, for one and the same frame; the drawing is painted at the
  /// next animation frame, so that neither task holds the frame loop up for long.
  function refresh(force) {
    // Asked again while a drawing waits: done once it is painted, so that no change is lost.
    if (painting) {
      again = again === true || force;
      return true;
    }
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
      if (!picture.error) {
        showDrawing(picture);
        state.refreshed++;
      }
      if (again !== null) {
        const forced = again;
        again = null;
        refresh(forced);
      }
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

  // A move has ended, on the room, with a slider or a key: the panels show it at once, and the clap
  // plays again if asked.
  points.onMoveEnded(() => {
    refresh(false);
    if ($('lesson-replay').checked) hear();
  });

  for (const input of [widthInput, reflectionInput]) input.addEventListener('input', () => refresh(true));

  // The link of what is shown at the click, which the address then shows too, even if it had not yet
  // caught up with the last move.
  $('lesson-copy').addEventListener('click', async () => {
    const where = points.read();
    if (!where) return;
    const address = `${location.href.replace(/#.*$/, '')}#${linkOf(where, settings())}`;
    if (state.placed) history.replaceState(null, '', address);
    try {
      await navigator.clipboard.writeText(address);
      note.textContent = 'Link copied.';
    } catch (_) {
      note.textContent = 'Copy this address to keep the positions: ' + address;
    }
  });

  /// What a link's ignored settings were and what is used instead, in a sentence each.
  function ignoredNote(ignored) {
    return ignored.map(({ name, text }) => {
      const shown = text.length > 12 ? `${text.slice(0, 12)}…` : text;
      return name === 'width'
        ? `The link's room width of ${shown} cannot be used (it must be above 0 and at most ` +
          `${written(MaxRoomWidthMetres)}), so the room is ${written(DefaultRoomWidthMetres)} metres wide.`
        : `The link's reflection factor of ${shown} cannot be used (it must be above 0 and at most ` +
          `${written(MaxReflection)}), so it is ${written(DefaultReflection)}.`;
    }).join(' ');
  }

  /// Places the points and settings of the address's link, at the start and whenever it changes
  /// (another link opened in the tab, back, forward). The address follows the points again once
  /// they stand there.
  async function openLink() {
    const fragment = location.hash.replace(/^#/, '');
    state.placed = false;
    if (fragment !== '') {
      const link = parseLink(fragment);
      if (!link) {
        note.textContent = fragment.length > MaxLinkLength
          ? 'The link is longer than any link of this page, so it was left out.'
          : 'The link\'s positions could not be read, so the points stay where they are.';
        history.replaceState(null, '', location.href.replace(/#.*$/, ''));
      } else {
        widthInput.value = written(link.width ?? DefaultRoomWidthMetres);
        reflectionInput.value = written(link.reflection ?? DefaultReflection);
        note.textContent = link.ignored ? ignoredNote(link.ignored) : '';
        await points.place('source', link.source.x, link.source.y);
        await points.place('listener', link.listener.x, link.listener.y);
      }
    }
    state.placed = true;
  }

  // Links are followed one after the other, each once the one before stands: the first at the first
  // picture, then each one opened in this tab (another link, back, forward).
  let following = Promise.resolve();
  const followLink = () => { following = following.then(openLink).then(() => { stale = !refresh(true); }); };
  window.addEventListener('hashchange', followLink);

  // The panels follow the points when a picture shows them moved (or shows the first frame the
  // program has watched), at most once each LookMs; settings follow at once, on their input.
  let seen = '', stale = true, looked = -Infinity, pending = null, opened = false;
  function look() {
    pending = null;
    looked = performance.now();
    stale = !refresh(false);
  }
  program.whenShown(() => {
    if (!opened) {
      opened = true;
      followLink();
      return;
    }
    const at = points.read();
    const now = at === null ? '' : [at.source.x, at.source.y, at.listener.x, at.listener.y].join();
    if (now === seen && !stale) return;
    seen = now;
    if (pending === null) pending = setTimeout(look, Math.max(0, looked + LookMs - performance.now()));
  });
}
