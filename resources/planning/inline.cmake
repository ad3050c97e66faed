# cmake -DPAGE=FILE -DSERVICE=NAME -DOUT=FILE -P inline.cmake: writes the page PAGE for the
# map service whose script is NAME.js to OUT, with each stylesheet link and each script
# loaded from a file beside it replaced by that file's text, so that the shipped page is
# one file that needs nothing but its pictures beside it.
file(READ "${PAGE}" page)
get_filename_component(dir "${PAGE}" DIRECTORY)
string(REPLACE "SERVICE.js" "${SERVICE}.js" page "${page}")
string(REGEX MATCHALL "<script src=\"[^\"]+\"></script>|<link rel=\"stylesheet\" href=\"[^\"]+\">" tags "${page}")
foreach(tag IN LISTS tags)
  string(REGEX REPLACE ".*(src|href)=\"([^\"]+)\".*" "\\2" name "${tag}")
  file(READ "${dir}/${name}" text)
  if(tag MATCHES "^<script")
    set(inlined "<script>\n${text}</script>")
  else()
    set(inlined "<style>\n${text}</style>")
  endif()
  string(REPLACE "${tag}" "${inlined}" page "${page}")
endforeach()
file(WRITE "${OUT}" "${page}")
