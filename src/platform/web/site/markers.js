// The source and the listener marked over the room, each where it stands, following the points with
// every picture the program shows and the room's box whenever the page is laid out anew; a legend
// names the two marks and one switch hides them. Nothing is drawn on the room canvas itself: the
// marks are elements on a layer above it that lets the pointer through.
import { SurfaceWidth, SurfaceHeight } from './program_constants.js';
import * as points from './points.js';
import * as program from './program.js';
import { canvasBox, onCanvasLayout } from './canvas_box.js';
import { t, onLanguage } from './i18n.js';

/// Marks the points over the room's canvas from now on.
export function startMarkers() {
  const canvas = document.getElementById('room');

  // The overlay needs a positioned box around the canvas; a page without one gets it here.
  let stage = document.getElementById('stage');
  if (!stage) {
    stage = document.createElement('div');
    stage.id = 'stage';
    canvas.parentNode.insertBefore(stage, canvas);
    stage.appendChild(canvas);
  }

  const layer = document.createElement('div');
  layer.id = 'markers';
  layer.setAttribute('role', 'group');
  layer.dataset.tAttr = 'aria-label:markers.group';
  layer.setAttribute('aria-label', t('markers.group'));
  const makeMark = (which) => {
    const mark = document.createElement('div');
    mark.className = `marker ${which}`;
    mark.setAttribute('role', 'img');
    mark.hidden = true;
    layer.appendChild(mark);
    return mark;
  };
  const marks = { source: makeMark('source'), listener: makeMark('listener') };
  stage.appendChild(layer);

  const key = document.createElement('div');
  key.id = 'marker-key';
  key.innerHTML =
    '<span class="key"><span class="swatch source" aria-hidden="true"></span>' +
    '<span data-t="markers.source"></span></span>' +
    '<span class="key"><span class="swatch listener" aria-hidden="true"></span>' +
    '<span data-t="markers.listener"></span></span>' +
    '<label><input type="checkbox" id="show-markers" checked> <span data-t="markers.show"></span></label>';
  for (const words of key.querySelectorAll('[data-t]')) words.textContent = t(words.dataset.t);
  // Inside the stage, so that the legend stays right under the room in every layout.
  stage.appendChild(key);
  const toggle = key.querySelector('#show-markers');
  toggle.addEventListener('change', () => {
    layer.hidden = !toggle.checked;
    key.classList.toggle('markers-off', !toggle.checked);
    update();
  });

  /// "Source at pixel 100, 80: 13 % from the left wall, 13 % from the top wall", in the page's language.
  const describe = (which, p) => {
    const where = {
      x: p.x, y: p.y, left: Math.round((100 * p.x) / points.MaxX), top: Math.round((100 * p.y) / points.MaxY),
    };
    return which === 'source' ? t('markers.source-at', where) : t('markers.listener-at', where);
  };

  // The canvas's box inside the stage, read again at the next update after the layout may have
  // changed (null).
  let box = null;
  // What was placed last, so that an unchanged frame touches nothing.
  let last = '';

  function update() {
    if (layer.hidden) return;
    const now = points.read();
    if (!now) return;
    if (box === null) box = canvasBox(canvas, stage);
    const { left, top, width, height } = box;
    const state = [left, top, width, height, now.source.x, now.source.y, now.listener.x, now.listener.y].join();
    if (state === last) return;
    last = state;
    // Marks grow with the room shown, within sizes that stay readable and leave the dots visible.
    layer.style.setProperty('--mark-size', `${Math.min(30, Math.max(16, width * 0.036)).toFixed(1)}px`);
    for (const which of ['source', 'listener']) {
      // A point's pixel is centred where a click on that pixel lands.
      const p = now[which], mark = marks[which];
      const x = left + ((p.x + 0.5) * width) / SurfaceWidth, y = top + ((p.y + 0.5) * height) / SurfaceHeight;
      mark.style.transform = `translate(${x.toFixed(2)}px, ${y.toFixed(2)}px) translate(-50%, -50%)`;
      const name = describe(which, p);
      if (mark.getAttribute('aria-label') !== name) mark.setAttribute('aria-label', name);
      mark.hidden = false;
    }
  }
  program.whenShown(update);
  // Another language: the marks are named again in it, and the words around the room may move it.
  onLanguage(() => { last = ''; box = null; update(); });
  onCanvasLayout(canvas, stage, () => { box = null; update(); });
  update();
}
