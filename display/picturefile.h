#pragma once
// Inside the display module: a picture's file opened for reading, without blocking and never
// passed on to a program started later. What only some systems have: picturefile_*.cpp.
#include <cstdint>
#include <span>
#include <string>

namespace pelk {

class PictureFile {
 public:
  enum class Opened { kYes, kMissing, kNoPermission, kTooManyOpen, kNotRegular, kFailed };

  // Opens the file named by the game's text `path` (see platform/pathtext.h), if it is a
  // regular file: a FIFO, a device or a folder is never opened for reading.
  explicit PictureFile(const std::string& path);
  ~PictureFile();
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // Whether it opened, or why not; for kFailed, fault() has the system's words.
  Opened opened() const { return opened_; }
  // The file's size in bytes, once opened.
  std::uint64_t size() const { return size_; }
  // Reads into.size() bytes from `at`. False at the end of the file (fault() is then empty) or on
  // an error (fault() has the system's words).
  bool readAt(std::uint64_t at, std::span<std::uint8_t> into);
  const std::string& fault() const { return fault_; }

 private:
  std::intptr_t handle_ = -1;  // the system's own: a descriptor or a HANDLE
  Opened opened_ = Opened::kFailed;
  std::uint64_t size_ = 0;
  std::string fault_;
};

}  // namespace pelk
