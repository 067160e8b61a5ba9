# SPDX-License-Identifier: MIT
# Installation layout and the Debian packages.
#
#   <prefix>/bin/                      corrodat, corrodat-cli; corrodat-analyzer-sim (tools)
#   <prefix>/share/corrodat/help/      the help index and its pages
#   <prefix>/share/applications/       corrodat.desktop
#   <prefix>/share/icons/hicolor/      corrodat.svg (scalable) and its PNG renders (16 to 256)
#   <prefix>/share/metainfo/           org.example.corrodat.metainfo.xml (AppStream)
#   <prefix>/share/man/man1/           corrodat.1.gz, corrodat-cli.1.gz; corrodat-analyzer-sim.1.gz
#                                      (tools; all made in man/)
#   <prefix>/share/bash-completion/completions/corrodat-cli                       (man/)
#   <prefix>/share/doc/<package>/      copyright, changelog.Debian.gz      (each package)
#   <prefix>/share/lintian/overrides/  the lintian tags that stay, with their reasons
#
# `cpack -G DEB` makes two packages: corrodat (the program and its tool for
# scripts) and corrodat-tools (the analyzer simulator, for tests and for
# developing against the protocol; nothing a user of the program needs).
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
  # The icon theme wants PNG sizes beside the SVG (48x48 at least); these
  # are the renders the program itself carries.
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/corrodat-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME corrodat.png)
  endforeach()
endif()

# Who makes the packages and where the project lives. The defaults are
# placeholders on the documentation domain example.org (never anyone's
# mailbox or site); a distributor sets both (README, "Installing").
set(CORRODAT_PACKAGE_MAINTAINER "Corrodat developers <corrodat@example.org>"
    CACHE STRING "The packages' Maintainer field: a name and a mail address")
set(CORRODAT_HOMEPAGE "https://corrodat.example.org"
    CACHE STRING "The project's web site: the packages' Homepage, the AppStream homepage; its screenshots/ holds resources/screenshots/")
if(NOT CORRODAT_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^@<> ]+@[^@<> ]+\\.[^@<> ]+>$")
  message(FATAL_ERROR "CORRODAT_PACKAGE_MAINTAINER='${CORRODAT_PACKAGE_MAINTAINER}' is not "
                      "'Name <user@host.domain>'")
endif()
if(NOT CORRODAT_HOMEPAGE MATCHES "^https://[^/ ]+(/[^ ]*[^/ ])?$")
  message(FATAL_ERROR "CORRODAT_HOMEPAGE='${CORRODAT_HOMEPAGE}' is not an https address "
                      "without a trailing slash")
endif()

set(CPACK_PACKAGE_NAME corrodat)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Corrodat")
set(CPACK_PACKAGE_CONTACT "${CORRODAT_PACKAGE_MAINTAINER}")
# The programs in the packages carry no debugging information.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
      "corrosion monitoring with a portable analyzer / коррозионный мониторинг")
  include(${CMAKE_CURRENT_LIST_DIR}/CorrodatWindowsPackage.cmake)
  include(CPack)
  return()
endif()

# ---- The Debian packages ---------------------------------------------------

include(${CMAKE_CURRENT_LIST_DIR}/GzipFile.cmake)
set(debian_dir ${PROJECT_SOURCE_DIR}/packaging/debian)

# The changelog holds one entry per release, the newest first; the newest
# one's version is the packages' version (the program's version, a dash and
# the Debian revision), and the entries are the AppStream releases.
file(STRINGS ${debian_dir}/changelog changelog_headings REGEX "^corrodat \\(")
file(STRINGS ${debian_dir}/changelog changelog_trailers REGEX "^ -- ")
list(LENGTH changelog_headings entries)
list(LENGTH changelog_trailers trailers)
if(entries EQUAL 0 OR NOT entries EQUAL trailers)
  message(FATAL_ERROR "${debian_dir}/changelog: ${entries} entries, ${trailers} trailer lines")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(CORRODAT_METAINFO_RELEASES "")
set(released "")
math(EXPR last "${entries} - 1")
foreach(i RANGE ${last})
  list(GET changelog_headings ${i} heading)
  list(GET changelog_trailers ${i} trailer)
  if(NOT heading MATCHES "^corrodat \\(([0-9][0-9.]*)-([0-9A-Za-z.+~]+)\\) [a-z-]+; urgency=[a-z]+$")
    message(FATAL_ERROR "${debian_dir}/changelog: not an entry heading: '${heading}'")
  endif()
  set(version ${CMAKE_MATCH_1})
  set(revision ${CMAKE_MATCH_2})
  if(NOT trailer MATCHES "^ -- .+ <.+>  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) [0-9:]+ [-+][0-9]+$")
    message(FATAL_ERROR "${debian_dir}/changelog: not an entry trailer: '${trailer}'")
  endif()
  list(FIND months ${CMAKE_MATCH_2} month)
  if(month LESS 0)
    message(FATAL_ERROR "${debian_dir}/changelog: no month '${CMAKE_MATCH_2}' in '${trailer}'")
  endif()
  math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
  math(EXPR day "${CMAKE_MATCH_1}" OUTPUT_FORMAT DECIMAL)
  set(year ${CMAKE_MATCH_3})
  foreach(part month day)
    if(${part} LESS 10)
      set(${part} 0${${part}})
    endif()
  endforeach()
  if(i EQUAL 0)
    if(NOT version STREQUAL PROJECT_VERSION)
      message(FATAL_ERROR "${debian_dir}/changelog: its newest entry is of ${version}, the "
                          "project is ${PROJECT_VERSION}: add an entry for the release")
    endif()
    set(CPACK_DEBIAN_PACKAGE_RELEASE ${revision})
  endif()
  # A Debian revision of a release already listed is no release of its own.
  if(NOT version IN_LIST released)
    list(APPEND released ${version})
    string(APPEND CORRODAT_METAINFO_RELEASES
           "    <release version=\"${version}\" date=\"${year}-${month}-${day}\"/>\n")
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" CORRODAT_METAINFO_RELEASES "${CORRODAT_METAINFO_RELEASES}")

# The AppStream metadata, with the releases and the web site filled in.
set(metainfo org.example.corrodat.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/resources/${metainfo}.in ${CMAKE_BINARY_DIR}/${metainfo} @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Each package's copyright (machine-readable) and changelog, and the
# lintian tags that stay in it, each with its reason.
corrodat_gzip(${debian_dir}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_target(corrodat_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
foreach(component corrodat tools)
  if(component STREQUAL "tools")
    set(package corrodat-tools)
  else()
    set(package corrodat)
  endif()
  install(FILES ${debian_dir}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  if(EXISTS ${debian_dir}/${package}.lintian-overrides)
    install(FILES ${debian_dir}/${package}.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package}
            COMPONENT ${component})
  endif()
endforeach()

# A stripped program still has the compiler's .comment and a .note section,
# which Debian's own packaging removes too (dh_strip). Run after the
# programs are installed and stripped (install rules run in the order they
# are declared, and this file comes after the programs' folders).
foreach(component corrodat tools)
  if(component STREQUAL "tools")
    set(programs corrodat-analyzer-sim)
  else()
    set(programs corrodat corrodat-cli)
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program ${programs})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                        RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
          message(FATAL_ERROR \"${CMAKE_STRIP} failed on \${program}: \${rc}\")
        endif()
      endforeach()
    endif()" COMPONENT ${component})
endforeach()

# Debian packages of the Qt runtime the programs link: one per Qt module
# (a module added to a target, Qt SVG: libqt6svg6, is added here too), and
# what they load without linking it: the platform plugins, without which no
# window opens.
set(CORRODAT_DEB_QT_PACKAGES
    libqt6core6
    libqt6gui6
    libqt6widgets6
    libqt6serialport6
    libqt6printsupport6
    # not Qt, but linked alike: the .xlsx export's writer
    libxlsxwriter4)
set(CORRODAT_DEB_QT_LOADED_PACKAGES qt6-qpa-plugins)

# Debian 13 and later renamed some of them with a "t64" suffix (64-bit
# time_t); on such a system the name of the installed package is used.
find_program(CORRODAT_DPKG_QUERY dpkg-query)
function(corrodat_deb_names out)
  set(names "")
  foreach(pkg IN LISTS ARGN)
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
    list(APPEND names ${name})
  endforeach()
  list(JOIN names ", " names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# dpkg-shlibdeps names every library the programs link, each once and with
# its least version; the packages name only what it cannot see. Without it
# the linked Qt modules are named here, unversioned.
find_program(CORRODAT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CORRODAT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  corrodat_deb_names(corrodat_depends ${CORRODAT_DEB_QT_LOADED_PACKAGES})
  set(tools_depends "")
else()
  corrodat_deb_names(corrodat_depends ${CORRODAT_DEB_QT_PACKAGES}
                     ${CORRODAT_DEB_QT_LOADED_PACKAGES})
  corrodat_deb_names(tools_depends libqt6core6 libqt6serialport6)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL corrodat tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CORRODAT_HOMEPAGE}")

# Descriptions: the first line is the synopsis; then plain lines, an empty
# one between paragraphs (CPack indents them).
set(CPACK_DEBIAN_CORRODAT_PACKAGE_NAME corrodat)
set(CPACK_DEBIAN_CORRODAT_PACKAGE_DEPENDS "${corrodat_depends}")
# Qt's Russian texts of its standard buttons and dialogs (qtbase_ru.qm),
# which the program loads when they are there.
set(CPACK_DEBIAN_CORRODAT_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_CORRODAT_DESCRIPTION
    "corrosion monitoring with a portable analyzer / коррозионный мониторинг
Downloads the corrosion indicator records read by the portable analyzer
over a serial port, keeps them in a local database, shows wear and
corrosion rate in a table and in charts, exports a spreadsheet and
services the analyzer and its indicators. Includes corrodat-cli for
scripts.

Загрузка данных индикаторов коррозии из портативного анализатора по
последовательному порту, база записей, таблица и графики износа и
скорости коррозии, экспорт в электронную таблицу, сервисные команды
анализатора и индикаторов.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME corrodat-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${tools_depends}")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
    "simulator of the portable corrosion analyzer, for tests
corrodat-analyzer-sim answers the portable corrosion analyzer's serial
protocol on a pseudo-terminal, with indicator records of its own, so that
corrodat, corrodat-cli or a script can be run and tested without the
device.

Имитатор портативного анализатора коррозии на псевдотерминале для
проверки программы и сценариев без прибора.")
include(CPack)
