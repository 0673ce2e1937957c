// Numbers typed in the lesson's settings and written back to the user: a decimal comma or a decimal
// point, whatever the language, and numbers in the user's own notation. Pure functions of plain values,
// tested under node.

// Digits of the Arabic script, read as 0 to 9, and its decimal mark.
const ArabicDigits = /[\u0660-\u0669]/g, PersianDigits = /[\u06F0-\u06F9]/g, ArabicDecimalMark = /\u066B/g;

/// The number in `text`, typed with a decimal comma or a decimal point ("0,5", "0.5", ",5", "12"),
/// spaces round it allowed; NaN for anything else (a sign, digit groups, two marks, an exponent).
export function parseDecimal(text) {
  const plain = String(text)
    .replace(ArabicDigits, (d) => String(d.charCodeAt(0) - 0x0660))
    .replace(PersianDigits, (d) => String(d.charCodeAt(0) - 0x06F0))
    .replace(ArabicDecimalMark, '.');
  const m = /^\s*(\d*)(?:[.,](\d*))?\s*$/.exec(plain);
  if (!m || (m[1] + (m[2] || '')) === '') return NaN;
  return Number(`${m[1] || '0'}.${m[2] || '0'}`);
}

/// `value` as the languages `locales` (as Intl takes them) write it, without digit groups: a group
/// mark of one language is the decimal mark of another.
export function formatDecimal(value, locales) {
  return new Intl.NumberFormat(locales, { useGrouping: false, maximumFractionDigits: 6 }).format(value);
}

/// `text`, an English sentence, with each number in it (such as 1000 or 0.8) as `locales` write it.
export function inNotation(text, locales) {
  return text.replace(/\d+(?:\.\d+)?/g, (number) => formatDecimal(Number(number), locales));
}
