# Sourced by scripts/release, which writes the build record. A verifier
# reads every form of it with release-check record, and compares it with
# the rebuild's own: nothing else depends on how it is written here.

# What shapes the bytes: the compiler, its runtime libraries, binutils, the
# headers and import libraries, CMake and zip; in the order in which
# dpkg-query lists them.
toolchain="binutils-mingw-w64-x86-64 cmake g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
           mingw-w64-common mingw-w64-x86-64-dev zip"

# record VERSION COMMIT DEBIAN CHECKSUM: BUILD.txt, with CRLF line ends like
# the other texts, from the toolchain's lines on standard input, each
# "PACKAGE VERSION".
record() {
    {
        echo "secstatus $1, built from commit $2"
        echo "with no uncommitted changes, on Debian $3."
        echo
        echo "Toolchain (Debian package versions):"
        sed 's/^/    /'
        echo
        echo "SHA-256 of secstatus.exe before signing:"
        echo "    $4"
    } | sed 's/$/\r/'
}
