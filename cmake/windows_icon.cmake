# The program's icon as a Windows icon file, build-windows/pemvora-meter.ico, for the program and
# its installer: the pictures of the icon's own painter at 16, 24, 32, 48, 64 and 256 px, drawn
# by that painter built for this machine (cmake/icon_writer), packed by icoutils' icotool. The sizes below 256
# are stored as 32-bit bitmaps with alpha, which every Windows reads; the 256 px one as the PNG
# itself, as Windows keeps its large icons. Sets PEMVORA_ICON to the file's path.
include(ExternalProject)
find_program(PEMVORA_ICOTOOL icotool REQUIRED)

set(icon_writer_dir ${CMAKE_CURRENT_BINARY_DIR}/icon_writer)
set(icon_writer ${icon_writer_dir}/pemvora_icon_writer)
# Its own build with the machine's compiler: the cross toolchain is not handed down. Built each
# time, so that a change of the painter reaches the icon (a no-op when nothing changed).
ExternalProject_Add(pemvora_host_icon_writer
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/icon_writer
    BINARY_DIR ${icon_writer_dir}
    CMAKE_ARGS -DPEMVORA_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS TRUE
    BUILD_BYPRODUCTS ${icon_writer})

set(icon_sizes 16 24 32 48 64)
set(icon_large_size 256)
set(icon_pictures_dir ${CMAKE_CURRENT_BINARY_DIR}/icon_pictures)
set(icon_pictures)
foreach(size IN LISTS icon_sizes)
    list(APPEND icon_pictures ${icon_pictures_dir}/pemvora-meter-${size}.png)
endforeach()
set(icon_large_picture ${icon_pictures_dir}/pemvora-meter-${icon_large_size}.png)
set(PEMVORA_ICON ${CMAKE_CURRENT_BINARY_DIR}/pemvora-meter.ico)
add_custom_command(
    OUTPUT ${PEMVORA_ICON}
    BYPRODUCTS ${icon_pictures} ${icon_large_picture}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${icon_writer} ${icon_pictures_dir} ${icon_sizes} ${icon_large_size}
    COMMAND ${PEMVORA_ICOTOOL} --create --output=${PEMVORA_ICON} ${icon_pictures}
            --raw=${icon_large_picture}
    DEPENDS ${icon_writer}
    COMMENT "Drawing the program's icon into pemvora-meter.ico"
    VERBATIM)
add_custom_target(pemvora_windows_icon DEPENDS ${PEMVORA_ICON})
