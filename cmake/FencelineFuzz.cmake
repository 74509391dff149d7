# Fuzz targets: one program per reader of outside data, under fuzz/<name>/.
#
# With FENCELINE_FUZZ (clang only) every library is instrumented for libFuzzer and each target links
# libFuzzer's driver. Without it, when the tests are built, the same targets link a small replay driver
# instead, and ctest replays their seed corpus and their regression cases on every test run.
# FENCELINE_FUZZ_COVERAGE adds clang's source-based coverage, for measuring what a corpus reaches.

option(FENCELINE_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(FENCELINE_FUZZ_COVERAGE "Instrument the fuzz build for source-based coverage (clang only)" OFF)

if(FENCELINE_FUZZ OR FENCELINE_FUZZ_COVERAGE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FENCELINE_FUZZ and FENCELINE_FUZZ_COVERAGE need clang (the fuzz presets select it)")
  endif()
endif()
if(FENCELINE_FUZZ)
  target_compile_options(fenceline_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(FENCELINE_FUZZ_COVERAGE)
  target_compile_options(fenceline_options INTERFACE -fprofile-instr-generate -fcoverage-mapping)
  target_link_options(fenceline_options INTERFACE -fprofile-instr-generate)
endif()

# fenceline_fuzz_target(<name> SOURCES ... [DEPS ...]): the program fuzz_<name> in <build>/fuzz, from the
# sources in fuzz/<name>/, with the seeds in fuzz/<name>/corpus and the cases in fuzz/<name>/regressions.
function(fenceline_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE fenceline_options fenceline::fuzzsupport ${ARG_DEPS})
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/fuzz")
  if(FENCELINE_FUZZ)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(fuzz_${name} PRIVATE fenceline::fuzzreplay)
  endif()
  set_property(GLOBAL APPEND PROPERTY FENCELINE_FUZZ_TARGETS fuzz_${name})

  if(FENCELINE_BUILD_TESTS AND NOT FENCELINE_FUZZ)
    # The regression folder appears with the first case; the replay driver skips a folder that is absent.
    add_test(NAME fuzz_replay_${name}
             COMMAND fuzz_${name} "${CMAKE_CURRENT_SOURCE_DIR}/${name}/corpus"
                     "${CMAKE_CURRENT_SOURCE_DIR}/${name}/regressions")
    set_tests_properties(fuzz_replay_${name} PROPERTIES
      ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;FENCELINE_TEST_DATA=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
