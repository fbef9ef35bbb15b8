# Build-time levers: batched ("unity") compilation and lighter flags for test code. Both are
# by scripts/ci-time.sh; docs/DESIGN.md records the figures and why these sizes were chosen.

# Compiles a target's sources in batches of `size` files, one translation unit a batch: the
# standard and project headers are parsed once a batch instead of once a file. Sources must not
# define the same file-local name twice in one folder (the floor check script says so too).
function(ostwick_unity target size)
  if(OSTWICK_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                          UNITY_BUILD_BATCH_SIZE ${size})
  endif()
endfunction()

# Test programs: their own code needs no optimisation (what they test is the engine, compiled
# with the build's own flags). No precompiled header: a batch parses the test framework once
# anyway, and the compiler cache cannot store compilations that use one.
function(ostwick_test_program target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O0>)
  # A test batch is a large translation unit (macro-expanded test bodies and their templates):
  # letting the compiler's collector grow to 512 MB before it first runs, instead of 128 MB, saves
  # about a tenth of its time (measured: 19.4 s against 21.9 s a batch) for some 300 MB more
  # memory a compilation.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE --param=ggc-min-expand=100 --param=ggc-min-heapsize=524288)
  endif()
  # In a batch every test file is an included file, and GCC then warns about each test class
  # built on a fixture of the file's anonymous namespace, as it would for a header.
  if(OSTWICK_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# The sanitizer tree instruments only the game's own code (the engine, the platform layer and the
# memory hooks). Test programs are compiled with the Release tree's flags, so the compiler cache
# gives the second tree the first tree's objects: in a run that builds both, the test code, the
# larger half of the sanitizer tree, is compiled once.
function(ostwick_sanitized target)
  if(OSTWICK_SANITIZE)
    target_compile_options(${target} PRIVATE ${OSTWICK_SANITIZE_OPTIONS})
  endif()
endfunction()
