// The paths drawn over the room, on a layer above its canvas that the pointer passes through: when the
// reflections stepper shows fewer than all three walls, the room dimmed under a veil and the routes of
// up to that many walls drawn over it; and the picked path bold, with a ring at each reflection point.
// The canvas's own pixels stay the program's: nothing here draws on it.
import { SurfaceWidth, SurfaceHeight, OrderColours } from './program_constants.js';
import { canvasBox, onCanvasLayout } from './canvas_box.js';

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
  // Shown once it has something to draw.
  svg.style.display = 'none';
  // Under the markers' layer, when there is one.
  const markers = document.getElementById('markers');
  if (markers && markers.parentNode === stage) stage.insertBefore(svg, markers);
  else stage.appendChild(svg);
  veil = make('rect', { x: 0, y: 0, width: SurfaceWidth, height: SurfaceHeight, class: 'room-veil' }, svg);
  routes = make('g', { class: 'room-routes' }, svg);
  pick = make('g', { class: 'room-pick' }, svg);
  // The canvas's box inside the stage moves only when the page is laid out anew, never on a timer or
  // a picture.
  onCanvasLayout(canvas, stage, follow);
  follow();
}

// Follows the canvas's box.
function follow() {
  const now = canvasBox(canvas, stage);
  const key = [now.left, now.top, now.width, now.height].map((v) => v.toFixed(2)).join();
  if (key === box) return;
  box = key;
  Object.assign(svg.style, { left: `${now.left}px`, top: `${now.top}px`, width: `${now.width}px`, height: `${now.height}px` });
  scale = now.width > 0 ? SurfaceWidth / now.width : 1;
  shown = '';
  draw();
}

function draw() {
  const key = table ? JSON.stringify([table.source, table.listener, level, picked, scale]) : '';
  if (key === shown) return;
  shown = key;
  routes.replaceChildren();
  pick.replaceChildren();
  // All three walls are what the dots show already: the routes are drawn only when some are left out.
  const some = table !== null && level < AllWalls;
  const path = table && table.paths.find((p) => p.rank === picked && p.order <= level);
  // With nothing to draw the layer is not shown at all: even empty, a layer over the canvas is one
  // more for the browser to composite with every picture.
  svg.style.display = some || path ? '' : 'none';
  if (!table) return;
  veil.style.display = some ? '' : 'none';
  for (const route of table.paths)
    if (some && route.order <= level && route.rank !== picked)
      make('polyline', { points: pointsOf(route), stroke: OrderColours[route.order], class: 'room-route' }, routes);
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
