// The page's one entry: starts the program on the room's canvas, then the parts around it, in the
// order each needs the one before. Every module states what it uses; only this one starts them.
import { startPage, whenReady, counters } from './page.js';
import { startMarkers } from './markers.js';
import { startControls, followWidth } from './controls.js';
import { startLesson, lessonWidth, state as lessonState } from './lesson.js';
import * as points from './points.js';
import * as program from './program.js';
import { startLanguages } from './languages.js';
import { listenState, echoesNode } from './listen.js';

// ?lesson=off leaves the page without the panels, for comparing the frame rate.
const withLesson = new URLSearchParams(location.search).get('lesson') !== 'off';

// What the tests and the benchmark read; nothing of the page depends on it.
window.varnotel = {
  counters,
  framesShown: program.framesShown,
  displayWakeUps: program.displayWakeUps,
  clockTimes: program.clockTimes,
  isReady: program.isReady,
  setPaused: program.setPaused,
  isPaused: program.isPaused,
  points,
  lesson: withLesson ? lessonState : null,
  listen: listenState,
  echoesNode,
};

// The language first, so that every part is written in it from the start: its words are fetched
// while the program starts, and the parts around the room wait for both.
const languageChosen = startLanguages(document.querySelector('header') || document.body);
startPage();
whenReady(() => languageChosen.then(() => {
  // The live line and the lesson describe the walk of the frame shown last.
  program.watchWalk();
  startMarkers();
  startControls();
  if (withLesson) {
    startLesson();
    followWidth(lessonWidth);
  }
}));
