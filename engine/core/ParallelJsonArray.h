// Reads a file whose top level is a JSON array on several threads. The file is cut into
// batches of whole elements by its brackets, commas and strings alone; worker threads check
// or parse the elements of each batch while the calling thread reads on and visits the parsed
// elements in file order. Every thread is joined before a call returns.
//
// The cut is only a guess until the library's parser has accepted every element on its own:
// a file that cannot be cut so, or one of whose elements is not well formed, is refused by
// check(), and the caller reads it the sequential way, which reports the library's own error
// with its position in the whole file.
#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace ParallelJsonArray {

// How many threads besides the caller's the readers below use: Core::loadHelpers, none on a
// single usable processor.
std::size_t workerCount();

// The number of elements when the file is a well-formed array nested no deeper than
// maxJsonDepth, which the workers check element by element; nothing for any other file,
// one that cannot be opened included.
std::optional<std::size_t> check(const std::string& path, std::size_t workers);

// Visits the elements of a file check() accepted, parsed on the workers, in order on this
// thread. An exception from visit ends the walk and goes on once the workers have stopped.
// A file changed since check() may fail partway, after some elements were visited.
void forEach(const std::string& path, std::size_t workers, const std::function<void(const nlohmann::json&)>& visit);

// Makes something of an element on the thread that parsed it, before its visit: work that
// needs nothing but the element, done on the workers while the caller visits earlier ones.
// It must not throw.
using Prepare = std::function<std::any(const nlohmann::json&)>;
using PreparedVisit = std::function<void(const nlohmann::json&, std::any& prepared)>;

// As forEach, each element visited with what prepare made of it.
void forEach(const std::string& path, std::size_t workers, const Prepare& prepare, const PreparedVisit& visit);

}  // namespace ParallelJsonArray
