cmake_minimum_required(VERSION 3.25)
# The check the configure step runs on our libraries, given small graphs with and without a circle.
include(${SOURCE}/cmake/LibraryCycles.cmake)

set(failures "")
# Each case: a name, the links as "library:dep,dep" words, and the circle expected ("" for none).
set(cases
  "a line|app:cash,data cash:data data:|"
  "a diamond|app:cash,counter cash:data counter:data data:|"
  "two libraries linking each other|cash:counter,data counter:cash,data data:|cash -> counter -> cash"
  "a longer loop|app:reports reports:counter counter:cash cash:reports|reports -> counter -> cash -> reports"
  "a library linking itself|data:data|data -> data"
)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 graph)
  list(LENGTH parts n)
  set(expected "")
  if(n GREATER 2)
    list(GET parts 2 expected)
  endif()
  string(REPLACE " " ";" graph "${graph}")
  set(libraries "")
  foreach(entry IN LISTS graph)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 lib)
    list(LENGTH entry m)
    set(KV_LINKS_${lib} "")
    if(m GREATER 1)
      list(GET entry 1 deps)
      string(REPLACE "," ";" KV_LINKS_${lib} "${deps}")
    endif()
    list(APPEND libraries ${lib})
  endforeach()
  kv_find_library_cycle(found ${libraries})
  if(NOT found STREQUAL expected)
    list(APPEND failures "${name}: found \"${found}\", expected \"${expected}\"")
  endif()
  foreach(lib IN LISTS libraries)
    unset(KV_LINKS_${lib})
  endforeach()
endforeach()

if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
