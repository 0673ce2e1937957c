// Numbers typed in the lesson's settings and written back to the user, and the numbers of the lesson's
// panels: a decimal comma or a decimal point, whatever the language, and numbers in the notation of
// the page's language. Pure functions of plain values, tested under node.

// Digits of the Arabic script and of full-width (Chinese) typing, read as 0 to 9, and their marks.
const ArabicDigits = /[\u0660-\u0669]/g, PersianDigits = /[\u06F0-\u06F9]/g, WideDigits = /[\uFF10-\uFF19]/g;
const ArabicDecimalMark = /\u066B/g, WidePoint = /\uFF0E/g, WideComma = /\uFF0C/g;

/// `text` with every digit and mark a keyboard of the page's languages types as 0 to 9, '.' and ','.
function plain(text) {
  return String(text)
    .replace(ArabicDigits, (d) => String(d.charCodeAt(0) - 0x0660))
    .replace(PersianDigits, (d) => String(d.charCodeAt(0) - 0x06F0))
    .replace(WideDigits, (d) => String(d.charCodeAt(0) - 0xFF10))
    .replace(ArabicDecimalMark, '.').replace(WidePoint, '.').replace(WideComma, ',');
}

/// How `text`, typed in a setting, reads: {value} for a number typed with a decimal comma or a decimal
/// point ("0,5", "0.5", ",5", "12", "١٢٫٥"), spaces round it allowed; {value: NaN} for anything else (a
/// sign, two marks, an exponent, the Arabic thousands mark); and {either: [decimal, thousands]} when its
/// one comma or point could as well be a thousands mark ("1,000" is 1 in Germany and 1000 in England;
/// "12.500" is 12.5 or 12500), which only the user can settle. The Arabic decimal mark is never a
/// thousands mark, and nobody writes digit groups after a lone 0.
export function readDecimal(text) {
  const m = /^\s*(\d*)(?:([.,])(\d*))?\s*$/.exec(plain(text));
  if (!m || (m[1] + (m[3] || '')) === '') return { value: NaN };
  const decimal = Number(`${m[1] || '0'}.${m[3] || '0'}`);
  const arabicMark = /\u066B/.test(text);
  if (m[2] && !arabicMark && /^[1-9]\d{0,2}$/.test(m[1]) && m[3].length === 3)
    return { either: [decimal, Number(m[1] + m[3])] };
  return { value: decimal };
}

/// The number in `text` as readDecimal reads it; NaN for anything else, and for a number that could be
/// read two ways.
export function parseDecimal(text) {
  const read = readDecimal(text);
  return read.either ? NaN : read.value;
}

/// The locale Intl writes the numbers of the page's language `code` in: Arabic with its own digits,
/// as most Arab schools write them, whatever the browser's default; the pseudo-language as English.
export const notationOf = (code) => (code === 'ar' ? 'ar-u-nu-arab' : code === 'qps' ? 'en' : code);

/// `value` as the languages `locales` (as Intl takes them) write it, without digit groups: a group
/// mark of one language is the decimal mark of another. What it writes reads back as `value`.
export function formatDecimal(value, locales) {
  const text = new Intl.NumberFormat(locales, { useGrouping: false, maximumFractionDigits: 6 }).format(value);
  // "999.125" could be read as 999125: a fourth decimal, "999.1250", says which it is.
  if (!readDecimal(text).either) return text;
  return new Intl.NumberFormat(locales, { useGrouping: false, minimumFractionDigits: 4, maximumFractionDigits: 6 })
    .format(value);
}

const formats = new Map();
/// `value` in the notation of the page's language `code`, without digit groups, with Intl's `digits`
/// ({minimumFractionDigits, ...}), a minus written as the minus sign (U+2212).
export function inNotation(code, value, digits) {
  const id = `${code}|${JSON.stringify(digits)}`;
  if (!formats.has(id)) formats.set(id, new Intl.NumberFormat(notationOf(code), { ...digits, useGrouping: false }));
  return formats.get(id).format(value).replace('-', '\u2212');
}

/// `value` with exactly `digits` digits after the decimal mark, in `code`'s notation.
export const fixedIn = (code, value, digits) =>
  inNotation(code, value, { minimumFractionDigits: digits, maximumFractionDigits: digits });
