// The mirrored rooms as a view of their own, as large as the room: the room and its mirrored copies,
// every image of the source labelled, the listener, and the straight line from each image to the
// listener. Drawn as SVG, so that its words are real text, never under LeastTextPx CSS pixels on any
// screen. The reflections stepper shows the images up to that many walls; the picked path is drawn
// bold, with its folded route in the room's own cell beside its straight line. Its words are in the
// page's language, its drawing never mirrored: in a right-to-left language the left wall stays on the
// left, and only the labels read from right to left.
import { t, language, onLanguage } from './i18n.js';
import { inNotation } from './numbers.js';
import { SurfaceWidth, SurfaceHeight, OrderColours, OrderShapes, SourceColour, ListenerColour, ListenerShape }
  from './program_constants.js';

const Ns = 'http://www.w3.org/2000/svg';
/// Cells drawn on each side of the room: as far as the images of three walls lie.
const Reach = 3;
const Cells = 2 * Reach + 1;
/// A cell is the room in the program's pixels: a room coordinate times these is a pixel.
const CellWidth = SurfaceWidth - 1, CellHeight = SurfaceHeight - 1;
const ViewWidth = Cells * CellWidth, ViewHeight = Cells * CellHeight;
/// The text, CSS pixels: never smaller than LeastTextPx, a little larger where the view is large
/// enough for it to fit between the images; and the radius of a mark.
export const LeastTextPx = 12;
const RoomyTextPx = 14, RoomyWidthPx = 520;
const MarkPx = 7;

/// The accessible name of an image of a path off 1, 2 or 3 walls.
const ImageNames = [null, 'mirror.image.1', 'mirror.image.2', 'mirror.image.3'];
/// The mirror image's cell (i, j) in the page's language.
const cell = (path) => ({ i: inNotation(language().code, path.i), j: inNotation(language().code, path.j) });

function make(name, attributes, parent) {
  const node = document.createElementNS(Ns, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  if (parent) parent.appendChild(node);
  return node;
}

/// Whether the boxes `a` and `b`, [left, right, top, bottom], overlap.
const meets = (a, b) => a[0] < b[1] && b[0] < a[1] && a[2] < b[3] && b[2] < a[3];
/// About how wide `text` is, in ems: a Chinese character is about one em, other letters about 0.62.
const textWidth = (text) => [...text].reduce((sum, c) => sum + (/[\u2E80-\uFFEF]/.test(c) ? 1 : 0.62), 0);

/// A point of the unfolded plane (room units) in the view's units.
const unfolded = (x, y) => [(x + Reach) * CellWidth, (y + Reach) * CellHeight];
/// A pixel of the program's picture in the room's own cell.
const inRoom = ([x, y]) => `${(Reach * CellWidth + x).toFixed(1)},${(Reach * CellHeight + y).toFixed(1)}`;

/// The outline of a mark of `shape` round (x, y) reaching `r`, as SVG path data.
function shapePath(shape, x, y, r) {
  switch (shape) {
    case 'Triangle': {
      const h = r * 0.8660254037844386;
      return `M${x} ${y - r}L${x + h} ${y + r / 2}L${x - h} ${y + r / 2}Z`;
    }
    case 'Diamond': return `M${x} ${y - r}L${x + r} ${y}L${x} ${y + r}L${x - r} ${y}Z`;
    case 'Cross': {
      const a = r * 0.4;
      return `M${x - a} ${y - r}H${x + a}V${y - a}H${x + r}V${y + a}H${x + a}V${y + r}H${x - a}V${y + a}` +
        `H${x - r}V${y - a}H${x - a}Z`;
    }
    case 'Square': return `M${x - r} ${y - r}H${x + r}V${y + r}H${x - r}Z`;
    default: return `M${x - r} ${y}a${r} ${r} 0 1 0 ${2 * r} 0a${r} ${r} 0 1 0 ${-2 * r} 0Z`;
  }
}

let svg = null, lines = null, marks = null, labels = null, route = null;
let table = null, level = 3, picked = 0, drawn = '';
let unit = 1;  // view units per CSS pixel
let textPx = LeastTextPx;
let onPick = () => {};

/// Builds the view in `host` from now on; `pick(rank)` hears an image clicked or an arrow key's move.
export function startMirroredRooms(host, pick) {
  onPick = pick;
  svg = make('svg', { id: 'mirrored-rooms', viewBox: `0 0 ${ViewWidth} ${ViewHeight}`, tabindex: 0, role: 'group',
    'aria-labelledby': 'mirrored-title', 'aria-describedby': 'mirrored-help' }, host);
  make('title', { id: 'mirrored-title', 'data-t': 'mirror.title' }, svg).textContent = t('mirror.title');
  make('desc', { id: 'mirrored-help', 'data-t': 'mirror.help' }, svg).textContent = t('mirror.help');
  const grid = make('g', { class: 'mirror-grid' }, svg);
  for (let j = -Reach; j <= Reach; j++)
    for (let i = -Reach; i <= Reach; i++) {
      const [x, y] = unfolded(i, j);
      make('rect', { x, y, width: CellWidth, height: CellHeight, class: i === 0 && j === 0 ? 'mirror-room' : 'mirror-cell' }, grid);
    }
  route = make('polyline', { class: 'mirror-route' }, svg);
  lines = make('g', { class: 'mirror-lines' }, svg);
  marks = make('g', { class: 'mirror-marks' }, svg);
  labels = make('g', { class: 'mirror-labels' }, svg);
  new ResizeObserver(fit).observe(svg);
  // The title and the description are rewritten with the document's texts; the labels here.
  onLanguage(() => {
    drawn = '';
    if (table && !svg.parentNode.hidden) draw();
  });

  svg.addEventListener('click', (e) => {
    const hit = e.target.closest('[data-rank]');
    if (hit) onPick(Number(hit.dataset.rank));
  });
  // The arrows move the pick along the paths shown, in the order they are heard; Esc lets it go.
  svg.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') { onPick(0); return; }
    const step = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[e.key];
    if (!step || !table) return;
    e.preventDefault();
    const heard = table.paths.filter((p) => p.order <= level).sort((a, b) => a.delay - b.delay || a.rank - b.rank);
    const at = heard.findIndex((p) => p.rank === picked);
    const next = at < 0 ? (step > 0 ? 0 : heard.length - 1) : (at + step + heard.length) % heard.length;
    onPick(heard[next].rank);
  });
}

/// Sizes the text and the marks for the view's size on screen, and draws again when that changed.
function fit() {
  const width = svg.getBoundingClientRect().width;
  if (!width) return;
  const now = ViewWidth / width;
  if (Math.abs(now - unit) / unit < 0.01 && drawn !== '') return;
  unit = now;
  textPx = width >= RoomyWidthPx ? RoomyTextPx : LeastTextPx;
  // Rounded up, so that rounding never takes the text below its size.
  svg.style.setProperty('--text-size', `${(Math.ceil(textPx * unit * 1000) / 1000).toFixed(3)}px`);
  drawn = '';
  if (table) draw();
}

function draw() {
  const { code, dir } = language();
  const key = JSON.stringify([table.source, table.listener, level, unit, code]);
  if (key === drawn) return;
  drawn = key;
  lines.replaceChildren();
  marks.replaceChildren();
  labels.replaceChildren();
  // The labels read in the language's direction; which side of its mark each stands on is geometry.
  svg.style.direction = dir;
  const rtl = dir === 'rtl';
  const anchor = (side) => ((side > 0) !== rtl ? 'start' : 'end');
  const [lx, ly] = unfolded(table.listener[0], table.listener[1]);
  const r = MarkPx * unit, size = textPx * unit;
  const shown = table.paths.filter((p) => p.order <= level);
  // The listener's label below its mark, on the side away from the source's mark where it would meet
  // it; then the listener's mark and label, [left, right, top, bottom], which the source's label keeps
  // clear of.
  const listenerText = t('mirror.label.listener');
  const [sx, sy] = unfolded(table.source[0], table.source[1]);
  const sourceBox = [sx - r * 1.3, sx + r * 1.3, sy - r * 1.3, sy + r * 1.3];
  const listenerLabelAt = (s) => {
    const near = lx + s * r * 1.8, far = near + s * textWidth(listenerText) * size;
    return [Math.min(near, far), Math.max(near, far), ly + r * 1.2 - size * 0.2, ly + r * 1.2 + size];
  };
  const listenerSide = meets(listenerLabelAt(1), sourceBox) && !meets(listenerLabelAt(-1), sourceBox) ? -1 : 1;
  const listenerBoxes = [[lx - r * 1.3, lx + r * 1.3, ly - r * 1.3, ly + r * 1.3], listenerLabelAt(listenerSide)];
  // The farthest first, so that nearer images and their lines stay on top where they meet.
  for (const path of shown.sort((a, b) => b.order - a.order || b.rank - a.rank)) {
    const [x, y] = unfolded(path.image[0], path.image[1]);
    // Its label on the side away from the nearest image of its row, where the two would meet.
    let nearest = Infinity, side = 1;
    for (const other of shown)
      if (other !== path && other.j === path.j && Math.abs(other.image[0] - path.image[0]) < Math.abs(nearest)) {
        nearest = other.image[0] - path.image[0];
        side = nearest > 0 ? -1 : 1;
      }
    const colour = OrderColours[path.order];
    const source = path.order === 0;
    make('line', { x1: x, y1: y, x2: lx, y2: ly, stroke: colour, 'data-rank': path.rank, class: 'mirror-line' }, lines);
    const mark = make('g', { 'data-rank': path.rank, class: source ? 'mirror-source' : 'mirror-image' }, marks);
    make('title', {}, mark).textContent = source ? t('mirror.source')
      : t(ImageNames[path.order], { ...cell(path), rank: inNotation(code, path.rank) });
    // A wider ring round each mark, invisible, that a finger can hit.
    make('circle', { cx: x, cy: y, r: r * 2.2, class: 'mirror-hit' }, mark);
    make('path', { d: shapePath(OrderShapes[path.order], x, y, source ? r * 1.3 : r),
      fill: source ? 'none' : colour, stroke: source ? SourceColour : '#000', class: 'mirror-mark' }, mark);
    // Kept inside the view at its edges.
    const text = path.order === 0 ? t('mirror.label.source') : t('mirror.label.image', cell(path));
    const reach = r * 1.5 + textWidth(text) * size;
    // The source's label clear of the listener's mark and label, which a long word such as
    // "Schallquelle" can reach: below its mark first, which keeps it off the labels of the images
    // beside it, else on its other side.
    let baseline = y - r * 1.2;
    if (source) {
      const labelAt = (s, at) => (s > 0 ? [x + r * 1.5, x + reach] : [x - reach, x - r * 1.5]).concat([at - size, at + size * 0.25]);
      const clear = (s, at) => !listenerBoxes.some((box) => meets(labelAt(s, at), box));
      const below = y + r * 1.2 + size * 0.8;
      if (!clear(side, baseline)) {
        if (clear(side, below)) baseline = below;
        else if (clear(-side, baseline)) side = -side;
      }
    }
    if (x - reach < 0) side = 1;
    if (x + reach > ViewWidth) side = -1;
    const label = make('text', { x: x + side * r * 1.5, y: baseline, 'text-anchor': anchor(side),
      'data-rank': path.rank, class: 'mirror-label' }, labels);
    label.textContent = text;
  }
  make('path', { d: shapePath(ListenerShape, lx, ly, r * 1.3), fill: 'none', stroke: ListenerColour,
    class: 'mirror-listener' }, marks);
  make('text', { x: lx + listenerSide * r * 1.8, y: ly + r * 1.2 + size * 0.8, 'text-anchor': anchor(listenerSide),
    class: 'mirror-label mirror-listener-label' }, labels).textContent = listenerText;
  highlight();
}

function highlight() {
  svg.classList.toggle('has-pick', picked !== 0);
  for (const node of svg.querySelectorAll('[data-rank]')) node.classList.toggle('picked', Number(node.dataset.rank) === picked);
  const path = picked && table ? table.paths.find((p) => p.rank === picked && p.order <= level) : null;
  route.style.display = path ? '' : 'none';
  if (path) {
    route.setAttribute('points', path.points.map(inRoom).join(' '));
    route.setAttribute('stroke', OrderColours[path.order]);
  }
}

/// Shows the lesson's table ({source, listener, paths}), the images of up to `walls` walls, and the
/// path of rank `rank` picked (0: none).
export function showMirroredRooms(next, walls, rank) {
  table = next;
  level = walls;
  picked = rank;
  // Drawn only while shown: the view is drawn afresh when it is switched to.
  if (!table || !svg || svg.parentNode.hidden) return;
  draw();
  highlight();
}
