// The page's words in the reader's language: one catalog per language, keyed by name, with
// placeholders such as {ms} for numbers, which Intl.NumberFormat writes as that language does. English
// is the source, comes with the page and is the fallback: a key a catalog lacks is said in English.
// Every other catalog is fetched only when its language is chosen, so that a visitor downloads the
// words of one language. The choice is pure where it can be, so that node can test it; setLanguage puts
// it on the document.
import { strings as en } from './strings_en.js';

/// Every language of the page, each named in itself, in the order of the menu.
export const Languages = Object.freeze([
  { code: 'en', name: 'English', dir: 'ltr' },
  { code: 'de', name: 'Deutsch', dir: 'ltr' },
  { code: 'fr', name: 'Français', dir: 'ltr' },
  { code: 'es', name: 'Español', dir: 'ltr' },
  { code: 'pt-BR', name: 'Português (Brasil)', dir: 'ltr' },
  { code: 'zh-CN', name: '中文（简体）', dir: 'ltr' },
  { code: 'ar', name: 'العربية', dir: 'rtl' },
]);

// Each catalog's module, its path written out where it is imported: the one-file page's bundler then
// holds them all, so that page has every language without fetching anything.
const fetchers = {
  de: () => import('./strings_de.js'),
  fr: () => import('./strings_fr.js'),
  es: () => import('./strings_es.js'),
  'pt-BR': () => import('./strings_pt_BR.js'),
  'zh-CN': () => import('./strings_zh_CN.js'),
  ar: () => import('./strings_ar.js'),
};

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

const byCode = new Map(Languages.map((l) => [l.code, l]));
byCode.set(PseudoCode, { code: PseudoCode, name: 'Pseudo', dir: 'ltr' });

/// The catalogs at hand, by code: English from the start, the others once fetched.
const catalogs = new Map([['en', en]]);
/// The catalogs asked for, by code: each fetched once, however often it is chosen.
const asked = new Map();

/// Resolves to the catalog of `code` (a code the page knows), fetching it the first time.
export function loadCatalog(code) {
  if (catalogs.has(code)) return Promise.resolve(catalogs.get(code));
  if (!asked.has(code)) {
    const fetched = code === PseudoCode
      ? Promise.resolve({ strings: Object.fromEntries(Object.entries(en).map(([k, v]) => [k, pseudoText(v)])) })
      : fetchers[code]();
    asked.set(code, fetched.then((module) => {
      const strings = Object.freeze(module.strings);
      catalogs.set(code, strings);
      return strings;
    }, (e) => {
      // A catalog that did not arrive may arrive when it is chosen again.
      asked.delete(code);
      throw e;
    }));
  }
  return asked.get(code);
}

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
/// placeholders: numbers written as the language writes them, anything else as it is. A catalog not
/// fetched yet (see loadCatalog) gives the English text, its numbers still written `code`'s way.
export function textIn(code, key, params) {
  const lang = byCode.get(code) || current;
  const template = (catalogs.get(lang.code) || en)[key] ?? en[key];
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

let asking = 0;

/// Puts the language of `code` (English for a code the page does not know) on the document (lang, dir,
/// every text) once its catalog is at hand, and tells the listeners; resolves to the code put on. A
/// later call wins over an earlier one whose catalog is still on its way. A catalog that cannot be
/// fetched leaves the language as it was, said on the console; the promise never fails.
export async function setLanguage(code) {
  const wanted = byCode.get(code) || byCode.get('en');
  const ask = ++asking;
  try {
    await loadCatalog(wanted.code);
  } catch (e) {
    console.warn(`the words in ${wanted.name} did not arrive: ${(e && e.message) || e}`);
    document.documentElement.classList.remove('words-pending');
    return current.code;
  }
  if (ask !== asking) return current.code;
  current = wanted;
  const root = document.documentElement;
  root.lang = current.code === PseudoCode ? 'en' : current.code;
  root.dir = current.dir;
  applyTexts(document);
  root.classList.remove('words-pending');
  for (const listener of listeners) listener(current.code);
  return current.code;
}

/// Calls `listener(code)` after every change of language.
export function onLanguage(listener) {
  listeners.push(listener);
}
