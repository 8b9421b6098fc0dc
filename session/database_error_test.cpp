// "DataBase Error %d, refer to ERROR APPENDIX": the help has that appendix, it explains every number
// the box can show, and the keyword index leads to it.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/rf.h"

namespace {

std::string help_page(const char* page) {
    std::ifstream in(std::string(SHELFLOG_TEST_DATA) + "/../../resources/help/" + page);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The numbers in the first cell of each row of the appendix's table ("-22, -23, -24").
std::set<int> numbers_explained(const std::string& appendix) {
    std::set<int> numbers;
    for (size_t row = appendix.find("<tr><td>"); row != std::string::npos; row = appendix.find("<tr><td>", row + 1)) {
        const size_t from = row + 8;
        std::stringstream cell(appendix.substr(from, appendix.find("</td>", from) - from));
        for (std::string number; std::getline(cell, number, ',');) numbers.insert(std::stoi(number));
    }
    return numbers;
}

TEST(DataBaseErrorHelp, TheAppendixExplainsEveryNumberTheBoxCanShow) {
    const std::string contents = help_page("contents.html");
    const size_t start = contents.find("<a name=\"errors\">Error appendix</a>");
    ASSERT_NE(start, std::string::npos) << "the help holds the appendix the box refers to";
    const size_t end = contents.find("<h2>", start);
    const std::set<int> explained = numbers_explained(contents.substr(start, end == std::string::npos ? end : end - start));

    int statuses = 0;
    for (int status = -1; status >= -200; --status) {
        if (std::string(rf_status_name(static_cast<int16_t>(status))) == "RF_UNKNOWN") continue;
        ++statuses;
        EXPECT_EQ(explained.count(status), 1u) << status << " " << rf_status_name(static_cast<int16_t>(status));
    }
    EXPECT_GT(statuses, 20) << "the engine's failure statuses were found";
    for (int number : explained) {
        EXPECT_STRNE(rf_status_name(static_cast<int16_t>(number)), "RF_UNKNOWN") << number << " is no status";
    }

    EXPECT_NE(help_page("keywords.html").find("<a href=\"contents.html#errors\">Error appendix</a>"), std::string::npos);
}

}  // namespace
