# Run-time checks in our own code. The programs run with administrator rights
# and read the command line, config.ini, the journal and the report server's
# answer: every function with a local array or a local whose address is taken
# checks a canary before it returns (-fstack-protector-strong), and string.h's
# copies into buffers of a size known at compile time check that size
# (_FORTIFY_SOURCE=2; mingw-w64's headers honour it only in an optimised
# build). The checks' functions come from GCC's libssp, linked in statically
# like the other run-times (the link line's -static): no libssp DLL beside the
# programs. The cross-built dependencies get the same flags (scripts/deps).
# tests/support/check-sections.sh checks the shipped programs for them.
add_library(kestrano_hardening INTERFACE)
target_compile_options(kestrano_hardening INTERFACE -fstack-protector-strong)
target_compile_definitions(kestrano_hardening INTERFACE _FORTIFY_SOURCE=2)
# At the link, the same option brings libssp (-lssp_nonshared -lssp).
target_link_options(kestrano_hardening INTERFACE -fstack-protector-strong)
