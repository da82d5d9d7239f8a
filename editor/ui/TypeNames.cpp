/*
 * Demangles through the C++ ABI call; the unique_ptr frees the returned buffer, and any failure
 * gives back the input unchanged.
 */
#include "editor/ui/TypeNames.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

std::string readableTypeName(const std::string& mangledName)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangledName.c_str(), nullptr, nullptr, &status), std::free);
    if (status != 0 || !demangled) {
        return mangledName;
    }
    return demangled.get();
}
