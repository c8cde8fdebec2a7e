# The program carries the context-menu library's complete file as data and writes it out when it installs
# itself: the built library is copied to a fixed place and assembled into an object that holds its bytes.
set(shell_image_dir ${CMAKE_BINARY_DIR}/shell_image)
set(shell_image_copy ${shell_image_dir}/libbrosk_shell.so)
add_custom_command(
  OUTPUT ${shell_image_copy}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:brosk_shell> ${shell_image_copy}
  DEPENDS brosk_shell
  COMMENT "Taking the shell library into the program")
file(WRITE ${shell_image_dir}/shell_image.S
  "  .section .rodata.brosk_shell_image,\"a\"\n"
  "  .balign 16\n"
  "  .globl brosk_shell_image_begin\n  .hidden brosk_shell_image_begin\n"
  "brosk_shell_image_begin:\n"
  "  .incbin \"${shell_image_copy}\"\n"
  "  .globl brosk_shell_image_end\n  .hidden brosk_shell_image_end\n"
  "brosk_shell_image_end:\n"
  "  .section .note.GNU-stack,\"\",@progbits\n")
set_source_files_properties(${shell_image_dir}/shell_image.S PROPERTIES OBJECT_DEPENDS ${shell_image_copy})
add_custom_target(brosk_shell_image_copy DEPENDS ${shell_image_copy})
add_library(brosk_shell_image STATIC ${shell_image_dir}/shell_image.S)
add_dependencies(brosk_shell_image brosk_shell_image_copy)
target_link_libraries(brosk_integration PUBLIC brosk_shell_image)
