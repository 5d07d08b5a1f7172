# The test system ROM as a file, build/test-apple2e.rom: `make run` and the rig (tests/rig)
# start the program with it when no "apple2e.rom" of the user's is there.
set(_test_rom_bin ${CMAKE_BINARY_DIR}/firmware/brimwick_test_rom/g_testRom.bin)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/test-apple2e.rom
                   COMMAND ${CMAKE_COMMAND} -E copy ${_test_rom_bin} ${CMAKE_BINARY_DIR}/test-apple2e.rom
                   DEPENDS ${_test_rom_bin}
                   COMMENT "test-apple2e.rom")
add_custom_target(brimwick_test_rom_file ALL DEPENDS ${CMAKE_BINARY_DIR}/test-apple2e.rom)

# Quit requests (SIGTERM) while the missing-ROM box and while the control panel is open: the
# program ends promptly with "status.dat" stored (skipped without xvfb-run or xdotool).
if(TARGET brimwick)
  add_test(NAME brimwick_quit
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/quit-test.sh $<TARGET_FILE:brimwick> ${CMAKE_BINARY_DIR}/test-apple2e.rom)
  set_tests_properties(brimwick_quit PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 90)
endif()
