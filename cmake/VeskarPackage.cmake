# The Debian package of Veskar, made by CPack from an install of this build (./build.sh package
# builds for /usr, then runs `cpack -G DEB --config <dir>/CPackConfig.cmake`).
#
# Included by the top-level CMakeLists.txt before the programs' own install rules. The package
# holds the default install component and the `debian` component below; it leaves out
# `removal_entry` (tidyout's removal script and menu entry, which a plain install writes): dpkg
# removes what it installed. The programs link the project's own libraries statically, so
# dpkg-shlibdeps sees only the system's shared libraries.

set(VESKAR_PACKAGE_MAINTAINER "The Veskar developers <veskar@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(VESKAR_PACKAGE_HOMEPAGE "https://veskar.example.org/" CACHE STRING
    "Homepage field of the Debian package")

set(veskar_debian_dir ${PROJECT_SOURCE_DIR}/packaging/debian)
set(veskar_package_build_dir ${PROJECT_BINARY_DIR}/package)

# Manual pages and the package's changelog, compressed as Debian wants them (-9, no name or time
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

foreach(page veskar tidyout)
  veskar_gzip_file(${PROJECT_SOURCE_DIR}/share/man/${page}.1 ${veskar_package_build_dir}/man/${page}.1.gz)
  install(FILES ${veskar_package_build_dir}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# A plain install's removal script takes them away again (paths relative to the data folder).
file(RELATIVE_PATH veskar_man_in_data ${CMAKE_INSTALL_FULL_DATADIR} ${CMAKE_INSTALL_FULL_MANDIR})
set_property(GLOBAL APPEND PROPERTY VESKAR_INSTALLED_DATA_FILES
             ${veskar_man_in_data}/man1/veskar.1.gz ${veskar_man_in_data}/man1/tidyout.1.gz)

# The copyright and changelog go into the package only: the `debian` component is not part of a
# plain install.
veskar_gzip_file(${veskar_debian_dir}/changelog ${veskar_package_build_dir}/doc/changelog.gz)
set(veskar_package_docdir share/doc/veskar)
install(FILES ${veskar_debian_dir}/copyright ${veskar_package_build_dir}/doc/changelog.gz
        DESTINATION ${veskar_package_docdir} COMPONENT debian EXCLUDE_FROM_ALL)
add_custom_target(veskar_package_files ALL DEPENDS ${veskar_package_files})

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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serverless chat for the local network")
# CPack indents the lines for the control file; Debian wants them under 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Veskar is a chat program for a local network. Every computer runs its own"
       "copy; the copies find each other by UDP broadcast, so no server has to be"
       "set up. Users chat in rooms and private chats, send alerts and delayed"
       "messages, transfer files with resume, browse the folders others share with"
       "their consent, and reach other networks through a relay server."
       ""
       "The program has a Qt desktop front end and a console front end"
       "(veskar --console); tidyout is its uninstaller.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package-out)
# Only the default component and the package's own files: not the removal entry.
set(veskar_default_component ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
if(NOT veskar_default_component)
  set(veskar_default_component Unspecified)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};${veskar_default_component};/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VESKAR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VESKAR_PACKAGE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; setcap for postinst and Qt's SVG
# plugins (the built-in icons are SVG, loaded through QIcon) are not seen there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin")
if(Qt6Svg_FOUND)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6svg6")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${veskar_debian_dir}/postinst ${veskar_debian_dir}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
