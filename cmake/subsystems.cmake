# One static library per subsystem folder under src/. A folder's sources are its own .cpp files (not its
# subfolders'), so a new component is a new file, not an edit here. A folder with no source is skipped.
#
# brosk_subsystem(<folder> [DEPS <our folders>...] [LIBS <outside targets>...])
set(BROSK_LIBRARIES "")
function(brosk_subsystem folder)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/src/${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name ${folder})
  add_library(brosk_${name} STATIC ${sources})
  target_include_directories(brosk_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(brosk_${name} PUBLIC Threads::Threads ${ARG_LIBS})
  foreach(dep IN LISTS ARG_DEPS)
    string(REPLACE "/" "_" dep_name ${dep})
    if(TARGET brosk_${dep_name})
      target_link_libraries(brosk_${name} PUBLIC brosk_${dep_name})
    endif()
  endforeach()
  set(BROSK_LIBRARIES ${BROSK_LIBRARIES} brosk_${name} PARENT_SCOPE)
endfunction()

# Lower layers first: a folder may depend only on folders above it in this list, and DEPS names exactly the
# folders its files include (tests/layering checks both). A dependency that has
# no sources yet is left out, so that a layer can land before the ones it will later use.
set(CODECS ZLIB::ZLIB BZip2::BZip2 PkgConfig::LZMA PkgConfig::ZSTD PkgConfig::LZ4 PkgConfig::BROTLI)
brosk_subsystem(core LIBS fmt::fmt)
brosk_subsystem(platform DEPS core)
brosk_subsystem(crypto DEPS core platform LIBS OpenSSL::Crypto)
brosk_subsystem(codecs DEPS core platform LIBS fmt::fmt ${CODECS} PkgConfig::ISAL)
# Where the file manager loads extensions from, as the system's own package declares it.
pkg_get_variable(BROSK_FILE_MANAGER_EXTENSION_DIR libnautilus-extension-4 extensiondir)
if(NOT BROSK_FILE_MANAGER_EXTENSION_DIR)
  set(BROSK_FILE_MANAGER_EXTENSION_DIR "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/nautilus/extensions-4")
endif()
target_compile_definitions(brosk_platform PRIVATE BROSK_FILE_MANAGER_EXTENSION_DIR="${BROSK_FILE_MANAGER_EXTENSION_DIR}")
brosk_subsystem(platform/desktop DEPS core platform
                LIBS PkgConfig::SDL2 PkgConfig::FREETYPE PkgConfig::FONTCONFIG PkgConfig::GIO PkgConfig::X11)
brosk_subsystem(locales DEPS core platform)
brosk_subsystem(progress DEPS core platform locales)
brosk_subsystem(inputs DEPS core platform progress)
brosk_subsystem(volumes DEPS core platform locales)
brosk_subsystem(zipread DEPS core codecs crypto LIBS OpenSSL::Crypto)
brosk_subsystem(argon2id DEPS core platform progress)
brosk_subsystem(klna DEPS core platform locales progress volumes argon2id crypto)
brosk_subsystem(extract DEPS core platform locales progress codecs zipread)
brosk_subsystem(formats/tar DEPS core)
brosk_subsystem(formats/sevenzip DEPS core platform progress codecs extract LIBS OpenSSL::Crypto fmt::fmt)
brosk_subsystem(formats/cab DEPS core platform progress extract LIBS PkgConfig::LIBARCHIVE fmt::fmt)
brosk_subsystem(formats/arj DEPS core progress codecs extract LIBS ZLIB::ZLIB fmt::fmt)
brosk_subsystem(formats/lzh DEPS core locales progress codecs extract LIBS fmt::fmt)
brosk_subsystem(formats/rar DEPS core platform progress codecs extract LIBS ZLIB::ZLIB OpenSSL::Crypto)
brosk_subsystem(formats/iso9660 DEPS core platform locales progress extract LIBS fmt::fmt)
brosk_subsystem(formats DEPS core locales progress codecs extract formats/tar formats/sevenzip formats/cab
                formats/arj formats/lzh formats/rar formats/iso9660)
brosk_subsystem(unzip_pool DEPS core platform locales progress codecs extract zipread LIBS fmt::fmt)
brosk_subsystem(unzip_stream DEPS core platform locales progress codecs klna extract zipread unzip_pool)
brosk_subsystem(deflate DEPS core platform locales progress extract inputs LIBS ZLIB::ZLIB fmt::fmt)
brosk_subsystem(zipwrite DEPS core platform crypto locales inputs LIBS OpenSSL::Crypto)
brosk_subsystem(actions DEPS core platform locales progress codecs volumes klna extract unzip_pool unzip_stream formats LIBS fmt::fmt)
brosk_subsystem(archive DEPS core platform locales progress volumes extract deflate zipwrite klna actions inputs LIBS fmt::fmt)
brosk_subsystem(integration DEPS core platform locales LIBS OpenSSL::Crypto)
set(BROSK_SIGNING_THUMBPRINT "" CACHE STRING "SHA-1 thumbprint of the certificate the Windows 11 menu package is signed with (none: no certificate file is trusted)")
target_compile_definitions(brosk_integration PRIVATE BROSK_SIGNING_THUMBPRINT="${BROSK_SIGNING_THUMBPRINT}")
# The file manager's scripts submenu offers the commands of the context-menu library's own table.
target_include_directories(brosk_integration PRIVATE ${PROJECT_SOURCE_DIR})
# The program: command line, look (theme, fonts, title bar), widgets, and the window with its screens.
brosk_subsystem(bin/brosk/startup DEPS core locales integration LIBS PkgConfig::ICU)
brosk_subsystem(bin/brosk/look DEPS platform/desktop LIBS brosk_imgui)
brosk_subsystem(bin/brosk/widgets DEPS core locales bin/brosk/look LIBS brosk_imgui PkgConfig::ICU)
brosk_subsystem(bin/brosk/worker DEPS core platform progress volumes klna actions archive bin/brosk/startup
                LIBS fmt::fmt)
brosk_subsystem(bin/brosk/app DEPS core platform platform/desktop locales progress actions integration
                bin/brosk/startup bin/brosk/look bin/brosk/widgets bin/brosk/worker
                LIBS brosk_imgui PkgConfig::GLFW PkgConfig::SDL2 PkgConfig::X11 PkgConfig::ICU OpenGL::GL fmt::fmt)

add_library(brosk_all INTERFACE)
target_link_libraries(brosk_all INTERFACE ${BROSK_LIBRARIES})
