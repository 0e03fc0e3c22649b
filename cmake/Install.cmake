# Install rules and the Debian package.
#
#   cmake --install build --prefix PREFIX     a working program below PREFIX:
#     PREFIX/lib/maruclass/   maruclass, Geulmaru_Update, the web view module (together: each
#                             finds the others and its configuration from its own folder)
#     PREFIX/bin/             maru, and links to maruclass and Geulmaru_Update
#     PREFIX/share/           desktop entry, icon, software metadata, the launch file's type
#     PREFIX/share/doc/maruclass/maruclass.ini.example
#   Installed without DESTDIR, the desktop's caches of types and entries below PREFIX are
#   brought up to date as well (a package leaves that to the package system's triggers).
#
#   cpack -G DEB (./run.sh package)  the package maruclass_<version>_<arch>.deb for /usr.

set(_maru_packaging ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS maruclass Geulmaru_Update RUNTIME DESTINATION ${MARU_INSTALL_APPDIR})
if(TARGET maru_webview)
  install(TARGETS maru_webview LIBRARY DESTINATION ${MARU_INSTALL_APPDIR})
endif()
if(TARGET maru)
  install(TARGETS maru RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${_maru_packaging}/maruclass.ini.example DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(UNIX AND NOT APPLE)
  # The programs on the search path, as links: followed, they run from their own folder.
  file(RELATIVE_PATH _maru_to_programs /${CMAKE_INSTALL_BINDIR} /${MARU_INSTALL_APPDIR})
  foreach(_program maruclass Geulmaru_Update)
    install(CODE "
      set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${_program}\")
      message(STATUS \"Installing: \${_link}\")
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(CREATE_LINK \"${_maru_to_programs}/${_program}\" \"\${_link}\" SYMBOLIC)")
  endforeach()

  # Desktop entry: its Exec line names the program by its installed path, so that a menu or a
  # browser starts it also where the prefix's bin/ is not on the search path (~/.local).
  set(MARU_EXEC "@MARU_EXEC@") # filled in when installed
  configure_file(${_maru_packaging}/maruclass.desktop.in ${CMAKE_CURRENT_BINARY_DIR}/${MARU_APP_ID}.desktop
                 @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${MARU_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(CODE "
    set(MARU_STEP exec)
    set(MARU_DESKTOP_FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${MARU_APP_ID}.desktop\")
    set(MARU_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/maruclass\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallDesktop.cmake\")")

  install(FILES ${PROJECT_SOURCE_DIR}/assets/app/maruclass.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${MARU_APP_ID}.svg)
  install(FILES ${_maru_packaging}/maruclass-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME maruclass.xml)
  string(TIMESTAMP MARU_RELEASE_DATE "%Y-%m-%d" UTC)
  configure_file(${_maru_packaging}/maruclass.metainfo.xml.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${MARU_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${MARU_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # Last: the caches see every file above.
  install(CODE "
    set(MARU_STEP caches)
    set(MARU_SHARE \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallDesktop.cmake\")")
endif()

# The Debian package.
set(CPACK_PACKAGE_NAME maruclass)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "maruclass")
set(CPACK_PACKAGE_CONTACT "maruclass <help@maruclass.co.kr>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write and correct essays on Korean manuscript paper")
set(CPACK_PACKAGE_DESCRIPTION
    "The desktop companion of an on-line essay course for Korean school pupils. The course's web\n\
site hands the program a launch file (.maru): pupils write their answer on manuscript paper\n\
and save it to the course server; teachers correct it with proofreading marks, score it and\n\
upload the correction. The server is set in /etc/maruclass/maruclass.ini.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.maruclass.co.kr")
# The libraries the programs link, as dpkg-shlibdeps finds them, and what they load at run
# time without linking it: the SVG pictures (Qt's SVG plugins) and the Korean fonts they are
# drawn with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, fonts-nanum, fonts-nanum-coding")
# Qt's own boxes in Korean, Arial's metrics for the thumbnail's watermark, and the desktop's
# registration of the launch file's type.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-liberation2, shared-mime-info, desktop-file-utils, xdg-utils")
include(CPack)
