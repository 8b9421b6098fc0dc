// A catalogue of one key (a code) and a note, open exclusively, with its journal's name; for the
// journal's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/journal.h"
#include "engine/test_support.h"

namespace test_support {

class JournalTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        journal = name + JOURNAL_SUFFIX;
        std::remove(journal.c_str());
        fields[0] = FieldDesc{'S', 'S', 'U', 16, 1, code};
        fields[1] = FieldDesc{'S', 'N', 'N', 200, 0, note};
        fields[2] = FieldDesc{'E', 'N', 'N', 0, 0, nullptr};
        create();
    }
    void TearDown() override {
        EngineTest::TearDown();
        journal_set_region_frames(JNL_REGION_FRAMES);
        journal_set_first_generation(0);
        std::remove(journal.c_str());
    }
    int16_t add(const std::string& c, const std::string& n) {
        std::snprintf(code, sizeof code, "%s", c.c_str());
        std::snprintf(note, sizeof note, "%s", n.c_str());
        return rf_add(&file, fields);
    }

    std::string journal;
    FieldDesc fields[3];
    char code[16] = {};
    char note[200] = {};
};

}  // namespace test_support
