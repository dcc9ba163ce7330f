# The interface is built in layers (core, kit, visuals, screens, shell, app), each one library that
# links only the layers below it. Linking alone would let a header of a higher layer be included,
# so every library's files are checked before it builds: an include of a folder the library may not
# use stops the build.
set(ZERBOSTAN_LAYER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CheckLayer.cmake)

# zerbostan_check_layer(<target> MAY_USE <folder under src> ...)
# Includes are written from src ("ui/kit/UiButton.h"); one without a folder names a file beside
# the one that includes it, and system headers (<...>) are not checked.
function(zerbostan_check_layer target)
  cmake_parse_arguments(ARG "" "" "MAY_USE" ${ARGN})
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(files)
  foreach(source ${sources})
    if(source MATCHES "\\.(h|cpp)$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE file)
      list(APPEND files ${file})
    endif()
  endforeach()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layer-checked)
  string(REPLACE ";" "," allowed "${ARG_MAY_USE}")
  string(REPLACE ";" "," file_list "${files}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DTARGET=${target} -DMAY_USE=${allowed} -DFILES=${file_list} -DSTAMP=${stamp}
      -P ${ZERBOSTAN_LAYER_SCRIPT}
    DEPENDS ${files} ${ZERBOSTAN_LAYER_SCRIPT}
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_layer DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layer)
endfunction()
