// The link that keeps a room: its fragment's positions and settings, read and written. Pure functions
// of plain values, tested under node.
import { DefaultRoomWidthMetres, DefaultReflection, SurfaceWidth, SurfaceHeight } from './program_constants.js';

const MaxX = SurfaceWidth - 1, MaxY = SurfaceHeight - 1;

/// The positions and settings of a fragment such as source=200,300&listener=600,300&width=20, or
/// null when it is not one.
export function parseLink(fragment) {
  const fields = new URLSearchParams(fragment);
  const known = ['source', 'listener', 'width', 'reflection'];
  for (const key of fields.keys()) if (!known.includes(key)) return null;
  const pointOf = (value, lowestX) => {
    const m = /^(\d{1,3}),(\d{1,3})$/.exec(value || '');
    if (!m) return null;
    const x = Number(m[1]), y = Number(m[2]);
    return x >= lowestX && x <= MaxX && y <= MaxY ? { x, y } : null;
  };
  // Column 0 under the left button is the reset, so a source stands from column 1.
  const link = { source: pointOf(fields.get('source'), 1), listener: pointOf(fields.get('listener'), 0) };
  if (!link.source || !link.listener) return null;
  for (const key of ['width', 'reflection']) {
    if (!fields.has(key)) continue;
    if (!/^\d*\.?\d+$/.test(fields.get(key))) return null;
    link[key] = Number(fields.get(key));
  }
  return link;
}

/// The fragment of points `where` ({source, listener} in pixels) and settings `room` ({width,
/// reflection}, or null), each setting written only when it is not the default.
export function linkOf(where, room) {
  let fragment = `source=${where.source.x},${where.source.y}&listener=${where.listener.x},${where.listener.y}`;
  if (room && room.width !== DefaultRoomWidthMetres) fragment += `&width=${room.width}`;
  if (room && room.reflection !== DefaultReflection) fragment += `&reflection=${room.reflection}`;
  return fragment;
}
