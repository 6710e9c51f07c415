// The README's table of exit statuses is the one the tool is built from.

#include "core/exit_status.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The rows of the first table whose header is "| exit status | meaning |".
std::vector<std::string> ReadmeExitStatusRows(const char* path) {
    std::ifstream readme(path);
    std::vector<std::string> rows;
    std::string line;
    bool inTable = false;
    while (std::getline(readme, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!inTable) {
            inTable = line == "| exit status | meaning |";
            continue;
        }
        if (line.rfind("|---", 0) == 0) {
            continue;
        }
        if (line.rfind("| ", 0) != 0) {
            break;
        }
        rows.push_back(line);
    }
    return rows;
}

TEST(ExitStatusTable, IsTheReadmesTable) {
    std::vector<std::string> expected;
    for (const ExitStatusRow& row : ExitStatuses) {
        expected.push_back("| " + std::to_string(ExitStatusNumber(row.status)) + " | " +
                           row.readme + " |");
    }
    EXPECT_EQ(ReadmeExitStatusRows(COMENROL_README), expected);
}

}  // namespace
