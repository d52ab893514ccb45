# Sanitized builds.
#
# KINOVEX_SANITIZE=ON builds every target with AddressSanitizer (LeakSanitizer included) and
# UndefinedBehaviorSanitizer, with its check of float-to-integer conversions out of range, which it leaves out by
# default. Every report ends the process (-fno-sanitize-recover=all), so a fault the tests touch
# fails them instead of scrolling past. `make test-sanitize` configures build-asan with it and runs the whole suite.
# Code and tests see KINOVEX_SANITIZED=1 there: a test that limits the address space of the real binary (RLIMIT_AS,
# as `ulimit -v` would) cannot run it sanitized, because the sanitizer runtime reserves terabytes of shadow memory
# at start-up, and must skip or adapt.
#
# KINOVEX_FUZZ=ON (with clang++ as the compiler) adds libFuzzer's coverage instrumentation to the same sanitizers
# and the fuzz targets of fuzz/, which link the program's own libraries. `make fuzz-short` builds it in build-fuzz.
option(KINOVEX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KINOVEX_FUZZ "Build the libFuzzer targets of fuzz/ (needs clang++)" OFF)
option(KINOVEX_THREAD_SANITIZE "Build with ThreadSanitizer" OFF)

if(KINOVEX_SANITIZE OR KINOVEX_FUZZ)
  set(kinovex_sanitize_flags -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_compile_options(${kinovex_sanitize_flags})
  add_link_options(${kinovex_sanitize_flags})
  add_compile_definitions(KINOVEX_SANITIZED=1)
  # Every executable takes its own dlclose (cmake/sanitize_keep_loaded.cpp) and exports it, so that the libraries
  # it loads call that one rather than the C library's. Linked in, not a library of its own, so that an installed
  # or packaged sanitized program needs nothing beyond the system's libraries.
  add_library(kinovex_keep_loaded OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitize_keep_loaded.cpp)
  set(kinovex_executable "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
  link_libraries("$<${kinovex_executable}:kinovex_keep_loaded>")
  add_link_options("$<${kinovex_executable}:LINKER:--export-dynamic-symbol=dlclose>")
endif()

# KINOVEX_THREAD_SANITIZE=ON builds every target with ThreadSanitizer, which watches the worker of a later run
# beside the window's event loop; it cannot be combined with the address sanitizer. `make test-thread` configures
# build-tsan with it and runs the whole suite. Code and tests see KINOVEX_SANITIZED=1 there too (the shadow memory
# again rules out an address-space limit).
if(KINOVEX_THREAD_SANITIZE)
  if(KINOVEX_SANITIZE OR KINOVEX_FUZZ)
    message(FATAL_ERROR "KINOVEX_THREAD_SANITIZE cannot be combined with KINOVEX_SANITIZE or KINOVEX_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(KINOVEX_SANITIZED=1)
endif()

if(KINOVEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KINOVEX_FUZZ needs clang++ (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_subdirectory(fuzz)
endif()
