# The shipped programs carry no debug data: right after linking, their debug
# sections and symbol table move into separate debug files in the folder
# symbols/ of the build tree (KESTRANO_SYMBOLS_DIR), and each program keeps a
# debug link to its file (scripts/strip-program.sh). Each program's linker
# map lands beside its debug file, for scripts/size-breakdown.py.
set(KESTRANO_SYMBOLS_DIR ${CMAKE_BINARY_DIR}/symbols)
file(MAKE_DIRECTORY ${KESTRANO_SYMBOLS_DIR})
find_program(KESTRANO_OBJCOPY ${TOOLCHAIN_PREFIX}-objcopy REQUIRED)

# kestrano_strip_program(TARGET): TARGET's program is stripped after each link;
# its symbols go to symbols/TARGET.exe.debug, its map to symbols/TARGET.map.
function(kestrano_strip_program target)
  target_link_options(${target} PRIVATE -Wl,-Map=${KESTRANO_SYMBOLS_DIR}/${target}.map)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/strip-program.sh ${KESTRANO_OBJCOPY} $<TARGET_FILE:${target}>
            ${KESTRANO_SYMBOLS_DIR}/${target}.exe.debug
    COMMENT "Stripping ${target}.exe (symbols in ${KESTRANO_SYMBOLS_DIR})"
    VERBATIM)
endfunction()
