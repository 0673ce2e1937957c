// The lesson around the room: the mirrored rooms as a view beside the room's own, the reflections
// stepper, a path picked everywhere at once with its sentence, the table of the 25 paths, the echo to
// hear and to download, a link that keeps the positions, things to try and the words they use.
// Everything is computed by the program's own explanations for the positions of the last frame;
// nothing is ever drawn on the room's canvas.
import { DefaultRoomWidthMetres, DefaultReflection, MaxRoomWidthMetres, MaxReflection, OrderColours } from './program_constants.js';
import { parseLink, linkOf, MaxLinkLength } from './link.js';
import { parseDecimal, formatDecimal, inNotation } from './numbers.js';
import { startTable, fillTable, pickRow, orderTable } from './lesson_table.js';
import { startMirroredRooms, showMirroredRooms } from './mirrored_rooms.js';
import { startRoomPaths, showRoomPaths } from './room_paths.js';
import { pathSentence } from './path_words.js';
import { withLanguage } from './languages.js';
import { language } from './i18n.js';
import { glossarySection, tryThisSection, teacherLink } from './lesson_words.js';
import * as points from './points.js';
import * as program from './program.js';
import { wavBytes, play, played } from './sound.js';
import { startListening } from './listen.js';

/// How often at most the panels follow moving points, ms: a few times a second.
const LookMs = 400;
/// The page's language, whose notation the settings are shown and refused in (Arabic with its own digits).
const locales = () => [language().code === 'ar' ? 'ar-u-nu-arab' : language().code === 'qps' ? 'en' : language().code];
/// A number in the page's language's notation.
const written = (value) => formatDecimal(value, locales());
/// Examples given with a refusal, so that it shows the decimal mark to type.
const Examples = { width: 12.5, reflection: DefaultReflection };

// What the tests read.
export const state = {
  placed: false, refreshed: 0, table: null, width: DefaultRoomWidthMetres, reflection: DefaultReflection,
  picked: 0, walls: 3, view: 'room',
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
  const stage = document.getElementById('stage');
  const room = document.getElementById('room');
  const roomBox = document.getElementById('room-box') || stage;

  // Above the room: which view it shows, and how many walls of paths.
  const bar = document.createElement('div');
  bar.id = 'view-bar';
  bar.innerHTML = `
    <fieldset class="choice" id="view-choice"><legend>View</legend>
      <label><input type="radio" name="view" value="room" checked>room</label>
      <label><input type="radio" name="view" value="mirrored">mirrored rooms</label>
    </fieldset>
    <fieldset class="choice" id="walls-choice"><legend><a class="term" href="#term-reflection">Reflections</a></legend>
      ${[0, 1, 2, 3].map((n) => `<label class="walls-${n}"><input type="radio" name="walls" value="${n}"${n === 3 ? ' checked' : ''}>` +
        `<span class="walls-key" aria-hidden="true" style="--order-colour: ${OrderColours[n]}"></span>${n}</label>`).join('')}
    </fieldset>`;
  const mirroredHost = document.createElement('div');
  mirroredHost.id = 'mirrored-host';
  mirroredHost.hidden = true;
  roomBox.appendChild(mirroredHost);
  const sentence = document.createElement('p');
  sentence.id = 'path-sentence';
  sentence.setAttribute('aria-live', 'polite');
  sentence.textContent = 'Pick a path in the table, or an image in the mirrored rooms, to follow it here.';
  // Wide, the bar and the sentence head the column beside the room; stacked, they go with the room.
  const panel = document.createElement('div');
  panel.id = 'view-panel';
  stage.after(panel);

  lesson.setAttribute('aria-labelledby', 'lesson-title');
  lesson.innerHTML = `
    <h2 id="lesson-title">The echoes, path by path</h2>
    <p class="lesson-intro">Every <a class="term" href="#term-echo">echo</a> comes along a
      <a class="term" href="#term-path">path</a> of its own. Hear a clap in this room to hear all 25 paths, one after another;
      the <a class="term" href="#term-impulse-response">impulse response</a> is the same for a single short click.</p>
    <div class="lesson-settings">
      <label>Room width, metres <input id="lesson-width" type="text" inputmode="decimal" autocomplete="off"
        spellcheck="false" value="${written(DefaultRoomWidthMetres)}"></label>
      <label><a class="term" href="#term-reflection-factor">Reflection factor</a> of the walls <input id="lesson-reflection"
        type="text" inputmode="decimal" autocomplete="off" spellcheck="false" value="${written(DefaultReflection)}"></label>
      <p id="lesson-message" role="alert"></p>
    </div>
    <div class="lesson-actions">
      <button type="button" id="lesson-hear">Hear a clap in this room</button>
      <label><input type="checkbox" id="lesson-replay"> Play again when a point is released</label>
      <a id="lesson-download" href="#" download="impulse-response.wav">Download the impulse response (WAV)</a>
      <button type="button" id="lesson-copy">Copy link</button>
      <p id="lesson-note" role="status"></p>
    </div>
    <fieldset class="choice" id="order-choice"><legend>Order of the rows</legend>
      <label><input type="radio" name="order" value="delay" checked> as they are heard (by delay)</label>
      <label><input type="radio" name="order" value="rank"> as the program draws them (by rank)</label>
    </fieldset>
    <div class="lesson-table-wrap">
      <table id="lesson-table" aria-describedby="lesson-columns">
        <caption></caption>
        <thead><tr>
          <th scope="col">Heard</th><th scope="col">Walls met</th><th scope="col">Delay, ms</th>
          <th scope="col">Gain</th><th scope="col">Length, m</th><th scope="col">Mirror image (i, j)</th>
          <th scope="col">Rank</th><th scope="col">Reflection points, px</th>
        </tr></thead>
        <tbody></tbody>
      </table>
    </div>
    <details id="lesson-columns-box"><summary>What the columns mean</summary>
    <dl id="lesson-columns">
      <dt>Heard</dt><dd>Which arrives first (1), second (2) and so on.</dd>
      <dt>Walls met</dt><dd>The walls the <a class="term" href="#term-path">path</a> bounces off, in order; a corner counts as two walls at once.</dd>
      <dt>Delay, ms</dt><dd>The <a class="term" href="#term-delay">delay</a>: how long after the clap it arrives, in thousandths of a second.</dd>
      <dt>Gain</dt><dd>How strong it arrives (its <a class="term" href="#term-loudness">loudness</a>): weaker for a longer path and for every wall.</dd>
      <dt>Length, m</dt><dd>How far the sound travels along the path, in metres.</dd>
      <dt>Mirror image (i, j)</dt><dd>The <a class="term" href="#term-image-source">mirror image</a> the path seems to come from: i copies of the room to the right (minus: to the left), j copies down (minus: up).</dd>
      <dt>Rank</dt><dd>The order in which the program draws the paths (nearest image first, as if the room were square). It is neither the order they are heard in nor how loud they are.</dd>
      <dt>Reflection points, px</dt><dd>Where the path meets each wall, in pixels across and down the room's picture.</dd>
    </dl></details>`;
  const oneFile = document.getElementById('varnotel-program') !== null;
  const teacher = teacherLink(oneFile);
  const header = document.querySelector('header');
  if (header) header.appendChild(teacher);
  // Things to try before the long table; the words after everything that uses them.
  lesson.querySelector('#order-choice').before(tryThisSection((fragment) => apply(fragment), () => hear()));
  lesson.append(glossarySection());

  const $ = (id) => document.getElementById(id);
  const widthInput = $('lesson-width'), reflectionInput = $('lesson-reflection');
  const message = $('lesson-message'), note = $('lesson-note');
  const download = $('lesson-download');
  let table = null;  // the last table shown: {source, listener, paths}

  document.body.classList.add('with-lesson');
  // The layout style.css chooses: the room beside the text, or above it.
  // style.css's query for the wide layout, where the bar and the sentence head the column beside the
  // room; on a short screen (style.css puts the room first there) they go below the room, so that
  // the whole room stays in view.
  const wide = window.matchMedia('(min-width: 60rem), (min-aspect-ratio: 7 / 5) and (min-width: 40rem), (max-height: 25rem)');
  function arrange() {
    if (wide.matches) {
      panel.append(bar, sentence);
    } else {
      stage.insertBefore(bar, stage.firstChild);
      roomBox.after(sentence);
    }
    document.body.classList.toggle('stacked', !wide.matches);
    covered();
  }
  // What stays at the top of the screen (the room stacked, the panel beside it) covers what the page
  // scrolls to: that must land below it.
  function covered() {
    const top = wide.matches ? panel.offsetHeight + 8 : stage.offsetHeight + 8;
    document.documentElement.style.scrollPaddingTop = `${top}px`;
    document.documentElement.style.setProperty('--covered', `${top}px`);
  }
  wide.addEventListener('change', arrange);
  arrange();
  const resized = new ResizeObserver(covered);
  resized.observe(stage);
  resized.observe(panel);

  startTable($('lesson-table'), (rank) => pick(rank));
  // The caption wraps within what is seen of the table while the rest of it scrolls sideways.
  const tableWrap = lesson.querySelector('.lesson-table-wrap');
  new ResizeObserver(() => { $('lesson-table').caption.style.maxWidth = `${tableWrap.clientWidth}px`; }).observe(tableWrap);
  startMirroredRooms(mirroredHost, (rank) => pick(rank));
  startRoomPaths(stage, room);

  /// Shows the path of `rank` picked in every view and in the table, with its sentence (0: none).
  function pick(rank) {
    const path = table && table.paths.find((p) => p.rank === rank);
    state.picked = path ? rank : 0;
    if (path && path.order > state.walls) setWalls(path.order);
    pickRow(state.picked);
    showViews();
    const words = path ? pathSentence(path, table.paths)
      : 'Pick a path in the table, or an image in the mirrored rooms, to follow it here.';
    if (sentence.textContent !== words) sentence.textContent = words;
  }

  function showViews() {
    showMirroredRooms(table, state.walls, state.picked);
    showRoomPaths(table, state.walls, state.picked);
  }

  function setWalls(walls) {
    state.walls = walls;
    const radio = bar.querySelector(`input[name=walls][value="${walls}"]`);
    if (!radio.checked) radio.checked = true;
    showViews();
  }

  function setView(view) {
    state.view = view;
    mirroredHost.hidden = view !== 'mirrored';
    stage.classList.toggle('mirrored', view === 'mirrored');
    showViews();
  }

  bar.addEventListener('change', (e) => {
    if (e.target.name === 'view') setView(e.target.value);
    if (e.target.name === 'walls') {
      setWalls(Number(e.target.value));
      if (table && state.picked) {
        const path = table.paths.find((p) => p.rank === state.picked);
        if (path.order > state.walls) pick(0);
      }
    }
  });
  $('order-choice').addEventListener('change', (e) => orderTable(e.target.value));

  /// The width and reflection asked for, or null with the refusal shown. Either decimal mark is read;
  /// a refusal names the range, and an example, as the user's language writes numbers.
  function settings() {
    const width = parseDecimal(widthInput.value), reflection = parseDecimal(reflectionInput.value);
    let refusal = 'Give both the room width and the reflection factor.';
    if (widthInput.value.trim() !== '' && reflectionInput.value.trim() !== '') {
      refusal = program.roomRefusal(width, reflection);
      const example = Examples[/width/.test(refusal) ? 'width' : 'reflection'];
      if (refusal !== '') refusal = `${inNotation(refusal, locales())} Type a number such as ${written(example)}.`;
    }
    // Written only when it changes: the message is an alert, which a screen reader reads at every write.
    if (message.textContent !== refusal) message.textContent = refusal;
    widthInput.setAttribute('aria-invalid', String(refusal !== '' && /width/.test(refusal)));
    reflectionInput.setAttribute('aria-invalid', String(refusal !== '' && /reflection/.test(refusal)));
    return refusal === '' ? { width, reflection } : null;
  }

  let shown = '';  // the positions and settings the panels show, as the link spells them

  /// Shows the table and the views for the current points, when they or the settings changed.
  function refresh(force) {
    const where = points.read();
    if (!where) return false;
    const room = settings();
    const now = linkOf(where, room) + (room ? '' : '&refused');
    if (!force && now === shown) return true;
    if (room) {
      const next = program.lessonTable(room.width, room.reflection);
      if (next.error) return false;  // no frame watched yet: looked at again shortly
      table = next;
      state.table = table.paths;
      state.width = room.width;
      state.reflection = room.reflection;
      fillTable(table.paths);
      pick(state.picked);
    }
    shownWidth = room ? room.width : null;
    shown = now;
    state.refreshed++;
    // The address follows the points, replacing its entry rather than adding one per move.
    if (state.placed && room) history.replaceState(null, '', '#' + linked(where, room));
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
  // The continuous sound, beside the clap: its switch after "Play again when a point is released".
  startListening($('lesson-replay').closest('label'), settings);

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
    const address = `${location.href.replace(/#.*$/, '')}#${linked(where, settings())}`;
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

  /// Sets up the positions and settings of `link` (parsed): the settings given, the others back to
  /// their defaults; resolves once the program has placed both points.
  async function setUp(link) {
    widthInput.value = written(link.width ?? DefaultRoomWidthMetres);
    reflectionInput.value = written(link.reflection ?? DefaultReflection);
    await points.place('source', link.source.x, link.source.y);
    await points.place('listener', link.listener.x, link.listener.y);
    refresh(true);
  }

  /// A "Try this" button's set-up, a link fragment.
  async function apply(fragment) {
    const link = parseLink(fragment);
    if (link) await setUp(link);
    state.setUps = (state.setUps || 0) + 1;
  }

  /// The link of points `where` and settings `room` in the page's language.
  const linked = (where, room) => withLanguage(linkOf(where, room), language().code);

  /// Places the points and settings of the address's link, at the start and whenever it changes
  /// (another link opened in the tab, back, forward). The address follows the points again once
  /// they stand there.
  async function openLink() {
    // The language is languages.js's to follow; a link of nothing else leaves the points where they are.
    const fragment = withLanguage(location.hash, 'en');
    state.placed = false;
    if (fragment !== '') {
      const link = parseLink(fragment);
      if (!link) {
        note.textContent = fragment.length > MaxLinkLength
          ? 'The link is longer than any link of this page, so it was left out.'
          : 'The link\'s positions could not be read, so the points stay where they are.';
        const kept = withLanguage('', language().code);
        history.replaceState(null, '', location.href.replace(/#.*$/, '') + (kept ? `#${kept}` : ''));
      } else {
        note.textContent = link.ignored ? ignoredNote(link.ignored) : '';
        await setUp(link);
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
