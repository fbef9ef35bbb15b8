# ostwick_level_module(<target> SOURCES <files...> [OUTPUT_DIRECTORY <dir>] [OUTPUT_NAME <name>]
#                      [NO_EXPORT_CHECK] [LEVEL [NO_INCLUDE_CHECK]])
#
# Builds a level module: a shared library that sees only the contract header, keeps every symbol
# but LevelSetup hidden, and has no unique symbols (-fno-gnu-unique), so that unloading really
# unloads it and each load starts from fresh static data. After each build, nm checks that the
# module exports nothing but LevelSetup and imports nothing but the C and C++ runtimes' own work
# (cmake/CheckLevelExports.cmake) and fails the build otherwise, naming the symbol.
#
# LEVEL marks one of the levels built on the shared frame (levels/frame, the object library
# ostwick_level_frame compiled once as position-independent code and linked into each): plain
# procedural code compiled without exceptions, type information or thread-safe statics, so that
# nothing of the C++ runtime is pulled in; the import check is narrowed to the few C functions the
# frame allows, and before linking every include line of the module's sources is checked
# (cmake/CheckLevelIncludes.cmake). Its test variants opt out of a check on purpose.
set(OSTWICK_LEVEL_EXPORT_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckLevelExports.cmake)
set(OSTWICK_LEVEL_INCLUDE_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckLevelIncludes.cmake)
set(OSTWICK_LEVEL_OPTIONS -fno-exceptions -fno-rtti -fno-threadsafe-statics)

function(ostwick_level_module target)
  cmake_parse_arguments(ARG "NO_EXPORT_CHECK;LEVEL;NO_INCLUDE_CHECK" "OUTPUT_DIRECTORY;OUTPUT_NAME" "SOURCES;DEFINITIONS" ${ARGN})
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
  set(level_flag)
  if(ARG_LEVEL)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:ostwick_level_frame>)
    target_compile_options(${target} PRIVATE ${OSTWICK_LEVEL_OPTIONS})
    ostwick_sanitized(${target})
    set(level_flag -DLEVEL=ON)
    if(NOT ARG_NO_INCLUDE_CHECK)
      set(sources)
      foreach(source IN LISTS ARG_SOURCES)
        get_filename_component(source ${source} ABSOLUTE)
        list(APPEND sources ${source})
      endforeach()
      list(JOIN sources "|" sources)
      add_custom_command(TARGET ${target} PRE_LINK
        COMMAND ${CMAKE_COMMAND} -DSOURCES=${sources} -DROOT=${CMAKE_SOURCE_DIR} -DMODULE=${target}
                -P ${OSTWICK_LEVEL_INCLUDE_CHECK}
        VERBATIM)
    endif()
  endif()
  if(NOT ARG_NO_EXPORT_CHECK)
    find_program(OSTWICK_NM nm REQUIRED)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DNM=${OSTWICK_NM} -DMODULE=$<TARGET_FILE:${target}> ${level_flag}
              -P ${OSTWICK_LEVEL_EXPORT_CHECK}
      VERBATIM)
  endif()
endfunction()

# The frame every level links, compiled once per tree.
function(ostwick_level_frame)
  file(GLOB frame_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/levels/frame/*.cpp)
  add_library(ostwick_level_frame OBJECT ${frame_sources})
  set_target_properties(ostwick_level_frame PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    UNITY_BUILD OFF)
  target_include_directories(ostwick_level_frame PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(ostwick_level_frame PRIVATE -fno-gnu-unique ${OSTWICK_LEVEL_OPTIONS})
  ostwick_warnings(ostwick_level_frame)
  ostwick_sanitized(ostwick_level_frame)
endfunction()
