/*
 * Exercises GlobalAlloc, GlobalLock, GlobalReAlloc and GlobalFree on blocks, and the profile's
 * pixel-memory cap on both allocation and growth. It also covers IStreams from
 * CreateStreamOnHGlobal, whose logical size is kept apart from the block size. The second argument
 * to CreateStreamOnHGlobal decides ownership: TRUE lets the last Release free the block, while
 * FALSE leaves it to the caller.
 */
#include "platform/environment.h"
#include "platform/global_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace winstub;

namespace {

std::string readAll(IStream* stream)
{
    uint64_t size = 0;
    stream->GetSize(&size);
    // Reads from position 0 as many bytes as GetSize reports, then trims to the count actually
    // read. A block shrunk behind the stream therefore yields only the bytes it still has.
    std::string bytes(size, '\0');
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    uint32_t read = 0;
    EXPECT_EQ(stream->Read(bytes.data(), uint32_t(bytes.size()), &read), S_OK);
    bytes.resize(read);
    return bytes;
}

} // namespace

TEST(GlobalMemory, BlocksLockResizeAndFree)
{
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 10);
    ASSERT_NE(memory, 0u);
    EXPECT_EQ(GlobalSize(memory), 10u);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(memory));
    ASSERT_NE(bytes, nullptr);
    // A fresh block reads zero at its last byte, even though only GMEM_MOVEABLE was passed.
    EXPECT_EQ(bytes[9], 0);
    std::memcpy(bytes, "0123456789", 10);
    // Locking again returns the same pointer and raises the lock count to 2. The first unlock then
    // returns TRUE and the second returns FALSE.
    EXPECT_EQ(GlobalLock(memory), bytes);
    EXPECT_EQ(GlobalUnlock(memory), TRUE);    // still locked once
    EXPECT_EQ(GlobalUnlock(memory), FALSE);

    // Growing the block from 10 to 20 bytes keeps both the handle and the first 10 bytes.
    ASSERT_EQ(GlobalReAlloc(memory, 20, GMEM_MOVEABLE), memory);
    EXPECT_EQ(GlobalSize(memory), 20u);
    bytes = static_cast<uint8_t*>(GlobalLock(memory));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 10), "0123456789");
    GlobalUnlock(memory);

    // GlobalFree returns 0 on success. It returns the handle itself when the block is already
    // freed.
    EXPECT_EQ(GlobalFree(memory), 0u);
    EXPECT_EQ(GlobalSize(memory), 0u);
    EXPECT_EQ(GlobalLock(memory), nullptr);
    EXPECT_EQ(GlobalFree(memory), memory);
}

TEST(GlobalMemory, RefusesBlocksAboveThePixelMemoryCap)
{
    ScopedProfile profile;
    profile->pixelMemoryCap = 1000;
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 1001), 0u);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 1000);
    ASSERT_NE(memory, 0u);
    // A refused grow to 2^40 bytes leaves the block at its 1000 bytes.
    EXPECT_EQ(GlobalReAlloc(memory, size_t(1) << 40, GMEM_MOVEABLE), 0u);
    EXPECT_EQ(GlobalSize(memory), 1000u);

    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(memory, TRUE, &stream), S_OK);
    // The block already holds 1000 bytes, the cap, so a write at its end would need growth. The
    // write fails and reports 0 bytes written.
    stream->Seek(0, STREAM_SEEK_END, nullptr);
    const char byte = 1;
    uint32_t written = 9;
    EXPECT_NE(stream->Write(&byte, 1, &written), S_OK);
    EXPECT_EQ(written, 0u);
    EXPECT_NE(stream->SetSize(uint64_t(1) << 40), S_OK);
    stream->Release();
}

// Copying a stream out must take its logical size: a growable stream's block is larger.
TEST(GlobalMemory, GrowableStreamsKeepTheirLogicalSizeBelowTheBlockSize)
{
    IStream* stream = nullptr;
    // With a zero handle, the stream allocates its own block.
    ASSERT_EQ(CreateStreamOnHGlobal(0, TRUE, &stream), S_OK);
    uint64_t size = 99;
    EXPECT_EQ(stream->GetSize(&size), S_OK);
    EXPECT_EQ(size, 0u);

    const std::string payload = "a picture's worth of bytes";
    uint32_t written = 0;
    ASSERT_EQ(stream->Write(payload.data(), uint32_t(payload.size()), &written), S_OK);
    EXPECT_EQ(written, payload.size());
    stream->GetSize(&size);
    EXPECT_EQ(size, payload.size());

    HGLOBAL memory = 0;
    ASSERT_EQ(GetHGlobalFromStream(stream, &memory), S_OK);
    // The block is larger than the 26 bytes written, so copying the whole block would add trailing
    // bytes.
    EXPECT_GT(GlobalSize(memory), payload.size());
    EXPECT_EQ(readAll(stream), payload);

    // Past the end a read gives nothing; a write after a gap extends the logical size.
    char buffer[4];
    uint32_t read = 9;
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &read), S_OK);
    EXPECT_EQ(read, 0u);
    uint64_t position = 0;
    // Seeking 4 past the 26-byte end gives position 30. The one-byte write there makes the size
    // 31.
    EXPECT_EQ(stream->Seek(4, STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position, payload.size() + 4);
    stream->Write("z", 1, nullptr);
    stream->GetSize(&size);
    EXPECT_EQ(size, payload.size() + 5);
    // Seeking to before the start is refused.
    EXPECT_NE(stream->Seek(-1000, STREAM_SEEK_CUR, nullptr), S_OK);

    // AddRef raises the count to 2, and the two Releases return 1 and then 0. The last one frees
    // the block, since the stream was created with TRUE.
    stream->AddRef();
    EXPECT_EQ(stream->Release(), 1u);
    EXPECT_EQ(stream->Release(), 0u);
    EXPECT_EQ(GlobalSize(memory), 0u);   // freed with the stream
}

TEST(GlobalMemory, AStreamOverAGivenBlockStartsWithTheWholeBlock)
{
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 5);
    std::memcpy(GlobalLock(memory), "bytes", 5);
    GlobalUnlock(memory);

    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(memory, FALSE, &stream), S_OK);
    EXPECT_EQ(readAll(stream), "bytes");

    // Shrinking the block behind the stream must not let it read past the block.
    GlobalReAlloc(memory, 2, GMEM_MOVEABLE);
    // The stream saw 5 bytes when it was made, yet it now reads only the 2 bytes the block still
    // has.
    EXPECT_EQ(readAll(stream), "by");
    stream->Release();
    EXPECT_EQ(GlobalSize(memory), 2u);   // kept: the stream did not own it
    GlobalFree(memory);

    // The block is freed, so a stream over it is refused and the out pointer is set to null.
    EXPECT_NE(CreateStreamOnHGlobal(memory, FALSE, &stream), S_OK);
    EXPECT_EQ(stream, nullptr);
    HGLOBAL none = 7;
    // A null stream is refused and the out handle is zeroed. It was seeded with 7 to show this.
    EXPECT_NE(GetHGlobalFromStream(nullptr, &none), S_OK);
    EXPECT_EQ(none, 0u);
}
