# Stops the build when a source includes a header it may not use.
#   cmake -DSOURCE=<repo>/src -P cmake/checklayers.cmake
# Core folders stand in levels: a folder includes its own headers and those of
# folders on lower levels, never a higher or a sibling one; core/error.h may
# be included from anywhere. The core includes
# no Qt header and nothing of ui or app; ui includes nothing of app.
set(levels
  "text"
  "fs"
  "settings"
  "html editing"
  "project chm"
  "help search reports tools utility"
  "publish")

set(level 0)
foreach(folders IN LISTS levels)
  string(REPLACE " " ";" folders "${folders}")
  foreach(folder IN LISTS folders)
    set(level_of_${folder} ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

set(faults "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE} ${SOURCE}/core/*.h ${SOURCE}/core/*.cpp ${SOURCE}/ui/*.h ${SOURCE}/ui/*.cpp)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^([a-z]+)/(([a-z]+)/)?" _ "${source}")
  set(layer ${CMAKE_MATCH_1})
  set(folder ${CMAKE_MATCH_3})
  # The files at the root of core (error.h: what every layer throws) stand
  # with text, which their messages are made of.
  if(layer STREQUAL "core" AND NOT folder)
    set(folder text)
  endif()
  if(layer STREQUAL "core" AND NOT DEFINED level_of_${folder})
    list(APPEND faults "${source}: core/${folder} has no level in cmake/checklayers.cmake")
    continue()
  endif()
  file(STRINGS ${SOURCE}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" _ "${line}")
    set(header ${CMAKE_MATCH_1})
    if(header MATCHES "^app/" OR (layer STREQUAL "core" AND header MATCHES "^(ui/|Q[A-Za-z]*$|Qt[A-Za-z]*/|Qsci/)"))
      list(APPEND faults "${source}: includes ${header}")
    elseif(layer STREQUAL "core" AND header MATCHES "^core/([a-z]+)/")
      set(used ${CMAKE_MATCH_1})
      if(NOT used STREQUAL folder AND (NOT DEFINED level_of_${used} OR NOT level_of_${used} LESS level_of_${folder}))
        list(APPEND faults "${source}: core/${folder} may not include ${header}")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes across the layers:\n  ${text}")
endif()
