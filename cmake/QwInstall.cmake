# What `cmake --install` lays out under its prefix (`make install`: ~/.local):
#   lib/quenwick/<version>/       the program's own tree: bin/quenwick, lib/libqw_ffi.so, the
#                                 modules in lib/quenwick/, the resources in share/quenwick/ and
#                                 the marker that lets the program replace the tree itself
#   lib/quenwick/current          a link naming the tree that runs (the self-updater switches it)
#   bin/quenwick                  the launcher on the PATH: a link to current/bin/quenwick
#   share/applications/, share/icons/   the desktop entry and the icon, for that launcher
# cmake/QwUninstall.cmake removes exactly these; the learner's data is never under them.
set(qw_tree lib/quenwick/${PROJECT_VERSION})
# What runs the learner's program is writable by the learner alone, whatever the umask: a
# folder others may write lets them put another program in its place.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Before anything is put there: the folders on the way to what runs (the prefix, "lib", the
# install's own folder, "bin") must not be writable by others, who could otherwise move the
# program's folder or its launcher away and put their own in its place. The installing user's own
# are mended; another's refuses the install, unless the sticky bit keeps others from moving what is
# not theirs.
install(CODE [[
    set(qw_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    execute_process(COMMAND id -u OUTPUT_VARIABLE qw_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    foreach(dir "${qw_root}" "${qw_root}/lib" "${qw_root}/lib/quenwick" "${qw_root}/bin")
        if(NOT IS_DIRECTORY "${dir}" OR IS_SYMLINK "${dir}")
            continue()
        endif()
        execute_process(COMMAND stat -c "%u %a" "${dir}" OUTPUT_VARIABLE qw_stat
                        OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE qw_failed)
        if(qw_failed)
            message(FATAL_ERROR "Cannot read the rights of ${dir}")
        endif()
        separate_arguments(qw_stat)
        list(GET qw_stat 0 owner)
        list(GET qw_stat 1 mode)
        string(LENGTH "${mode}" length)
        math(EXPR last "${length} - 1")
        math(EXPR middle "${length} - 2")
        string(SUBSTRING "${mode}" ${last} 1 others)
        string(SUBSTRING "${mode}" ${middle} 1 group)
        set(sticky OFF)
        if(length GREATER 3)
            string(SUBSTRING "${mode}" 0 1 special)
            math(EXPR sticky_bit "${special} & 1")
            if(sticky_bit)
                set(sticky ON)
            endif()
        endif()
        math(EXPR open "(${group} & 2) | (${others} & 2)")
        if(NOT open OR sticky)
            continue()
        endif()
        if(owner STREQUAL qw_uid)
            execute_process(COMMAND chmod go-w "${dir}" RESULT_VARIABLE qw_failed)
            if(qw_failed)
                message(FATAL_ERROR "Cannot take the others' right to write from ${dir}")
            endif()
            message(STATUS "Others could write ${dir}; now only its owner can")
        else()
            message(FATAL_ERROR "Others may write ${dir}, which is not yours to change: install "
                                "elsewhere (make install PREFIX=...)")
        endif()
    endforeach()
]])

install(TARGETS quenwick RUNTIME DESTINATION ${qw_tree}/bin)
set_target_properties(quenwick PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
install(TARGETS qw_ffi LIBRARY DESTINATION ${qw_tree}/lib)
install(TARGETS QuenwickMedia QuenwickCharts LIBRARY DESTINATION ${qw_tree}/lib/quenwick)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/media DESTINATION ${qw_tree}/share/quenwick)

# The marker, the links, the desktop entry and the icon need the prefix of the install itself
# (`--prefix` may differ from the configured one). A shared system prefix gets no marker: it is
# never replaced by the program.
install(CODE "set(qw_tree \"${qw_tree}\")
set(qw_version \"${PROJECT_VERSION}\")
set(qw_source \"${PROJECT_SOURCE_DIR}\")")
install(CODE [[
    set(qw_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(qw_dir_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
        WORLD_EXECUTE)
    set(qw_file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    # The folder that holds the trees and the link to the one that runs, made by the rules above
    # (also by an older install, under a looser umask).
    file(CHMOD "${qw_root}/lib/quenwick" DIRECTORY_PERMISSIONS ${qw_dir_mode})
    # Makes `dir` and the folders above it that are missing, writable by their owner alone;
    # folders that were there keep their modes.
    function(qw_make_dir dir)
        if(NOT IS_DIRECTORY "${dir}")
            get_filename_component(parent "${dir}" DIRECTORY)
            qw_make_dir("${parent}")
            file(MAKE_DIRECTORY "${dir}")
            file(CHMOD "${dir}" DIRECTORY_PERMISSIONS ${qw_dir_mode})
        endif()
    endfunction()
    # Writes a file of ours readable by all and writable by its owner alone.
    function(qw_write path text)
        get_filename_component(dir "${path}" DIRECTORY)
        qw_make_dir("${dir}")
        file(WRITE "${path}" "${text}")
        file(CHMOD "${path}" PERMISSIONS ${qw_file_mode})
    endfunction()
    if(CMAKE_INSTALL_PREFIX MATCHES "^/(usr(/local)?/?)?$")
        message(STATUS "No self-update marker in the shared prefix ${CMAKE_INSTALL_PREFIX}")
    else()
        qw_write("${qw_root}/${qw_tree}/share/quenwick/install-tree"
             "Installed by Quenwick's install rules; the program replaces this tree when it updates itself.\nprogram=bin/quenwick\n")
    endif()
    # Each link is made under a new name, then renamed over the old one: never a moment without.
    function(qw_link target path)
        file(CREATE_LINK "${target}" "${path}.new" SYMBOLIC)
        file(RENAME "${path}.new" "${path}")
        message(STATUS "Link: ${path} -> ${target}")
    endfunction()
    # Every folder of the tree opens to all and is written by its owner alone, whatever the umask.
    file(GLOB_RECURSE qw_tree_dirs LIST_DIRECTORIES true "${qw_root}/${qw_tree}/*")
    foreach(dir "${qw_root}/${qw_tree}" ${qw_tree_dirs})
        if(IS_DIRECTORY "${dir}" AND NOT IS_SYMLINK "${dir}")
            file(CHMOD "${dir}" DIRECTORY_PERMISSIONS ${qw_dir_mode})
        endif()
    endforeach()
    qw_link("${qw_version}" "${qw_root}/lib/quenwick/current")
    qw_make_dir("${qw_root}/bin")
    qw_link("../lib/quenwick/current/bin/quenwick" "${qw_root}/bin/quenwick")

    file(READ "${qw_source}/resources/desktop/org.quenwick.Grove.desktop.in" entry)
    string(REPLACE "@EXEC@" "${CMAKE_INSTALL_PREFIX}/bin/quenwick" entry "${entry}")
    qw_write("${qw_root}/share/applications/org.quenwick.Grove.desktop" "${entry}")
    message(STATUS "Installing: ${qw_root}/share/applications/org.quenwick.Grove.desktop")
    qw_make_dir("${qw_root}/share/icons/hicolor/scalable/apps")
    file(INSTALL "${qw_source}/resources/brand/BrandLogo.svg"
         DESTINATION "${qw_root}/share/icons/hicolor/scalable/apps"
         RENAME org.quenwick.Grove.svg)
]])

# Everything the program needs to run, and nothing else (`make run`, `make install`).
add_custom_target(program)
add_dependencies(program quenwick qw_ffi QuenwickMedia QuenwickCharts)
