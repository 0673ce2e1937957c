// The teacher's notes in the language of their link (teacher.html#lang=de), else the reader's: the
// page is written in English when the site is built, and here in the language chosen, whose words are
// fetched first (the page's words stay hidden meanwhile, rather than shown in English for a moment).
import { chooseLanguage, setLanguage, language } from './i18n.js';

async function follow() {
  const lang = new URLSearchParams(location.hash.replace(/^#/, '')).get('lang');
  await setLanguage(chooseLanguage(lang, navigator.languages || [navigator.language]));
  // The way back to the room keeps the language.
  const code = language().code;
  for (const back of document.querySelectorAll('.back a'))
    back.setAttribute('href', code === 'en' ? 'index.html' : `index.html#lang=${code}`);
}
follow();
window.addEventListener('hashchange', follow);
