// Browser input turned into the program's codes: canvas pixels, button codes, key bytes, touch gestures.
// Pure functions of plain values, so that node can test them; page.js feeds them the DOM's events.
'use strict';

(function (exports) {
  const SurfaceWidth = 800;
  const SurfaceHeight = 600;
  const LeftCode = 1, RightCode = 2, MiddleCode = 4, ShiftCode = 8, CtrlCode = 16;
  /// How long one finger's press waits for a second finger, ms: two fingers rarely land together,
  /// and the first alone must not pull the source over before the second arrives.
  const TouchSettleMs = 100;
  /// How long a tap's press lasts before its release, ms: several frames at ~4 ms, so that a frame sees it.
  const TapHoldMs = 40;

  /// The canvas pixel under a point of the viewport, whatever size CSS gives the canvas.
  function canvasPixel(clientX, clientY, rect) {
    return {
      x: Math.floor(((clientX - rect.left) * SurfaceWidth) / rect.width),
      y: Math.floor(((clientY - rect.top) * SurfaceHeight) / rect.height),
    };
  }

  /// The button code of a pointer event: `buttons` already holds 1 left, 2 right, 4 middle.
  function mouseCode(buttons, shiftKey, ctrlKey) {
    return (buttons & 7) | (shiftKey ? ShiftCode : 0) | (ctrlKey ? CtrlCode : 0);
  }

  // Keys without a character keep the PC keyboard's extended codes, as the desktop program does:
  // plain, with Shift, with Ctrl, with Alt. Alt+F4 is 107; none is 27.
  const NoCharKeys = {
    F1: [59, 84, 94, 104], F2: [60, 85, 95, 105], F3: [61, 86, 96, 106], F4: [62, 87, 97, 107],
    F5: [63, 88, 98, 108], F6: [64, 89, 99, 109], F7: [65, 90, 100, 110], F8: [66, 91, 101, 111],
    F9: [67, 92, 102, 112], F10: [68, 93, 103, 113], F11: [133, 135, 137, 139], F12: [134, 136, 138, 140],
    Home: [71, 71, 119, 151], ArrowUp: [72, 72, 141, 152], PageUp: [73, 73, 132, 153],
    ArrowLeft: [75, 75, 115, 155], ArrowRight: [77, 77, 116, 157], End: [79, 79, 117, 159],
    ArrowDown: [80, 80, 145, 160], PageDown: [81, 81, 118, 161], Insert: [82, 82, 146, 162],
    Delete: [83, 83, 147, 163],
  };
  // Alt with a letter gives the letter key's scan code, a to z; Alt with 1 to 9 gives 120 to 128, with 0 129.
  const AltLetterCodes = [30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44];
  const AltDigitOneCode = 120, AltDigitZeroCode = 129;
  const BackTabCode = 15;

  /// The bytes a key press queues: [] for none, [byte] for a character, [0, code] for a key without one.
  /// `e` carries key, code, shiftKey, ctrlKey and altKey as a KeyboardEvent does.
  function keyBytes(e) {
    switch (e.key) {
      case 'Escape': return [27];
      case 'Enter': return [13];
      case 'Backspace': return [8];
      case 'Tab': return e.shiftKey ? [0, BackTabCode] : [9];
    }
    const row = NoCharKeys[e.key];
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
  function createTouchTracker() {
    return { held: 0, pending: null, x: 0, y: 0 };
  }

  function touchCode(count) {
    return count >= 3 ? MiddleCode : count === 2 ? RightCode : LeftCode;
  }

  /// The mouse samples ({x, y, code}) a change of the fingers down gives; `points` are their canvas
  /// pixels (centroid taken here), `now` in ms. Call touchTick while a press is pending.
  function touchChange(tracker, points, now) {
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
  function touchTick(tracker, now) {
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

  Object.assign(exports, {
    SurfaceWidth, SurfaceHeight, TouchSettleMs, TapHoldMs,
    canvasPixel, mouseCode, keyBytes, createTouchTracker, touchChange, touchTick,
  });
})(typeof module === 'object' && module.exports ? module.exports : (window.VarnotelInput = {}));
