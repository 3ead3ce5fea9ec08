include_guard(GLOBAL)

# rok_targets_below(<var> <dir>...): every target made in the folders and the
# folders below them, for settings given to a whole part of the tree.
function(rok_targets_below var)
    set(found)
    foreach(dir ${ARGN})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        list(APPEND found ${targets})
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        if(subdirs)
            rok_targets_below(below ${subdirs})
            list(APPEND found ${below})
        endif()
    endforeach()
    set(${var} ${found} PARENT_SCOPE)
endfunction()
