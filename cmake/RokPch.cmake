# Precompiled headers. Parsing Qt's headers is most of the time spent on a
# small source; with a precompiled header it is done once per target.
include(${CMAKE_CURRENT_LIST_DIR}/RokTargets.cmake)

option(ROK_PCH "Build with precompiled headers" ON)
if(ROK_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A header that does not fit the flags would silently cost the saving.
    add_compile_options(-Winvalid-pch)
endif()

# rok_precompile_libraries(<dir>...): gives every library built under the
# folders its own precompiled header (their flags differ: export macros, PIC).
function(rok_precompile_libraries)
    if(NOT ROK_PCH)
        return()
    endif()
    rok_targets_below(targets ${ARGN})
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        list(LENGTH sources count)
        # A precompiled header pays off only over a few sources.
        if(type MATCHES "^(SHARED|STATIC|MODULE)_LIBRARY$" AND count GREATER 2)
            target_precompile_headers(${target} PRIVATE
                "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/common.h>")
        endif()
    endforeach()
endfunction()
