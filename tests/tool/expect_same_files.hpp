// Comparing the files of a case folder after a run with the files it should
// hold.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "case_folder.hpp"

namespace tool_e2e {

// Names and sizes, and the first differing byte, rather than whole files.
inline void expect_same_files(const Files& actual, const Files& expected) {
    for (const auto& [name, bytes] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) {
            ADD_FAILURE() << "missing file " << name;
            continue;
        }
        if (found->second == bytes) continue;
        const auto mismatch = std::mismatch(bytes.begin(), bytes.end(), found->second.begin(), found->second.end());
        ADD_FAILURE() << "file " << name << ": " << found->second.size() << " bytes, expected " << bytes.size()
                      << "; first difference at byte " << (mismatch.first - bytes.begin());
    }
    for (const auto& entry : actual) {
        if (expected.count(entry.first) == 0) ADD_FAILURE() << "unexpected file " << entry.first;
    }
}

}  // namespace tool_e2e
