// Starting a program on Windows: CreateProcessW with the program's full name and no command line
// of its own besides that name, in a process group of its own (a Ctrl+C typed where the old copy
// was started is not the new one's) and with the system's default error mode. It inherits this
// program's standard input, output and error, as copies made for it and named in a list of the
// handles it may inherit, and no other handle: Windows since 8 hands a program started without
// inheriting handles none of them (Windows 7 and Wine 8 do).
#include <windows.h>

#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "process/spawn.h"

namespace pelk {
namespace {

// Inheritable copies of this program's standard handles, closed when done with; null for one
// it has not.
class StandardCopies {
 public:
  StandardCopies() {
    const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 3; ++i) {
      const HANDLE h = GetStdHandle(streams[i]);
      if (h == nullptr || h == INVALID_HANDLE_VALUE ||
          !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copies_[i], 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
        copies_[i] = nullptr;
      }
    }
  }
  ~StandardCopies() {
    for (const HANDLE h : copies_) {
      if (h != nullptr) CloseHandle(h);
    }
  }
  StandardCopies(const StandardCopies&) = delete;
  StandardCopies& operator=(const StandardCopies&) = delete;

  HANDLE operator[](int i) const { return copies_[i]; }
  std::vector<HANDLE> present() const {
    std::vector<HANDLE> list;
    for (const HANDLE h : copies_) {
      if (h != nullptr) list.push_back(h);
    }
    return list;
  }

 private:
  HANDLE copies_[3] = {nullptr, nullptr, nullptr};
};

// A list of attributes of a new process holding the one list of the handles it inherits.
class InheritedList {
 public:
  explicit InheritedList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_ = std::make_unique<unsigned char[]>(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.get());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_ = list;
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(std::exchange(list_, nullptr));
    }
  }
  ~InheritedList() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  InheritedList(const InheritedList&) = delete;
  InheritedList& operator=(const InheritedList&) = delete;

  // Null when the system would not make the list.
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::unique_ptr<unsigned char[]> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

bool startDetached(const std::filesystem::path& program, std::string& why) {
  const std::wstring name = program.wstring();
  if (name.empty()) {
    why = "no program named";
    return false;
  }
  // A Windows file name cannot hold a quote: quoting it whole is its whole command line.
  std::wstring commandLine = L"\"" + name + L"\"";
  const StandardCopies standard;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = standard[0];
  startup.StartupInfo.hStdOutput = standard[1];
  startup.StartupInfo.hStdError = standard[2];
  const std::vector<HANDLE> inherited = standard.present();
  std::unique_ptr<InheritedList> list;
  if (!inherited.empty()) {
    list = std::make_unique<InheritedList>(inherited);
    if (list->get() == nullptr) {
      why = std::system_category().message(static_cast<int>(GetLastError()));
      return false;
    }
    startup.lpAttributeList = list->get();
  }
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(
          name.c_str(), commandLine.data(), nullptr, nullptr, inherited.empty() ? FALSE : TRUE,
          CREATE_NEW_PROCESS_GROUP | CREATE_DEFAULT_ERROR_MODE | EXTENDED_STARTUPINFO_PRESENT,
          nullptr, nullptr, &startup.StartupInfo, &started)) {
    why = std::system_category().message(static_cast<int>(GetLastError()));
    return false;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

}  // namespace pelk
