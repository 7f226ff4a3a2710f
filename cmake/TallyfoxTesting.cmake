# tallyfox_add_test(NAME name SOURCES a.cpp b.cpp [GUI] [LIBS extra...])
# One GoogleTest executable per area. Each test runs under a fixed locale; GUI tests
# drive real widgets on the offscreen platform.
function(tallyfox_add_test)
    cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS" ${ARGN})
    set(target test_${T_NAME})
    if(T_GUI)
        add_executable(${target} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/gui_main.cpp)
        target_link_libraries(${target} PRIVATE tallyfox_gui tallyfox_test_support ${T_LIBS})
    else()
        add_executable(${target} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/core_main.cpp)
        target_link_libraries(${target} PRIVATE tallyfox_core tallyfox_test_support ${T_LIBS})
    endif()
    target_link_libraries(${target} PRIVATE tallyfox_options GTest::gtest GTest::gmock)
    target_compile_definitions(${target} PRIVATE
        TALLYFOX_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
        TALLYFOX_CORPUS="${CMAKE_SOURCE_DIR}/tests/data/corpus")
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen")
endfunction()
