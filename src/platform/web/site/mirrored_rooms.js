// The mirrored rooms painted on a canvas of their own: the program's drawing of the unfolded plane and
// the room, shape by shape, with one path picked out. Painted only while on screen.
import { LatticeShape, LatticeAlign } from './program_constants.js';

/// The canvas's textAlign of each of the drawing's alignments.
const TextAlign = { [LatticeAlign.Left]: 'left', [LatticeAlign.Centre]: 'center', [LatticeAlign.Right]: 'right' };

let lattice = null;
let drawing = null;
let highlighted = 0;
// Painted only while on screen: a drawing that came while it was scrolled away waits until it returns.
let visible = true, stale = false;

/// Paints on `canvas` from now on.
export function startMirroredRooms(canvas) {
  lattice = canvas;
  if ('IntersectionObserver' in window) {
    new IntersectionObserver((entries) => {
      visible = entries[entries.length - 1].isIntersecting;
      if (visible && stale && drawing) paint();
    }).observe(lattice);
  }
}

/// Shows `picture`, the program's drawing ({width, height, items}).
export function showDrawing(picture) {
  drawing = picture;
  paint();
}

/// Picks out the path of `rank` (0: none).
export function pickPath(rank) {
  highlighted = rank;
  if (drawing) paint();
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
      case LatticeShape.Paint: c.fillStyle = style; c.fillRect(0, 0, drawing.width, drawing.height); break;
      case LatticeShape.Fill: c.fillStyle = style; c.fillRect(p[0], p[1], p[2], p[3]); break;
      case LatticeShape.Frame: c.strokeStyle = style; c.lineWidth = lineWidth; c.strokeRect(p[0], p[1], p[2], p[3]); break;
      case LatticeShape.Path:
        c.beginPath();
        c.moveTo(p[0], p[1]);
        for (let k = 2; k < p.length; k += 2) c.lineTo(p[k], p[k + 1]);
        c.strokeStyle = style; c.lineWidth = lineWidth; c.stroke();
        break;
      case LatticeShape.Disc:
        c.beginPath(); c.arc(p[0], p[1], picked ? radius * 1.5 : radius, 0, 2 * Math.PI);
        c.fillStyle = style; c.fill();
        break;
      case LatticeShape.Ring:
        c.beginPath(); c.arc(p[0], p[1], picked ? radius * 1.5 : radius, 0, 2 * Math.PI);
        c.strokeStyle = style; c.lineWidth = width; c.stroke();
        break;
      case LatticeShape.Text:
        c.font = `${width}px "DejaVu Sans", sans-serif`;
        c.textAlign = TextAlign[align];
        c.fillStyle = style;
        c.fillText(label, p[0], p[1]);
        break;
      case LatticeShape.Clip: c.save(); c.beginPath(); c.rect(p[0], p[1], p[2], p[3]); c.clip(); break;
      case LatticeShape.Unclip: c.restore(); break;
    }
  }
  c.restore();
}
