# The game's sound, rendered from its sources in assets/sound: synth.py's recipes (ambience
# beds, their rain and anomaly layers, effects and interface sounds) and score.py's pieces
# (MIDI rendered by fluidsynth with the General MIDI soundfont). One command per clip, so
# clips render in parallel and only a changed source renders again; every clip lands as
# Ogg Vorbis in Sound/<kind>/<id>.ogg, normalised to the loudness its recipe names.

option(QUIETWICK_BUILD_SOUND "Render the ambience, score and effects" ON)
if(NOT QUIETWICK_BUILD_SOUND)
  return()
endif()

set(sound_source "${CMAKE_CURRENT_SOURCE_DIR}/sound")
set(synth "${sound_source}/synth.py")
set(score "${sound_source}/score.py")
set(sound_out "${QUIETWICK_ASSETS_OUT}/Sound")
# Debian's interpreter, with Debian's numpy and mido, whatever python3 a shell puts first.
find_program(QUIETWICK_SOUND_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(QUIETWICK_FLUIDSYNTH fluidsynth)
find_program(QUIETWICK_SOUND_OGGENC oggenc)
find_program(QUIETWICK_SOUND_OGGDEC oggdec)
set(QUIETWICK_SOUNDFONT "/usr/share/sounds/sf2/FluidR3_GM.sf2" CACHE FILEPATH "General MIDI soundfont for the score")
foreach(tool QUIETWICK_SOUND_PYTHON QUIETWICK_FLUIDSYNTH QUIETWICK_SOUND_OGGENC QUIETWICK_SOUND_OGGDEC)
  if(NOT ${tool})
    message(FATAL_ERROR "${tool} not found (packages python3-numpy, python3-mido, fluidsynth, vorbis-tools); run scripts/setup.sh or configure with -DQUIETWICK_BUILD_SOUND=OFF")
  endif()
endforeach()
if(NOT EXISTS "${QUIETWICK_SOUNDFONT}")
  message(FATAL_ERROR "${QUIETWICK_SOUNDFONT} is missing (package fluid-soundfont-gm); run scripts/setup.sh")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${synth}" "${score}")

# Every clip with its loudness target, for the loudness test: "FILE LUFS" a line.
set(loudness_table "")
set(sound_outputs "")

function(quietwick_list_clips script kind out)
  execute_process(COMMAND "${QUIETWICK_SOUND_PYTHON}" "${script}" list ${kind}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE failed ERROR_VARIABLE error)
  if(failed)
    message(FATAL_ERROR "${script} list ${kind}: ${error}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  list(FILTER lines EXCLUDE REGEX "^$")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

foreach(kind ambience layer effect)
  quietwick_list_clips("${synth}" ${kind} clips)
  foreach(line IN LISTS clips)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 id)
    list(GET fields 1 lufs)
    set(folder "${kind}")
    if(kind STREQUAL "layer")
      set(folder ambience)
    elseif(kind STREQUAL "effect")
      set(folder effects)
    endif()
    set(ogg "${sound_out}/${folder}/${id}.ogg")
    add_custom_command(
      OUTPUT "${ogg}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${sound_out}/${folder}"
      COMMAND "${QUIETWICK_SOUND_PYTHON}" "${synth}" render ${kind} ${id} "${ogg}"
      DEPENDS "${synth}"
      COMMENT "Synthesising ${kind} ${id}"
      VERBATIM)
    list(APPEND sound_outputs "${ogg}")
    string(APPEND loudness_table "${folder}/${id}.ogg ${lufs}\n")
  endforeach()
endforeach()

quietwick_list_clips("${score}" "" pieces)
foreach(line IN LISTS pieces)
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 0 id)
  list(GET fields 1 lufs)
  list(GET fields 2 mode)
  list(GET fields 3 length)
  set(mid "${sound_out}/.${id}.mid")
  set(raw "${sound_out}/.${id}.raw.wav")
  set(ogg "${sound_out}/music/${id}.ogg")
  add_custom_command(
    OUTPUT "${ogg}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${sound_out}/music"
    COMMAND "${QUIETWICK_SOUND_PYTHON}" "${score}" midi ${id} "${mid}"
    COMMAND "${QUIETWICK_FLUIDSYNTH}" -q -n -i -F "${raw}" -T wav -O s16 -r 22050 -g 0.6 "${QUIETWICK_SOUNDFONT}" "${mid}"
    COMMAND "${QUIETWICK_SOUND_PYTHON}" "${synth}" master "${raw}" "${ogg}" ${lufs} ${mode} ${length}
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${mid}" "${raw}"
    DEPENDS "${score}" "${synth}"
    COMMENT "Rendering the score: ${id}"
    VERBATIM)
  list(APPEND sound_outputs "${ogg}")
  string(APPEND loudness_table "music/${id}.ogg ${lufs}\n")
endforeach()

file(WRITE "${sound_out}/loudness.txt" "${loudness_table}")
add_custom_target(quietwick_sound ALL DEPENDS ${sound_outputs})
set(QUIETWICK_SOUND_DIR "${sound_out}" CACHE INTERNAL "Where the rendered sound lands")
