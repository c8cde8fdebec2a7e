# Every outside library the engine links, found once here so that a subsystem names it by target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(fmt REQUIRED)
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(ISAL REQUIRED IMPORTED_TARGET libisal)
# The file manager's extension interface, for the shell library and its host test.
pkg_check_modules(NAUTILUS REQUIRED IMPORTED_TARGET libnautilus-extension-4)

# The windowed program: the toolkit (with its FreeType rasteriser and window-shell backends), GLFW with
# OpenGL, SDL2, fonts, the desktop's settings bus, X11 for the window chrome, ICU for character classes.
find_package(OpenGL REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET glfw3)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
# The toolkit's static library needs FreeType after it on every link line; a plain flag is never merged
# with an earlier mention of the library.
add_library(brosk_imgui INTERFACE)
target_link_libraries(brosk_imgui INTERFACE PkgConfig::IMGUI -lfreetype ${CMAKE_DL_LIBS})

# Test and benchmark oracles only; never linked into the program.
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(ARGON2 REQUIRED IMPORTED_TARGET libargon2)
