# SPDX-License-Identifier: MIT
# The Windows build (cross-built with mingw-w64, scripts/build-windows.sh).
#
# What a Windows program needs beside it is installed into bin/ with it:
# the Qt DLLs and the plugins the programs load, the compiler's runtime
# DLLs, and the licence texts of all of them in share/doc/corrodat/licenses.
# The tests run under Wine through scripts/wine-run.sh, which finds the Qt
# and runtime DLLs of this build on its PATH.

# The program's icon resource is compiled with windres.
enable_language(RC)

# The compiler's runtime DLLs, found where the compiler keeps them.
set(CORRODAT_WINDOWS_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The compiler's runtime ${dll} was not found (${CMAKE_CXX_COMPILER}).")
  endif()
  list(APPEND CORRODAT_WINDOWS_RUNTIME_DLLS ${path})
endforeach()

set(CORRODAT_QT_WINDOWS_PREFIX ${QT6_INSTALL_PREFIX})
if(NOT EXISTS "${CORRODAT_QT_WINDOWS_PREFIX}/bin/Qt6Core.dll")
  message(FATAL_ERROR "No Qt6Core.dll in ${CORRODAT_QT_WINDOWS_PREFIX}/bin")
endif()

if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(runtime_dirs)
  foreach(dll ${CORRODAT_WINDOWS_RUNTIME_DLLS})
    get_filename_component(d ${dll} DIRECTORY)
    get_filename_component(d ${d} REALPATH)
    list(APPEND runtime_dirs --dll-dir=${d})
  endforeach()
  list(REMOVE_DUPLICATES runtime_dirs)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh
      --dll-dir=${CORRODAT_QT_WINDOWS_PREFIX}/bin ${runtime_dirs})
endif()

install(FILES
        ${CORRODAT_QT_WINDOWS_PREFIX}/bin/Qt6Core.dll
        ${CORRODAT_QT_WINDOWS_PREFIX}/bin/Qt6Gui.dll
        ${CORRODAT_QT_WINDOWS_PREFIX}/bin/Qt6Widgets.dll
        ${CORRODAT_QT_WINDOWS_PREFIX}/bin/Qt6PrintSupport.dll
        ${CORRODAT_QT_WINDOWS_PREFIX}/bin/Qt6SerialPort.dll
        ${CORRODAT_WINDOWS_RUNTIME_DLLS}
        DESTINATION ${CMAKE_INSTALL_BINDIR})
# Printing needs no plugin of its own: Qt 6 has the Windows printer support
# inside Qt6PrintSupport.
install(FILES ${CORRODAT_QT_WINDOWS_PREFIX}/plugins/platforms/qwindows.dll
        DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
install(FILES ${CORRODAT_QT_WINDOWS_PREFIX}/plugins/styles/qwindowsvistastyle.dll
        DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)
install(FILES ${CORRODAT_QT_WINDOWS_PREFIX}/plugins/imageformats/qjpeg.dll
        DESTINATION ${CMAKE_INSTALL_BINDIR}/imageformats)

# Qt's Russian texts (standard buttons, dialogs): this Qt has no
# translations of its own; Debian's qt6-translations-l10n are of the same
# version.
install(FILES /usr/share/qt6/translations/qtbase_ru.qm /usr/share/qt6/translations/qtserialport_ru.qm
        DESTINATION ${CMAKE_INSTALL_BINDIR}/translations)

# The licences of what is shipped, with where the Qt source is.
set(licenses ${CMAKE_INSTALL_DATADIR}/doc/corrodat/licenses)
install(FILES ${PROJECT_SOURCE_DIR}/resources/windows/LICENSES.txt DESTINATION ${licenses})
install(FILES /usr/share/common-licenses/LGPL-3 DESTINATION ${licenses} RENAME LGPL-3.txt)
install(FILES /usr/share/common-licenses/GPL-3 DESTINATION ${licenses} RENAME GPL-3.txt)
install(FILES /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
        DESTINATION ${licenses} RENAME gcc-runtime-copyright.txt)
install(FILES /usr/share/doc/mingw-w64-x86-64-dev/copyright
        DESTINATION ${licenses} RENAME mingw-w64-copyright.txt)
set(CORRODAT_QT_RECIPE "" CACHE FILEPATH "The recipe that built the Qt for Windows (shipped with it)")
if(CORRODAT_QT_RECIPE)
  install(FILES ${CORRODAT_QT_RECIPE} DESTINATION ${licenses})
endif()
