# The toolbar's picture strip and icon 128: the text-art pictures of this folder turned
# into a 16-colour bitmap file and an icon file at build time by a small host tool, then
# embedded as g_toolbarBmp[] and g_iconIco[] for the shell's resources.
set(_pic_dir ${CMAKE_CURRENT_LIST_DIR})
set(_pic_out ${CMAKE_BINARY_DIR}/firmware/pictures)
file(MAKE_DIRECTORY ${_pic_out})
add_executable(brimwick_make_pictures ${_pic_dir}/MakePictures.cpp)
add_custom_command(OUTPUT ${_pic_out}/toolbar.bmp
  COMMAND brimwick_make_pictures strip ${_pic_dir}/toolbar.txt 32 20 ${_pic_out}/toolbar.bmp
  DEPENDS brimwick_make_pictures ${_pic_dir}/toolbar.txt
  COMMENT "toolbar.bmp from the toolbar's pictures")
add_custom_command(OUTPUT ${_pic_out}/icon.ico
  COMMAND brimwick_make_pictures icon ${_pic_dir}/icon.txt ${_pic_out}/icon.ico
  DEPENDS brimwick_make_pictures ${_pic_dir}/icon.txt
  COMMENT "icon.ico from the icon's pictures")
foreach(_pic toolbar.bmp:g_toolbarBmp icon.ico:g_iconIco)
  string(REPLACE ":" ";" _pair ${_pic})
  list(GET _pair 0 _file)
  list(GET _pair 1 _sym)
  add_custom_command(OUTPUT ${_pic_out}/${_sym}.cpp
    COMMAND ${CMAKE_COMMAND} -DIN=${_pic_out}/${_file} -DOUT=${_pic_out}/${_sym}.cpp -DSYMBOL=${_sym}
            -P ${CMAKE_SOURCE_DIR}/cmake/BinToCpp.cmake
    DEPENDS ${_pic_out}/${_file} ${CMAKE_SOURCE_DIR}/cmake/BinToCpp.cmake
    COMMENT "embed ${_sym}")
endforeach()
add_library(brimwick_pictures STATIC ${_pic_out}/g_toolbarBmp.cpp ${_pic_out}/g_iconIco.cpp)
target_link_libraries(brimwick_shell PUBLIC brimwick_pictures)
