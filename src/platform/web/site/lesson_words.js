// The glossary, the "Try this" activities and the link to the teacher's notes, built from the lesson's
// data: the glossary as a <dl> of <dfn>s that the words in the page link to, each activity with its
// one-click set-up.
import { Activities, Glossary, TeacherNotes } from './lesson_data.js';

/// The English words of `key`; a key without words shows itself, which a test catches.
const text = (key) => Activities.en[key] || key;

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
    list.append(element('dt', {}, [element('dfn', { id: `term-${entry.key}` }, [entry.term])]),
      element('dd', {}, [entry.definition]));
  }
  return element('section', { id: 'glossary', 'aria-labelledby': 'glossary-title' },
    [element('h2', { id: 'glossary-title' }, ['Words used here']), list]);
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
    const buttons = [element('button', { type: 'button', 'data-setup': a.setup, ...about }, [text('activities.setup')])];
    if (a.compare)
      buttons.push(element('button', { type: 'button', 'data-setup': a.compare, ...about }, [text('activities.compare')]));
    buttons.push(element('button', { type: 'button', class: 'activity-hear', ...about }, [text('activities.hear')]));
    list.append(element('li', { id: `activity-${a.id}` }, [
      element('h3', { id: `activity-${a.id}-title` }, [text(a.title)]),
      element('p', {}, [text(a.do)]),
      element('p', { class: 'activity-buttons' }, buttons),
      element('details', {}, [element('summary', {}, ['What to notice']), element('p', {}, [text(a.notice)])]),
    ]));
  }
  const section = element('section', { id: 'try-this', 'aria-labelledby': 'try-this-title' },
    [element('h2', { id: 'try-this-title' }, [text('activities.heading')]), element('p', {}, [text('activities.intro')]), list]);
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
  const link = element('a', { href: 'teacher.html', id: 'teacher-link' }, ['Notes for the teacher']);
  if (oneFile) {
    link.addEventListener('click', (e) => {
      e.preventDefault();
      // Its links back to the room lead nowhere from there.
      const notes = TeacherNotes.replace(/<p class="back">.*?<\/p>\n?/g, '');
      window.open(URL.createObjectURL(new Blob([notes], { type: 'text/html' })), '_blank');
    });
  }
  return link;
}
