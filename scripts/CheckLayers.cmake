# Fails when a folder includes one that sits above it. Run as
#   cmake -DROOT=<source tree> -P scripts/CheckLayers.cmake
# The game layers go Base, Core, Narrative, Systems, Launch, UI, then app/ and tools/; the
# platform layer (src/Engine) sits beside them on Base, its folders in the order below, with
# the backends at the edge. Quoted includes are checked against the folder table; angle
# includes of SDL, fontconfig and emscripten are allowed in backends and app/ only.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P CheckLayers.cmake")
endif()

set(portable_engine
  "Engine/Platform,Engine/Log,Engine/Graphics,Engine/Audio,Engine/Text,Engine/Assets,Engine/Scene,"
  "Engine/Widgets,Engine/Input,Engine/Render,Engine/Host,Engine/Storage")
string(JOIN "" portable_engine ${portable_engine})

# Each folder and what it may include (besides itself), comma-separated.
set(rules
  "Base|"
  "Core|Base"
  "Narrative|Base,Core"
  "Systems|Base,Core,Narrative,Engine/Platform,Engine/Storage"
  "Launch|Base,Core,Narrative,Systems,${portable_engine}"
  "UI|Base,Core,Narrative,Systems,Launch,${portable_engine}"
  "Engine/Platform|"
  "Engine/Log|Base,Engine/Platform"
  "Engine/Graphics|Base,Engine/Platform"
  "Engine/Audio|Base,Engine/Platform"
  "Engine/Text|Base,Engine/Platform,Engine/Log,Engine/Graphics"
  "Engine/Assets|Base,Engine/Platform,Engine/Log,Engine/Graphics,Engine/Audio"
  "Engine/Scene|Base,Engine/Platform,Engine/Log,Engine/Graphics,Engine/Audio,Engine/Text,Engine/Assets"
  "Engine/Widgets|Base,Engine/Platform,Engine/Log,Engine/Graphics,Engine/Text,Engine/Assets,Engine/Scene"
  "Engine/Input|Base,Engine/Platform,Engine/Log,Engine/Graphics,Engine/Scene,Engine/Widgets"
  "Engine/Render|Base,Engine/Platform,Engine/Log,Engine/Graphics,Engine/Text,Engine/Scene,Engine/Widgets"
  "Engine/Host|Base,Engine/Platform,Engine/Log,Engine/Graphics,Engine/Audio,Engine/Scene,Engine/Widgets,Engine/Input,Engine/Render,Engine/Storage"
  "Engine/Storage|Base,Engine/Platform"
  "Engine/Backends|Base,${portable_engine}"
  "tools|Base,Core,Narrative,Systems,Engine/Platform,Engine/Storage,Engine/Backends/Posix"
  "app|*")

# Known upward includes still being removed. Each entry is "FILE|INCLUDE"; keep this empty.
set(pending_exceptions)

# The whole platforms at the edge (the test backend, the desktop) are built from the system
# pieces beside them; no backend includes a platform, and the pieces include no backend.
set(platform_backends "Engine/Backends/Headless;Engine/Backends/Sdl;Engine/Backends/Web")
set(backend_pieces "Engine/Backends/Posix;Engine/Backends/Fontconfig")

set(system_only_in_backends "SDL|SDL2/|fontconfig/|emscripten")

file(GLOB_RECURSE sources RELATIVE "${ROOT}"
  "${ROOT}/src/*.h" "${ROOT}/src/*.cpp" "${ROOT}/tools/*.h" "${ROOT}/tools/*.cpp"
  "${ROOT}/app/*.h" "${ROOT}/app/*.cpp")
list(SORT sources)

# The folder a file or an include path belongs to: the longest rule name it starts with.
function(folder_of path out)
  set(best "")
  foreach(rule IN LISTS rules)
    string(REPLACE "|" ";" parts "${rule}")
    list(GET parts 0 name)
    string(LENGTH "${name}" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    string(LENGTH "${best}" best_length)
    if(head STREQUAL name AND length GREATER best_length)
      string(SUBSTRING "${path}/" ${length} 1 next)
      if(next STREQUAL "/")
        set(best "${name}")
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

function(allowed_of folder out)
  foreach(rule IN LISTS rules)
    string(FIND "${rule}" "|" bar)
    string(SUBSTRING "${rule}" 0 ${bar} name)
    if(name STREQUAL folder)
      math(EXPR start "${bar} + 1")
      string(SUBSTRING "${rule}" ${start} -1 allowed)
      string(REPLACE "," ";" allowed "${allowed}")
      set(${out} "${allowed}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(violations 0)
foreach(file IN LISTS sources)
  string(REGEX REPLACE "^src/" "" logical "${file}")
  folder_of("${logical}" folder)
  if(folder STREQUAL "")
    continue()
  endif()
  allowed_of("${folder}" allowed)
  set(anything FALSE)
  if(allowed STREQUAL "*")
    set(anything TRUE)
  endif()
  # A backend may include its own folder, and a platform the pieces, never another backend.
  if(folder STREQUAL "Engine/Backends")
    string(REGEX MATCH "^Engine/Backends/[^/]+" own "${logical}")
    list(APPEND allowed "${own}")
    if(own IN_LIST platform_backends)
      list(APPEND allowed ${backend_pieces})
    endif()
  else()
    list(APPEND allowed "${folder}")
  endif()
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" _ "${line}")
    set(included "${CMAKE_MATCH_1}")
    string(FIND "${line}" "<" angle)
    string(FIND "${line}" "\"" quote)
    set(bad FALSE)
    if(angle GREATER -1 AND (quote EQUAL -1 OR angle LESS quote))
      if(included MATCHES "^(${system_only_in_backends})" AND NOT folder MATCHES "^(Engine/Backends|app)$")
        set(bad TRUE)
      endif()
    elseif(NOT anything)
      folder_of("${included}" target)
      if(NOT target STREQUAL "")
        set(ok FALSE)
        foreach(prefix IN LISTS allowed)
          if(included MATCHES "^${prefix}/" OR target STREQUAL prefix)
            set(ok TRUE)
          endif()
        endforeach()
        if(NOT ok)
          set(bad TRUE)
        endif()
      endif()
    endif()
    if(bad AND NOT "${file}|${included}" IN_LIST pending_exceptions)
      message("${file}: includes ${included}, above ${folder}")
      math(EXPR violations "${violations} + 1")
    endif()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) point up the layers")
endif()
list(LENGTH sources count)
message("layers: ${count} files, no include points up")
