add_library(rok_testmain STATIC ${CMAKE_SOURCE_DIR}/tests/support/testmain.cpp)
target_link_libraries(rok_testmain PUBLIC platform Qt6::Widgets GTest::gtest)
target_include_directories(rok_testmain PUBLIC ${CMAKE_SOURCE_DIR})
set_target_properties(rok_testmain PROPERTIES AUTOMOC OFF)
# A test's clicks reach the widget the window finds under the pointer, as a
# user's do: a widget covered by another one cannot be clicked through.
target_compile_definitions(rok_testmain PUBLIC QTEST_QPA_MOUSE_HANDLING)
if(ROK_PCH)
    # Every test source shares this one precompiled header; their flags are
    # the same apart from definitions the header does not use. (QTest stays
    # out of it: its definitions name each test folder.)
    target_precompile_headers(rok_testmain PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/tests.h)
endif()

# rok_add_test(<name> SOURCES <files...> LIBS <targets...>)
# The sources of a test folder, compiled as the object library <name> (so
# that target_compile_definitions, add_dependencies and the like on <name>
# keep working) and linked into one test executable per library area (the
# first folder under tests/: tests_platform, tests_rok2, ...). Linking a few
# executables instead of one per folder keeps the build short. Each test
# suite is registered with CTest and runs in a process of its own (see
# RokTestSuites.cmake); widgets run offscreen so that the suite needs no
# display. File-local helpers of test sources belong in anonymous
# namespaces, as the sources of an area share one program.
function(rok_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "/.*" "" area "${rel}")
    if(area STREQUAL "" OR area MATCHES "^\\.\\.")
        message(FATAL_ERROR "rok_add_test(${name}) outside tests/")
    endif()
    add_library(${name} OBJECT ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} rok_testmain GTest::gtest)
    if(ROK_PCH)
        # The shared header brings the printers too: a header included before
        # it would keep the compiler from using it at all.
        target_precompile_headers(${name} REUSE_FROM rok_testmain)
    else()
        target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/qtprinters.h)
    endif()
    set_property(GLOBAL APPEND PROPERTY ROK_TEST_AREAS ${area})
    set_property(GLOBAL APPEND PROPERTY ROK_TEST_PARTS_${area} ${name})
endfunction()

# Makes the test executables once every test folder has added its parts.
function(rok_link_tests)
    get_property(areas GLOBAL PROPERTY ROK_TEST_AREAS)
    list(REMOVE_DUPLICATES areas)
    foreach(area ${areas})
        get_property(parts GLOBAL PROPERTY ROK_TEST_PARTS_${area})
        set(exe tests_${area})
        add_executable(${exe})
        target_link_libraries(${exe} PRIVATE ${parts})
        add_dependencies(${exe} ${parts})
        # What a part depends on (the libraries and modules its tests load at
        # run time) must be built with the executable: a dependency of an
        # object library orders only its compiling, so a build of the test
        # executable alone would leave those libraries out, or stale.
        foreach(part ${parts})
            get_target_property(loaded ${part} MANUALLY_ADDED_DEPENDENCIES)
            if(loaded)
                add_dependencies(${exe} ${loaded})
            endif()
        endforeach()
        # The tests are registered by cmake/RokTestSuites.cmake when ctest
        # starts, one CTest test per test suite.
        set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_include.cmake)
        file(GENERATE OUTPUT ${include_file} CONTENT
"set(ROK_TEST_EXE [==[$<TARGET_FILE:${exe}>]==])
set(ROK_TEST_AREA ${area})
set(ROK_TEST_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${exe}_list.txt]==])
set(ROK_TEST_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(ROK_TEST_SANITIZER_ENV [==[${ROK_TEST_SANITIZER_ENV}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/RokTestSuites.cmake]==])
")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
    endforeach()
endfunction()
