# Registers the tests of one test executable with CTest, read when ctest
# starts (the executable is listed once after each build of it). Each test
# suite runs in one process: starting a process per test case cost more than
# most test cases themselves. A failing suite's output names every test that
# ran, and testmain stops a single test that hangs, so the suite's own time
# limit is only an outer bound. With ROK_TEST_EACH set in the environment,
# every test case is registered on its own instead, as <area>.<Suite>.<Test>:
#     ROK_TEST_EACH=1 ctest --test-dir build -R 'AdoRecordset.Filter'
#
# Set by the including file: ROK_TEST_EXE, ROK_TEST_AREA, ROK_TEST_LIST (where
# the listing is kept) and ROK_TEST_DIR (the working folder).
set(_listing_ok TRUE)
if(NOT EXISTS "${ROK_TEST_LIST}" OR "${ROK_TEST_EXE}" IS_NEWER_THAN "${ROK_TEST_LIST}")
    set(_listing_ok FALSE)
    if(EXISTS "${ROK_TEST_EXE}")
        execute_process(COMMAND "${ROK_TEST_EXE}" --gtest_list_tests
                        WORKING_DIRECTORY "${ROK_TEST_DIR}"
                        OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors
                        RESULT_VARIABLE _result TIMEOUT 120)
        if(_result EQUAL 0)
            # GetParam() and TypeParam comments may hold any character.
            string(REGEX REPLACE "[ \t]+#[^\n]*" "" _listing "${_listing}")
            file(WRITE "${ROK_TEST_LIST}" "${_listing}")
            set(_listing_ok TRUE)
        endif()
    endif()
endif()

if(NOT _listing_ok)
    # A test that fails with the reason, rather than a run that has quietly
    # fewer tests.
    add_test(${ROK_TEST_AREA}.NOT_LISTED "${CMAKE_COMMAND}" -E echo
             "${ROK_TEST_EXE} --gtest_list_tests failed (${_result}): ${_errors}")
    set_tests_properties(${ROK_TEST_AREA}.NOT_LISTED PROPERTIES WILL_FAIL TRUE)
    return()
endif()

file(STRINGS "${ROK_TEST_LIST}" _lines)
set(_suite "")
set(_suites "")
foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.$")
        set(_suite "${CMAKE_MATCH_1}")
        if(_suite MATCHES "(^|/)DISABLED_")
            set(_suite "")
        else()
            list(APPEND _suites "${_suite}")
            set(_count_${_suite} 0)
            set(_cases_${_suite} "")
        endif()
    elseif(_suite AND _line MATCHES "^  ([A-Za-z0-9_/]+)$")
        set(_case "${CMAKE_MATCH_1}")
        if(NOT _case MATCHES "^DISABLED_")
            math(EXPR _count_${_suite} "${_count_${_suite}} + 1")
            list(APPEND _cases_${_suite} "${_case}")
        endif()
    endif()
endforeach()

set(_env QT_QPA_PLATFORM=offscreen)
if(ROK_TEST_SANITIZER_ENV)
    list(APPEND _env "${ROK_TEST_SANITIZER_ENV}")
endif()
# Suites that stop and start the spare servers of scripts/servers.sh take
# them in turns: one suite's stop would cut off another's session.
set(_spare_server_suites "ServerLoss|OnAServer|LostSource|LostServer|StalledServer")
foreach(_suite IN LISTS _suites)
    if(_count_${_suite} EQUAL 0)
        continue()
    endif()
    if("$ENV{ROK_TEST_EACH}" STREQUAL "")
        set(_name "${ROK_TEST_AREA}.${_suite}")
        add_test("${_name}" "${ROK_TEST_EXE}" "--gtest_filter=${_suite}.*")
        # Each test in the process has testmain's limit (300 s); the process
        # as a whole gets that once plus two minutes for every further test.
        math(EXPR _timeout "300 + 120 * (${_count_${_suite}} - 1)")
        set_tests_properties("${_name}" PROPERTIES WORKING_DIRECTORY "${ROK_TEST_DIR}"
                             ENVIRONMENT "${_env}" TIMEOUT ${_timeout})
        if(_suite MATCHES "${_spare_server_suites}")
            set_tests_properties("${_name}" PROPERTIES RESOURCE_LOCK corvane_spare_servers)
        endif()
    else()
        foreach(_case IN LISTS _cases_${_suite})
            set(_name "${ROK_TEST_AREA}.${_suite}.${_case}")
            add_test("${_name}" "${ROK_TEST_EXE}" "--gtest_filter=${_suite}.${_case}")
            set_tests_properties("${_name}" PROPERTIES WORKING_DIRECTORY "${ROK_TEST_DIR}"
                                 ENVIRONMENT "${_env}")
            if(_suite MATCHES "${_spare_server_suites}")
                set_tests_properties("${_name}" PROPERTIES RESOURCE_LOCK corvane_spare_servers)
            endif()
        endforeach()
    endif()
endforeach()
