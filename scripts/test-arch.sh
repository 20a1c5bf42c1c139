#!/usr/bin/env bash
# Prints the architecture the tests run in: i686 (the shipped 32-bit programs)
# when this host can run 32-bit Linux programs, which 32-bit Wine needs, and
# x86_64 otherwise (a kernel booted without IA-32 emulation). KESTRANO_TEST_ARCH
# overrides the choice.
if [ -n "${KESTRANO_TEST_ARCH:-}" ]; then
    echo "$KESTRANO_TEST_ARCH"
elif [ -x /lib/ld-linux.so.2 ] && /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    echo i686
else
    echo x86_64
fi
