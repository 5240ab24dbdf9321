#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Quietwick::TestSupport {

// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes, also when the test fails; folders a test made unreadable or
// read-only are opened up first. Its name carries the process id, so that suites of two
// build trees can run at once.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& Path() const { return _path; }
    std::string operator/(std::string_view name) const { return _path + "/" + std::string(name); }

private:
    std::string _path;
};

// Test helpers over plain files.
std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& contents);
// True when anything is at path, a dangling symbolic link included.
bool PathExists(const std::string& path);

} // namespace Quietwick::TestSupport
