# Installed programs carry no debug information, as Debian ships its own: at install time each
# program is stripped as dh_strip strips it, with a GNU debuglink to its debug information, and
# the install component `dbgsym` puts that information in
# <prefix>/lib/debug/.build-id/<xx>/<rest>.debug (the layout of a -dbgsym package, where gdb
# finds a program's symbols by its build ID). A plain `cmake --install` does both; CPack makes
# the two packages of the two components. `cmake --install --strip` keeps no symbols.
# Usage, after the programs' install(TARGETS): pemvora_install_debug_split(TARGET...).
function(pemvora_install_debug_split)
    if(NOT CMAKE_OBJCOPY OR NOT CMAKE_READELF)
        message(FATAL_ERROR "The install rules need objcopy and readelf (binutils)")
    endif()
    # installed path (relative to the prefix) | built file, for each program
    set(programs)
    foreach(target IN LISTS ARGN)
        list(APPEND programs "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>|$<TARGET_FILE:${target}>")
    endforeach()
    set(common "
        set(PEMVORA_OBJCOPY \"${CMAKE_OBJCOPY}\")
        set(PEMVORA_READELF \"${CMAKE_READELF}\")
        set(PEMVORA_PROGRAMS \"${programs}\")
        set(PEMVORA_SCRATCH \"${CMAKE_CURRENT_BINARY_DIR}/debug_split\")")
    install(CODE "${common}
        set(PEMVORA_SPLIT strip)
        include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/split_debug_at_install.cmake\")")
    install(CODE "${common}
        set(PEMVORA_SPLIT keep)
        include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/split_debug_at_install.cmake\")"
        COMPONENT dbgsym)
endfunction()
