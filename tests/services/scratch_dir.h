// tests/services/scratch_dir.h -- a fresh directory to write files into, made the current
// directory for the life of the object.
#pragma once
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

// Gives a test its own empty working directory, so that plain names such as TEST.INI land there.
// The constructor creates the directory, remembers the current one and moves into the new one; the
// destructor moves back before deleting the tree. The current directory belongs to the whole
// process, so nested objects must end in reverse order.
class ScratchDir {
public:
    ScratchDir() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("vw-services-" + std::to_string(std::random_device{}()) + "-" +
                 std::to_string(counter_++) + "-" + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchDir() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Writes the bytes exactly as given.
    static void Write(const std::string& name, const std::string& bytes) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << bytes;
        // A failed assertion returns from Write only; the caller carries on.
        ASSERT_TRUE(out.good()) << "could not write " << name;
    }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
    std::filesystem::path previous_;
};
