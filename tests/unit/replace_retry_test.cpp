#include "core/replace_retry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RetryCase {
    const char* name;
    std::uint32_t tries;
    std::uint64_t elapsed;
    std::optional<std::uint32_t> wait;
};

class ReplaceRetries : public testing::TestWithParam<RetryCase> {};

TEST_P(ReplaceRetries, WaitLittleAtFirstAndNeverPastTheLimit) {
    EXPECT_EQ(ReplaceRetryWait(GetParam().tries, GetParam().elapsed), GetParam().wait);
}

INSTANTIATE_TEST_SUITE_P(Tries, ReplaceRetries,
                         testing::Values(RetryCase{"NoneFailedYet", 0, 0, std::nullopt},
                                         RetryCase{"FirstFailure", 1, 0, 1u},
                                         RetryCase{"Growing", 3, 4, 4u},
                                         RetryCase{"Longest", 7, 200, 50u},
                                         RetryCase{"ManyTries", 4000000000u, 300, 50u},
                                         RetryCase{"LastWaitEndsAtTheLimit", 90, 4990, 10u},
                                         RetryCase{"AtTheLimit", 90, 5000, std::nullopt},
                                         RetryCase{"PastTheLimit", 2, 60000, std::nullopt}),
                         [](const testing::TestParamInfo<RetryCase>& info) {
                             return std::string(info.param.name);
                         });

// Tries that fail at once: the run waits the limit in all, in a bounded number of tries.
TEST(ReplaceRetriesOfOneRun, WaitTheLimitInAllThenGiveUp) {
    std::uint64_t waited = 0;
    std::uint32_t tries = 1;
    while (const std::optional<std::uint32_t> wait = ReplaceRetryWait(tries, waited)) {
        waited += *wait;
        ASSERT_LT(++tries, 200u);
    }
    EXPECT_EQ(waited, ReplaceRetryLimitMilliseconds);
}

}  // namespace
