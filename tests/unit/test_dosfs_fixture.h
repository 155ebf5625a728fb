// A scratch folder mapped as drive C:, so DOS names in a test read "C:\...".
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "common/dos/dosfs.h"
#include "support/fixtures.h"

// Sets an environment variable for one test and puts the old value back.
class EnvGuard {
 public:
  EnvGuard(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // Unsets it for the test.
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::unsetenv(name);
  }
  ~EnvGuard() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

template <class Base>
class DriveC : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    drives_.emplace("VORLIX_DRIVES", "C=" + this->dir_);
    dos::InitDrives();
  }
  void TearDown() override {
    Base::TearDown();
    drives_.reset();
  }
  std::string Host(const std::string& rel) { return this->dir_ + "/" + rel; }
  void MakeDir(const std::string& rel) { std::filesystem::create_directories(Host(rel)); }
  bool Has(const std::string& rel) { return std::filesystem::exists(Host(rel)); }
  // An executable script at `rel`.
  void Script(const std::string& rel, const std::string& body) {
    this->WriteFile(rel, "#!/bin/sh\n" + body);
    ::chmod(Host(rel).c_str(), 0755);
  }
  std::optional<EnvGuard> drives_;
};

using DosTest = DriveC<TempDirTest>;
using DosScreenTest = DriveC<ScreenTest>;
