// The paths drawn over the room, on a layer above its canvas that the pointer passes through: when the
// reflections stepper shows fewer than all three walls, the room dimmed under a veil and the routes of
// up to that many walls drawn over it; and the picked path bold, with a ring at each reflection point.
// The canvas's own pixels stay the program's: nothing here draws on it.
import { SurfaceWidth, SurfaceHeight, OrderColours } from './program_constants.js';

const Ns = 'http://www.w3.org/2000/svg';
/// The most walls a path meets.
const AllWalls = OrderColours.length - 1;
/// The ring at a reflection point of the picked path, CSS pixels.
const RingPx = 6;

function make(name, attributes, parent) {
  const node = document.createElementNS(Ns, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  parent.appendChild(node);
  return node;
}

/// A pixel's centre in the layer, whose units are the canvas's pixels: where a click on that pixel lands.
const centre = ([x, y]) => [x + 0.5, y + 0.5];
const pointsOf = (path) => path.points.map((p) => centre(p).map((v) => v.toFixed(2)).join(',')).join(' ');

let svg = null, veil = null, routes = null, pick = null, canvas = null, stage = null;
let table = null, level = 3, picked = 0, shown = '', box = '', scale = 1;

/// Puts the layer over `room` (the canvas) inside `within`, its positioned box, from now on.
export function startRoomPaths(within, room) {
  stage = within;
  canvas = room;
  svg = document.createElementNS(Ns, 'svg');
  svg.id = 'room-paths';
  svg.setAttribute('viewBox', `0 0 ${SurfaceWidth} ${SurfaceHeight}`);
  svg.setAttribute('preserveAspectRatio', 'none');
  svg.setAttribute('aria-hidden', 'true');
  // Under the markers' layer, when there is one.
  const markers = document.getElementById('markers');
  if (markers && markers.parentNode === stage) stage.insertBefore(svg, markers);
  else stage.appendChild(svg);
  veil = make('rect', { x: 0, y: 0, width: SurfaceWidth, height: SurfaceHeight, class: 'room-veil' }, svg);
  routes = make('g', { class: 'room-routes' }, svg);
  pick = make('g', { class: 'room-pick' }, svg);
  // The canvas's box moves when the page is laid out anew: inside the stage only when one of the two
  // changes size, or the window does (as the markers follow it), never on a timer or a picture.
  window.addEventListener('resize', follow);
  if (window.ResizeObserver) {
    const sizes = new ResizeObserver(follow);
    sizes.observe(canvas);
    sizes.observe(stage);
  }
  follow();
}

// Follows the canvas's box.
function follow() {
  const c = canvas.getBoundingClientRect(), s = stage.getBoundingClientRect();
  const now = [c.left - s.left - stage.clientLeft, c.top - s.top - stage.clientTop, c.width, c.height];
  const key = now.map((v) => v.toFixed(2)).join();
  if (key === box) return;
  box = key;
  Object.assign(svg.style, { left: `${now[0]}px`, top: `${now[1]}px`, width: `${now[2]}px`, height: `${now[3]}px` });
  scale = c.width > 0 ? SurfaceWidth / c.width : 1;
  shown = '';
  draw();
}

function draw() {
  const key = table ? JSON.stringify([table.source, table.listener, level, picked, scale]) : '';
  if (key === shown) return;
  shown = key;
  routes.replaceChildren();
  pick.replaceChildren();
  if (!table) return;
  // All three walls are what the dots show already: the routes are drawn only when some are left out.
  const some = level < AllWalls;
  veil.style.display = some ? '' : 'none';
  for (const path of table.paths)
    if (some && path.order <= level && path.rank !== picked)
      make('polyline', { points: pointsOf(path), stroke: OrderColours[path.order], class: 'room-route' }, routes);
  const path = table.paths.find((p) => p.rank === picked && p.order <= level);
  if (!path) return;
  make('polyline', { points: pointsOf(path), class: 'room-picked-edge' }, pick);
  make('polyline', { points: pointsOf(path), stroke: OrderColours[path.order], class: 'room-picked', 'data-rank': path.rank }, pick);
  for (const point of path.points.slice(1, -1)) {
    const [x, y] = centre(point);
    make('circle', { cx: x, cy: y, r: RingPx * scale, stroke: OrderColours[path.order], class: 'room-reflection',
      'data-x': point[0], 'data-y': point[1] }, pick);
  }
}

/// Draws the routes of `next`'s paths of at most `walls` walls, and the path of rank `rank` bold (0: none).
export function showRoomPaths(next, walls, rank) {
  table = next;
  level = walls;
  picked = rank;
  if (svg) draw();
}
