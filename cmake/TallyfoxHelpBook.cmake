# The help book (resources/help) beside the application: in the build, a folder "resources"
# next to the program; once installed, <prefix>/share/tallyfox. The folder's name is the
# information list's CFBundleHelpBookFolder. The book's README is for its authors and stays behind.
set(TALLYFOX_HELP_BOOK_FOLDER "Tallyfox Help")
set(TALLYFOX_HELP_BOOK_DIR "${TALLYFOX_APPLICATION_DIR}/resources/${TALLYFOX_HELP_BOOK_FOLDER}")

file(GLOB_RECURSE tallyfox_help_sources CONFIGURE_DEPENDS
    RELATIVE ${CMAKE_SOURCE_DIR}/resources/help ${CMAKE_SOURCE_DIR}/resources/help/*)
list(REMOVE_ITEM tallyfox_help_sources README.md)
set(tallyfox_help_outputs)
foreach(file IN LISTS tallyfox_help_sources)
    add_custom_command(OUTPUT "${TALLYFOX_HELP_BOOK_DIR}/${file}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different
            "${CMAKE_SOURCE_DIR}/resources/help/${file}" "${TALLYFOX_HELP_BOOK_DIR}/${file}"
        DEPENDS "${CMAKE_SOURCE_DIR}/resources/help/${file}"
        VERBATIM)
    list(APPEND tallyfox_help_outputs "${TALLYFOX_HELP_BOOK_DIR}/${file}")
    get_filename_component(subfolder "${file}" DIRECTORY)
    if(TALLYFOX_GUI) # the book is the application's: a build without it installs none
        install(FILES "${CMAKE_SOURCE_DIR}/resources/help/${file}"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/tallyfox/${TALLYFOX_HELP_BOOK_FOLDER}/${subfolder}")
    endif()
endforeach()
add_custom_target(tallyfox_help_book ALL DEPENDS ${tallyfox_help_outputs})
