// Browser input turned into the program's codes: canvas pixels, button codes, key bytes, touch gestures.
// Pure functions of plain values, so that node can test them; page.js feeds them the DOM's events.
// The codes are the desktop program's, written from its input_codes.h when the site is built.
import * as codes from './key_codes.js';
import { SurfaceWidth, SurfaceHeight } from './program_constants.js';

const LeftCode = codes.LeftButtonCode, RightCode = codes.RightButtonCode, MiddleCode = codes.MiddleButtonCode;
const ShiftCode = codes.ShiftCode, CtrlCode = codes.CtrlCode;
/// How long one finger's press waits for a second finger, ms: two fingers rarely land together,
/// and the first alone must not pull the source over before the second arrives.
export const TouchSettleMs = 100;
/// How long a tap's press lasts before its release, ms: several frames at ~4 ms, so that a frame sees it.
export const TapHoldMs = 40;

/// The canvas pixel under a point of the viewport, whatever size CSS gives the canvas.
export function canvasPixel(clientX, clientY, rect) {
  return {
    x: Math.floor(((clientX - rect.left) * SurfaceWidth) / rect.width),
    y: Math.floor(((clientY - rect.top) * SurfaceHeight) / rect.height),
  };
}

/// The button code of a pointer event: `buttons` already holds 1 left, 2 right, 4 middle.
export function mouseCode(buttons, shiftKey, ctrlKey) {
  return (buttons & 7) | (shiftKey ? ShiftCode : 0) | (ctrlKey ? CtrlCode : 0);
}

// Keys without a character keep the PC keyboard's extended codes, as the desktop program does; the
// browser names them (KeyboardEvent.key), the desktop program's table gives their codes.
const NoCharKeyOf = {
  F1: 'F1', F2: 'F2', F3: 'F3', F4: 'F4', F5: 'F5', F6: 'F6', F7: 'F7', F8: 'F8', F9: 'F9', F10: 'F10',
  F11: 'F11', F12: 'F12', Home: 'Home', ArrowUp: 'Up', PageUp: 'PageUp', ArrowLeft: 'Left',
  ArrowRight: 'Right', End: 'End', ArrowDown: 'Down', PageDown: 'PageDown', Insert: 'Insert', Delete: 'Delete',
};
const { AltLetterCodes, AltDigitOneCode, AltDigitZeroCode, BackTabCode } = codes;

/// The bytes a key press queues: [] for none, [byte] for a character, [0, code] for a key without one.
/// `e` carries key, code, shiftKey, ctrlKey and altKey as a KeyboardEvent does.
export function keyBytes(e) {
  switch (e.key) {
    case 'Escape': return [27];
    case 'Enter': return [13];
    case 'Backspace': return [8];
    case 'Tab': return e.shiftKey ? [0, BackTabCode] : [9];
  }
  const row = Object.hasOwn(NoCharKeyOf, e.key) && codes.NoCharKeyCodes[NoCharKeyOf[e.key]];
  if (row) return [0, e.altKey ? row[3] : e.ctrlKey ? row[2] : e.shiftKey ? row[1] : row[0]];
  // Ctrl with Alt is AltGr on many layouts, which types a character: that is left to the key itself.
  const letter = /^Key([A-Z])$/.exec(e.code || '');
  if (e.ctrlKey && !e.altKey) {
    if (letter) return [letter[1].charCodeAt(0) - 64];
    // Ctrl+[ is Esc's control code, so it ends the program as Esc does.
    const bracket = { BracketLeft: 27, Backslash: 28, BracketRight: 29 }[e.code];
    if (bracket) return [bracket];
  }
  if (e.altKey && !e.ctrlKey) {
    if (letter) return [0, AltLetterCodes[letter[1].charCodeAt(0) - 65]];
    const digit = /^Digit([0-9])$/.exec(e.code || '');
    if (digit) return [0, digit[1] === '0' ? AltDigitZeroCode : AltDigitOneCode + Number(digit[1]) - 1];
  }
  // One character of Latin-1 that is not a control character; anything else has no byte.
  if (e.key.length === 1) {
    const c = e.key.charCodeAt(0);
    if (c >= 0x20 && c < 0x100 && !(c >= 0x7f && c < 0xa0)) return [c];
  }
  return [];
}

/// Touch: one finger is the left button, two the right, three or more the middle, at the fingers'
/// centroid. The largest count is held until every finger has lifted, and the point stays where it
/// was while fewer fingers than that are down, so lifting one of two fingers does not turn into a
/// left press at the other. One finger's press waits TouchSettleMs for a second finger.
export function createTouchTracker() {
  return { held: 0, pending: null, x: 0, y: 0 };
}

function touchCode(count) {
  return count >= 3 ? MiddleCode : count === 2 ? RightCode : LeftCode;
}

/// The mouse samples ({x, y, code}) a change of the fingers down gives; `points` are their canvas
/// pixels (centroid taken here), `now` in ms. Call touchTick while a press is pending.
export function touchChange(tracker, points, now) {
  const out = [];
  if (points.length === 0) {
    if (tracker.pending) {
      // A tap: the press first, the release after TapHoldMs (see touchTick).
      out.push({ x: tracker.x, y: tracker.y, code: LeftCode });
      tracker.pending = { releaseAt: now + TapHoldMs };
    } else if (tracker.held > 0) {
      out.push({ x: tracker.x, y: tracker.y, code: 0 });
    }
    tracker.held = 0;
    return out;
  }
  if (tracker.pending && tracker.pending.releaseAt !== undefined) {
    // A new touch during a tap's hold: the tap is released now.
    out.push({ x: tracker.x, y: tracker.y, code: 0 });
    tracker.pending = null;
  }
  if (points.length < tracker.held) return out;
  let sx = 0, sy = 0;
  for (const p of points) { sx += p.x; sy += p.y; }
  tracker.x = Math.round(sx / points.length);
  tracker.y = Math.round(sy / points.length);
  const first = tracker.held === 0;
  tracker.held = points.length;
  if (points.length === 1 && first) {
    tracker.pending = { pressAt: now + TouchSettleMs };
    return out;
  }
  if (tracker.pending && tracker.pending.pressAt !== undefined) {
    if (points.length > 1) tracker.pending = null;
    else return out;
  }
  out.push({ x: tracker.x, y: tracker.y, code: touchCode(tracker.held) });
  return out;
}

/// The samples that fall due by `now`: a pending one-finger press, or a tap's release.
export function touchTick(tracker, now) {
  const p = tracker.pending;
  if (!p) return [];
  if (p.pressAt !== undefined && now >= p.pressAt) {
    tracker.pending = null;
    return [{ x: tracker.x, y: tracker.y, code: LeftCode }];
  }
  if (p.releaseAt !== undefined && now >= p.releaseAt) {
    tracker.pending = null;
    return [{ x: tracker.x, y: tracker.y, code: 0 }];
  }
  return [];
}
