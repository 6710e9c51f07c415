/*
 * Checks the one-line report of an unhandled fault, which is formatted into a buffer of fixed
 * size. The tests run the formatter through Report, which also checks the returned length and the
 * terminating zero, and then compare the whole line, with its control characters shown by number,
 * its module left out or its end cut off.
 */
#include "guard/unhandled_fault.h"

#include "address_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fills the buffer with '#' first, so a zero at the returned length must have been written by the
// formatter. The length does not count that zero and so stays below the capacity.
std::string Report(std::size_t capacity, const char* kind, std::uintptr_t address,
                   const char* module, const char* message) {
    std::string buffer(capacity, '#');
    std::size_t length =
        FormatUnhandledFaultReport(&buffer[0], capacity, kind, address, module, message);
    EXPECT_LT(length, capacity);
    EXPECT_EQ(buffer[length], '\0');
    return buffer.substr(0, length);
}

TEST(UnhandledFaultReport, NamesKindAddressModuleAndMessage) {
    // The module's folder is dropped, and just its file name is shown.
    EXPECT_EQ(Report(512, "output error", 0x0040152A, "Z:\\build\\bin\\comenrol.exe",
                     "Standard output cannot be written: Invalid handle."),
              AddressesOfThisBuild(
                  "comenrol: unhandled fault: output error at address {40152A} in module "
                  "'comenrol.exe': Standard output cannot be written: Invalid handle."));
    // A server's thread may fault after the call, in a module of any name, and a message may
    // name the server's imports.
    EXPECT_EQ(
        Report(512, "structured exception", 0x0040152A, "Z:\\servers\\a\nb.dll",
               "The server called 'F\x1B[2J' of 'd\r\n.dll', which 'd\r\n.dll' does not export"),
        AddressesOfThisBuild("comenrol: unhandled fault: structured exception at address "
                             "{40152A} in module 'a<U+000A>b.dll': The server called "
                             "'F<U+001B>[2J' of 'd<U+000D><U+000A>.dll', which "
                             "'d<U+000D><U+000A>.dll' does not export"));
}

TEST(UnhandledFaultReport, LeavesOutTheModuleWhenThereIsNone) {
    // The message goes through AddressesOfThisBuild as the expected line does, so both spell the
    // addresses alike.
    EXPECT_EQ(
        Report(512, "structured exception", 0x00ab0000, "",
               AddressesOfThisBuild("Access violation at address {AB0000}. Read of address {0}")
                   .c_str()),
        AddressesOfThisBuild("comenrol: unhandled fault: structured exception at address {AB0000}: "
                             "Access violation at address {AB0000}. Read of address {0}"));
}

TEST(UnhandledFaultReport, IsCutToTheBuffer) {
    // The expected text is 26 characters, which with the terminating zero fill the 27 bytes.
    EXPECT_EQ(Report(27, "out of memory", 0, "", "Out of memory"), "comenrol: unhandled fault:");
    // A character shown by its number goes whole or not at all, and nothing comes after it.
    const std::string upToTheLineFeed =
        AddressesOfThisBuild("comenrol: unhandled fault: k at address {0} in module 'a");
    // Five more bytes leave four for text beside the zero, too few for the eight of <U+000A>. The
    // b after it would fit but must not appear.
    EXPECT_EQ(Report(upToTheLineFeed.size() + 5, "k", 0, "a\nb.dll", "m"), upToTheLineFeed);
}

}  // namespace
