# MERVO_FUZZ builds the libFuzzer targets of fuzz/. Every library is then compiled with
# coverage instrumentation for the fuzzer and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and any sanitizer report stops the run.
option(MERVO_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(MERVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MERVO_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
