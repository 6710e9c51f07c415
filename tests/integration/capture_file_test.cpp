// The capture file when a run is ended while it writes it, and when runs write one FILE at once:
// FILE is always one run's whole file, and no temporary file outlives the run that wrote it.

#include "ansi_text.h"
#include "comenrol_runner.h"
#include "file_contents.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr DWORD KilledStatus = 77;

// The names in folder that match pattern, folders included.
std::vector<std::string> NamesIn(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\" + pattern).c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            names.push_back(entry.cFileName);
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Described(const ChildResult& result) { return Describe({result, {}}); }

std::uint64_t StartTimeOf(HANDLE process) {
    FILETIME creation;
    FILETIME exit;
    FILETIME kernel;
    FILETIME user;
    GetProcessTimes(process, &creation, &exit, &kernel, &user);
    return static_cast<std::uint64_t>(creation.dwHighDateTime) << 32 | creation.dwLowDateTime;
}

class CaptureFile : public testing::Test {
protected:
    std::string Folder() const { return folder_.Path(); }
    std::string File() const { return folder_.PathOf("keys.reg"); }
    std::vector<std::string> TemporaryFilesLeft() const {
        return NamesIn(Folder(), "keys.reg.comenrol-*");
    }

    // The tool capturing the registry fixture into File(), as a user runs it.
    ChildResult Capture(const std::string& fixtureAction,
                        std::function<void(HANDLE)> whileRunning = {},
                        const std::string& gate = {}) const {
        ChildLaunch launch;
        launch.applicationPath = ComenrolRunner::ToolPath();
        launch.commandLine = "comenrol /capture:\"" + File() + "\" \"" +
                             ComenrolRunner::FixturePath("fixture_registry.dll") + "\"";
        launch.workingDirectory = currentFolder_.Path();
        launch.environment["COMENROL_FIXTURE_ACTION"] = fixtureAction;
        launch.environment["COMENROL_FIXTURE_GATE"] = gate;
        launch.whileRunning = std::move(whileRunning);
        return RunChild(launch);
    }

private:
    TemporaryDirectory folder_{"comenrol capture file"};
    TemporaryDirectory currentFolder_{"comenrol current folder"};
};

TEST_F(CaptureFile, RunEndedWhileItWritesALargeFileLeavesNothingOfIt) {
    bool endedWhileWriting = false;
    for (int attempt = 0; attempt < 5 && !endedWhileWriting; ++attempt) {
        DeleteFileA(File().c_str());
        const ChildResult run = Capture("large", [this](HANDLE process) {
            // Its temporary file is there only while it is written.
            while (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
                if (!TemporaryFilesLeft().empty()) {
                    TerminateProcess(process, KilledStatus);
                    return;
                }
            }
        });
        ASSERT_TRUE(run.started) << run.failure;
        // A run that finished first, or was ended after its rename, shows nothing: again.
        endedWhileWriting = run.exitStatus == KilledStatus && !FileExists(File());
    }
    ASSERT_TRUE(endedWhileWriting) << "no run was ended while it wrote its file";
    EXPECT_EQ(TemporaryFilesLeft(), std::vector<std::string>{});

    const ChildResult next = Capture("");
    EXPECT_EQ(next.exitStatus, 0u) << Described(next);
    EXPECT_TRUE(FileExists(File()));
    EXPECT_EQ(TemporaryFilesLeft(), std::vector<std::string>{});
}

// A reader that has FILE open, which no rename can replace meanwhile.
class Reader {
public:
    explicit Reader(const std::string& path)
        : file_(CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() { LetGo(); }

    bool Holds() const { return file_ != INVALID_HANDLE_VALUE; }
    void LetGo() {
        if (Holds()) {
            CloseHandle(file_);
        }
        file_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE file_;
};

void WriteText(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

TEST_F(CaptureFile, RunWaitsForAReaderOfFileToLetGo) {
    WriteText(File(), "the last run's");
    Reader reader(File());
    ASSERT_TRUE(reader.Holds());
    const ChildResult run = Capture("", [this, &reader](HANDLE process) {
        // A small file is written at once: a temporary file that stays is a run that waits.
        ULONGLONG seen = 0;
        while (WaitForSingleObject(process, 10) == WAIT_TIMEOUT) {
            const ULONGLONG now = GetTickCount64();
            seen = TemporaryFilesLeft().empty() ? 0 : seen == 0 ? now : seen;
            if (seen != 0 && now - seen >= 500) {
                break;
            }
        }
        reader.LetGo();
    });
    EXPECT_EQ(run.exitStatus, 0u) << Described(run);
    const std::string file = ReadWholeFile(File());
    EXPECT_EQ(file.rfind("\xFF\xFEW\0i\0n\0", 0), 0u) << "FILE is not the capture";
    EXPECT_EQ(TemporaryFilesLeft(), std::vector<std::string>{});
}

TEST_F(CaptureFile, FileHeldOpenForLongFailsTheRunWithinSeconds) {
    WriteText(File(), "the last run's");
    const Reader reader(File());
    ASSERT_TRUE(reader.Holds());
    const ULONGLONG start = GetTickCount64();
    const ChildResult run = Capture("");
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_EQ(run.exitStatus, 1u) << Described(run);
    const std::string line = "comenrol: cannot write '" + File() + "': ";
    EXPECT_EQ(run.standardError.rfind(line, 0), 0u) << Described(run);
    EXPECT_NE(run.standardError.find("(error 5)\r\n"), std::string::npos) << Described(run);
    // It waited for the file to be let go, as long as it waits for another run, and no longer.
    EXPECT_GE(took, 4000u);
    EXPECT_LT(took, 30000u);
    EXPECT_EQ(ReadWholeFile(File()), "the last run's");
    EXPECT_EQ(TemporaryFilesLeft(), std::vector<std::string>{});
}

// What a run that a machine's shutdown ended may have left beside FILE, and the user's own files
// that look like it. {ended} is a process that has ended, {live} this one, each *Start the
// process's start time.
enum class Planted { File, HeldOpen, Folder };

struct LeftBehind {
    const char* name;
    const char* fileName;
    Planted planted;
    bool removed;
};

const LeftBehind LeftBehindCases[] = {
    {"EndedRun", "keys.reg.comenrol-{ended}-{endedStart}", Planted::File, true},
    {"EndedRunOfAnEarlierVersion", "keys.reg.comenrol-{ended}", Planted::File, true},
    {"EndedRunNamingFileInAnotherCase", "KEYS.REG.comenrol-{ended}-1", Planted::File, true},
    {"EndedRunWhoseProcessIdCameBack", "keys.reg.comenrol-{live}-1", Planted::File, true},
    {"LiveRun", "keys.reg.comenrol-{live}-{liveStart}", Planted::File, false},
    {"LiveRunOfAnEarlierVersion", "keys.reg.comenrol-{live}", Planted::File, false},
    // Its process id means nothing here: a run on another machine that shares the folder.
    {"HeldOpenByItsWriter", "keys.reg.comenrol-{ended}-2", Planted::HeldOpen, false},
    {"Folder", "keys.reg.comenrol-{ended}-3", Planted::Folder, false},
    {"UsersNotes", "keys.reg.comenrol-notes", Planted::File, false},
    {"UsersCopyOfOne", "keys.reg.comenrol-{ended}-{endedStart}.bak", Planted::File, false},
    {"LeadingZero", "keys.reg.comenrol-0{ended}", Planted::File, false},
    {"AnotherFilesOwn", "other.reg.comenrol-{ended}-{endedStart}", Planted::File, false},
};

// A process that has ended, kept open so that its id goes to no other meanwhile.
class EndedProcess {
public:
    EndedProcess() {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = INVALID_HANDLE_VALUE;
        startup.hStdOutput = INVALID_HANDLE_VALUE;
        startup.hStdError = INVALID_HANDLE_VALUE;
        std::wstring commandLine = L"comenrol";
        PROCESS_INFORMATION process{};
        if (CreateProcessW(Widen(ComenrolRunner::ToolPath()).c_str(), commandLine.data(), nullptr,
                           nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                           &process)) {
            CloseHandle(process.hThread);
            process_ = process.hProcess;
            WaitForSingleObject(process_, INFINITE);
        }
    }
    EndedProcess(const EndedProcess&) = delete;
    EndedProcess& operator=(const EndedProcess&) = delete;
    ~EndedProcess() { CloseHandle(process_); }

    HANDLE Get() const { return process_; }

private:
    HANDLE process_ = nullptr;
};

std::string Expanded(std::string name, HANDLE ended) {
    const std::pair<std::string, std::string> fields[] = {
        {"{endedStart}", std::to_string(StartTimeOf(ended))},
        {"{ended}", std::to_string(GetProcessId(ended))},
        {"{liveStart}", std::to_string(StartTimeOf(GetCurrentProcess()))},
        {"{live}", std::to_string(GetCurrentProcessId())},
    };
    for (const auto& [placeholder, value] : fields) {
        ReplacePlaceholder(name, placeholder, value);
    }
    return name;
}

TEST_F(CaptureFile, NextRunRemovesWhatEndedRunsLeftAndNothingElse) {
    const EndedProcess ended;
    ASSERT_NE(ended.Get(), nullptr);
    std::vector<HANDLE> held;
    for (const LeftBehind& left : LeftBehindCases) {
        const std::string path = Folder() + "\\" + Expanded(left.fileName, ended.Get());
        if (left.planted == Planted::Folder) {
            ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << left.name;
            continue;
        }
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << left.name;
        DWORD written = 0;
        WriteFile(file, "part", 4, &written, nullptr);
        if (left.planted == Planted::HeldOpen) {
            held.push_back(file);
        } else {
            CloseHandle(file);
        }
    }

    const ChildResult run = Capture("");
    for (HANDLE file : held) {
        CloseHandle(file);
    }
    EXPECT_EQ(run.exitStatus, 0u) << Described(run);
    EXPECT_TRUE(FileExists(File()));
    for (const LeftBehind& left : LeftBehindCases) {
        const std::string path = Folder() + "\\" + Expanded(left.fileName, ended.Get());
        EXPECT_EQ(GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES, left.removed)
            << left.name << (left.removed ? " stayed" : " was removed");
    }
}

// Each run's capture differs from the others' by the fixture's tag.
std::string TaggedCapture(const std::string& reference, int run) {
    const std::string tag("r\0u\0n\0 \0000\0", 10);
    std::string capture = reference;
    const std::size_t at = capture.find(tag);
    if (at != std::string::npos) {
        capture[at + 8] = static_cast<char>('0' + run);
    }
    return capture;
}

// The fixture's gate, through which runs go on together once all have reached it.
class Gate {
public:
    Gate()
        : name_("comenrol capture gate " + std::to_string(GetCurrentProcessId())),
          arrived_(CreateSemaphoreA(nullptr, 0, 64, (name_ + " arrived").c_str())),
          open_(CreateEventA(nullptr, TRUE, FALSE, name_.c_str())) {}
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    ~Gate() {
        CloseHandle(open_);
        CloseHandle(arrived_);
    }

    const std::string& Name() const { return name_; }

    // Opens once runs have arrived, or after half a minute: well before the runs that wait at it
    // reach their time limit.
    bool OpenWhenArrived(int runs) {
        const ULONGLONG deadline = GetTickCount64() + 30000;
        bool all = true;
        for (int run = 0; run < runs && all; ++run) {
            const ULONGLONG now = GetTickCount64();
            all =
                now < deadline &&
                WaitForSingleObject(arrived_, static_cast<DWORD>(deadline - now)) == WAIT_OBJECT_0;
        }
        SetEvent(open_);
        return all;
    }

private:
    std::string name_;
    HANDLE arrived_;
    HANDLE open_;
};

TEST_F(CaptureFile, RunsWritingOneFileAtOnceAllSucceedAndLeaveOneRunsWholeFile) {
    constexpr int Runs = 8;
    // Enough rounds to show a run that fails while another replaces FILE.
    constexpr int Rounds = 6;
    const ChildResult alone = Capture("tagged=run 0");
    ASSERT_EQ(alone.exitStatus, 0u) << Described(alone);
    const std::string reference = ReadWholeFile(File());
    ASSERT_NE(TaggedCapture(reference, 1), reference) << "the capture holds no tag";

    for (int round = 1; round <= Rounds && !HasFailure(); ++round) {
        Gate gate;
        std::vector<ChildResult> results(Runs);
        std::vector<std::thread> threads;
        for (int run = 0; run < Runs; ++run) {
            threads.emplace_back([this, &results, &gate, run] {
                results[run] = Capture("tagged=run " + std::to_string(run + 1), {}, gate.Name());
            });
        }
        EXPECT_TRUE(gate.OpenWhenArrived(Runs)) << "round " << round << ": not every run arrived";
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (int run = 0; run < Runs; ++run) {
            EXPECT_EQ(results[run].exitStatus, 0u)
                << "round " << round << ", run " << run + 1 << ": " << Described(results[run]);
        }
        const std::string file = ReadWholeFile(File());
        bool whole = false;
        for (int run = 1; run <= Runs; ++run) {
            whole = whole || file == TaggedCapture(reference, run);
        }
        EXPECT_TRUE(whole) << "round " << round << ": FILE is no run's whole file";
        EXPECT_EQ(TemporaryFilesLeft(), std::vector<std::string>{}) << "round " << round;
    }
}

}  // namespace
