# KESTREL_LIBCXX is true when the C++ standard library is LLVM's libc++ (clang with
# -stdlib=libc++, and Apple's toolchain) rather than GCC's libstdc++. C++ libraries that the
# system ships built against libstdc++ cannot be linked into such a build.
include(CheckCXXSourceCompiles)
# Checked on every configure: the compiler or its flags may have changed since the last one.
unset(KESTREL_LIBCXX CACHE)
check_cxx_source_compiles([[
#include <version>
#ifndef _LIBCPP_VERSION
#error the standard library is not libc++
#endif
int main() { return 0; }
]] KESTREL_LIBCXX)
