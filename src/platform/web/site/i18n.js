// The page's words in the reader's language: one catalog per language, keyed by name, with
// placeholders such as {ms} for numbers, which Intl.NumberFormat writes as that language does. English
// is the source; a key a catalog lacks falls back to it. The choice is pure where it can be, so that
// node can test it; setLanguage puts it on the document.
import { strings as en } from './strings_en.js';
import { strings as de } from './strings_de.js';
import { strings as fr } from './strings_fr.js';
import { strings as es } from './strings_es.js';
import { strings as ptBR } from './strings_pt_BR.js';
import { strings as zhCN } from './strings_zh_CN.js';
import { strings as ar } from './strings_ar.js';

/// Every language of the page, each named in itself, in the order of the menu.
export const Languages = Object.freeze([
  { code: 'en', name: 'English', dir: 'ltr', strings: en },
  { code: 'de', name: 'Deutsch', dir: 'ltr', strings: de },
  { code: 'fr', name: 'Français', dir: 'ltr', strings: fr },
  { code: 'es', name: 'Español', dir: 'ltr', strings: es },
  { code: 'pt-BR', name: 'Português (Brasil)', dir: 'ltr', strings: ptBR },
  { code: 'zh-CN', name: '中文（简体）', dir: 'ltr', strings: zhCN },
  { code: 'ar', name: 'العربية', dir: 'rtl', strings: ar },
]);

/// The pseudo-language of the screen tests: every text 40 % longer and accented, so that a text cut
/// short or overlapping shows; chosen only by the link (lang=qps), never offered in the menu.
export const PseudoCode = 'qps';

const Accented = { a: 'á', e: 'é', i: 'î', o: 'ö', u: 'ü', c: 'ç', n: 'ñ', s: 'š', y: 'ý', z: 'ž',
  A: 'Å', E: 'É', I: 'Î', O: 'Ö', U: 'Ü', C: 'Ç', N: 'Ñ', S: 'Š', Y: 'Ý', Z: 'Ž' };

/// `text` accented and 40 % longer, its placeholders and markup left as they are.
export function pseudoText(text) {
  let out = '';
  let plain = 0;
  for (const part of text.split(/(\{\w+\}|<[^>]*>)/)) {
    if (/^\{\w+\}$|^<[^>]*>$/.test(part)) { out += part; continue; }
    out += part.replace(/[A-Za-z]/g, (c) => Accented[c] || c);
    plain += part.length;
  }
  return `⟦${out}${'·'.repeat(Math.ceil(plain * 0.4))}⟧`;
}

const pseudo = Object.freeze(Object.fromEntries(Object.entries(en).map(([k, v]) => [k, pseudoText(v)])));
const byCode = new Map(Languages.map((l) => [l.code, l]));
byCode.set(PseudoCode, { code: PseudoCode, name: 'Pseudo', dir: 'ltr', strings: pseudo });

/// The page's language for a link's `lang` (or null) and the browser's preferred languages: the
/// link's where the page has it, else the first preferred language the page has (by its main part:
/// de-AT is de, pt-PT is pt-BR, zh-TW is zh-CN), else English.
export function chooseLanguage(linkLang, preferred) {
  if (linkLang && byCode.has(linkLang)) return linkLang;
  for (const wanted of preferred || []) {
    const lower = String(wanted).toLowerCase();
    const exact = Languages.find((l) => l.code.toLowerCase() === lower);
    if (exact) return exact.code;
    const main = lower.split('-')[0];
    const near = Languages.find((l) => l.code.toLowerCase().split('-')[0] === main);
    if (near) return near.code;
  }
  return 'en';
}

let current = byCode.get('en');
const listeners = [];

/// The language in use: its code, its name and its direction.
export const language = () => ({ code: current.code, name: current.name, dir: current.dir });
/// The language of `code` is known to the page.
export const knownLanguage = (code) => byCode.has(code);

/// The text of `key` in `code`'s catalog (English where it lacks it) with `params` put in for its
/// placeholders: numbers written as the language writes them, anything else as it is.
export function textIn(code, key, params) {
  const lang = byCode.get(code) || current;
  const template = lang.strings[key] ?? en[key];
  if (template === undefined) throw new Error(`no text "${key}"`);
  if (!params) return template;
  return template.replace(/\{(\w+)\}/g, (whole, name) => {
    if (!(name in params)) return whole;
    const value = params[name];
    return typeof value === 'number' ? numberIn(lang.code, value) : String(value);
  });
}

/// The text of `key` in the language in use.
export const t = (key, params) => textIn(current.code, key, params);

const formats = new Map();
/// `value` as `code`'s readers write it, with `fraction` digits after the separator (0 to 3; by
/// default as few as needed, at most 2).
export function numberIn(code, value, fraction) {
  // Arabic as most Arab schools write it, with the Arabic-Indic digits, whatever the browser's default.
  const locale = code === PseudoCode ? 'en' : code === 'ar' ? 'ar-u-nu-arab' : code;
  const id = `${locale}|${fraction}`;
  if (!formats.has(id)) {
    formats.set(id, new Intl.NumberFormat(locale, fraction === undefined
      ? { maximumFractionDigits: 2 }
      : { minimumFractionDigits: fraction, maximumFractionDigits: fraction }));
  }
  return formats.get(id).format(value);
}
/// `value` in the language in use.
export const num = (value, fraction) => numberIn(current.code, value, fraction);

/// Writes the texts of every element below `root` that names one: data-t="key" for its text,
/// data-t-html="key" for text with markup of our own, data-t-attr="attribute:key;..." for attributes.
export function applyTexts(root) {
  for (const el of root.querySelectorAll('[data-t]')) el.textContent = t(el.dataset.t);
  for (const el of root.querySelectorAll('[data-t-html]')) el.innerHTML = t(el.dataset.tHtml);
  for (const el of root.querySelectorAll('[data-t-attr]')) {
    for (const pair of el.dataset.tAttr.split(';')) {
      const [attribute, key] = pair.split(':').map((s) => s.trim());
      el.setAttribute(attribute, t(key));
    }
  }
}

/// Puts the language of `code` on the document (lang, dir, every text) and tells the listeners.
export function setLanguage(code) {
  current = byCode.get(code) || byCode.get('en');
  const root = document.documentElement;
  root.lang = current.code === PseudoCode ? 'en' : current.code;
  root.dir = current.dir;
  applyTexts(document);
  for (const listener of listeners) listener(current.code);
}

/// Calls `listener(code)` after every change of language.
export function onLanguage(listener) {
  listeners.push(listener);
}
