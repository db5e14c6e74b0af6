// The model file check that runs before a file reaches llama.cpp's loader.
//
// llama.cpp trusts a GGUF file's hyper-parameters: a layer count above its fixed maximum, a NaN
// epsilon or a zero head count end in an assertion that aborts the whole process. This check reads
// only the file's header (metadata and tensor list, never the weights) and answers what is wrong,
// so that a file it passes either loads or fails with a status. Plain C++ with no dependency: the
// library calls it before loading, and the application and the command line call it to name the
// problem to the user.
#pragma once

#include <filesystem>
#include <string>

namespace lexcore {

// What is wrong with the model file at `path`, as a short English phrase ("it is truncated …",
// "its block_count is 1000000, outside 1 to 512"), or empty when the file may be handed to the
// loader. Covers: not a regular file (directory, FIFO, device; never opened, so a FIFO cannot
// block), a symbolic-link loop, a folder on the way that cannot be searched, empty, unreadable, not
// GGUF, a header or tensor data running past the end of the file, not a PLaMo 3 model, and
// hyper-parameters or tensor shapes outside what such a model has. Says nothing (empty) about a file
// that does not exist: callers report that in their own words. Never throws.
std::string modelFileProblem(const std::filesystem::path& path);

// The same over the bytes of a file held in memory (the fuzz target's entry).
std::string modelBytesProblem(const char* data, std::size_t size);

}  // namespace lexcore
