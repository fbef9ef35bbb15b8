# cmake -DNM=<nm> -DMODULE=<file.so> [-DEXPORTS=<name;...>] [-DALLOWED_IMPORTS=<regex;...>] [-DLEVEL=ON]
#       -P CheckLevelExports.cmake
# Fails, naming them, when the module exports any defined symbol but LevelSetup (or the names
# of EXPORTS), or lacks one of them. A level module (no EXPORTS given) also fails, naming the
# symbols and the module, when it imports anything but the C and C++ runtimes' own work (memory,
# text, formatting into buffers and standard output, arithmetic, the C++ allocation and exception
# support and the ELF start-up symbols): it reaches the game, its files and the system only
# through the script-function table. ALLOWED_IMPORTS replaces the list of allowed import patterns;
# LEVEL narrows it to what the levels built on the frame may import.
cmake_policy(SET CMP0057 NEW)
if(NOT NM)
  set(NM nm)
endif()
set(level_module OFF)
if(NOT EXPORTS)
  set(EXPORTS LevelSetup)
  set(level_module ON)
endif()
if(NOT ALLOWED_IMPORTS AND LEVEL)
  # The eighteen levels (and the frame's test module): standard output for the set-up line,
  # formatting into buffers, block copies, and nothing else of any runtime; the frame supplies
  # the rest. Allocation, libm, libstdc++ and file or system access fail.
  set(ALLOWED_IMPORTS
      "^(printf|puts|putchar|snprintf|vsnprintf|memcpy|memmove|memset|memcmp)$"
      "^(__cxa_finalize|__stack_chk_fail|__gmon_start__|_ITM_.*)$"
      "^(__asan_|__ubsan_|__sanitizer_|__lsan_).*$")
elseif(NOT ALLOWED_IMPORTS)
  set(ALLOWED_IMPORTS
      # ELF start-up, stack protection, transactional-memory hooks
      "^(__cxa_finalize|__cxa_atexit|__gmon_start__|__stack_chk_fail|_ITM_deregisterTMCloneTable|_ITM_registerTMCloneTable)$"
      # C++ runtime: allocation, exceptions, guards, type information, the standard library
      "^(_Znwm|_Znam|_ZnwmRKSt9nothrow_t|_ZnamRKSt9nothrow_t|_ZdlPv.*|_ZdaPv.*|__cxa_.*|__gxx_personality_v0|_Unwind_.*|__dynamic_cast)$"
      "^(_ZSt|_ZNSt|_ZNKSt|_ZTVN10__cxxabiv1|_ZTISt|_ZTSSt).*$"
      # C runtime: memory, text, formatting into buffers and standard output, conversions
      "^(mem(cpy|move|set|cmp|chr)|str(len|nlen|cmp|ncmp|cpy|ncpy|cat|ncat|chr|rchr|str|casecmp|ncasecmp|tol|toul|tod|tof))$"
      "^(snprintf|vsnprintf|sprintf|vsprintf|printf|vprintf|puts|putchar|sscanf|__isoc99_sscanf|__isoc23_sscanf)$"
      "^(atoi|atof|atol|abs|labs|rand|srand|qsort|bsearch|tolower|toupper|__ctype_.*)$"
      "^__(mem|str|stp)[a-z]*_chk$|^__v?s?n?printf_chk$"
      # C runtime: arithmetic
      "^(sin|cos|tan|asin|acos|atan|atan2|sqrt|pow|exp|log|log10|floor|ceil|fmod|round|lround|fabs|hypot)f?$"
      # the sanitizer runtime (the sanitizer build links every module with it)
      "^(__asan_|__ubsan_|__sanitizer_|__lsan_).*$")
endif()

# The module's dynamic symbols nm lists with the option, one a list entry.
function(module_symbols option out)
  execute_process(COMMAND ${NM} -D ${option} ${MODULE}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${MODULE}: nm failed: ${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

module_symbols(--defined-only lines)
set(extra)
set(found)
foreach(line IN LISTS lines)
  # "<address> <type> <name>"
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.+)$")
    set(name ${CMAKE_MATCH_1})
    if(name IN_LIST EXPORTS)
      list(APPEND found ${name})
    elseif(NOT name MATCHES "^_(init|fini|edata|end|_bss_start)$")
      list(APPEND extra ${name})
    endif()
  endif()
endforeach()
if(extra)
  list(JOIN extra ", " extra_text)
  # One unwrapped line first, so that the build log and the check's test can name the symbols.
  list(JOIN EXPORTS ", " exports_text)
  message(NOTICE "${MODULE} exports more than ${exports_text}: ${extra_text}")
  message(FATAL_ERROR "export check failed")
endif()
foreach(name IN LISTS EXPORTS)
  if(NOT name IN_LIST found)
    message(FATAL_ERROR "${MODULE} does not export ${name}")
  endif()
endforeach()
if(NOT level_module)
  return()
endif()

module_symbols(--undefined-only lines)
set(refused)
foreach(line IN LISTS lines)
  # "<blank> <U or w> <name>[@version]"
  if(line MATCHES "^ *[A-Za-z] ([^@ ]+)")
    set(name ${CMAKE_MATCH_1})
    set(allowed OFF)
    foreach(pattern IN LISTS ALLOWED_IMPORTS)
      if(name MATCHES "${pattern}")
        set(allowed ON)
        break()
      endif()
    endforeach()
    if(NOT allowed)
      list(APPEND refused ${name})
    endif()
  endif()
endforeach()
if(refused)
  list(JOIN refused ", " refused_text)
  message(NOTICE "${MODULE} imports what a level module may not: ${refused_text}")
  message(FATAL_ERROR "level module import check failed")
endif()
