#include "core/scratch_key_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct OwnerCase {
    const char* name;
    std::wstring keyName;
    bool ours;
    std::uint32_t processId;
    std::optional<std::uint64_t> startTime;
};

class ScratchKeyNames : public testing::TestWithParam<OwnerCase> {};

TEST_P(ScratchKeyNames, SayWhichRunMadeThem) {
    const std::optional<RunIdentity> owner = ScratchKeyOwnerOf(GetParam().keyName);
    ASSERT_EQ(owner.has_value(), GetParam().ours);
    if (owner) {
        EXPECT_EQ(owner->processId, GetParam().processId);
        EXPECT_EQ(owner->startTime, GetParam().startTime);
        EXPECT_EQ(ScratchKeyName(*owner), GetParam().keyName);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ScratchKeyNames,
    testing::Values(
        OwnerCase{"ThisVersions", L"comenrol scratch 1234 133999999999999999", true, 1234,
                  133999999999999999ull},
        OwnerCase{"EarlierVersionsProcessIdAlone", L"comenrol scratch 36", true, 36, std::nullopt},
        OwnerCase{"LargestValues", L"comenrol scratch 4294967295 18446744073709551615", true,
                  4294967295u, 18446744073709551615ull},
        OwnerCase{"ProcessIdTooLarge", L"comenrol scratch 4294967296 1", false, 0, std::nullopt},
        OwnerCase{"StartTimeTooLarge", L"comenrol scratch 1 18446744073709551616", false, 0,
                  std::nullopt},
        OwnerCase{"AnotherKey", L"comenrol settings", false, 0, std::nullopt},
        OwnerCase{"NoNumber", L"comenrol scratch ", false, 0, std::nullopt},
        OwnerCase{"LeadingZero", L"comenrol scratch 012", false, 0, std::nullopt},
        OwnerCase{"TrailingSpace", L"comenrol scratch 12 ", false, 0, std::nullopt},
        OwnerCase{"ThirdNumber", L"comenrol scratch 12 3 4", false, 0, std::nullopt},
        OwnerCase{"SignedNumber", L"comenrol scratch -12", false, 0, std::nullopt},
        OwnerCase{"OtherCase", L"Comenrol Scratch 12", false, 0, std::nullopt}),
    [](const testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

}  // namespace
