# Test helpers shared by every tests/<subsystem>/CMakeLists.txt.
#   horavia_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
#   horavia_add_qttest(NAME SOURCES a.cpp LIBS lib1)
# Tests run in the C locale; Qt tests run on the offscreen platform.

if(CMAKE_CROSSCOMPILING)
    # Debian ships GoogleTest as source; build it with the cross compiler.
    if(NOT TARGET gtest)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    endif()
    set(HORAVIA_GTEST_LIBS gtest gmock gtest_main)
else()
    find_package(GTest REQUIRED)
    set(HORAVIA_GTEST_LIBS GTest::gtest GTest::gmock GTest::gtest_main)
    include(GoogleTest)
endif()

set(HORAVIA_TEST_ENV "LC_ALL=C" "LANG=C" "QT_QPA_PLATFORM=offscreen" "WINEDEBUG=-all")
if(CMAKE_CROSSCOMPILING)
    # A Wine prefix of the build's own, prepared by scripts/test.sh.
    list(APPEND HORAVIA_TEST_ENV "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix")
    # Wine drops QT_* variables: scripts/test.sh sets the platform and fonts in the prefix.
    if(HORAVIA_WINEPATH)
        list(APPEND HORAVIA_TEST_ENV "WINEPATH=${HORAVIA_WINEPATH}")
    endif()
endif()

function(horavia_add_gtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} ${HORAVIA_GTEST_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(CMAKE_CROSSCOMPILING)
        # One ctest entry per executable: starting Wine per test case would be slow.
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${HORAVIA_TEST_ENV}")
    else()
        gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "${HORAVIA_TEST_ENV}" DISCOVERY_TIMEOUT 60)
    endif()
endfunction()

function(horavia_add_qttest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test Qt6::Widgets)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(CMAKE_CROSSCOMPILING)
        # Under Wine QtTest's report never reaches the console: it goes to tests/<name>.log,
        # which scripts/test.sh shows when the test fails.
        add_test(NAME ${name} COMMAND ${name} -o ${name}.log,txt WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${HORAVIA_TEST_ENV}")
endfunction()
