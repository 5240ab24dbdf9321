#pragma once

#include <string>

namespace Quietwick::Engine {

// A fresh directory under the system's temporary directory, removed with its contents.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& Path() const { return _path; }
    std::string operator/(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

// Test helpers over plain files.
std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& contents);
bool PathExists(const std::string& path);

} // namespace Quietwick::Engine
