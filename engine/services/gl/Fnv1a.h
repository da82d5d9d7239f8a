// The hashes the resource caches and the renderer's batch map use: 64-bit FNV-1a over
// raw bytes, and the usual combining step to fold one field's hash into a running seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace GL {

inline std::uint64_t fnv1a(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

inline std::uint64_t fnv1a(const std::string& text) { return fnv1a(text.data(), text.size()); }

template <typename T>
std::uint64_t fnv1aOf(const T& value) {
    return fnv1a(&value, sizeof(value));
}

inline void hashCombine(std::uint64_t& seed, std::uint64_t hash) {
    seed ^= hash + 0x9e3779b9ull + (seed << 6) + (seed >> 2);
}

}  // namespace GL
