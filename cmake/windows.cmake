# Windows build: Lornvale.exe, the stand-ins of the release's outside parts,
# and the end-to-end tests that run under Wine.
add_compile_options(-Wall -Wextra -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX
                    -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00)
# No DLL of the toolchain may be needed on a player's PC.
add_link_options(-static -static-libgcc -static-libstdc++)

# Two builds of one commit give the same Lornvale.exe and Lornvale.dbg
# wherever and whenever they run (tests/reproducible_check.py builds it a
# second time and compares): no folder of this machine in the code or its
# debug information (source files are named from the source folder down,
# as src/core/main.cpp), and the PE time stamp is the commit's time
# (cmake/with_commit_time.sh, for the link and for objcopy and strip, which
# would write the clock's time).
# ccache with CCACHE_BASEDIR hands the compiler the sources' paths relative
# to the build folder (../../src/...): those are mapped the same way.
file(RELATIVE_PATH LV_SOURCE_FROM_BUILD ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set(LV_PREFIX_MAPS -ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
if(LV_SOURCE_FROM_BUILD MATCHES "^[./]+$")
  string(REGEX REPLACE "/$" "" LV_SOURCE_FROM_BUILD "${LV_SOURCE_FROM_BUILD}")
  list(APPEND LV_PREFIX_MAPS -ffile-prefix-map=${LV_SOURCE_FROM_BUILD}/=)
endif()
add_compile_options(${LV_PREFIX_MAPS})
add_link_options(${LV_PREFIX_MAPS})
set(LV_WITH_COMMIT_TIME sh ${CMAKE_SOURCE_DIR}/cmake/with_commit_time.sh ${CMAKE_SOURCE_DIR})

# Khronos Vulkan headers from the host, without the rest of /usr/include.
set(LV_VK_INCLUDE ${CMAKE_BINARY_DIR}/vk-include)
file(MAKE_DIRECTORY ${LV_VK_INCLUDE})
foreach(d vulkan vk_video)
  if(EXISTS /usr/include/${d} AND NOT EXISTS ${LV_VK_INCLUDE}/${d})
    file(CREATE_LINK /usr/include/${d} ${LV_VK_INCLUDE}/${d} SYMBOLIC)
  endif()
endforeach()

enable_language(RC)
# The launcher is built twice from the same objects: Lornvale.exe, and for
# the end-to-end tests a copy whose crash report also crashes on purpose when
# asked (test-hooks/Lornvale.exe, crash_report.cpp with LV_TEST_HOOKS). Only
# crash_report.cpp is compiled for each; the shipped file has no such hook.
set(LV_CRASH_REPORT ${CMAKE_SOURCE_DIR}/src/crash/crash_report.cpp)
set(LV_LAUNCHER_SOURCES ${LV_PURE_SOURCES} ${LV_WIN_SOURCES})
list(REMOVE_ITEM LV_LAUNCHER_SOURCES ${LV_CRASH_REPORT})
add_library(lv_launcher OBJECT ${LV_LAUNCHER_SOURCES} ${CMAKE_SOURCE_DIR}/res/launcher.rc)
target_include_directories(lv_launcher PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/res ${LV_VK_INCLUDE})
# The string tables (res/strings.rc, one file per language in res/lang) are
# remade when any of them changes.
file(GLOB LV_LANGUAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/lang/*.rc)
set(LV_STRING_TABLE_FILES ${CMAKE_SOURCE_DIR}/res/strings.rc ${CMAKE_SOURCE_DIR}/res/text_ids.h ${LV_LANGUAGE_FILES})
# What the in-process tests link to read the texts as the launcher does.
set(LV_UI_TEXT_SOURCES ${CMAKE_SOURCE_DIR}/src/lang/ui_text.cpp ${CMAKE_SOURCE_DIR}/src/lang/language_choice.cpp
    ${CMAKE_SOURCE_DIR}/src/lang/reading_direction.cpp ${CMAKE_SOURCE_DIR}/src/lang/directional_text.cpp
    ${CMAKE_SOURCE_DIR}/res/strings.rc)
set_source_files_properties(${CMAKE_SOURCE_DIR}/res/strings.rc PROPERTIES OBJECT_DEPENDS "${LV_STRING_TABLE_FILES}")
add_executable(Lornvale WIN32 ${LV_CRASH_REPORT})
target_link_libraries(Lornvale PRIVATE lv_launcher)
add_executable(Lornvale_hooks WIN32 ${LV_CRASH_REPORT})
target_link_libraries(Lornvale_hooks PRIVATE lv_launcher)
target_compile_definitions(Lornvale_hooks PRIVATE LV_TEST_HOOKS)
set_target_properties(Lornvale_hooks PROPERTIES OUTPUT_NAME Lornvale
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-hooks)
list(JOIN LV_WITH_COMMIT_TIME " " launch_link)
set_target_properties(Lornvale Lornvale_hooks PROPERTIES RULE_LAUNCH_LINK "${launch_link}")
# A new commit links them again, even when no source changed: the commit's
# time, kept in a file that changes only with it.
add_custom_target(lv_commit_time
  COMMAND ${LV_WITH_COMMIT_TIME} sh -c "printf %s \"$SOURCE_DATE_EPOCH\" >commit-time.new"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different commit-time.new commit-time.txt
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  BYPRODUCTS ${CMAKE_BINARY_DIR}/commit-time.txt
  VERBATIM)
add_dependencies(Lornvale lv_commit_time)
add_dependencies(Lornvale_hooks lv_commit_time)
set_property(TARGET Lornvale Lornvale_hooks APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/commit-time.txt)

# The test copy also speaks the pseudo-languages, made from the English
# string table at build time (res/pseudo_locale.py): qps-ploc, accented and
# longer, and qps-plocm, mirrored. They are offered like any language the
# module carries; the shipped file has neither.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(LV_PSEUDO_RC ${CMAKE_BINARY_DIR}/res/pseudo_languages.rc)
add_custom_command(OUTPUT ${LV_PSEUDO_RC}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/res/pseudo_locale.py ${CMAKE_SOURCE_DIR}/res/lang/en.rc
          ${LV_PSEUDO_RC}
  DEPENDS ${CMAKE_SOURCE_DIR}/res/pseudo_locale.py ${CMAKE_SOURCE_DIR}/res/lang/en.rc VERBATIM)
add_custom_target(lv_pseudo_languages DEPENDS ${LV_PSEUDO_RC})
set(LV_TEST_LANGUAGES_RC ${CMAKE_SOURCE_DIR}/res/test_languages.rc)
set_source_files_properties(${LV_TEST_LANGUAGES_RC} PROPERTIES OBJECT_DEPENDS ${LV_PSEUDO_RC})
target_sources(Lornvale_hooks PRIVATE ${LV_TEST_LANGUAGES_RC})
add_dependencies(Lornvale_hooks lv_pseudo_languages)
target_include_directories(Lornvale_hooks PRIVATE ${CMAKE_BINARY_DIR}/res)

# The manifest as the executable carries it: the same XML without its
# comments and indentation, which would otherwise take a 512-byte block of
# the file. Remade when res/Lornvale.exe.manifest changes.
set(LV_MANIFEST_SOURCE ${CMAKE_SOURCE_DIR}/res/Lornvale.exe.manifest)
file(READ ${LV_MANIFEST_SOURCE} manifest)
string(REGEX REPLACE "<!--([^-]|-[^-])*-->" "" manifest "${manifest}")
string(REGEX REPLACE "[ \t]*\n[ \t\n]*" "\n" manifest "${manifest}")
# The version in the four parts that the version block and the manifest
# give (0.1 is 0.1.0.0), and as the project writes it.
set(LV_VERSION_PARTS ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
foreach(part PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    list(APPEND LV_VERSION_PARTS 0)
  else()
    list(APPEND LV_VERSION_PARTS ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN LV_VERSION_PARTS "." LV_VERSION_DOTTED)
list(JOIN LV_VERSION_PARTS "," LV_VERSION_NUMBERS)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/res/Lornvale.min.manifest CONTENT "${manifest}" @ONLY)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/res/lv_version.h CONTENT
     "#define LV_VERSION_NUMBERS @LV_VERSION_NUMBERS@\n#define LV_VERSION_TEXT \"@PROJECT_VERSION@\"\n" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LV_MANIFEST_SOURCE})
target_include_directories(lv_launcher PRIVATE ${CMAKE_BINARY_DIR}/res)
set_source_files_properties(${CMAKE_SOURCE_DIR}/res/launcher.rc PROPERTIES
                            OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/res/Lornvale.min.manifest;${CMAKE_BINARY_DIR}/res/lv_version.h;${LV_STRING_TABLE_FILES}")
target_link_options(lv_launcher INTERFACE -mwindows
                    -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
# The process starts in the toolchain's C runtime start-up, which calls
# wWinMain (src/core/main.cpp). An entry point of our own saved 7.5 KB of
# the file but no measurable time at a later start (bench/later_start.sh:
# its medians were within the spread of repeated runs), and the linker then
# needed a hand-kept list of library functions to pull in early.
target_link_options(lv_launcher INTERFACE -municode)
# The launcher mostly waits on other processes: it is built for size first
# (-Oz; its setup reader keeps pace with a bare drain of the same output all
# the same, bench/reader.sh), as one unit (link-time optimisation), and the
# linker drops every function nothing calls. Not -fdata-sections: with it ld moves the large zeroed buffers from
# .bss into .data, into the file. tests/resource_check.py holds the file to
# 256 KiB, string tables included. The code is made at the link, so the line information is too (-g;
# in DWARF 4, whose file names binutils' addr2line reads for such code).
target_compile_options(lv_launcher PUBLIC -Oz -flto -ffunction-sections -gdwarf-4)
target_link_options(lv_launcher INTERFACE -Oz -flto -g -gdwarf-4 -Wl,--gc-sections)

# Every library but kernel32 and msvcrt is loaded on the first call into it,
# so that a start straight into the game loads no window library at all
# (under Wine, user32 alone adds tens of milliseconds to each start).
# cmake/delayload/<dll>.def lists the functions we call from each; one
# missing there fails the build (cmake/check_imports.cmake).
set(LV_DELAYLOAD_DLLS user32 gdi32 comctl32 comdlg32 shell32 ole32 oleaut32 oleacc advapi32)
if(MSVC)
  target_link_libraries(lv_launcher INTERFACE ${LV_DELAYLOAD_DLLS} delayimp)
  foreach(dll ${LV_DELAYLOAD_DLLS})
    target_link_options(lv_launcher INTERFACE /DELAYLOAD:${dll}.dll)
  endforeach()
else()
  # GNU ld has no /DELAYLOAD: dlltool makes a delay import library per DLL,
  # linked ahead of the toolchain's own import libraries, which are then
  # never searched for these functions. The loading helper the delay
  # libraries call is our own (src/core/delay_load.cpp). The test copy also
  # calls a function of a library that is not there (lvmissing.dll) and
  # one that a system library lacks (version.dll), from cmake/delayload_test.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/delayload)
  foreach(kind delayload delayload_test)
    set(${kind}_libs)
    file(GLOB defs ${CMAKE_SOURCE_DIR}/cmake/${kind}/*.def)
    foreach(def ${defs})
      get_filename_component(name ${def} NAME_WE)
      set(lib ${CMAKE_BINARY_DIR}/delayload/lib${name}_delay.a)
      # Run beside the output: dlltool names its symbols after the path given.
      add_custom_command(OUTPUT ${lib}
        COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${name}.dll --output-delaylib lib${name}_delay.a
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/delayload
        DEPENDS ${def} VERBATIM)
      list(APPEND ${kind}_libs ${lib})
    endforeach()
  endforeach()
  add_custom_target(lv_delayload DEPENDS ${delayload_libs} ${delayload_test_libs})
  add_dependencies(lv_launcher lv_delayload)
  target_link_libraries(lv_launcher INTERFACE ${delayload_libs})
  target_link_libraries(Lornvale_hooks PRIVATE ${delayload_test_libs})
  target_sources(lv_launcher PRIVATE ${CMAKE_SOURCE_DIR}/src/core/delay_load.cpp)
  add_custom_command(TARGET Lornvale POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DNM=${CMAKE_NM} -DEXE=$<TARGET_FILE:Lornvale>
            -P ${CMAKE_SOURCE_DIR}/cmake/check_imports.cmake
    VERBATIM)
  # The shipped file carries no symbols: the static C and C++ runtimes bring
  # about 270 KB of debug information. They stay beside it in Lornvale.dbg
  # (same addresses) for reading crash addresses with addr2line.
  # Our own code carries line information too: scripts/symbolize.sh turns a
  # crash address into a function and a source line.
  target_compile_options(lv_launcher PUBLIC -g)
  add_custom_command(TARGET Lornvale POST_BUILD
    COMMAND ${LV_WITH_COMMIT_TIME} ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:Lornvale>
            $<TARGET_FILE_DIR:Lornvale>/Lornvale.dbg
    COMMAND ${LV_WITH_COMMIT_TIME} ${CMAKE_STRIP} --strip-all $<TARGET_FILE:Lornvale>
    BYPRODUCTS ${CMAKE_BINARY_DIR}/Lornvale.dbg
    VERBATIM)
endif()

add_subdirectory(${GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_subdirectory(${CMAKE_SOURCE_DIR}/tests ${CMAKE_BINARY_DIR}/tests)
add_subdirectory(${CMAKE_SOURCE_DIR}/bench ${CMAKE_BINARY_DIR}/bench)
