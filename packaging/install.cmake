# The Linux desktop integration and the Debian package.
#
# `make install` (cmake --install; PREFIX and DESTDIR honoured) installs the
# executable, the desktop entry named by the application id, the X12 file
# types (shared MIME-info), the hicolor icons rendered from the artwork, the
# AppStream metainfo, the manual page, the copyright and the changelog.
# `make package` (CPack) builds the .deb of the same files for /usr, its
# dependencies named by dpkg-shlibdeps from Debian's packages. Included from
# the top CMakeLists.txt once the shell's targets exist.
include(GNUInstallDirs)

set(QV_APP_ID com.quorvane.desktop)
set(QV_PACKAGE_NAME quorvane-desktop)
set(QV_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(QV_PACKAGING_BUILD ${CMAKE_BINARY_DIR}/packaging)

# The package's version is the project's. The changelog and the metainfo keep
# the history of releases; their newest entry must be this version, so a new
# version cannot be built without a line in each.
set(QV_APP_VERSION ${PROJECT_VERSION})
file(STRINGS ${QV_PACKAGING_DIR}/changelog QV_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT QV_CHANGELOG_TOP MATCHES "^${QV_PACKAGE_NAME} \\(${QV_APP_VERSION}-1\\) ")
  message(FATAL_ERROR "packaging/changelog: its newest entry is not version ${QV_APP_VERSION}-1 "
    "of desktop/package.json; add an entry for it")
endif()
file(READ ${QV_PACKAGING_DIR}/${QV_APP_ID}.metainfo.xml QV_METAINFO)
string(REGEX MATCH "<release version=\"([^\"]*)\"" QV_METAINFO_RELEASE "${QV_METAINFO}")
if(NOT CMAKE_MATCH_1 STREQUAL QV_APP_VERSION)
  message(FATAL_ERROR "packaging/${QV_APP_ID}.metainfo.xml: its newest release is \"${CMAKE_MATCH_1}\", "
    "not version ${QV_APP_VERSION} of desktop/package.json; add a release for it")
endif()

# Directories the install creates are rwxr-xr-x whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual page and the changelog, compressed without a name or a time stamp
# in them, so the same sources give the same bytes.
# The manual page names the version.
configure_file(${QV_PACKAGING_DIR}/quorvane-desktop.1.in ${QV_PACKAGING_BUILD}/man/quorvane-desktop.1 @ONLY)
add_custom_command(
  OUTPUT ${QV_PACKAGING_BUILD}/quorvane-desktop.1.gz ${QV_PACKAGING_BUILD}/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${QV_PACKAGING_BUILD}/man/quorvane-desktop.1 ${QV_PACKAGING_BUILD}/quorvane-desktop.1
  COMMAND ${CMAKE_COMMAND} -E copy ${QV_PACKAGING_DIR}/changelog ${QV_PACKAGING_BUILD}/changelog.Debian
  COMMAND gzip -9nf ${QV_PACKAGING_BUILD}/quorvane-desktop.1 ${QV_PACKAGING_BUILD}/changelog.Debian
  DEPENDS ${QV_PACKAGING_BUILD}/man/quorvane-desktop.1 ${QV_PACKAGING_DIR}/changelog
  COMMENT "Compressing the manual page and the changelog"
  VERBATIM)
add_custom_target(qv_packaging_docs ALL
  DEPENDS ${QV_PACKAGING_BUILD}/quorvane-desktop.1.gz ${QV_PACKAGING_BUILD}/changelog.Debian.gz)

# The shipped executable is hardened as Debian builds its own packages:
# fortified libc calls and a Global Offset Table that is read-only once loaded.
foreach(target qv_shell_core qv_embedded_assets qv_shell_platform quorvane-desktop)
  target_compile_definitions(${target} PRIVATE _FORTIFY_SOURCE=2)
endforeach()
target_link_options(quorvane-desktop PRIVATE -Wl,-z,relro -Wl,-z,now)

install(TARGETS quorvane-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package) also drops the compiler's notes, as
# Debian's own packaging does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorvane-desktop\" COMMAND_ERROR_IS_FATAL ANY)
  endif()
")

# The desktop entry starts the installed executable by its full path, so it
# works from any prefix; the path is known only when installing (make install
# PREFIX=… overrides the configured prefix).
install(CODE "
  set(QV_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorvane-desktop\")
  configure_file(\"${QV_PACKAGING_DIR}/${QV_APP_ID}.desktop.in\"
    \"${QV_PACKAGING_BUILD}/${QV_APP_ID}.desktop\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\" TYPE FILE
    FILES \"${QV_PACKAGING_BUILD}/${QV_APP_ID}.desktop\")
")
install(FILES ${QV_PACKAGING_DIR}/${QV_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${QV_PACKAGING_DIR}/${QV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon set: 32, 128 and 256 pixels (the 256 is also the 128 at double
# density) and the artwork itself as the scalable icon.
set(QV_HICOLOR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(icon "32x32.png:32x32" "128x128.png:128x128" "128x128@2x.png:128x128@2" "128x128@2x.png:256x256")
  string(REPLACE ":" ";" icon "${icon}")
  list(GET icon 0 file)
  list(GET icon 1 folder)
  install(FILES ${QV_RENDERED_ICONS}/icons/${file} DESTINATION ${QV_HICOLOR}/${folder}/apps RENAME ${QV_APP_ID}.png)
endforeach()
install(FILES ${QV_PACKAGING_DIR}/icons/${QV_APP_ID}.svg DESTINATION ${QV_HICOLOR}/scalable/apps)

install(FILES ${QV_PACKAGING_BUILD}/quorvane-desktop.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QV_PACKAGING_DIR}/copyright ${QV_PACKAGING_BUILD}/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QV_PACKAGE_NAME})

# Installed straight into a system (no DESTDIR), the desktop's caches are
# refreshed so the menu entry, the file types and the icon take effect at once.
# A package leaves that to the package manager's triggers.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    set(share \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
    foreach(step \"update-mime-database;\${share}/mime\"
                 \"update-desktop-database;-q;\${share}/applications\"
                 \"gtk-update-icon-cache;-q;-t;-f;\${share}/icons/hicolor\")
      list(POP_FRONT step tool)
      find_program(QV_TOOL_\${tool} \${tool})
      if(QV_TOOL_\${tool})
        list(JOIN step \" \" arguments)
        message(STATUS \"Refreshing: \${tool} \${arguments}\")
        execute_process(COMMAND \${QV_TOOL_\${tool}} \${step})
      endif()
    endforeach()
  endif()
")

# The tests of the desktop integration. The window test installs into a
# prefix of its own and opens files the way a desktop does; package-deb builds
# the .deb and checks it (contents, lintian, validators); package-install
# installs it with apt, starts it from /usr/bin and removes it: it changes the
# machine, so it runs only as root and when asked (QV_TEST_PACKAGE_INSTALL=1,
# as continuous integration does), and skips otherwise.
add_test(NAME shell-window-desktop-entry
  COMMAND ${CMAKE_SOURCE_DIR}/src/tests/window/run.sh
    $<TARGET_FILE:quorvane-desktop-automation> $<TARGET_FILE:quorvane-desktop>
    ${QV_PACKAGING_BUILD}/desktop-entry-test-output ${CMAKE_SOURCE_DIR}/src/tests/window/desktop_entry_test.mjs)
# The window tests wait for what the window shows; the limit only ends a run that hangs.
set_tests_properties(shell-window-desktop-entry PROPERTIES TIMEOUT 1800
  ENVIRONMENT "QV_BUILD_DIR=${CMAKE_BINARY_DIR};QV_RENDERED_ICONS=${QV_RENDERED_ICONS}")
add_test(NAME package-deb
  COMMAND ${QV_PACKAGING_DIR}/tests/check_deb.sh ${CMAKE_BINARY_DIR} ${QV_RENDERED_ICONS} ${QV_PACKAGING_BUILD}/package-test
    ${QV_APP_VERSION})
set_tests_properties(package-deb PROPERTIES TIMEOUT 300 FIXTURES_SETUP qv_deb)
add_test(NAME package-install
  COMMAND ${QV_PACKAGING_DIR}/tests/install_deb.sh ${QV_PACKAGING_BUILD}/package-test)
set_tests_properties(package-install PROPERTIES TIMEOUT 900 FIXTURES_REQUIRED qv_deb SKIP_RETURN_CODE 77)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QV_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${QV_APP_VERSION})
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_CONTACT "Quorvane <support@quorvane.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Quorvane desktop — local 835/837 reconciliation and underpayment recovery")
set(CPACK_PACKAGE_DESCRIPTION
  "Quorvane reads the X12 files a clearinghouse delivers (835 remittances, 837
claims, 277CA and 999 acknowledgements), reconciles every payment to its claims
and bank deposits, explains every adjustment code, finds underpaid, denied and
never-paid claims, ranks what can be recovered with its appeal deadline and
exports the evidence. No data leaves the computer.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quorvane.com)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
# Installed under /usr through DESTDIR, so the desktop entry names /usr/bin.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
