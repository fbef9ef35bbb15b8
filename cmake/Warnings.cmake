function(ostwick_warnings target)
  # GCC 12 reports std::string concatenations from its own headers as overlapping copies
  # (-Wrestrict) in optimised builds; the warning is wrong there and says nothing about our code.
  target_compile_options(${target} PRIVATE -Wall -Wextra
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endfunction()
