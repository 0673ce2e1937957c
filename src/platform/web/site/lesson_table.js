// The table of the 25 paths: by default in the order the listener hears them (by delay), or in the
// order the program draws them (its rank, which stays a column either way). The rows are one tab
// stop: the arrow keys, Page Up and Down, Home and End move between them, and the row reached is the
// path picked. Rows are written in place, so the focus and the layout stay. Its words and numbers are
// in the page's language: German shows 0,0155, Arabic its own digits.
import { wallsMet } from './path_words.js';
import { textIn, language } from './i18n.js';
import { inNotation, fixedIn } from './numbers.js';

/// The orders the table can show, and the caption that says which.
export const Captions = Object.freeze({ delay: 'table.caption.delay', rank: 'table.caption.rank' });

/// `paths` in the order `by` names: 'delay' (ties by rank) or 'rank'.
export function orderedPaths(paths, by) {
  const rows = [...paths];
  return by === 'rank' ? rows.sort((a, b) => a.rank - b.rank) : rows.sort((a, b) => a.delay - b.delay || a.rank - b.rank);
}

/// The walls' short names in the column of the walls met.
const WallCells = Object.freeze({
  left: 'table.wall.left', right: 'table.wall.right', top: 'table.wall.top', bottom: 'table.wall.bottom',
  'top-left': 'table.corner.top-left', 'top-right': 'table.corner.top-right',
  'bottom-left': 'table.corner.bottom-left', 'bottom-right': 'table.corner.bottom-right',
});
/// The walls met by none to three walls (a corner counts as one place).
const WallLists = ['table.walls.none', 'table.walls.1', 'table.walls.2', 'table.walls.3'];

/// The cells of the row of `path`, heard `heard`th, in the language of `code`: heard, walls met,
/// delay, gain, length, mirror image, rank and reflection points; what a pupil reads first stands
/// first, for a narrow column. Every number as that language writes it, without digit groups.
export function rowCells(path, heard, code = language().code) {
  const reflections = path.points.slice(1, -1);
  const walls = {};
  wallsMet(reflections).forEach((wall, k) => { walls[`wall${k + 1}`] = textIn(code, WallCells[wall]); });
  const whole = (n) => inNotation(code, n);
  return [whole(heard), textIn(code, WallLists[Math.min(Object.keys(walls).length, WallLists.length - 1)], walls),
    fixedIn(code, path.delay, 3),
    inNotation(code, path.gain, { minimumSignificantDigits: 3, maximumSignificantDigits: 3 }),
    fixedIn(code, path.metres, 2), textIn(code, 'table.cell', { i: whole(path.i), j: whole(path.j) }), whole(path.rank),
    reflections.map(([x, y]) => textIn(code, 'table.point', { x: fixedIn(code, x, 1), y: fixedIn(code, y, 1) })).join(' ') ||
      '\u2013'];
}

let table = null, tbody = null;
let order = 'delay', picked = 0, paths = [];

/// Fills `element`, the lesson's <table>, from now on; `onPick(rank)` hears the row focused or clicked.
export function startTable(element, onPick) {
  table = element;
  tbody = table.tBodies[0];
  tbody.addEventListener('keydown', (e) => {
    const rows = [...tbody.rows];
    const at = rows.indexOf(e.target.closest('tr'));
    if (at < 0) return;
    if (e.key === 'Escape') { onPick(0); return; }
    const to = { ArrowDown: at + 1, ArrowUp: at - 1, PageDown: at + 5, PageUp: at - 5, Home: 0, End: rows.length - 1 }[e.key];
    if (to === undefined) return;
    e.preventDefault();
    rows[Math.max(0, Math.min(rows.length - 1, to))].focus();
  });
  tbody.addEventListener('focusin', (e) => {
    const row = e.target.closest('tr');
    if (!row) return;
    for (const r of tbody.rows) r.tabIndex = r === row ? 0 : -1;
    onPick(Number(row.dataset.rank));
  });
  tbody.addEventListener('click', (e) => {
    const row = e.target.closest('tr');
    if (!row) return;
    if (document.activeElement === row) onPick(Number(row.dataset.rank));
    else row.focus({ preventScroll: true });
  });
}

/// Shows the rows in the order `by` names ('delay' or 'rank').
export function orderTable(by) {
  order = by;
  fillTable(paths);
}

/// Marks the row of the path of `rank` (0: none).
export function pickRow(rank) {
  picked = rank;
  for (const row of tbody.rows) row.classList.toggle('picked', Number(row.dataset.rank) === rank);
}

/// Writes `next` (the lesson's paths) into the rows, only the cells whose text changed.
export function fillTable(next) {
  paths = next;
  const place = new Map(orderedPaths(paths, 'delay').map((p, k) => [p.rank, k + 1]));
  const rows = orderedPaths(paths, order);
  const columns = table.tHead.rows[0].cells.length;
  while (tbody.rows.length < rows.length) {
    const row = tbody.insertRow();
    row.tabIndex = -1;
    for (let c = 0; c < columns; c++) row.insertCell();
  }
  while (tbody.rows.length > rows.length) tbody.deleteRow(-1);
  // The focus stays with its path when the rows move.
  const focused = tbody.contains(document.activeElement) ? Number(document.activeElement.dataset.rank) : 0;
  rows.forEach((path, k) => {
    const row = tbody.rows[k];
    row.dataset.rank = String(path.rank);
    row.dataset.order = String(path.order);
    rowCells(path, place.get(path.rank)).forEach((text, c) => {
      if (row.cells[c].textContent !== text) row.cells[c].textContent = text;
    });
  });
  // One row is reached with Tab: the one focused or picked, else the first.
  const stop = [...tbody.rows].find((r) => Number(r.dataset.rank) === (focused || picked)) || tbody.rows[0];
  for (const row of tbody.rows) row.tabIndex = row === stop ? 0 : -1;
  if (focused && document.activeElement !== stop) stop.focus({ preventScroll: true });
  pickRow(picked);
  const caption = textIn(language().code, Captions[order]);
  if (table.caption.textContent !== caption) table.caption.textContent = caption;
}
