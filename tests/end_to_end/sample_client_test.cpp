// The sample client against the machine-wide build of the sample, registered and unregistered
// with comenrol. Only machine-wide classes are visible to CoCreateInstance under Wine.

#include "exclusive_sample_registry.h"
#include "programs_under_test.h"
#include "sample_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ClientCase {
    const char* name;
    const char* argument;
    const char* failureOnceUnregistered;
};

const ClientCase ClientCases[] = {
    // An unknown ProgID fails before any class is looked up.
    {"ByVersionIndependentProgId", "Comenrol.Sample", "0x800401F3"},
    {"ByProgId", "Comenrol.Sample.1", "0x800401F3"},
    {"ByClsid", "{2672708F-417A-400D-AC65-6809F91E42F6}", "0x80040154"},
};

std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

class MachineWideSampleClient : public testing::TestWithParam<ClientCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(exclusive_.Held());
        DeleteSampleKeys(HKEY_LOCAL_MACHINE);
    }

    void TearDown() override { DeleteSampleKeys(HKEY_LOCAL_MACHINE); }

    static ChildResult Comenrol(const char* option) {
        return RunComenrol(option, ServerPath(L"comenrol_sample_machine.dll"));
    }

private:
    ExclusiveSampleRegistry exclusive_;
};

TEST_P(MachineWideSampleClient, PrintsTheGreetingOnceRegistered) {
    ASSERT_TRUE(Succeeded(Comenrol("/r")));
    const ChildResult client = RunSampleClient(GetParam().argument);
    ASSERT_TRUE(Succeeded(client));
    EXPECT_EQ(WithoutLineEnd(client.standardOutput), "Hello from Comenrol.Sample")
        << Printed(client);
}

TEST_P(MachineWideSampleClient, FailsWithTheHresultOnceUnregistered) {
    ASSERT_TRUE(Succeeded(Comenrol("/r")));
    ASSERT_TRUE(Succeeded(Comenrol("/u")));
    const ChildResult client = RunSampleClient(GetParam().argument);
    ASSERT_TRUE(client.started);
    ASSERT_FALSE(client.timedOut);
    EXPECT_EQ(client.exitStatus, 1u) << Printed(client);
    EXPECT_NE(Printed(client).find(GetParam().failureOnceUnregistered), std::string::npos)
        << Printed(client);
}

INSTANTIATE_TEST_SUITE_P(ClassArguments, MachineWideSampleClient, testing::ValuesIn(ClientCases),
                         [](const testing::TestParamInfo<ClientCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
