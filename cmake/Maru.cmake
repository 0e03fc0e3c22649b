# Helpers shared by the subsystem folders.

# Reruns moc for a target whose globbed file list changed: without this, a header added to
# an existing build folder is not scanned for Q_OBJECT until the folder is made anew.
function(maru_autogen_on_file_list target files)
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${target}_files.txt)
  string(JOIN "\n" _content ${files})
  set(_old "")
  if(EXISTS ${_list})
    file(READ ${_list} _old)
  endif()
  if(NOT _old STREQUAL _content)
    file(WRITE ${_list} "${_content}")
    # The moc step's output goes: the next build runs it again over every header.
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# maru_library(NAME <target> DEPS <libs...>)
# One static library from every .cpp/.h in the calling folder.
function(maru_library)
  cmake_parse_arguments(ML "" "NAME" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${ML_NAME} STATIC ${_src})
  # Includes are written from src/ ("net/Transfer.h"); the folder itself serves the older bare ones.
  target_include_directories(${ML_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${ML_NAME} PUBLIC ${ML_DEPS})
  target_compile_options(${ML_NAME} PRIVATE -Wall -Wextra)
  maru_autogen_on_file_list(${ML_NAME} "${_src}")
endfunction()

# maru_test(NAME <target> DEPS <libs...>)
# One GoogleTest executable from every .cpp in the calling folder; a QApplication
# (offscreen platform) is created before the tests run.
function(maru_test)
  cmake_parse_arguments(MT "" "NAME" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${MT_NAME} ${_src})
  maru_autogen_on_file_list(${MT_NAME} "${_src}")
  target_link_libraries(${MT_NAME} PRIVATE maru_testmain ${MT_DEPS})
  target_compile_definitions(${MT_NAME} PRIVATE
    MARU_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    MARU_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${MT_NAME}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()
