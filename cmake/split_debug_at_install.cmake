# Run by the install script (see install_debug_split.cmake) in its own scope, so that the
# files it writes join the install manifest. PEMVORA_PROGRAMS: "installed|built" for each
# program, the installed path relative to the prefix; PEMVORA_SPLIT: strip (the installed
# programs) or keep (their debug information, read from the built files, which are the same
# programs: both steps make the same bytes, so the link's checksum holds in either package).
foreach(program IN LISTS PEMVORA_PROGRAMS)
    string(REPLACE "|" ";" program "${program}")
    list(GET program 0 installed)
    list(GET program 1 built)
    set(installed "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${installed}")
    execute_process(COMMAND "${PEMVORA_READELF}" -n "${built}" OUTPUT_VARIABLE notes
                    COMMAND_ERROR_IS_FATAL ANY)
    if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
        message(FATAL_ERROR "${built} has no build ID to file its debug information under")
    endif()
    set(debug_name "lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
    if(PEMVORA_SPLIT STREQUAL "strip")
        # Already stripped by `cmake --install --strip`: nothing to link to.
        execute_process(COMMAND "${PEMVORA_READELF}" -S -W "${installed}" OUTPUT_VARIABLE sections
                        COMMAND_ERROR_IS_FATAL ANY)
        if(NOT sections MATCHES "\\.debug_info")
            continue()
        endif()
        message(STATUS "Stripping: ${installed}")
        set(debug "${PEMVORA_SCRATCH}/${debug_name}")
        get_filename_component(debug_dir "${debug}" DIRECTORY)
        file(MAKE_DIRECTORY "${debug_dir}")
        execute_process(COMMAND "${PEMVORA_OBJCOPY}" --only-keep-debug "${built}" "${debug}"
                        COMMAND_ERROR_IS_FATAL ANY)
        # What dh_strip takes from a program: the debug information, the symbols no
        # relocation needs, the compiler's comment.
        execute_process(COMMAND "${PEMVORA_OBJCOPY}" --strip-unneeded --remove-section=.comment
                                --remove-section=.note "${installed}" COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND "${PEMVORA_OBJCOPY}" "--add-gnu-debuglink=${debug}" "${installed}"
                        COMMAND_ERROR_IS_FATAL ANY)
        file(REMOVE "${debug}")
    elseif(NOT CMAKE_INSTALL_DO_STRIP)
        set(debug "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${debug_name}")
        message(STATUS "Installing: ${debug}")
        get_filename_component(debug_dir "${debug}" DIRECTORY)
        file(MAKE_DIRECTORY "${debug_dir}")
        execute_process(COMMAND "${PEMVORA_OBJCOPY}" --only-keep-debug "${built}" "${debug}"
                        COMMAND_ERROR_IS_FATAL ANY)
        file(CHMOD "${debug}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${debug}")
    endif()
endforeach()
# The symbols' package shares the programs' documentation, as Debian's -dbgsym packages do.
if(PEMVORA_SPLIT STREQUAL "keep" AND CMAKE_INSTALL_COMPONENT STREQUAL "dbgsym"
   AND NOT CMAKE_INSTALL_DO_STRIP)
    set(doc "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/doc/pemvora-dbgsym")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/doc")
    file(CREATE_LINK pemvora "${doc}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${doc}")
endif()
