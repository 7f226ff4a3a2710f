# Run by cmake --install (see TallyfoxInstall.cmake): writes the menu entry with the installed
# application's path. In: tallyfox_desktop_template, tallyfox_desktop_output, tallyfox_bindir
# and the install's CMAKE_INSTALL_PREFIX. Out: tallyfox_bin_folder, the installed bin folder
# (without DESTDIR, as the desktop will see it).
if(IS_ABSOLUTE "${tallyfox_bindir}")
    set(tallyfox_bin_folder "${tallyfox_bindir}")
else()
    set(tallyfox_bin_folder "${CMAKE_INSTALL_PREFIX}/${tallyfox_bindir}")
endif()
get_filename_component(tallyfox_bin_folder "${tallyfox_bin_folder}" ABSOLUTE)
set(tallyfox_program "${tallyfox_bin_folder}/Tallyfox")

foreach(control "\n" "\r" "\t")
    string(FIND "${tallyfox_program}" "${control}" found)
    if(NOT found EQUAL -1)
        message(FATAL_ERROR "The menu entry cannot name a program whose path holds a line break or tab: "
                            "${tallyfox_program}")
    endif()
endforeach()

# The desktop entry rules: Exec is a command line, quoted when the path holds a character the
# command line reserves (then ", `, $ and \ inside take a backslash), with % doubled; every value
# then escapes its backslashes once more.
set(tallyfox_exec "${tallyfox_program}")
set(reserved FALSE)
foreach(character " " "\"" "'" "\\" ">" "<" "~" "|" "&" ";" "$" "*" "?" "#" "(" ")" "`")
    string(FIND "${tallyfox_program}" "${character}" found)
    if(NOT found EQUAL -1)
        set(reserved TRUE)
    endif()
endforeach()
if(reserved)
    foreach(character "\\" "\"" "`" "$")
        string(REPLACE "${character}" "\\${character}" tallyfox_exec "${tallyfox_exec}")
    endforeach()
    set(tallyfox_exec "\"${tallyfox_exec}\"")
endif()
string(FIND "${tallyfox_program}" "%" found)
if(NOT found EQUAL -1)
    # Written as the rules have it (%%), but GLib's desktops look for the program with %% in its
    # name and find none.
    message(WARNING "A path with a percent sign may not start from the menu entry: ${tallyfox_program}")
endif()
string(REPLACE "%" "%%" tallyfox_exec "${tallyfox_exec}")
string(REPLACE "\\" "\\\\" TALLYFOX_EXEC "${tallyfox_exec}")
string(REPLACE "\\" "\\\\" TALLYFOX_TRYEXEC "${tallyfox_program}")

configure_file("${tallyfox_desktop_template}" "${tallyfox_desktop_output}" @ONLY)
