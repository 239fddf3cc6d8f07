// Linked into Quillfern.exe alone. The program catches no exception: an error the C++ library
// would throw ends the process either way. These definitions end it at once, so the library's
// message-building exception objects (with a copy of its string code) and the terminate
// handler that names the exception's type (with the whole symbol demangler) stay out of the
// executable. Test programs keep the library's own.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx

namespace std {
[[noreturn]] void __throw_bad_alloc() {
    std::abort();
}
[[noreturn]] void __throw_bad_array_new_length() {
    std::abort();
}
[[noreturn]] void __throw_bad_function_call() {
    std::abort();
}
[[noreturn]] void __throw_length_error(const char*) {
    std::abort();
}
[[noreturn]] void __throw_logic_error(const char*) {
    std::abort();
}
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) {
    std::abort();
}
} // namespace std
