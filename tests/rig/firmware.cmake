# The rig (tests/rig/*.cpp, built by the test loop as brimwick_rig_tests) drives
# brimwick_rig_program: the real program (src/main.cpp, the same libraries as brimwick) with the
# test-control module of tests/rig/control linked in. See tests/rig/README.md.
if(TARGET brimwick)
  file(GLOB _rig_control CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/rig/control/*.cpp)
  add_executable(brimwick_rig_program ${CMAKE_SOURCE_DIR}/src/main.cpp ${_rig_control})
  target_include_directories(brimwick_rig_program PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(brimwick_rig_program PRIVATE brimwick_shell brimwick_dialogs brimwick_core brimwick_sdl)

  # The cases' files are compiled together (unity build); these three include the program's
  # own headers, whose command and control ids the cases' own (RigIds.h) would meet there.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/rig/Rig.cpp ${CMAKE_SOURCE_DIR}/tests/rig/RigBar.cpp
    ${CMAKE_SOURCE_DIR}/tests/rig/SoundTest.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

  find_package(X11 REQUIRED)
  add_library(brimwick_rig_test_firmware INTERFACE)
  add_dependencies(brimwick_rig_test_firmware brimwick_rig_program brimwick_test_rom_file brimwick_cards_test_firmware)
  target_link_libraries(brimwick_rig_test_firmware INTERFACE brimwick_shell brimwick_video brimwick_test_rom brimwick_firmware_png X11::X11)
  target_compile_definitions(brimwick_rig_test_firmware INTERFACE
    BRIMWICK_RIG_PROGRAM="$<TARGET_FILE:brimwick_rig_program>"
    BRIMWICK_RIG_ROM="${CMAKE_BINARY_DIR}/test-apple2e.rom"
    BRIMWICK_RIG_DEMO_DISK="${CMAKE_BINARY_DIR}/demo.dsk"
    BRIMWICK_RIG_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    BRIMWICK_RIG_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/tests/rig/tsan.supp")
  # Each rig test starts its own X server and the whole program in its own folder. In a plain
  # build it runs alone (RUN_SERIAL): its checks at the //e's speed (clicks in time, exact
  # mouse motion, silence) want a machine not loaded by other tests. Under a sanitizer the
  # program runs several times slower, every wait of the rig is stretched by
  # BRIMWICK_RIG_SLOWDOWN and those checks are off: the rig tests run beside the others, the
  # longest first (COST, until ctest has measured them), the short ones filling in. Under
  # ThreadSanitizer, slower again, they run alone: what the program shows for a while of host
  # time (a box for the rest of the quit's grace) can pass unseen with two at once.
  if(BRIMWICK_SANITIZE)
    target_compile_definitions(brimwick_rig_test_firmware INTERFACE BRIMWICK_RIG_SLOWDOWN=4)
    if(BRIMWICK_SANITIZE MATCHES "thread")
      set(BRIMWICK_TEST_PROPERTIES_rig RUN_SERIAL TRUE TIMEOUT 480)
    else()
      set(BRIMWICK_TEST_PROPERTIES_rig TIMEOUT 480 COST 100)
    endif()
  else()
    target_compile_definitions(brimwick_rig_test_firmware INTERFACE BRIMWICK_RIG_SLOWDOWN=1)
    set(BRIMWICK_TEST_PROPERTIES_rig RUN_SERIAL TRUE TIMEOUT 120)
  endif()
endif()
