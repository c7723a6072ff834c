# The two Debian packages of Veskar, made by CPack from an install of this build (./build.sh package
# runs `cpack -G DEB --config <dir>/CPackConfig.cmake` on the test build):
#
#   veskar          the desktop program (veskar and its desktop module), tidyout, the help book,
#                   the desktop entry, icons and AppStream file: the default install component and
#                   `debian` (its copyright and changelog).
#   veskar-server   veskar-server, the console alone without Qt or X, and its system service: the
#                   `server` component and `server_system` (the unit, the system user, the
#                   service's settings in /etc/veskar, its copyright and changelog).
#
# No file is in both. `debian` and `server_system` are left out of a plain install (a system
# service is installed by its package, not by `cmake --install`); `removal_entry` (tidyout's
# removal script and menu entry, which a plain install writes) is left out of the packages: dpkg
# removes what it installed. The programs link the project's own libraries statically (the desktop
# module takes them from veskar), so dpkg-shlibdeps sees only the system's shared libraries.
#
# Included by the top-level CMakeLists.txt before the programs' own install rules.

set(VESKAR_PACKAGE_MAINTAINER "The Veskar developers <veskar@example.org>"
    CACHE STRING "Maintainer field of the Debian packages")
set(VESKAR_PACKAGE_HOMEPAGE "https://veskar.example.org/" CACHE STRING
    "Homepage field of the Debian packages")

set(veskar_debian_dir ${PROJECT_SOURCE_DIR}/packaging/debian)
set(veskar_server_dir ${PROJECT_SOURCE_DIR}/packaging/server)
set(veskar_package_build_dir ${PROJECT_BINARY_DIR}/package)

# Manual pages and the packages' changelog, compressed as Debian wants them (-9, no name or time
# stamp, so the bytes depend on the text alone).
find_program(VESKAR_GZIP gzip REQUIRED)
set(veskar_package_files)
function(veskar_gzip_file source output)
  get_filename_component(name ${output} NAME)
  string(REGEX REPLACE "\\.gz$" "" plain ${output})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${VESKAR_GZIP} -9nf ${plain}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  set(veskar_package_files ${veskar_package_files} ${output} PARENT_SCOPE)
endfunction()

foreach(page veskar tidyout veskar-server)
  veskar_gzip_file(${PROJECT_SOURCE_DIR}/share/man/${page}.1 ${veskar_package_build_dir}/man/${page}.1.gz)
endforeach()
install(FILES ${veskar_package_build_dir}/man/veskar.1.gz ${veskar_package_build_dir}/man/tidyout.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${veskar_package_build_dir}/man/veskar-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT server)
# A plain install's removal script takes them away again (paths relative to the data folder).
file(RELATIVE_PATH veskar_man_in_data ${CMAKE_INSTALL_FULL_DATADIR} ${CMAKE_INSTALL_FULL_MANDIR})
set_property(GLOBAL APPEND PROPERTY VESKAR_INSTALLED_DATA_FILES
             ${veskar_man_in_data}/man1/veskar.1.gz ${veskar_man_in_data}/man1/tidyout.1.gz
             ${veskar_man_in_data}/man1/veskar-server.1.gz)

# Each package's copyright and changelog, in its own documentation folder.
veskar_gzip_file(${veskar_debian_dir}/changelog ${veskar_package_build_dir}/doc/changelog.gz)
install(FILES ${veskar_debian_dir}/copyright ${veskar_package_build_dir}/doc/changelog.gz
        DESTINATION share/doc/veskar COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${veskar_debian_dir}/copyright ${veskar_package_build_dir}/doc/changelog.gz
        DESTINATION share/doc/veskar-server COMPONENT server_system EXCLUDE_FROM_ALL)
add_custom_target(veskar_package_files ALL DEPENDS ${veskar_package_files})

# The service: where this system's systemd keeps units and sysusers entries (Debian 12: units in
# /lib/systemd/system), the site's settings in /etc/veskar.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_get_variable(VESKAR_SYSTEMD_UNIT_DIR systemd systemdsystemunitdir)
  pkg_get_variable(VESKAR_SYSUSERS_DIR systemd sysusersdir)
endif()
if(NOT VESKAR_SYSTEMD_UNIT_DIR)
  set(VESKAR_SYSTEMD_UNIT_DIR /lib/systemd/system)
endif()
if(NOT VESKAR_SYSUSERS_DIR)
  set(VESKAR_SYSUSERS_DIR /usr/lib/sysusers.d)
endif()
install(FILES ${veskar_server_dir}/veskar-server.service DESTINATION ${VESKAR_SYSTEMD_UNIT_DIR}
        COMPONENT server_system EXCLUDE_FROM_ALL)
install(FILES ${veskar_server_dir}/veskar-server.sysusers DESTINATION ${VESKAR_SYSUSERS_DIR}
        RENAME veskar-server.conf COMPONENT server_system EXCLUDE_FROM_ALL)
install(FILES ${veskar_server_dir}/server.reg DESTINATION /etc/veskar COMPONENT server_system EXCLUDE_FROM_ALL)

# The changelog's newest entry names the version being packaged.
file(STRINGS ${veskar_debian_dir}/changelog veskar_changelog_head LIMIT_COUNT 1)
if(NOT veskar_changelog_head MATCHES "^veskar \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/debian/changelog starts with \"${veskar_changelog_head}\": add an "
                  "entry for version ${PROJECT_VERSION} before packaging")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veskar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VESKAR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package-out)

# One package per group of components; not the removal entry.
set(veskar_default_component ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
if(NOT veskar_default_component)
  set(veskar_default_component Unspecified)
endif()
string(TOUPPER ${veskar_default_component} veskar_default_component_upper)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENTS_ALL ${veskar_default_component} debian server server_system)
set(CPACK_COMPONENT_${veskar_default_component_upper}_GROUP desktop)
set(CPACK_COMPONENT_DEBIAN_GROUP desktop)
set(CPACK_COMPONENT_SERVER_GROUP server)
set(CPACK_COMPONENT_SERVER_SYSTEM_GROUP server)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VESKAR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VESKAR_PACKAGE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE veskar)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# CPack indents the description's lines for the control file; Debian wants them under 80 columns.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME veskar)
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION "serverless chat for the local network")
string(JOIN "\n" CPACK_DEBIAN_DESKTOP_DESCRIPTION
       "serverless chat for the local network"
       "Veskar is a chat program for a local network. Every computer runs its own"
       "copy; the copies find each other by UDP broadcast, so no server has to be"
       "set up. Users chat in rooms and private chats, send alerts and delayed"
       "messages, transfer files with resume, browse the folders others share with"
       "their consent, and reach other networks through a relay server."
       ""
       "The program has a Qt desktop front end and a console front end"
       "(veskar --console); tidyout is its uninstaller.")
# The libraries the programs link come from dpkg-shlibdeps; setcap for postinst, Qt's SVG
# plugins (the built-in icons are SVG, loaded through QIcon) and the sound library (loaded at the
# first sound) are not seen there. The server plays no sound, so it goes without the last.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "libcap2-bin")
if(Qt6Svg_FOUND)
  string(APPEND CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS ", libqt6svg6")
endif()
if(CANBERRA_FOUND)
  string(APPEND CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS ", libcanberra0")
endif()
# The crypto library is opened by its name when the first secret is met, out of dpkg-shlibdeps'
# sight too; both programs keep sealed passwords.
get_filename_component(veskar_sodium_dir ${VESKAR_SODIUM_FILE} DIRECTORY)
execute_process(COMMAND dpkg-query -S ${veskar_sodium_dir}/${VESKAR_SODIUM_SONAME} OUTPUT_VARIABLE veskar_sodium_owner
                ERROR_QUIET RESULT_VARIABLE veskar_sodium_query)
if(veskar_sodium_query EQUAL 0 AND veskar_sodium_owner MATCHES "^([^:,]+)")
  set(veskar_crypto_package ${CMAKE_MATCH_1})
else()
  # Debian's name for a library's package: its name and run-time version, libsodium.so.23 in libsodium23.
  string(REGEX REPLACE "^lib([^.]+)\\.so\\.([0-9]+)$" "lib\\1\\2" veskar_crypto_package ${VESKAR_SODIUM_SONAME})
endif()
string(APPEND CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS ", ${veskar_crypto_package}")
# Fonts that draw what arrives from peers writing other scripts: Cyrillic and Greek (Noto's core),
# Chinese, Japanese and Korean, and emoji.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_CONTROL_EXTRA ${veskar_debian_dir}/veskar/postinst
    ${veskar_debian_dir}/veskar/postrm)

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME veskar-server)
string(JOIN "\n" CPACK_DEBIAN_SERVER_DESCRIPTION
       "Veskar server for the local network, without a desktop"
       "Veskar is a serverless chat for a local network. This package holds"
       "veskar-server, its console front end alone (no Qt, no X), and a system"
       "service that runs it as its own user: the always-on Ovix server and proxy"
       "that lets other networks in, and the messaging server that keeps delayed"
       "messages for absent users. /etc/veskar/server.reg says what it serves.")
# The system user comes from its sysusers entry.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "systemd-sysusers, ${veskar_crypto_package}")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${veskar_debian_dir}/veskar-server/postinst
    ${veskar_debian_dir}/veskar-server/prerm ${veskar_debian_dir}/veskar-server/postrm
    ${veskar_debian_dir}/veskar-server/conffiles)

include(CPack)
