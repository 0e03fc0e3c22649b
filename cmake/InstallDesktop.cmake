# Run by "cmake --install" (cmake/Install.cmake) in two steps:
#   MARU_STEP exec     puts the installed program's path into the installed desktop entry
#                      (MARU_DESKTOP_FILE) as its Exec line (MARU_PROGRAM);
#   MARU_STEP caches   without DESTDIR, once everything is in place: brings the desktop's
#                      caches of types and entries below the prefix's share folder (MARU_SHARE)
#                      up to date. (A package leaves that to the package system's triggers.)
if(MARU_STEP STREQUAL "exec")
  # A path of plain characters goes in as it is (simple launchers split the Exec line at
  # blanks and take no quotes). Any other is quoted as the desktop entry format wants it:
  # \ " ` $ escaped inside the quotes, then every backslash doubled again for the entry's
  # string value. A % is doubled either way.
  set(_exec "${MARU_PROGRAM}")
  if(_exec MATCHES "[] \t\n\"'\\<>~|&;$*?#()`[]")
    string(REPLACE "\\" "\\\\" _exec "${_exec}")
    string(REPLACE "\"" "\\\"" _exec "${_exec}")
    string(REPLACE "`" "\\`" _exec "${_exec}")
    string(REPLACE "$" "\\$" _exec "${_exec}")
    string(REPLACE "\\" "\\\\" _exec "${_exec}")
    set(_exec "\"${_exec}\"")
  endif()
  string(REPLACE "%" "%%" _exec "${_exec}")
  file(READ "${MARU_DESKTOP_FILE}" _entry)
  string(REPLACE "@MARU_EXEC@" "${_exec}" _entry "${_entry}")
  file(WRITE "${MARU_DESKTOP_FILE}" "${_entry}")
elseif(MARU_STEP STREQUAL "caches" AND "$ENV{DESTDIR}" STREQUAL "")
  find_program(_update_mime update-mime-database)
  find_program(_update_desktop update-desktop-database)
  if(_update_mime)
    execute_process(COMMAND ${_update_mime} "${MARU_SHARE}/mime" OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(_update_desktop)
    execute_process(COMMAND ${_update_desktop} "${MARU_SHARE}/applications" OUTPUT_QUIET ERROR_QUIET)
  endif()
endif()
