# Checked builds. Each wants a build folder of its own:
#   cmake -B build-asan -DROK_SANITIZE=ON      AddressSanitizer and UBSan
#   cmake -B build-tsan -DROK_TSAN=ON          ThreadSanitizer (tests/tsan.supp)
#   cmake -B build-fuzz -DROK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-16
#                                              libFuzzer targets (tests/fuzz)
option(ROK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ROK_FUZZ "Build the fuzz targets (clang's libFuzzer; implies ROK_SANITIZE)" OFF)
option(ROK_TSAN "Build with ThreadSanitizer" OFF)

if(ROK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ROK_FUZZ needs clang (16 or later): -DCMAKE_CXX_COMPILER=clang++-16")
    endif()
    set(ROK_SANITIZE ON)
    # Every object is instrumented for coverage; the fuzzer's main comes in
    # only with the fuzz targets (tests/fuzz).
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(ROK_SANITIZE)
    # A fault stops the program at once, so that no test passes over one.
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(ROK_TSAN)
    if(ROK_SANITIZE)
        message(FATAL_ERROR "ROK_TSAN does not go with ROK_SANITIZE: build each in a folder of its own")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    # The tests run with the repository's suppressions, each of which says
    # why it is there; a report fails its suite (TSan's exit code). The
    # stopped-server tests fork the guard that continues a server from a
    # process that runs threads (the child only starts a shell), which
    # ThreadSanitizer would otherwise end the test for.
    set(ROK_TEST_SANITIZER_ENV
        "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp second_deadlock_stack=1 history_size=4 die_after_fork=0")
endif()
