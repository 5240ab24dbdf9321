# Renders one placeholder voice clip per node of a night file, named after the
# node id, so the typewriter paces itself on real audio until recorded lines
# exist. espeak-ng speaks each line to a scratch WAV, oggenc packs it as Ogg
# Vorbis (a tenth of the size; the game reads both). Run in script mode:
#   cmake -DESPEAK=... -DOGGENC=... -DNIGHT_FILE=... -DOUT_DIR=... -DSTAMP=... -P GenerateVoices.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var ESPEAK OGGENC NIGHT_FILE OUT_DIR STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "GenerateVoices: ${var} is not set")
  endif()
endforeach()

# Speaker names of the cast, each with an espeak-ng variant, pitch and speed, so
# that every voice stays recognisable even as a synthetic stand-in. The ending
# captions share one voice; anyone unlisted reads as the narrator. The speeds
# (espeak-ng's words per minute) put the cast at about 4.5 to 5 characters of
# text a second (about 4 spoken syllables), a natural Mandarin pace; the slow
# and fast voices keep their distance from the narrator.
set(_speakers
  "夜班记录|m3|42|205"
  "林晴|f5|70|215" "红色雨衣女孩|f5|70|215"
  "陈默|m2|28|195" "深色大衣男人|m2|28|195"
  "周鹤|m4|40|205" "戴灰帽的快递员|m4|40|205"
  "店长|m7|34|200" "店内电话|m7|34|200"
  "外卖员|m5|55|230"
  "最后一班客人|f2|38|190"
  "监控录像|m6|30|195"
  "电话录音|m8|36|205"
  "备用电话|f1|62|220"
  "储物柜显示屏|f3|75|225"
  "柜门后的声音|whisperf|45|185"
  "旧收音机|f4|48|195")

function(voice_for speaker out_variant out_pitch out_speed)
  string(STRIP "${speaker}" speaker)
  set(variant m3)
  set(pitch 42)
  set(speed 205)
  if(speaker MATCHES "^(结局：|隐藏结局：)")
    set(variant m1)
    set(pitch 45)
    set(speed 195)
  else()
    foreach(entry IN LISTS _speakers)
      string(REPLACE "|" ";" fields "${entry}")
      list(GET fields 0 name)
      if(name STREQUAL speaker)
        list(GET fields 1 variant)
        list(GET fields 2 pitch)
        list(GET fields 3 speed)
        break()
      endif()
    endforeach()
  endif()
  set(${out_variant} ${variant} PARENT_SCOPE)
  set(${out_pitch} ${pitch} PARENT_SCOPE)
  set(${out_speed} ${speed} PARENT_SCOPE)
endfunction()

file(READ "${NIGHT_FILE}" json)
string(JSON node_count ERROR_VARIABLE json_error LENGTH "${json}" nodes)
if(json_error)
  message(FATAL_ERROR "GenerateVoices: ${NIGHT_FILE}: ${json_error}")
endif()

file(MAKE_DIRECTORY "${OUT_DIR}")
get_filename_component(night_name "${NIGHT_FILE}" NAME_WE)
set(text_file "${OUT_DIR}/.${night_name}.txt")
set(scratch_wav "${OUT_DIR}/.${night_name}.wav")
set(written "")

if(node_count GREATER 0)
  math(EXPR last "${node_count} - 1")
  foreach(i RANGE ${last})
    string(JSON node_id ERROR_VARIABLE missing GET "${json}" nodes ${i} id)
    if(missing OR node_id STREQUAL "")
      continue()
    endif()
    # Node ids become file names; anything that could leave the output
    # directory is refused rather than written somewhere else.
    if(NOT node_id MATCHES "^[A-Za-z0-9_.-]+$" OR node_id MATCHES "^\\.")
      message(FATAL_ERROR "GenerateVoices: node id unusable as a file name: ${node_id}")
    endif()
    string(JSON speaker ERROR_VARIABLE missing GET "${json}" nodes ${i} speaker)
    if(missing)
      set(speaker "")
    endif()
    string(JSON text ERROR_VARIABLE missing GET "${json}" nodes ${i} text)
    if(missing OR text STREQUAL "")
      # An ending caption still deserves a voice when its text is empty.
      set(text "${speaker}")
    endif()
    voice_for("${speaker}" variant pitch speed)
    file(WRITE "${text_file}" "${text}")
    execute_process(
      COMMAND "${ESPEAK}" -v "cmn-latn-pinyin+${variant}" -p ${pitch} -s ${speed} -b 1 -f "${text_file}" -w "${scratch_wav}"
      RESULT_VARIABLE rc
      ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "GenerateVoices: espeak-ng failed for ${node_id}: ${err}")
    endif()
    # Quality 0 (about 45 kbit/s for this mono 22 kHz speech) is plenty for a stand-in.
    execute_process(
      COMMAND "${OGGENC}" --quiet --quality 0 --output "${OUT_DIR}/${node_id}.ogg" "${scratch_wav}"
      RESULT_VARIABLE rc
      ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "GenerateVoices: oggenc failed for ${node_id}: ${err}")
    endif()
    list(APPEND written "${node_id}.ogg")
  endforeach()
endif()
file(REMOVE "${text_file}" "${scratch_wav}")

# Drop clips of nodes that this night no longer has, so renamed nodes leave no
# stale voice behind (nor a WAV that an older build wrote, which the game would
# find first). Each night owns the files carrying its stamp list.
set(list_file "${OUT_DIR}/.${night_name}.clips")
if(EXISTS "${list_file}")
  file(STRINGS "${list_file}" previous)
  foreach(old IN LISTS previous)
    if(NOT old IN_LIST written)
      file(REMOVE "${OUT_DIR}/${old}")
    endif()
  endforeach()
endif()
string(REPLACE ";" "\n" listing "${written}")
file(WRITE "${list_file}" "${listing}\n")
file(TOUCH "${STAMP}")
