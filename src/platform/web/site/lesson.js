// The lesson around the room: the mirrored rooms as a view beside the room's own, the reflections
// stepper, a path picked everywhere at once with its sentence, the table of the 25 paths, the echo to
// hear and to download, a link that keeps the positions, things to try and the words they use.
// Everything is computed by the program's own explanations for the positions of the last frame;
// nothing is ever drawn on the room's canvas. Every word comes from the language catalogs, and every
// number is written as the page's language writes it: a change of language rewrites them all, the
// settings' values kept.
import { DefaultRoomWidthMetres, DefaultReflection, MaxRoomWidthMetres, MaxReflection, OrderColours } from './program_constants.js';
import { parseLink, linkOf, MaxLinkLength } from './link.js';
import { readDecimal, parseDecimal, formatDecimal, notationOf } from './numbers.js';
import { startTable, fillTable, pickRow, orderTable } from './lesson_table.js';
import { startMirroredRooms, showMirroredRooms } from './mirrored_rooms.js';
import { startRoomPaths, showRoomPaths } from './room_paths.js';
import { pathSentence } from './path_words.js';
import { withLanguage } from './languages.js';
import { language, t, num, applyTexts, onLanguage } from './i18n.js';
import { glossarySection, tryThisSection, teacherLink } from './lesson_words.js';
import * as points from './points.js';
import * as program from './program.js';
import { wavBytes, play, played } from './sound.js';
import { startListening } from './listen.js';

/// How often at most the panels follow moving points, ms: a few times a second.
const LookMs = 400;
/// A number as the page's language writes it, without digit groups, as the settings show and take it.
const written = (value) => formatDecimal(value, [notationOf(language().code)]);
/// What the settings refuse, each a sentence: empty, out of range (with an example that shows the
/// decimal mark to type), or a number that could be read two ways.
const Refusals = {
  width: { range: 'settings.width-range', unclear: 'settings.width-unclear', max: MaxRoomWidthMetres, example: 12.5 },
  reflection: { range: 'settings.reflection-range', unclear: 'settings.reflection-unclear', max: MaxReflection,
    example: DefaultReflection },
};
/// What a user typed, as a refusal quotes it: its first 12 characters.
const quoted = (text) => (text.length > 12 ? `${text.slice(0, 12)}…` : text);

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
    <fieldset class="choice" id="view-choice"><legend data-t="lesson.view"></legend>
      <label><input type="radio" name="view" value="room" checked><span data-t="lesson.view.room"></span></label>
      <label><input type="radio" name="view" value="mirrored"><span data-t="lesson.view.mirrored"></span></label>
    </fieldset>
    <fieldset class="choice" id="walls-choice"><legend><a class="term" href="#term-reflection" data-t="lesson.reflections"></a></legend>
      ${[0, 1, 2, 3].map((n) => `<label class="walls-${n}"><input type="radio" name="walls" value="${n}"${n === 3 ? ' checked' : ''}>` +
        `<span class="walls-key" aria-hidden="true" style="--order-colour: ${OrderColours[n]}"></span>` +
        `<span class="walls-count" data-walls="${n}"></span></label>`).join('')}
    </fieldset>`;
  applyTexts(bar);
  /// The stepper's numbers, as the page's language writes them.
  const countWalls = () => {
    for (const count of bar.querySelectorAll('.walls-count')) count.textContent = num(Number(count.dataset.walls));
  };
  countWalls();
  const mirroredHost = document.createElement('div');
  mirroredHost.id = 'mirrored-host';
  mirroredHost.hidden = true;
  roomBox.appendChild(mirroredHost);
  const sentence = document.createElement('p');
  sentence.id = 'path-sentence';
  sentence.setAttribute('aria-live', 'polite');
  sentence.textContent = t('lesson.pick-hint');
  // Wide, the bar and the sentence head the column beside the room; stacked, they go with the room.
  const panel = document.createElement('div');
  panel.id = 'view-panel';
  stage.after(panel);

  lesson.setAttribute('aria-labelledby', 'lesson-title');
  lesson.innerHTML = `
    <h2 id="lesson-title" data-t="lesson.title"></h2>
    <p class="lesson-intro" data-t-html="lesson.intro"></p>
    <div class="lesson-settings">
      <label><span data-t="settings.width"></span> <input id="lesson-width" type="text" inputmode="decimal"
        autocomplete="off" spellcheck="false"></label>
      <label><span data-t-html="settings.reflection"></span> <input id="lesson-reflection" type="text"
        inputmode="decimal" autocomplete="off" spellcheck="false"></label>
      <p id="lesson-message" role="alert"></p>
    </div>
    <div class="lesson-actions">
      <button type="button" id="lesson-hear" data-t="lesson.hear"></button>
      <label><input type="checkbox" id="lesson-replay"> <span data-t="lesson.replay"></span></label>
      <a id="lesson-download" href="#" download="impulse-response.wav" data-t="lesson.download"></a>
      <button type="button" id="lesson-copy" data-t="lesson.copy"></button>
      <p id="lesson-note" role="status"></p>
    </div>
    <fieldset class="choice" id="order-choice"><legend data-t="table.order"></legend>
      <label><input type="radio" name="order" value="delay" checked> <span data-t="table.order.delay"></span></label>
      <label><input type="radio" name="order" value="rank"> <span data-t="table.order.rank"></span></label>
    </fieldset>
    <div class="lesson-table-wrap">
      <table id="lesson-table" aria-describedby="lesson-columns">
        <caption></caption>
        <thead><tr>
          <th scope="col" data-t="table.heard"></th><th scope="col" data-t="table.walls"></th>
          <th scope="col" data-t="table.delay"></th><th scope="col" data-t="table.gain"></th>
          <th scope="col" data-t="table.length"></th><th scope="col" data-t="table.image"></th>
          <th scope="col" data-t="table.rank"></th><th scope="col" data-t="table.points"></th>
        </tr></thead>
        <tbody></tbody>
      </table>
    </div>
    <details id="lesson-columns-box"><summary data-t="table.columns"></summary>
    <dl id="lesson-columns">
      <dt data-t="table.heard"></dt><dd data-t="table.heard.about"></dd>
      <dt data-t="table.walls"></dt><dd data-t-html="table.walls.about"></dd>
      <dt data-t="table.delay"></dt><dd data-t-html="table.delay.about"></dd>
      <dt data-t="table.gain"></dt><dd data-t-html="table.gain.about"></dd>
      <dt data-t="table.length"></dt><dd data-t="table.length.about"></dd>
      <dt data-t="table.image"></dt><dd data-t-html="table.image.about"></dd>
      <dt data-t="table.rank"></dt><dd data-t="table.rank.about"></dd>
      <dt data-t="table.points"></dt><dd data-t="table.points.about"></dd>
    </dl></details>`;
  applyTexts(lesson);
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
  widthInput.value = written(DefaultRoomWidthMetres);
  reflectionInput.value = written(DefaultReflection);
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
    const words = path ? pathSentence(path, table.paths) : t('lesson.pick-hint');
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
  /// a refusal names the range, and an example, as the user's language writes numbers, and a number
  /// that could be read two ways ("1,000") is asked about rather than guessed. Read again only when a
  /// field or the language changed: the sound asks with every picture while it plays.
  let settingsRead = { key: null, room: null };
  function settings() {
    const key = `${widthInput.value}\n${reflectionInput.value}\n${language().code}`;
    if (key === settingsRead.key) return settingsRead.room && { ...settingsRead.room };
    const room = {}, refusals = [];
    for (const [name, input] of [['width', widthInput], ['reflection', reflectionInput]]) {
      const words = Refusals[name];
      const read = readDecimal(input.value);
      let refusal = '';
      if (input.value.trim() === '') refusal = t('settings.missing');
      else if (read.either) {
        refusal = t(words.unclear, { typed: quoted(input.value.trim()), small: written(read.either[0]),
          large: written(read.either[1]) });
      } else {
        // The program says what is in range.
        const inRange = name === 'width' ? program.roomRefusal(read.value, DefaultReflection) === ''
          : program.roomRefusal(DefaultRoomWidthMetres, read.value) === '';
        if (inRange) room[name] = read.value;
        else refusal = t(words.range, { max: written(words.max), example: written(words.example) });
      }
      input.setAttribute('aria-invalid', String(refusal !== ''));
      if (refusal !== '' && !refusals.includes(refusal)) refusals.push(refusal);
    }
    const refusal = refusals.join(' ');
    // Written only when it changes: the message is an alert, which a screen reader reads at every write.
    if (message.textContent !== refusal) message.textContent = refusal;
    settingsRead = { key, room: refusal === '' ? room : null };
    return refusal === '' ? { ...room } : null;
  }

  /// The note under the buttons, kept as its texts' keys so that a change of language rewrites it:
  /// [[key, params], ...], each a sentence.
  let noted = [];
  function setNote(sentences) {
    noted = sentences;
    note.textContent = sentences.map(([key, params]) => t(key, params)).join(' ');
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
      // The program is still to draw a frame with the lesson watching: nothing to hear yet.
      setNote([['lesson.sound-not-ready']]);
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
      setNote([['lesson.copied']]);
    } catch (_) {
      setNote([['lesson.copy-this', { address }]]);
    }
  });

  /// What a link's ignored settings were and what is used instead, a sentence each, for setNote.
  function ignoredNote(ignored) {
    return ignored.map(({ name, text }) => (name === 'width'
      ? ['lesson.link-width', { given: quoted(text), max: written(MaxRoomWidthMetres), width: written(DefaultRoomWidthMetres) }]
      : ['lesson.link-reflection', { given: quoted(text), max: written(MaxReflection), reflection: written(DefaultReflection) }]));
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
        setNote([[fragment.length > MaxLinkLength ? 'lesson.link-too-long' : 'lesson.link-unreadable']]);
        const kept = withLanguage('', language().code);
        history.replaceState(null, '', location.href.replace(/#.*$/, '') + (kept ? `#${kept}` : ''));
      } else {
        setNote(link.ignored ? ignoredNote(link.ignored) : []);
        await setUp(link);
      }
    }
    state.placed = true;
  }

  // A change of language rewrites what the document's own texts leave: the stepper's numbers, the
  // settings in the new notation (their values kept: a value the new notation would round stays as
  // typed), the refusal, the note, the table and the picked path's sentence.
  onLanguage(() => {
    countWalls();
    for (const input of [widthInput, reflectionInput]) {
      const read = readDecimal(input.value);
      if (Number.isFinite(read.value) && parseDecimal(written(read.value)) === read.value) input.value = written(read.value);
    }
    setNote(noted);
    if (!refresh(true)) settings();
    pick(state.picked);
  });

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
