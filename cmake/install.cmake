# The Linux install and its .deb (cpack -G DEB in the build folder). The program is "stickwell";
# its shipped files go to share/stickwell, where it looks for them first; what it writes goes to
# the user's XDG folder, never beside the program.
if(WIN32 OR NOT STICKWELL_GUI)
  return()
endif()

include(GNUInstallDirs)

set(STICKWELL_MAINTAINER "Stickwell maintainers <maintainers@users.noreply.c-seed-900919aa.example>"
    CACHE STRING "Maintainer named in the package")

install(TARGETS Stickwell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Linux names programs in lower case; the build tree keeps the name the tests and scripts use.
install(CODE "file(RENAME \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/Stickwell\"
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/stickwell\")")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/StickwellSettings/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/stickwell)

set(_linux ${PROJECT_SOURCE_DIR}/data/linux)
install(FILES ${_linux}/stickwell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_linux}/stickwell.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icons are drawn by the program's own picture code, at every size the theme lists.
add_executable(make_icons ${PROJECT_SOURCE_DIR}/tools/make_icons.cpp)
target_link_libraries(make_icons PRIVATE stickwell_forms Qt6::Gui)
set(_icons ${CMAKE_BINARY_DIR}/icons/hicolor)
add_custom_command(OUTPUT ${_icons}/256x256/apps/stickwell.png
  COMMAND make_icons ${_icons}
  DEPENDS make_icons ${PROJECT_SOURCE_DIR}/src/forms/mapper/stick_picture.h
  COMMENT "Drawing the program's icons")
# Debian wants the manual page and the changelog compressed without a time stamp.
set(_doc ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${_doc}/stickwell.1.gz ${_doc}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_doc}
  COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${_linux}/stickwell.1 ${_doc}/stickwell.1.gz
  COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${_linux}/changelog ${_doc}/changelog.gz
  DEPENDS ${_linux}/stickwell.1 ${_linux}/changelog
  VERBATIM)
add_custom_target(stickwell_install_files ALL
  DEPENDS ${_icons}/256x256/apps/stickwell.png ${_doc}/stickwell.1.gz ${_doc}/changelog.gz)
install(DIRECTORY ${_icons} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${_doc}/stickwell.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_doc}/changelog.gz ${_linux}/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/stickwell)

set(CPACK_PACKAGE_NAME stickwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${STICKWELL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set up the controllers of an arcade box")
set(CPACK_PACKAGE_DESCRIPTION "Stickwell writes each key, joystick button, stick or hat
direction picked on a picture of the controller into the settings files of a
HyperSpin arcade box: HyperSpin, RocketLauncher, RetroArch and MAME, per system
and per player. It backs up every file before changing it, configures all of
them in one pass with its wizard, and can turn joystick input into the keys
the frontend listens to. The interface is in French.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The libraries come from the binary itself (Qt 6 widgets, X11); Qt's French
# texts are loaded by name at start, SDL2 when the joysticks start, XTest at the first key sent.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, libsdl2-2.0-0, libxtst6")
# The box's frontend runs under Wine; MAME builds the driver database; fonts-wine has the
# Tahoma the fixed layouts were drawn for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine, mame, fonts-wine")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
