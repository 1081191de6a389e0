# Windows build: Lornvale.exe, the stand-ins of the release's outside parts,
# and the end-to-end tests that run under Wine.
add_compile_options(-Wall -Wextra -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX
                    -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00)
# No DLL of the toolchain may be needed on a player's PC.
add_link_options(-static -static-libgcc -static-libstdc++)

# Khronos Vulkan headers from the host, without the rest of /usr/include.
set(LV_VK_INCLUDE ${CMAKE_BINARY_DIR}/vk-include)
file(MAKE_DIRECTORY ${LV_VK_INCLUDE})
foreach(d vulkan vk_video)
  if(EXISTS /usr/include/${d} AND NOT EXISTS ${LV_VK_INCLUDE}/${d})
    file(CREATE_LINK /usr/include/${d} ${LV_VK_INCLUDE}/${d} SYMBOLIC)
  endif()
endforeach()

enable_language(RC)
add_executable(Lornvale WIN32 ${LV_PURE_SOURCES} ${LV_WIN_SOURCES} ${CMAKE_SOURCE_DIR}/res/launcher.rc)
target_include_directories(Lornvale PRIVATE ${CMAKE_SOURCE_DIR}/src ${LV_VK_INCLUDE})
target_link_options(Lornvale PRIVATE -municode -mwindows
                    -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
target_link_libraries(Lornvale PRIVATE comctl32 comdlg32 shell32 user32 gdi32)

add_subdirectory(${GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_subdirectory(${CMAKE_SOURCE_DIR}/tests ${CMAKE_BINARY_DIR}/tests)
add_subdirectory(${CMAKE_SOURCE_DIR}/bench ${CMAKE_BINARY_DIR}/bench)
