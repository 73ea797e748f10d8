# Build helpers shared by every module.

# Adds the modules below DIR without any edit outside their own folders: a subfolder with a
# CMakeLists.txt is added (and looks after its own subfolders), one without is searched in turn.
function(qw_add_subdirectories dir)
    file(GLOB children CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
    # Also watched so that a CMakeLists.txt added to an existing folder re-runs CMake.
    file(GLOB unused_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
    list(SORT children)
    foreach(child IN LISTS children)
        set(path ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child})
        if(NOT IS_DIRECTORY ${path} OR child MATCHES "^\\.")
            continue()
        endif()
        if(EXISTS ${path}/CMakeLists.txt)
            add_subdirectory(${dir}/${child})
        else()
            qw_add_subdirectories(${dir}/${child})
        endif()
    endforeach()
endfunction()

# qw_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV VAR=value ...] [TIMEOUT seconds])
# One GoogleTest executable, registered with CTest as one test. Tests run offscreen.
function(qw_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QW_SOURCE_DIR=${PROJECT_SOURCE_DIR};${T_ENV}")
endfunction()

# qw_add_bench(NAME SOURCES a.cpp LIBS lib1): a Google Benchmark executable, run by `make bench`.
function(qw_add_bench name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
    set_property(GLOBAL APPEND PROPERTY QW_BENCHMARKS ${name})
endfunction()

# qw_embed_file(TARGET SYMBOL FILE): compiles FILE into TARGET as
#   extern "C" const unsigned char SYMBOL[]; extern "C" const unsigned long SYMBOL_size;
function(qw_embed_file target symbol file)
    get_filename_component(abs ${file} ABSOLUTE)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.c)
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${out} -DSYMBOL=${symbol}
                -P ${PROJECT_SOURCE_DIR}/cmake/QwEmbed.cmake
        DEPENDS ${abs} ${PROJECT_SOURCE_DIR}/cmake/QwEmbed.cmake
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
endfunction()
