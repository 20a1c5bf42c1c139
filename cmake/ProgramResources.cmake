# Resources both shipped programs carry: an application manifest (administrator
# rights, common controls 6, DPI awareness, long paths, the Windows versions it
# knows) and version information of the product's version.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(KESTRANO_MANIFEST_ARCH amd64)
else()
  set(KESTRANO_MANIFEST_ARCH x86)
endif()
# VERSIONINFO's numbers: "1.27.0.786" as 1,27,0,786.
string(REPLACE "." "," KESTRANO_VERSION_COMMAS ${KESTRANO_VERSION})

# kestrano_program_manifest(PROGRAM ASSEMBLY_NAME DESCRIPTION VAR)
# Writes PROGRAM.manifest into the current build folder and names it in VAR.
function(kestrano_program_manifest program manifest_name manifest_description var)
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${program}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/program.manifest.in ${manifest} @ONLY)
  set(${var} ${manifest} PARENT_SCOPE)
endfunction()
