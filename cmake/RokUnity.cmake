# Unity builds. A library's or a test folder's sources are compiled a batch
# at a time, as one translation unit: the headers (Qt's above all) are read
# once per batch instead of once per source, which takes most of the build's
# time away. File-local names (anonymous namespaces, static functions) must
# therefore differ between the sources of one target; a source whose names
# clash with another's is listed in its folder's CMakeLists.txt with
# rok_compile_alone().
include(${CMAKE_CURRENT_LIST_DIR}/RokTargets.cmake)

option(ROK_UNITY "Build libraries and tests in unity batches" ON)
set(ROK_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

# rok_compile_alone(<target> <sources...>): compiled on their own, out of the
# unity batches of <target> (paths relative to the calling folder).
function(rok_compile_alone target)
    foreach(source ${ARGN})
        get_filename_component(path ${source} ABSOLUTE)
        set_source_files_properties(${path} TARGET_DIRECTORY ${target}
                                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
endfunction()

# rok_unity_build(<dir>...): unity batches for every library and object
# library made under the folders.
function(rok_unity_build)
    if(NOT ROK_UNITY)
        return()
    endif()
    rok_targets_below(targets ${ARGN})
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(SHARED|STATIC|MODULE|OBJECT)_LIBRARY$")
            set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                  UNITY_BUILD_BATCH_SIZE ${ROK_UNITY_BATCH})
            if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
                # GCC warns of a class in a header that derives from a type
                # of an anonymous namespace; the sources that a batch includes
                # count as headers to it, so every test fixture in an
                # anonymous namespace would be warned of.
                target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
            endif()
        endif()
    endforeach()
endfunction()
