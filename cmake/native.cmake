# Host build: the pure logic and its unit tests, under the address and
# undefined-behaviour sanitizers.
option(LV_SANITIZE "Build with ASan and UBSan" ON)
if(LV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
add_compile_options(-Wall -Wextra)

add_library(lv_pure STATIC ${LV_PURE_SOURCES})
target_include_directories(lv_pure PUBLIC ${CMAKE_SOURCE_DIR}/src)

add_subdirectory(${GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
file(GLOB LV_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*_test.cpp)
add_executable(unit_tests ${LV_UNIT_TESTS})
target_link_libraries(unit_tests PRIVATE lv_pure gtest_main)

enable_testing()
add_test(NAME unit_tests COMMAND unit_tests)
