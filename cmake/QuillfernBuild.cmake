# Shared build settings and the helpers each subsystem folder uses to add its tests.

function(quillfern_target_defaults target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /utf-8 $<$<BOOL:${QUILLFERN_WERROR}>:/WX>)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${QUILLFERN_WERROR}>:-Werror>)
    endif()
    if(QUILLFERN_SANITIZE AND NOT WIN32)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                                                 -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# Code generation of the shipped code. Most of it is text, files, menus and dialogs, run once per
# key press: built for size (-Os, which also keeps text code from being inlined everywhere). The
# code that runs at start-up or for every input or frame is built for speed
# (quillfern_speed_sources). Release builds with GCC or Clang.
set(QUILLFERN_RELEASE_GNU "$<AND:$<CONFIG:Release,MinSizeRel>,$<CXX_COMPILER_ID:GNU,Clang>>")

# The program catches no exception (failures are results), so its code is built without
# exception support: no landing pads, and no static-local guards that would bring the C++
# runtime's exception and thread machinery with them.
function(quillfern_optimise_for_size target)
    target_compile_options(${target} PRIVATE $<${QUILLFERN_RELEASE_GNU}:-Os -fno-exceptions -fno-rtti>)
endfunction()

# Sources, relative to the calling folder, built at the given level (-O2 or -O3) inside the
# size-optimised targets. Those targets live in the top folder, so the property is set there.
function(quillfern_speed_sources level)
    set(files)
    foreach(file ${ARGN})
        list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
    set_source_files_properties(${files} DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTIES
        COMPILE_OPTIONS "$<${QUILLFERN_RELEASE_GNU}:${level}>")
endfunction()

# A bare Windows has no MinGW runtime DLLs: link them in.
function(quillfern_static_runtime target)
    if(MINGW)
        target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    elseif(MSVC)
        set_property(TARGET ${target} PROPERTY MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
    endif()
endfunction()

macro(quillfern_add_gtest)
    if(NOT TARGET gtest)
        if(EXISTS "${QUILLFERN_GTEST_SOURCE_DIR}/CMakeLists.txt")
            set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
            set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
            set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
            add_subdirectory(${QUILLFERN_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
            if(QUILLFERN_SANITIZE AND NOT WIN32)
                foreach(t gtest gtest_main)
                    target_compile_options(${t} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
                endforeach()
            endif()
        else()
            message(WARNING "GoogleTest not found at ${QUILLFERN_GTEST_SOURCE_DIR}; tests are off")
            set(QUILLFERN_TESTS OFF)
        endif()
    endif()
    include(GoogleTest)
endmacro()

# Native unit test of the portable layer (run directly on the build machine).
function(quillfern_native_test name)
    if(NOT QUILLFERN_TESTS OR WIN32)
        return()
    endif()
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE quillfern_core gtest gtest_main)
    quillfern_target_defaults(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS native)
endfunction()

# Windows test program: real windows, GDI and files, run through Wine when cross-compiling.
# Links the substitute touch source unless REAL_TOUCH is given.
function(quillfern_win_test name)
    if(NOT QUILLFERN_TESTS OR NOT WIN32)
        return()
    endif()
    cmake_parse_arguments(QT "REAL_TOUCH" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${QT_SOURCES})
    if(QT_REAL_TOUCH)
        target_link_libraries(${name} PRIVATE quillfern_touch_binding)
    else()
        target_link_libraries(${name} PRIVATE quillfern_fake_touch)
    endif()
    target_link_libraries(${name} PRIVATE quillfern_winsupport quillfern_win gtest ${QT_LIBS})
    quillfern_target_defaults(${name})
    quillfern_static_runtime(${name})
    if(NOT QT_TIMEOUT)
        set(QT_TIMEOUT 120)
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES LABELS windows TIMEOUT ${QT_TIMEOUT}
        ENVIRONMENT "QUILLFERN_EXE=$<TARGET_FILE:Quillfern>")
endfunction()

# A subsystem's layer is its place: the portable core is every source in the subsystem's folder,
# the Win32 layer every source in its win32/ folder. Sources named in BINDING (Win32 files that
# test programs replace with a substitute) go to the touch binding instead.
function(quillfern_subsystem_sources)
    cmake_parse_arguments(QS "" "" "BINDING" ${ARGN})
    file(GLOB core CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    target_sources(quillfern_core PRIVATE ${core})
    if(WIN32)
        file(GLOB win CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/*.cpp)
        foreach(binding ${QS_BINDING})
            list(REMOVE_ITEM win ${CMAKE_CURRENT_SOURCE_DIR}/${binding})
            target_sources(quillfern_touch_binding PRIVATE ${binding})
        endforeach()
        target_sources(quillfern_win PRIVATE ${win})
    endif()
endfunction()
