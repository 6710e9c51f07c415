#include "platform/console_stream.h"

#include "platform/unique_handle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Text as the OEM code page holds it, for lines that it can hold.
std::string Oem(const std::wstring& text) {
    char bytes[64];
    const int length = WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()),
                                           bytes, sizeof bytes, nullptr, nullptr);
    return std::string(bytes, length > 0 ? length : 0);
}

// The stream takes its handle through a plain function, so the fixture hands it over globally.
HANDLE handedOver = nullptr;
int handOverCalls = 0;
HANDLE HandOver() {
    ++handOverCalls;
    return handedOver;
}

class ConsoleTextStreamOnAPipe : public testing::Test {
protected:
    void SetUp() override {
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 1 << 16));
        readEnd.Reset(read);
        writeEnd.Reset(write);
        handedOver = writeEnd.Get();
        handOverCalls = 0;
    }

    std::string Written() {
        DWORD available = 0;
        EXPECT_TRUE(PeekNamedPipe(readEnd.Get(), nullptr, 0, nullptr, &available, nullptr));
        std::string bytes(available, '\0');
        DWORD read = 0;
        if (available > 0) {
            EXPECT_TRUE(ReadFile(readEnd.Get(), &bytes[0], available, &read, nullptr));
        }
        bytes.resize(read);
        return bytes;
    }

    UniqueHandle readEnd;
    UniqueHandle writeEnd;
};

TEST_F(ConsoleTextStreamOnAPipe, TakesTheHandleAtTheFirstWriteOnly) {
    ConsoleTextStream stream(HandOver);
    EXPECT_EQ(handOverCalls, 0);
    stream.WriteLine("one");
    stream.WriteLine("two");
    EXPECT_EQ(handOverCalls, 1);
}

TEST_F(ConsoleTextStreamOnAPipe, KeepsShortLinesUntilFlushedAndEndsThemWithCrLf) {
    ConsoleTextStream stream(HandOver);
    stream.WriteLine("comenrol [/r|/u] dllname");
    stream.WriteLine("");
    EXPECT_EQ(Written(), "");
    stream.Flush();
    EXPECT_EQ(Written(), "comenrol [/r|/u] dllname\r\n\r\n");
}

TEST_F(ConsoleTextStreamOnAPipe, WritesEachFullBufferAsItFills) {
    ConsoleTextStream stream(HandOver);
    // The buffer holds the line as it goes out: 300 characters, 300 bytes of the OEM code page.
    std::string line = "\xC3\xA4" + std::string(299, 'x');
    const std::string written = Oem(L"\xE4") + std::string(299, 'x');
    stream.WriteLine(line);
    EXPECT_EQ(Written(), written.substr(0, 2 * ConsoleTextStream::BufferSize));
    stream.Flush();
    EXPECT_EQ(Written(), written.substr(2 * ConsoleTextStream::BufferSize) + "\r\n");
}

struct OemLineCase {
    const char* name;
    const char* line;       // UTF-8, as the tool holds its text
    const wchar_t* inOem;   // what goes out: each character in the OEM code page, '?' where it
                            // lacks one, for the code page's default character
};

class OemLines : public ConsoleTextStreamOnAPipe,
                 public testing::WithParamInterface<OemLineCase> {};

// A file or pipe gets the OEM code page, as a console shows it; a character it lacks is never
// dropped and never bent into another letter.
TEST_P(OemLines, GoInTheOemCodePageWithTheDefaultCharacterForWhatItLacks) {
    CPINFO codePage{};
    ASSERT_TRUE(GetCPInfo(CP_OEMCP, &codePage));
    std::string expected;
    for (const wchar_t* character = GetParam().inOem; *character != L'\0'; ++character) {
        expected += *character == L'?' ? std::string(1, static_cast<char>(codePage.DefaultChar[0]))
                                       : Oem(std::wstring(1, *character));
    }
    ConsoleTextStream stream(HandOver);
    stream.WriteLine(GetParam().line);
    stream.Flush();
    EXPECT_EQ(Written(), expected + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OemLines,
    testing::Values(
        OemLineCase{"Ascii", "comenrol [/r|/u] dllname", L"comenrol [/r|/u] dllname"},
        OemLineCase{"WesternLetters", "C:\\Caf\xC3\xA9\\K\xC3\xA4se.dll",
                    L"C:\\Caf\xE9\\K\xE4se.dll"},
        OemLineCase{"Cyrillic", "C:\\\xD0\x94\xD0\xBC\xD0\xB8\\a.dll", L"C:\\???\\a.dll"},
        OemLineCase{"Cjk", "\xE6\x8D\x95\xE8\x8E\xB7.reg", L"??.reg"},
        // Best fit would write A for it.
        OemLineCase{"NoBestFit", "\xC4\x80x", L"?x"},
        OemLineCase{"InvalidUtf8", "a\xFF" "b", L"a?b"},
        OemLineCase{"BeyondTheBasicPlaneIsOneCharacter", "a\xF0\x9F\x98\x80" "b", L"a?b"}),
    [](const testing::TestParamInfo<OemLineCase>& info) { return std::string(info.param.name); });

// A console shows a line whole, through WriteConsoleW, when the OEM code page lacks any of its
// characters.
TEST(ConsoleTextStreamOnAConsole, WritesALineTheOemCodePageCannotHoldWide) {
    // A console of the test's own, whatever the test program was started with.
    FreeConsole();
    if (!AllocConsole()) {
        GTEST_SKIP() << "no console can be made here: error " << GetLastError();
    }
    UniqueHandle console(CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                   CONSOLE_TEXTMODE_BUFFER, nullptr));
    ASSERT_NE(console.Get(), INVALID_HANDLE_VALUE) << GetLastError();
    CONSOLE_SCREEN_BUFFER_INFO before{};
    if (!GetConsoleScreenBufferInfo(console.Get(), &before)) {
        const DWORD error = GetLastError();
        FreeConsole();
        GTEST_SKIP() << "the console's screen cannot be read back here: error " << error;
    }
    handedOver = console.Get();
    {
        ConsoleTextStream stream(HandOver);
        stream.WriteLine("\xD0\x94\xD0\xBC \xE6\x8D\x95 \xF0\x9F\x98\x80 caf\xC3\xA9");
        stream.WriteLine("caf\xC3\xA9");
    }
    auto lineAt = [&](SHORT row) {
        wchar_t shown[32] = {};
        DWORD read = 0;
        EXPECT_TRUE(ReadConsoleOutputCharacterW(console.Get(), shown, 31, COORD{0, row}, &read));
        std::wstring text(shown, read);
        return text.substr(0, text.find_last_not_of(L' ') + 1);
    };
    // A cell holds one code unit, and a wide character may take two cells: what matters is that
    // every character arrived as itself.
    const std::wstring first = lineAt(before.dwCursorPosition.Y);
    EXPECT_EQ(first.rfind(L"\x0414\x043C ", 0), 0u);
    EXPECT_NE(first.find(L"\x6355"), std::wstring::npos);
    EXPECT_NE(first.find(L"caf\xE9"), std::wstring::npos);
    EXPECT_EQ(lineAt(before.dwCursorPosition.Y + 1), L"caf\xE9");
    FreeConsole();
}

TEST_F(ConsoleTextStreamOnAPipe, AFailedWriteIsKeptWithItsReason) {
    handedOver = readEnd.Get();
    ConsoleTextStream stream(HandOver);
    stream.WriteLine("due");
    EXPECT_FALSE(stream.Failed());
    EXPECT_FALSE(stream.Flush());
    EXPECT_TRUE(stream.Failed());
    EXPECT_EQ(stream.FailureMessage().rfind("Standard output cannot be written: ", 0), 0u)
        << stream.FailureMessage();
    EXPECT_NE(stream.FailureAddress(), nullptr);
}

// The NUL device is a character device, as a console is; opened for reading it refuses writes,
// which shows when the stream writes.
TEST(ConsoleTextStreamOnACharacterDevice, WritesEachLineAsItEnds) {
    UniqueHandle device(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(device.Get(), INVALID_HANDLE_VALUE);
    ASSERT_EQ(GetFileType(device.Get()), static_cast<DWORD>(FILE_TYPE_CHAR));
    handedOver = device.Get();
    ConsoleTextStream stream(HandOver);
    stream.WriteLine("due at once");
    EXPECT_TRUE(stream.Failed());
}

TEST(ConsoleTextStreamWithoutHandle, FailsWhenTheLineIsDue) {
    handedOver = nullptr;
    ConsoleTextStream stream(HandOver);
    stream.WriteLine("due");
    EXPECT_FALSE(stream.Failed());
    EXPECT_FALSE(stream.Flush());
    stream.WriteLine("again");
    EXPECT_FALSE(stream.Flush());
}

}  // namespace
