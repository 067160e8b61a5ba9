# Installation layout and the Debian package.
#
#   <prefix>/bin/                      corrodat, corrodat-cli, corrodat-analyzer-sim
#   <prefix>/share/corrodat/help/      the help index and its pages
#   <prefix>/share/applications/       corrodat.desktop
#   <prefix>/share/icons/hicolor/scalable/apps/corrodat.svg
#   <prefix>/share/man/man1/           corrodat.1, corrodat-cli.1, corrodat-analyzer-sim.1 (man/)
#   <prefix>/share/bash-completion/completions/corrodat-cli                       (man/)
#
# The program finds its help as ../share/corrodat/help from its own folder,
# and takes a bin/ folder with share/corrodat beside it for an installation
# (its data then goes to the per-user folder), so both names are fixed.

if(NOT CMAKE_INSTALL_BINDIR STREQUAL "bin" OR NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
  message(WARNING "CMAKE_INSTALL_BINDIR='${CMAKE_INSTALL_BINDIR}' and CMAKE_INSTALL_DATADIR="
                  "'${CMAKE_INSTALL_DATADIR}': the installed program looks for bin/ and share/ "
                  "beside each other and will not find its help elsewhere.")
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/corrodat/help)
if(NOT WIN32) # a desktop menu entry; Windows has the installer's Start-menu entry
  install(FILES ${PROJECT_SOURCE_DIR}/resources/corrodat.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/corrodat.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# Debian packages of the Qt runtime the package depends on: one per Qt module
# the programs link, and the platform plugins, without which no window opens.
# A module added to a target (Qt SVG: libqt6svg6) is added here too.
set(CORRODAT_DEB_QT_PACKAGES
    libqt6core6
    libqt6gui6
    libqt6widgets6
    libqt6serialport6
    libqt6printsupport6
    qt6-qpa-plugins
    # not Qt, but linked alike: the .xlsx export's writer
    libxlsxwriter4)

# Debian 13 and later renamed some of them with a "t64" suffix (64-bit
# time_t); on such a system the name of the installed package is used.
find_program(CORRODAT_DPKG_QUERY dpkg-query)
set(corrodat_deb_depends "")
foreach(pkg IN LISTS CORRODAT_DEB_QT_PACKAGES)
  set(name ${pkg})
  if(CORRODAT_DPKG_QUERY)
    execute_process(COMMAND ${CORRODAT_DPKG_QUERY} -W -f=\${Status} ${pkg}
                    OUTPUT_VARIABLE plain ERROR_QUIET)
    execute_process(COMMAND ${CORRODAT_DPKG_QUERY} -W -f=\${Status} ${pkg}t64
                    OUTPUT_VARIABLE renamed ERROR_QUIET)
    if(NOT plain MATCHES "install ok installed" AND renamed MATCHES "install ok installed")
      set(name ${pkg}t64)
    endif()
  endif()
  list(APPEND corrodat_deb_depends ${name})
endforeach()
list(JOIN corrodat_deb_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

set(CPACK_PACKAGE_NAME corrodat)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Corrodat")
set(CPACK_PACKAGE_CONTACT "Corrodat maintainers <corrodat@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "corrosion monitoring with a portable analyzer / коррозионный мониторинг")
# The long description: plain lines, an empty one between paragraphs (CPack
# indents them and puts the summary above).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Downloads the corrosion indicator records read by the portable analyzer
over a serial port, keeps them in a local database, shows wear and
corrosion rate in a table and in charts, exports a spreadsheet and
services the analyzer and its indicators. Includes corrodat-cli for
scripts and an analyzer simulator.

Загрузка данных индикаторов коррозии из портативного анализатора по
последовательному порту, база записей, таблица и графики износа и
скорости коррозии, экспорт в электронную таблицу, сервисные команды
анализатора и индикаторов.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs in the package carry no debugging information.
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps adds the libraries the programs actually link (with their
# minimum versions) to the list above.
find_program(CORRODAT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CORRODAT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_GENERATOR DEB)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/CorrodatWindowsPackage.cmake)
endif()
include(CPack)
