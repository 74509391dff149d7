# Shared build settings for every target of the project.
add_library(fenceline_options INTERFACE)
target_compile_features(fenceline_options INTERFACE cxx_std_20)
# Designated initialisers of settings structs leave fields at their defaults on purpose.
target_compile_options(fenceline_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers)
if(FENCELINE_WERROR)
  target_compile_options(fenceline_options INTERFACE -Werror)
  # GCC 12's optimiser reports overlaps and overflows inside libstdc++'s own string and vector code that cannot
  # happen (string concatenation, inserts into empty vectors). They stay visible as warnings; they do not fail
  # the build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(fenceline_options INTERFACE -Wno-error=restrict -Wno-error=stringop-overflow
                           -Wno-error=stringop-overread -Wno-error=array-bounds)
  endif()
endif()
if(FENCELINE_SANITIZE)
  # float-cast-overflow is not part of "undefined": a float too large for the integer it is cast to would
  # otherwise pass unnoticed (GCC and clang both have it).
  target_compile_options(fenceline_options INTERFACE -fsanitize=address,undefined,float-cast-overflow
                                                      -fno-omit-frame-pointer
                                                      -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(fenceline_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()
target_include_directories(fenceline_options INTERFACE "${PROJECT_SOURCE_DIR}/src")

# fenceline_module(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...]): a static library fenceline_<name>, alias
# fenceline::<name>. DEPS are what its headers expose; PRIVATE_DEPS only its sources use (the platform
# libraries behind the engine), so their headers stay out of the modules above it.
function(fenceline_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(fenceline_${name} STATIC ${ARG_SOURCES})
  add_library(fenceline::${name} ALIAS fenceline_${name})
  target_link_libraries(fenceline_${name} PUBLIC fenceline_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# fenceline_test(<name> SOURCES ... [DEPS ...]): one GoogleTest executable per module, run through ctest.
function(fenceline_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name}_tests ${ARG_SOURCES})
  target_link_libraries(${name}_tests PRIVATE fenceline_options fenceline::testcommon ${ARG_DEPS} GTest::gtest GTest::gmock
                        GTest::gtest_main)
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;FENCELINE_TEST_DATA=${PROJECT_SOURCE_DIR}"
                       WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# fenceline_bench(<name> SOURCES ... [DEPS ...]): a Google Benchmark program, run by scripts/bench.
function(fenceline_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE fenceline_options ${ARG_DEPS} benchmark::benchmark)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench")
endfunction()

# Adds every listed subdirectory. A listed folder without a CMakeLists.txt stops the configure step: a module
# that went missing must not quietly drop out of the build together with its tests.
function(fenceline_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir} is listed as a module folder but has no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# fenceline_check_unlisted_modules(<root> <module>...): stops the configure step when a folder under root has
# a CMakeLists.txt but is none of the listed modules, since nothing would ever build it.
function(fenceline_check_unlisted_modules root)
  file(GLOB_RECURSE lists RELATIVE "${root}" "${root}/*/CMakeLists.txt")
  foreach(file IN LISTS lists)
    get_filename_component(dir "${file}" DIRECTORY)
    if(NOT dir IN_LIST ARGN)
      message(FATAL_ERROR "${root}/${dir} has a CMakeLists.txt but is not listed in cmake/ModuleList.cmake")
    endif()
  endforeach()
endfunction()
