# Writes the site's index.html as one self-contained page: each stylesheet and script named in FILES
# ("|"-separated, in SITE_DIR) and the program PROGRAM (a script with its WebAssembly inside) put in
# place of the <link> or <script> line that loads it. Run as cmake -P; every file must be linked from
# the page exactly once, and nothing else may be loaded from beside it.
foreach(var SITE_DIR FILES PROGRAM OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "one-file-page: ${var} is not set")
  endif()
endforeach()

file(READ ${SITE_DIR}/index.html page)

# Puts the text of `path` between `open` and `close` in place of `line`, which must occur once.
function(inline_file line path open close)
  string(FIND "${page}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "one-file-page: index.html has no '${line}'")
  endif()
  file(READ ${path} text)
  # The text ends the element it sits in if it holds the element's closing tag.
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "</script" script_end)
  string(FIND "${lower}" "</style" style_end)
  if(NOT script_end EQUAL -1 OR NOT style_end EQUAL -1)
    message(FATAL_ERROR "one-file-page: ${path} holds a closing </script> or </style> tag")
  endif()
  string(REPLACE "${line}" "${open}\n${text}${close}" page "${page}")
  set(page "${page}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" files "${FILES}")
foreach(name ${files})
  if(name MATCHES "\\.css$")
    inline_file("<link rel=\"stylesheet\" href=\"${name}\">" ${SITE_DIR}/${name} "<style>" "</style>")
  else()
    inline_file("<script src=\"${name}\"></script>" ${SITE_DIR}/${name} "<script>" "</script>")
  endif()
endforeach()
inline_file("<script src=\"varnotel.js\"></script>" ${PROGRAM} "<script>" "</script>")

if(page MATCHES "<script src=|<link rel=\"stylesheet\"")
  message(FATAL_ERROR "one-file-page: index.html loads a file the one-file page does not hold")
endif()
file(WRITE ${OUTPUT} "${page}")
