# Build helpers shared by every module.

# Adds the modules below DIR without any edit outside their own folders: a subfolder with a
# CMakeLists.txt is added (and looks after its own subfolders), one without is searched in turn.
# With EXCLUDE_FROM_ALL their targets are built only when asked for (or needed by one that is).
function(qw_add_subdirectories dir)
    set(exclude ${ARGN})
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
            add_subdirectory(${dir}/${child} ${exclude})
        else()
            qw_add_subdirectories(${dir}/${child} ${exclude})
        endif()
    endforeach()
endfunction()

# qw_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV VAR=value ...] [TIMEOUT seconds] [SERIAL])
# One GoogleTest executable, registered with CTest as one test. Tests run offscreen.
function(qw_add_test name)
    cmake_parse_arguments(T "SERIAL" "TIMEOUT;PARTS" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(T_PARTS)
        # A test parameterised by its part, 0 to PARTS - 1 (QW_TEST_PARTS): each part is a test of
        # its own, so that ctest -j runs them side by side.
        target_compile_definitions(${name} PRIVATE QW_TEST_PARTS=${T_PARTS})
        set(tests)
        math(EXPR last "${T_PARTS} - 1")
        foreach(part RANGE ${last})
            add_test(NAME ${name}.${part} COMMAND ${name} --gtest_filter=*/${part})
            list(APPEND tests ${name}.${part})
        endforeach()
    else()
        add_test(NAME ${name} COMMAND ${name})
        set(tests ${name})
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    set_tests_properties(${tests} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QW_SOURCE_DIR=${PROJECT_SOURCE_DIR};${T_ENV}")
    if(T_SERIAL)
        # Tests that record the sound output or decode speech in real time: alone, so that other
        # tests running beside them cannot starve the recorder.
        set_tests_properties(${tests} PROPERTIES RUN_SERIAL TRUE)
    endif()
endfunction()

# qw_add_fuzz(NAME SOURCES a.cpp LIBS lib1 [CORPUS folder]): a fuzz target and its seed corpus
# (default: fuzz/corpus/NAME beside the calling CMakeLists.txt). In an ordinary build it is a test
# program that feeds every seed once to the target (tests/support/FuzzReplay.cpp), so a target
# that stops compiling or breaks on a seed fails the tests; with -DQW_FUZZ=ON it is a libFuzzer
# program, and its test replays the corpus through libFuzzer.
function(qw_add_fuzz name)
    cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    if(NOT F_CORPUS)
        set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
    endif()
    if(NOT IS_DIRECTORY ${F_CORPUS})
        message(FATAL_ERROR "qw_add_fuzz(${name}): no seed corpus at ${F_CORPUS}")
    endif()
    add_executable(${name} ${F_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    if(QW_FUZZ)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        add_test(NAME ${name} COMMAND ${name} -runs=0 ${F_CORPUS})
    else()
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplay.cpp)
        add_test(NAME ${name} COMMAND ${name} ${F_CORPUS})
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS fuzz
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# qw_add_bench(NAME SOURCES a.cpp LIBS lib1): a Google Benchmark executable, run by `make bench`.
function(qw_add_bench name)
    cmake_parse_arguments(B "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    # Built one file at a time: benchmarks are not part of the tested build.
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
    if(B_WIDGETS)
        # Runs inside an offscreen QApplication.
        target_link_libraries(${name} PRIVATE ${B_LIBS} QwWidgetsBenchMain)
    else()
        target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
    endif()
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

# qw_module(TARGET LAYER n [KIT] USES a b c): declares an application module's layer and the
# modules (and engine libraries) it may use. The test ModuleLayers fails when a module's folder is
# outside its layer's band, when a module includes ("Band/Module/File.h") or links a module of a
# higher layer, or one not in its USES, and when a library or program under src/ has no
# declaration. Layers, bottom up, with their folders under src/:
#   0 Foundation                            Foundation
#   1 the desktop services, Localization    Platform, Localization
#   2 the kits and the engine's bridge      KQTyping, KQContent, KQProgress, KQCompete, KQSpeaking,
#                                           HQXThemeKit, HQXAuthKit, HQXFeedbackKit, QWCore
#   3 the learner's records and store       Learner
#   4 the design system                     DesignSystem
#   5 the study session and its pad         Study
#   6 roles, coordinator, queries, speaker  App
#   7 the screens                           Features
#   8 the program and its shell             Program
# A KIT (HQXAuthKit, HQXFeedbackKit) may use Foundation, Localization and Platform only, and the
# engine's crypto wrapper qw_crypto (no Qt).
function(qw_module target)
    cmake_parse_arguments(M "KIT" "LAYER" "USES" ${ARGN})
    if(NOT DEFINED M_LAYER)
        message(FATAL_ERROR "qw_module(${target}): LAYER missing")
    endif()
    set_property(TARGET ${target} PROPERTY QW_LAYER ${M_LAYER})
    set_property(TARGET ${target} PROPERTY QW_USES "${M_USES}")
    set_property(TARGET ${target} PROPERTY QW_KIT ${M_KIT})
    set_property(TARGET ${target} PROPERTY QW_DECLARED_IN ${CMAKE_CURRENT_LIST_FILE})
    get_property(scheduled GLOBAL PROPERTY QW_MODULE_MANIFEST_SCHEDULED)
    if(NOT scheduled)
        set_property(GLOBAL PROPERTY QW_MODULE_MANIFEST_SCHEDULED TRUE)
        cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _qw_write_module_manifest)
    endif()
endfunction()

# Library and program targets of the directories below `dir` whose sources are under `root`.
function(_qw_targets_below dir root out)
    set(found)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        # Qt's resource objects belong to the module that adds them.
        if((type MATCHES "LIBRARY$" OR type STREQUAL "EXECUTABLE") AND
           NOT t MATCHES "_resources_[0-9]+$")
            list(APPEND found ${t})
        endif()
    endforeach()
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        cmake_path(IS_PREFIX root ${child} NORMALIZE inside)
        cmake_path(IS_PREFIX child ${root} NORMALIZE above)
        if(inside OR above)
            _qw_targets_below(${child} ${root} more)
            list(APPEND found ${more})
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Writes what the layer test checks: every library under src/ with its folder, declaration and
# the project's own libraries it links.
function(_qw_write_module_manifest)
    set(src ${PROJECT_SOURCE_DIR}/src)
    _qw_targets_below(${PROJECT_SOURCE_DIR} ${src} modules)
    _qw_targets_below(${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/engine engine)
    set(text "set(QW_SRC \"${src}\")\nset(QW_MODULES \"${modules}\")\n")
    string(APPEND text "set(QW_ENGINE_LIBS \"${engine}\")\n")
    foreach(m IN LISTS modules)
        get_target_property(dir ${m} SOURCE_DIR)
        get_target_property(layer ${m} QW_LAYER)
        get_target_property(uses ${m} QW_USES)
        get_target_property(kit ${m} QW_KIT)
        get_target_property(links ${m} LINK_LIBRARIES)
        set(own)
        foreach(l IN LISTS links)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
            if(l IN_LIST modules OR l IN_LIST engine)
                list(APPEND own ${l})
            endif()
        endforeach()
        foreach(key dir layer uses kit own)
            if("${${key}}" MATCHES "NOTFOUND$")
                set(${key} "")
            endif()
        endforeach()
        string(APPEND text "set(QW_${m}_DIR \"${dir}\")\nset(QW_${m}_LAYER \"${layer}\")\n"
               "set(QW_${m}_USES \"${uses}\")\nset(QW_${m}_KIT \"${kit}\")\n"
               "set(QW_${m}_LINKS \"${own}\")\n")
    endforeach()
    file(WRITE ${PROJECT_BINARY_DIR}/qw_modules.cmake "${text}")
endfunction()
