# ostwick_level_module(<target> SOURCES <files...> [OUTPUT_DIRECTORY <dir>] [OUTPUT_NAME <name>]
#                      [NO_EXPORT_CHECK])
#
# Builds a level module: a shared library that sees only the contract header, keeps every symbol
# but LevelSetup hidden, and has no unique symbols (-fno-gnu-unique), so that unloading really
# unloads it and each load starts from fresh static data. After each build, nm checks that the
# module exports nothing but LevelSetup and imports nothing but the C and C++ runtimes' own work
# (cmake/CheckLevelExports.cmake) and fails the build otherwise, naming the symbol.
set(OSTWICK_LEVEL_EXPORT_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckLevelExports.cmake)

function(ostwick_level_module target)
  cmake_parse_arguments(ARG "NO_EXPORT_CHECK" "OUTPUT_DIRECTORY;OUTPUT_NAME" "SOURCES;DEFINITIONS" ${ARGN})
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${OSTWICK_LEVEL_DIR})
  endif()
  if(NOT ARG_OUTPUT_NAME)
    set(ARG_OUTPUT_NAME ${target})
  endif()
  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${ARG_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    UNITY_BUILD OFF)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
  target_compile_options(${target} PRIVATE -fno-gnu-unique)
  ostwick_warnings(${target})
  if(NOT ARG_NO_EXPORT_CHECK)
    find_program(OSTWICK_NM nm REQUIRED)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DNM=${OSTWICK_NM} -DMODULE=$<TARGET_FILE:${target}>
              -P ${OSTWICK_LEVEL_EXPORT_CHECK}
      VERBATIM)
  endif()
endfunction()
