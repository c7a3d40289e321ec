/*
 * Tests for the exception types: how a message is copied into a caller's buffer, which text a file
 * error code leads to, and how the throwing helper formats its message. The checks go through
 * MessageOf, which folds the success flag and the buffer of GetMessage into one string.
 */
#include "core/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The buffer starts out full of 'X', so a missing terminator would show up as extra characters.
std::string MessageOf(const QN::CException& e, size_t size = 1032) {
    std::string buffer(size, 'X');
    if (!e.GetMessage(buffer.data(), size))
        return "<none>";
    return buffer.c_str();
}

TEST(Exception, MessageExceptionCopiesAndTruncates) {
    EXPECT_EQ(MessageOf(QN::CMessageException("hello")), "hello");
    EXPECT_EQ(MessageOf(QN::CMessageException("")), "<none>");
    EXPECT_EQ(MessageOf(QN::CMessageException(nullptr)), "<none>");
    // The size includes the terminator: 1 leaves an empty text, 3 leaves "he".
    EXPECT_EQ(MessageOf(QN::CMessageException("hello"), 1), "");
    EXPECT_EQ(MessageOf(QN::CMessageException("hello"), 3), "he");
}

TEST(Exception, FileExceptionTextsFollowTheErrorCode) {
    struct Case {
        uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {0, "A file error occurred (\"a.txt\")!"},  {1, "A file error occurred (\"a.txt\")!"},
        {5, "A file error occurred (\"a.txt\")!"},  {2, "File \"a.txt\" not found!"},
        {3, "File \"a.txt\" not found!"},           {6, "File \"a.txt\" not found!"},
        {18, "File \"a.txt\" not found!"},          {107, "File \"a.txt\" not found!"},
    };
    for (const Case& c : cases) {
        try {
            QN::ThrowFileException(c.code, "a.txt");
        } catch (const QN::CFileException& e) {
            EXPECT_EQ(MessageOf(e), c.text) << "code " << c.code;
        }
    }
    // The constructor's number is not an error code: ThrowFileException turns code 3 into "not
    // found".
    EXPECT_EQ(MessageOf(QN::CFileException(3, "x")), "File \"x\" is invalid!");
}

TEST(Exception, ThrowMessageExceptionFormats) {
    try {
        QN::ThrowMessageException("%s %d", "value", 42);
        FAIL();
    } catch (const QN::CMessageException& e) {
        EXPECT_EQ(MessageOf(e), "value 42");
    }
    EXPECT_EQ(MessageOf(QN::CInvalidIDException()), "Invalid ID!");
}

}  // namespace
