# The "BuildInfo" text asset: ${FENCELINE_GENERATED_ASSETS_DIR}/BuildInfo.json, rewritten at every build by
# the target fenceline_build_info so that the revision and the time stamp are those of the build.
#
# Included from CMake it declares the settings and the target; the target runs this same file in script
# mode (cmake -P), which reads the git revision (falling back to "Unknown" without git or .git) and writes
# the asset atomically.

if(CMAKE_SCRIPT_MODE_FILE)
  function(fenceline_json_string out value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "\n" "\\n" value "${value}")
    string(REPLACE "\r" "\\r" value "${value}")
    string(REPLACE "\t" "\\t" value "${value}")
    set(${out} "\"${value}\"" PARENT_SCOPE)
  endfunction()

  set(revision "Unknown")
  if(GIT_EXECUTABLE AND EXISTS "${SOURCE_DIR}/.git")
    # Read-only: no optional index refresh, so a build never writes into the repository.
    set(ENV{GIT_OPTIONAL_LOCKS} 0)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse HEAD
                    RESULT_VARIABLE status OUTPUT_VARIABLE head ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
      set(revision "${head}")
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                      RESULT_VARIABLE status OUTPUT_VARIABLE changes ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(status EQUAL 0 AND NOT changes STREQUAL "")
        string(APPEND revision "-dirty")
      endif()
    endif()
  endif()

  # SOURCE_DATE_EPOCH, when set, pins the time stamp for reproducible builds.
  string(TIMESTAMP unix_seconds "%s" UTC)
  math(EXPR file_time "(${unix_seconds} + 11644473600) * 10000000")

  set(defines_json "")
  foreach(define IN LISTS DEFINES)
    fenceline_json_string(quoted "${define}")
    if(defines_json STREQUAL "")
      set(defines_json "${quoted}")
    else()
      string(APPEND defines_json ", ${quoted}")
    endif()
  endforeach()

  fenceline_json_string(bundle_id "${BUNDLE_ID}")
  fenceline_json_string(bundle_version "${VERSION}")
  fenceline_json_string(source_version "${revision}")
  fenceline_json_string(build_job "${BUILD_JOB}")
  fenceline_json_string(milestone "${MILESTONE}")
  set(content "{
  \"BundleIdentifier\": ${bundle_id},
  \"BundleVersion\": ${bundle_version},
  \"SourceCodeVersion\": ${source_version},
  \"BuildJob\": ${build_job},
  \"BuildNumber\": ${BUILD_NUMBER},
  \"BuildDefines\": [${defines_json}],
  \"MilestoneCodename\": ${milestone},
  \"_buildTimestamp\": ${file_time}
}
")
  get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
  file(MAKE_DIRECTORY "${output_dir}")
  # Written beside the asset and renamed over it, so a running game never reads half a file.
  file(WRITE "${OUTPUT}.tmp" "${content}")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

include_guard(GLOBAL)

set(FENCELINE_BUNDLE_ID "com.quillhaven.fenceline" CACHE STRING "Application bundle identifier")
set(FENCELINE_BUILD_JOB "Manual build" CACHE STRING "Name of the build job recorded in the build information")
set(FENCELINE_MILESTONE_CODENAME "Unknown" CACHE STRING "Milestone name recorded in the build information")
set(FENCELINE_BUILD_DEFINES "" CACHE STRING "Extra define symbols recorded in the build information (a ;-list)")
if(NOT DEFINED FENCELINE_BUILD_NUMBER)
  set(FENCELINE_BUILD_NUMBER "0" CACHE STRING "Build number written into the build information")
endif()
if(NOT FENCELINE_BUILD_NUMBER MATCHES "^-?[0-9]+$" OR FENCELINE_BUILD_NUMBER GREATER 2147483647
   OR FENCELINE_BUILD_NUMBER LESS -2147483648)
  message(FATAL_ERROR "FENCELINE_BUILD_NUMBER must be a 32-bit whole number, not '${FENCELINE_BUILD_NUMBER}'")
endif()
if(NOT DEFINED FENCELINE_GENERATED_ASSETS_DIR)
  message(FATAL_ERROR "BuildInfo.cmake needs FENCELINE_GENERATED_ASSETS_DIR (set it before including this file)")
endif()

find_package(Git QUIET)

# The build's own define symbols: the build type and the switches that change the code, then the extras.
set(fenceline_build_defines "")
if(CMAKE_BUILD_TYPE)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" fenceline_build_type)
  list(APPEND fenceline_build_defines "FENCELINE_${fenceline_build_type}")
endif()
if(FENCELINE_SANITIZE)
  list(APPEND fenceline_build_defines "FENCELINE_SANITIZE")
endif()
list(APPEND fenceline_build_defines ${FENCELINE_BUILD_DEFINES})
string(REPLACE ";" "$<SEMICOLON>" fenceline_build_defines_arg "${fenceline_build_defines}")

set(FENCELINE_BUILD_INFO_ASSET "${FENCELINE_GENERATED_ASSETS_DIR}/BuildInfo.json")
add_custom_target(fenceline_build_info ALL
  COMMAND "${CMAKE_COMMAND}"
          "-DOUTPUT=${FENCELINE_BUILD_INFO_ASSET}"
          "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
          "-DGIT_EXECUTABLE=${GIT_EXECUTABLE}"
          "-DBUNDLE_ID=${FENCELINE_BUNDLE_ID}"
          "-DVERSION=${PROJECT_VERSION}"
          "-DBUILD_JOB=${FENCELINE_BUILD_JOB}"
          "-DBUILD_NUMBER=${FENCELINE_BUILD_NUMBER}"
          "-DMILESTONE=${FENCELINE_MILESTONE_CODENAME}"
          "-DDEFINES=${fenceline_build_defines_arg}"
          -P "${CMAKE_CURRENT_LIST_FILE}"
  BYPRODUCTS "${FENCELINE_BUILD_INFO_ASSET}"
  COMMENT "Writing the build information asset"
  VERBATIM)
