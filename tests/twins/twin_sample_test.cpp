// The sample server of either build registered and unregistered through either tool, directly
// or handed over, with its keys read back in the registry view of the server's architecture.
// This program is 32-bit, so it reads the x86 sample's keys as a 32-bit process does.

#include "ansi_text.h"
#include "child_process.h"
#include "exclusive_sample_registry.h"
#include "sample_keys.h"
#include "temporary_directory.h"
#include "test_registry.h"
#include "twin_places.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

struct TwinSampleCase {
    const char* name;
    Tool tool;
    Tool server;  // which build's sample
    const char* fileName;
    HKEY hive;  // where the entry point the tool picks writes
};

// The sample with both pairs, whose per-user pair the tools pick.
const TwinSampleCase perUserCases[] = {
    {"X64SampleThroughComenrol64", Tool::X64, Tool::X64, "comenrol_sample.dll", HKEY_CURRENT_USER},
    {"X64SampleHandedOverByComenrol", Tool::X86, Tool::X64, "comenrol_sample.dll",
     HKEY_CURRENT_USER},
    {"X86SampleThroughComenrol", Tool::X86, Tool::X86, "comenrol_sample.dll", HKEY_CURRENT_USER},
};

// The sample with the machine-wide pair only.
const TwinSampleCase machineWideCases[] = {
    {"X64SampleHandedOverByComenrol", Tool::X86, Tool::X64, "comenrol_sample_machine.dll",
     HKEY_LOCAL_MACHINE},
    {"X86SampleHandedOverByComenrol64", Tool::X64, Tool::X86, "comenrol_sample_machine.dll",
     HKEY_LOCAL_MACHINE},
};

REGSAM ViewOf(Tool architecture) {
    return architecture == Tool::X64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

class TwinSample : public testing::TestWithParam<TwinSampleCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(exclusive_.Held());
        DeleteEverySampleKey();
    }

    void TearDown() override { DeleteEverySampleKey(); }

    std::string ServerPath() const {
        return ServerDirectoryOf(GetParam().server) + "\\" + GetParam().fileName;
    }

    REGSAM View() const { return ViewOf(GetParam().server); }

    // Started from a folder that is not the server's: the runtime DLLs it needs stand beside it.
    ChildResult Run(const char* option) const {
        ChildLaunch launch;
        launch.applicationPath = ToolPathOf(GetParam().tool);
        launch.commandLine = "comenrol " + std::string(option) + " \"" + ServerPath() + "\"";
        launch.workingDirectory = elsewhere_.Path();
        return RunChild(launch);
    }

    static testing::AssertionResult Succeeded(const ChildResult& result) {
        if (!result.started)
            return testing::AssertionFailure() << "could not start: " << result.failure;
        if (result.timedOut || result.exitStatus != 0)
            return testing::AssertionFailure()
                   << "exit status " << result.exitStatus << "; printed:\n"
                   << result.standardOutput << result.standardError;
        return testing::AssertionSuccess();
    }

private:
    static void DeleteEverySampleKey() {
        for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
                DeleteSampleKeys(hive, view);
        }
    }

    ExclusiveSampleRegistry exclusive_;
    TemporaryDirectory elsewhere_{"comenrol current folder"};
};

TEST_P(TwinSample, RegistrationWritesEveryValueInTheServersView) {
    ASSERT_TRUE(Succeeded(Run("/r")));
    for (const RegistryValue& value : RegisteredValues(Widen(ServerPath()))) {
        EXPECT_EQ(ReadString(GetParam().hive, value.key, value.name, View()), value.data)
            << Narrow(value.key) << " value \"" << Narrow(value.name) << '"';
    }
}

TEST_P(TwinSample, UnregistrationRemovesEveryKey) {
    ASSERT_TRUE(Succeeded(Run("/r")));
    ASSERT_TRUE(Succeeded(Run("/u")));
    for (const std::wstring& key : SampleTopKeys) {
        EXPECT_FALSE(KeyExists(GetParam().hive, key, View())) << Narrow(key);
    }
}

// The machine's classes are kept apart by view; under Wine the user's are one key for both.
using MachineWideTwinSample = TwinSample;

TEST_P(MachineWideTwinSample, ClassIsNotInTheOtherView) {
    ASSERT_TRUE(Succeeded(Run("/r")));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, SampleClassKey, ViewOf(TwinOf(GetParam().server))));
}

const auto SampleCaseName = [](const testing::TestParamInfo<TwinSampleCase>& info) {
    return std::string(info.param.name);
};

INSTANTIATE_TEST_SUITE_P(PerUser, TwinSample, testing::ValuesIn(perUserCases), SampleCaseName);
INSTANTIATE_TEST_SUITE_P(MachineWide, TwinSample, testing::ValuesIn(machineWideCases),
                         SampleCaseName);
INSTANTIATE_TEST_SUITE_P(MachineWide, MachineWideTwinSample, testing::ValuesIn(machineWideCases),
                         SampleCaseName);

}  // namespace
