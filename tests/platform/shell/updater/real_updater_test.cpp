// The HTTP client and the real updater against a loopback HTTPS server.
#include "platform/shell/updater/real_updater_service.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <vector>

#include "core/dead_run.hpp"
#include "core/runtime_library.hpp"
#include "platform/shell/updater/archive_api.hpp"
#include "platform/shell/updater/curl_api.hpp"
#include "platform/shell/updater/minisign.hpp"
#include "platform/shell/updater/support/https_server.hpp"
#include "platform/shell/updater/support/package_builder.hpp"
#include "platform/shell/updater/support/test_signer.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace pb::shell::updater {
namespace {

namespace fs = std::filesystem;
using test::HttpsServer;
using test::Route;

// Sets only the CA file and leaves the limits at their defaults. A plain HttpOptions{} doesn't
// have this CA, which the refusal test uses.
HttpOptions test_ca() {
    return HttpOptions{test::fixture_path("ca.pem")};
}

// Built from the two iterators, so zero bytes inside a package are kept and don't end the string.
std::string text_of(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Each test gets a new server, so the list from requests() starts empty and counts only that
// test's own traffic. The derived RealService shares this set-up.
class Loopback : public ::testing::Test {
protected:
    // Runs once per suite, before the first fixture object and thus before its server is made, so
    // the environment is changed ahead of any request.
    static void SetUpTestSuite() {
        // Proxies from the environment must not catch loopback requests.
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        init_http_globals();
    }
    HttpsServer server;
};

TEST_F(Loopback, GetsTheBodyWithOurHeaders) {
    // A TLS record holds at most 16384 bytes, so this body comes in many pieces, and the size
    // check below shows that they are all joined.
    server.set_route("/m", Route{200, std::string(300000, 'z'), "application/json"});
    HttpClient client("plumeboard-updater/1.4.42", test_ca());
    auto response = client.get(server.base_url() + "/m", "application/json");
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body.size(), 300000u);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].user_agent, "plumeboard-updater/1.4.42");
    EXPECT_EQ(requests[0].accept, "application/json");
}

TEST_F(Loopback, FollowsHttpsRedirectsOnly) {
    server.set_route("/to-https", Route{302, "", "", {{"Location", server.base_url() + "/final"}}});
    server.set_route("/to-http", Route{302, "", "", {{"Location", "http://127.0.0.1:1/final"}}});
    server.set_route("/final", Route{200, "done"});
    HttpClient client("ua", test_ca());
    auto followed = client.get(server.base_url() + "/to-https", "*/*");
    ASSERT_TRUE(followed.ok()) << followed.error();
    // The redirect itself was set up with an empty body, so this text can only come from the
    // second request.
    EXPECT_EQ(text_of(followed->body), "done");
    EXPECT_FALSE(client.get(server.base_url() + "/to-http", "*/*").ok());
}

// A route that redirects to itself ends after ten redirects: eleven requests.
TEST_F(Loopback, RedirectsEndAfterTen) {
    server.set_route("/loop", Route{302, "", "", {{"Location", server.base_url() + "/loop"}}});
    auto response = HttpClient("ua", test_ca()).get(server.base_url() + "/loop", "*/*");
    ASSERT_FALSE(response.ok());
    EXPECT_TRUE(
        response.error().starts_with("error sending request for url (" + server.base_url() + "/loop): "))
        << response.error();
    EXPECT_EQ(server.requests().size(), 11u);
}

TEST_F(Loopback, RefusesWhatCannotBeVerified) {
    server.set_route("/x", Route{200, "x"});
    // This server is asked with the right CA, so the name in its certificate is the only thing
    // wrong. The unknown CA case turns that round: the good server, asked without the CA. Each
    // case therefore fails for one reason.
    HttpsServer wrong_host(test::ServerCert::WrongHost);
    wrong_host.set_route("/x", Route{200, "x"});
    const struct {
        const char* name;
        HttpOptions options;
        std::string url;
    } cases[] = {
        {"unknown CA", HttpOptions{}, server.base_url() + "/x"},
        {"wrong host name", test_ca(), wrong_host.base_url() + "/x"},
        {"plain http", test_ca(), "http://127.0.0.1:1/x"},
        {"file url", test_ca(), "file:///etc/hostname"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto response = HttpClient("ua", c.options).get(c.url, "*/*");
        ASSERT_FALSE(response.ok());
        EXPECT_TRUE(response.error().starts_with("error sending request for url (" + c.url + "): "))
            << response.error();
    }
}

// Limits that a loaded machine's TLS handshakes and pauses stay far inside:
// each case shortens only the limit it is about, so no other limit can end
// its request first.
HttpOptions roomy_limits() {
    HttpOptions options = test_ca();
    options.limits.connect_timeout = std::chrono::seconds(20);
    options.limits.low_speed_bytes = 0;  // no slowest rate
    options.limits.low_speed_time = std::chrono::seconds(20);
    options.limits.collected_timeout = std::chrono::seconds(30);
    // 64 KiB is 65536 bytes and the streamed limit below is 262144 bytes, the numbers that the
    // error texts in the limit tests quote. Changing either one means changing those texts.
    options.limits.collected_max_bytes = 64 * 1024;
    options.limits.streamed_max_bytes = 256 * 1024;
    return options;
}

// For the listener that never answers the TLS handshake: the request is still connecting then, so
// this limit has to cover the handshake and not just the TCP connection.
void short_connect(HttpLimits& limits) {
    limits.connect_timeout = std::chrono::milliseconds(1000);
}
// Less than 100 bytes a second for one second ends the request. The trickle route sends one byte
// every 200 ms, about 5 bytes a second, and the silent route sends none, so both fall below.
void short_low_speed(HttpLimits& limits) {
    limits.low_speed_bytes = 100;
    limits.low_speed_time = std::chrono::seconds(1);
}
// Counted from the request's start, its TLS handshake included.
void short_total(HttpLimits& limits) {
    limits.collected_timeout = std::chrono::milliseconds(3000);
}
// Leaves the roomy limits as they are; the size limits in them are already small enough to be
// reached.
void sizes_only(HttpLimits&) {}

// A server that never answers, answers too slowly, never ends or sends too
// much ends the request with the client's error, each by its own limit, and
// no body is kept beyond its limit.
TEST_F(Loopback, EveryRequestEndsAtItsLimit) {
    // Separate from the server because its clients never get past the TLS handshake, whereas the
    // silent route answers the handshake and then holds back the response.
    test::SilentListener no_tls;
    server.set_silent("/silent");
    server.set_stream("/trickle", test::Stream{1, std::chrono::milliseconds(200)});
    // For ever, at 10 000 bytes a second: the total time-out ends it long
    // before the size limit would.
    server.set_stream("/endless", test::Stream{500, std::chrono::milliseconds(50)});
    // Sent without a pause. One piece is 65536 bytes, already the whole collected limit, so the
    // second piece goes over it; the streamed limit takes four pieces.
    server.set_stream("/flood", test::Stream{64 * 1024});
    // Like the flood, but with a length of 1 GiB announced up front. The outcome must be the same
    // error, with the limit in it and not the announced size.
    server.set_stream("/announced", test::Stream{64 * 1024, {}, {}, std::uint64_t(1) << 30});
    const struct {
        const char* name;
        std::string url;
        bool streamed;
        // Each row shortens its one limit through this function, applied to a fresh copy of the
        // roomy limits. For the endless route the total time of 3 seconds lets through about 30000
        // bytes, well short of 65536, so the time limit is the one that ends it.
        void (*shorten)(HttpLimits&);
        std::string detail;  // how the client's error text goes on
    } cases[] = {
        {"TLS never answered", no_tls.base_url() + "/m", false, short_connect, "SSL connection timeout"},
        {"request never answered", server.base_url() + "/silent", false, short_low_speed,
         "Operation too slow. "},
        {"package request never answered", server.base_url() + "/silent", true, short_low_speed,
         "Operation too slow. "},
        {"a byte at a time", server.base_url() + "/trickle", false, short_low_speed, "Operation too slow. "},
        {"a package byte at a time", server.base_url() + "/trickle", true, short_low_speed,
         "Operation too slow. "},
        {"a manifest that never ends", server.base_url() + "/endless", false, short_total,
         "Operation timed out after "},
        {"a manifest beyond its limit", server.base_url() + "/flood", false, sizes_only,
         "the response is larger than 65536 bytes"},
        {"a manifest announced beyond its limit", server.base_url() + "/announced", false, sizes_only,
         "the response is larger than 65536 bytes"},
        {"a package beyond its limit", server.base_url() + "/flood", true, sizes_only,
         "the response is larger than 262144 bytes"},
        {"a package announced beyond its limit", server.base_url() + "/announced", true, sizes_only,
         "the response is larger than 262144 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpOptions options = roomy_limits();
        c.shorten(options.limits);
        const HttpClient client("ua", options);
        // The server's count runs on over all cases, so the amount for one case is the difference
        // from here.
        const std::uint64_t sent_before = server.streamed_bytes();
        std::uint64_t handed_on = 0;
        // get and get_streamed return different result types. Both are reduced to a Status, so
        // that the checks after the two branches serve either kind of request.
        Status outcome = ok_status();
        if (c.streamed) {
            auto status = client.get_streamed(c.url, "application/octet-stream",
                                              [&](long, std::span<const std::uint8_t> piece) {
                                                  handed_on += piece.size();
                                                  return true;
                                              });
            if (!status.ok()) outcome = Err{status.error()};
            // The sink must never have been given more than the limit of 262144 bytes, even though
            // the request as a whole fails.
            EXPECT_LE(handed_on, 256u * 1024);
        } else {
            auto response = client.get(c.url, "application/json");
            if (!response.ok()) outcome = Err{response.error()};
        }
        ASSERT_FALSE(outcome.ok());
        EXPECT_TRUE(outcome.error().starts_with("error sending request for url (" + c.url + "): " + c.detail))
            << outcome.error();
        // What the server could send before the client stopped reading: the
        // limit and what the connection's buffers hold, not the body it offered.
        EXPECT_LT(server.streamed_bytes() - sent_before, std::uint64_t(64) << 20);
    }
}

// A body of exactly the limit is taken whole, collected or streamed; one
// byte more is refused.
TEST_F(Loopback, ABodyOfExactlyTheLimitIsTaken) {
    const HttpOptions options = roomy_limits();
    const std::size_t collected = options.limits.collected_max_bytes;
    const std::size_t streamed = options.limits.streamed_max_bytes;
    server.set_route("/collected", Route{200, std::string(collected, 'c')});
    server.set_route("/collected-over", Route{200, std::string(collected + 1, 'c')});
    // 262144 bytes make exactly 64 pieces of 4096. The route below sends one byte more, so only
    // the last byte decides between success and failure.
    server.set_stream("/streamed", test::Stream{4096, {}, streamed});
    server.set_stream("/streamed-over", test::Stream{4096, {}, streamed + 1});
    const HttpClient client("ua", options);

    auto whole = client.get(server.base_url() + "/collected", "*/*");
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_EQ(whole->body.size(), collected);
    EXPECT_FALSE(client.get(server.base_url() + "/collected-over", "*/*").ok());

    // The count belongs to the caller and only grows, so it is set back to zero before the second
    // download.
    const auto stream = [&](const std::string& path, std::uint64_t& got) {
        return client.get_streamed(server.base_url() + path, "*/*",
                                   [&](long, std::span<const std::uint8_t> piece) {
                                       got += piece.size();
                                       return true;
                                   });
    };
    std::uint64_t got = 0;
    auto status = stream("/streamed", got);
    ASSERT_TRUE(status.ok()) << status.error();
    // A streamed request returns the status code alone; its body has gone to the sink.
    EXPECT_EQ(*status, 200);
    EXPECT_EQ(got, streamed);
    got = 0;
    EXPECT_FALSE(stream("/streamed-over", got).ok());
}

// A sink that cannot take a piece (a full disk) ends the download there.
TEST_F(Loopback, ASinkThatRefusesAPieceEndsTheDownload) {
    // Too large for one TLS record of 16384 bytes, so there would be further pieces to hand over
    // if the client didn't stop.
    server.set_route("/package", Route{200, std::string(200000, 'p')});
    int calls = 0;
    // The sink refuses only its first piece: calls becomes 1, and 1 > 1 is false. A second call
    // would be accepted and raise the count to 2, so a count of 1 at the end shows that nothing
    // was offered after the refusal.
    auto status = HttpClient("ua", roomy_limits())
                      .get_streamed(server.base_url() + "/package", "*/*",
                                    [&](long, std::span<const std::uint8_t>) { return ++calls > 1; });
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(
        status.error().starts_with("error sending request for url (" + server.base_url() + "/package): "))
        << status.error();
    EXPECT_EQ(calls, 1);
}

// The program's own limits.
TEST(HttpLimits, TheProgramsLimits) {
    const HttpLimits limits;
    EXPECT_EQ(limits.connect_timeout, std::chrono::seconds(30));
    EXPECT_EQ(limits.low_speed_bytes, 1024);
    EXPECT_EQ(limits.low_speed_time, std::chrono::seconds(30));
    EXPECT_EQ(limits.collected_timeout, std::chrono::seconds(60));
    EXPECT_EQ(limits.collected_max_bytes, std::size_t(4) << 20);
    // The download limit is tied to what the verifier takes for a legacy signature. Such a
    // signature covers the message itself and not a hash of it, so the whole package is needed to
    // check it. If one of the two limits moved alone, a package could be downloaded in full and
    // then be too large to verify.
    EXPECT_EQ(limits.streamed_max_bytes, StreamingVerifier::kMaxLegacyMessageBytes);
}

TEST(ReasonPhrase, CanonicalPhrases) {
    EXPECT_EQ(reason_phrase(404), "Not Found");
    EXPECT_EQ(reason_phrase(500), "Internal Server Error");
    EXPECT_EQ(reason_phrase(203), "Non-Authoritative Information");
    // A code without a phrase gives an empty text. The download error for status 599 then ends
    // right after the number.
    EXPECT_EQ(reason_phrase(299), "");
}

// Adds an installed app, a signing key and a service whose endpoint is the loopback server. The
// app folder is the only thing in root, so a download file that stays behind is seen beside it.
class RealService : public Loopback {
protected:
    void SetUp() override {
        fs::create_directories(root / "Plumeboard");
        std::ofstream(root / "Plumeboard" / "plumeboard-desktop") << "old";
        RealUpdaterOptions options{test_ca(), InstallTarget{root / "Plumeboard", "plumeboard-desktop"}};
        // The restarter is shared with the service, so the test can count the restarts that the
        // service asks for while nothing is really restarted.
        service = make_updater_service(restarter, options);
        // The endpoint can be named before any route exists. Tests call publish or set_route first
        // and check afterwards.
        settings =
            UpdaterSettings{{server.base_url() + "/downloads/latest.json"}, signer.public_key_base64()};
    }

    // What the folder holding the app contains, by name.
    std::vector<std::string> entries_beside_the_app() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename().string());
        // Sorted because directory order is not fixed; lists that are compared with this one must
        // be sorted as well.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A failure is recorded here and null is returned, so each caller has to assert the pointer
    // before using it.
    std::unique_ptr<Updater> updater(const char* version = "1.4.42") {
        auto u = service->updater(settings, version);
        EXPECT_TRUE(u.ok()) << (u.ok() ? "" : u.error());
        return u.ok() ? std::move(*u) : nullptr;
    }

    // Puts the package and the manifest that leads to it on the server. The signature goes into
    // the JSON without escaping, which works because base64 has neither quotes nor backslashes.
    // The version is published with a leading v, and check() is expected to return it without one.
    // Calling it again replaces both routes.
    void publish(const Bytes& package, const std::string& signature) {
        server.set_route("/pkg.tar.gz", Route{200, text_of(package)});
        server.set_route(
            "/downloads/latest.json",
            Route{
                200,
                R"({"version":"v1.4.43","pub_date":"2026-12-16T09:30:00Z","platforms":{"linux-x86_64-tarball":{"url":")" +
                    server.base_url() + R"(/pkg.tar.gz","signature":")" + signature + R"("}}})",
                "application/json"});
    }

    // Declared before root, which is initialised from its path.
    pb::testing::TempDir m_temp{"pb-real"};
    fs::path root = m_temp.path();
    std::shared_ptr<RecordingRestarter> restarter = std::make_shared<RecordingRestarter>();
    std::unique_ptr<UpdaterService> service;
    UpdaterSettings settings;
    test::TestSigner signer;
};

TEST_F(RealService, ChecksDownloadsVerifiesAndInstalls) {
    const Bytes package = test::make_tar_gz(test::sample_app("1.4.43"));
    publish(package, signer.signature_base64(package));
    auto u = updater();
    ASSERT_TRUE(u);
    auto checked = u->check();
    ASSERT_TRUE(checked.ok()) << checked.error();
    // There are two layers: ok() says that the check itself worked, and the optional inside says
    // whether there is an update.
    ASSERT_TRUE(checked->has_value());
    EXPECT_EQ((*checked)->version, "1.4.43");
    auto downloaded = u->download_verified(**checked);
    ASSERT_TRUE(downloaded.ok()) << downloaded.error();
    auto bytes = downloaded->read_all();
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(*bytes, package);
    ASSERT_TRUE(u->install_downloaded(**checked, *downloaded).ok());
    EXPECT_TRUE(fs::exists(root / "Plumeboard" / "VERSION"));

    const auto requests = server.requests();
    // One request for the manifest and one for the package. The install therefore works from the
    // downloaded file and fetches nothing again.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].accept, "application/json");
    EXPECT_EQ(requests[1].accept, "application/octet-stream");
    EXPECT_EQ(requests[1].user_agent, "plumeboard-updater/1.4.42");
    service->restart();
    // A count of one also shows that the install before it did not ask for a restart of its own.
    EXPECT_EQ(restarter->calls(), 1);
}

// A failed download answers in order: the transfer, the status, then the
// key, the signature and the verdict. The package's file beside the app goes
// with the failure.
TEST_F(RealService, DownloadErrorsLeaveNoFile) {
    const Bytes package = test::make_tar_gz(test::sample_app("1.4.43"));
    // The order of the answers shows in the mixed cases. A 404 with a malformed signature reports
    // the 404, so the status is judged before the signature. The other key case is caught by its
    // key id, while the case with the same key id gets past that comparison and fails only when
    // the signature is computed.
    const struct {
        const char* name;
        std::string path;
        Route route;
        std::string signature;
        std::string error;  // for no server: how it starts, as libcurl's text carries the time taken
    } cases[] = {
        {"404", "/pkg", Route{404, "gone"}, signer.signature_base64(package),
         "`Download request failed with status: 404 Not Found`"},
        {"503", "/pkg", Route{503}, signer.signature_base64(package),
         "`Download request failed with status: 503 Service Unavailable`"},
        {"unknown status", "/pkg", Route{599}, signer.signature_base64(package),
         "`Download request failed with status: 599`"},
        {"other key", "/pkg", Route{200, text_of(package)}, test::TestSigner().signature_base64(package),
         "The signature was made with a different key than the configured public key"},
        {"same key id, other key", "/pkg", Route{200, text_of(package)},
         signer.with_same_key_id().signature_base64(package), "The signature verification failed"},
        {"tampered", "/pkg", Route{200, text_of(package) + "x"}, signer.signature_base64(package),
         "The signature verification failed"},
        {"legacy, tampered", "/pkg", Route{200, text_of(package) + "x"},
         signer.signature_base64(package, test::SigAlgorithm::Legacy), "The signature verification failed"},
        {"malformed signature", "/pkg", Route{200, text_of(package)}, "bm90IGEgc2lnbmF0dXJl",
         "Invalid signature: expected four lines"},
        {"malformed signature and 404", "/pkg", Route{404}, "bm90IGEgc2lnbmF0dXJl",
         "`Download request failed with status: 404 Not Found`"},
        {"no server", "https://127.0.0.1:1/pkg", Route{200}, signer.signature_base64(package),
         "error sending request for url (https://127.0.0.1:1/pkg): Failed to connect"},
    };
    auto u = updater();
    ASSERT_TRUE(u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set_route("/pkg", c.route);
        // Filled in by hand and not taken from check(), so each case can pair any address with any
        // signature.
        Update update;
        update.version = "1.4.43";
        // A path that starts with a slash belongs to the test server; anything else is already a
        // whole address, as in the case where no server listens.
        update.download_url = c.path.starts_with("/") ? server.base_url() + c.path : c.path;
        update.signature = c.signature;
        auto downloaded = u->download_verified(update);
        ASSERT_FALSE(downloaded.ok());
        if (c.path.starts_with("/")) {
            EXPECT_EQ(downloaded.error(), c.error);
        } else {
            EXPECT_TRUE(downloaded.error().starts_with(c.error)) << downloaded.error();
        }
        // Checked after every case, so a leftover is reported under the case that made it. Even
        // the failures found only after the whole package had arrived must remove its file.
        EXPECT_EQ(entries_beside_the_app(), std::vector<std::string>{"Plumeboard"});
    }
}

TEST_F(RealService, StreamedDownloadInstallsFromItsFileAndRemovesIt) {
    for (const auto algorithm : {test::SigAlgorithm::Prehashed, test::SigAlgorithm::Legacy}) {
        SCOPED_TRACE(algorithm == test::SigAlgorithm::Legacy ? "legacy" : "prehashed");
        // Removes what the first pass installed, so the VERSION read below must come from this
        // pass. On the first pass there is nothing to remove, and that is no error.
        fs::remove_all(root / "Plumeboard" / "VERSION");
        const Bytes package = test::make_tar_gz(test::sample_app("1.4.43"));
        publish(package, signer.signature_base64(package, algorithm));
        auto u = updater();
        ASSERT_TRUE(u);
        auto checked = u->check();
        ASSERT_TRUE(checked.ok() && checked->has_value());
        {
            // Lives in a block of its own because the file's life is bound to this object. After
            // the install the file is still there, and only the end of the block removes it, as
            // the check behind the block shows.
            auto downloaded = u->download_verified(**checked);
            ASSERT_TRUE(downloaded.ok()) << downloaded.error();
            ASSERT_TRUE(downloaded->in_file());
            // The download lies in the folder that holds the app, under its resolved path, and not
            // in a general temporary folder.
            EXPECT_EQ(downloaded->file().parent_path(), fs::canonical(root));
            const std::string name = downloaded->file().filename().string();
            // The name carries the stamp of the process that made it, between the app's name and a
            // varying last part. The sweep of old downloads relies on this stamp to tell whether
            // the owner still runs.
            const std::string prefix = ".Plumeboard.update-" + pb::format_run_stamp(pb::this_run()) + "-";
            EXPECT_TRUE(name.starts_with(prefix) && name.ends_with(".download")) << name;
            auto read = downloaded->read_all();
            ASSERT_TRUE(read.ok());
            EXPECT_EQ(*read, package);
            ASSERT_TRUE(u->install_downloaded(**checked, *downloaded).ok());
            EXPECT_EQ(pb::testing::file_text(root / "Plumeboard" / "VERSION"), "1.4.43");
            EXPECT_TRUE(fs::exists(downloaded->file()));
        }
        EXPECT_EQ(entries_beside_the_app(), std::vector<std::string>{"Plumeboard"});
    }
}

// The download file changed on disk between its verification and the
// install: the install puts in place the verified program or fails with the
// verifier's message, never the other bytes.
TEST_F(RealService, TheInstallTakesOnlyTheVerifiedBytes) {
    // A well-formed package that would unpack and install without complaint. Only the signature
    // keeps it out, so a missing check would show as version 6.6.6 in the app.
    const Bytes evil = test::make_tar_gz(test::sample_app("6.6.6"));
    // Opening with trunc or app changes the existing file and doesn't make a new one, so whoever
    // already holds that file open sees the changed bytes.
    const auto write = [](const fs::path& file, const std::string& bytes, std::ios::openmode mode) {
        std::ofstream(file, std::ios::binary | mode) << bytes;
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> tamper;
        // The first three cases change the verified file itself and must fail. The last two only
        // change which file the name leads to, or take the name away; the verified bytes live on
        // in the open file, so the install must succeed from them.
        const char* error;  // none: the verified program is installed
    } cases[] = {
        {"overwritten in place", [&](const fs::path& f) { write(f, text_of(evil), std::ios::trunc); },
         "The signature verification failed"},
        {"appended to", [&](const fs::path& f) { write(f, text_of(evil), std::ios::app); },
         "The signature verification failed"},
        {"one byte changed",
         [&](const fs::path& f) {
             // Opening for both reading and writing keeps the contents, so one byte at offset 40
             // is overwritten and the length stays the same. A check of the size alone would miss
             // it.
             std::fstream io(f, std::ios::binary | std::ios::in | std::ios::out);
             io.seekp(40);
             io.put('\x7f');
         },
         "The signature verification failed"},
        {"replaced by a rename",
         [&](const fs::path& f) {
             // Written under another name and then moved over the download. The path now leads to
             // a different file, while the original one is untouched for a reader that opened it
             // earlier.
             write(f.string() + ".evil", text_of(evil), std::ios::trunc);
             fs::rename(f.string() + ".evil", f);
         },
         nullptr},
        {"removed", [](const fs::path& f) { fs::remove(f); }, nullptr},
    };
    for (const auto algorithm : {test::SigAlgorithm::Prehashed, test::SigAlgorithm::Legacy}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (algorithm == test::SigAlgorithm::Legacy ? ", legacy" : ""));
            // Every case starts from the old app again, since the successful ones replace it and
            // the failed ones are judged by its contents.
            fs::remove_all(root / "Plumeboard");
            fs::create_directories(root / "Plumeboard");
            std::ofstream(root / "Plumeboard" / "plumeboard-desktop") << "old";
            const Bytes package = test::make_tar_gz(test::sample_app("1.4.43"));
            publish(package, signer.signature_base64(package, algorithm));
            auto u = updater();
            ASSERT_TRUE(u);
            auto checked = u->check();
            ASSERT_TRUE(checked.ok() && checked->has_value());
            auto downloaded = u->download_verified(**checked);
            ASSERT_TRUE(downloaded.ok()) << downloaded.error();
            ASSERT_TRUE(downloaded->in_file());
            // Comes after the download was verified and before the install, so the verdict reached
            // in download_verified can't vouch for what is on disk now.
            c.tamper(downloaded->file());

            const Status st = u->install_downloaded(**checked, *downloaded);
            if (c.error) {
                ASSERT_FALSE(st.ok());
                EXPECT_EQ(st.error(), c.error);
                EXPECT_EQ(pb::testing::file_text(root / "Plumeboard" / "plumeboard-desktop"), "old");
                EXPECT_FALSE(fs::exists(root / "Plumeboard" / "VERSION"));
            } else {
                ASSERT_TRUE(st.ok()) << st.error();
                EXPECT_EQ(pb::testing::file_text(root / "Plumeboard" / "VERSION"), "1.4.43");
            }
            // Reading must work in all cases, even when the name is gone. After a change in place
            // the bytes are no longer the published ones, so they are compared only where the
            // install was to succeed.
            auto read = downloaded->read_all();
            ASSERT_TRUE(read.ok());
            if (!c.error) {
                EXPECT_EQ(*read, package);
            }
        }
    }
}

TEST_F(RealService, DownloadsOfEndedProcessesAreSweptOthersKept) {
    // A run that has ended (its pid since taken by this process), one that
    // runs, and a name without a run's stamp, which cannot be judged.
    const pb::RunStamp self = pb::this_run();
    const long parent = static_cast<long>(::getppid());
    // The pid is that of this live process, but the start time is one off, so the stamp belongs to
    // a run that no longer exists. A sweep that looked at the pid alone would take it for running
    // and keep the file.
    const std::string ended_stamp = pb::format_run_stamp({self.pid, self.start + 1, self.pid_namespace});
    // The parent process outlives this test, and its real start time is looked up, so this stamp
    // matches a run that is still going.
    const std::string running_stamp =
        pb::format_run_stamp({parent, pb::system_process_table().find(parent).start, self.pid_namespace});
    const std::string ended = ".Plumeboard.update-" + ended_stamp + "-Ab12Cd.download";
    const std::string running = ".Plumeboard.update-" + running_stamp + "-Ab12Cd.download";
    const std::string unstamped = ".Plumeboard.update-999999999-Ab12Cd.download";
    // Carries the ended stamp too, but another app's name. Ended or not, it isn't this app's file
    // to remove.
    const std::string other_app = ".Other.update-" + ended_stamp + "-Ab12Cd.download";
    for (const auto& name : {ended, running, unstamped, other_app}) std::ofstream(root / name) << "partial";

    const Bytes package = test::make_tar_gz(test::sample_app("1.4.43"));
    publish(package, signer.signature_base64(package));
    auto u = updater();
    ASSERT_TRUE(u);
    auto checked = u->check();
    ASSERT_TRUE(checked.ok() && checked->has_value());
    // The sweep has no call of its own in this test; its effect is looked at once the download has
    // returned. Only the file with the ended stamp and this app's name may be gone by then.
    auto downloaded = u->download_verified(**checked);
    ASSERT_TRUE(downloaded.ok()) << downloaded.error();
    EXPECT_FALSE(fs::exists(root / ended));
    EXPECT_TRUE(fs::exists(root / running));
    EXPECT_TRUE(fs::exists(root / unstamped));
    EXPECT_TRUE(fs::exists(root / other_app));
}

TEST_F(RealService, CheckOutcomes) {
    auto u = updater();
    ASSERT_TRUE(u);
    // Status 204 is a successful answer that there is no update, so the result is ok with an empty
    // optional. The one updater is used for all three answers, so each check has to ask the server
    // again.
    server.set_route("/downloads/latest.json", Route{204});
    auto none = u->check();
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_FALSE(none->has_value());

    server.set_route("/downloads/latest.json", Route{404, "no"});
    EXPECT_EQ(u->check().error(), "Could not fetch a valid release JSON from the remote");

    server.set_route("/downloads/latest.json", Route{200, "{nope", "application/json"});
    // Only the failure is required here; the wording of the JSON error is left open.
    EXPECT_FALSE(u->check().ok());
}

// Settings are judged when the updater is asked for, before any check, so none of these endpoints
// needs to exist.
TEST_F(RealService, ObtainingRefusesBadSettings) {
    const struct {
        const char* name;
        UpdaterSettings settings;
        const char* version;
        // Null where only the refusal counts and its text is left open, as for the bad key. The
        // version 1.4 is refused because a semantic version needs three numbers.
        const char* error;
    } cases[] = {
        {"no endpoint", {{}, signer.public_key_base64()}, "1.4.42", "no update endpoint is configured"},
        {"http endpoint",
         {{"http://example.org/latest.json"}, signer.public_key_base64()},
         "1.4.42",
         "the update endpoint must use https: http://example.org/latest.json"},
        {"bad key", {{"https://example.org/latest.json"}, "AAAA"}, "1.4.42", nullptr},
        {"bad running version",
         {{"https://example.org/latest.json"}, signer.public_key_base64()},
         "1.4",
         "the running version 1.4 is not a semantic version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto u = service->updater(c.settings, c.version);
        ASSERT_FALSE(u.ok());
        if (c.error) {
            EXPECT_EQ(u.error(), c.error);
        }
    }
}

// libcurl or libarchive that cannot be loaded fails the check or the install
// with the loader's reason, sends nothing and leaves the installed app as it
// was; once the library can be loaded the same updater goes on.
TEST_F(RealService, ALibraryThatCannotBeLoadedFailsItsStepCleanly) {
    const Bytes package = test::make_tar_gz(test::sample_app("1.4.43"));
    publish(package, signer.signature_base64(package));
    auto u = updater();
    ASSERT_TRUE(u);
    {
        // While this object lives, loading libcurl looks for a name that doesn't exist. It takes
        // effect on an updater that was already made, so the library has to be looked up when a
        // check needs it and not when the updater is created.
        const ScopedLibraryStandIn missing(curl_soname(), "libpb-missing-curl.so.0");
        auto checked = u->check();
        ASSERT_FALSE(checked.ok());
        const std::string start = "error sending request for url (" + server.base_url() +
                                  "/downloads/latest.json): could not load libpb-missing-curl.so.0: ";
        EXPECT_TRUE(checked.error().starts_with(start)) << checked.error();
        EXPECT_TRUE(server.requests().empty());
    }
    // The same updater tries again after the block. A failed load must therefore not be remembered
    // as final.
    auto checked = u->check();
    ASSERT_TRUE(checked.ok() && checked->has_value()) << (checked.ok() ? "" : checked.error());
    auto downloaded = u->download_verified(**checked);
    ASSERT_TRUE(downloaded.ok()) << downloaded.error();
    {
        const ScopedLibraryStandIn missing(archive_soname(), "libpb-missing-archive.so.0");
        const Status st = u->install_downloaded(**checked, *downloaded);
        ASSERT_FALSE(st.ok());
        EXPECT_TRUE(st.error().starts_with(
            "Failed to unpack the update package: could not load libpb-missing-archive.so.0: "))
            << st.error();
        EXPECT_EQ(pb::testing::file_text(root / "Plumeboard" / "plumeboard-desktop"), "old");
        // The download's file is expected to be still there, as its object lives on and the failed
        // install must not use it up. Nothing else may lie beside the app, so a staging folder
        // from the failed unpacking would be caught.
        std::vector<std::string> expected{"Plumeboard", downloaded->file().filename().string()};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries_beside_the_app(), expected);
    }
    // Installs the same download a second time without fetching it again, now that the archive
    // library can be loaded.
    const Status st = u->install_downloaded(**checked, *downloaded);
    ASSERT_TRUE(st.ok()) << st.error();
    EXPECT_EQ(pb::testing::file_text(root / "Plumeboard" / "VERSION"), "1.4.43");
}

}  // namespace
}  // namespace pb::shell::updater
