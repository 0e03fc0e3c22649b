# Helpers shared by the subsystem folders.

# maru_library(NAME <target> DEPS <libs...>)
# One static library from every .cpp/.h in the calling folder.
function(maru_library)
  cmake_parse_arguments(ML "" "NAME" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${ML_NAME} STATIC ${_src})
  target_include_directories(${ML_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${ML_NAME} PUBLIC ${ML_DEPS})
  target_compile_options(${ML_NAME} PRIVATE -Wall -Wextra)
endfunction()

# maru_test(NAME <target> DEPS <libs...>)
# One GoogleTest executable from every .cpp in the calling folder; a QApplication
# (offscreen platform) is created before the tests run.
function(maru_test)
  cmake_parse_arguments(MT "" "NAME" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${MT_NAME} ${_src})
  target_link_libraries(${MT_NAME} PRIVATE maru_testmain ${MT_DEPS})
  target_compile_definitions(${MT_NAME} PRIVATE
    MARU_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    MARU_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${MT_NAME}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()
