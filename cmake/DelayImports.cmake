# DLLs that Windows does not list among its KnownDLLs are not imported at
# load time by the shipped programs: the loader would look for them in the
# program's own folder first (the Downloads folder, a per-user install folder)
# and load a planted copy with administrator rights before the program runs.
# Their import libraries are replaced by delay-import libraries of the same
# names, found first on the link line, so that libraries which name them
# (libcurl: bcrypt, crypt32) get the delayed form too. The import-table test
# (tests/support/check-imports.sh) holds the list of what may stay.
set(KESTRANO_DELAYED_DLLS bcrypt crypt32 iphlpapi userenv gdiplus oleacc)
set(KESTRANO_DELAY_IMPORT_DIR ${CMAKE_BINARY_DIR}/delay-imports)

set(delay_import_libraries)
foreach(name ${KESTRANO_DELAYED_DLLS})
  find_file(KESTRANO_IMPORT_LIBRARY_${name} lib${name}.a PATHS /usr/${TOOLCHAIN_PREFIX}/lib NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(output ${KESTRANO_DELAY_IMPORT_DIR}/lib${name}.a)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/make-delay-import.sh ${TOOLCHAIN_PREFIX} ${name}.dll
            ${KESTRANO_IMPORT_LIBRARY_${name}} ${output}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/make-delay-import.sh ${KESTRANO_IMPORT_LIBRARY_${name}}
    COMMENT "Making the delay-import library of ${name}.dll")
  list(APPEND delay_import_libraries ${output})
endforeach()
add_custom_target(delay_imports DEPENDS ${delay_import_libraries})

# Links a shipped program against the delay-import libraries.
function(kestrano_delay_imports target)
  add_dependencies(${target} delay_imports)
  target_link_directories(${target} BEFORE PRIVATE ${KESTRANO_DELAY_IMPORT_DIR})
  # Relinked when a delay-import library changes.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${delay_import_libraries})
endfunction()
