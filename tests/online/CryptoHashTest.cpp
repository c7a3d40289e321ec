/*
 * Checks the MD5 and SHA-1 modules, the hash handle API and the MGF1 byte generator built on those
 * hashes. A hash moves from update to final to reading the digest, and refuses further updates
 * until it is reset. Generator output is verified by hashing the seed and a counter independently
 * with the same SHA-1 module, which the published vectors check on its own.
 */
#include "online/crypto/CryptoApi.h"
#include "online/crypto/HashModules.h"
#include "online/crypto/PRNGModule_MGF1.h"

#include "CryptoTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using OnlineTest::Bytes;
using OnlineTest::FromHex;
using OnlineTest::FromText;

struct HashVector {
    const char* name;
    uint32_t kind;
    const char* input;
    const char* digest;
};

class HashVectors : public ::testing::TestWithParam<HashVector> {};

TEST_P(HashVectors, DigestAndTextAreThePublishedOnes) {
    const HashVector& row = GetParam();
    std::unique_ptr<HashAlgorithm> hash(NewHashModule(row.kind));
    ASSERT_TRUE(hash);
    std::string input = row.input;
    ASSERT_TRUE(hash->Update(reinterpret_cast<const uint8_t*>(input.data()), static_cast<uint32_t>(input.size())));
    ASSERT_TRUE(hash->Final());
    EXPECT_EQ(hash->GetState(), 1u);
    // The text form needs one byte beyond its reported length for the terminating zero. Both forms
    // are available only after Final, and state 1 marks that point.
    std::vector<char> text(hash->GetDigestTextLength() + 1);
    ASSERT_TRUE(hash->GetDigestText(text.data()));
    EXPECT_EQ(std::string(text.data()), row.digest);
    Bytes digest(hash->GetDigestLength());
    ASSERT_TRUE(hash->GetDigest(digest.data()));
    EXPECT_EQ(digest, FromHex(row.digest));
}

INSTANTIATE_TEST_SUITE_P(Published, HashVectors,
                         ::testing::Values(HashVector{"Md5Empty", 0, "", "d41d8cd98f00b204e9800998ecf8427e"},
                                           HashVector{"Md5Abc", 0, "abc", "900150983cd24fb0d6963f7d28e17f72"},
                                           HashVector{"Sha1Empty", 1, "",
                                                      "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
                                           HashVector{"Sha1Abc", 1, "abc",
                                                      "a9993e364706816aba3e25717850c26c9cd0d89d"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HashModules, FinishedHashRefusesUpdatesUntilReset) {
    for (uint32_t kind : {0u, 1u}) {
        std::unique_ptr<HashAlgorithm> hash(NewHashModule(kind));
        Bytes digest(hash->GetDigestLength());
        EXPECT_FALSE(hash->GetDigest(digest.data())) << "no digest before Final";
        hash->Update(reinterpret_cast<const uint8_t*>("abc"), 3);
        ASSERT_TRUE(hash->Final());
        // The digest is saved before the refused Update and Final so that a later read can prove
        // neither disturbed it. After Reset the same input must give the same digest, which shows
        // that nothing of the earlier run remains.
        Bytes first(hash->GetDigestLength());
        hash->GetDigest(first.data());
        EXPECT_FALSE(hash->Update(reinterpret_cast<const uint8_t*>("x"), 1));
        EXPECT_FALSE(hash->Final());
        hash->GetDigest(digest.data());
        EXPECT_EQ(digest, first) << "a refused update changes nothing";
        ASSERT_TRUE(hash->Reset());
        EXPECT_EQ(hash->GetState(), 0u);
        EXPECT_TRUE(hash->Update(reinterpret_cast<const uint8_t*>("abc"), 3));
        hash->Final();
        hash->GetDigest(digest.data());
        EXPECT_EQ(digest, first);
    }
    EXPECT_EQ(NewHashModule(2), nullptr);
}

TEST(HashModules, FileIsFedPieceByPieceToItsEnd) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::string text(3000, 'q');
    std::fwrite(text.data(), 1, text.size(), file);
    // Writing leaves the position at the end of the file, so without the rewind there would be
    // nothing to hash. The caller still closes the file after the update.
    std::rewind(file);
    std::unique_ptr<HashAlgorithm> fromFile(NewHashModule(0));
    std::unique_ptr<HashAlgorithm> direct(NewHashModule(0));
    EXPECT_TRUE(fromFile->UpdateFromFile(file));
    std::fclose(file);
    direct->Update(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    fromFile->Final();
    direct->Final();
    Bytes a(16), b(16);
    fromFile->GetDigest(a.data());
    direct->GetDigest(b.data());
    EXPECT_EQ(a, b);
}

TEST(HashApi, UpdateWithCountFeedsTheDataThatOften) {
    CryptoHandle repeated = HashCreate(1);
    CryptoHandle whole = HashCreate(1);
    ASSERT_NE(repeated, 0u);
    ASSERT_NE(whole, repeated);
    // Feeding "ab" three times must equal feeding "ababab" once. The null update with count 0
    // succeeds and adds nothing, or the two digests would differ.
    ASSERT_TRUE(HashUpdate(repeated, reinterpret_cast<const uint8_t*>("ab"), 2, 3));
    ASSERT_TRUE(HashUpdate(whole, reinterpret_cast<const uint8_t*>("ababab"), 6, 1));
    EXPECT_TRUE(HashUpdate(whole, nullptr, 0, 0)) << "count 0 answers at once";
    Bytes a(20), b(20);
    ASSERT_TRUE(HashFinal(repeated, a.data()));
    ASSERT_TRUE(HashFinal(whole, b.data()));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(HashUpdate(repeated, reinterpret_cast<const uint8_t*>("ab"), 2, 1)) << "finished";
    EXPECT_FALSE(HashFinal(repeated, a.data()));
    EXPECT_TRUE(HashReset(repeated));
    EXPECT_TRUE(HashUpdate(repeated, reinterpret_cast<const uint8_t*>("ab"), 2, 1));
    EXPECT_FALSE(HashUpdate(0, reinterpret_cast<const uint8_t*>("ab"), 2, 1));
    EXPECT_FALSE(HashReset(0));
    EXPECT_EQ(HashCreate(7), 0u);
    HashDestroy(repeated);
    HashDestroy(whole);
    // Once both handles are destroyed the registry itself must be gone; the refused HashCreate
    // must not have kept it alive either.
    EXPECT_FALSE(HashRegistryExists());
}

Bytes Sha1(const Bytes& data) {
    std::unique_ptr<HashAlgorithm> hash(NewHashModule(1));
    hash->Update(data.data(), static_cast<uint32_t>(data.size()));
    hash->Final();
    Bytes digest(20);
    hash->GetDigest(digest.data());
    return digest;
}

// Appends the counter as four bytes, most significant first: 500 is 0x1F4 and adds 00 00 01 F4.
// The shift is signed so that the loop can end below zero.
Bytes WithCounter(Bytes seed, uint32_t counter) {
    for (int shift = 24; shift >= 0; shift -= 8)
        seed.push_back(static_cast<uint8_t>(counter >> shift));
    return seed;
}

TEST(Mgf1, StreamIsTheHashOfSeedAndCounterAcrossRefills) {
    const Bytes seed = FromText("1700000001");
    CryptoHandle generator = PRNGCreate(0, 1, seed.data(), static_cast<uint32_t>(seed.size()));
    ASSERT_NE(generator, 0u);
    // Each SHA-1 digest supplies 20 bytes, so counters 0 to 499 fill the first 10000 and the last
    // 20 bytes come from counter 500. The digest of counter 499 starts at 499 * 20 = 9980.
    Bytes stream(10020, 0xAA);
    PRNGGenerate(generator, stream.data(), static_cast<uint32_t>(stream.size()));
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 20), Sha1(WithCounter(seed, 0)));
    EXPECT_EQ(Bytes(stream.begin() + 9980, stream.begin() + 10000), Sha1(WithCounter(seed, 499)));
    EXPECT_EQ(Bytes(stream.begin() + 10000, stream.end()), Sha1(WithCounter(seed, 500)))
        << "byte 10001 starts the digest of counter 500";
    PRNGDestroy(generator);
    EXPECT_FALSE(PRNGRegistryExists());
}

TEST(Mgf1, CreateAndGenerateRefuseWhatTheyCannotDo) {
    EXPECT_EQ(PRNGCreate(1, 1, reinterpret_cast<const uint8_t*>("s"), 1), 0u);
    EXPECT_EQ(PRNGCreate(0, 5, reinterpret_cast<const uint8_t*>("s"), 1), 0u);
    // The buffer starts as 0xAA so that zeroing by the call with no handle is visible.
    Bytes out(8, 0xAA);
    PRNGGenerate(0, out.data(), 8);
    EXPECT_EQ(out, Bytes(8, 0)) << "no handle: the buffer is only zeroed";
    EXPECT_FALSE(PRNGRegistryExists());
}

TEST(Mgf1, BitsAndRangesComeFromTheStream) {
    const uint8_t seed[] = {1, 2, 3};
    // Two generators with the same seed run side by side. Each bit must use up exactly one byte
    // and equal its parity, so byte 0x07 gives 1 and 0x03 gives 0; any other consumption would put
    // the pair out of step.
    std::unique_ptr<PRNGModule_MGF1> bytes(PRNGModule_MGF1::Create(0, seed, 3));
    std::unique_ptr<PRNGModule_MGF1> bits(PRNGModule_MGF1::Create(0, seed, 3));
    ASSERT_TRUE(bytes && bits);
    for (int i = 0; i < 100; ++i) {
        uint8_t byte = bytes->GetByte();
        EXPECT_EQ(bits->GetBit(), __builtin_parity(byte));
    }
    EXPECT_EQ(bytes->GetNumberInRange(42, 42), 42u);
    for (int i = 0; i < 200; ++i) {
        // The larger bound is passed first, so the range must work with its ends in either order,
        // and both ends count as allowed values.
        uint64_t value = bytes->GetNumberInRange(1000, 10);
        EXPECT_GE(value, 10u);
        EXPECT_LE(value, 1000u);
    }
    // The full range holds 2^64 values, a count that wraps to 0 in 64 bits, so this call exercises
    // the case where a plain remainder by the count would divide by zero.
    EXPECT_LE(bytes->GetNumberInRange(~uint64_t{0}, 0), ~uint64_t{0});
}

}  // namespace
