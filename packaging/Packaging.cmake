# Desktop installation and the Debian packages.
# `cmake --install` and `make package` (CPack, in the build directory) install the game, the
# balance simulator and the pack tool, with a menu entry, the app icon at the hicolor sizes
# (rendered from assets/images/app_icon.png at build time) and an AppStream description: the
# package zerbostan. The game server, its systemd unit and its settings are the package
# zerbostan-server.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)
set(ZERBOSTAN_APP_ID org.zerbostan.ZerbostanOnline)
set(ZERBOSTAN_ICON_SIZES 16 24 32 48 64 128 256)
set(ZERBOSTAN_ICON_FILES)
foreach(size ${ZERBOSTAN_ICON_SIZES})
  list(APPEND ZERBOSTAN_ICON_FILES ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/apps/${ZERBOSTAN_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${ZERBOSTAN_ICON_FILES}
  COMMAND zerbostan-icon-sizes ${CMAKE_SOURCE_DIR}/assets/images/app_icon.png
    ${CMAKE_CURRENT_BINARY_DIR}/icons ${ZERBOSTAN_APP_ID} ${ZERBOSTAN_ICON_SIZES}
  DEPENDS zerbostan-icon-sizes ${CMAKE_SOURCE_DIR}/assets/images/app_icon.png
  COMMENT "Rendering the app icon at the hicolor sizes")
add_custom_target(zerbostan-icons ALL DEPENDS ${ZERBOSTAN_ICON_FILES})
configure_file(${CMAKE_CURRENT_LIST_DIR}/zerbostan.desktop.in ${CMAKE_CURRENT_BINARY_DIR}/${ZERBOSTAN_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/zerbostan.metainfo.xml.in ${CMAKE_CURRENT_BINARY_DIR}/${ZERBOSTAN_APP_ID}.metainfo.xml @ONLY)

install(TARGETS zerbostan zerbostan-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS zerbostan-audio zerbostan-network LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zerbostan)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/make-patch-pack DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME zerbostan-make-patch-pack)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${ZERBOSTAN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${ZERBOSTAN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# The server installs only when asked for by name (`cmake --install build --component server`, as
# root: its settings go to /etc), so that a plain install of the game stays a user's own.
set(CPACK_COMPONENTS_ALL game)
if(ZERBOSTAN_SERVER)
  install(TARGETS zerbostan-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/server/zerbostan-server.service DESTINATION lib/systemd/system
    COMPONENT server EXCLUDE_FROM_ALL)
  # It may hold the database password: root's alone, which is who reads it for the unit.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/server/zerbostan-server.default DESTINATION /etc/default RENAME zerbostan-server
    PERMISSIONS OWNER_READ OWNER_WRITE COMPONENT server EXCLUDE_FROM_ALL)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_VENDOR Zerbostan)
set(CPACK_PACKAGE_CONTACT "Zerbostan developers <dev@zerbostan.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME zerbostan)
set(CPACK_DEBIAN_GAME_DESCRIPTION "Greengrocer management game that keeps selling while you are away
Run a greengrocer's stall in a Turkish neighbourhood: set prices, buy upgrades, hire staff, open branches and trade online. Includes the balance simulator and the patch-pack tool.")
# The window needs a platform plugin, which Qt ships in a package of its own; the pack tool needs rcc.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_GAME_PACKAGE_SUGGESTS "qt6-base-dev-tools")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME zerbostan-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "Game server of the greengrocer game Zerbostan Online
Answers the game's online play (sign-in, save sync, exchange, leaderboard, visits and gifts, market, chat) and serves its update files, keeping its data in SQLite or PostgreSQL. Runs as the systemd service zerbostan-server, which is installed disabled.")
# Qt's SQLite driver is a plugin, shipped in a package of its own; PostgreSQL goes through libpq,
# which the server links.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, libqt6sql6-sqlite")
# The settings are a conffile: an upgrade keeps the operator's changes.
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_LIST_DIR}/server/conffiles"
  "${CMAKE_CURRENT_LIST_DIR}/server/postinst;${CMAKE_CURRENT_LIST_DIR}/server/prerm;${CMAKE_CURRENT_LIST_DIR}/server/postrm")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
