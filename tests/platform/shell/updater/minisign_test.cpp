/*
 * Exercises the minisign reader and verifier with fixtures, with signatures made by TestSigner
 * and, where it is installed, with the minisign tool itself. Keys and signatures mostly travel as
 * the Base64 of a whole minisign file, whose lines hold Base64 of their own, so the malformed
 * cases aim at either layer. A signature is checked through verify_base64() or verify() on bytes
 * in memory, through StreamingVerifier in pieces, or through verify_file() on a path. Nearly every
 * path is run for both algorithms: the prehashed one, "ED", and the legacy one, "Ed". Refusals are
 * compared by their exact text, which shows which check stopped them.
 */
#include "platform/shell/updater/minisign.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/shell/updater/support/https_server.hpp"
#include "platform/shell/updater/support/test_signer.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace pb::shell::updater {
namespace {

using test::as_bytes;
using test::read_fixture;
using test::SigAlgorithm;
using test::TestSigner;
using test::to_base64;

// One text serves for the signature over the data and for the global signature, so a test using it
// cannot tell which of the two failed.
constexpr const char* kFailed = "The signature verification failed";

TEST(Minisign, VerifiesSignaturesMadeByTheMinisignTool) {
    const std::string key = to_base64(read_fixture("minisign.pub"));
    const std::string data = read_fixture("package.bin");
    // 152 Base64 characters hold 112 to 114 bytes: the comment line together with the key line,
    // which alone is only 56 characters.
    EXPECT_EQ(key.size(), 152u);
    for (const char* sig : {"package.bin.minisig", "package.bin.legacy.minisig"}) {
        SCOPED_TRACE(sig);
        const Status st = verify_base64(key, to_base64(read_fixture(sig)), as_bytes(data));
        EXPECT_TRUE(st.ok()) << st.error();
    }
    auto parsed = MinisignSignature::parse(read_fixture("package.bin.minisig"));
    // The parse must have succeeded before its members are read through ->.
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->algorithm, MinisignSignature::Algorithm::Prehashed);
    // The comment is kept without its "trusted comment: " prefix, with its tabs intact.
    EXPECT_EQ(parsed->trusted_comment, "timestamp:1765000000\tfile:package.bin\tprehashed");
    EXPECT_EQ(MinisignSignature::parse(read_fixture("package.bin.legacy.minisig"))->algorithm,
              MinisignSignature::Algorithm::Legacy);
}

TEST(Minisign, ToolSignaturesFailOnOtherDataOrKey) {
    const std::string sig = to_base64(read_fixture("package.bin.minisig"));
    std::string data = read_fixture("package.bin");
    // Flips one bit and keeps the size, so only the content can give the change away.
    data[0] ^= 1;
    EXPECT_EQ(verify_base64(to_base64(read_fixture("minisign.pub")), sig, as_bytes(data)).error(), kFailed);
    const Status other = verify_base64(to_base64(read_fixture("minisign-other.pub")), sig,
                                       as_bytes(read_fixture("package.bin")));
    // The key id in the signature is compared with the key's own, which gives a wrong key a text
    // of its own instead of kFailed.
    EXPECT_EQ(other.error(), "The signature was made with a different key than the configured public key");
}

TEST(Minisign, OwnSignaturesInBothAlgorithms) {
    const TestSigner signer;
    const std::string data = "package bytes";
    const std::string empty;
    for (auto algorithm : {SigAlgorithm::Prehashed, SigAlgorithm::Legacy}) {
        // Pointers, so that the list does not copy the strings. Data of no bytes has to verify as
        // well, under both algorithms.
        for (const std::string* d : {&data, &empty}) {
            const Status st = verify_base64(signer.public_key_base64(),
                                            signer.signature_base64(as_bytes(*d), algorithm), as_bytes(*d));
            EXPECT_TRUE(st.ok()) << st.error();
        }
    }
}

TEST(Minisign, TamperingIsCaught) {
    const TestSigner signer;
    const std::string data = "package bytes";
    const std::string key = signer.public_key_base64();
    // The last two rows differ in the key id. with_same_key_id() gives another key under the same
    // id, so it passes the id comparison and only the signature check can refuse it. A new
    // TestSigner has another id and is turned away with the text about a different key.
    const struct {
        const char* name;
        std::string signature_file;
        std::string data;
        std::string key;
        std::string error;
    } cases[] = {
        {"data changed (ED)", signer.signature_file(as_bytes(data)), "package bytez", key, kFailed},
        {"data changed (Ed)", signer.signature_file(as_bytes(data), SigAlgorithm::Legacy), "package bytez",
         key, kFailed},
        {"data cut", signer.signature_file(as_bytes(data)), "package", key, kFailed},
        {"same key id, other key", signer.signature_file(as_bytes(data)), data,
         signer.with_same_key_id().public_key_base64(), kFailed},
        {"other key id", signer.signature_file(as_bytes(data)), data, TestSigner().public_key_base64(),
         "The signature was made with a different key than the configured public key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Status st = verify_base64(c.key, to_base64(c.signature_file), as_bytes(c.data));
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error(), c.error);
    }
}

TEST(Minisign, TrustedCommentIsCoveredByTheGlobalSignature) {
    const TestSigner signer;
    const std::string data = "package bytes";
    std::string file = signer.signature_file(as_bytes(data), SigAlgorithm::Prehashed, "timestamp:1\tfile:a");
    const auto at = file.find("file:a");
    // The replacement has the same length and leaves the signature line alone. The signature over
    // the data still holds, and only the global signature, which also covers the trusted comment,
    // can fail.
    file.replace(at, 6, "file:b");
    EXPECT_EQ(verify_base64(signer.public_key_base64(), to_base64(file), as_bytes(data)).error(), kFailed);

    // The algorithm bytes are not covered by the signature itself: turning a
    // prehashed signature into a legacy one must still fail.
    std::string swapped = signer.signature_file(as_bytes(data));
    auto sig = MinisignSignature::parse(swapped);
    ASSERT_TRUE(sig.ok());
    // Changed in the parsed value, so no line has to be encoded again. As a legacy signature it is
    // checked against the data itself, whereas it was made over the data's BLAKE2b hash.
    sig->algorithm = MinisignSignature::Algorithm::Legacy;
    EXPECT_EQ(verify(*MinisignPublicKey::parse(signer.public_key_file()), *sig, as_bytes(data)).error(),
              kFailed);
}

TEST(Minisign, MalformedSignaturesAreRefused) {
    const TestSigner signer;
    const std::string data = "x";
    const std::string good = signer.signature_file(as_bytes(data));
    // Splits on LF and expects the last line to end in one too: `s` moves on from the LF that was
    // found, so the loop needs one for each line.
    const auto lines_of = [](const std::string& f) {
        std::vector<std::string> out;
        std::size_t s = 0;
        while (s < f.size()) {
            auto e = f.find('\n', s);
            out.push_back(f.substr(s, e - s));
            s = e + 1;
        }
        return out;
    };
    const auto l = lines_of(good);
    // The table below takes l[0] to l[3] by index: untrusted comment, signature, trusted comment,
    // global signature.
    ASSERT_EQ(l.size(), 4u);
    const auto join = [](std::initializer_list<std::string> parts) {
        std::string out;
        for (const auto& p : parts) out += p + "\n";
        return out;
    };
    // The decoded line starts with the two algorithm letters. Changing the second and encoding
    // again keeps the length, so the line passes the Base64 and length checks and is refused for
    // its algorithm.
    std::string bad_alg_raw = *base64_decode(l[1]);
    bad_alg_raw[1] = 'X';
    const std::string bad_alg = base64_encode(as_bytes(bad_alg_raw));

    const std::string lines_not_base64 = "Invalid signature: the signature line is not valid Base64";
    const std::string global_not_base64 = "Invalid signature: the global signature is not valid Base64";
    const struct {
        const char* name;
        // The rows for short lines cut the Base64 to 40 characters. That is a multiple of four and
        // still decodes, to 30 bytes, so the complaint is about the length; a cut at 41 would test
        // the Base64 check instead.
        std::string base64;
        std::string error;
    } cases[] = {
        {"not base64", "!!!not base64!!!", "Invalid signature: not valid Base64"},
        {"empty", "", "Invalid signature: expected four lines"},
        {"three lines", to_base64(join({l[0], l[1], l[2]})), "Invalid signature: expected four lines"},
        {"no untrusted comment", to_base64(join({"comment: x", l[1], l[2], l[3]})),
         "Invalid signature: missing the untrusted comment"},
        {"no trusted comment", to_base64(join({l[0], l[1], "comment: x", l[3]})),
         "Invalid signature: missing the trusted comment"},
        {"signature line not base64", to_base64(join({l[0], "@@@@", l[2], l[3]})), lines_not_base64},
        {"signature line short", to_base64(join({l[0], l[1].substr(0, 40), l[2], l[3]})),
         "Invalid signature: the signature line has the wrong length"},
        {"unknown algorithm", to_base64(join({l[0], bad_alg, l[2], l[3]})),
         "Invalid signature: unsupported algorithm"},
        {"global signature short", to_base64(join({l[0], l[1], l[2], l[3].substr(0, 40)})),
         "Invalid signature: the global signature has the wrong length"},
        {"extra line", to_base64(join({l[0], l[1], l[2], l[3], "more"})),
         "Invalid signature: expected four lines"},
        {"raw file, not its base64", good, "Invalid signature: not valid Base64"},
        // Whatever follows a line's Base64 makes it no Base64.
        {"bytes after the signature line", to_base64(join({l[0], l[1] + " x", l[2], l[3]})),
         lines_not_base64},
        {"a tab after the signature line", to_base64(join({l[0], l[1] + "\t", l[2], l[3]})),
         lines_not_base64},
        {"bytes after the global signature", to_base64(join({l[0], l[1], l[2], l[3] + "#"})),
         global_not_base64},
        {"bytes after the file's Base64", to_base64(good) + " x", "Invalid signature: not valid Base64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The key and the data are the right ones, so each refusal comes from reading the
        // signature file.
        const Status st = verify_base64(signer.public_key_base64(), c.base64, as_bytes(data));
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error(), c.error);
    }
    // Line breaks written as CRLF are read like LF.
    std::string crlf;
    // The same four good lines, now with a CR before each LF. The CR has to go with the line
    // break, since other bytes after the Base64 are refused above.
    for (const auto& line : l) crlf += line + "\r\n";
    EXPECT_TRUE(verify_base64(signer.public_key_base64(), to_base64(crlf), as_bytes(data)).ok());
}

TEST(Minisign, MalformedPublicKeysAreRefused) {
    const TestSigner signer;
    const std::string file = signer.public_key_file();
    // The key line is 56 characters for 42 bytes: 2 for the algorithm, 8 for the key id and 32 for
    // the key.
    const std::string line = file.substr(file.find('\n') + 1, 56);
    std::string sig_alg_raw = *base64_decode(line);
    // Turns "Ed" into "ED", which is a valid algorithm for a signature but not for a key.
    sig_alg_raw[1] = 'D';
    const std::string two_lines = "Invalid public key: expected an untrusted comment line and a key line";
    const std::string line_not_base64 = "Invalid public key: the key line is not valid Base64";
    const struct {
        const char* name;
        // The short key is cut to 40 characters, which decode to 30 bytes, so its length is at
        // fault and not its Base64. The NUL is added as std::string(1, '\0') because a literal
        // "\0" would be taken as an empty C string and add nothing.
        std::string base64;
        std::string error;
    } cases[] = {
        {"not base64", "%%%", "Invalid public key: not valid Base64"},
        {"key line only", to_base64(line + "\n"), two_lines},
        {"no comment prefix", to_base64("comment\n" + line + "\n"), two_lines},
        {"short key", to_base64("untrusted comment: k\n" + line.substr(0, 40) + "\n"),
         "Invalid public key: the key line has the wrong length"},
        {"wrong algorithm", to_base64("untrusted comment: k\n" + base64_encode(as_bytes(sig_alg_raw)) + "\n"),
         "Invalid public key: unsupported algorithm"},
        {"raw file", file, "Invalid public key: not valid Base64"},
        // Whatever follows the key's Base64 makes it no Base64.
        {"bytes after the key line", to_base64("untrusted comment: k\n" + line + " x\n"), line_not_base64},
        {"a NUL after the key line", to_base64("untrusted comment: k\n" + line + std::string(1, '\0') + "\n"),
         line_not_base64},
        {"bytes after the file's Base64", signer.public_key_base64() + "!",
         "Invalid public key: not valid Base64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the key is read here; no signature takes part.
        auto key = MinisignPublicKey::from_base64(c.base64);
        ASSERT_FALSE(key.ok());
        EXPECT_EQ(key.error(), c.error);
    }
    // The key line itself reads.
    EXPECT_TRUE(MinisignPublicKey::from_base64(to_base64("untrusted comment: k\n" + line + "\n")).ok());
}

// A legacy signature covers the whole package, which is kept to be checked:
// up to 256 MiB of it, not one byte more. The bytes are untouched pages of
// an anonymous mapping, which cost nothing to read.
TEST(Minisign, ALegacySignatureTakesAPackageOfUpTo256MiB) {
    const TestSigner signer;
    const auto key = MinisignPublicKey::parse(signer.public_key_file());
    // Signed over "x", so it cannot match the zeros fed in below. That tells the cases apart:
    // kFailed means that the package was accepted in size and then checked, the other text that it
    // was too large.
    const auto sig =
        MinisignSignature::parse(signer.signature_file(as_bytes(std::string("x")), SigAlgorithm::Legacy));
    ASSERT_TRUE(key.ok() && sig.ok());
    constexpr std::size_t kLimit = std::size_t(256) << 20;
    // Ties the sizes in the table to the verifier's own limit. If that constant changes, the test
    // stops here instead of testing around the wrong size.
    ASSERT_EQ(StreamingVerifier::kMaxLegacyMessageBytes, kLimit);
    void* zeros = ::mmap(nullptr, kLimit + 1, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not a null pointer.
    ASSERT_NE(zeros, MAP_FAILED);
    const std::span<const std::uint8_t> package(static_cast<const std::uint8_t*>(zeros), kLimit + 1);
    const struct {
        const char* name;
        // The limit applies to the sum of the pieces. In {1, kLimit} neither piece is above it,
        // but together they are one byte over.
        std::vector<std::size_t> pieces;
        std::string error;
    } cases[] = {
        {"256 MiB in two pieces", {1, kLimit - 1}, kFailed},
        {"256 MiB and a byte", {kLimit + 1}, "The package is too large for a legacy signature"},
        {"a byte, then 256 MiB", {1, kLimit}, "The package is too large for a legacy signature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamingVerifier verifier(*key, *sig);
        // Each piece starts again at the front of the mapping, which makes no difference as all
        // its bytes are zero. update() reports nothing here; going over the limit shows in
        // finish().
        for (const std::size_t size : c.pieces) verifier.update(package.first(size));
        const Status st = verifier.finish();
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error(), c.error);
    }
    ::munmap(zeros, kLimit + 1);
}

// Signs fresh data with the installed minisign tool, when there is one.
TEST(Minisign, FreshSignaturesFromTheMinisignTool) {
    // The shell returns a nonzero status when it cannot find the command, and the test is then
    // skipped, not failed.
    if (std::system("minisign -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "minisign is not installed";
    namespace fs = std::filesystem;
    const pb::testing::TempDir temp("pb-minisign");
    const fs::path dir = temp.path();
    const std::string d = dir.string();
    { std::ofstream(dir / "data") << std::string(100000, 'p'); }
    // -W makes a secret key without a password, so neither this command nor the signing below
    // stops to ask for one.
    ASSERT_EQ(std::system(("minisign -G -W -p " + d + "/k.pub -s " + d + "/k.key >/dev/null 2>&1").c_str()),
              0);
    ASSERT_EQ(
        std::system(
            ("minisign -S -s " + d + "/k.key -m " + d + "/data -x " + d + "/ed.sig >/dev/null").c_str()),
        0);
    // -l asks for the legacy form, which signs the file itself and not its hash.
    ASSERT_EQ(
        std::system(("minisign -S -l -s " + d + "/k.key -m " + d + "/data -x " + d + "/legacy.sig >/dev/null")
                        .c_str()),
        0);
    // The tool writes plain minisign files, while verify_base64() wants key and signature as the
    // Base64 of such a file.
    const std::string key = to_base64(pb::testing::file_text(dir / "k.pub"));
    const std::string data = pb::testing::file_text(dir / "data");
    for (const char* sig : {"ed.sig", "legacy.sig"}) {
        SCOPED_TRACE(sig);
        const Status st = verify_base64(key, to_base64(pb::testing::file_text(dir / sig)), as_bytes(data));
        EXPECT_TRUE(st.ok()) << st.error();
    }
}

// verify_file reads in pieces; sizes about a 64 KiB read, and a change in the
// very last byte, show that no piece is lost or read twice.
TEST(Minisign, VerifiesFilesOfEverySizeAboutAReadPiece) {
    namespace fs = std::filesystem;
    const pb::testing::TempDir temp("pb-minisign-file");
    const fs::path dir = temp.path();
    const fs::path path = dir / "package.bin";
    const TestSigner signer;
    const auto key = MinisignPublicKey::parse(signer.public_key_file());
    ASSERT_TRUE(key.ok());
    const std::size_t piece = std::size_t(64) << 10;
    // The largest size, 196737, is three full pieces and then 129 bytes, one BLAKE2b block and a
    // byte.
    for (const std::size_t size :
         {std::size_t(0), std::size_t(1), piece - 1, piece, piece + 1, 3 * piece + 129}) {
        std::string data(size, '\0');
        // i * 131 alone repeats every 256 bytes, which would make all 64 KiB pieces equal and hide
        // a piece that is read twice or out of place. i / 251 breaks the period: byte 0 is 0, but
        // byte 65536 is 261 & 0xff, which is 5.
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
        for (auto algorithm : {SigAlgorithm::Prehashed, SigAlgorithm::Legacy}) {
            SCOPED_TRACE(std::to_string(size) + (algorithm == SigAlgorithm::Prehashed ? " ED" : " Ed"));
            const auto sig = MinisignSignature::parse(signer.signature_file(as_bytes(data), algorithm));
            ASSERT_TRUE(sig.ok());
            { std::ofstream(path, std::ios::binary) << data; }
            // The stream that wrote the file was a temporary and is closed by now, so all its
            // bytes can be read.
            const Status st = verify_file(*key, *sig, path);
            EXPECT_TRUE(st.ok()) << st.error();
            // Empty data has no last byte to change, and back() on an empty string is undefined.
            if (size == 0) continue;
            std::string changed = data;
            changed.back() ^= 1;
            { std::ofstream(path, std::ios::binary) << changed; }
            // The signature still belongs to the unchanged data, and the file has kept its size.
            EXPECT_EQ(verify_file(*key, *sig, path).error(), kFailed);
        }
    }
}

// What is not a regular file is read as it comes: a FIFO fed while it is
// read, across many reads.
TEST(Minisign, VerifiesAFileFedThroughAFifo) {
    namespace fs = std::filesystem;
    const pb::testing::TempDir temp("pb-minisign-fifo");
    const fs::path dir = temp.path();
    const TestSigner signer;
    const auto key = MinisignPublicKey::parse(signer.public_key_file());
    ASSERT_TRUE(key.ok());
    auto pattern = [](std::size_t size) {
        std::string data(size, '\0');
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
        return data;
    };
    const fs::path fifo = dir / "package.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // 1572864 bytes, or 24 pieces of 64 KiB. This is more than a Linux pipe holds by default, so
    // the writer has to wait for the reader again and again.
    const std::string data = pattern((std::size_t(3) << 20) / 2);
    const auto sig = MinisignSignature::parse(signer.signature_file(as_bytes(data)));
    ASSERT_TRUE(sig.ok());
    // Opening a FIFO for writing blocks until a reader opens it, so the writer needs a thread of
    // its own. When its stream closes, the reader sees the end of the file.
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << data; });
    const Status st = verify_file(*key, *sig, fifo);
    // Must come before the function ends, since destroying a thread that is still joinable
    // terminates the program.
    writer.join();
    EXPECT_TRUE(st.ok()) << st.error();
}

TEST(Minisign, VerifyFileSaysWhatCannotBeRead) {
    namespace fs = std::filesystem;
    const pb::testing::TempDir temp("pb-minisign-unread");
    const fs::path dir = temp.path();
    const TestSigner signer;
    const auto key = MinisignPublicKey::parse(signer.public_key_file());
    const auto sig = MinisignSignature::parse(signer.signature_file(as_bytes(std::string("x"))));
    ASSERT_TRUE(key.ok() && sig.ok());
    EXPECT_EQ(verify_file(*key, *sig, dir / "missing").error(),
              "cannot open " + (dir / "missing").string() + ": No such file or directory");
    // A directory gets the text for a failed read, which names the path but, unlike the one for a
    // failed open, gives no system reason.
    EXPECT_EQ(verify_file(*key, *sig, dir).error(), "cannot read " + dir.string());
}

}  // namespace
}  // namespace pb::shell::updater
