# The layers, enforced by the build. Each library says which folder it is and which folders
# it builds on; it then compiles against an include root that holds only those folders (its
# own and, transitively, its DEPENDS'), so an include of a folder above it does not compile.
# The same lists are written to ${QUIETWICK_LAYER_TABLE}, which scripts/CheckLayers.cmake
# reads to check every include textually (relative includes and system headers too).
#
#   quietwick_layer(TARGET... FOLDER Systems DEPENDS Core Narrative Engine/Platform
#                   SYSTEM "nlohmann/" [ROOT <dir of bare-name includes>])
#
# FOLDER is the folder under src/ (or a folder of the tree, e.g. "tools"); DEPENDS are
# folders registered before; SYSTEM lists the starts of the non-standard headers the folder
# may include with angle brackets (the C++ and C standard headers are allowed everywhere).
set(QUIETWICK_LAYER_TABLE "${CMAKE_BINARY_DIR}/layers.txt" CACHE INTERNAL "")
set(QUIETWICK_INCLUDE_ROOTS "${CMAKE_BINARY_DIR}/include-roots" CACHE INTERNAL "")
file(WRITE "${QUIETWICK_LAYER_TABLE}" "")

# Declares a folder's rule without a target: for the folders only some platforms build (the
# desktop and browser backends, app/, tools/), whose rule each platform's table must still
# hold. Their Layer.cmake calls this; their CMakeLists.txt then applies it to the targets.
function(quietwick_layer_rule folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SYSTEM" ${ARGN})
  get_property(declared GLOBAL PROPERTY "QUIETWICK_LAYER_CLOSURE_${folder}" SET)
  if(declared)
    message(FATAL_ERROR "the layer ${folder} is declared twice")
  endif()
  # Everything this folder may see: itself and what its DEPENDS may see.
  set(closure "${folder}")
  foreach(dependency IN LISTS ARG_DEPENDS)
    get_property(known GLOBAL PROPERTY "QUIETWICK_LAYER_CLOSURE_${dependency}" SET)
    if(NOT known)
      message(FATAL_ERROR "the layer ${folder} builds on ${dependency}, which is not a layer declared before it")
    endif()
    get_property(dependency_closure GLOBAL PROPERTY "QUIETWICK_LAYER_CLOSURE_${dependency}")
    list(APPEND closure ${dependency_closure})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  list(SORT closure)
  set_property(GLOBAL PROPERTY "QUIETWICK_LAYER_CLOSURE_${folder}" "${closure}")
  string(JOIN "," depends ${closure})
  string(JOIN "," system ${ARG_SYSTEM})
  file(APPEND "${QUIETWICK_LAYER_TABLE}" "${folder}|${depends}|${system}\n")
endfunction()

# Makes the targets a layer: declares FOLDER's rule (unless its Layer.cmake did) and gives
# each target the include root of what the folder may see.
function(quietwick_layer)
  cmake_parse_arguments(ARG "" "FOLDER;ROOT" "DEPENDS;SYSTEM" ${ARGN})
  set(targets ${ARG_UNPARSED_ARGUMENTS})
  if(NOT ARG_FOLDER OR NOT targets)
    message(FATAL_ERROR "usage: quietwick_layer(TARGET... FOLDER folder [DEPENDS folder...] [SYSTEM header...] [ROOT dir])")
  endif()
  get_property(declared GLOBAL PROPERTY "QUIETWICK_LAYER_CLOSURE_${ARG_FOLDER}" SET)
  if(NOT declared OR ARG_DEPENDS OR ARG_SYSTEM)
    quietwick_layer_rule(${ARG_FOLDER} DEPENDS ${ARG_DEPENDS} SYSTEM ${ARG_SYSTEM})
  endif()
  get_property(closure GLOBAL PROPERTY "QUIETWICK_LAYER_CLOSURE_${ARG_FOLDER}")

  # The include root: one link per visible folder, at its path under src/.
  string(REPLACE "/" "_" root_name "${ARG_FOLDER}")
  set(root "${QUIETWICK_INCLUDE_ROOTS}/${root_name}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}")
  foreach(folder IN LISTS closure)
    set(source "${PROJECT_SOURCE_DIR}/src/${folder}")
    if(NOT IS_DIRECTORY "${source}")
      continue() # a folder outside src/ (tools, app) is reached through its ROOT
    endif()
    get_filename_component(parent "${root}/${folder}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${source}" "${root}/${folder}" SYMBOLIC)
  endforeach()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_include_directories(${target} PRIVATE "${root}")
    endif()
    if(ARG_ROOT)
      target_include_directories(${target} PUBLIC "${ARG_ROOT}")
    endif()
  endforeach()
endfunction()

# What the tests, benchmarks and fuzzers compile against: the whole tree (they reach into
# every layer to test it).
add_library(QuietwickWholeTree INTERFACE)
target_include_directories(QuietwickWholeTree INTERFACE "${PROJECT_SOURCE_DIR}/src")
