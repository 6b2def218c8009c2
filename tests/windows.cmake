# windows.cmake: the unit tests of the file code in the Windows build, run under wine by ctest
# (the toolchain's emulator): folders opened for lookups, the settings file and its save, walked
# paths and the game folder made, TGA files, the directory listing, screenshots, text numbers. Each test program is one ctest test: wine starts once per program.
find_package(GTest REQUIRED)

add_library(vantoreltestsupport STATIC support/windowssupport.cpp support/feedback.cpp support/tempfolder.cpp)
target_include_directories(vantoreltestsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_compile_definitions(vantoreltestsupport PRIVATE VANTOREL_BUILD_DIR_DEFAULT="${CMAKE_BINARY_DIR}"
                                                       VANTOREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(vantoreltestsupport PUBLIC vantorel GTest::gtest)

foreach(source platform/lookupfolders_test.cpp core/config_test.cpp core/configsave_test.cpp core/walk_test.cpp
               files/tga_test.cpp files/listing_test.cpp files/screenshot_test.cpp display/text_test.cpp)
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE vantoreltestsupport vantorel GTest::gtest_main)
  add_test(NAME windows_${name} COMMAND ${name})
  set_tests_properties(windows_${name} PROPERTIES LABELS windows ENVIRONMENT "VANTOREL_BUILD_DIR=${CMAKE_BINARY_DIR}")
endforeach()
# The TGA tests count the sizes the loader asks the allocator for.
target_link_options(tga_test PRIVATE -Wl,--wrap=malloc,--wrap=realloc)

# SDL.dll beside the test programs, where Windows finds it.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/SDL.dll
                   COMMAND ${CMAKE_COMMAND} -E copy ${VANTOREL_SDL_DLL} ${CMAKE_CURRENT_BINARY_DIR}/SDL.dll
                   DEPENDS ${VANTOREL_SDL_DLL})
add_custom_target(vantorel-test-sdl-dll ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/SDL.dll)

# The end-to-end tests (tests/e2e/windows_package_e2e.py) read the installer's pages with it.
add_executable(windowtexts support/windowtexts.cpp)

# The end-to-end tests' reader of the message boxes the programs show (tests/e2e/windows_e2e.py).
add_executable(dialogprobe support/dialogprobe.cpp)
# Another program that holds a settings file open without sharing it (tests/e2e/windows_e2e.py).
add_executable(holdfile support/holdfile.cpp)
