// The program's own value clipboard: one slot that a float (wheels, track bars), an int (switches)
// or anything else (devices) replaces; each reader finds only its own kind.
#include "core/system/OZClipboard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ValueClipboard, EachReaderFindsOnlyItsOwnKind)
{
    Clipboard::Set(nullptr);
    EXPECT_EQ(Clipboard::GetFloat(), nullptr);
    EXPECT_EQ(Clipboard::GetInt(), nullptr);

    Clipboard::SetFloat(0.25f);
    ASSERT_NE(Clipboard::GetFloat(), nullptr);
    EXPECT_EQ(*Clipboard::GetFloat(), 0.25f);
    EXPECT_EQ(Clipboard::GetInt(), nullptr) << "a copied wheel is no switch value";

    Clipboard::Set(new Clipboard::OZContainer<int>(1));
    ASSERT_NE(Clipboard::GetInt(), nullptr);
    EXPECT_EQ(*Clipboard::GetInt(), 1);
    EXPECT_EQ(Clipboard::GetFloat(), nullptr) << "the int replaced the float";
    // A value survives any number of reads.
    EXPECT_EQ(*Clipboard::GetInt(), 1);

    // Another kind of content (a copied device) leaves neither value.
    Clipboard::Set(new Clipboard::OZContainer<std::string>("device"));
    EXPECT_EQ(Clipboard::GetInt(), nullptr);
    EXPECT_EQ(Clipboard::GetFloat(), nullptr);
    Clipboard::Set(nullptr);
}

}   // namespace
