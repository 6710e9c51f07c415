#include "console_stream.h"

#include "unhandled_fault.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    HANDLE get() const { return handle_; }
    HANDLE* receive() { return &handle_; }

private:
    HANDLE handle_ = nullptr;
};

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
        ASSERT_TRUE(CreatePipe(readEnd.receive(), writeEnd.receive(), nullptr, 1 << 16));
        handedOver = writeEnd.get();
        handOverCalls = 0;
    }

    std::string Written() {
        DWORD available = 0;
        EXPECT_TRUE(PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr));
        std::string bytes(available, '\0');
        DWORD read = 0;
        if (available > 0) {
            EXPECT_TRUE(ReadFile(readEnd.get(), &bytes[0], available, &read, nullptr));
        }
        bytes.resize(read);
        return bytes;
    }

    OwnedHandle readEnd;
    OwnedHandle writeEnd;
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
    handedOver = readEnd.get();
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
    OwnedHandle device(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(device.get(), INVALID_HANDLE_VALUE);
    ASSERT_EQ(GetFileType(device.get()), static_cast<DWORD>(FILE_TYPE_CHAR));
    handedOver = device.get();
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
