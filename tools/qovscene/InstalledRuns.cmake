# Installs the build into a fresh prefix and plays the built-in scenario with the installed
# qovscene, which must find the installed module by itself.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
execute_process(COMMAND "${PREFIX}/bin/qovscene" --quiet
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(want "summary: 3 representations enumerated, 4 sets, 13 annotations, 34 properties captured, 0 mismatches, 0 failure reports\n")
if(NOT status EQUAL 0 OR NOT out STREQUAL want)
  message(FATAL_ERROR "installed qovscene: status ${status}\n${out}${err}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
