// The glossary, the "Try this" activities and the link to the teacher's notes, built from the lesson's
// data: the glossary as a <dl> of <dfn>s that the words in the page link to, each activity with its
// one-click set-up. Every word comes from the language catalogs, each element marked with its key
// (data-t), so that a change of language writes it anew.
import { Activities, Glossary, TeacherNotes } from './lesson_data.js';
import { t, applyTexts, language, onLanguage } from './i18n.js';

/// A text node's place: an element of `name` whose words are the text of `key`.
function worded(name, attributes, key) {
  return element(name, { ...attributes, 'data-t': key }, [t(key)]);
}

function element(name, attributes = {}, children = []) {
  const node = document.createElement(name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  for (const child of children) node.append(child);
  return node;
}

/// The glossary's section: <dl> with one <dt><dfn id="term-KEY"> and one <dd> an entry.
export function glossarySection() {
  const list = element('dl', { class: 'glossary' });
  for (const entry of Glossary.entries) {
    list.append(element('dt', {}, [worded('dfn', { id: `term-${entry.key}` }, `glossary.${entry.key}.term`)]),
      worded('dd', {}, `glossary.${entry.key}.definition`));
  }
  return element('section', { id: 'glossary', 'aria-labelledby': 'glossary-title' },
    [worded('h2', { id: 'glossary-title' }, 'glossary.heading'), list]);
}

/// A link to the glossary's entry `key` with the words `words`.
export function termLink(key, words) {
  return element('a', { href: `#term-${key}`, class: 'term' }, [words]);
}

/// The "Try this" section; `apply(fragment)` sets a set-up up, `hear()` plays the clap.
export function tryThisSection(apply, hear) {
  const list = element('ol', { class: 'activities' });
  for (const a of Activities.activities) {
    // Each button says, to a screen reader, which activity it belongs to.
    const about = { 'aria-describedby': `activity-${a.id}-title` };
    const buttons = [worded('button', { type: 'button', 'data-setup': a.setup, ...about }, 'activities.setup')];
    if (a.compare)
      buttons.push(worded('button', { type: 'button', 'data-setup': a.compare, ...about }, 'activities.compare'));
    buttons.push(worded('button', { type: 'button', class: 'activity-hear', ...about }, 'activities.hear'));
    list.append(element('li', { id: `activity-${a.id}` }, [
      worded('h3', { id: `activity-${a.id}-title` }, a.title),
      worded('p', {}, a.do),
      element('p', { class: 'activity-buttons' }, buttons),
      element('details', {}, [worded('summary', {}, 'activities.notice'), worded('p', {}, a.notice)]),
    ]));
  }
  const section = element('section', { id: 'try-this', 'aria-labelledby': 'try-this-title' },
    [worded('h2', { id: 'try-this-title' }, 'activities.heading'), worded('p', {}, 'activities.intro'), list]);
  section.addEventListener('click', (e) => {
    const button = e.target.closest('button');
    if (button && button.dataset.setup) apply(button.dataset.setup);
    else if (button && button.classList.contains('activity-hear')) hear();
  });
  return section;
}

/// The link to the teacher's notes: teacher.html beside the page, or, in the one-file page, which has
/// nothing beside it, the notes it holds opened as a page of their own.
export function teacherLink(oneFile) {
  const link = worded('a', { href: 'teacher.html', id: 'teacher-link' }, 'page.teacher-link');
  // The notes open in the page's language.
  const follow = (code) => link.setAttribute('href', code === 'en' ? 'teacher.html' : `teacher.html#lang=${code}`);
  follow(language().code);
  onLanguage(follow);
  if (oneFile) {
    link.addEventListener('click', (e) => {
      e.preventDefault();
      window.open(URL.createObjectURL(new Blob([teacherNotes()], { type: 'text/html' })), '_blank');
    });
  }
  return link;
}

/// The teacher's notes as a page of their own in the language in use, for the one-file page: written
/// here, since its own script would find no modules beside it, and without its links back to the room,
/// which lead nowhere from there.
export function teacherNotes() {
  const notes = new DOMParser().parseFromString(TeacherNotes, 'text/html');
  for (const node of notes.querySelectorAll('script, p.back')) node.remove();
  applyTexts(notes);
  const { code, dir } = language();
  notes.documentElement.lang = code;
  notes.documentElement.dir = dir;
  return '<!doctype html>\n' + notes.documentElement.outerHTML;
}
