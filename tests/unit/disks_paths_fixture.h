// Shared by the archive-file, output-path and host-file tests: a fresh host folder for each test,
// mapped as drives by the test itself, with small helpers to lay out and read back files.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

class HostFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A host path below the test's folder.
    std::string Host(const std::string& relative) const;
    void MakeFolder(const std::string& relative) const;
    void WriteFile(const std::string& relative, const std::string& content) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    // Every file and folder below `relative`, as paths relative to the test's folder.
    std::set<std::string> Tree(const std::string& relative = "") const;

    std::string root_;
};

// Runs body under a recovery point of its own; answers the jump code, or 0 when it returned.
int RunGuarded(void (*body)());
