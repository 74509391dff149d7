# Configures fixture projects whose src/ is read by the project's own src/CMakeLists.txt and module functions,
# with a module list and a set of folders that do or do not match, and checks the outcome of each.
#   cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch> -DGENERATOR=<generator> -DCXX_COMPILER=<path> -P this file

set(failures 0)

# fixture(<name> LISTED ... PRESENT ... EXPECT ok|error TEXT ...): every TEXT must appear in the output.
function(fixture name)
  cmake_parse_arguments(ARG "" "EXPECT" "LISTED;PRESENT;TEXT" ${ARGN})
  set(dir "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${dir}")
  foreach(folder IN LISTS ARG_PRESENT)
    file(WRITE "${dir}/src/${folder}/CMakeLists.txt" "message(STATUS \"added ${folder}\")\n")
  endforeach()
  file(COPY "${SOURCE_DIR}/src/CMakeLists.txt" DESTINATION "${dir}/src")
  file(WRITE "${dir}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(Fixture LANGUAGES CXX)
include(\"${SOURCE_DIR}/cmake/FencelineModule.cmake\")
set(FENCELINE_MODULES ${ARG_LISTED})
add_subdirectory(src)
")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${dir}" -B "${dir}/build" -G "${GENERATOR}"
                          "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # CMake wraps long messages; the checks read them as one line.
  string(REGEX REPLACE "[\r\n]+ *" " " output "${output}")
  set(ok FALSE)
  if(status EQUAL 0)
    set(ok TRUE)
  endif()
  if((ARG_EXPECT STREQUAL "ok") AND NOT ok OR (ARG_EXPECT STREQUAL "error") AND ok)
    message(SEND_ERROR "${name}: expected the configure step to end ${ARG_EXPECT}, it ended ${status}: ${output}")
    math(EXPR failures "${failures} + 1")
  endif()
  foreach(text IN LISTS ARG_TEXT)
    string(FIND "${output}" "${text}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "${name}: \"${text}\" is not in the output: ${output}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

fixture(AllPresent LISTED a a/nested b PRESENT a a/nested b EXPECT ok
        TEXT "added a" "added a/nested" "added b")
fixture(ListedButMissing LISTED a missing PRESENT a EXPECT error
        TEXT "src/missing is listed as a module folder but has no CMakeLists.txt")
fixture(PresentButUnlisted LISTED a PRESENT a stray EXPECT error
        TEXT "src/stray has a CMakeLists.txt but is not listed")
fixture(NestedButUnlisted LISTED a PRESENT a a/nested EXPECT error
        TEXT "src/a/nested has a CMakeLists.txt but is not listed")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} module folder check(s) failed")
endif()
