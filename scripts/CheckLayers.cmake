# Checks every include of the tree against the layer table the build writes (one line a
# folder: "FOLDER|FOLDERS IT MAY INCLUDE|SYSTEM HEADERS IT MAY INCLUDE", see
# cmake/QuietwickLayers.cmake). Run as
#   cmake -DROOT=<source tree> -DRULES=<build>/layers.txt -P scripts/CheckLayers.cmake
# Denied unless the table allows it:
#   - a file under src/, tools/, app/ or studio/engine/ in no folder of the table;
#   - a quoted include of a folder the file's folder does not build on, or of no folder (a file
#     outside src/ names its own tree's headers from that tree: tools/ for "Lint/StoryLint.h");
#   - a relative include ("../x.h", "./x.h"), and a bare name ("x.h") that is not beside the file;
#   - an angle include that is neither a standard C or C++ header nor one the folder declared
#     (project headers included with angle brackets among them).
# The build enforces the same lists through each library's include root; this check also
# catches what a compiler would let through (relative paths, system headers).
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT RULES)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -DRULES=<layers.txt> -P CheckLayers.cmake")
endif()

# The standard headers, allowed everywhere.
set(standard_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp
  csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
  execution expected filesystem format forward_list fstream functional future initializer_list iomanip
  ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource mutex new
  numbers numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span sstream stack stdexcept stop_token streambuf string string_view
  syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set
  utility valarray variant vector version)

file(STRINGS "${RULES}" table)
set(folders "")
foreach(line IN LISTS table)
  string(REPLACE "|" ";" parts "${line}|")
  list(GET parts 0 name)
  list(GET parts 1 allowed)
  list(GET parts 2 system)
  string(REPLACE "," ";" allowed "${allowed}")
  string(REPLACE "," ";" system "${system}")
  # A folder's further lines add to its lists.
  if(NOT name IN_LIST folders)
    list(APPEND folders "${name}")
  endif()
  list(APPEND "allowed_${name}" ${allowed})
  list(APPEND "system_${name}" ${system})
endforeach()

file(GLOB_RECURSE sources RELATIVE "${ROOT}"
  "${ROOT}/src/*.h" "${ROOT}/src/*.cpp" "${ROOT}/tools/*.h" "${ROOT}/tools/*.cpp"
  "${ROOT}/app/*.h" "${ROOT}/app/*.cpp" "${ROOT}/studio/engine/*.h" "${ROOT}/studio/engine/*.cpp")
list(SORT sources)

# The folder of the table a path belongs to (the longest that holds it), or "".
function(folder_of path out)
  set(best "")
  set(best_length 0)
  string(LENGTH "${path}" path_length)
  foreach(name IN LISTS folders)
    string(LENGTH "${name}" length)
    if(length GREATER best_length AND NOT length GREATER path_length)
      string(SUBSTRING "${path}/" 0 ${length} head)
      string(SUBSTRING "${path}/" ${length} 1 next)
      if(head STREQUAL name AND next STREQUAL "/")
        set(best "${name}")
        set(best_length ${length})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(violations 0)
macro(deny text)
  message("${text}")
  math(EXPR violations "${violations} + 1")
endmacro()

foreach(file IN LISTS sources)
  string(REGEX REPLACE "^src/" "" logical "${file}")
  folder_of("${logical}" folder)
  if(folder STREQUAL "")
    deny("${file}: in no layer (give its folder a quietwick_layer in its CMakeLists.txt)")
    continue()
  endif()
  set(allowed "${allowed_${folder}}")
  set(system "${system_${folder}}")
  get_filename_component(directory "${ROOT}/${file}" DIRECTORY)
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]" _ "${line}")
    set(bracket "${CMAKE_MATCH_1}")
    set(included "${CMAKE_MATCH_2}")
    if(bracket STREQUAL "<")
      if(included IN_LIST standard_headers)
        continue()
      endif()
      folder_of("${included}" target)
      if(NOT target STREQUAL "")
        deny("${file}: includes <${included}>, a project header in angle brackets (quote it)")
        continue()
      endif()
      set(declared FALSE)
      foreach(prefix IN LISTS system)
        string(LENGTH "${prefix}" length)
        string(SUBSTRING "${included}" 0 ${length} head)
        if(head STREQUAL prefix)
          set(declared TRUE)
        endif()
      endforeach()
      if(NOT declared)
        deny("${file}: includes <${included}>, a system header ${folder} has not declared")
      endif()
    elseif(included MATCHES "(^|/)\\.\\.?/")
      deny("${file}: includes \"${included}\", a relative path (name it from its folder)")
    elseif(NOT included MATCHES "/")
      if(NOT EXISTS "${directory}/${included}")
        deny("${file}: includes \"${included}\", which is not beside it")
      endif()
    else()
      # Outside src/ a tree is its own include root (tools/ for the story tools), so a
      # header there is named from it ("Explorer/StoryModel.h"); anything else from src/.
      string(REGEX MATCH "^[^/]+" tree "${file}")
      if(NOT tree STREQUAL "src" AND EXISTS "${ROOT}/${tree}/${included}")
        set(included "${tree}/${included}")
      elseif(tree STREQUAL "studio" AND EXISTS "${ROOT}/tools/${included}")
        # The studio's engine builds on the story tools and names their headers as they do.
        set(included "tools/${included}")
      endif()
      folder_of("${included}" target)
      if(target STREQUAL "")
        deny("${file}: includes ${included}, which is in no layer")
      elseif(NOT target IN_LIST allowed)
        deny("${file}: includes ${included}, above ${folder}")
      endif()
    endif()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) break the layers")
endif()
list(LENGTH sources count)
message("layers: ${count} files, every include allowed by the layer table")
