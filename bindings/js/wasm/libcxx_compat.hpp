// libcxx_compat.hpp - what the library's C++20 uses and the WebAssembly
// toolchain's older libc++ lacks, forced into every source of that build
// (-include). The native builds never see it.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <version>

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {
// An array left uninitialized, as the standard's version leaves it.
template <class T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t count) {
    return unique_ptr<T>(new remove_extent_t<T>[count]);
}
template <class T>
requires(!is_array_v<T>) unique_ptr<T> make_unique_for_overwrite() {
    return unique_ptr<T>(new T);
}
}  // namespace std
#endif
