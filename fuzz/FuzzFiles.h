// Files of the fuzz targets: one folder per process, emptied for each input
// and removed at exit; whole-file reads and writes; the open descriptors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// An empty folder for the current input (the same path each time): in
// /dev/shm when there is one, so that flushing a file costs nothing.
const std::string& FreshFolder();

void Store(const std::string& path, const void* bytes, size_t size);
inline void Store(const std::string& path, const std::string& bytes) {
  Store(path, bytes.data(), bytes.size());
}
// The whole file; false when there is none.
bool Fetch(const std::string& path, std::string* bytes);
bool Exists(const std::string& path);
void MakeFolder(const std::string& path);
// Takes the owner's write bit away, which the platform stand-in treats as
// the read-only attribute.
void MakeReadOnly(const std::string& path);

// How many file descriptors the process has open.
int OpenDescriptors();

// Reports a broken rule of the program and aborts, which the fuzzer takes
// for a crash and keeps the input of.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace fuzz
