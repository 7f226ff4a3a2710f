# The installed layout (cmake --install, tools/dev.sh install), relative to the prefix:
#
#   bin/Tallyfox, bin/tallyfox (a link to it), bin/tallyfox-convert
#   lib/tallyfox/libZuHelp.so*         the help bridge: private to the application, which finds it
#                                      through its RPATH ($ORIGIN/../lib/tallyfox)
#   libexec/tallyfox/Pagelamp          the help viewer, which ZuHelp starts by its path relative
#                                      to the application's folder (TALLYFOX_HELPER_FROM_BINDIR)
#   libexec/tallyfox/tallyfox-pdftext  the PDF reader (with Poppler), which both programs start
#                                      the same way
#   share/tallyfox/Tallyfox Help/...   the help book (cmake/TallyfoxHelpBook.cmake)
#   share/applications/org.tallyfox.Tallyfox.desktop
#   share/mime/packages/org.tallyfox.Tallyfox.xml
#   share/icons/hicolor/scalable/apps/org.tallyfox.Tallyfox.svg
#   share/icons/hicolor/<N>x<N>/apps/org.tallyfox.Tallyfox.png   (N = 16 32 48 64 128 256)
#
# Everything finds everything else relative to itself, so the tree works under any prefix and
# can be moved whole. Included before the targets are made, so that they can use the variables;
# tallyfox_install_rules() is called after all of them exist.
include(GNUInstallDirs)

set(TALLYFOX_INSTALL_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/tallyfox")
set(TALLYFOX_INSTALL_HELPERDIR "${CMAKE_INSTALL_LIBEXECDIR}/tallyfox")
# From the folder of the installed application to the private libraries and to the helper
# programs, e.g. "../lib/tallyfox" and "../libexec/tallyfox".
file(RELATIVE_PATH TALLYFOX_LIBDIR_FROM_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_LIBDIR}/tallyfox")
file(RELATIVE_PATH TALLYFOX_HELPER_FROM_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_LIBEXECDIR}/tallyfox")
file(RELATIVE_PATH TALLYFOX_LIBDIR_FROM_HELPERDIR "${CMAKE_INSTALL_FULL_LIBEXECDIR}/tallyfox"
     "${CMAKE_INSTALL_FULL_LIBDIR}/tallyfox")

set(TALLYFOX_DESKTOP_ID org.tallyfox.Tallyfox)
set(TALLYFOX_ICON_SIZES 16 32 48 64 128 256)

function(tallyfox_install_rules)
    set(desktop ${CMAKE_SOURCE_DIR}/resources/desktop)

    install(TARGETS tallyfox-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # A Qt of its own (not the system's) stays found from the installed programs.
    set_target_properties(tallyfox-convert PROPERTIES INSTALL_RPATH_USE_LINK_PATH TRUE)

    if(TARGET ZuHelp)
        install(TARGETS ZuHelp LIBRARY DESTINATION ${TALLYFOX_INSTALL_PRIVATE_LIBDIR}
                               NAMELINK_SKIP)
    endif()
    if(TARGET Pagelamp)
        install(TARGETS Pagelamp RUNTIME DESTINATION ${TALLYFOX_INSTALL_HELPERDIR})
        set_target_properties(Pagelamp PROPERTIES INSTALL_RPATH_USE_LINK_PATH TRUE
                              INSTALL_RPATH "$ORIGIN/${TALLYFOX_LIBDIR_FROM_HELPERDIR}")
    endif()

    if(TARGET tallyfox-pdftext)
        install(TARGETS tallyfox-pdftext RUNTIME DESTINATION ${TALLYFOX_INSTALL_HELPERDIR})
        set_target_properties(tallyfox-pdftext PROPERTIES INSTALL_RPATH_USE_LINK_PATH TRUE)
    endif()

    if(NOT TARGET Tallyfox)
        return() # no application: no menu entry, icon or file types that would name it
    endif()
    install(TARGETS Tallyfox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    set_target_properties(Tallyfox PROPERTIES INSTALL_RPATH_USE_LINK_PATH TRUE)
    if(TARGET ZuHelp)
        set_target_properties(Tallyfox PROPERTIES INSTALL_RPATH "$ORIGIN/${TALLYFOX_LIBDIR_FROM_BINDIR}")
    endif()

    # The menu entry names the program by its installed path, which is known only when the
    # install runs (cmake --install --prefix may choose another prefix than the configured one),
    # so it is written then. A path outside PATH (~/.local/bin before the next login) still starts.
    install(CODE "
        set(tallyfox_desktop_template \"${desktop}/${TALLYFOX_DESKTOP_ID}.desktop.in\")
        set(tallyfox_desktop_output \"${CMAKE_CURRENT_BINARY_DIR}/${TALLYFOX_DESKTOP_ID}.desktop\")
        set(tallyfox_bindir \"${CMAKE_INSTALL_BINDIR}\")
        include(\"${CMAKE_SOURCE_DIR}/cmake/TallyfoxDesktopEntry.cmake\")
        file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/applications\"
             TYPE FILE FILES \"\${tallyfox_desktop_output}\")
        file(CREATE_LINK Tallyfox \"\$ENV{DESTDIR}\${tallyfox_bin_folder}/tallyfox\" SYMBOLIC)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${tallyfox_bin_folder}/tallyfox\")
    ")

    install(FILES ${desktop}/${TALLYFOX_DESKTOP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages)
    set(icons ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
    install(FILES ${desktop}/icons/${TALLYFOX_DESKTOP_ID}.svg DESTINATION ${icons}/scalable/apps)
    foreach(size IN LISTS TALLYFOX_ICON_SIZES)
        install(FILES ${desktop}/icons/${TALLYFOX_DESKTOP_ID}-${size}.png
                DESTINATION ${icons}/${size}x${size}/apps RENAME ${TALLYFOX_DESKTOP_ID}.png)
    endforeach()
endfunction()
