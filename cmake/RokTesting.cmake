include(GoogleTest)

add_library(rok_testmain STATIC ${CMAKE_SOURCE_DIR}/tests/support/testmain.cpp)
target_link_libraries(rok_testmain PUBLIC platform Qt6::Widgets GTest::gtest)
target_include_directories(rok_testmain PUBLIC ${CMAKE_SOURCE_DIR})

# rok_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable, registered with CTest test by test. Widgets run
# offscreen so that the suite needs no display.
function(rok_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} rok_testmain GTest::gtest)
    target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/qtprinters.h)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
        DISCOVERY_TIMEOUT 60)
endfunction()
