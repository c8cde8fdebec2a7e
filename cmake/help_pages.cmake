# The program carries its seven help pages as data: each page is assembled into an object that holds its
# bytes, in the order of the interface languages.
set(help_pages_dir ${PROJECT_SOURCE_DIR}/src/bin/brosk/help)
set(help_pages_asm ${CMAKE_BINARY_DIR}/help_pages/help_pages.S)
set(help_pages_text "  .section .rodata.brosk_help_pages,\"a\"\n")
set(help_pages_files "")
foreach(code uk en de fr it es pl)
  set(page ${help_pages_dir}/BROSK-Help-${code}.html)
  list(APPEND help_pages_files ${page})
  string(APPEND help_pages_text
    "  .globl brosk_help_${code}_begin\n  .hidden brosk_help_${code}_begin\n"
    "brosk_help_${code}_begin:\n"
    "  .incbin \"${page}\"\n"
    "  .globl brosk_help_${code}_end\n  .hidden brosk_help_${code}_end\n"
    "brosk_help_${code}_end:\n")
endforeach()
string(APPEND help_pages_text "  .section .note.GNU-stack,\"\",@progbits\n")
file(WRITE ${help_pages_asm} "${help_pages_text}")
set_source_files_properties(${help_pages_asm} PROPERTIES OBJECT_DEPENDS "${help_pages_files}")
add_library(brosk_help_pages STATIC ${help_pages_asm})
target_link_libraries(brosk_bin_brosk_app PUBLIC brosk_help_pages)
