# SPDX-License-Identifier: MIT
# The Windows installer (NSIS, made by `cpack -G NSIS`; needs makensis from
# Debian's nsis). It installs the install tree as it is into
# Program Files\Corrodat: bin\ (programs, DLLs, plugins) and
# share\corrodat\help, the layout by which the program knows it is installed
# and keeps its data in the user's %APPDATA%\Corrodat\Corrodat. The
# uninstaller removes what was installed and nothing of that data.
set(CPACK_GENERATOR NSIS)
# The install tree goes straight under the chosen folder (the Debian
# package's /usr prefix would put everything under Corrodat\usr).
set(CPACK_PACKAGING_INSTALL_PREFIX "")
set(CPACK_PACKAGE_FILE_NAME corrodat-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Corrodat)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Corrodat)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "Анализатор ДЗМ")
set(CPACK_NSIS_DISPLAY_NAME "Анализатор ДЗМ ${PROJECT_VERSION}")
# A 64-bit Unicode installer: the Russian names need Unicode, and a 64-bit
# Wine (the tests) runs no 32-bit installer.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# The Start-menu entry: the program under its Russian name, with the icon
# the program carries.
set(CPACK_PACKAGE_EXECUTABLES corrodat "Анализатор ДЗМ")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\corrodat.exe")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/windows/corrodat.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/windows/corrodat.ico)
# An options page offers to put bin\ (corrodat-cli.exe) on PATH; off unless
# asked for, and never in a silent install.
set(CPACK_NSIS_MODIFY_PATH ON)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/resources/windows/LICENSES.txt)
# The programs carry no debugging information.
set(CPACK_STRIP_FILES ON)
