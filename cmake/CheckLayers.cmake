# cmake -DSOURCE_DIR=<repository> -P cmake/CheckLayers.cmake
#
# The core's folders form layers: a file may include headers of its own folder and of the
# folders below it, never of a folder above. The order, bottom first, is TALLYFOX_LAYERS below;
# a folder of src/core that is missing from it is an error too, so a new folder has to be given
# its place. Fails (exit code 1) with one line per include that runs against the order.

set(TALLYFOX_LAYERS
    base
    ports
    prefs
    scan
    rules
    informat
    outformat
    bank
    invest
    listimport
    session
    app)

if(NOT SOURCE_DIR)
    get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
set(core "${SOURCE_DIR}/src/core")

set(rank 0)
foreach(layer IN LISTS TALLYFOX_LAYERS)
    set(rank_${layer} ${rank})
    math(EXPR rank "${rank} + 1")
endforeach()

set(faults "")
file(GLOB folders LIST_DIRECTORIES true "${core}/*")
foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${folder}")
        get_filename_component(name "${folder}" NAME)
        if(NOT DEFINED rank_${name})
            list(APPEND faults "src/core/${name}/: a folder without a place in the layer order (cmake/CheckLayers.cmake)")
        endif()
    endif()
endforeach()

file(GLOB_RECURSE sources "${core}/*.h" "${core}/*.cpp")
foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative "${core}" "${source}")
    string(REGEX REPLACE "/.*" "" layer "${relative}")
    if(NOT DEFINED rank_${layer})
        continue()
    endif()
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"core/[^/\"]+/")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"core/([^/\"]+)/.*$" "\\1" target "${line}")
        if(NOT DEFINED rank_${target})
            list(APPEND faults "src/core/${relative}: includes core/${target}/, a folder without a place in the layer order")
        elseif(rank_${target} GREATER rank_${layer})
            string(STRIP "${line}" shown)
            list(APPEND faults "src/core/${relative}: ${shown} (${layer} is below ${target})")
        endif()
    endforeach()
endforeach()

if(faults)
    list(LENGTH faults count)
    foreach(fault IN LISTS faults)
        message("${fault}")
    endforeach()
    message(FATAL_ERROR "${count} include(s) against the layer order: ${TALLYFOX_LAYERS}")
endif()
message(STATUS "The core's includes follow the layer order: ${TALLYFOX_LAYERS}")
