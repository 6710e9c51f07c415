#include "platform/console_stream.h"

#include "platform/tool_fault.h"
#include "platform/unique_handle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
    std::string line(300, 'x');
    line[0] = '\xE4';
    stream.WriteLine(line);
    EXPECT_EQ(Written(), line.substr(0, 2 * ConsoleTextStream::BufferSize));
    stream.Flush();
    EXPECT_EQ(Written(), line.substr(2 * ConsoleTextStream::BufferSize) + "\r\n");
}

TEST_F(ConsoleTextStreamOnAPipe, AFailedWriteIsAFaultOfTheTool) {
    handedOver = readEnd.Get();
    ConsoleTextStream stream(HandOver);
    stream.WriteLine("due");
    try {
        stream.Flush();
        FAIL() << "a write to the read end of a pipe succeeded";
    } catch (const ToolFault& fault) {
        EXPECT_STREQ(fault.Kind(), "output error");
        EXPECT_EQ(std::string(fault.what()).rfind("Standard output cannot be written", 0), 0u)
            << fault.what();
    }
    // The failed bytes are dropped, so the final flush of the fault report does not fail again.
    EXPECT_NO_THROW(stream.Flush());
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
    EXPECT_THROW(stream.WriteLine("due at once"), ToolFault);
}

TEST(ConsoleTextStreamWithoutHandle, FailsWhenTheLineIsDue) {
    handedOver = nullptr;
    ConsoleTextStream stream(HandOver);
    stream.WriteLine("due");
    EXPECT_THROW(stream.Flush(), ToolFault);
    stream.WriteLine("again");
    EXPECT_NO_THROW(stream.FlushQuietly());
}

}  // namespace
