# Writes key_codes.js, a module of the codes of input_codes.h for the page's input.js: every scalar code, the
# table of keys without a character by their names, and the codes of Alt with a letter.
# cmake -DHEADER=.../input_codes.h -DOUTPUT=.../key_codes.js -P key_codes.cmake
file(READ ${HEADER} text)

string(REGEX MATCH "enum class NoCharKey {([^}]*)}" found "${text}")
string(REGEX REPLACE "[ \t\r\n]" "" names "${CMAKE_MATCH_1}")
string(REPLACE "," ";" names "${names}")

string(REGEX MATCH "NoCharKeyCodes\\[\\] = {([^;]*)};" found "${text}")
string(REGEX MATCHALL "{[^}]*}" rows "${CMAKE_MATCH_1}")

list(LENGTH names name_count)
list(LENGTH rows row_count)
if(name_count EQUAL 0 OR NOT name_count EQUAL row_count)
  message(FATAL_ERROR "${HEADER}: ${name_count} keys without a character but ${row_count} rows of codes")
endif()

set(table "")
math(EXPR last "${name_count} - 1")
foreach(k RANGE ${last})
  list(GET names ${k} name)
  list(GET rows ${k} row)
  string(REGEX REPLACE "[{}]" "" row "${row}")
  string(APPEND table "  ${name}: [${row}],\n")
endforeach()

string(REGEX MATCH "AltLetterCodes\\[26\\] = {([^}]*)}" found "${text}")
string(REGEX REPLACE "[ \t\r\n]+" " " letters "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "[0-9]+" letter_codes "${letters}")
list(LENGTH letter_codes letter_count)
if(NOT letter_count EQUAL 26)
  message(FATAL_ERROR "${HEADER}: ${letter_count} codes of Alt with a letter, not 26")
endif()
string(STRIP "${letters}" letters)

set(scalars "")
string(REGEX MATCHALL "inline constexpr std::uint[0-9]+_t [A-Za-z]+ = [0-9]+;" lines "${text}")
foreach(line ${lines})
  string(REGEX MATCH "([A-Za-z]+) = ([0-9]+)" found "${line}")
  string(APPEND scalars "    ${CMAKE_MATCH_1}: ${CMAKE_MATCH_2},\n")
endforeach()
if(scalars STREQUAL "")
  message(FATAL_ERROR "${HEADER}: no scalar codes found")
endif()

string(REGEX REPLACE "    ([A-Za-z]+): ([0-9]+),\n" "export const \\1 = \\2;\n" scalars "${scalars}")
file(WRITE ${OUTPUT} "// The codes every backend reports, written from input_codes.h when the site is built: edit that file.
${scalars}/// Keys without a character: plain, with Shift, with Ctrl, with Alt.
export const NoCharKeyCodes = Object.freeze({
${table}});
export const AltLetterCodes = Object.freeze([${letters}]);
")
