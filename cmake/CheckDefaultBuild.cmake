# Configures a fresh build of the project with its default options (as a package would build
# it) and fails when the program would carry the crash tests' typing hook.
#   cmake -DSOURCE=<project> -DWORK=<empty folder> -P CheckDefaultBuild.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" -G Ninja -DMARU_BUILD_BENCH=OFF
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the default configuration failed:\n${errors}")
endif()
file(READ "${WORK}/compile_commands.json" commands)
string(REGEX MATCH "[^\n]*MARU_TEST_HOOKS[^\n]*" hooked "${commands}")
file(REMOVE_RECURSE "${WORK}")
if(hooked)
  message(FATAL_ERROR "the default build compiles the test hook in:\n${hooked}")
endif()
message(STATUS "the default build has no test hook")
