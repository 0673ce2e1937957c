# Writes lesson_data.js, a module of the lesson's data for the page: the activities and the glossary
# (JSON, which is already a JavaScript expression) and the teacher's notes as text, for the one-file
# page, which has no teacher.html beside it to open.
# cmake -DACTIVITIES=... -DGLOSSARY=... -DTEACHER=... -DOUTPUT=.../lesson_data.js -P lesson_data.cmake
file(READ ${ACTIVITIES} activities)
file(READ ${GLOSSARY} glossary)
file(READ ${TEACHER} teacher)
foreach(json activities glossary)
  string(JSON ignored ERROR_VARIABLE problem TYPE "${${json}}")
  if(problem)
    message(FATAL_ERROR "${json}: ${problem}")
  endif()
endforeach()
# The notes' own script, which puts them into their link's language, has nothing to load beside the
# one-file page: lesson_words.js writes them in the page's language there.
string(REGEX REPLACE "<script[^>]*></script>\n?" "" teacher "${teacher}")
# A template literal: backslashes, backticks and ${ kept as they are, and no "</" that would end the
# <script> the one-file page puts this module in.
string(REPLACE "\\" "\\\\" teacher "${teacher}")
string(REPLACE "`" "\\`" teacher "${teacher}")
string(REPLACE "\${" "\\\${" teacher "${teacher}")
string(REPLACE "</" "<\\/" teacher "${teacher}")
string(REPLACE "<!--" "<\\!--" teacher "${teacher}")
string(STRIP "${activities}" activities)
string(STRIP "${glossary}" glossary)
file(WRITE ${OUTPUT} "// The lesson's data, written from activities.json, glossary.json and teacher.html when the site is built: edit those.
/// The activities: each one's set-up, claims and the keys of its words in the language catalogs.
export const Activities = ${activities};
/// The glossary's entries, each a key: glossary.KEY.term and .definition in the catalogs.
export const Glossary = ${glossary};
/// The notes for the teacher, the whole of teacher.html as built in English, each block naming its key.
export const TeacherNotes = `${teacher}`;
")
