# The sanitized builds of the Python module: AddressSanitizer and
# UndefinedBehaviorSanitizer for every target of the including directory
# (nanobind's own sources too), and the runtime the interpreter must preload,
# written to ${CMAKE_BINARY_DIR}/sanitizer-preload for the Makefile.

set(serix_sanitizers address,undefined)
# nanobind copies an empty array with memcpy(dst, NULL, 0): harmless, but the
# nonnull-attribute check would stop the run on it.
set(serix_sanitizer_options -fno-sanitize=nonnull-attribute -fno-omit-frame-pointer
  -fno-sanitize-recover=undefined)

if(SERIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SERIX_FUZZ needs Clang (configure with -DCMAKE_CXX_COMPILER=clang++): "
      "libFuzzer's coverage instrumentation is Clang's")
  endif()
  # libFuzzer's coverage counters in the module; libFuzzer itself comes with
  # ASan in the runtime that atheris ships for native extensions, so that the
  # fuzzer counts C++ branches and the sanitizers watch the same run. That
  # runtime carries no handlers for UBSan's C++ checks (vptr, function); the
  # GCC build runs those.
  set(serix_sanitizers fuzzer-no-link,address,undefined)
  list(APPEND serix_sanitizer_options -fno-sanitize=vptr,function)
  execute_process(COMMAND "${Python_EXECUTABLE}" -c "import atheris; print(atheris.path())"
    OUTPUT_VARIABLE atheris_dir OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE atheris_missing)
  if(atheris_missing)
    message(FATAL_ERROR "SERIX_FUZZ needs atheris in ${Python_EXECUTABLE} (the extra `fuzz`)")
  endif()
  set(serix_asan_runtime "${atheris_dir}/asan_with_fuzzer.so")
else()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(serix_asan_name libasan.so)
  else()
    set(serix_asan_name libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so)
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${serix_asan_name}
    OUTPUT_VARIABLE serix_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
# ASan intercepts __cxa_throw and looks the real one up when it starts; the
# interpreter does not link the C++ runtime, so that is preloaded as well.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
  OUTPUT_VARIABLE serix_cxx_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(library IN ITEMS "${serix_asan_runtime}" "${serix_cxx_runtime}")
  if(NOT IS_ABSOLUTE "${library}" OR NOT EXISTS "${library}")
    message(FATAL_ERROR "sanitizer runtime not found: '${library}' (compiler ${CMAKE_CXX_COMPILER})")
  endif()
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/sanitizer-preload "${serix_asan_runtime} ${serix_cxx_runtime}\n")

add_compile_options(-fsanitize=${serix_sanitizers} ${serix_sanitizer_options})
add_link_options(-fsanitize=${serix_sanitizers})
