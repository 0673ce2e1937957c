// The link that keeps a room: its fragment's positions and settings, read and written. Pure functions
// of plain values, tested under node.
import {
  DefaultRoomWidthMetres, DefaultReflection, MaxRoomWidthMetres, MaxReflection, SurfaceWidth, SurfaceHeight,
} from './program_constants.js';

const MaxX = SurfaceWidth - 1, MaxY = SurfaceHeight - 1;
/// The longest fragment read, characters. The page writes at most 98 (both points at 799,599 and each
/// setting as long as a number's text can be); the rest is room for a setting typed with more digits.
export const MaxLinkLength = 200;
/// The settings a link may give, with the largest value each may take; each must be above 0.
const Settings = { width: MaxRoomWidthMetres, reflection: MaxReflection };

/// The positions and settings of a fragment such as source=200,300&listener=600,300&width=20, or
/// null when it is not one: longer than any link of the page, a point missing or unreadable, a field
/// the page does not write. A setting that cannot be read or is out of range is left out and named in
/// `ignored`, as [{name, text}], so that the points are still placed.
export function parseLink(fragment) {
  if (fragment.length > MaxLinkLength) return null;
  const fields = new URLSearchParams(fragment);
  // lang= is the page's language, which languages.js follows.
  const known = ['source', 'listener', 'lang', ...Object.keys(Settings)];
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
  const ignored = [];
  for (const [key, largest] of Object.entries(Settings)) {
    if (!fields.has(key)) continue;
    const text = fields.get(key);
    const value = /^\d*\.?\d+$/.test(text) ? Number(text) : NaN;
    if (value > 0 && value <= largest) link[key] = value;
    else ignored.push({ name: key, text });
  }
  if (ignored.length > 0) link.ignored = ignored;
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
