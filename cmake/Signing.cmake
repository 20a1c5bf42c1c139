# Authenticode signatures of the programs we ship, for a release build.
#
# KESTRANO_SIGN_PKCS12 names the PKCS#12 file that holds the code-signing
# certificate and its key; empty (the default) builds unsigned programs. The
# file's password is read from the environment variable KESTRANO_SIGN_PASSWORD
# while the build runs (scripts/sign-program.sh), so it never lands in the
# cache, on a command line or in the build's output.
set(KESTRANO_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file that signs the shipped programs; empty for unsigned programs")
set(KESTRANO_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamping server for the signatures; empty for none")

# A password given to CMake would be written into CMakeCache.txt in the clear.
if(DEFINED CACHE{KESTRANO_SIGN_PASSWORD})
  unset(KESTRANO_SIGN_PASSWORD CACHE)
  message(FATAL_ERROR "KESTRANO_SIGN_PASSWORD is read from the environment while the build runs, "
                      "never from a CMake setting: it is removed from the cache; set it in the environment instead.")
endif()

if(KESTRANO_SIGN_PKCS12)
  if(NOT EXISTS "${KESTRANO_SIGN_PKCS12}")
    message(FATAL_ERROR "KESTRANO_SIGN_PKCS12: no such file: ${KESTRANO_SIGN_PKCS12}")
  endif()
  find_program(KESTRANO_OSSLSIGNCODE osslsigncode REQUIRED)
endif()

# kestrano_shipped_program(TARGET DESCRIPTION)
# The target TARGET_shipped makes the program file that ships for TARGET, and
# that target's property KESTRANO_SHIPPED_FILE names the file: other folders
# name them whatever the order of add_subdirectory
# ($<TARGET_PROPERTY:TARGET_shipped,KESTRANO_SHIPPED_FILE>). The program is
# stripped right after linking (cmake/Stripping.cmake), so a signature is
# always made over the stripped program.
# Unsigned builds ship the linked program itself. Signed builds link it into
# the folder "unsigned" and a build step writes the signed program where the
# linked one would be, with DESCRIPTION as the program's name in the
# signature. The step runs again only when the linked program, the
# certificate or the settings change, and always signs the unsigned file: a
# signed program is never signed twice.
function(kestrano_shipped_program target description)
  kestrano_strip_program(${target})
  set(shipped ${CMAKE_CURRENT_BINARY_DIR}/${target}${CMAKE_EXECUTABLE_SUFFIX})
  if(NOT KESTRANO_SIGN_PKCS12)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    add_custom_target(${target}_shipped)
    add_dependencies(${target}_shipped ${target})
  else()
    # In a folder of its own: CMake takes a dependency on a file of the target's
    # name in the target's folder for one on the target's program.
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/unsigned)
    add_custom_command(OUTPUT ${shipped}
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/sign-program.sh $<TARGET_FILE:${target}> ${shipped}
              ${KESTRANO_SIGN_PKCS12} ${description} "${KESTRANO_SIGN_TIMESTAMP_URL}"
      DEPENDS ${target} $<TARGET_FILE:${target}> ${KESTRANO_SIGN_PKCS12} ${CMAKE_SOURCE_DIR}/scripts/sign-program.sh
      COMMENT "Signing ${target}.exe"
      VERBATIM)
    add_custom_target(${target}_shipped ALL DEPENDS ${shipped})
  endif()
  set_target_properties(${target}_shipped PROPERTIES KESTRANO_SHIPPED_FILE ${shipped})
endfunction()
