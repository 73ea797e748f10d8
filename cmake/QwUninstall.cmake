# Removes what cmake/QwInstall.cmake lays out under PREFIX, with every tree the self-updater
# added, and nothing else: the learner's data (share/Quenwick and the settings) stays.
#   cmake -DPREFIX=<prefix> -P cmake/QwUninstall.cmake
if(NOT PREFIX)
    message(FATAL_ERROR "PREFIX is not set")
endif()
set(home "${PREFIX}/lib/quenwick")
set(launcher "${PREFIX}/bin/quenwick")
# The launcher only when it is ours: a link into the program's own folder.
if(IS_SYMLINK "${launcher}")
    file(READ_SYMLINK "${launcher}" target)
    if(target STREQUAL "../lib/quenwick/current/bin/quenwick")
        file(REMOVE "${launcher}")
        message(STATUS "Removed ${launcher}")
    endif()
endif()
if(EXISTS "${home}/current/share/quenwick/install-tree" OR IS_SYMLINK "${home}/current")
    file(REMOVE_RECURSE "${home}")
    message(STATUS "Removed ${home}")
endif()
foreach(file "${PREFIX}/share/applications/org.quenwick.Grove.desktop"
             "${PREFIX}/share/icons/hicolor/scalable/apps/org.quenwick.Grove.svg")
    if(EXISTS "${file}")
        file(REMOVE "${file}")
        message(STATUS "Removed ${file}")
    endif()
endforeach()
