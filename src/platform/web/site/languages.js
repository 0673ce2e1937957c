// The language menu in the page's header, each language named in itself, and the page's language
// chosen at the start: the link's lang=, else the browser's preferred languages, else English. The
// choice is kept in the link's fragment, so a copied link opens in the same language.
import { Languages, chooseLanguage, language, setLanguage, t, onLanguage } from './i18n.js';

/// The lang= of the address's fragment, or null.
function linkLanguage() {
  return new URLSearchParams(location.hash.replace(/^#/, '')).get('lang');
}

/// The fragment `fragment` with lang= set to `code`, or left out for English.
export function withLanguage(fragment, code) {
  const fields = new URLSearchParams(fragment.replace(/^#/, ''));
  if (code === 'en') fields.delete('lang');
  else fields.set('lang', code);
  // URLSearchParams writes a comma as %2C: the link keeps the form people type.
  return fields.toString().replace(/%2C/g, ',');
}

/// Chooses the page's language and puts the menu into `place` (an element of the header); resolves
/// once the page is written in it (its catalog fetched, while the program starts).
export function startLanguages(place) {
  const chosen = setLanguage(chooseLanguage(linkLanguage(), navigator.languages || [navigator.language]));
  const label = document.createElement('label');
  label.className = 'language';
  const words = document.createElement('span');
  words.dataset.t = 'page.language';
  const menu = document.createElement('select');
  menu.id = 'language';
  for (const lang of Languages) {
    const option = document.createElement('option');
    option.value = lang.code;
    option.lang = lang.code;
    option.textContent = lang.name;
    menu.appendChild(option);
  }
  label.append(words, ' ', menu);
  place.appendChild(label);
  words.textContent = t('page.language');
  menu.value = language().code;
  menu.addEventListener('change', () => {
    setLanguage(menu.value);
    history.replaceState(null, '', '#' + withLanguage(location.hash, menu.value));
  });
  // A link opened in the same tab, or back and forward, may name another language.
  window.addEventListener('hashchange', () => {
    const code = linkLanguage() || 'en';
    if (code !== language().code && Languages.some((l) => l.code === code)) setLanguage(code);
  });
  onLanguage((code) => { if (menu.value !== code) menu.value = code; });
  return chosen;
}
