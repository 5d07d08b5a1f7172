# The test system ROM as a file, build/test-apple2e.rom: `make run` and the rig (tests/rig)
# start the program with it when no "apple2e.rom" of the user's is there.
set(_test_rom_bin ${CMAKE_BINARY_DIR}/firmware/brimwick_test_rom/g_testRom.bin)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/test-apple2e.rom
                   COMMAND ${CMAKE_COMMAND} -E copy ${_test_rom_bin} ${CMAKE_BINARY_DIR}/test-apple2e.rom
                   DEPENDS ${_test_rom_bin}
                   COMMENT "test-apple2e.rom")
add_custom_target(brimwick_test_rom_file ALL DEPENDS ${CMAKE_BINARY_DIR}/test-apple2e.rom)

